// The splash over the real frame on the manual clock: the INI switch off and on, start-up not
// held back by it, the five seconds it stays while the message loop runs, Escape held past them
// and Escape let go ending it at once, a message box ending it, and the main window given back
// its input.
#include "app/shell/help/splash.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/shell/controls/bm_button.h"
#include "app/shell/help/about_box.h"
#include "app/shell/tests/support/frame_fixture.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"

namespace {

class SplashTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    BmCtrl_RegisterClass();
    tick_count_use_manual(1000);
    // Nothing else to do: the loop stops instead of waiting for input that never comes.
    headless_set_idle_handler([] { PostQuitMessage(0); });
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    if (Splash_Window() != nullptr) DestroyWindow(Splash_Window());
    tick_count_use_system();
    FrameFixture::TearDown();
  }
  // Shows the splash as start-up does: shown, then start-up's end, which must not wait.
  HWND ShowAndEnd(const std::function<void(HWND)>& before_end) {
    Ini_PutString("Options", "Splash", "True");
    Splash_Show(frame_);
    HWND splash = Splash_Window();
    EXPECT_NE(splash, nullptr);
    if (splash == nullptr) return nullptr;
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_FALSE(IsWindowEnabled(frame_));
    char text[256] = {};
    GetDlgItemText(splash, kAboutTitle, text, sizeof text);
    EXPECT_NE(text[0], 0);
    start_ = GetTickCount();
    before_end(splash);
    const DWORD ended_at = GetTickCount();
    Splash_End();
    EXPECT_EQ(GetTickCount(), ended_at) << "start-up waited for the splash";
    return splash;
  }
  // The program's message loop until the splash is gone; the time it stayed.
  DWORD RunUntilGone(HWND splash) {
    MSG msg;
    while (Splash_Window() != nullptr && GetMessage(&msg, nullptr, 0, 0) > 0) {
      if (!Message_IsDialog(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(Splash_Window(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(frame_));
    return GetTickCount() - start_;
  }
  DWORD start_ = 0;
};

TEST_F(SplashTest, SwitchedOffShowsNothing) {
  Ini_PutString("Options", "Splash", "False");
  Splash_Show(frame_);
  EXPECT_EQ(Splash_Window(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(frame_));
  Splash_End();  // nothing to end
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

int heard_by_frame = 0;

TEST_F(SplashTest, StaysItsMinimumTimeWhileTheLoopRuns) {
  HWND splash = ShowAndEnd([](HWND) {});
  ASSERT_NE(splash, nullptr);
  // The loop runs under the splash: a message to the main window is handled at once.
  heard_by_frame = 0;
  SetTimer(nullptr, 0, 100, [](HWND, UINT, std::uintptr_t id, DWORD) {
    KillTimer(nullptr, id);
    heard_by_frame = Splash_Window() != nullptr ? static_cast<int>(GetTickCount()) : -1;
  });
  EXPECT_EQ(RunUntilGone(splash), kSplashMinimumMs);
  EXPECT_EQ(heard_by_frame, static_cast<int>(start_ + 100));
}

TEST_F(SplashTest, TimeAlreadyPassedEndsAtOnce) {
  HWND splash = ShowAndEnd([](HWND) { tick_count_advance(kSplashMinimumMs + 10); });
  ASSERT_NE(splash, nullptr);
  EXPECT_FALSE(IsWindow(splash));
  EXPECT_EQ(Splash_Window(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(SplashTest, EscapeLetGoEndsItAtOnce) {
  HWND splash = ShowAndEnd([](HWND) {
    input_key(VK_ESCAPE, true);
    input_key(VK_ESCAPE, false);
  });
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(RunUntilGone(splash), 0u);
}

DWORD released_at = 0;

TEST_F(SplashTest, EscapeHeldKeepsItPastItsTimeUntilLetGo) {
  released_at = 0;
  HWND splash = ShowAndEnd([](HWND) {
    input_key(VK_ESCAPE, true);
    // The user lets go two seconds after the splash's own time.
    SetTimer(nullptr, 0, kSplashMinimumMs + 2000, [](HWND, UINT, std::uintptr_t id, DWORD) {
      KillTimer(nullptr, id);
      released_at = GetTickCount();
      input_key(VK_ESCAPE, false);
    });
  });
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(RunUntilGone(splash), kSplashMinimumMs + 2000);
  EXPECT_NE(released_at, 0u);
}

TEST_F(SplashTest, AMessageBoxThatNeedsTheUserEndsIt) {
  HWND splash = ShowAndEnd([](HWND) {});
  ASSERT_NE(splash, nullptr);
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  SetTimer(nullptr, 0, 200, [](HWND, UINT, std::uintptr_t id, DWORD) {
    KillTimer(nullptr, id);
    MsgBox_String(nullptr, "A question", MB_OK);
  });
  const DWORD stayed = RunUntilGone(splash);
  set_message_box_answerer(nullptr);
  EXPECT_EQ(stayed, 200u);
}

}  // namespace

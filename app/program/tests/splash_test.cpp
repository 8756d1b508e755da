// The splash over the real frame on the manual clock: the INI switch off and on, start-up not
// held back by it, the five seconds it stays while the message loop runs, Escape held past them
// and Escape let go ending it at once, a dialog that needs the user ending it and a progress box
// not, an error box of the first command answered over it, and the main window given back its
// input.
#include "app/shell/help/splash.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <functional>
#include <string>

#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/help/about_box.h"
#include "app/store/family_file.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/scripted_user.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/wait_box.h"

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

int main_activated_at = 0;
bool splash_in_front_again = false;

TEST_F(SplashTest, StaysItsMinimumTimeInFrontWhileTheLoopRuns) {
  HWND splash = ShowAndEnd([](HWND) {});
  ASSERT_NE(splash, nullptr);
  // The loop runs under the splash: the first command switches the main window to its view,
  // which activates it (a view putting the focus in a field does it again and again); the
  // splash comes back in front of it without taking the activation, so the two never pass it
  // back and forth.
  main_activated_at = 0;
  splash_in_front_again = false;
  SetTimer(nullptr, 0, 100, [](HWND, UINT, std::uintptr_t id, DWORD) {
    KillTimer(nullptr, id);
    main_activated_at = static_cast<int>(GetTickCount());
    SetActiveWindow(GlobalWnd());
  });
  SetTimer(nullptr, 0, 200, [](HWND, UINT, std::uintptr_t id, DWORD) {
    KillTimer(nullptr, id);
    splash_in_front_again = Splash_Window() != nullptr &&
                            GetTopWindow(nullptr) == Splash_Window() &&
                            GetActiveWindow() == GlobalWnd();
  });
  EXPECT_EQ(RunUntilGone(splash), kSplashMinimumMs);
  EXPECT_EQ(main_activated_at, static_cast<int>(start_ + 100));
  EXPECT_TRUE(splash_in_front_again);
  // Gone, it hands the main window the activation.
  EXPECT_EQ(GetActiveWindow(), frame_);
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

TEST_F(SplashTest, ADialogThatNeedsTheUserEndsIt) {
  HWND splash = ShowAndEnd([](HWND) {});
  ASSERT_NE(splash, nullptr);
  // The user closes the dialog once it waits for input.
  headless_set_idle_handler([this] {
    HWND active = GetActiveWindow();
    if (active != nullptr && active != frame_ && active != Splash_Window()) {
      PostMessage(active, WM_COMMAND, IDOK, 0);
    } else {
      PostQuitMessage(0);
    }
  });
  SetTimer(nullptr, 0, 200, [](HWND, UINT, std::uintptr_t id, DWORD) {
    KillTimer(nullptr, id);
    About_Box(GlobalWnd());
  });
  EXPECT_EQ(RunUntilGone(splash), 200u);
}

// The first command's error while the splash shows: its box belongs to the splash (the main
// window's last active pop-up), is answered with its own text, and the splash goes after it. (The
// splash took itself down as the box took the activation, the box with it, and the program fell
// back on its out-of-memory text in a box of no owner.)
std::string error_box_texts;

// Reads the box that has the activation and answers it.
void answer_error_box(HWND, UINT, std::uintptr_t id, DWORD) {
  KillTimer(nullptr, id);
  HWND box = GetActiveWindow();
  for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16] = {};
    char text[256] = {};
    GetClassName(c, cls, sizeof cls);
    GetWindowText(c, text, sizeof text);
    if (strcasecmp(cls, "static") == 0 && text[0] != '\0') error_box_texts += text;
  }
  PostMessage(box, WM_COMMAND, IDOK, 0);
}

TEST_F(SplashTest, AnErrorOfTheFirstCommandIsShownWithItsOwnText) {
  HWND splash = ShowAndEnd([](HWND) {});
  ASSERT_NE(splash, nullptr);
  const MessageBoxAnswerer answers = message_box_answerer();
  set_message_box_answerer(nullptr);
  set_message_box_real_when_headless(true);
  error_box_texts.clear();
  // The user answers the box a moment after it comes up, well before the splash's time is over.
  SetTimer(nullptr, 0, 200, [](HWND, UINT, std::uintptr_t id, DWORD) {
    KillTimer(nullptr, id);
    SetTimer(nullptr, 0, 100, answer_error_box);
    ErrorFrame frame;
    frame.Run([] { Error(kErrDbFileNotFound, 0); });
    ErrorClear();
  });
  const DWORD stayed = RunUntilGone(splash);
  set_message_box_real_when_headless(false);
  set_message_box_answerer(answers);
  EXPECT_EQ(error_box_texts, Error_Text(kErrDbFileNotFound));
  EXPECT_EQ(stayed, kSplashMinimumMs) << "the splash goes at its time once the box is answered";
}

bool splash_disabled_by_progress = false;

TEST_F(SplashTest, AProgressBoxOfTheFirstCommandLeavesItUp) {
  HWND splash = ShowAndEnd([](HWND) {});
  ASSERT_NE(splash, nullptr);
  splash_disabled_by_progress = false;
  // Opening a large file: its progress box comes up over the splash and keeps it from input
  // meanwhile, but needs nothing of the user.
  SetTimer(nullptr, 0, 200, [](HWND, UINT, std::uintptr_t id, DWORD) {
    KillTimer(nullptr, id);
    WaitBox_Begin();
    tick_count_advance(1500);
    WaitBox(1, 2, 0);
    splash_disabled_by_progress = !IsWindowEnabled(Splash_Window());
    WaitBox_End();
  });
  EXPECT_EQ(RunUntilGone(splash), kSplashMinimumMs);
  EXPECT_TRUE(splash_disabled_by_progress);
}

}  // namespace

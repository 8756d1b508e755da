// The splash over the real frame on the manual clock: the INI switch off and on, the five
// seconds it stays, Escape held past them and Escape let go ending the wait at once, and the
// main window given back its input.
#include "app/shell/help/splash.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/shell/help/about_box.h"
#include "app/shell/tests/support/frame_fixture.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"

namespace {

class SplashTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    tick_count_use_manual(1000);
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    if (Splash_Window() != nullptr) DestroyWindow(Splash_Window());
    tick_count_use_system();
    FrameFixture::TearDown();
  }
  // Shows the splash and ends it; what happened between is the test's.
  DWORD ShowAndEnd(const std::function<void(HWND)>& before_end) {
    Ini_PutInt("Options", "Splash", 1);
    Splash_Show(frame_);
    HWND splash = Splash_Window();
    EXPECT_NE(splash, nullptr);
    if (splash == nullptr) return 0;
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_FALSE(IsWindowEnabled(frame_));
    char text[256] = {};
    GetDlgItemText(splash, kAboutTitle, text, sizeof text);
    EXPECT_NE(text[0], 0);
    const DWORD start = GetTickCount();
    before_end(splash);
    Splash_End();
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(Splash_Window(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(frame_));
    return GetTickCount() - start;
  }
};

TEST_F(SplashTest, SwitchedOffShowsNothing) {
  Ini_PutInt("Options", "Splash", 0);
  Splash_Show(frame_);
  EXPECT_EQ(Splash_Window(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(frame_));
  Splash_End();  // nothing to end
}

TEST_F(SplashTest, StaysItsMinimumTimeThenGoes) {
  EXPECT_EQ(ShowAndEnd([](HWND) {}), kSplashMinimumMs);
}

TEST_F(SplashTest, TimeAlreadyPassedEndsAtOnce) {
  EXPECT_EQ(ShowAndEnd([](HWND) { tick_count_advance(kSplashMinimumMs + 10); }),
            kSplashMinimumMs + 10);
}

TEST_F(SplashTest, EscapeLetGoEndsTheWaitAtOnce) {
  EXPECT_EQ(ShowAndEnd([](HWND splash) { PostMessage(splash, WM_KEYUP, VK_ESCAPE, 0); }), 0u);
}

HWND held_splash = nullptr;
DWORD released_at = 0;

// The user lets go of Escape two seconds after the splash's own time.
void let_go(HWND, UINT, std::uintptr_t id, DWORD) {
  KillTimer(nullptr, id);
  released_at = GetTickCount();
  PostMessage(held_splash, WM_KEYUP, VK_ESCAPE, 0);
}

TEST_F(SplashTest, EscapeHeldKeepsTheSplashPastItsTime) {
  released_at = 0;
  const DWORD elapsed = ShowAndEnd([](HWND splash) {
    held_splash = splash;
    PostMessage(splash, WM_KEYDOWN, VK_ESCAPE, 0);
    SetTimer(nullptr, 0, kSplashMinimumMs + 2000, let_go);
  });
  EXPECT_EQ(elapsed, kSplashMinimumMs + 2000);
  EXPECT_NE(released_at, 0u);
}

}  // namespace

// Start-up's running-copy rule with real processes: this test is the first copy, a gvx process
// the second, and a third gvx process brings this one's main window forward and stops.
#include "wrapper/running_copies.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/program/winmain.h"
#include "platform/win/child_process.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t start_gvx() {
  char* argv[] = {const_cast<char*>(GVX_PROGRAM), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, GVX_PROGRAM, nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

// The copies are programs built with the sanitizers: under a loaded machine (a build beside the
// tests, a cold page cache) one may take many seconds to start, so the waits are generous; they
// end as soon as what they wait for has happened.
constexpr int kStartMs = 30000;

bool wait_until(const auto& done) {
  for (int i = 0; i < kStartMs / 10; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(RunningCopiesShellTest, AThirdCopyBringsTheFirstForwardAndStops) {
  const fs::path runtime =
      fs::temp_directory_path() / ("gvx_shell_copies_" + std::to_string(getpid()));
  fs::remove_all(runtime);
  fs::create_directories(runtime);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("GENVORA_DISPLAY", "headless", 1);
  // The splash has tests of its own: every copy starts without it, as its settings allow.
  Ini_Initialize(nullptr);
  Ini_PutString("Options", "Splash", "False");

  pid_t second = -1;
  std::thread third;
  int third_exit = -100;
  bool restored = false;
  int idles = 0;
  headless_set_idle_handler([&] {
    HWND main = GlobalWnd();
    ASSERT_NE(main, nullptr);
    switch (idles++) {
      case 0: {
        ShowWindow(main, SW_MINIMIZE);
        second = start_gvx();
        ASSERT_GT(second, 0);
        ASSERT_TRUE(wait_until([] { return wCheckNumGvxRunning() == 2; }));
        third = std::thread(
            [&] { third_exit = run_program_and_wait(GVX_PROGRAM, {GVX_PROGRAM}, 2 * kStartMs); });
        // Hand the loop the third copy's request once it waits on this copy's socket.
        pollfd fd{RunningCopies_ListenHandle(), POLLIN, 0};
        EXPECT_EQ(::poll(&fd, 1, kStartMs), 1);
        return;
      }
      case 1:
        restored = !IsIconic(main) && GetForegroundWindow() == main;
        third.join();
        PostMessage(main, WM_CLOSE, 0, 0);
        return;
      default:
        ADD_FAILURE() << "the program waits after its main window was closed";
        PostQuitMessage(1);
    }
  });
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, "", 1), 0);
  headless_set_idle_handler(nullptr);
  if (third.joinable()) third.join();
  if (second > 0) {
    ::kill(second, SIGTERM);
    ::waitpid(second, nullptr, 0);
  }
  EXPECT_TRUE(restored);
  EXPECT_EQ(third_exit, kExitNoMainWindow & 0xFF);  // no main window: exit 602 keeps its low byte
  running_copies_release();
  ::unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(runtime);
}

}  // namespace

#include "app/program/winmain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/records/keywords.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/tests/support/removed_after.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

namespace {

TEST(WinMainTest, KeepsTheCommandLineWithoutOuterQuotes) {
  const struct {
    std::string in;
    std::string kept;
  } cases[] = {
      {"", ""},
      {"family.gvx", "family.gvx"},
      {"\"My Family.gvx\"", "My Family.gvx"},
      {"\"", ""},
      {"\"open.gvx", "open.gvx"},
      {"close.gvx\"", "close.gvx"},
      {"\"a\" \"b\"", "a\" \"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Gvx_KeepCommandLine(c.in), c.kept) << c.in;
  EXPECT_EQ(Gvx_KeepCommandLine(std::string(600, 'x')).size(), kMaxCommandLine);
}

TEST(WinMainTest, ShowsTheMainWindowAndEndsCleanlyWhenItCloses) {
  // The scripted user: once the program waits for input, it finds the main window and closes it.
  // The file named on the command line does not exist: its error is shown, and the Open dialog
  // that follows is cancelled.
  HWND seen = nullptr;
  char title[32] = {};
  int closes = 0;
  int boxes = 0;
  bool asked_for_file = false;
  // The splash has tests of its own: the program starts without it, as its settings allow.
  Ini_Initialize(nullptr);
  Ini_PutString("Options", "Splash", "False");
  std::string sex_text;
  std::string kept;
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
    ++boxes;
    return IDOK;
  });
  headless_set_idle_handler([&] {
    seen = FindWindow("GVXClassWnd", nullptr);
    HWND active = GetActiveWindow();
    if (active != nullptr && active != seen) {
      asked_for_file = true;
      PostMessage(active, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    if (seen == nullptr || closes++ > 0) {
      ADD_FAILURE() << "the program waits after its main window was closed";
      PostQuitMessage(1);
      return;
    }
    GetWindowText(seen, title, sizeof title);
    kept = Gvx_CommandLine();
    // The keyword tables loaded with the locale: the data layer's callbacks were in the wrapper
    // before it started, though the data layer itself starts only after the main window.
    const char* text = FldValue_SexText(1, 1);
    sex_text = text != nullptr ? text : "";
    EXPECT_TRUE(IsWindowVisible(seen));
    PostMessage(seen, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, "\"Smith Family.gvx\"", 1), 0);
  headless_set_idle_handler(nullptr);
  set_message_box_answerer(nullptr);
  EXPECT_TRUE(asked_for_file);
  EXPECT_FALSE(sex_text.empty());
  EXPECT_EQ(boxes, 1);
  EXPECT_STREQ(title, "Genvora");
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_EQ(GlobalWnd(), nullptr);
  EXPECT_EQ(Instance(), GetModuleHandle(nullptr));
  // The run kept its command line without the quotes, and forgot it as it ended.
  EXPECT_EQ(kept, "Smith Family.gvx");
  EXPECT_EQ(Gvx_CommandLine(), "");
  EXPECT_EQ(Sys_IsWinNT(), 1);
  EXPECT_EQ(ErrorNumJmpBuffers(), 0);
  EXPECT_EQ(ErrorGet(), 0);
}

TEST(WinMainTest, AnErrorThatEndsStartUpLeavesNoMainWindowAndExitsWith602) {
  // A data folder without the string pack: start-up stops at its texts with error 620, shown
  // once, and the program ends with the code that says no main window came up.
  const RemovedAfter folder(::testing::TempDir() + "winmain_no_packs");
  const std::string& empty = folder.path();
  std::filesystem::create_directories(empty);
  setenv("GENVORA_DATA", empty.c_str(), 1);
  int boxes = 0;
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
    ++boxes;
    return IDOK;
  });
  headless_set_idle_handler([] {
    ADD_FAILURE() << "the program waits for input after a failed start-up";
    PostQuitMessage(1);
  });
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, "", 1), kExitNoMainWindow);
  headless_set_idle_handler(nullptr);
  set_message_box_answerer(nullptr);
  unsetenv("GENVORA_DATA");
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(FindWindow("GVXClassWnd", nullptr), nullptr);
  EXPECT_EQ(GlobalWnd(), nullptr);
  EXPECT_EQ(ErrorNumJmpBuffers(), 0);
}

}  // namespace

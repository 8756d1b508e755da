#include "app/program/winmain.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/records/keywords.h"
#include "platform/win/display.h"
#include "platform/win/files.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/tests/support/removed_after.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/temp_files.h"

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

// The program run with a scripted user: every dialog in front of the main window is cancelled
// (`dialogs` counts them); the first time the program waits with only its main window, `act`
// runs on it and must close the program; a program that waits again fails the test.
int RunAsUser(const char* command_line, const std::function<void(HWND main)>& act,
              int* dialogs = nullptr) {
  int waits = 0;
  headless_set_idle_handler([&] {
    HWND main = FindWindow("GVXClassWnd", nullptr);
    HWND active = GetActiveWindow();
    if (active != nullptr && active != main) {
      if (dialogs != nullptr) ++*dialogs;
      PostMessage(active, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    if (main == nullptr || waits++ > 0) {
      ADD_FAILURE() << "the program waits after its main window was closed";
      PostQuitMessage(1);
      return;
    }
    act(main);
  });
  const int exit_code = WinMain(GetModuleHandle(nullptr), nullptr, command_line, 1);
  headless_set_idle_handler(nullptr);
  return exit_code;
}

TEST(WinMainTest, ShowsTheMainWindowAndEndsCleanlyWhenItCloses) {
  // The scripted user: once the program waits for input, it finds the main window and closes it.
  // The file named on the command line does not exist: its error is shown, and the Open dialog
  // that follows is cancelled.
  HWND seen = nullptr;
  char title[32] = {};
  int boxes = 0;
  int dialogs = 0;
  // The splash has tests of its own: the program starts without it, as its settings allow.
  Ini_Initialize(nullptr);
  Ini_PutString("Options", "Splash", "False");
  std::string sex_text;
  std::string kept;
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
    ++boxes;
    return IDOK;
  });
  const auto close = [&](HWND main) {
    seen = main;
    GetWindowText(seen, title, sizeof title);
    kept = Gvx_CommandLine();
    // The keyword tables loaded with the locale: the data layer's callbacks were in the wrapper
    // before it started, though the data layer itself starts only after the main window.
    const char* text = FldValue_SexText(1, 1);
    sex_text = text != nullptr ? text : "";
    EXPECT_TRUE(IsWindowVisible(seen));
    PostMessage(seen, WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(RunAsUser("\"Smith Family.gvx\"", close, &dialogs), 0);
  set_message_box_answerer(nullptr);
  EXPECT_GT(dialogs, 0) << "the Open dialog never came";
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

// Another copy of the program, working in the temporary folder: a child process that makes its
// import file there and runs until told to end.
class OtherCopy {
 public:
  OtherCopy() {
    int ready[2], end[2];
    if (::pipe(ready) != 0 || ::pipe(end) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(end[1]);
      char path[kMaxPath] = {};
      File_TempFile(path, "TEMP.GVX");
      std::ofstream(path) << "importing";
      char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(end[0], &byte, 1);  // until the test closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(end[0]);
    char byte = 0;
    if (pid_ > 0 && ::read(ready[0], &byte, 1) == 1)
      end_ = end[1];
    else
      ::close(end[1]);
    ::close(ready[0]);
  }
  ~OtherCopy() {
    if (end_ >= 0) ::close(end_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool running() const { return pid_ > 0 && end_ >= 0; }

 private:
  pid_t pid_ = -1;
  int end_ = -1;
};

// Leftovers of a run that was killed lie in the program's temporary folder. The program cleans
// them away as it starts when no other copy works there, and removes the folder at File > Exit.
// While another copy runs, its files and the folder outlive this copy's start and exit.
TEST(WinMainTest, StartUpCleansTheTemporaryFolderAndTheLastCopyRemovesIt) {
  namespace fs = std::filesystem;
  Ini_Initialize(nullptr);
  Ini_PutString("Options", "Splash", "False");
  const fs::path own = fs::temp_directory_path() / ("gvxtemp-" + std::to_string(::geteuid()));
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  for (const bool other_copy : {true, false}) {
    SCOPED_TRACE(other_copy ? "another copy runs" : "no other copy runs");
    // This test process is a fresh copy, whatever earlier tests made in the folder.
    File_Uninitialize();
    fs::remove_all(own);
    fs::create_directories(own);
    std::ofstream(own / "IDX1._I") << "stale";
    std::optional<OtherCopy> other;
    if (other_copy) {
      other.emplace();
      ASSERT_TRUE(other->running());
    } else {
      std::ofstream(own / "TEMP.GVX") << "stale";
    }
    bool files_kept = false;
    const auto exit = [&](HWND main) {
      files_kept = fs::exists(own / "TEMP.GVX") && fs::exists(own / "IDX1._I");
      PostMessage(main, WM_COMMAND, 109, 0);  // File > Exit
    };
    EXPECT_EQ(RunAsUser("", exit), 0);
    EXPECT_EQ(files_kept, other_copy) << "after the start";
    EXPECT_EQ(fs::exists(own / "TEMP.GVX"), other_copy) << "after the exit";
    EXPECT_EQ(fs::exists(own), other_copy);
    other.reset();
    fs::remove_all(own);
  }
  set_message_box_answerer(nullptr);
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

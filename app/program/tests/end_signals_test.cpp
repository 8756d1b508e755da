// The signals that ask the program to end, sent to a real gvx process with a family file open:
// SIGTERM (a logout), SIGHUP (its terminal gone) and SIGINT (Ctrl+C) each close the file as
// File > Exit does and end the program normally, so that the next open finds the file closed
// properly and asks nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/records/data_start.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr unsigned kMsgUncleanClose = 4213;

bool wait_until(int limit_ms, const auto& done) {
  for (int waited = 0; waited < limit_ms; waited += 10) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class EndSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gvx_end_signals_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "runtime");
    // The program's own copy-slot folder: it must not join a copy some other test runs.
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    ::setenv("GENVORA_DISPLAY", "headless", 1);
    Error_Initialize();
    Ini_Initialize(nullptr);
    // Nothing may wait for a user in a program that has none: no splash, no cue cards.
    Ini_PutString("Options", "Splash", "False");
    Ini_PutString("Preferences", "CueCards", "4294967295");
    // Closing writes the backup then, which shows that the close of File > Exit ran.
    Ini_PutString("Options", "BackupOnClose", "1");
    String_Initialize();
    Data_Start();
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::vector<std::string> boxes_;
};

TEST_F(EndSignalsTest, EachEndSignalClosesTheFileAsExitDoes) {
  const struct {
    int number;
    const char* name;
  } signals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
  const std::string unclean = String_Load(kMsgUncleanClose);
  for (const auto& s : signals) {
    SCOPED_TRACE(s.name);
    const std::string path = (dir_ / (std::string(s.name) + ".gvx")).string();
    FamilyFile* made = DB_CreateDefault(path.c_str());
    ASSERT_NE(made, nullptr);
    Fam_NewIndividual(made, 1);
    DB_Close(made);

    char* argv[] = {const_cast<char*>(GVX_PROGRAM), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, GVX_PROGRAM, nullptr, nullptr, argv, environ), 0);
    // The program has the file open once it holds it against other writers.
    const bool opened = wait_until(30000, [&] { return File_IsInUse(path.c_str()); });
    if (opened) ::kill(pid, s.number);
    int status = 0;
    const bool ended = wait_until(30000, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(opened) << "gvx never opened the file";
    ASSERT_TRUE(ended) << "gvx did not end";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_FALSE(File_IsInUse(path.c_str()));

    // Opened again: no question about an improper close, and the person is there.
    boxes_.clear();
    int version = 0;
    FamilyFile* again = DB_OpenPath(path.c_str(), &version);
    ErrorClear();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Ind_InUseCount(again), 1u);
    DB_Close(again);
    for (const std::string& box : boxes_) EXPECT_NE(box, unclean);
    // The backup File > Exit makes as the file closes, with the option on.
    EXPECT_TRUE(fs::exists(fs::path(path).replace_extension(".FBK")));
  }
}

}  // namespace

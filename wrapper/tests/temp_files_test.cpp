#include "wrapper/temp_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win/folders.h"
#include "platform/win/message_box.h"
#include "platform/win/tests/support/test_home.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

// The user points TempDirectory at a folder of their own, full of their files.
class TempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_home();
    ::setenv("PATH", "/usr/bin:/bin", 1);  // no probe program
    shared_ = fs::temp_directory_path() / ("gvx_shared_" + std::to_string(::getpid()));
    fs::remove_all(shared_);
    fs::create_directories(shared_);
    for (const char* name : {"letter.doc", "IL_notes.txt", "TEMP.GVX", "x._I", "GVX1.TMP"}) {
      std::ofstream(shared_ / name) << "mine";
    }
    ini_reset();
    fs::remove(config_folder() + "/GVX.INI");
    Ini_Initialize(nullptr);
    Ini_PutString("Options", "TempDirectory", shared_.c_str());
    String_Initialize();
    own_ = shared_ / ("gvxtemp-" + std::to_string(::geteuid()));
    set_message_box_answerer(
        [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
  }
  void TearDown() override {
    File_Uninitialize();
    String_Uninitialize();
    fs::remove_all(shared_);
    set_message_box_answerer(nullptr);
    ErrorClear();
  }
  int count_files(const fs::path& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename() != ".running";
    return n;
  }
  fs::path shared_;
  fs::path own_;
};

TEST_F(TempFilesTest, CleanUpsStayInTheProgramsOwnFolder) {
  // Leftovers of an earlier run in the program's folder, and a file of unknown kind.
  fs::create_directories(own_);
  for (const char* name :
       {"a._I", "IL0001", "TEMP.GVX", "KSBMP32.DLL", "GVX12.TMP", "~GVX1.TMP", "other.dat"}) {
    std::ofstream(own_ / name) << "old";
  }
  ASSERT_EQ(File_Initialize(), 1);
  EXPECT_EQ(fs::status(own_).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(count_files(own_), 1);  // only the unknown file is left
  EXPECT_TRUE(fs::exists(own_ / "other.dat"));
  EXPECT_EQ(count_files(shared_), 6);  // the user's five files and the program's folder

  char temp[kMaxPath];
  EXPECT_EQ(std::string(File_TempDirPath(temp, 1)), own_.string() + "/");
  File_TempFile(temp, "TEMP.GVX");
  EXPECT_EQ(std::string(temp), (own_ / "TEMP.GVX").string());

  // At the end the leftovers go; the folder stays while it holds a file the program does not
  // know, and the user's folder is never touched.
  std::ofstream(own_ / "b._I") << "new";
  File_Uninitialize();
  EXPECT_FALSE(fs::exists(own_ / "b._I"));
  EXPECT_TRUE(fs::exists(own_ / "other.dat"));
  fs::remove(own_ / "other.dat");
  File_Initialize();
  File_Uninitialize();
  EXPECT_FALSE(fs::exists(own_));
  EXPECT_EQ(count_files(shared_), 5);
}

// Every leftover name is also a name a running copy works under: while another copy holds the
// folder's mark, neither this copy's start nor its end takes any of them, nor the folder.
TEST_F(TempFilesTest, AnotherRunningCopyKeepsItsFiles) {
  const char* const names[] = {"GVX7.TMP", "~GVX2.TMP", "a._I",
                               "IL0001",   "TEMP.GVX",  "KSBMP32.DLL"};
  fs::create_directories(own_);
  const int other = ::open((own_ / ".running").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_SH), 0);  // the other copy
  for (const char* name : names) std::ofstream(own_ / name) << "in use";
  File_Initialize();
  for (const char* name : names) EXPECT_TRUE(fs::exists(own_ / name)) << "at the start: " << name;
  File_Uninitialize();
  for (const char* name : names) EXPECT_TRUE(fs::exists(own_ / name)) << "at the end: " << name;
  EXPECT_TRUE(fs::exists(own_ / ".running"));
  ::close(other);
  // The other copy has ended: what it left goes at the next start.
  File_Initialize();
  EXPECT_EQ(count_files(own_), 0);
}

// A copy that works in the folder without starting the file layer (a tool making a temporary
// file) holds the mark as well, and a copy whose layer starts again keeps the files it made.
TEST_F(TempFilesTest, ACopyWorkingInTheFolderHoldsItsMark) {
  char temp[kMaxPath] = {};
  File_TempFile(temp, "TEMP.GVX");
  std::ofstream(temp) << "importing";
  const int other = ::open((own_ / ".running").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the copy does not hold the mark";
  ::close(other);
  File_Initialize();
  EXPECT_TRUE(fs::exists(temp));
  // Its end lets the folder go; the next temporary file takes it again.
  File_Uninitialize();
  EXPECT_FALSE(fs::exists(own_));
  File_TempFile(temp, "TEMP.GVX");
  std::ofstream(temp) << "again";
  EXPECT_TRUE(fs::exists(temp));
}

// A copy starts just as the last running copy ends: it has opened the folder's mark while the
// ending copy holds it for its clean-up, and waits. The ending copy removes the mark and the
// folder. The starting copy must still end up with a folder to work in and a mark that copies
// starting later see.
TEST_F(TempFilesTest, ACopyStartingAsTheLastOneEndsKeepsAFolderAndAMark) {
  fs::create_directories(own_);
  const fs::path mark = own_ / ".running";
  const int ending = ::open(mark.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(ending, 0);
  ASSERT_EQ(::flock(ending, LOCK_EX), 0);
  std::thread starting([] { File_Initialize(); });
  // Until the starting copy waits for the mark.
  const auto waits = [] {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (line.find("-> FLOCK") != std::string::npos) return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!waits() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(waits());
  ::unlink(mark.c_str());
  ::rmdir(own_.c_str());
  ::close(ending);
  starting.join();
  ASSERT_TRUE(fs::is_directory(own_));
  char name[kMaxPath] = {};
  EXPECT_NE(File_GetTempFileName(0, "GVX", 0, name), 0u);
  EXPECT_TRUE(fs::exists(name)) << name;
  // A copy starting now finds this one running.
  const int later = ::open(mark.c_str(), O_RDWR);
  ASSERT_GE(later, 0);
  EXPECT_NE(::flock(later, LOCK_EX | LOCK_NB), 0);
  ::close(later);
}

TEST_F(TempFilesTest, TheFolderMustBeOurs) {
  fs::create_directories(own_);
  fs::permissions(own_, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  File_Initialize();
  EXPECT_EQ(fs::status(own_).permissions() & fs::perms::all, fs::perms::owner_all);
  File_Uninitialize();

  // A link planted where the folder goes is not followed.
  fs::remove_all(own_);
  const fs::path elsewhere = shared_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, own_);
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([] { File_Initialize(); }), kErrCreateDirectory);
  fs::remove(own_);
}

TEST_F(TempFilesTest, CleanUpCanBeTurnedOff) {
  Ini_PutBool("Options", "RemoveTempFiles", 0);
  fs::create_directories(own_);
  std::ofstream(own_ / "a._I") << "kept";
  File_Initialize();
  EXPECT_TRUE(fs::exists(own_ / "a._I"));
  File_RemoveTempFile((own_ / "a._I").c_str());
  EXPECT_TRUE(fs::exists(own_ / "a._I"));
  Ini_PutBool("Options", "RemoveTempFiles", 1);
  File_RemoveTempFile((own_ / "a._I").c_str());
  EXPECT_FALSE(fs::exists(own_ / "a._I"));
}

}  // namespace

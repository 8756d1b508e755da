/*
 * Runs the drive wrappers on a made-up machine: a mount table with one hard disk and one CD, a
 * PATH of a single folder, and a shell script in place of the companion program. SetUp redirects
 * all of these along with the settings file and the message boxes, and TearDown takes the
 * redirections back. The disc and the program folder start out empty, and a test adds what it
 * needs, in one case while a message box is up.
 */
#include "wrapper/drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/drives.h"
#include "platform/win/folders.h"
#include "platform/win/message_box.h"
#include "platform/win/tests/support/test_home.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

// A CD mounted in a test folder, and a probe program that may be installed.
class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_home();
    // The process id keeps test runs at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("gvx_drives_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "cd");
    fs::create_directories(dir_ / "bin");
    drives_use_mount_table("/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + (dir_ / "cd").string() +
                           " iso9660 ro 0 0\n");
    saved_path_ = ::getenv("PATH");
    ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    ini_reset();
    // Settings left by an earlier test, such as PhotoCD, must be gone before Ini_Initialize.
    fs::remove(config_folder() + "/GVX.INI");
    Ini_Initialize(nullptr);
    String_Initialize();
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      boxes_.push_back(text);
      // Runs before the answer is given, so a test can change the disc as a user would before
      // choosing OK.
      if (on_box_) on_box_();
      return answer_ != 0 ? answer_ : message_box_cancel_answer(type);
    });
  }
  void TearDown() override {
    drives_use_mount_table("");
    ::setenv("PATH", saved_path_.c_str(), 1);
    String_Uninitialize();
    // The answerer holds a pointer to this fixture and must not outlive it.
    set_message_box_answerer(nullptr);
    fs::remove_all(dir_);
    ErrorClear();
  }
  // A gvxr that records its arguments and answers with the given exit codes.
  void install_probe(int aspi, int cdr) {
    // The script logs its arguments, so a test can count the runs. It works with the narrowed PATH
    // because the shell is named by its full path and echo is built in.
    const fs::path program = dir_ / "bin" / "gvxr";
    std::ofstream(program) << "#!/bin/sh\necho \"$@\" >> \"" << (dir_ / "calls").string() << "\"\n"
                           << "case \"$1\" in /HASASPI) exit " << aspi << ";; /HASCDR) exit " << cdr
                           << ";; esac\nexit 1\n";
    fs::permissions(program, fs::perms::owner_all);
  }
  std::string calls() {
    std::ifstream in(dir_ / "calls");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
  std::string saved_path_;
  std::vector<std::string> boxes_;
  int answer_ = 0;
  std::function<void()> on_box_;
};

TEST_F(DrivesTest, CdDrivesAreMountPoints) {
  drives_count();
  EXPECT_EQ(Drive_NumInSystem(), 2);
  EXPECT_TRUE(Drive_SystemHasCDROM());
  // Drive numbers count from 0 for A, so the hard disk is 2 and the CD 3. Drive_FreeSpace counts
  // from 1 instead: there 3 is C.
  EXPECT_TRUE(Drive_IsCD(3));
  EXPECT_FALSE(Drive_IsCD(2));
  EXPECT_EQ(Drive_GetType(2), DRIVE_FIXED);
  char out[kMaxPath];
  ASSERT_TRUE(Drive_GetFirstCDROMPath(out));
  EXPECT_EQ(std::string(out), (dir_ / "cd").string() + "/");
  ASSERT_TRUE(Path_PhotoCD(out));
  EXPECT_EQ(std::string(out), (dir_ / "cd").string());
  // The setting wins over the mounted CD, and its closing slash is dropped.
  Ini_PutString("Options", "PhotoCD", "/photos/cd/");
  ASSERT_TRUE(Path_PhotoCD(out));
  EXPECT_STREQ(out, "/photos/cd");
}

TEST_F(DrivesTest, AFileOnACdIsAskedForUntilFoundOrCancelled) {
  // Filled beforehand to show that a failed search empties it.
  char out[kMaxPath] = "junk";
  EXPECT_EQ(GetCDRomFilePath(nullptr, "DATA\\INDEX.DAT", out), 0);
  EXPECT_STREQ(out, "");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Please insert the CD that holds the files, then choose OK.");

  // The user inserts the CD and chooses OK.
  answer_ = IDOK;
  on_box_ = [this] {
    fs::create_directories(dir_ / "cd" / "DATA");
    std::ofstream(dir_ / "cd" / "DATA" / "INDEX.DAT") << "x";
  };
  EXPECT_EQ(GetCDRomFilePath(nullptr, "DATA\\INDEX.DAT", out), 1);
  EXPECT_EQ(std::string(out), (dir_ / "cd" / "DATA" / "INDEX.DAT").string());
  EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(DrivesTest, FreeSpaceIsExactAndFailuresAreErrors) {
  struct statvfs st;
  ASSERT_EQ(statvfs("/", &st), 0);
  const std::uint64_t expected = std::uint64_t{st.f_bavail} * st.f_frsize;
  const std::uint64_t got = Drive_FreeSpace(3);  // C
  // Other programs may write between the two readings, so a difference below 1 GiB passes. The
  // smaller is taken from the larger because the values are unsigned.
  EXPECT_LT(got > expected ? got - expected : expected - got, std::uint64_t{1} << 30);
  EXPECT_EQ(got % st.f_frsize, 0u);
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([] { Drive_FreeSpace(26); }), 513);  // Z: is no drive
}

TEST_F(DrivesTest, ProbesRunTheCompanionProgram) {
  EXPECT_FALSE(File_GetAspiCDR());  // not installed: absent
  EXPECT_FALSE(Drive_SystemHasASPI());

  install_probe(11, 11);
  EXPECT_TRUE(File_GetAspiCDR());
  EXPECT_TRUE(Drive_SystemHasASPI());
  EXPECT_TRUE(Drive_SystemHasWORM());
  // Exit code 11 means yes, 10 no. File_GetAspiCDR made both runs; the two Drive calls after it
  // reused the answers and added none.
  EXPECT_EQ(calls(), "/HASASPI\n/HASCDR\n");

  fs::remove(dir_ / "calls");
  install_probe(10, 11);
  EXPECT_FALSE(File_GetAspiCDR());
  EXPECT_FALSE(Drive_SystemHasWORM());
  EXPECT_EQ(calls(), "/HASASPI\n");  // no recorder asked for without ASPI
}

}  // namespace

// File > Backup to a CD recorder, as the user goes: the command sent to the frame, the
// destination dialog set to the CD, the family file handed to the CD writer (the companion
// program gvxr, built beside the program), and the disc read back by independent readers. The
// recorder is the recording layer's own, whose disc is a plain file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/exchange/backup/backup.h"
#include "app/exchange/backup/backup_command.h"
#include "app/program/tests/support/frame_fixture.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/files.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/drives.h"
#include "wrapper/files.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

class CdBackupTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    disc_ = dir_ / "disc.iso";
    ::setenv("GENVORA_CD_DISC", disc_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("GENVORA_CD_DISC");
    File_GetAspiCDR();
    headless_set_idle_handler(nullptr);
    FrameFixture::TearDown();
  }
  // The staging folder the program hands the writer: empty again once the writer is done.
  static fs::path stage() {
    char temp[kMaxPath];
    return fs::path(File_TempDirPath(temp, 0)) / "Genvora" / "b-root";
  }
  // Runs File > Backup with the CD chosen, then waits for the writer to finish with the disc.
  void BackupToCd() {
    bool chosen = false;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (chosen || dialog == nullptr || GetDlgItem(dialog, kBackupDestCd) == nullptr) return;
      chosen = true;
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kBackupDestCd, BN_CLICKED), 0);
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    Command(102);
    headless_set_idle_handler(nullptr);
    ASSERT_TRUE(chosen);
    // The writer runs on its own; it removes the staged copy when it is done.
    for (int i = 0; i < 600; ++i) {
      std::error_code ec;
      if (fs::exists(disc_) && fs::is_empty(stage(), ec)) return;
      ::usleep(100000);
    }
    FAIL() << "the CD writer did not finish";
  }

  fs::path disc_;
};

TEST_F(CdBackupTest, FileBackupWritesTheFamilyFileToTheCdAsANumberedSession) {
  ASSERT_TRUE(File_GetAspiCDR());  // gvxr answers the probes for its recorder
  MakeFile(Path("People.gvx"), 20);
  OpenFile(Path("People.gvx"));
  BackupToCd();
  BackupToCd();

  const std::string listing = run("xorriso -indev stdio:" + disc_.string() + " -ls /");
  EXPECT_NE(listing.find("'People Backup 001.fbk'"), std::string::npos) << listing;
  EXPECT_NE(listing.find("'People Backup 002.fbk'"), std::string::npos) << listing;
  EXPECT_NE(run("xorriso -indev stdio:" + disc_.string() + " -toc").find("ISO session  :   2"),
            std::string::npos);
  const fs::path out = dir_ / "out";
  run("osirrox -indev stdio:" + disc_.string() + " -extract / " + out.string());
  std::ifstream in(out / "People Backup 002.fbk", std::ios::binary);
  const std::string head(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(head.find("Genvora family file backup"), std::string::npos);
  // The backup on the disc is a backup the program restores from.
  EXPECT_TRUE(Backup_IsBackupFile((out / "People Backup 001.fbk").c_str()));
}

}  // namespace

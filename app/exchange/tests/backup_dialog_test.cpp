// The backup destination dialog run modally on the headless display and answered by a script:
// the drives it offers, the folder it remembers (or forgets when it is gone), the path each choice
// gives, the Change dialog refusing a name without the backup extension, and long folders
// shortened to their buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/exchange/backup/backup_command.h"
#include "app/exchange/tests/support/ged_dialog_fixture.h"
#include "platform/win/button.h"
#include "platform/win/common_dialog.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/focus.h"
#include "platform/win/window.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCaption = "Backup Family File";

class BackupDestTest : public GedDialogTest {
 protected:
  void SetUp() override {
    GedDialogTest::SetUp();
    // A system with the root alone: no removable drive of its own.
    drives_use_mount_table("/dev/root / ext4 rw 0 0\n");
    Ini_PutString("Directories", "Backup", nullptr);
    // The user's own documents folder, where a backup goes while no folder is remembered.
    const char* home = std::getenv("HOME");
    saved_home_ = home != nullptr ? home : "";
    fs::create_directories(dir_ / "home" / "Documents");
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "home" / ".config").c_str(), 1);
    documents_ = (dir_ / "home" / "Documents").string() + "/";
  }
  void TearDown() override {
    ::setenv("HOME", saved_home_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    drives_clear_media_folders();
    drives_use_mount_table("");
    Ini_PutString("Directories", "Backup", nullptr);
    GedDialogTest::TearDown();
  }
  // Runs the dialog; the action sees it open and ends it.
  bool Run(const std::function<void(HWND)>& action, std::string* chosen) {
    Then(kCaption, action);
    char out[kMaxPath] = {};
    const bool ok = BackupDest_Box(main_, out, "/home/someone/Family Tree.gvx");
    *chosen = out;
    return ok;
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

  std::string documents_;
  std::string saved_home_;
};

TEST_F(BackupDestTest, WithoutRemovableDrivesTheFloppiesAreGreyAndTheFolderIsChosen) {
  std::string chosen;
  ASSERT_TRUE(Run(
      [&](HWND d) {
        EXPECT_FALSE(Enabled(d, kBackupDestFloppy1));
        EXPECT_FALSE(Enabled(d, kBackupDestFloppy2));
        EXPECT_TRUE(Enabled(d, kBackupDestCd));
        EXPECT_TRUE(Checked(d, kBackupDestCustomFolder));
        Post(d, IDOK);
      },
      &chosen));
  // No folder remembered: the custom folder is the user's documents folder (the program's own
  // folder is read-only).
  EXPECT_EQ(chosen, documents_ + "Family Tree" + String_Load(kStringBackupExtension));

  ASSERT_TRUE(Run(
      [&](HWND d) {
        Post(d, kBackupDestCd);
        Post(d, IDOK);
      },
      &chosen));
  EXPECT_EQ(chosen, kBackupCdDestination);
  std::string unused;
  EXPECT_FALSE(Run([&](HWND d) { Post(d, IDCANCEL); }, &unused));
}

TEST_F(BackupDestTest, OneRemovableDriveIsTheFirstFloppy) {
  const fs::path stick = dir_ / "stick";
  fs::create_directories(stick);
  drives_use_media_folder(stick.string(), -1);
  char letter = 0;
  for (int drive = 0; drive < 26; ++drive) {
    if (GetDriveType(std::string(1, static_cast<char>('A' + drive)).append(":\\").c_str()) ==
        DRIVE_REMOVABLE) {
      letter = static_cast<char>('A' + drive);
      break;
    }
  }
  ASSERT_NE(letter, 0);
  std::string chosen;
  ASSERT_TRUE(Run(
      [&](HWND d) {
        EXPECT_TRUE(Enabled(d, kBackupDestFloppy1));
        EXPECT_FALSE(Enabled(d, kBackupDestFloppy2));
        EXPECT_NE(TextOf(GetDlgItem(d, kBackupDestFloppy1)).find(std::string(1, letter) + ":"),
                  std::string::npos);
        Post(d, kBackupDestFloppy1);
        Post(d, IDOK);
      },
      &chosen));
  EXPECT_EQ(chosen,
            std::string(1, letter) + ":\\Family Tree" + String_Load(kStringBackupExtension));
}

TEST_F(BackupDestTest, TheRememberedFolderIsOfferedWhileItExists) {
  const fs::path kept = dir_ / "kept";
  fs::create_directories(kept);
  Ini_PutString("Directories", "Backup", kept.string().c_str());
  std::string chosen;
  ASSERT_TRUE(Run([&](HWND d) { Post(d, IDOK); }, &chosen));
  EXPECT_EQ(chosen,
            (kept / ("Family Tree" + std::string(String_Load(kStringBackupExtension)))).string());
  // A folder too long for its button shows its first three characters, "..." and its tail.
  const fs::path deep = kept / "a folder with a long name" / "and another one inside it" / "last";
  fs::create_directories(deep);
  Ini_PutString("Directories", "Backup", deep.string().c_str());
  ASSERT_TRUE(Run(
      [&](HWND d) {
        const std::string shown = TextOf(GetDlgItem(d, kBackupDestCustomFolder));
        EXPECT_NE(shown.find(": " + deep.string().substr(0, 3) + ".../"), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("/last/"), std::string::npos) << shown;
        Post(d, IDOK);
      },
      &chosen));
  fs::remove_all(kept);
  ASSERT_TRUE(Run([&](HWND d) { Post(d, IDOK); }, &chosen));
  EXPECT_EQ(chosen, documents_ + "Family Tree" + String_Load(kStringBackupExtension));
}

TEST_F(BackupDestTest, ChangeRefusesANameWithoutTheBackupExtensionAndRemembersTheFolder) {
  const fs::path other = dir_ / "other";
  fs::create_directories(other);
  const std::string extension = String_Load(kStringBackupExtension);
  std::string chosen;
  Then(kCaption, [&](HWND d) { Post(d, kBackupDestChange); });
  Then("Open", [&](HWND open) {
    SetDlgItemText(open, edt1, (other / "mine.txt").string().c_str());
    Post(open, IDOK);
  });
  Then("Open", [&](HWND open) {
    SetDlgItemText(open, edt1, (other / ("mine" + extension)).string().c_str());
    Post(open, IDOK);
  });
  Then(kCaption, [&](HWND d) {
    EXPECT_TRUE(Checked(d, kBackupDestCustomFolder));
    Post(d, IDOK);
  });
  char out[kMaxPath] = {};
  ASSERT_TRUE(BackupDest_Box(main_, out, "/home/someone/Family Tree.gvx"));
  EXPECT_EQ(std::string(out), (other / ("mine" + extension)).string());
  int refused = 0;
  for (const ShownBox& box : boxes_) refused += box.text == String_Load(kMsgBackupWrongExtension);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(std::string(Ini_GetString("Directories", "Backup", "")), other.string() + "/");
}

}  // namespace

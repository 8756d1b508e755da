// The day's database file chosen as the operator chooses it: a new day's file at once, and for an
// existing one the question with its three answers, Overwrite open only when GVX.INI allows it
// and asking once more, and the backups it leaves.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "app/production/stage/tests/index_stage_fixture.h"
#include "app/production/zkr_database_file.h"

namespace {

class DatabaseDialog : public IndexStageTest {
 protected:
  void SetUp() override {
    IndexStageTest::SetUp();
    root_ = folder_ + "/root/";
    std::filesystem::create_directories(root_ + "Trees");
    Ini_PutString("Directories", "Root", root_.c_str());
    zkr_folders_reset();
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &day_);
  }
  void TearDown() override {
    Ini_PutString("Directories", "Root", nullptr);
    Ini_PutString("Options", "ZKRin_Overwrite", nullptr);
    zkr_folders_reset();
    IndexStageTest::TearDown();
  }
  std::string Name(const char* format, int backup = 0) const {
    char name[64];
    std::snprintf(name, sizeof name, format, day_.tm_mon + 1, day_.tm_mday, day_.tm_year, backup);
    return name;
  }
  std::string DayPath() const { return root_ + "Trees/" + Name("DB%02d%02d%03d.TXT"); }
  std::string BackupPath(int n) const { return root_ + "Trees/" + Name("DB%02d%02d%03d.B%02d", n); }

  // What the dialog shows when it opens: its caption, the text, and whether Overwrite is open.
  struct Shown {
    std::string caption, text;
    bool overwrite_open = false;
  };
  static Shown Look() {
    HWND dialog = GetActiveWindow();
    Shown s;
    char text[512];
    GetWindowText(dialog, text, sizeof text);
    s.caption = text;
    GetDlgItemText(dialog, kZkrDbFileText, text, sizeof text);
    s.text = text;
    s.overwrite_open = IsWindowEnabled(GetDlgItem(dialog, kZkrDbOverwrite));
    return s;
  }
  static void Press(int id) { PostMessage(GetActiveWindow(), WM_COMMAND, id, 0); }

  ZkrError Choose(int button, Shown* shown = nullptr) {
    DialogScript user({[=] {
                         if (shown != nullptr) *shown = Look();
                         Press(button);
                       },
                       DialogScript::Nothing});
    path_[0] = '\0';
    return ZkrDb_ChooseFile(path_, nullptr);
  }

  std::string root_;
  std::tm day_{};
  char path_[kZkrPathSize] = "";
};

TEST_F(DatabaseDialog, ANewDaysFileIsChosenWithoutAQuestion) {
  bool asked = false;
  DialogScript user({[&] {
    asked = true;
    DialogScript::PressCancel();
  }});
  ASSERT_EQ(ZkrDb_ChooseFile(path_, nullptr), kZkrNone);
  EXPECT_FALSE(asked);
  EXPECT_EQ(std::string(path_), DayPath());
}

TEST_F(DatabaseDialog, AnExistingFileIsAppendedToOrTheStageStops) {
  WriteFile(DayPath(), "\"old\"\r\n");
  Shown shown;
  ASSERT_EQ(Choose(kZkrDbAppend, &shown), kZkrNone);
  EXPECT_EQ(std::string(path_), DayPath());
  EXPECT_EQ(shown.caption, "Zorvane Database");
  // The static keeps its "&&", which it shows as one "&".
  EXPECT_EQ(shown.text,
            "The Q&&A text file for data " + Name("DB%02d%02d%03d.TXT") + " already exists.");
  // Without ZKRin_Overwrite the file can only be appended to or the stage stopped.
  EXPECT_FALSE(shown.overwrite_open);
  EXPECT_EQ(Choose(IDCANCEL), kZkrStackEmpty);
  EXPECT_EQ(Bytes(DayPath()), "\"old\"\r\n");
  EXPECT_FALSE(Exists(BackupPath(1)));
}

TEST_F(DatabaseDialog, OverwriteAsksAgainAndMovesTheFileToTheFirstFreeBackup) {
  Ini_PutString("Options", "ZKRin_Overwrite", "1");
  WriteFile(DayPath(), "first day\r\n");
  // Cancel at the question stops the stage and keeps the file.
  on_box_ = [](HWND, const std::string&) { return IDCANCEL; };
  Shown shown;
  EXPECT_EQ(Choose(kZkrDbOverwrite, &shown), kZkrStackEmpty);
  EXPECT_TRUE(shown.overwrite_open);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], Zkr_String(kZkrTextDbOverwrite));
  EXPECT_EQ(Bytes(DayPath()), "first day\r\n");
  // OK: the file goes to backup 1, and the next time to backup 2.
  on_box_ = nullptr;
  ASSERT_EQ(Choose(kZkrDbOverwrite), kZkrNone);
  EXPECT_EQ(std::string(path_), DayPath());
  EXPECT_FALSE(Exists(DayPath()));
  EXPECT_EQ(Bytes(BackupPath(1)), "first day\r\n");
  WriteFile(DayPath(), "second\r\n");
  ASSERT_EQ(Choose(kZkrDbOverwrite), kZkrNone);
  EXPECT_EQ(Bytes(BackupPath(1)), "first day\r\n");
  EXPECT_EQ(Bytes(BackupPath(2)), "second\r\n");
  // When backups 1 to 99 are all taken the stage stops and the file stays.
  for (int n = 3; n <= 99; ++n) WriteFile(BackupPath(n), "");
  WriteFile(DayPath(), "third\r\n");
  EXPECT_EQ(Choose(kZkrDbOverwrite), kZkrStackEmpty);
  EXPECT_EQ(Bytes(DayPath()), "third\r\n");
}

}  // namespace

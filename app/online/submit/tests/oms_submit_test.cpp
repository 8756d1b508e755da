// The submission file's writers over real family files: OMS.FBC restored by the backup's own
// restore and read back (the whole file, or only the marked individuals); the agreement and the
// contact dialog as the gates; an old OMS.FBC kept or not deletable; the submitted-online flag
// only after a written backup; the reminder and the method dialog.
#include "app/online/submit/oms_submit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/exchange/backup/backup.h"
#include "app/names/stored_name.h"
#include "app/program/tests/support/contributor.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/internet/submit_hint.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace fs = std::filesystem;

namespace {

class OmsSubmitTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Online_SetSubmittedOnline(false);
    path_ = Path("Tree.gvx");
    MakeFile(path_, 6, 2);
    OpenFile(path_);
    FamilyFile* file = State().current.file;
    for (std::uint32_t id = 1; id <= 6; ++id) {
      StoredName name{};
      Name_Parse(&name, ("Person" + std::to_string(id) + " /Tree/").c_str());
      Ind_SetName(file, id, IND_NAME, name.bytes);
    }
    submission_ = OmsSubmit_SubmissionPath(path_.c_str());
  }
  void TearDown() override {
    Contributor_Stop();
    Online_SetSubmittedOnline(false);
    FrameFixture::TearDown();
  }
  bool Run(Contributor& user) {
    Contributor_Start(&user);
    const bool written = OmsSubmit_Run(frame_, &State().current.file, path_.c_str());
    Contributor_Stop();
    return written;
  }
  // The names of the individuals of the family file restored from the backup.
  std::set<std::string> Restored(const std::string& backup) {
    const std::string restored = Path("Restored" + std::to_string(++restores_) + ".gvx");
    EXPECT_TRUE(Backup_RestoreRun(frame_, restored.c_str(), backup.c_str()));
    std::set<std::string> names;
    FamilyFile* file = DB_OpenPath(restored.c_str(), nullptr);
    if (file == nullptr) return names;
    for (std::uint32_t id = 1; id < Ind_Limit(file); ++id) {
      if (!Ind_IsLive(file, id)) continue;
      StoredName name{};
      Ind_GetName(file, id, IND_NAME, name.bytes);
      char text[128] = {};
      names.insert(Name_GetText(&name, text));
    }
    DB_Close(file);
    return names;
  }
  std::string path_, submission_;
  int restores_ = 0;
};

TEST_F(OmsSubmitTest, TheContributionWritesTheWholeFileBesideIt) {
  EXPECT_EQ(submission_, Path("OMS.FBC"));
  Contributor user = Contributor_Complete();
  ASSERT_TRUE(Run(user));
  EXPECT_EQ(user.seen, (std::vector<std::string>{"agreement", "contact"}));
  ASSERT_TRUE(fs::exists(submission_));
  EXPECT_TRUE(Online_SubmittedOnline());
  EXPECT_TRUE(Backup_IsBackupFile(submission_.c_str()));
  const std::set<std::string> names = Restored(submission_);
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(names.count("Person6 /Tree/"), 1u) << *names.begin();
  // The frame's file is open again after the backup.
  ASSERT_NE(State().current.file, nullptr);
  EXPECT_EQ(Ind_InUseCount(State().current.file), 6u);
}

TEST_F(OmsSubmitTest, DecliningOrKeepingAnOldFileWritesNothing) {
  // The agreement declined: no contact dialog, nothing written, nothing flagged.
  Contributor declines = Contributor_Complete();
  declines.agree = false;
  EXPECT_FALSE(Run(declines));
  EXPECT_EQ(declines.seen, std::vector<std::string>{"agreement"});
  EXPECT_FALSE(fs::exists(submission_));
  EXPECT_FALSE(Online_SubmittedOnline());

  // An old OMS.FBC the user keeps: message 1618, the old file untouched.
  std::ofstream(submission_) << "old";
  Contributor keeps = Contributor_Complete();
  answers_ = {IDNO};
  boxes_.clear();
  EXPECT_FALSE(Run(keeps));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(Says(boxes_[0], kMsgSubmissionReplace)) << boxes_[0];
  EXPECT_TRUE(Says(boxes_[1], kMsgSubmissionKept)) << boxes_[1];
  std::ifstream old(submission_);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
  EXPECT_FALSE(Online_SubmittedOnline());

  // One that cannot be deleted (a folder of that name with something in it): message 4221 with
  // its path, and nothing else is written.
  fs::remove(submission_);
  fs::create_directories(fs::path(submission_) / "inside");
  Contributor stuck = Contributor_Complete();
  answers_ = {IDYES};
  boxes_.clear();
  EXPECT_FALSE(Run(stuck));
  ASSERT_GE(boxes_.size(), 2u);
  EXPECT_TRUE(Says(boxes_[1], kMsgSubmissionUndeletable)) << boxes_[1];
  EXPECT_NE(boxes_[1].find(submission_), std::string::npos);
  EXPECT_TRUE(fs::is_directory(submission_));
  EXPECT_FALSE(Online_SubmittedOnline());
  fs::remove_all(submission_);
}

TEST_F(OmsSubmitTest, TheMarkedIndividualsGoAloneAndTheTemporaryFileGoes) {
  FamilyFile* file = State().current.file;
  for (std::uint32_t id : {2u, 5u}) Ind_SetFlag(file, id, IND_TEMP_1, 1);
  const std::string target = Path("Marked/OMS.FBC");
  fs::create_directories(Path("Marked"));
  OmsSubmit_Contribute(frame_, path_.c_str(), target.c_str(), file);
  EXPECT_EQ(OmsSubmit_TempPath(target), Path("Marked/OMS.FCT"));
  EXPECT_FALSE(fs::exists(OmsSubmit_TempPath(target)));
  EXPECT_TRUE(Online_SubmittedOnline());
  EXPECT_EQ(Restored(target), (std::set<std::string>{"Person2 /Tree/", "Person5 /Tree/"}));
}

TEST_F(OmsSubmitTest, AFailedBackupStopsWithoutTheFlag) {
  const std::string nowhere = Path("missing/folder/OMS.FBC");
  ErrorFrame guard;
  const ErrorCode code = guard.Run(
      [&] { OmsSubmit_Upload(frame_, path_.c_str(), nowhere.c_str(), &State().current.file); });
  EXPECT_EQ(code, kErrSubmissionStopped);
  ErrorClear();
  EXPECT_FALSE(Online_SubmittedOnline());
  EXPECT_FALSE(fs::exists(nowhere));
  // The whole file to a target that can be written.
  const std::string target = Path("Whole.FBC");
  ASSERT_EQ(guard.Run([&] {
    OmsSubmit_Upload(frame_, path_.c_str(), target.c_str(), &State().current.file);
  }),
            0);
  EXPECT_TRUE(Online_SubmittedOnline());
  EXPECT_EQ(Restored(target).size(), 6u);
}

// The reminder: its text names the count, Yes answers 1 and No 0, the switch is kept either way;
// the method dialog answers by its buttons.
TEST_F(OmsSubmitTest, TheReminderAndTheMethodDialogAnswerByTheirButtons) {
  const struct {
    bool dont_show;
    int button;
    int result;
  } cases[] = {{false, kHintYes, 1}, {false, kHintNo, 0}, {true, kHintNo, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Ini_PutString("Options", "OMSSubmitHint", nullptr);
    std::string text;
    int focus = 0;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (dialog == nullptr || GetDlgItem(dialog, kHintDontShow) == nullptr || !text.empty()) {
        return;
      }
      char shown[512] = {};
      GetDlgItemText(dialog, kHintText, shown, sizeof shown);
      text = shown;
      focus = GetFocus() != nullptr ? GetDlgCtrlID(GetFocus()) : 0;
      if (c.dont_show) CheckDlgButton(dialog, kHintDontShow, BST_CHECKED);
      PostMessage(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
    });
    EXPECT_EQ(OmsSubmit_HintDialog(frame_, 1, 300), c.result);
    headless_set_idle_handler(nullptr);
    EXPECT_NE(text.find("300 individuals"), std::string::npos) << text;
    EXPECT_EQ(focus, kHintYes);
    EXPECT_EQ(Ini_GetBool("Options", "OMSSubmitHint", 1), c.dont_show ? 0 : 1);
  }
  Ini_PutString("Options", "OMSSubmitHint", nullptr);

  for (const auto& [button, answer] : {std::pair{2102, 1}, {2101, 0}, {2119, 2}}) {
    headless_set_idle_handler([button = button] {
      HWND dialog = GetActiveWindow();
      if (dialog != nullptr && GetDlgItem(dialog, 2119) != nullptr) {
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      }
    });
    EXPECT_EQ(OmsSubmit_MethodDialog(frame_), answer) << button;
    headless_set_idle_handler(nullptr);
  }
}

}  // namespace

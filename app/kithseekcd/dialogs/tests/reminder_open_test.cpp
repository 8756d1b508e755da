// The reminder on the user's road: File > Open sent to the real frame with a file open already,
// the open dialog answered, and what follows for a file that is due: the reminder, the Kithseek
// report view after OK, the notice after Cancel; nothing at all for a read-only copy of such a
// file, which stays byte for byte as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/kithseekcd/dialogs/ks_reminder.h"
#include "app/kithseekcd/dialogs/tests/reminder_fixture.h"
#include "app/program/frame/file_commands.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/help/user_info.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/tests/support/read_only_fs.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/common_dialog_file.h"
#include "wrapper/instance.h"

namespace {

constexpr int kCmdOpen = 101;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ReminderOpenTest : public ReminderFixture {
 protected:
  void SetUp() override {
    ReminderFixture::SetUp();
    // The stand-in Family Page makes an individual of the opened file the current one, as the
    // real page does: the views other than it need one.
    on_message_ = [this](HWND, UINT, WPARAM, LPARAM) {
      FrameDoc& doc = State().current;
      if (doc.file != nullptr && doc.current_ind == 0) doc.current_ind = 1;
    };
    // A file is open already: the reminder follows an Open that replaced it.
    MakeFile(Path("First.gvx"), 3);
    OpenFile(Path("First.gvx"));
    // Forty individuals without a report, the user known: due for the first search.
    due_ = Path("Due.gvx");
    MakeFile(due_, 40);
    FamilyFile* file = DB_OpenPath(due_.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    UserInfo_SetIndividual(file, 1);
    DB_Close(file);
  }
  // The open dialog's step: the name typed, OK.
  static std::function<void()> Name(const std::string& path) {
    return [path] {
      HWND dialog = GetActiveWindow();
      SetDlgItemText(dialog, edt1, path.c_str());
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    };
  }

  std::string due_;
};

TEST_F(ReminderOpenTest, OkOnTheReminderShowsTheKithseekReport) {
  SeenDialog seen;
  created_kind_ = 0;
  {
    DialogScript script({Name(due_), Look(&seen, {100}, IDOK)});
    Command(kCmdOpen);
  }
  EXPECT_STREQ(State().current.file_path.data(), due_.c_str());
  EXPECT_EQ(seen.caption, "Update Family File");
  EXPECT_EQ(seen.texts[0], String_Load(1980));
  EXPECT_EQ(created_kind_, kViewKindKithseekReport);
  EXPECT_EQ(State().view, kViewKindKithseekReport);
}

TEST_F(ReminderOpenTest, CancelOnTheReminderShowsWhereToUpdateLater) {
  SeenDialog reminder;
  SeenDialog notice;
  std::string picture;
  {
    DialogScript script({Name(due_), Look(&reminder, {100}, IDCANCEL), [&] {
                           HWND box = GetActiveWindow();
                           notice = SeeDialog(box, {100});
                           char name[64] = {};
                           GetWindowText(GetDlgItem(box, 101), name, sizeof name);
                           picture = name;
                           PostMessage(box, WM_COMMAND, IDOK, 0);
                         }});
    Command(kCmdOpen);
  }
  EXPECT_EQ(reminder.caption, "Update Family File");
  EXPECT_EQ(notice.caption, Gvx_GetAppName());
  EXPECT_EQ(notice.texts[0], String_Load(kStrKsReminderNotice));
  EXPECT_EQ(picture, "GVXBmpKithscCenterMsk");
  EXPECT_EQ(State().view, kViewKindFamilyPage);
}

TEST_F(ReminderOpenTest, AReadOnlyFileDueForAReminderShowsNothingAndStaysAsItWas) {
  const std::string before = FileBytes(due_);
  read_only_fs_ = std::make_unique<ReadOnlyFileSystem>(due_);
  DB_SetFileSystem(read_only_fs_.get());
  {
    // Only the open dialog: a reminder would fail the script.
    DialogScript script({Name(due_)});
    Command(kCmdOpen);
  }
  ASSERT_NE(State().current.file, nullptr);
  EXPECT_STREQ(State().current.file_path.data(), due_.c_str());
  EXPECT_TRUE(DB_IsReadOnly(State().current.file));
  Frame_CloseFile(frame_, false);
  DB_SetFileSystem(nullptr);
  EXPECT_EQ(FileBytes(due_), before);
}

}  // namespace

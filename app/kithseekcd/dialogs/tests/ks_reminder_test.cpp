// The update reminder: its cases over file version, individual count, report age, saved count
// and the INI switch, what it writes to the report header (and what it leaves alone), the two
// dialogs driven through gvx's templates with their texts, answers and check box, the question
// whether the user is one of the file's individuals, and the mode the report view calls it in.
#include "app/kithseekcd/dialogs/ks_reminder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/kithseekcd/dialogs/tests/reminder_fixture.h"
#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/shell/bars/help_prefs.h"
#include "app/shell/help/user_info.h"
#include "app/shell/services/shell_services.h"
#include "app/store/style_keys.h"
#include "app/views/tests/support/dialog_script.h"
#include "wrapper/error.h"

namespace {

constexpr int kReportSet = 41;

std::uint32_t ReportValue(FamilyFile* file, StyleKey key) {
  return Style_GetValue(file, Style_GetSet(file, kReportSet), 0, 0, key);
}

class ReminderTest : public ReminderFixture {};

TEST_F(ReminderTest, TheCaseFollowsVersionCountsAgeAndTheSwitch) {
  const std::time_t now = std::time(nullptr);
  // The report: none (report false), or searched `days` ago (a negative age: a clock ahead)
  // with `saved` individuals saved; `searched` false leaves the search time 0.
  struct Case {
    const char* what;
    int version;
    int people;
    bool report;
    std::int64_t days;
    std::uint32_t saved;
    bool reminders;
    std::uint32_t expected;
    bool stamped;
  } cases[] = {
      {"no report, 40 individuals", 36, 40, false, 0, 0, true, kKsReminderFirstReport, false},
      {"no report, 41 individuals", 36, 41, false, 0, 0, true, kKsReminderNone, false},
      {"no report, 20 individuals", 36, 20, false, 0, 0, true, kKsReminderFirstReport, false},
      {"no individuals", 36, 0, false, 0, 0, true, kKsReminderNone, false},
      {"reminders off", 36, 40, false, 0, 0, false, kKsReminderNone, false},
      {"an older file with a report", 35, 3, true, 1, 3, true, kKsReminderOldWithReport, false},
      {"an older file without", 30, 3, false, 0, 0, true, kKsReminderOldNoReport, false},
      {"8 days, 25 more", 36, 45, true, 8, 20, true, kKsReminderMoreIndividuals, true},
      {"121 days, 19 more", 36, 45, true, 121, 26, true, kKsReminderOldReport, true},
      {"100 days, 19 more", 36, 45, true, 100, 26, true, kKsReminderNone, true},
      {"6 days, 25 more", 36, 45, true, 6, 20, true, kKsReminderNone, true},
      {"never searched", 36, 45, true, 0, 20, true, kKsReminderNone, true},
      {"nothing saved", 36, 45, true, 200, 0, true, kKsReminderNone, true},
      {"searched on a clock 30 days ahead", 36, 45, true, -30, 20, true, kKsReminderNone, true},
      {"reminders off, report due", 36, 45, true, 8, 20, false, kKsReminderNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSwitch("KithseekReminder", c.reminders);
    FamilyFile* file = OpenNew("case.gvx", c.people, c.version);
    ASSERT_NE(file, nullptr);
    const std::int64_t searched = c.days == 0 ? 0 : now - c.days * kDay;
    if (c.report) WriteReport(file, searched, c.saved);
    KsReminderRecord record;
    record.file = file;
    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(KsReport_ReminderCase(&record, now), c.expected);
    if (c.expected != kKsReminderNone) {
      EXPECT_EQ(record.individuals, std::uint32_t(c.people));
    }
    if (c.report && c.version == 36 && c.reminders) {
      EXPECT_EQ(record.saved_count, c.saved);
      EXPECT_EQ(record.report_time, static_cast<std::uint32_t>(searched));
      const std::uint32_t stamp = StoredHeader(file, kKsHdrReminderTime);
      if (c.stamped) {
        EXPECT_GE(stamp, static_cast<std::uint32_t>(before));
        EXPECT_LE(stamp, static_cast<std::uint32_t>(std::time(nullptr)));
      } else {
        EXPECT_EQ(stamp, 0u);
      }
    }
  }
}

TEST_F(ReminderTest, ASavedCountAboveThePresentOneIsLoweredToTheReportsEntriesFirst) {
  // 45 individuals, 20 of them in the report, which claims 60 saved: measured from its 20
  // entries, 25 are new.
  const std::time_t now = std::time(nullptr);
  FamilyFile* file = OpenNew("lowered.gvx", 45);
  WriteReport(file, now - 8 * kDay, 60, 20);
  KsReminderRecord record;
  record.file = file;
  EXPECT_EQ(KsReport_ReminderCase(&record, now), kKsReminderMoreIndividuals);
  EXPECT_EQ(record.saved_count, 20u);
  EXPECT_EQ(StoredHeader(file, kKsHdrSavedCount), 20u);
  EXPECT_EQ(StoredHeader(file, kKsHdrIndListCount), 20u);
}

TEST_F(ReminderTest, AnOldLayoutRemindsADamagedOrNewerReportDoesNotAndNoneIsWritten) {
  const std::time_t now = std::time(nullptr);
  // A report of an older layout needs a new search: case 3, and its header is not touched.
  FamilyFile* file = OpenNew("layout4.gvx", 45);
  WriteReport(file, now - 200 * kDay, 20);
  PatchStream(file, kKsHdrLayout, 4);
  std::string bytes = StreamBytes(file);
  KsReminderRecord record;
  record.file = file;
  EXPECT_EQ(KsReport_ReminderCase(&record, now), kKsReminderOldLayout);
  EXPECT_EQ(StreamBytes(file), bytes);

  // A header whose size passes the stream's end: no reminder, nothing written.
  file = OpenNew("damaged.gvx", 45);
  WriteReport(file, now - 200 * kDay, 20);
  PatchStream(file, kKsHdrIndListSize, 0x7FFFFFF0);
  bytes = StreamBytes(file);
  record = KsReminderRecord{};
  record.file = file;
  EXPECT_EQ(KsReport_ReminderCase(&record, now), kKsReminderNone);
  EXPECT_EQ(StreamBytes(file), bytes);

  // A report written by a newer version: its error is told, and the open it follows stands.
  file = OpenNew("newer.gvx", 45);
  WriteReport(file, now - 200 * kDay, 20);
  PatchStream(file, kKsHdrLayout, 6);
  record = KsReminderRecord{};
  record.file = file;
  boxes_.clear();
  EXPECT_EQ(KsReport_ReminderCase(&record, now), kKsReminderNone);
  EXPECT_EQ(ErrorGet(), 0);
  EXPECT_EQ(boxes_.size(), 1u);

  // No file at all.
  record = KsReminderRecord{};
  EXPECT_EQ(KsReport_ReminderCase(&record, now), kKsReminderNone);
}

TEST_F(ReminderTest, TheUpdateDialogShowsItsCaseAndStoresTheAnswer) {
  const std::time_t now = std::time(nullptr);
  struct Case {
    const char* what;
    int people;
    bool report;
    std::int64_t days;
    std::uint32_t saved;
    unsigned middle;
    std::string value;
  } cases[] = {
      {"first report", 40, false, 0, 0, 1981, "40"},
      {"more individuals", 45, true, 8, 20, 1984, "25"},
      {"old report", 45, true, 121, 26, 1987, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FamilyFile* file = OpenNew("update.gvx", c.people);
    if (c.report) WriteReport(file, now - c.days * kDay, c.saved);
    UserInfo_SetIndividual(file, 1);
    std::string value = c.value;
    if (value.empty()) {
      char date[kServiceTextMax + 1] = {};
      Date_TodayText(now - c.days * kDay, date, Prefs_GetDateFormat(file));
      value = date;
    }
    SeenDialog seen;
    KsReminderRecord record;
    record.file = file;
    {
      DialogScript script({Look(&seen, {100, 101, 102}, IDOK)});
      EXPECT_EQ(KsReport_Reminder(frame_, &record), 1);
    }
    EXPECT_EQ(seen.caption, "Update Family File");
    ASSERT_EQ(seen.texts.size(), 3u);
    EXPECT_EQ(seen.texts[0], String_Load(c.middle - 1));
    EXPECT_TRUE(Says(seen.texts[1], c.middle)) << seen.texts[1];
    EXPECT_NE(seen.texts[1].find(value), std::string::npos) << seen.texts[1] << " / " << value;
    EXPECT_EQ(seen.texts[2], String_Load(c.middle + 1));
    EXPECT_EQ(ReportValue(file, kStyleKeyKsSearchRequest), 1u);
    EXPECT_FALSE(record.notice);
  }

  // Cancel leaves no answer and asks for the notice; the check box switches reminders off at
  // once, and back on when it is cleared again.
  FamilyFile* file = OpenNew("declined.gvx", 40);
  UserInfo_SetIndividual(file, 1);
  KsReminderRecord record;
  record.file = file;
  bool off_while_open = false;
  {
    DialogScript script({[&] {
      HWND dialog = GetActiveWindow();
      SendDlgItemMessage(dialog, kKsNagNoReminders, BM_CLICK, 0, 0);
      off_while_open = !Switch("KithseekReminder");
      SendDlgItemMessage(dialog, kKsNagNoReminders, BM_CLICK, 0, 0);
      SendDlgItemMessage(dialog, kKsNagNoReminders, BM_CLICK, 0, 0);
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(KsReport_Reminder(frame_, &record), 0);
  }
  EXPECT_TRUE(off_while_open);
  EXPECT_FALSE(Switch("KithseekReminder"));
  EXPECT_EQ(record.mode, kKsReminderFirstReport);
  EXPECT_TRUE(record.notice);
  EXPECT_EQ(ReportValue(file, kStyleKeyKsSearchRequest), 0u);
  // Now off: the next opening reminds of nothing.
  record = KsReminderRecord{};
  record.file = file;
  EXPECT_EQ(KsReport_Reminder(frame_, &record), 0);
  EXPECT_FALSE(record.notice);
}

TEST_F(ReminderTest, FromTheReportViewTheUpgradeDialogShowsEvenWithRemindersOff) {
  SetSwitch("KithseekReminder", false);
  FamilyFile* file = OpenNew("view.gvx", 5);
  HelpPrefs_Set(1, true);
  const struct {
    int press;  // the button
    int radio;  // the search clicked first (0: the online one it opens with)
    int answer;
    std::uint32_t request;
    std::uint32_t online;
  } cases[] = {
      {IDOK, 0, 1, 2, 1},
      {IDOK, kKsNagCd, 1, 2, 0},
      {IDCANCEL, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Style_SetValue(file, Style_GetSet(file, kReportSet), 0, 0, kStyleKeyKsSearchRequest, 0, 0);
    Style_SetValue(file, Style_GetSet(file, kReportSet), 0, 0, kStyleKeyKsSearchOnline, 0, 0);
    SeenDialog seen;
    bool online_first = false;
    bool cue_card_during = true;
    KsReminderRecord record;
    record.file = file;
    record.mode = kKsReminderFromView;
    {
      DialogScript script({[&] {
        HWND dialog = GetActiveWindow();
        seen = SeeDialog(dialog, {100, 101, 102});
        online_first = IsDlgButtonChecked(dialog, kKsNagOnline) == BST_CHECKED;
        cue_card_during = HelpPrefs_Get(1);
        if (c.radio != 0) SendDlgItemMessage(dialog, c.radio, BM_CLICK, 0, 0);
        PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(c.press), 0);
      }});
      EXPECT_EQ(KsReport_Reminder(frame_, &record), c.answer);
    }
    EXPECT_EQ(seen.caption, "Upgrading Family File");
    EXPECT_EQ(seen.texts,
              (std::vector<std::string>{String_Load(1977), String_Load(1978), String_Load(1979)}));
    EXPECT_TRUE(online_first);
    // The cue card waits for the dialog and comes back after it.
    EXPECT_FALSE(cue_card_during);
    EXPECT_TRUE(HelpPrefs_Get(1));
    EXPECT_EQ(record.mode, kKsReminderOldLayout);
    EXPECT_FALSE(record.notice);  // the view itself is where the report is updated
    EXPECT_EQ(ReportValue(file, kStyleKeyKsSearchRequest), c.request);
    EXPECT_EQ(ReportValue(file, kStyleKeyKsSearchOnline), c.online);
  }
}

TEST_F(ReminderTest, AnOlderFileAsksWhetherTheUserIsOneOfItsIndividuals) {
  // Yes, then the Index of Individuals: the chosen individual becomes the user; the older file
  // then shows the upgrade texts of its case.
  FamilyFile* file = OpenNew("older.gvx", 3, 35);
  SeenDialog seen;
  KsReminderRecord record;
  record.file = file;
  answers_ = {IDYES, IDOK};
  {
    DialogScript script({[] { PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); },
                         Look(&seen, {100, 101, 102}, IDCANCEL)});
    EXPECT_EQ(KsReport_Reminder(frame_, &record), 0);
  }
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(Says(boxes_[0], kAskKsAreYouInFile)) << boxes_[0];
  EXPECT_NE(boxes_[0].find("older.gvx"), std::string::npos);
  EXPECT_EQ(boxes_[0].find(dir_.string()), std::string::npos);
  EXPECT_EQ(boxes_[1], String_Load(kMsgKsChooseYourself));
  EXPECT_NE(UserInfo_GetIndividual(file), 0u);
  EXPECT_EQ(seen.caption, "Upgrading Family File");
  EXPECT_EQ(seen.texts[0], String_Load(1973));
  EXPECT_EQ(record.mode, kKsReminderOldNoReport);
  EXPECT_TRUE(record.notice);

  // No: nobody is the user, and the dialog follows. With the user known, no question.
  for (const bool known : {false, true}) {
    file = OpenNew("older.gvx", 3, 35);
    WriteReport(file, 0, 0);
    if (known) UserInfo_SetIndividual(file, 2);
    boxes_.clear();
    answers_ = {IDNO};
    record = KsReminderRecord{};
    record.file = file;
    {
      DialogScript script({Look(&seen, {100}, IDOK)});
      EXPECT_EQ(KsReport_Reminder(frame_, &record), 1);
    }
    EXPECT_EQ(boxes_.size(), known ? 0u : 1u);
    EXPECT_EQ(UserInfo_GetIndividual(file), known ? 2u : 0u);
    EXPECT_EQ(seen.texts[0], String_Load(1969));
    EXPECT_EQ(ReportValue(file, kStyleKeyKsSearchRequest), 2u);
    answers_.clear();
  }
}

}  // namespace

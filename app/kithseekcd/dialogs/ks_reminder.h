// The Kithseek report's update reminder: after a family file opened (or when the report view is
// about to search again) it decides whether the user should be asked to bring the file's report
// up to date, and asks with "Upgrading Family File" (an older file or an older report: online or
// CD-based search) or "Update Family File" (a report that is due).
//
// The cases, decided afresh each time from the file version, the individual count and the
// report header (nothing is kept between calls):
//   0 none; 1 a file of a version below 36 with a report; 2 the same without one; 3 a report of
//   a layout below 5 (or the report view asked); 4 no report yet and a count that is a multiple
//   of 20 (20 or more); 5 at least 20 individuals more than the report's saved count; 6 fewer
//   new ones, but a report more than 120 days old.
// No reminder for a missing, read-only or empty file, with reminders switched off, or for a report
// stream that is damaged or cannot be read; such a file is not written to. Otherwise the only
// writes are the report header's update time and saved count, the answer in the Kithseek report's
// property set (41), the user's own individual (set 15) and the two INI switches.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/win/types.h"

struct FamilyFile;

constexpr std::uint16_t kKsReminderTag = 0x444E;

// Modes in; cases out.
constexpr std::uint32_t kKsReminderAfterOpen = 0;
constexpr std::uint32_t kKsReminderFromView = 3;
enum KsReminderCase : std::uint32_t {
  kKsReminderNone = 0,
  kKsReminderOldWithReport = 1,
  kKsReminderOldNoReport = 2,
  kKsReminderOldLayout = 3,
  kKsReminderFirstReport = 4,
  kKsReminderMoreIndividuals = 5,
  kKsReminderOldReport = 6,
};

// The thresholds of the cases.
constexpr std::uint32_t kKsReminderVersion = 36;
constexpr std::uint32_t kKsReminderStep = 20;
constexpr std::int64_t kKsReminderQuiet = 604800;    // 7 days: a newer report is left alone
constexpr std::int64_t kKsReminderStale = 10368000;  // 120 days

// Texts: the first of each case's three (title, text, last line).
constexpr unsigned kStrKsUpgradeFirst = 1969;  // + 4 per case from case 1
constexpr unsigned kStrKsFirstReport = 1981;   // the middle texts of cases 4, 5, 6
constexpr unsigned kStrKsMoreIndividuals = 1984;
constexpr unsigned kStrKsOldReport = 1987;
// The notice the frame shows when the user put a reminder off.
constexpr unsigned kStrKsReminderNotice = 1989;
// The identity question and what follows Yes.
constexpr unsigned kAskKsAreYouInFile = 93000;
constexpr unsigned kMsgKsChooseYourself = 93001;

// Controls of both reminder dialogs.
constexpr int kKsNagTitle = 100;
constexpr int kKsNagText = 101;
constexpr int kKsNagLast = 102;
constexpr int kKsNagOnline = 104;
constexpr int kKsNagCd = 105;
constexpr int kKsNagNoReminders = 106;

// Labels of the dialogs and of the INI switch.
constexpr int kLabelKsUpgradeNag = 317;
constexpr int kLabelKsUpdateNag = 319;
constexpr int kLabelKithseekReminder = 478;

// The caller's record. The dialog procedures set tag and window.
struct KsReminderRecord {
  std::uint16_t tag = 0;
  HWND window = nullptr;
  FamilyFile* file = nullptr;
  // In: kKsReminderAfterOpen or kKsReminderFromView. Out: the case.
  std::uint32_t mode = kKsReminderAfterOpen;
  // Out: the individuals in use, the count the report saved at its last update, its search time
  // (seconds since 1970).
  std::uint32_t individuals = 0;
  std::uint32_t saved_count = 0;
  std::uint32_t report_time = 0;
  // Out: the user put a reminder off after opening the file; the caller shows the notice
  // (string 1989) that says where the report is brought up to date later.
  bool notice = false;
};

// Decides and asks; 1 when a reminder dialog ended with OK, else 0. Fills the record's outputs.
// Mode 3 is for a report view that searches a report again; the Kithseek report view has no
// search of its own (searches start in the Kithseek center and the start wizard, which ask no
// reminder), so only the open commands call it, in mode 0.
int KsReport_Reminder(HWND parent, KsReminderRecord* record);

// The decision alone, as after opening a file, at the time `now`: the case, with the record's
// counts and time filled; writes the report header's stamps as the reminder does. Nothing is
// shown, and an error reading the report gives case 0.
std::uint32_t KsReport_ReminderCase(KsReminderRecord* record, std::time_t now);

// Whether reminders after opening a file are on (INI Preferences KithseekReminder, default on).
bool KsReport_RemindersOn();

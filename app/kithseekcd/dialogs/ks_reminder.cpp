#include "app/kithseekcd/dialogs/ks_reminder.h"

#include <cstring>
#include <string>

#include "app/familypage/ind_ndx.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseekcd/dialogs/ks_dialog_texts.h"
#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/help_prefs.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/help/user_info.h"
#include "app/shell/services/shell_services.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr int kStyleSetKsReport = 41;
// The Family Page's cue card, which a file just opened would show over the reminder.
constexpr int kReminderCueCard = 1;
// The answers stored for the report view's next search.
constexpr std::uint32_t kKsSearchAfterUpdate = 1;
constexpr std::uint32_t kKsSearchAfterUpgrade = 2;

// The report stream object, released by every road out, an unwinding error's too.
class OpenReport {
 public:
  OpenReport() { KsFile_Construct(&ks_); }
  ~OpenReport() { KsFile_Close(&ks_); }
  OpenReport(const OpenReport&) = delete;
  OpenReport& operator=(const OpenReport&) = delete;
  KsFile* get() { return &ks_; }

 private:
  KsFile ks_;
};

// The case of a version-36 file with a report; the header's stamps written on the way.
std::uint32_t report_case(KsReminderRecord* record, std::time_t now) {
  OpenReport report;
  KsFile* ks = report.get();
  KsFile_Open(ks, record->file, nullptr, 0, kKsOpenHeader);
  // A report that failed its checks is not a report to remind of: nothing of it is trusted and
  // nothing is written to it.
  if (ks->damaged) return kKsReminderNone;
  std::uint32_t saved = KsFile_SavedCount(ks);
  if (saved > record->individuals) {
    // The saved count becomes the report's entry count, which the entry list holds: a report
    // from a file that lost individuals since (or from elsewhere) is measured from there.
    KsFile_ReadIndList(ks);
    if (ks->damaged) return kKsReminderNone;
    KsFile_StampCount(ks);
    saved = KsFile_SavedCount(ks);
  }
  const std::int32_t searched = KsFile_LastSearchTime(ks);
  record->saved_count = saved;
  record->report_time = static_cast<std::uint32_t>(searched);
  if (KsFile_HeaderState(ks) == 3) return kKsReminderOldLayout;
  // Signed and wide: a report stamped by a machine whose clock ran ahead is simply new.
  const std::int64_t age = static_cast<std::int64_t>(now) - searched;
  const std::int64_t added = static_cast<std::int64_t>(record->individuals) - saved;
  std::uint32_t result = kKsReminderNone;
  if (searched == 0 || saved == 0 || age < kKsReminderQuiet) {
    result = kKsReminderNone;
  } else if (added >= kKsReminderStep) {
    result = kKsReminderMoreIndividuals;
  } else if (age > kKsReminderStale) {
    result = kKsReminderOldReport;
  }
  KsFile_StampUpdate(ks);
  return result;
}

std::uint32_t decide(KsReminderRecord* record, std::time_t now) {
  FamilyFile* file = record->file;
  if (file == nullptr || DB_IsReadOnly(file) || !KsReport_RemindersOn()) return kKsReminderNone;
  record->individuals = Ind_InUseCount(file);
  if (record->individuals == 0) return kKsReminderNone;
  if (static_cast<std::uint32_t>(DB_GetOpenedVersion(file)) < kKsReminderVersion) {
    return KsFile_Exists(file) ? kKsReminderOldWithReport : kKsReminderOldNoReport;
  }
  if (!KsFile_Exists(file)) {
    const std::uint32_t n = record->individuals;
    return n >= kKsReminderStep && n % kKsReminderStep == 0 ? kKsReminderFirstReport
                                                            : kKsReminderNone;
  }
  return report_case(record, now);
}

// ---- The two dialogs.

void store_answer(FamilyFile* file, StyleKey key, std::uint32_t value) {
  if (file == nullptr) return;
  const StyleSet set = Style_GetSet(file, kStyleSetKsReport);
  if (set != 0) Style_SetValue(file, set, 0, 0, key, value, 0);
}

LRESULT upgrade_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const KsReminderRecord* record = GvxDlg_BindRecord<KsReminderRecord>(dialog, lparam, kKsReminderTag);
    const unsigned first = kStrKsUpgradeFirst + 4 * (record->mode - kKsReminderOldWithReport);
    KsDlg_SetTitleFont(dialog, kKsNagTitle, 8);
    KsDlg_SetText(dialog, kKsNagTitle, KsDlg_String(first));
    KsDlg_SetText(dialog, kKsNagText, KsDlg_String(first + 1));
    KsDlg_SetText(dialog, kKsNagLast, KsDlg_String(first + 2));
    CheckRadioButton(dialog, kKsNagOnline, kKsNagCd, kKsNagOnline);
    return 0;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    if (LOWORD(wparam) == IDOK) {
      FamilyFile* file = KsDlg_Record<KsReminderRecord>(dialog)->file;
      store_answer(file, kStyleKeyKsSearchRequest, kKsSearchAfterUpgrade);
      store_answer(file, kStyleKeyKsSearchOnline,
                   IsDlgButtonChecked(dialog, kKsNagOnline) == BST_CHECKED ? 1 : 0);
    }
    Dialog_End(dialog, LOWORD(wparam) == IDOK ? 1 : 0);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The middle text of the update reminder: its string and the value it is formatted with.
std::string update_text(const KsReminderRecord* record) {
  switch (record->mode) {
    case kKsReminderFirstReport:
      return KsDlg_StringNumbers(kStrKsFirstReport, static_cast<long>(record->individuals));
    case kKsReminderMoreIndividuals:
      return KsDlg_StringNumbers(kStrKsMoreIndividuals,
                                 static_cast<long>(record->individuals - record->saved_count));
    default: {
      char date[kServiceTextMax + 1] = {};
      Date_TodayText(static_cast<std::time_t>(static_cast<std::int32_t>(record->report_time)), date,
                     Prefs_GetDateFormat(record->file));
      return KsDlg_StringText(kStrKsOldReport, date);
    }
  }
}

unsigned update_string(std::uint32_t reminder) {
  if (reminder == kKsReminderFirstReport) return kStrKsFirstReport;
  return reminder == kKsReminderMoreIndividuals ? kStrKsMoreIndividuals : kStrKsOldReport;
}

LRESULT update_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const KsReminderRecord* record = GvxDlg_BindRecord<KsReminderRecord>(dialog, lparam, kKsReminderTag);
    const unsigned middle = update_string(record->mode);
    KsDlg_SetTitleFont(dialog, kKsNagTitle, 8);
    KsDlg_SetText(dialog, kKsNagTitle, KsDlg_String(middle - 1));
    KsDlg_SetText(dialog, kKsNagText, update_text(record));
    KsDlg_SetText(dialog, kKsNagLast, KsDlg_String(middle + 1));
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kKsNagNoReminders) {
    KsDlg_CheckBoxToSwitch(dialog, kKsNagNoReminders, kLabelKithseekReminder);
    return 0;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    if (LOWORD(wparam) == IDOK) {
      store_answer(KsDlg_Record<KsReminderRecord>(dialog)->file, kStyleKeyKsSearchRequest,
                   kKsSearchAfterUpdate);
    }
    Dialog_End(dialog, LOWORD(wparam) == IDOK ? 1 : 0);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The cue card is switched off while a reminder is up, and back on however the dialog ends.
class CueCardHeld {
 public:
  CueCardHeld() : held_(HelpPrefs_Get(kReminderCueCard)) {
    if (held_) HelpPrefs_Set(kReminderCueCard, false);
  }
  ~CueCardHeld() {
    if (held_) HelpPrefs_Set(kReminderCueCard, true);
  }
  CueCardHeld(const CueCardHeld&) = delete;
  CueCardHeld& operator=(const CueCardHeld&) = delete;

 private:
  bool held_;
};

// The question whether the user is one of the file's individuals; on Yes the Index of
// Individuals chooses who, and that individual's names become the user's.
void ask_identity(HWND parent, FamilyFile* file) {
  const char* path = DB_GetPath(file);
  const char* slash = path != nullptr ? std::strrchr(path, '/') : nullptr;
  const std::string name = slash != nullptr ? slash + 1 : (path != nullptr ? path : "");
  if (MsgBox_StringId(parent, kAskKsAreYouInFile, MB_YESNO | MB_ICONQUESTION, name) != IDYES) {
    UserInfo_SetIndividual(file, 0);
    return;
  }
  MsgBox_StringId(parent, kMsgKsChooseYourself, MB_OK | MB_ICONINFORMATION);
  FrameDoc own{};
  FrameDoc* doc = Frame_GetDoc(parent);
  if (doc == nullptr || doc->file != file) {
    FrameDoc_Init(&own, parent);
    own.file = file;
    doc = &own;
  }
  IndNdxRequest request;
  IndNdx_InitRequest(&request, doc);
  request.hwndParent = parent;
  request.allowFamilyPage = 0;
  request.trackCurrent = 0;
  if (IndNdx_Box(&request) == kIndNdxChosen && request.individual != 0) {
    UserInfo_SetFromIndividual(file, request.individual);
    UserInfo_SetIndividual(file, request.individual);
  }
}

}  // namespace

bool KsReport_RemindersOn() { return KsDlg_Switch(kLabelKithseekReminder); }

std::uint32_t KsReport_ReminderCase(KsReminderRecord* record, std::time_t now) {
  std::uint32_t result = kKsReminderNone;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { result = decide(record, now); });
  if (code != 0) {
    // A report that cannot be read (told already, where the error says so) reminds of nothing;
    // the opening it follows has succeeded and stays.
    if (ErrorLevel(code) > 5) ErrorLongJmp(code);
    ErrorClear();
    return kKsReminderNone;
  }
  return result;
}

int KsReport_Reminder(HWND parent, KsReminderRecord* record) {
  record->notice = false;
  const bool after_open = record->mode != kKsReminderFromView;
  const bool ask_identity_first =
      after_open && record->file != nullptr && UserInfo_GetIndividual(record->file) == 0;
  record->mode =
      after_open ? KsReport_ReminderCase(record, std::time(nullptr)) : kKsReminderOldLayout;
  if (record->mode == kKsReminderNone) return 0;
  CueCardHeld cue_card;
  INT_PTR answer = 0;
  const LPARAM data = reinterpret_cast<LPARAM>(record);
  if (record->mode <= kKsReminderOldLayout) {
    if (ask_identity_first) ask_identity(parent, record->file);
    answer = GvxDlg_Box(Label(kLabelKsUpgradeNag), parent, upgrade_proc, nullptr, data);
  } else {
    answer = GvxDlg_Box(Label(kLabelKsUpdateNag), parent, update_proc, nullptr, data);
  }
  if (answer == 1) return 1;
  // Put off after opening: the frame says where the report is brought up to date later.
  record->notice = after_open;
  return 0;
}

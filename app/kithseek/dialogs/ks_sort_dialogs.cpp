// The sort dialogs of the report and the journal, and the report's result-count dialog.
#include <cstdint>
#include <span>

#include "app/kithseek/dialogs/ks_dialog_record.h"
#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/kithseek/model/ks_model.h"
#include "app/store/undo_steps.h"
#include "platform/win/combo_box.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

// Shared by the sort dialogs and the result-count dialog, whose procedures tell their records
// apart by the tag. The value field is used by the result-count dialog alone.
struct SortRecord {
  std::uint16_t tag = 0;
  HWND window = nullptr;
  FamilyFile* file = nullptr;
  StyleSet set = 0;
  std::uint16_t setNumber = 0;
  std::uint32_t value = 0;
};

// The codes each combo box offers, in the order it shows them.
constexpr std::uint32_t kReportFirst[] = {3, 2, 1, 6};
// In this list and the journal's second list, 7 stands for no second key. chosen_code maps a combo
// position back through the same array, so the combo must show the entries in array order.
constexpr std::uint32_t kReportSecond[] = {7, 2, 1, 6};
constexpr std::uint32_t kJournalFirst[] = {3, 4, 6};
constexpr std::uint32_t kJournalSecond[] = {7, 3, 4, 6};
// A sort word packs two codes of six bits. The report's default 387 is 6 * 64 + 3: the mask gives
// the first key 3, the shift gives the second key 6. The journal's 454 is 7 * 64 + 6.
constexpr std::uint32_t kCodeMask = 0x3F;
constexpr unsigned kCodeShift = 6;
constexpr std::uint32_t kReportDateCode = 6;

bool is_report(const SortRecord* r) { return r->setNumber == kKsSetReport; }

// Code 2 gives string 5146 in both views. Code 6 gives 5150 in the journal but 5159 in the report,
// so the caller has to say which view it fills.
unsigned code_string(std::uint32_t code, bool report) {
  return report && code == kReportDateCode ? kStrKsSortReportDate : kStrKsSortKeys + code;
}

// Fills the combo with its codes' names and selects the current code; a code outside the list
// leaves the combo without a selection.
void fill_combo(HWND dialog, int id, std::span<const std::uint32_t> codes, std::uint32_t current,
                bool report) {
  HWND combo = GetDlgItem(dialog, id);
  EnableWindow(combo, FALSE);
  // Use Defaults fills the combos a second time, so the old entries must go first or they would
  // appear twice.
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  int selected = -1;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    SendMessage(combo, CB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(String_Load(code_string(codes[i], report))));
    if (codes[i] == current) selected = static_cast<int>(i);
  }
  // A position of -1 clears the selection, which is what a code outside the list ends up with.
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  // The combo is left enabled, so a caller that wants it disabled must do that after the filling.
  EnableWindow(combo, TRUE);
}

// The code chosen in the combo; without a selection (a stored code no dialog writes) the code
// the defaults give that combo, so that only codes of the lists are ever stored.
std::uint32_t chosen_code(HWND dialog, int id, std::span<const std::uint32_t> codes,
                          std::uint32_t fallback) {
  // Without a selection the message returns -1. The sign is tested before the cast, which would
  // otherwise turn -1 into a huge index.
  const auto at = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
  return at >= 0 && static_cast<std::size_t>(at) < codes.size() ? codes[static_cast<std::size_t>(at)]
                                                                 : fallback;
}

void fill_sort(HWND dialog, const SortRecord* r, std::uint32_t word) {
  if (is_report(r)) {
    fill_combo(dialog, kKsSortReportFirst, kReportFirst, word & kCodeMask, true);
    // The shift is not masked, so a word with bits above the second key yields a code in no list
    // and leaves this combo unselected.
    fill_combo(dialog, kKsSortReportSecond, kReportSecond, word >> kCodeShift, true);
    return;
  }
  // The journal sorts by one key. Its second combo shows "none" whatever the stored word says and
  // is disabled with its label, after fill_combo has enabled it.
  fill_combo(dialog, kKsSortJournalSecond, kJournalSecond, kKsSortNoSecondKey, false);
  EnableWindow(GetDlgItem(dialog, kKsSortJournalSecond), FALSE);
  EnableWindow(GetDlgItem(dialog, kKsSortJournalSecondLabel), FALSE);
  fill_combo(dialog, kKsSortJournalFirst, kJournalFirst, word & kCodeMask, false);
}

std::uint32_t default_word(const SortRecord* r) {
  return is_report(r) ? kKsSortDefaultReport : kKsSortDefaultJournal;
}
StyleKey sort_key(const SortRecord* r) {
  return is_report(r) ? kKsKeySortReport : kKsKeySortJournal;
}

void sort_ok(HWND dialog, SortRecord* r) {
  Undo_Begin(r->file, 0);
  const std::uint32_t defaults = default_word(r);
  // For the journal the second key stays 7 and its combo is never read, so choosing code 3 stores
  // 7 * 64 + 3 = 451.
  std::uint32_t first = 0, second = kKsSortNoSecondKey;
  if (is_report(r)) {
    first = chosen_code(dialog, kKsSortReportFirst, kReportFirst, defaults & kCodeMask);
    second = chosen_code(dialog, kKsSortReportSecond, kReportSecond, defaults >> kCodeShift);
  } else {
    first = chosen_code(dialog, kKsSortJournalFirst, kJournalFirst, defaults & kCodeMask);
  }
  // Report keys 2 and then 1 store 1 * 64 + 2 = 66. No offered code is 0, so a stored word is
  // never 0, the value that stands for the defaults.
  KsDlg_Put(r->file, r->set, sort_key(r), (second << kCodeShift) + first);
  Dialog_End(dialog, 1);
}

LRESULT sort_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SortRecord* r = GvxDlg_BindRecord<SortRecord>(dialog, lparam, kKsSortTag);
    std::uint32_t word = KsDlg_Get(r->file, r->set, sort_key(r));
    // A word of 0 means nothing was stored yet. The defaults are only shown, and reach the
    // settings if the user presses OK.
    if (word == 0) word = default_word(r);
    fill_sort(dialog, r, word);
    return 0;
  }
  SortRecord* r = KsDlg_RecordOf<SortRecord>(dialog, kKsSortTag);
  if (message != WM_COMMAND || r == nullptr || HIWORD(wparam) != 0) {
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
  switch (LOWORD(wparam)) {
    case IDOK:
      sort_ok(dialog, r);
      break;
    case IDCANCEL:
      Dialog_End(dialog, 0);
      break;
    case kKsSortDefaults:
      // Shown, not stored: OK stores what the combos then hold.
      fill_sort(dialog, r, default_word(r));
      // The focus is moved by a posted message, so it changes after this click is finished, and
      // the dialog manager keeps the default button in step with it.
      PostMessage(dialog, WM_NEXTDLGCTL,
                  reinterpret_cast<WPARAM>(GetDlgItem(dialog, kKsSortDefaults)), TRUE);
      break;
    default:
      break;
  }
  return 0;
}

LRESULT num_results_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SortRecord* r = GvxDlg_BindRecord<SortRecord>(dialog, lparam, kKsNumResultsTag);
    r->value = KsDlg_Get(r->file, r->set, kKsKeyStarLevels);
    // Any value other than 0 shows as every star level; OK writes it back as 1.
    KsDlg_Check(dialog, r->value == 0 ? kKsResultsTopOnly : kKsResultsAll, true);
    return 0;
  }
  SortRecord* r = KsDlg_RecordOf<SortRecord>(dialog, kKsNumResultsTag);
  if (message != WM_COMMAND || r == nullptr || HIWORD(wparam) != 0) {
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
  if (LOWORD(wparam) == IDOK) {
    Undo_Begin(r->file, 0);
    // This is the same setting as the top-stars box of the report's items-to-display dialog, so a
    // change made in either one shows in the other.
    KsDlg_Put(r->file, r->set, kKsKeyStarLevels, KsDlg_IsChecked(dialog, kKsResultsTopOnly) ? 0 : 1);
    Dialog_End(dialog, 1);
  } else if (LOWORD(wparam) == IDCANCEL) {
    Dialog_End(dialog, 0);
  }
  return 0;
}

// Both entry points run through here. The record is a local that lives until KsDlg_RunBox returns,
// which is as long as the procedure needs it.
int run(int label, WNDPROC proc, HWND parent, StyleSet set, std::uint16_t set_number,
        FamilyFile* file) {
  SortRecord record;
  record.file = file;
  record.set = set;
  record.setNumber = set_number;
  return KsDlg_RunBox(label, parent, proc, &record);
}

}  // namespace

int KsDlg_SortList(HWND parent, StyleSet set, std::uint16_t set_number, FamilyFile* file) {
  // The set number chooses the template and, through the record, the lists and setting the
  // procedure uses. Any number but the report's gets the journal's dialog.
  return run(set_number == kKsSetReport ? kLabelKsSort : kLabelRjSort, sort_proc, parent, set,
             set_number, file);
}

int KsDlg_NumResults(HWND parent, StyleSet set, std::uint16_t set_number, FamilyFile* file) {
  return run(kLabelKsNumResults, num_results_proc, parent, set, set_number, file);
}

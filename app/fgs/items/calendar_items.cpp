// The calendar's items dialog: the period (a month or the whole year), the name format, the
// kinds of events (birthdays, anniversaries or both) and the name and age options. Unlike the
// field selection dialog it stores nothing until OK, which makes the one undoable step.
#include <string>

#include "app/fgs/items/field_select.h"
#include "app/fgs/items/item_text.h"
#include "app/names/style_access.h"
#include "app/records/keywords.h"
#include "app/shell/controls/edit_num.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// WM_INITDIALOG hands the record to init, which ties it to the window and fills the controls from
// the view's style values; later commands find it again through record_of. From then on the user's
// choices live in the controls alone. OK runs save, which checks the year before it opens the undo
// step and writes the keys, and a refused year keeps the dialog up. Cancel ends the dialog with 0
// and has nothing to take back.
constexpr int kIdYear = 1000;
constexpr int kIdMonth = 1001;
constexpr int kIdFormat = 1002;
constexpr int kIdAka = 1003;
constexpr int kIdCaps = 1004;
constexpr int kIdMarried = 1005;
constexpr int kIdAlive = 1006;
constexpr int kIdBirthdays = 1007;
constexpr int kIdAnniversaries = 1008;
constexpr int kIdBoth = 1009;
constexpr int kIdAges = 1010;
constexpr int kIdInstead = 1011;
constexpr int kIdBetween = 1012;

// These options are single values. The event kinds are a list instead, at the plain keys 1, 2 and
// so on, ended by the first 0.
constexpr StyleKey kKeyYear = 0x20000;
constexpr StyleKey kKeyMonth = 0x20800;
constexpr StyleKey kKeyFormat = 0x17fb;
constexpr StyleKey kKeyAka = 0x27fb;
constexpr StyleKey kKeyAkaPosition = 0x697fb;
constexpr StyleKey kKeyMarried = 0x217fb;
constexpr StyleKey kKeyAlive = 0x21800;
constexpr StyleKey kKeyAges = 0x227fb;

constexpr unsigned kStrAllMonths = 2253;
constexpr unsigned kStrBadNumber = 2162;
constexpr int kFirstYear = 100;
constexpr int kLastYear = 4095;
constexpr int kFormatRows = 7;
// Bounds the scans of the event list, so that a list with no closing 0 still ends.
constexpr int kMaxEventItems = 2030;

// Null when no record is stored or its tag differs, and the dialog procedure then ignores the
// command.
FieldSelRecord* record_of(HWND dialog) {
  auto* r = reinterpret_cast<FieldSelRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return r != nullptr && r->tag == kFieldSelTag ? r : nullptr;
}

FamilyFile* file_of(const FieldSelRecord* r) { return r->file != nullptr ? *r->file : nullptr; }

bool on(HWND dialog, int id) {
  return (SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0) & BST_CHECKED) != 0;
}
void check(HWND dialog, int id, bool value) {
  SendDlgItemMessage(dialog, id, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The two position choices mean something only while the AKA box is checked.
void enable_aka(HWND dialog) {
  const BOOL aka = on(dialog, kIdAka) ? TRUE : FALSE;
  EnableWindow(GetDlgItem(dialog, kIdInstead), aka);
  EnableWindow(GetDlgItem(dialog, kIdBetween), aka);
}

void init(HWND dialog, FieldSelRecord* r) {
  r->dialog = dialog;
  // The tag has to be set, or record_of refuses the stored pointer.
  r->tag = kFieldSelTag;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  FamilyFile* file = file_of(r);
  const auto get = [&](StyleKey key) { return Style_GetValue(file, r->set, 0, 0, key); };
  const auto add = [&](int id, const std::string& text) {
    SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  };
  // The whole year takes row 0, so a row's index is its month number: March is row 3. A stored
  // month above 12 falls back to row 0.
  add(kIdMonth, String_Load(kStrAllMonths));
  for (int month = 1; month <= 12; ++month) add(kIdMonth, DateMonthString(month, 1));
  const std::uint32_t month = get(kKeyMonth);
  SendDlgItemMessage(dialog, kIdMonth, CB_SETCURSEL, WPARAM(month <= 12 ? month : 0), 0);
  for (int row = 0; row < kFormatRows; ++row)
    add(kIdFormat, osprintf_string(String_Load(ItemFmt_NameRow(row).sample), "", ""));
  // Rows from kItemNameFormatCapsOffset up are the capitals forms of the plain rows: offset + 2
  // checks the capitals box and selects row 2. An unknown format gives a negative row and leaves
  // the combo box without a selection.
  const int row = ItemFmt_FindNameRow(get(kKeyFormat));
  if (row >= 0) {
    check(dialog, kIdCaps, row >= kItemNameFormatCapsOffset);
    const int selection = row % kItemNameFormatCapsOffset;
    if (selection < kFormatRows)
      SendDlgItemMessage(dialog, kIdFormat, CB_SETCURSEL, WPARAM(selection), 0);
  }
  NumEdit_SetIntRange(GetDlgItem(dialog, kIdYear), int(get(kKeyYear)), 1, kFirstYear, kLastYear, 4);
  bool birthdays = false;
  bool anniversaries = false;
  // The order of the codes doesn't matter here, and codes other than these two are passed over.
  for (std::uint32_t n = 1; n <= kMaxEventItems; ++n) {
    const std::uint32_t code = get(n);
    if (code == 0) break;
    birthdays = birthdays || code == CAL_BIRTHDAYS;
    anniversaries = anniversaries || code == CAL_ANNIVERSARIES;
  }
  check(dialog, kIdBoth, birthdays && anniversaries);
  check(dialog, kIdBirthdays, birthdays && !anniversaries);
  check(dialog, kIdAnniversaries, anniversaries && !birthdays);
  check(dialog, kIdAka, get(kKeyAka) != 0);
  // A stored position other than 0 or 1 leaves both choices clear, and save then writes 1.
  check(dialog, kIdInstead, get(kKeyAkaPosition) == 0);
  check(dialog, kIdBetween, get(kKeyAkaPosition) == 1);
  check(dialog, kIdMarried, get(kKeyMarried) != 0);
  check(dialog, kIdAlive, get(kKeyAlive) != 0);
  check(dialog, kIdAges, get(kKeyAges) != 0);
  enable_aka(dialog);
}

// False means that nothing was written and the dialog must stay open.
bool save(HWND dialog, FieldSelRecord* r) {
  char typed[11] = {};
  GetDlgItemText(dialog, kIdYear, typed, sizeof typed);
  std::uint32_t year = 0;
  // The check comes before Undo_Begin, so a bad year leaves no undo step and no half-written
  // settings. 99 and 4096 are refused, 100 and 4095 pass.
  if (Number_ParseUnsigned(&year, typed, 0) != 1 || year < unsigned(kFirstYear) ||
      year > unsigned(kLastYear)) {
    MsgBox_FormatStop(dialog, kStrBadNumber, kFirstYear, kLastYear);
    SetFocus(GetDlgItem(dialog, kIdYear));
    return false;
  }
  FamilyFile* file = file_of(r);
  Undo_Begin(file, kUndoOpItemsToInclude);
  const auto put = [&](StyleKey key, std::uint32_t value) {
    Style_SetValue(file, r->set, 0, 0, key, value, 0);
  };
  const LRESULT month = SendDlgItemMessage(dialog, kIdMonth, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 with no selection, which is stored as 0, the whole year.
  put(kKeyMonth, month > 0 ? std::uint32_t(month) : 0);
  const LRESULT selection = SendDlgItemMessage(dialog, kIdFormat, CB_GETCURSEL, 0, 0);
  // With no format selected the stored one is kept, as it may be one the list can't show.
  if (selection >= 0) {
    const int row = int(selection) + (on(dialog, kIdCaps) ? kItemNameFormatCapsOffset : 0);
    put(kKeyFormat, ItemFmt_NameRow(row).format);
  }
  put(kKeyYear, year);
  std::uint32_t last = 0;
  while (last < kMaxEventItems && Style_GetValue(file, r->set, 0, 0, last + 1) != 0) ++last;
  // Going from the last item down keeps the numbers of those still to be deleted. With an empty
  // list, last is 0 and the loop doesn't run.
  for (std::uint32_t n = last; n >= 1; --n) Style_DeleteIndex(file, r->set, 0, 0, n);
  std::uint32_t n = 0;
  // The numbers must have no gap, since a 0 ends the list for init. Both gives birthdays 1 and
  // anniversaries 2; anniversaries alone get 1.
  if (on(dialog, kIdBirthdays) || on(dialog, kIdBoth)) put(++n, CAL_BIRTHDAYS);
  if (on(dialog, kIdAnniversaries) || on(dialog, kIdBoth)) put(++n, CAL_ANNIVERSARIES);
  put(kKeyAka, on(dialog, kIdAka));
  put(kKeyAkaPosition, on(dialog, kIdInstead) ? 0 : 1);
  put(kKeyMarried, on(dialog, kIdMarried));
  put(kKeyAlive, on(dialog, kIdAlive));
  put(kKeyAges, on(dialog, kIdAges));
  return true;
}

}  // namespace

LRESULT FieldSelCal_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (auto* r = reinterpret_cast<FieldSelRecord*>(lparam)) init(dialog, r);
    return 1;
  }
  if (message != WM_COMMAND) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  FieldSelRecord* r = record_of(dialog);
  if (r == nullptr) return 0;
  switch (LOWORD(wparam)) {
    case IDOK:
      if (save(dialog, r)) EndDialog(dialog, 1);
      return 0;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return 0;
    case kIdAka:
      // Checking the AKA box starts with Instead chosen; clearing it clears both positions.
      check(dialog, kIdInstead, on(dialog, kIdAka));
      check(dialog, kIdBetween, false);
      break;
    default:
      break;
  }
  // Reached by commands other than OK and Cancel, so the position choices follow the AKA box at
  // once.
  enable_aka(dialog);
  return 0;
}

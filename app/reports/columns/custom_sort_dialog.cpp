// The custom report's "Custom Sort" dialog: "Sort by" and "Then by", each a field with ascending
// or descending order. OK stores the two keys in the view's settings as one undoable step and
// makes the report build itself again.
#include <cstdint>
#include <cstring>

#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/reports/columns/col_report.h"
#include "app/reports/columns/multi_sort.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/undo_steps.h"
#include "app/views/window/view_messages.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

namespace {

constexpr int kFirstField = 1010;
constexpr int kFirstAscending = 1011;
constexpr int kFirstDescending = 1012;
constexpr int kSecondField = 1020;
constexpr int kSecondAscending = 1021;
constexpr int kSecondDescending = 1022;
constexpr int kUndoOpCustomSort = 26;
constexpr int kLabelForm = 5;
// The fields a report is sorted by: the first entry is "none" (the second key only).
constexpr std::uint32_t kSortFields[] = {0,          IND_NAME,   IND_DATE_0, IND_DATE_1,
                                         IND_DATE_2, IND_DATE_3, IND_LINE_0, IND_LINE_1};

// One run of the dialog. The keys stay as they were when it opened, so that OK can tell whether
// the user changed anything.
struct SortDialog {
  ColReportState* record;
  MultiSortKeyEntry keys[2];
};
// Points at a local of ColReport_SortDialog, so it is valid only while the box is up. Because it
// is a single global, only one such dialog can run at a time.
SortDialog* g_dialog = nullptr;

void fill(HWND dialog, int combo, std::uint32_t chosen, bool with_none) {
  HWND box = GetDlgItem(dialog, combo);
  FamilyFile* file = ColReport_File(g_dialog->record);
  // A chosen code that is not in the list leaves the first entry selected, and OK then stores that
  // entry's field instead.
  int selected = 0;
  for (std::uint32_t code : kSortFields) {
    if (code == 0 && !with_none) continue;
    const char* label =
        code == 0 ? "(none)" : Fact_LabelText(file, 0, 0, code, kLabelForm, 0, 0, 0, 0);
    const auto at =
        static_cast<int>(SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label)));
    // The field code travels with its entry, so chosen() needs no mapping from list position back
    // to kSortFields, whose positions shift by one when "none" is left out.
    SendMessage(box, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(code));
    if (code == chosen) selected = at;
  }
  SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

std::uint32_t chosen(HWND dialog, int combo) {
  HWND box = GetDlgItem(dialog, combo);
  const LRESULT at = SendMessage(box, CB_GETCURSEL, 0, 0);
  // With nothing selected the box answers CB_ERR, which is negative; it is read as field 0, the
  // same as "none".
  if (at < 0) return 0;
  return static_cast<std::uint32_t>(SendMessage(box, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

int store(HWND dialog) {
  FamilyFile* file = ColReport_File(g_dialog->record);
  if (file == nullptr) return 0;
  // Starts from copies of the old entries, so the members this dialog does not edit are written
  // back unchanged and do not upset the comparison below.
  MultiSortKeyEntry keys[2] = {g_dialog->keys[0], g_dialog->keys[1]};
  const int fields[] = {kFirstField, kSecondField};
  const int ascending[] = {kFirstAscending, kSecondAscending};
  for (int k = 0; k < 2; ++k) {
    keys[k].field = chosen(dialog, fields[k]);
    keys[k].ascending = IsDlgButtonChecked(dialog, ascending[k]) != 0 ? 1 : 0;
  }
  // Unchanged keys give the same answer as Cancel: no undo step, no write and no rebuild.
  if (std::memcmp(keys, g_dialog->keys, sizeof keys) == 0) return 0;
  Undo_Begin(file, kUndoOpCustomSort);
  Style_SetArray56(file, g_dialog->record->head.styleSet, 0, 0, kStyleKeyCustomSort, keys, 0, 2);
  return 1;
}

LRESULT sort_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // Must come before the fill() calls, which reach the file through g_dialog.
    g_dialog = reinterpret_cast<SortDialog*>(lparam);
    if (g_dialog == nullptr) return TRUE;
    fill(dialog, kFirstField, g_dialog->keys[0].field, false);
    fill(dialog, kSecondField, g_dialog->keys[1].field, true);
    CheckDlgButton(dialog, g_dialog->keys[0].ascending != 0 ? kFirstAscending : kFirstDescending,
                   1);
    CheckDlgButton(dialog, g_dialog->keys[1].ascending != 0 ? kSecondAscending : kSecondDescending,
                   1);
    return TRUE;
  }
  // Commands can arrive before WM_INITDIALOG has set the pointer, and store() would dereference
  // null.
  if (message == WM_COMMAND && g_dialog != nullptr) {
    if (LOWORD(wparam) == IDOK) {
      EndDialog(dialog, store(dialog));
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      EndDialog(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

int ColReport_SortDialog(HWND window) {
  ColReportState* r = ColReportView_Record(window);
  FamilyFile* file = r != nullptr ? ColReport_File(r) : nullptr;
  // A null record also leaves file null, so the first test protects the read of reportKind.
  if (file == nullptr || r->reportKind != kViewKindCustomListReport) return 0;
  SortDialog d{r, {}};
  // When no keys are stored, the dialog starts from sorting by name with no second key. Pressing
  // OK on these defaults stores nothing, since they are also what store() compares against.
  if (Style_GetArray56(file, r->head.styleSet, 0, 0, kStyleKeyCustomSort, d.keys, 0, 2) == 0) {
    d.keys[0] = MultiSortKeyEntry{IND_NAME, 15, 0, 1, {}};
    d.keys[1] = MultiSortKeyEntry{0, 15, 0, 1, {}};
  }
  const INT_PTR answer =
      GvxDlg_Box("GVXDlgCustomSortOpt", window, sort_proc, nullptr, reinterpret_cast<LPARAM>(&d));
  // The local it points at dies when this function returns.
  g_dialog = nullptr;
  // Zero means cancelled or unchanged; a negative answer is treated the same way.
  if (answer <= 0) return 0;
  SendMessage(window, kMsgViewRebuild, 0, 0);
  return 1;
}

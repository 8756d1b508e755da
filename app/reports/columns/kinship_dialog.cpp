// The kinship reports' generations dialog ("# of Generations to Show for Kinship"): the limits of
// the walk and its two switches, registered for the two kinship settings sets. OK stores what
// changed as one undoable step and makes the view build itself again.
#include <cstdint>

#include "app/names/style_access.h"
#include "app/reports/columns/col_report.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

namespace {

constexpr int kLimitSwitch = 1000;
constexpr int kAncestorsField = 1001;
constexpr int kDescendantsField = 1002;
constexpr int kCousinsField = 1003;
constexpr int kNaturalSwitch = 1004;
constexpr int kClosestSwitch = 1005;
constexpr int kUndoOpGenerations = 23;
// A walk goes no further than 255 generations either way.
constexpr UINT kMostGenerations = 255;

// Pairs a dialog control with the style key it edits; number tells an edit field, read as an
// integer, from a check box, stored as 0 or 1.
struct Control {
  int id;
  std::uint32_t key;
  bool number;
};
// Both the filling of the dialog and store run over this table, so a new setting needs its line
// here; a further limit field must also join the list in enable_limits.
constexpr Control kControls[] = {
    {kLimitSwitch, kStyleKeyKinLimit, false},           {kAncestorsField, kStyleKeyKinAncestors, true},
    {kDescendantsField, kStyleKeyKinDescendants, true}, {kCousinsField, kStyleKeyKinCousins, true},
    {kNaturalSwitch, kStyleKeyKinNatural, false},       {kClosestSwitch, kStyleKeyKinClosest, false},
};

// The dialog is modal: one record at a time.
ViewDlgRec* g_record = nullptr;

FamilyFile* file_of(const ViewDlgRec* r) {
  return r->holder != nullptr ? r->holder->file : nullptr;
}

// The three number fields are greyed while the limit switch is off, but they keep their numbers,
// and store still reads them.
void enable_limits(HWND dialog) {
  const BOOL on = IsDlgButtonChecked(dialog, kLimitSwitch) != 0 ? TRUE : FALSE;
  for (int id : {kAncestorsField, kDescendantsField, kCousinsField}) {
    EnableWindow(GetDlgItem(dialog, id), on);
  }
}

std::uint32_t shown_value(HWND dialog, const Control& c) {
  if (!c.number) return IsDlgButtonChecked(dialog, c.id) != 0 ? 1 : 0;
  BOOL read = FALSE;
  // Read as unsigned. Text that is no number leaves read FALSE and counts as 0, while 300 is
  // brought down to 255.
  const UINT n = GetDlgItemInt(dialog, c.id, &read, FALSE);
  return read ? (n > kMostGenerations ? kMostGenerations : n) : 0;
}

// 1 when something changed and was stored.
int store(HWND dialog, ViewDlgRec* r) {
  FamilyFile* file = file_of(r);
  if (file == nullptr) return 0;
  bool begun = false;
  for (const Control& c : kControls) {
    const std::uint32_t value = shown_value(dialog, c);
    if (value == Style_GetValue(file, r->props, 0, 0, c.key)) continue;
    // The undo step is opened just before the first write, so OK with nothing changed leaves no
    // empty step behind.
    if (!begun) Undo_Begin(file, kUndoOpGenerations);
    begun = true;
    Style_SetValue(file, r->props, 0, 0, c.key, value, 0);
  }
  return begun ? 1 : 0;
}

LRESULT kin_generations_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // The record arrives only with this message, as the lparam kin_generations_dialog passed;
    // g_record keeps it for the commands that follow.
    g_record = reinterpret_cast<ViewDlgRec*>(lparam);
    FamilyFile* file = g_record != nullptr ? file_of(g_record) : nullptr;
    for (const Control& c : kControls) {
      const std::uint32_t value =
          file != nullptr ? Style_GetValue(file, g_record->props, 0, 0, c.key) : 0;
      if (c.number) {
        SetDlgItemInt(dialog, c.id, value, FALSE);
      } else {
        CheckDlgButton(dialog, c.id, value != 0 ? 1 : 0);
      }
    }
    // This must follow the loop, because it reads the check state the loop has just given the
    // limit switch.
    enable_limits(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && g_record != nullptr) {
    switch (LOWORD(wparam)) {
      case kLimitSwitch:
        enable_limits(dialog);
        return 0;
      case IDOK:
        // The result of store becomes the box's answer: 1 when a value was written, 0 otherwise.
        EndDialog(dialog, store(dialog, g_record));
        return 0;
      case IDCANCEL:
        EndDialog(dialog, 0);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int kin_generations_dialog(HWND parent, ViewDlgRec* record, int) {
  const int answer =
      static_cast<int>(GvxDlg_Box("GVXDlgGenerationsKin", parent, kin_generations_proc, nullptr,
                                  reinterpret_cast<LPARAM>(record)));
  // The record belongs to the caller, so the pointer is dropped as soon as the box has closed.
  g_record = nullptr;
  // Zero and negative answers both mean that nothing was stored.
  return answer > 0 ? 1 : 0;
}

}  // namespace

void ColReport_RegisterDialogs() {
  ViewSettings_Register(ViewSettingsCommand::kGenerations, kSetKinship, kin_generations_dialog);
  ViewSettings_Register(ViewSettingsCommand::kGenerations, kSetKinshipRelOnly,
                        kin_generations_dialog);
}

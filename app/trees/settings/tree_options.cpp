// The options dialogs of the ancestor and descendant trees and their fan charts (which rows are
// labelled, whether duplicates, empty branches and siblings are shown), and the record of the
// dialog library's hourglass options.
#include <iterator>
#include <span>

#include "app/store/style_keys.h"
#include "app/trees/settings/settings_internal.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/win/dialog.h"
#include "platform/win/messages.h"
#include "wrapper/dialog_manager.h"

namespace {

struct CheckKey {
  int id;
  StyleKey key;
};

// Every check box of the ancestor templates; the fan template lacks 1000 and 1001, which then
// store 0.
constexpr CheckKey kAncChecks[] = {{1000, kStyleKeyLabelRows},
                                   {1003, kStyleKeyDuplicates},
                                   {1001, kStyleKeyEmptyBranches},
                                   {1002, kStyleKeySiblings},
                                   {1008, kStyleKeyOtherSiblings}};
constexpr int kAncEmptyBranches = 1001;
// The descendant templates; siblings (1002) is hidden and disabled but still carried.
constexpr CheckKey kDescChecks[] = {
    {1000, kStyleKeyLabelRows}, {1002, kStyleKeySiblings}, {1003, kStyleKeyDuplicates}};

std::span<const CheckKey> checks_of(const ViewDlgRec* r) {
  if (r->styleSet == kSetDescendantTree || r->styleSet == kSetFanDescendant) return kDescChecks;
  return kAncChecks;
}

LRESULT options_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTag);
    if (r == nullptr) return TRUE;
    for (const CheckKey& c : checks_of(r))
      Settings_SetOn(dialog, c.id, Settings_Get(r, c.key) != 0);
    // A book lays out every branch it has room for.
    if (checks_of(r).data() == kAncChecks && Settings_Get(r, kStyleKeyTreeType) == kTreeBook) {
      Settings_Enable(dialog, kAncEmptyBranches, false);
    }
    return TRUE;
  }
  ViewDlgRec* r = Settings_Record(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    if (LOWORD(wparam) == IDOK) {
      Settings_BeginUndo(r, kUndoOpOptions);
      for (const CheckKey& c : checks_of(r)) Settings_Set(r, c.key, Settings_IsOn(dialog, c.id));
      Dialog_End(dialog, 1);
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

int AncOptions_Run(HWND parent, ViewDlgRec* record, bool fan) {
  return Settings_Box(fan ? "GVXDlgAncFanTreeOptions" : "GVXDlgAncTreeOptions", parent,
                      options_proc, record);
}

int DescOptions_Run(HWND parent, ViewDlgRec* record, bool fan) {
  return Settings_Box(fan ? "GVXDlgDecFanTreeOptions" : "GVXDlgDecTreeOptions", parent,
                      options_proc, record);
}

int HrgOptions_Run(HWND parent, ViewDlgRec* r, int mode) {
  // Mode 6 (the fan hourglass) offers no sibling choices.
  const bool siblings = mode != 6;
  HrgOptionsRec options{};
  options.label_rows = std::int32_t(Settings_Get(r, kStyleKeyLabelRows));
  options.include_duplicates = std::int32_t(Settings_Get(r, kStyleKeyDuplicates));
  options.include_empty_branches = std::int32_t(Settings_Get(r, kStyleKeyEmptyBranches));
  options.empty_branches_allowed = Settings_Get(r, kStyleKeyTreeType) != kTreeCustom ? 1 : 0;
  if (siblings) {
    options.primary_siblings = std::int32_t(Settings_Get(r, kStyleKeySiblings));
    options.other_siblings = std::int32_t(Settings_Get(r, kStyleKeyOtherSiblings));
  }
  const int result = Settings_Library().HrgTreeOptionDialog(parent, mode, &options);
  if (result == 0) return 0;
  Settings_BeginUndo(r, kUndoOpOptions);
  Settings_Set(r, kStyleKeyLabelRows, std::uint32_t(options.label_rows));
  Settings_Set(r, kStyleKeyEmptyBranches, std::uint32_t(options.include_empty_branches));
  Settings_Set(r, kStyleKeyDuplicates, std::uint32_t(options.include_duplicates));
  if (siblings) {
    Settings_Set(r, kStyleKeySiblings, std::uint32_t(options.primary_siblings));
    Settings_Set(r, kStyleKeyOtherSiblings, std::uint32_t(options.other_siblings));
  }
  return result;
}

// The family group sheet's format dialog (GVXDlgFGSFmt).
#include "app/fgs/view/fgs_format_dialog.h"

#include "app/fgs/sheet/fgs_sheet.h"
#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

namespace {

constexpr const char* kFgsFmtTemplate = "GVXDlgFGSFmt";

StyleKey new_page_key() { return StyleKey_Make(kFgsKeyNewPagePerPerson, 0); }

FamilyFile* file_of(const FgsFmtDlgRecord* r) {
  return r->fileHolder != nullptr ? r->fileHolder->file : nullptr;
}

FgsFmtDlgRecord* record_of(HWND dialog) {
  auto* r = reinterpret_cast<FgsFmtDlgRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return r != nullptr && r->tag == kFgsFmtDlgTag ? r : nullptr;
}

LRESULT on_init(HWND dialog, LPARAM lparam) {
  auto* r = reinterpret_cast<FgsFmtDlgRecord*>(lparam);
  if (r == nullptr) return TRUE;
  r->dialog = dialog;
  r->tag = kFgsFmtDlgTag;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
  FamilyFile* file = file_of(r);
  r->initialValue =
      file != nullptr
          ? static_cast<std::int32_t>(Style_GetValue(file, r->scope, 0, 0, new_page_key()))
          : 0;
  CheckDlgButton(dialog, kIdcFgsNewPagePerPerson,
                 r->initialValue != 0 ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void on_command(HWND dialog, int id, int code) {
  if (code != 0) return;
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return;
  }
  if (id != IDOK) return;
  const std::int32_t on =
      IsDlgButtonChecked(dialog, kIdcFgsNewPagePerPerson) == BST_CHECKED ? 1 : 0;
  FgsFmtDlgRecord* r = record_of(dialog);
  FamilyFile* file = r != nullptr ? file_of(r) : nullptr;
  if (file == nullptr) {
    EndDialog(dialog, 0);
    return;
  }
  // The step and the store happen even when the box was left as it was.
  Undo_Begin(file, kUndoOpFgsFormat);
  Style_SetValue(file, r->scope, 0, 0, new_page_key(), static_cast<std::uint32_t>(on), 0);
  EndDialog(dialog, on != r->initialValue ? 1 : 0);
}

int format_dialog(HWND parent, ViewDlgRec* r, int) {
  return FgsFmtDlg_Box(parent, r->props, r->styleSet, r->holder);
}

}  // namespace

LRESULT FgsFmtDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return on_init(dialog, lparam);
    case WM_COMMAND:
      on_command(dialog, LOWORD(wparam), HIWORD(wparam));
      return 0;
    default:
      return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
}

int FgsFmtDlg_Box(HWND parent, StyleSet scope, int style_set, FrameDoc* file_holder) {
  FgsFmtDlgRecord record{};
  record.fileHolder = file_holder;
  record.styleSet = static_cast<std::uint16_t>(style_set);
  record.scope = scope;
  const INT_PTR answer = GvxDlg_Box(kFgsFmtTemplate, parent, FgsFmtDlg_Proc, nullptr,
                                    reinterpret_cast<LPARAM>(&record));
  return answer == 1 ? 1 : 0;
}

void FgsFmtDlg_Register() {
  ViewSettings_Register(ViewSettingsCommand::kFormat, kSetFamGroupSheet, format_dialog);
}

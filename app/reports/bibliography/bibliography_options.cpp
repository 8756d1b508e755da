// The bibliography's options dialog, opened by the views' options command for set 39.
#include <algorithm>

#include "app/reports/bibliography/bibliography.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/settings_dialog.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/messages.h"
#include "wrapper/dialog_manager.h"

namespace {

// Registration ties settings set 39 to a function that opens the dialog. The dialog procedure
// loads two stored settings into the buttons when it starts, and only OK writes them back.
constexpr int kBibSet = 39;
constexpr int kIdcStandard = 1000;
constexpr int kIdcAnnotated = 1001;
constexpr int kIdcFootnotes = 1002;
// The undo step of a view's settings changed in a dialog.
constexpr int kUndoBibOptions = 28;

// The clamp turns a negative result, such as -1, into 0, so the caller gets no value below 0.
int bibliography_options(HWND parent, ViewDlgRec* r, int) {
  return std::max(
      0, Settings_Box("GVXDLGBIBLIOGRAPHYOPTIONS", parent, BibliographyOptions_DlgProc, r));
}

}  // namespace

LRESULT BibliographyOptions_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTag)) {
      // Only a stored 1 selects annotated; 0 or 2 would show standard, the same test the report's
      // constructor makes.
      const bool annotated = Settings_Get(r, kStyleKeyBibliographyFormat) == 1;
      CheckRadioButton(dialog, kIdcStandard, kIdcAnnotated,
                       annotated ? kIdcAnnotated : kIdcStandard);
      Settings_SetOn(dialog, kIdcFootnotes, Settings_Get(r, kStyleKeyBibliographyFootnotes) != 0);
    }
    return TRUE;
  }
  // Messages can arrive before WM_INITDIALOG has attached the record, hence the null check before
  // commands are handled.
  ViewDlgRec* r = Settings_Record(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    switch (LOWORD(wparam)) {
      case IDOK:
        // Opened before both writes so that they fall into one undo step; skipped when the record
        // has no file.
        if (Settings_File(r) != nullptr) Settings_BeginUndo(r, kUndoBibOptions);
        Settings_Set(r, kStyleKeyBibliographyFormat, Settings_IsOn(dialog, kIdcAnnotated) ? 1 : 0);
        Settings_Set(r, kStyleKeyBibliographyFootnotes,
                     Settings_IsOn(dialog, kIdcFootnotes) ? 1 : 0);
        EndDialog(dialog, 1);
        return TRUE;
      case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

void Bibliography_Register() {
  ViewSettings_Register(ViewSettingsCommand::kOptions, kBibSet, bibliography_options);
}

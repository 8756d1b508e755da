/*
 * Runs the hint box: the number of individuals travels as the dialog's lparam to hint_proc, which
 * puts it in the text, saves the opt-out and ends with 1 for Yes or 0 otherwise.
 */
#include "app/shell/internet/submit_hint.h"

#include <string>

#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStringHintCount = 1946;

LRESULT hint_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const std::string text =
        osprintf_string(String_Load(kStringHintCount), static_cast<unsigned long>(lparam));
    SetDlgItemText(dialog, kHintText, text.c_str());
    // Returning 0 after this tells the dialog manager that the focus is already placed.
    SetFocus(GetDlgItem(dialog, kHintYes));
    return 0;
  }
  // The check box's own click is left out: its state is read when another button is pressed, so
  // ticking it alone saves nothing.
  if (message == WM_COMMAND && HIWORD(wparam) == 0 && LOWORD(wparam) != kHintDontShow) {
    if (IsDlgButtonChecked(dialog, kHintDontShow) == BST_CHECKED) {
      Ini_PutBool("Options", "OMSSubmitHint", 0);
    }
    const int id = LOWORD(wparam);
    if (id == kHintYes || id == kHintNo || id == IDCANCEL) {
      Dialog_End(dialog, id == kHintYes ? 1 : 0);
    }
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

int OmsSubmit_HintDialog(HWND window, int, std::uint32_t individuals) {
  return GvxDlg_Box("OMSHINTDLG", window, hint_proc, nullptr, static_cast<LPARAM>(individuals)) == 1
             ? 1
             : 0;
}

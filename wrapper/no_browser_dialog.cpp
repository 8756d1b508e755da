/*
 * Runs a modal dialog that reports the lack of a browser: its procedure sets fonts and text at the
 * start, and either button closes it.
 */
#include "wrapper/no_browser_dialog.h"

#include <string>

#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/flex_text.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelNoBrowser = 867;

LRESULT no_browser_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    for (const NoBrowserFont& f : kNoBrowserFonts) {
      FlexText_SetFont(GetDlgItem(dialog, f.control), f.face, f.points, f.bold, f.italic, FALSE);
    }
    // The text is fetched each time the dialog opens, so it reflects the state at that moment.
    FlexText_SetText(GetDlgItem(dialog, kNoBrowserText), Online_NoBrowserText().c_str());
  } else if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    Dialog_End(dialog, IDOK);
    return 0;
  }
  // WM_INITDIALOG also gets here, so the default handling still runs after the controls are set
  // up.
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

int Online_NoBrowserDialog(HWND owner) {
  return static_cast<int>(GvxDlg_Box(Label(kLabelNoBrowser), owner, no_browser_proc, nullptr, 0));
}

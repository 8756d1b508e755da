/*
 * Runs a dialog of radio buttons and gives back the chosen index. Zoom_Box keeps the request on
 * its own stack and passes its address to the dialog procedure, which stores it in the dialog's
 * user slot and writes the choice there on OK.
 */
#include "app/shell/controls/zoom_dialog.h"

#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelZoomDialog = 807;

ZoomRequest* request_of(HWND dialog) {
  return reinterpret_cast<ZoomRequest*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

}  // namespace

LRESULT Zoom_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* request = reinterpret_cast<ZoomRequest*>(lparam);
    request->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    // Button ids follow the choices in order: choice 2 checks button 103.
    CheckDlgButton(dialog, kZoomFirstChoice + request->choice, BST_CHECKED);
  } else if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    if (LOWORD(wparam) == IDOK) {
      int chosen = 0;
      // Stops at the first checked button; when none is checked, chosen ends at kZoomChoices.
      while (chosen < kZoomChoices &&
             IsDlgButtonChecked(dialog, kZoomFirstChoice + chosen) != BST_CHECKED) {
        ++chosen;
      }
      if (ZoomRequest* request = request_of(dialog)) request->choice = chosen;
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

int Zoom_Box(HWND owner, int choice) {
  ZoomRequest request{kZoomRequestTag, nullptr, choice};
  GvxDlg_Box(Label(kLabelZoomDialog), owner, Zoom_DialogProc, nullptr,
             reinterpret_cast<LPARAM>(&request));
  // The dialog's own result is not used: only OK writes to the request, so in other cases the
  // caller's choice comes back unchanged.
  return request.choice;
}

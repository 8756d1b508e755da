// The procedure the small picture dialogs share: the dialog's record kept in its user word, OK
// ending the dialog when the record's check accepts what was entered, Cancel ending it with 0.
#pragma once

#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

template <typename T>
T* PicDlg_Record(HWND dialog) {
  return reinterpret_cast<T*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

// Init binds the record (storing it in the user word) and fills the dialog; Ok answers what the
// dialog ends with, or -1 to keep it open.
template <typename T, void (*Init)(HWND, T*), int (*Ok)(HWND, T*)>
LRESULT PicDlg_OkCancelProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    Init(dialog, reinterpret_cast<T*>(lparam));
    return TRUE;
  }
  T* r = PicDlg_Record<T>(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    if (LOWORD(wparam) == IDOK) {
      const int result = Ok(dialog, r);
      if (result >= 0) Dialog_End(dialog, result);
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

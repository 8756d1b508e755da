/*
 * Runs a modal dialog that edits two caller-owned texts in place. UpPic_Box builds a record on its
 * own stack and passes it to the dialog procedure, which keeps it in open_record while the dialog
 * is up. OK copies the controls back through that record before ending with 1; Cancel ends with 0
 * and copies nothing.
 */
#include "app/shell/help/picture_title.h"

#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

namespace {

UpPicRecord* open_record = nullptr;

void init(HWND dialog, UpPicRecord* record) {
  open_record = record;
  record->dialog = dialog;
  SendDlgItemMessage(dialog, kUpPicTitle, EM_LIMITTEXT, kUpPicTitleChars, 0);
  SendDlgItemMessage(dialog, kUpPicDescription, EM_LIMITTEXT, kUpPicDescriptionChars, 0);
  SetDlgItemText(dialog, kUpPicTitle, record->title);
  SetDlgItemText(dialog, kUpPicDescription, record->description);
}

LRESULT up_pic_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      init(dialog, reinterpret_cast<UpPicRecord*>(lparam));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK && open_record != nullptr) {
        // The limits hold what was typed; they also bound what is copied back.
        GetDlgItemText(dialog, kUpPicTitle, open_record->title, kUpPicTitleChars + 1);
        GetDlgItemText(dialog, kUpPicDescription, open_record->description,
                       kUpPicDescriptionChars + 1);
        Dialog_End(dialog, 1);
        return 0;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        Dialog_End(dialog, 0);
        return 0;
      }
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

int UpPic_Box(HWND parent, char* title, char* description, std::uintptr_t caller) {
  if (title == nullptr || description == nullptr) return 0;
  UpPicRecord record;
  record.title = title;
  record.description = description;
  record.caller = caller;
  // The record dies with this call, so open_record must not keep pointing at it; putting back the
  // previous value also lets a box opened from within another leave the outer one working.
  UpPicRecord* outer = open_record;
  const INT_PTR result =
      GvxDlg_Box("GVXUPPICDLG", parent, up_pic_proc, nullptr, reinterpret_cast<LPARAM>(&record));
  open_record = outer;
  // Any result but 1, such as a dialog that could not be created, counts as Cancel.
  return result == 1 ? 1 : 0;
}

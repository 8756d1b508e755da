/*
 * Asks where a new picture comes from, then runs the dialog for that place. The dialog procedure
 * ends with an origin number, or 0 for Cancel; Picture_AskOrigin turns that into a yes or no, and
 * Picture_InsertWithOrigin switches on the origin and marks the resulting attachment as a
 * source's. The insertion runs in one error frame, so an error raised there is cleared and the
 * caller sees just the returned number.
 */
#include "app/scrapbook/photocd/pic_origin.h"

#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/insert/pic_scan.h"
#include "app/scrapbook/insert/scrap_pick.h"
#include "app/scrapbook/photocd/pcd_picker.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelAttachOrigin = 767;

LRESULT origin_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    CheckRadioButton(dialog, kOriginFirstButton, kOriginLastButton, kOriginFirstButton);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    int origin = kOriginFile;
    for (int id = kOriginFirstButton; id <= kOriginLastButton; ++id) {
      if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) origin = id - (kOriginFirstButton - 1);
    }
    Dialog_End(dialog, origin);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
    // 0 lies below kOriginFile, so Picture_AskOrigin takes it as no choice.
    Dialog_End(dialog, 0);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The individual whose scrapbook the picker opens on: the frame's current one.
std::uint32_t current_individual(HWND window) {
  // Climbs from the window through its parents to the first one with a frame document; without one
  // the answer is 0.
  for (HWND w = window; w != nullptr; w = GetParent(w)) {
    if (FrameDoc* doc = Frame_GetDoc(w)) return doc->current_ind;
  }
  return 0;
}

}  // namespace

bool Picture_AskOrigin(HWND owner, int* origin) {
  const INT_PTR result = GvxDlg_Box(Label(kLabelAttachOrigin), owner, origin_proc, nullptr, 0);
  // A result outside 1 to 4 leaves the caller's origin untouched.
  if (result < kOriginFile || result > kOriginPhotoCd) return false;
  if (origin != nullptr) *origin = static_cast<int>(result);
  return true;
}

std::uint32_t Picture_InsertWithOrigin(HWND owner, HWND window, FamilyFile* file) {
  if (file == nullptr) return 0;
  int origin = kOriginFile;
  if (!Picture_AskOrigin(owner, &origin)) return 0;
  std::uint32_t made = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    switch (origin) {
      case kOriginFile:
        made = PicDlg_OpenFile(file, 0, owner, 0);
        break;
      case kOriginScrapbook: {
        int show_caption = 0;
        const std::uint32_t chosen = Picture_InsertDialog(file, owner, current_individual(window),
                                                          window, 1, 0, &show_caption);
        // The other scrapbook keeps its item: the source gets a copy sharing its picture.
        const std::uint32_t copy = chosen != 0 ? Attch_Duplicate(file, chosen, 0) : 0;
        // When no copy was made, the chosen attachment itself is used; after a cancelled choice
        // both are 0.
        made = copy != 0 ? copy : chosen;
        break;
      }
      case kOriginScanner:
        made = Picture_AcquireTwain(file, owner);
        break;
      // Picture_AskOrigin lets through only 1 to 4, so this case is the Photo CD.
      default:
        made = PicDlg_ImagePicker(file, 0, owner, 0);
        break;
    }
    // Inside the frame as well, so a failure to set the flag is cleared like the others.
    if (made != 0) Attch_SetFlag(file, made, ATTCH_SOURCE_OWNER, 1);
  });
  if (code != 0) ErrorClear();
  return made;
}

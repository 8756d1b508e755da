/*
 * Gives an existing attachment another picture, either a newly chosen one or the stored one after
 * editing. Attch_EditPicture checks the attachment, asks the user where its type calls for it, and
 * passes control to choose_new or edit_stored. PictureVerbs_Start puts these entry points into the
 * table of picture dialogs and registers the picker's memory callback.
 */
#include "app/scrapbook/photocd/picture_verbs.h"

#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/photocd/pcd_picker.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr unsigned kMsgNewOrEdit = 225;
constexpr unsigned kMsgReplace = 226;
constexpr int kUndoOpReplacePicture = 44;
constexpr int kEditLevelKept = 4;
constexpr std::uint16_t kTypeFromDisc = 6;

// The last argument, 1, asks either dialog for replace mode, so the attachment keeps its number
// and gets another picture.
int choose_new(FamilyFile* file, std::uint32_t attachment, HWND window, std::uint16_t type) {
  const std::uint32_t result = type == kTypeFromDisc
                                   ? PicDlg_ImagePicker(file, attachment, window, 1)
                                   : PicDlg_OpenFile(file, attachment, window, 1);
  return result != 0 ? 1 : 0;
}

int edit_stored(FamilyFile* file, std::uint32_t attachment, HWND window, std::uint16_t type) {
  PicImage picture{};
  int result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Pic_Create(&picture, file, Attch_GetObj(file, attachment, ATTCH_OBJ));
    const unsigned flags = Pic_Edit(window, &picture, Attch_GetContrast(file, attachment));
    // Cancel, or OK without a change, leaves before the replace step begins, so nothing is stored
    // and the result stays 0.
    if ((flags & kPicEditCancelled) != 0 || (flags & kPicEditChanged) == 0) return;
    if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
    Undo_Begin(file, kUndoOpReplacePicture);
    Attch_ReplacePicture(file, attachment, type, window, &picture);
    result = 1;
  });
  // Runs on success and on failure alike, and has to come before ErrorLongJmp below, which does
  // not return.
  Pic_Unload(&picture);
  if (code != 0) {
    // Errors above level 4 go on to the caller; those up to 4 are rolled back and cleared here,
    // and the answer is 0.
    if (ErrorLevel(code) > kEditLevelKept) ErrorLongJmp(code);
    // The stored picture stays: the new one is given its object only once it is whole.
    Undo_RollBack(file, 5);
    ErrorClear();
    return 0;
  }
  return result;
}

}  // namespace

int Attch_EditPicture(FamilyFile* file, std::uint32_t attachment, HWND window, int edit) {
  if (file == nullptr || !Attch_IsPicture(file, attachment)) return 0;
  const std::uint16_t type = Attch_GetType(file, attachment, ATTCH_TYPE);
  bool choose = false;
  // Types 4 and 7 skip the questions with choose still false, so they go to edit_stored whatever
  // edit says.
  if (type != 4 && type != 7) {
    if (edit != 0) {
      const int answer = MsgBox_StringId(window, kMsgNewOrEdit, MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL) return 0;
      // Yes picks a new picture, No edits the stored one.
      choose = answer == IDYES;
    } else {
      if (MsgBox_StringId(window, kMsgReplace, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return 0;
      choose = true;
    }
  }
  if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
  Undo_Begin(file, 0);
  return choose ? choose_new(file, attachment, window, type)
                : edit_stored(file, attachment, window, type);
}

void PictureVerbs_Start() {
  // When memory runs short an open picker lets its thumbnails go.
  FunctionSet_Img_PCDPickerFlush(PcdPicker_Flush);
  AttchPictureDialogs& dialogs = Attch_PictureDialogs();
  dialogs.view = Pic_ViewAttachment;
  dialogs.edit = Attch_EditPicture;
  dialogs.contrast = Attch_EditContrast;
  dialogs.viewPicture = Pic_View;
}

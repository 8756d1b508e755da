// The caption and picture properties dialogs of the items placed on a chart view.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/records/fact_display.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/insert/dialog_proc.h"
#include "app/scrapbook/insert/pic_dialogs.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "app/store/wide_string.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_state.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/up_down.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"

namespace {

// Runs two dialogs, one for an attachment's caption and one for the scale and fade of a picture
// placed on a view. Each entry point fills a record on its own stack and passes its address to
// GvxDlg_Box; the init function keeps that address in a dialog window word and fills the controls,
// and the OK function reads them back and stores the values under an undo step. The record must
// therefore outlive the dialog. Caption, show flag and fade are stored with the attachment, while
// scale goes to the view's current placed item.
constexpr int kLabelEditCaption = 869;
constexpr int kLabelPictureProps = 870;
constexpr unsigned kStrBadFade = 6642;
constexpr unsigned kStrBadScale = 6644;
constexpr int kCaptionChars = 255;
// These bounds serve the spin range, the check of the typed number and the reset on opening. A
// bound above 999 would also need wider limits in spin and whole_number, which stop at three
// characters.
constexpr int kScaleLeast = 10, kScaleMost = 200;

struct EditCaptionRec {
  std::uint16_t tag = kEditCaptionTag;
  HWND dialog = nullptr;
  ViewState* view = nullptr;
  std::uint32_t record = 0;
  FamilyFile* file = nullptr;
  // 0 asks for a new free caption instead of editing an existing one.
  std::uint32_t attachment = 0;
};

struct PicPropsRec {
  std::uint16_t tag = kPicPropsTag;
  HWND dialog = nullptr;
  ViewState* view = nullptr;
  FamilyFile* file = nullptr;
  std::uint32_t attachment = 0;
  int scale = 100;
  int fade = 0;
};

// Strips spaces and tabs only, so a text of nothing but blanks becomes empty. For "  Ann " first
// is 2 and last is 4, which keeps 3 characters.
std::string trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Reads at most room characters; the extra one in the buffer takes the terminator. An empty field
// or a failed read both give an empty string.
std::string item_text(HWND dialog, int id, int room) {
  std::string text(static_cast<std::size_t>(room) + 1, '\0');
  const int n = GetDlgItemText(dialog, id, text.data(), room + 1);
  text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return text;
}

// A whole number within the bounds, as typed; false for anything else.
bool whole_number(const std::string& text, int least, int most, int* value) {
  const std::string t = trimmed(text);
  // The length test also keeps strtol far from overflow. " 85 " passes as 85, while "50%" fails
  // below because parsing stops at the percent sign, and "0100" fails here for its length.
  if (t.empty() || t.size() > 3) return false;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || v < least || v > most) return false;
  *value = static_cast<int>(v);
  return true;
}

void edit_caption_init(HWND dialog, EditCaptionRec* r) {
  r->dialog = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  SendDlgItemMessage(dialog, kEditCaptionText, EM_LIMITTEXT, kCaptionChars, 0);
  // The show box makes sense only for an item already on the view. Hiding it also tells
  // edit_caption_ok to leave the flag alone.
  const bool placed = r->attachment != 0 && r->view != nullptr && View_HasCurrentBox(r->view);
  if (!placed) ShowWindow(GetDlgItem(dialog, kEditCaptionShow), SW_HIDE);
  if (r->attachment == 0) return;
  const char* text = Rec_GetFieldText(r->file, r->attachment, ATTCH_CAPTION);
  SetDlgItemText(dialog, kEditCaptionText, text != nullptr ? text : "");
  CheckDlgButton(dialog, kEditCaptionShow,
                 Attch_TestFlag(r->file, r->attachment, ATTCH_SHOW_CAPTION) != 0 ? BST_CHECKED
                                                                                 : BST_UNCHECKED);
}

// 1 stored, 0 nothing to store (taken as Cancel).
int edit_caption_ok(HWND dialog, EditCaptionRec* r) {
  const std::string text = trimmed(item_text(dialog, kEditCaptionText, kCaptionChars));
  if (r->file == nullptr || DB_IsReadOnly(r->file)) return 0;
  if (r->attachment == 0) {
    // A new free caption, placed where the view was last pressed (else in its middle).
    ViewState* v = r->view;
    // Blank text ends a new caption before an undo step is opened. For an existing attachment
    // blank text goes on and is stored as an empty caption.
    if (text.empty() || v == nullptr) return 0;
    Undo_Begin(r->file, kUndoOpEditCaption);
    const std::uint32_t caption = Attch_NewWithCaption(r->file, text.c_str());
    if (caption == 0) return 0;
    View_InsertPlacedItem(v->hwnd, v, caption, v->hasPressPoint != 0 ? &v->pressPoint : nullptr);
    return 1;
  }
  Undo_Begin(r->file, kUndoOpEditCaption);
  // One unit longer than the limit passed to the conversion and filled with zeros, which leaves
  // room for the terminator.
  char16_t wide[kCaptionChars + 1] = {};
  WStr_FromNarrowN(text.c_str(), wide, kCaptionChars);
  Attch_SetText(r->file, r->attachment, ATTCH_CAPTION, wide);
  if (IsWindowVisible(GetDlgItem(dialog, kEditCaptionShow))) {
    Attch_SetFlag(r->file, r->attachment, ATTCH_SHOW_CAPTION,
                  IsDlgButtonChecked(dialog, kEditCaptionShow) == BST_CHECKED ? 1 : 0);
  }
  return 1;
}

void spin(HWND dialog, int edit, int spin_id, int least, int most, int value) {
  SendDlgItemMessage(dialog, edit, EM_LIMITTEXT, 3, 0);
  HWND control = GetDlgItem(dialog, spin_id);
  SendMessage(control, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, edit)), 0);
  // The low word is the upper bound and the high word the lower. The range must come before the
  // position, because the control moves a position outside its current range to the nearest bound.
  SendMessage(control, UDM_SETRANGE, 0, MAKELONG(most, least));
  SendMessage(control, UDM_SETPOS, 0, MAKELONG(value, 0));
  SetDlgItemText(dialog, edit, std::to_string(value).c_str());
}

void props_init(HWND dialog, PicPropsRec* r) {
  r->dialog = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  spin(dialog, kPicPropsScale, kPicPropsScaleSpin, kScaleLeast, kScaleMost, r->scale);
  spin(dialog, kPicPropsFade, kPicPropsFadeSpin, 0, 100, r->fade);
}

// Checks both numbers before storing either, so a bad fade leaves the scale untouched too. A bad
// number gives -1 after a message, with the focus put back in its field.
int props_ok(HWND dialog, PicPropsRec* r) {
  int scale = 0, fade = 0;
  if (!whole_number(item_text(dialog, kPicPropsScale, 30), kScaleLeast, kScaleMost, &scale)) {
    MsgBox_StringId(dialog, kStrBadScale, MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, kPicPropsScale));
    return -1;
  }
  if (!whole_number(item_text(dialog, kPicPropsFade, 30), 0, 100, &fade)) {
    MsgBox_StringId(dialog, kStrBadFade, MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, kPicPropsFade));
    return -1;
  }
  if (r->file == nullptr || DB_IsReadOnly(r->file)) return 1;
  Undo_Begin(r->file, kUndoOpPictureProps);
  Attch_SetContrast(r->file, r->attachment, fade);
  ViewState* v = r->view;
  // The current item is looked up afresh here, and without a valid one only the fade is stored.
  if (v != nullptr && v->currentItem >= 0 &&
      v->currentItem < BoxPos_ReadHeader(v->placedItems).count) {
    const BoxPosEntry& e = BoxPos_Entries(v->placedItems)[v->currentItem];
    BoxPos_SetOffset(v, v->styleSet, static_cast<std::int32_t>(e.sub), 0, 0, 0,
                     static_cast<std::uint16_t>(scale));
  }
  return 1;
}

}  // namespace

bool Caption_Box(HWND owner, void* view, std::uint32_t record, FamilyFile* file,
                 std::uint32_t attachment) {
  if (file == nullptr) return false;
  EditCaptionRec r;
  r.view = static_cast<ViewState*>(view);
  r.record = record;
  r.file = file;
  r.attachment = attachment;
  return GvxDlg_Box(Label(kLabelEditCaption), owner,
                    PicDlg_OkCancelProc<EditCaptionRec, edit_caption_init, edit_caption_ok>,
                    nullptr, reinterpret_cast<LPARAM>(&r)) == 1;
}

bool PictureProps_Dialog(HWND owner, void* view, std::uint32_t, FamilyFile* file,
                         std::uint32_t attachment) {
  if (file == nullptr || attachment == 0) return false;
  PicPropsRec r;
  r.view = static_cast<ViewState*>(view);
  r.file = file;
  r.attachment = attachment;
  if (r.view != nullptr && r.view->currentItem >= 0 &&
      r.view->currentItem < BoxPos_ReadHeader(r.view->placedItems).count) {
    r.scale = BoxPos_Entries(r.view->placedItems)[r.view->currentItem].check;
  }
  // An out-of-range scale falls back to 100 rather than to the nearest bound, so 250 opens as 100.
  // The fade below is clamped instead: 130 opens as 100 and -20 as 0.
  if (r.scale < kScaleLeast || r.scale > kScaleMost) r.scale = 100;
  const int contrast = Attch_GetContrast(file, attachment);
  r.fade = contrast < 0 ? 0 : contrast > 100 ? 100 : contrast;
  return GvxDlg_Box(Label(kLabelPictureProps), owner,
                    PicDlg_OkCancelProc<PicPropsRec, props_init, props_ok>, nullptr,
                    reinterpret_cast<LPARAM>(&r)) == 1;
}

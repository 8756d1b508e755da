/*
 * Puts new attachments into the current individual's scrapbook, whether they come from one of
 * three dialogs or from a drop. Both routes need a writable open file and a current individual,
 * and both finish alike: once something was added, an undo step is begun and the view is told to
 * rebuild. The dialog commands share one template and differ only in the dialog they pass it. The
 * shell reaches the object layer through the hooks filled in here.
 */
#include "app/program/frame/object_commands.h"

#include <algorithm>
#include <vector>

#include "app/records/ind_links.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/dragdrop.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/menus_object.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/photocd/pcd_picker.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/win/message_queue.h"

namespace {

// The new attachment goes to the end of the individual's scrapbook, as a pasted one does.
void into_scrapbook(FrameState& state, std::uint32_t attachment) {
  FamilyFile* file = state.current.file;
  Clip_AddToScrapbook(file, state.current.current_ind, attachment);
  Undo_Begin(file, 0);
  // Posted, not sent, so the view rebuilds from the message loop after this command has returned.
  if (state.view_window != nullptr) PostMessage(state.view_window, kMsgViewRebuild, 0, 0);
}

bool can_insert(const FrameState& state) {
  return state.current.file != nullptr && !DB_IsReadOnly(state.current.file) &&
         state.current.current_ind != 0;
}

// The attachment the dialog made, put into the scrapbook; 0 when refused or cancelled.
template <typename Dialog>
std::uint32_t insert_chosen(FrameState& state, Dialog dialog) {
  // Tested before the dialog opens, so nobody picks an object that could not be stored.
  if (!can_insert(state)) return 0;
  const std::uint32_t attachment = dialog(state.current.file);
  // A zero leaves before the undo step and the rebuild.
  if (attachment == 0) return 0;
  into_scrapbook(state, attachment);
  return attachment;
}

}  // namespace

std::uint32_t Frame_InsertObject(HWND frame, FrameState& state, const char* chosen) {
  return insert_chosen(
      state, [&](FamilyFile* file) { return Obj_InsertObjectDialog(file, 0, frame, chosen); });
}

std::uint32_t Frame_InsertPicture(HWND frame, FrameState& state) {
  return insert_chosen(state, [&](FamilyFile* file) { return PicDlg_OpenFile(file, 0, frame, 0); });
}

std::uint32_t Frame_InsertPhotoCd(HWND frame, FrameState& state) {
  return insert_chosen(state,
                       [&](FamilyFile* file) { return PicDlg_ImagePicker(file, 0, frame, 0); });
}

void Frame_FillObjectHooks(ShellHooks& hooks) {
  hooks.commands.Objects_UpdateChanged = [](FrameState&) { Obj_UpdateDirtySites(); };
  hooks.commands.Objects_EditMenu = [](HMENU popup) {
    Ole_BuildObjectMenu(0, nullptr, 0, false, popup);
  };
  hooks.commands.Objects_EditFieldMenu = [](HMENU popup, HWND edit) {
    Ole_UpdateEditMenu(popup, edit);
  };
  // A false answer stops the caller: Frame_CompactCommand, which passes ask as false, then returns
  // before building its copy.
  hooks.objects_prepare_file = [](FrameState& state, bool ask) {
    return Obj_PrepareFileClose(state.current.file, false, ask) != 0;
  };
}

namespace {

// The state when a drop can be taken, otherwise null; a writable file with current_ind 0 still
// gives null.
FrameState* drop_state(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr || state->current.file == nullptr || DB_IsReadOnly(state->current.file) ||
      state->current.current_ind == 0) {
    return nullptr;
  }
  return state;
}

}  // namespace

void Frame_RegisterDrops(HWND frame) {
  DropTarget_Register(
      frame, [](HWND window, int, int) { return drop_state(window) != nullptr ? 1 : 0; },
      [](HWND window, ClipDataObject* data, int, int, int row) {
        // Looked up again, since the file or individual may have changed after the first callback
        // answered 1.
        FrameState* state = drop_state(window);
        if (state == nullptr) return;
        const std::vector<std::uint32_t> made = Clip_DropIntoScrapbook(
            state->current.file, state->current.current_ind, data, row, window);
        // One drop can make several attachments: three still mean one Undo_Begin and one rebuild,
        // none means neither.
        if (made.empty()) return;
        Undo_Begin(state->current.file, 0);
        if (state->view_window != nullptr) PostMessage(state->view_window, kMsgViewRebuild, 0, 0);
      });
}

void Frame_RevokeDrops(HWND frame) { DropTarget_Revoke(frame); }

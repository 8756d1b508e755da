/*
 * Closes the frame's family file, replaces it with an incoming one, and keeps a lock on a real
 * file while its privatized copy is shown. Frame_CloseDocument does the closing for both
 * Frame_CloseAndReset and Frame_AdoptIncoming, which first take the view down. It relies on the
 * path in the frame's document to find the backup, private and companion files, so that record may
 * be replaced only afterwards. The held file is shared by the whole process, one at a time.
 */
#include "app/program/frame/document.h"

#include <filesystem>
#include <memory>
#include <string>

#include "app/exchange/merge/companion_copy.h"
#include "app/names/prefs.h"
#include "app/program/frame/cd_tree_mode.h"
#include "app/program/frame/file_dialog.h"
#include "app/program/frame/view_switch.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/store/family_file.h"
#include "app/store/file_copy.h"
#include "app/store/undo_steps.h"
#include "platform/storage/file_system.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/label_table.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kLabelBackupExt = 338;  // "FBK"

// The real family file while its privatized copy is shown, held with the storage layer's share
// lock: the store opens family files under the same locks, so another copy that would write to
// the file finds it in use (a plain read handle would stop no one).
std::unique_ptr<gvx::storage::File> held_file;
std::string held_path;

void delete_companion_copies(FrameDoc& doc) {
  for (int which : {kFamCopyMerge, kFamCopyPaste}) {
    if (FamCopy_Exists(doc.file_path.data(), which)) FamCopy_Delete(doc.file_path.data(), which);
  }
}

// A privatized copy is read-only on disk: it is made writable before it goes.
void delete_private_copy(const char* path) {
  std::error_code ec;
  // Errors are collected in ec and ignored; the deletion is tried in either case.
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add, ec);
  DB_DeleteFile(path);
}

}  // namespace

// Lets go of an earlier file first, so after a failure nothing is held. The shared variables are
// set only once both the open and the lock have succeeded.
bool Frame_HoldFile(const char* path) {
  Frame_ReleaseHeldFile();
  std::unique_ptr<gvx::storage::File> file;
  if (DB_FileSystem()->Open(path, gvx::storage::OpenAccess::kRead,
                            gvx::storage::OpenDisposition::kOpenExisting,
                            &file) != gvx::storage::FsStatus::kOk ||
      file->Lock(gvx::storage::LockKind::kShared) != gvx::storage::FsStatus::kOk) {
    return false;
  }
  held_file = std::move(file);
  held_path = path;
  return true;
}

// Does nothing harmful to repeat: with no file held it just clears an empty path.
void Frame_ReleaseHeldFile() {
  if (held_file != nullptr) held_file->Lock(gvx::storage::LockKind::kNone);
  held_file.reset();
  held_path.clear();
}

const std::string& Frame_HeldFilePath() { return held_path; }

bool Frame_HoldsFile() { return held_file != nullptr; }

void Frame_CloseDocument(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr || state->current.file == nullptr) return;
  FrameDoc& doc = state->current;
  FamilyFile* file = doc.file;
  const ErrorCode pending = ErrorGet();
  if (pending != 0) {
    Undo_RollBack(file, 5);
    // From level 7 on, the changes are rolled back but the file stays open and the companion
    // copies remain.
    if (ErrorLevel(pending) >= 7) return;
    // Cleared before the close, so code that runs meanwhile finds no open file in the frame.
    doc.file = nullptr;
    History_Destroy(&doc);
    DB_Close(file);
  } else {
    Prefs_SetCurrentInd(file, doc.current_ind);
    Prefs_SetCurrentMrg(file, doc.current_mrg);
    // A clean file is marked changed so that the close writes the opening individual.
    if (DB_GetMode(file) == kModeClean) DB_SetChanged(file);
    // Both answers must be fetched now, since the file cannot be asked after DB_Close.
    const bool read_only = DB_IsReadOnly(file);
    const bool privatized = Prefs_GetFlag4000(file) != 0;
    doc.file = nullptr;
    History_Destroy(&doc);
    DB_Close(file);
    if (privatized) {
      delete_private_copy(doc.file_path.data());
      // The lock on the real file ends only after its private copy has been deleted.
      Frame_ReleaseHeldFile();
    } else if (state->backup_on_close && !read_only && doc.file_path[0] != 0) {
      // Made after the close, so the backup contains the individuals stored above. With the label
      // "FBK", smith.x is backed up as smith.FBK.
      char backup[kFramePathSize];
      std::snprintf(backup, sizeof backup, "%s", doc.file_path.data());
      File_SetExt(backup, Label(kLabelBackupExt));
      FamFile_CopyWithProgress(frame, backup, doc.file_path.data(), true);
    }
  }
  delete_companion_copies(doc);
  Undo_Begin(nullptr, 0);
}

// The view goes first, while the file it shows is still open. With keep_record the frame's state
// is not initialised again after the close.
void Frame_CloseAndReset(HWND frame, bool keep_record) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr) return;
  if (state->view_window != nullptr) {
    Window_SendMessage(state->view_window, kMsgViewSuspend, 0, 0);
  }
  Frame_SwitchView(frame, kViewKindNone, true, true, true, true, false);
  if (state->current.cd_tree_mode) {
    Frame_LeaveCdTree(frame);
    InvalidateRect(frame, nullptr, TRUE);
  }
  if (state->current.file != nullptr) {
    Frame_CloseDocument(frame);
    if (!keep_record) FrameState_Init(state, frame, false);
  }
}

// The caller must have filled state->incoming beforehand.
void Frame_AdoptIncoming(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr) return;
  if (HWND view = state->view_window) {
    Window_SendMessage(view, kMsgViewSuspend, 0, 0);
    FindDlg_Open(&state->search, view, state->current.file, kFindFree, kFindKindNone);
    Error_OnOff(kErrShowOnce, 1);
    Window_SendMessage(view, kMsgViewResume, 0, 0);
  }
  History_Destroy(&state->current);
  Frame_SwitchView(frame, kViewKindNone, true, false, false, true, false);
  Frame_CloseDocument(frame);
  state->current = state->incoming;
  // The record was copied whole, so this leaves the current document as the only one pointing to
  // the file.
  state->incoming.file = nullptr;
  History_Create(&state->current);
  Frame_SwitchView(frame, kViewKindFamilyPage, true, true, false, true, true);
}

/*
 * Keeps a backup beside the family file without remembering anything about it in memory: the
 * companion's name is derived from the family path and the kind, and whether a copy exists is
 * asked of the disk at each call. Functions taking a FrameDoc read the path from the file block
 * and pass it to the path-based ones. Restoring is the one operation that touches the open
 * document: it lets go of history, view and handle, swaps the files, and then rebuilds the
 * document from whatever opens at the path.
 */
#include "app/exchange/merge/companion_copy.h"

#include <cstdio>
#include <filesystem>

#include "app/names/prefs.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/history/history.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/store/family_file.h"
#include "app/store/file_copy.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kLabelMergeExt = 348;  // "FBM"
constexpr int kLabelPasteExt = 353;  // "FBP"
constexpr WPARAM kCmdFamilyPage = 201;

gvx::storage::FileSystem* fs() { return DB_FileSystem(); }

// A query that fails counts as not there, so callers have one negative answer to handle.
bool exists(const std::string& path) {
  bool there = false;
  return fs()->Exists(path, &there) == gvx::storage::FsStatus::kOk && there;
}

const char* doc_path(FrameDoc* doc) { return doc != nullptr ? doc->file_path.data() : ""; }

}  // namespace

std::string FamCopy_Path(const char* family_path, int kind) {
  // A null path is treated as an empty one. The spare bytes leave room for an extension longer
  // than the one it replaces.
  char path[kFramePathSize + 8] = {};
  std::snprintf(path, sizeof path, "%s", family_path != nullptr ? family_path : "");
  File_SetExt(path, Label(kind == kFamCopyPaste ? kLabelPasteExt : kLabelMergeExt));
  return path;
}

bool FamCopy_Make(HWND owner, FamilyFile** file, int kind, const char* family_path) {
  if (file == nullptr || *file == nullptr || family_path == nullptr || family_path[0] == 0) {
    return false;
  }
  const std::string companion = FamCopy_Path(family_path, kind);
  return DB_CopyFileTo(owner, file, family_path, companion.c_str(), 0);
}

bool FamCopy_ReplaceFile(const char* family_path, int kind) {
  const std::string companion = FamCopy_Path(family_path, kind);
  // One rename over the family file: the folder holds the old file or the restored one at its
  // path at every moment, never neither.
  if (fs()->Rename(companion, family_path) != gvx::storage::FsStatus::kOk) return false;
  // A bare file name has an empty parent path, so the current directory is synced in its place.
  // The sync does not affect the answer, because the rename has already taken effect.
  const std::string dir = std::filesystem::path(family_path).parent_path().string();
  fs()->SyncDir(dir.empty() ? "." : dir);
  return true;
}

bool FamCopy_Restore(FrameDoc* doc, FamilyFile** file, int ask, int kind) {
  const std::string path = doc_path(doc);
  // A null doc gives an empty path and leaves here, so doc can be dereferenced further down.
  if (path.empty() || !exists(FamCopy_Path(path.c_str(), kind))) {
    Error(kErrFamCopyRestore, 0);
    return false;
  }
  HWND frame = doc->owner;
  if (ask && MsgBox_StringId(frame, kMsgFamCopyRestore, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return false;
  }
  // History and view are dropped while their file is still open; the handle is closed only after
  // that.
  History_Destroy(doc);
  if (frame != nullptr) Window_SendMessage(frame, kMsgFrameDropView, 0, 0);
  if (file != nullptr && *file != nullptr) {
    DB_Close(*file);
    *file = nullptr;
  }
  doc->file = nullptr;
  // The rename waits for the close because Windows can refuse to replace a file that is still
  // open.
  const bool replaced = FamCopy_ReplaceFile(path.c_str(), kind);
  // The family file at the path, old or restored, is opened again either way.
  FamilyFile* reopened = DB_OpenPath(path.c_str(), nullptr);
  if (file != nullptr) *file = reopened;
  doc->file = reopened;
  // Without an open file there are no stored records to read, so both current records fall back to
  // 0.
  doc->current_ind = reopened != nullptr ? Prefs_GetCurrentInd(reopened) : 0;
  doc->current_mrg = reopened != nullptr ? Prefs_GetCurrentMrg(reopened) : 0;
  doc->changed = true;
  History_Create(doc);
  // The search of the file replaced ends; the next one runs on the reopened file (the old file
  // is closed, so the search is pointed at the new one before it is reset).
  if (auto* search = static_cast<SearchContext*>(doc->search_context)) {
    search->file = reopened;
    FindDlg_Command(search, nullptr, kFindClose, search->kind, 0);
  }
  // The failure is reported only after document, history and search have been set to the reopened
  // file; returning earlier would leave doc->file null.
  if (!replaced) {
    Error(kErrFamCopyRestore, 0);
    return false;
  }
  if (frame != nullptr) Window_SendMessage(frame, WM_COMMAND, kCmdFamilyPage, 0);
  return true;
}

bool FamCopy_Exists(const char* family_path, int kind) {
  return family_path != nullptr && family_path[0] != 0 && exists(FamCopy_Path(family_path, kind));
}

void FamCopy_Delete(const char* family_path, int kind) {
  if (family_path == nullptr || family_path[0] == 0) return;
  DB_DeleteFile(FamCopy_Path(family_path, kind).c_str());
}

bool FamCopy_FbmExists(FrameDoc* doc) { return FamCopy_Exists(doc_path(doc), kFamCopyMerge); }
bool FamCopy_FbpExists(FrameDoc* doc) { return FamCopy_Exists(doc_path(doc), kFamCopyPaste); }
void FamCopy_DeleteFbm(FrameDoc* doc) { FamCopy_Delete(doc_path(doc), kFamCopyMerge); }
void FamCopy_DeleteFbp(FrameDoc* doc) { FamCopy_Delete(doc_path(doc), kFamCopyPaste); }

// The repair open and the closes in older formats.
#include "app/store/repair_open.h"

#include <cstring>
#include <string>

#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"
#include "app/store/module_hooks.h"
#include "app/store/page_pool.h"
#include "app/store/stg_ref.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/storage/file_system.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Carries a family file through a repair open or writes it out as it closes in an older format.
// DB_OpenRepair either copies the storage, swaps the copy in and opens it normally, or opens the
// file unchecked, repairs its context and may rebuild it from its records. New files are made
// beside the old one and renamed over it only once they are complete and closed. The closing side
// edits the version words in the context image and leaves the writing to DB_CloseAs, which calls
// back into RewriteGeneral for the oldest formats.
constexpr unsigned kAskCopy = 4439;
constexpr unsigned kCaptionCopy = 4440;
constexpr unsigned kMsgCopyFailed = 4441;
constexpr unsigned kCaptionStep = 4442;
constexpr unsigned kAskStep = 4443;
constexpr unsigned kAskStyles = 4444;
constexpr unsigned kCaptionStyles = 4445;
constexpr unsigned kAskRebuild = 4446;
constexpr unsigned kCaptionRebuild = 4447;
constexpr unsigned kMsgReplaceFailed = 4448;
constexpr int kCommonGroup = 2;
constexpr DWORD kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// The after_streams callback receives only the file, so the version reaches it through this
// variable, which must be set before DB_CloseAs is called.
int g_old_version = 0;  // the version DB_CloseAsOldVersion is writing

bool AskYes(const std::string& text, unsigned caption) {
  const std::string title = String_Load(caption);
  return MessageBox(GlobalWnd(), text.c_str(), title.c_str(),
                    MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) == IDYES;
}

bool AskYes(unsigned text, unsigned caption) { return AskYes(String_Load(text), caption); }

void Tell(unsigned text) {
  MessageBox(GlobalWnd(), String_Load(text), Gvx_GetAppName(),
             MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

bool AskStep(int version) {
  // The 16 extra bytes leave room for the version number on top of the longest loaded string.
  char text[kStringBufferSize + 16];
  osprintf(text, sizeof text, String_Load(kAskStep), version);
  return AskYes(text, kCaptionStep);
}

// Puts the new file in the old one's place in one rename; false when it cannot.
bool ReplaceWith(const std::string& made, const char* path) {
  gvx::storage::FileSystem* fs = DB_FileSystem();
  if (fs->Rename(made, path) != gvx::storage::FsStatus::kOk) return false;
  // The directory is synced after the rename so that the new name lasts through a crash; the
  // sync's outcome does not alter the result.
  fs->SyncDir(gvx::storage::DirName(path));
  return true;
}

// Copies the whole compound file at path into a new one beside it; false when any step fails
// (the new file is removed then).
bool CopyStorage(const char* path, const std::string& copy) {
  gvx::storage::FileSystem* fs = DB_FileSystem();
  StgRef<IStorage> from, to;
  HRESULT hr = StgOpenStorageOn(fs, path, STGM_READ | STGM_SHARE_DENY_WRITE, from.out());
  if (SUCCEEDED(hr)) hr = StgCreateDocfileOn(fs, copy.c_str(), kReadWrite, to.out());
  const bool made = SUCCEEDED(hr);
  if (SUCCEEDED(hr)) hr = from->CopyTo(0, nullptr, nullptr, to.get());
  if (SUCCEEDED(hr)) hr = to->Commit(STGC_DEFAULT);
  // Both storages are let go before the removal below or the caller's rename touches the files.
  from.Reset();
  to.Reset();
  if (FAILED(hr) && made) fs->Remove(copy);
  return SUCCEEDED(hr);
}

// Step 2's repairs of the context, after the version table.
void RepairContext(FamilyFile* file, int found, int style_flag) {
  const StoreModuleHooks& hooks = Store_Hooks();
  unsigned char* g = DB_Image(file);
  Le_Put16(g, kGdOpenedVersion.offset, static_cast<std::uint16_t>(found));
  if (hooks.Style_ResetAll) hooks.Style_ResetAll(file, 1);
  // The question comes before the hook test, so it is asked even when no style hook is installed.
  if (AskYes(kAskStyles, kCaptionStyles) && hooks.Style_InitDefaults) {
    hooks.Style_InitDefaults(file, found, 1, style_flag);
  }
  std::memmove(g + kGdObjectIdSaved.offset, g + kGdObjectId.offset, kGdObjectId.size);
  Le_Put32(g, kGdObjectReused.offset, 0);
  Le_Put32(g, kGdObjectPendingHead.offset, 0);
  if (hooks.Group_ClearFlags) hooks.Group_ClearFlags(file, kCommonGroup);
  DB_SetChanged(file);
  DB_Commit(file);
}

// Step 3: every individual copied into a new file, which then takes the old one's place.
FamilyFile* Rebuild(FamilyFile* file, const char* path, int* version_out) {
  const std::string made = Repair_NewPath(path);
  FamilyFile* target = nullptr;
  ErrorFrame frame;
  // Each pointer is nulled as soon as its file is closed, so the failure path abandons only what
  // is still open. The new file is closed first, and the old one is not given up until that has
  // succeeded.
  const ErrorCode code = frame.Run([&] {
    target = DB_CreateDefault(made.c_str());
    Store_Hooks().CopyRec_CopyAllRecords(file, target);
    DB_Close(target);
    target = nullptr;
    DB_Close(file);
    file = nullptr;
  });
  if (code != 0) {
    ErrorClear();
    if (target != nullptr) DB_CloseAbandon(target);
    DB_FileSystem()->Remove(made);
    if (file != nullptr) DB_CloseAbandon(file);
    // The clean-up ran with the error cleared; the same code is now set again and passed on to the
    // caller's frame.
    ErrorSet(code);
    ErrorLongJmp(code);
  }
  if (!ReplaceWith(made, path)) {
    Tell(kMsgReplaceFailed);
    return nullptr;
  }
  return DB_OpenPath(path, version_out);
}

// Writes GENERAL.DB again in the size and form of the older version, once the streams are
// closed.
void RewriteGeneral(FamilyFile* file) {
  const int version = g_old_version;
  FamilyFileRuntime* rt = Runtime(file);
  if (version <= 28) Stream_Destroy(file, DB_StreamName(kPageSourceIndex), 0);
  Stream_Destroy(file, DB_StreamName(kPageGeneral), 0);
  IStream* general = Stream_Create(file, DB_StreamName(kPageGeneral));
  unsigned char* g = DB_Image(file);
  Le_Put16(g, kGdFormatRevision.offset, version <= 28 ? 3 : 4);
  Le_Put16(g, kGdReserved6.offset, 0);
  Le_Put16(g, kGdVersion.offset, static_cast<std::uint16_t>(version));
  // The image is shared by all versions, so fields the older format lacks are zeroed: for 28,
  // everything from byte 3988 to kGeneralDbSize.
  const std::uint32_t cleared_from = version <= 28 ? 3988 : 4962;
  std::memset(g + cleared_from, 0, kGeneralDbSize - cleared_from);
  rt->streams[kPageGeneral] = general;
  // Releases the stream and empties its slot on leaving the function, after the commit below has
  // used it.
  struct Release {
    FamilyFileRuntime* rt;
    ~Release() {
      if (rt->streams[kPageGeneral]) rt->streams[kPageGeneral]->Release();
      rt->streams[kPageGeneral] = nullptr;
    }
  } release{rt};
  Cache_WriteContext(file);
  const HRESULT hr = general->Commit(STGC_OVERWRITE);
  if (FAILED(hr) && hr != STG_E_ACCESSDENIED) {
    rt->flags |= kFlagCommitting;
    DB_ReportStorageError(file, hr, 0);
  }
}

}  // namespace

// A path ending in "FTW" gives one ending in "FTZ"; an empty path stays empty, and one already
// ending in "Z" comes back unchanged.
std::string Repair_NewPath(const char* path) {
  std::string made = path;
  if (!made.empty()) made.back() = 'Z';
  return made;
}

FamilyFile* DB_OpenRepair(const char* path, int* version_out, int style_flag) {
  if (AskYes(kAskCopy, kCaptionCopy)) {
    const std::string made = Repair_NewPath(path);
    // An unchanged name would make source and target the same file, so it counts as a failure
    // before anything is copied. The removal below skips that case too, as it would delete the
    // user's own file.
    if (made == path || !CopyStorage(path, made) || !ReplaceWith(made, path)) {
      if (made != path) DB_FileSystem()->Remove(made);
      Tell(kMsgCopyFailed);
      return nullptr;
    }
    return DB_OpenPath(path, version_out);
  }
  int found = 0;
  FamilyFile* file = DB_OpenUnchecked(path, &found, AskStep);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (version_out) *version_out = found;
    RepairContext(file, found, style_flag);
  });
  if (code != 0) {
    ErrorClear();
    DB_CloseAbandon(file);
    ErrorSet(code);
    ErrorLongJmp(code);
  }
  // The hook is tested first, so no rebuild is offered without it. Rebuild closes this file
  // itself, which is why DB_FinishOpen runs only when it is declined.
  if (Store_Hooks().CopyRec_CopyAllRecords && AskYes(kAskRebuild, kCaptionRebuild)) {
    return Rebuild(file, path, version_out);
  }
  DB_FinishOpen(file);
  return file;
}

// The formats below 34 keep citations in their five-field form (an open widens them again).
static void NarrowCitations(FamilyFile* file, int version) {
  const auto narrow = Store_Hooks().Citation_NarrowAll;
  if (version <= 33 && narrow != nullptr) narrow(file);
}

void DB_CloseAsVersion(FamilyFile* file, int version) {
  if (file == nullptr) return;
  NarrowCitations(file, version);
  if (version >= 30 && version <= 35) {
    unsigned char* g = DB_Image(file);
    // Version 33, for example, is stored with revision 33 - 25 = 8.
    Le_Put16(g, kGdFormatRevision.offset, static_cast<std::uint16_t>(version - 25));
    Le_Put16(g, kGdReserved6.offset, 0);
    Le_Put16(g, kGdVersion.offset, static_cast<std::uint16_t>(version));
    DB_SetChanged(file);
  }
  DB_CloseVariant how;
  how.remove_temp_files = false;
  DB_CloseAs(file, how);
}

void DB_CloseAsOldVersion(FamilyFile* file, int version) {
  if (file == nullptr) return;
  if (version >= 30) {
    DB_CloseAsVersion(file, version);
    return;
  }
  // Narrowing needs the file still open, so it precedes the close; versions from 30 on have
  // already returned and are not narrowed twice.
  NarrowCitations(file, version);
  // A request for 25 is written as 28, while 29 stays 29.
  g_old_version = version <= 28 ? 28 : 29;
  DB_CloseVariant how;
  how.remove_temp_files = false;
  how.drop_ks_report = false;
  how.reset_paged_file = false;
  how.after_streams = RewriteGeneral;
  DB_CloseAs(file, how);
}

// Creating, opening, upgrading and closing family files; the header accessors.
#include "app/store/family_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/store/attachment.h"
#include "app/store/block_compressed.h"
#include "app/store/family_file_internal.h"
#include "app/store/module_hooks.h"
#include "app/store/object_store.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "app/store/paged_table.h"
#include "app/store/progress.h"
#include "app/store/repair_open.h"
#include "app/store/scratch_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/nls.h"
#include "wrapper/error.h"
#include "wrapper/error_place.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

// Written into new files by DB_Create, and the fallback for the first accepted class when parsing
// its text fails.
const CLSID kFamilyFileClass = {
    0x00025700, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// Indexed by page kind, as are the first versions below; the order of both tables must follow the
// kind constants.
constexpr const char16_t* kStreamNames[kStreamKinds] = {
    u"IND.DB",     u"AUX.DB",   u"GENERAL.DB",   u"NAME.NDX",     u"BIRTH.NDX",
    u"SOURCE.NDX", u"EXTRA.DB", u"SPILLINDEX.B", u"SPILLLIST.DB",
};
// The file version from which a stream exists. GENERAL.DB has 0 because it holds the version
// itself and must be opened before the version is known. SOURCE.NDX has 29: older files get it
// from step 28 of Upgrade.
constexpr int kStreamFirstVersions[kStreamKinds] = {1, 1, 0, 1, 1, 29, 1, 1, 1};

constexpr DWORD kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadStorage = STGM_READ | STGM_SHARE_DENY_WRITE;
// Streams inside a storage are opened for exclusive use even for reading, as structured storage
// requires; sharing between readers is settled at the root.
constexpr DWORD kReadStream = STGM_READ | STGM_SHARE_EXCLUSIVE;

// String ids of the store's texts.
constexpr unsigned kMsgUncleanClose = 4213;
constexpr unsigned kMsgFileInfo = 4215;
constexpr unsigned kMsgJournalSetAside = 4216;
constexpr unsigned kCaptionCheck = 4438;
constexpr unsigned kStringsMatchA = 15750;
constexpr unsigned kStringsMatchB = 15751;
constexpr int kLabelOptions = 401;

// Null stands for the POSIX file system, which DB_FileSystem then supplies.
gvx::storage::FileSystem* g_file_system = nullptr;
// Filled by DB_InitModule, which therefore has to run before OpenStorage compares a file's class
// with them.
CLSID g_accepted_classes[2] = {};

// Modules may leave a hook unset, and the call is then skipped. The hook's result is dropped, so
// callers that need an answer test and call the hook themselves.
template <typename Hook, typename... Args>
void CallHook(Hook hook, Args... args) {
  if (hook) hook(args...);
}

unsigned char* Image(FamilyFile* file) { return DB_Image(file); }

// The upper-cased first letter of a drive path minus 64 (A = 1); 0 for paths without one.
std::uint16_t DriveOf(const char* path) {
  if (path == nullptr || path[0] == 0 || path[1] != ':') return 0;
  char c = path[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // For "c:\x" the letter becomes C, 67 - 64 = 3. Other first characters before a colon give 0.
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint16_t>(c - 64) : 0;
}

int StringsMatch() {
  const std::string a = String_Load(kStringsMatchA);
  const std::string b = String_Load(kStringsMatchB);
  // The locale layer answers -1, 0 or 1 (not the system call's 1-3).
  return Locale_StringCompare(Locale_Id(), 0, a.c_str(), -1, b.c_str(), -1) == 0;
}

void WriteBanner(unsigned char* g) {
  // Clearing the whole field first leaves zeros behind the banner, whatever its length.
  std::memset(g + kGdBanner.offset, 0, kGdBanner.size);
  for (std::size_t i = 0; kBanner[i] != 0; ++i) {
    // The banner is stored as 16-bit little-endian units, so each 8-bit character widens to two
    // bytes, the second being 0.
    Le_Put16(g, kGdBanner.offset + 2 * i, static_cast<std::uint8_t>(kBanner[i]));
  }
}

// Every character of the built-in banner except its digits must be the file's.
bool BannerMatches(const unsigned char* g) {
  for (std::size_t i = 0; kBanner[i] != 0; ++i) {
    const char c = kBanner[i];
    if (c >= '0' && c <= '9') continue;
    if (Le_Get16(g, kGdBanner.offset + 2 * i) != static_cast<std::uint8_t>(c)) return false;
  }
  return true;
}

// DB_Create and open_file call this, so the saved field starts out equal to the current object
// identifier.
void CopyObjectIdToSaved(unsigned char* g) {
  std::memmove(g + kGdObjectIdSaved.offset, g + kGdObjectId.offset, kGdObjectId.size);
}

// A new context: three pinned pool pages, zero-filled, with its run-time part set up.
FamilyFile* NewContext(const char* path, bool read_only) {
  // The context is itself made of pool rows, and the FamilyFile pointer is an address inside them.
  // That is why Cache_RowOfAddress can lead back from a file to its rows, and why these rows must
  // stay pinned while the file is open.
  const int row = Cache_AllocRows(int(kContextPages), nullptr, 0, 1, kPageGeneral, 1);
  FamilyFile* file = Pool_ContextOf(row);
  // The run-time part is built in place behind the stored part, in the same pages, so both live
  // and go together.
  FamilyFileRuntime* rt = new (DB_Image(file) + kRuntimeOffset) FamilyFileRuntime{};
  rt->mode = kModeClean;
  // While the opening flag is up, DB_ReportStorageError picks the codes meant for opening, and a
  // close without commit leaves the mode alone.
  rt->flags = kFlagOpening | (read_only ? kFlagReadOnly : 0);
  rt->mark_word = 0xFFFFFFFFu;
  for (std::int16_t& entry : rt->mark_pages) entry = -1;
  // The text is copied, so the caller's path need not outlive the call.
  rt->path = Runtime_CopyText(path);
  return file;
}

void ResetRuntime(FamilyFile* file) {
  const StoreModuleHooks& hooks = Store_Hooks();
  CallHook(hooks.NameIndex_ForgetCursor, file);
  CallHook(hooks.BirthIndex_ForgetCursor, file);
  Cache_ResetKind9(file, 0);
  FamilyFileRuntime* rt = Runtime(file);
  // The pointers are overwritten without a release, so this has to run before the first stream is
  // opened. The root storage is not touched, which lets the open routines call it after
  // OpenStorage.
  for (IStream*& stream : rt->streams) stream = nullptr;
  Txn_ForgetSpill(file);
  CallHook(hooks.Search_InitCharMap, file);
  rt->deleted_head = 0;
}

void AllocWorkBuffers(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  for (unsigned char*& buffer : rt->work) {
    // Fills empty slots alone, so a second call keeps the buffers already there.
    if (buffer == nullptr) {
      buffer = static_cast<unsigned char*>(Huge_Alloc(kWorkBufferSize + 8, kErrHeapExhausted));
    }
  }
}

void FreeWorkBuffers(FamilyFile* file) {
  for (unsigned char*& buffer : Runtime(file)->work) {
    void* p = buffer;
    // Empty slots are passed over, so a close after a failed open can run this on a partly filled
    // set.
    if (p) Huge_Free(&p);
    buffer = nullptr;
  }
}

// Style sets: the INI may ask for them to be reset first.
void DB_SetupStyles(FamilyFile* file, int version, int flag) {
  const StoreModuleHooks& hooks = Store_Hooks();
  int reset = 0;
  // The first option wins when both are set. They differ in the argument handed to Style_ResetAll,
  // 1 or 0; either way Style_InitDefaults learns through reset that the styles were cleared.
  if (Ini_GetBool(Label(kLabelOptions), "DeleteAllStyles", 0)) {
    CallHook(hooks.Style_ResetAll, file, 1);
    reset = 1;
  } else if (Ini_GetBool(Label(kLabelOptions), "DeleteStyles", 0)) {
    CallHook(hooks.Style_ResetAll, file, 0);
    reset = 1;
  }
  CallHook(hooks.Style_InitDefaults, file, version, reset, flag);
}

void ClearStyleEntriesAbove49(unsigned char* g) {
  // Entries are four bytes each, so entry 50 starts at byte 200 of the table.
  for (int e = 50; e < kStyleSetEntries; ++e) Le_Put32(g, kGdStyleSets.offset + 4 * e, 0);
}

// The last genealogy report format (word 116) follows the stored report format code (word 118):
// 33 gives 42, 34 gives 43, anything else 41.
void DeriveReportFormat(unsigned char* prefs) {
  // The word is derived anew by step 28 and by open_file, so a value stored in word 116 does not
  // survive an ordinary open.
  const std::uint16_t code = Le_Get16(prefs, kPrefWord118);
  Le_Put16(prefs, kPrefWord116, code == 33 ? 42 : code == 34 ? 43 : 41);
}

IStream* CreateStreamNew(FamilyFile* file, const char16_t* name) {
  IStream* stream = nullptr;
  // The mode carries no flag to replace an existing stream, so a leftover of the same name has to
  // be destroyed first, as DB_OpenStreams does for scratch streams.
  DB_StorageRetry(
      file, [&] { return Runtime(file)->root->CreateStream(name, kReadWrite, 0, 0, &stream); });
  return stream;
}

IStream* OpenKeptStream(FamilyFile* file, const char16_t* name) {
  const DWORD mode = DB_IsReadOnly(file) ? kReadStream : kReadWrite;
  IStream* stream = nullptr;
  // For streams the file must have: a missing one goes through the storage error path, where
  // Stream_Open would answer null.
  DB_StorageRetry(file,
                  [&] { return Runtime(file)->root->OpenStream(name, nullptr, mode, 0, &stream); });
  return stream;
}

// The root storage: read-only files shared with readers, others exclusively; a storage whose
// class is neither accepted class is refused.
void OpenStorage(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  // The option belongs to the program's settings, not to the file, so it applies to whichever file
  // is opened while it is set.
  if (Ini_GetBool(Label(kLabelOptions), "FileIsBlockCompressed", 0)) {
    // The block-compressed layer cannot take writes: such a file is always read-only.
    ILockBytes* bytes = nullptr;
    CreateMyILockBytes(rt->path, &bytes);
    if (bytes == nullptr) Error(kErrDbBlockLayer, 0);
    rt->lock_bytes = bytes;
    rt->block_compressed |= 1;
    // Read-only is decided here after the context was made, so later code must ask DB_IsReadOnly
    // and not rely on what the caller of the open requested.
    rt->flags |= kFlagReadOnly;
    DB_StorageRetry(file, [&] {
      return StgOpenStorageOnILockBytes(bytes, nullptr, kReadStorage, nullptr, 0, &rt->root);
    });
  } else {
    const DWORD mode = DB_IsReadOnly(file) ? kReadStorage : kReadWrite;
    std::string set_aside;
    const HRESULT hr = DB_StorageRetry(file, [&] {
      return StgOpenStorageOn(DB_FileSystem(), rt->path, mode, &rt->root, &set_aside);
    });
    // This is a success code: the storage is open and the open goes on after the message.
    if (hr == STG_S_JOURNALSETASIDE) {
      // The journal beside the file was another file's: the user learns where it went.
      char text[kStringBufferSize + kMaxPath];
      osprintf(text, sizeof text, String_Load(kMsgJournalSetAside), set_aside.c_str());
      MessageBox(GlobalWnd(), text, Gvx_GetAppName(), MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
    }
  }
  STATSTG stat;
  // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed.
  DB_StorageRetry(file, [&] { return rt->root->Stat(&stat, STATFLAG_NONAME); });
  // The second accepted class is normally the null class, so a storage that carries no class
  // passes too.
  if (!(stat.clsid == g_accepted_classes[0]) && !(stat.clsid == g_accepted_classes[1])) {
    Error(kErrDbNotFamilyFile, 0);
  }
}

bool PathRefusesWrites(const char* path) {
  std::unique_ptr<gvx::storage::File> probe;
  const gvx::storage::FsStatus st =
      DB_FileSystem()->Open(path, gvx::storage::OpenAccess::kReadWrite,
                            gvx::storage::OpenDisposition::kOpenExisting, &probe);
  // Access denied is the one answer that makes a file read-only. A missing file gives false here,
  // and the open that follows reports it. The probe handle closes when the function returns.
  return st == gvx::storage::FsStatus::kAccessDenied;
}

// The secondary scratch file of a read-only file: a family file of its own in the program's
// temporary folder, whose scratch streams the read-only file borrows. Its name stays reserved
// and locked as long as the secondary exists, so that no other reader, in this program or
// another, is given the same name, and no clean-up takes it for one a killed run left.
void SetupSecondary(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  // A file has at most one secondary, so a repeated call, as on a reopen, keeps the existing one.
  if (rt->secondary != nullptr) return;
  ScratchName name = ScratchFile_Reserve();
  // DB_Create asks for no replacement of an existing file, so whatever bears the reserved name
  // goes first.
  DB_FileSystem()->Remove(name.path);
  FamilyFile* secondary = nullptr;
  ErrorFrame frame;
  // The error is caught here so that the reserved name can be released before it travels on.
  const ErrorCode code = frame.Run([&] { secondary = DB_CreateDefault(name.path.c_str()); });
  if (code != 0) {
    ScratchFile_Release(&name);
    ErrorLongJmp(code);
  }
  Runtime(secondary)->secondary_path = Runtime_CopyText(name.path.c_str());
  // Stored one higher than its value, so a held value of 0 becomes 1; EndSecondary takes the one
  // off again.
  Runtime(secondary)->secondary_held = name.held + 1;
  rt->secondary = secondary;
  for (int kind = kPageExtra; kind <= int(kPageSpillList); ++kind) {
    rt->streams[kind] = Runtime(secondary)->streams[kind];
    // Both files release their stream pointers when they close, so the borrower needs a reference
    // of its own.
    rt->streams[kind]->AddRef();
  }
}

// The rows of the version table that have a step routine.
constexpr bool HasStepRoutine(unsigned version) {
  // Must name the same versions as the cases in Upgrade. A case absent here would run without the
  // question being asked.
  return version == 18 || version == 24 || version == 25 || version == 28 || version == 31;
}

// Applies the version table from the file's version on and runs each row's step; with ask, a
// step routine runs only when ask(the row's version) agrees (the repair open's question).
void Upgrade(FamilyFile* file, int found, bool (*ask)(int version) = nullptr) {
  const StoreModuleHooks& hooks = Store_Hooks();
  unsigned char* g = Image(file);
  // Follows the length of the stored part as it grows, so that each move covers exactly the bytes
  // in use at that point.
  std::uint32_t size = GeneralDb_SizeOfVersion(static_cast<unsigned>(found));
  for (const VersionStep& step : kVersionSteps) {
    // A row leads from its version to the next, so the row equal to the file's version still
    // applies: a file of version 25 skips 24 and starts with 25.
    if (int(step.version) < found) continue;
    if (step.insert_length != 0) {
      // With a size of 100 and 8 bytes inserted at 60, bytes 60 to 99 move to 68 to 107, bytes 60
      // to 67 become 0 and the size becomes 108. The ranges overlap, hence memmove.
      std::memmove(g + step.insert_offset + step.insert_length, g + step.insert_offset,
                   size - step.insert_offset);
      std::memset(g + step.insert_offset, 0, step.insert_length);
      size += step.insert_length;
    }
    // The question comes after the insertion. Declining a step skips its routine, but the layout
    // still advances, because the later rows' offsets depend on it.
    if (ask != nullptr && HasStepRoutine(step.version) && !ask(int(step.version))) continue;
    switch (step.version) {
      case 18:
        Attch_UpgradeAll(file);
        break;
      case 24:
        // Renaming the object streams writes to the storage: a file opened read-only keeps its
        // old names (its upgrade is in memory only).
        if (!DB_IsReadOnly(file)) ObjStore_UpgradeNames(file);
        break;
      case 25:
        CallHook(hooks.Ind_UpgradeFlagWord, file);
        CallHook(hooks.Mrg_UpgradeAll, file);
        break;
      case 28: {
        // The preference record and the style table moved down in front of the new space.
        std::memmove(g + kGdPrefs.offset, g + 6004, 712);
        // Has to follow the move, since it clears the record's old place together with the rest of
        // the stored part.
        std::memset(g + 6004, 0, kGeneralDbSize - 6004);
        Le_Put32(g, kGdGroupList.offset, 0);
        Le_Put32(g, kGdGroupWord.offset, 0);
        FamilyFileRuntime* rt = Runtime(file);
        // A read-only file cannot get a new stream, so it borrows the secondary's. That secondary
        // exists by now, because the first DB_OpenStreams pass of a read-only file sets it up.
        if (DB_IsReadOnly(file)) {
          rt->streams[kPageSourceIndex] = Runtime(rt->secondary)->streams[kPageSourceIndex];
          rt->streams[kPageSourceIndex]->AddRef();
        } else if (rt->streams[kPageSourceIndex] == nullptr) {
          rt->streams[kPageSourceIndex] = CreateStreamNew(file, kStreamNames[kPageSourceIndex]);
        }
        std::memset(g + kGdStyleRevert.offset, 0, 50);
        Le_Put32(g, kGdBookViewSnapshot.offset, 0);
        DeriveReportFormat(g + kGdPrefs.offset);
        break;
      }
      case 31:
        // Without a preference record there is nothing to add names to; open_file builds the
        // record after the upgrade in that case.
        if (Le_Get32(g, kGdPrefHeaderBlock.offset) != 0) {
          CallHook(hooks.FactLabel_CreateCache, file);
          CallHook(hooks.Prefs_AddMissingFactNames, file);
        }
        Le_Put32(g, kGdStyleRevertRecord.offset, 0);
        Le_Put16(g, kGdStyleRevertSet.offset, 0);
        // Entries from 50 up move down by 50 where they are set: a set entry 53 replaces entry 3
        // and becomes 0, while an empty 53 leaves entry 3 as it was.
        for (int e = 50; e < kStyleSetEntries; ++e) {
          const std::uint32_t v = Le_Get32(g, kGdStyleSets.offset + 4 * e);
          if (v == 0) continue;
          Le_Put32(g, kGdStyleSets.offset + 4 * (e - 50), v);
          Le_Put32(g, kGdStyleSets.offset + 4 * e, 0);
        }
        break;
      default:
        break;
    }
  }
  // Written after the steps, so their routines still see the old version through DB_GetVersion.
  Le_Put16(g, kGdVersion.offset, kCurrentVersion);
}

// Upgrade adds up the insertions as it goes, which works only if the rows form an unbroken chain
// ending at kGeneralDbSize. Checking this at compile time makes a wrong row stop the build before
// it can shift a file's fields.
constexpr bool VersionTableConsistent() {
  std::uint32_t size = kVersionSteps[0].size;
  for (const VersionStep& step : kVersionSteps) {
    if (step.size != size) return false;
    size += step.insert_length;
  }
  return size == kGeneralDbSize;
}
static_assert(VersionTableConsistent(), "each row's insertion leads to the next row's size");

// Releases the storage of the file: commits (unless abandoning a failed create or open) and
// destroys the scratch streams of a writable file.
void CloseStorage(FamilyFile* file, bool abandon, const DB_CloseVariant& how = {}) {
  const StoreModuleHooks& hooks = Store_Hooks();
  FamilyFileRuntime* rt = Runtime(file);
  CallHook(hooks.Obj_CloseFile, file);
  CallHook(hooks.Books_CloseFile, file);
  if (how.drop_ks_report) CallHook(hooks.KsReport_Drop, file);
  const bool read_only = DB_IsReadOnly(file);
  // A commit that failed and could not return the file to its last commit leaves the storage
  // holding half of a step: it must not be committed now.
  abandon = abandon || (rt->flags & kFlagCommitting) != 0;
  {
    ProgressLevel progress(0, 90, 4202);
    // Changes are saved when no error is pending and the close is not an abandoned one; the flush
    // comes after the commit.
    if (ErrorGet() == 0 && !abandon) {
      DB_Commit(file);
      Cache_FlushFile(file);
    } else if ((rt->flags & (kFlagOpening | kFlagCommitting)) == 0) {
      // Without a commit the changes are given up, so the file no longer counts as changed. During
      // an opening or a failed commit the mode stays as it was.
      rt->mode = kModeClean;
    }
  }
  for (int kind = 0; kind < kStreamKinds; ++kind) {
    IStream*& stream = rt->streams[kind];
    if (stream == nullptr) continue;
    if (!read_only && !abandon) {
      const HRESULT hr = stream->Commit(STGC_OVERWRITE | STGC_ONLYIFCURRENT);
      // A failing scratch stream is of no consequence, as it is destroyed below, and access denied
      // is let pass. Other failures are tried again without the condition that the stream be
      // current.
      if (FAILED(hr) && !PageKind_IsScratch(kind) && hr != STG_E_ACCESSDENIED) {
        // The flag stays up if the retry raises or an error was already pending. A later
        // CloseStorage then sees it and abandons the storage.
        rt->flags |= kFlagCommitting;
        if (ErrorGet() == 0) {
          DB_StorageRetry(file, [&] { return stream->Commit(STGC_OVERWRITE); });
          rt->flags &= ~kFlagCommitting;
        }
      }
    }
    stream->Release();
    stream = nullptr;
    // The scratch streams must be gone after a proper close: finding one at the next open is how
    // DB_OpenStreams recognises an unclean one. With an error pending the destruction is quiet, so
    // that it raises no second error.
    if (PageKind_IsScratch(kind) && !read_only && !abandon) {
      Stream_Destroy(file, kStreamNames[kind], ErrorGet() != 0);
    }
  }
  // Runs when the streams are released but the root is still open, so what it changes in the
  // storage goes in with the root's commit below.
  if (how.after_streams && rt->root != nullptr && !read_only && !abandon) how.after_streams(file);
  if (rt->root != nullptr) {
    if (!read_only && !abandon) {
      // Comes after the scratch streams were destroyed, so that their removal becomes part of the
      // committed file.
      const HRESULT hr = rt->root->Commit(STGC_OVERWRITE);
      if (FAILED(hr)) {
        rt->flags |= kFlagCommitting;
        if (ErrorGet() == 0) {
          DB_StorageRetry(file, [&] { return rt->root->Commit(STGC_OVERWRITE); });
          rt->flags &= ~kFlagCommitting;
        }
      }
    }
    rt->root->Release();
    rt->root = nullptr;
  }
  // The byte layer goes after the root storage, which reads through it.
  if (rt->block_compressed & 1) {
    LockBytes_Release(rt->lock_bytes);
    rt->lock_bytes = nullptr;
    rt->block_compressed &= ~1u;
  }
}

void CloseFile(FamilyFile* file, bool abandon, const DB_CloseVariant& how = {});

// Runs one part of a close; the first error is kept and the close goes on.
template <typename Work>
void CloseStep(ErrorCode* first, Work&& work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  // Later errors are dropped in favour of the first, which CloseFile raises once the clean-up is
  // complete.
  if (code != 0 && *first == 0) *first = code;
}

void EndSecondary(FamilyFile* secondary) {
  ScratchName name;
  // The name and the lock are copied out first, because closing the secondary frees the text and
  // drops the context they are stored in.
  name.path = Runtime(secondary)->secondary_path ? Runtime(secondary)->secondary_path : "";
  name.held = Runtime(secondary)->secondary_held - 1;
  // The secondary holds scratch data alone, so it is closed without a commit. Its name is released
  // afterwards and so stays reserved until the file is closed.
  CloseFile(secondary, true);
  ScratchFile_Release(&name);
}

void CloseFile(FamilyFile* file, bool abandon, const DB_CloseVariant& how) {
  const StoreModuleHooks& hooks = Store_Hooks();
  FamilyFileRuntime* rt = Runtime(file);
  // Remembered before the clean-up, to tell an error the caller already had from one that arises
  // here.
  const ErrorCode pending_before = ErrorGet();
  ErrorCode first = 0;
  {
    ProgressLevel progress(0, 100, 0);
    FreeWorkBuffers(file);
    if (rt->temp_pattern != nullptr && how.remove_temp_files) {
      char folder[kMaxPath];
      File_TempDirPath(folder, 0);
      File_RemoveFiles(folder, rt->temp_pattern);
      Runtime_FreeText(&rt->temp_pattern);
    }
    CloseStep(&first, [&] {
      CallHook(hooks.FactMap_Delete, file);
      CallHook(hooks.FactLabel_FreeCache, file);
      CallHook(hooks.FastField_SaveLists, file);
    });
    Stream_DropKept(file);
    CloseStep(&first, [&] { CloseStorage(file, abandon, how); });
    // However the storage ended, nothing of it stays open.
    for (IStream*& stream : rt->streams) {
      // After a CloseStorage that ran to its end the pointers are null and nothing happens. After
      // one that raised halfway, this releases what it left.
      if (stream) stream->Release();
      stream = nullptr;
    }
    if (rt->root) rt->root->Release();
    rt->root = nullptr;
    Txn_ForgetSpill(file);  // the spill went with the scratch streams
    CloseStep(&first, [&] {
      CallHook(hooks.NameIndex_FreeMarks, file);
      CallHook(hooks.BirthIndex_FreeMarks, file);
      CallHook(hooks.PedWalk_FreeHash, file);
      ObjStore_Close(file);
      CallHook(hooks.Style_FlushCache, file);
      CallHook(hooks.Group_FreeArrays, file);
      CallHook(hooks.Ind_FreeMarkIndex, file);
      CallHook(hooks.KsList_ClearFileBuffer, file);
      CallHook(hooks.KsFile_FreeCache, file);
    });
    // Comes after the loop that released the borrowed scratch streams. The field is cleared before
    // the close, so the file no longer points at a secondary that is going away.
    if (rt->secondary != nullptr) {
      FamilyFile* secondary = rt->secondary;
      rt->secondary = nullptr;
      CloseStep(&first, [&] { EndSecondary(secondary); });
    }
    Runtime_FreeText(&rt->path);
    Runtime_FreeText(&rt->secondary_path);
    Runtime_FreeText(&rt->object_temp_path);
    // The context and rt lie in the file's own pool rows, so the texts are freed before this, and
    // neither may be used after it.
    Cache_DropFile(file);
    if (how.reset_paged_file) PagedFile_InvalidateAll();
  }
  // An error the caller already had is the caller's to pass on; a new one goes on from here.
  if (first != 0 && pending_before == 0) ErrorLongJmp(first);
}

// Asks whether to go on with a file that was not closed properly; Cancel raises 534.
void AskUncleanClose() {
  const int answer = MessageBox(GlobalWnd(), String_Load(kMsgUncleanClose), Gvx_GetAppName(),
                                MB_OKCANCEL | MB_TASKMODAL | MB_ICONEXCLAMATION);
  // Closing the box in another way counts as Cancel, since OK alone goes on.
  if (answer != IDOK) Error(kErrDbUncleanCancelled, 0);
}

}  // namespace

// The copy comes from malloc and is to be released with Runtime_FreeText. Null stays null, which
// lets optional texts pass through.
char* Runtime_CopyText(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy == nullptr) Error(kErrHeapExhausted, 1);
  std::memcpy(copy, text, n);
  return copy;
}

void Runtime_FreeText(char** text) {
  std::free(*text);
  *text = nullptr;
}

const char16_t* DB_StreamName(int kind) {
  return kind >= 0 && kind < kStreamKinds ? kStreamNames[kind] : nullptr;
}
int DB_StreamFirstVersion(int kind) {
  return kind >= 0 && kind < kStreamKinds ? kStreamFirstVersions[kind] : 0;
}

// The pointer is stored without taking ownership, so the object has to outlive its use here. Null
// brings back the POSIX file system.
void DB_SetFileSystem(gvx::storage::FileSystem* fs) { g_file_system = fs; }
gvx::storage::FileSystem* DB_FileSystem() {
  return g_file_system ? g_file_system : gvx::storage::PosixFileSystem();
}

void DB_InitModule() {
  if (FAILED(CLSIDFromString("{00025700-0000-0000-C000-000000000046}", &g_accepted_classes[0]))) {
    g_accepted_classes[0] = kFamilyFileClass;
  }
  // The second accepted class is parsed from a template that is no class id at all, so it
  // stays the null class: files without a class are accepted.
  CLSIDFromString("{000257xx-0000-0000-C000-000000000046}", &g_accepted_classes[1]);
  Cache_Init();
}

void DB_TermModule() { Cache_FreePool(); }

bool DB_OpenStreams(FamilyFile* file, int version) {
  FamilyFileRuntime* rt = Runtime(file);
  const bool read_only = DB_IsReadOnly(file);
  // Done in the version 0 pass, so the borrowed scratch streams are in place before the second
  // pass skips them.
  if (read_only && version == 0) SetupSecondary(file);
  bool unclean = false;
  for (int kind = 0; kind < kStreamKinds; ++kind) {
    const int first = kStreamFirstVersions[kind];
    // Version 0 selects GENERAL.DB alone, from which the caller then reads the version. The second
    // call passes that version and takes the others that exist by then: version 28 leaves out
    // SOURCE.NDX, whose first version is 29.
    if (version == 0 ? first != 0 : (first == 0 || first > version)) continue;
    if (!PageKind_IsScratch(kind)) {
      if (rt->streams[kind] == nullptr)
        rt->streams[kind] = OpenKeptStream(file, kStreamNames[kind]);
      continue;
    }
    if (read_only) continue;  // borrowed from the secondary file
    const HRESULT hr = Stream_Destroy(file, kStreamNames[kind], 0);
    // Success means a scratch stream was still there, which a proper close would have removed. The
    // user is asked once, however many are found; Cancel raises an error and ends the open.
    if (hr == S_OK && !unclean) {
      AskUncleanClose();
      unclean = true;
    }
    // Created anew, so a writable file starts with empty scratch streams.
    rt->streams[kind] = CreateStreamNew(file, kStreamNames[kind]);
  }
  return unclean;
}

void DB_ReopenAtLastCommit(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  CallHook(Store_Hooks().Obj_CloseFile, file);
  for (IStream*& stream : rt->streams) {
    if (stream) stream->Release();
    stream = nullptr;
  }
  if (rt->root) rt->root->Release();  // without a commit: the transaction rolls back
  rt->root = nullptr;
  // The context rows are kept, because file and rt point into them; their stored part is read
  // again further down.
  const int context = Cache_RowOfAddress(file);
  for (int r = 0; r < g_pool.size; ++r) {
    const CacheRow& row = g_pool.rows[r];
    if (row.owner != file || (r >= context && r < context + int(kContextPages))) continue;
    // Rows of these two kinds survive the return to the last commit; the file's other rows outside
    // the context are freed.
    if (row.kind == kPageMark || row.kind == kPagePoolMemory) continue;
    Cache_FreeRow(r);
  }
  Txn_ForgetSpill(file);
  rt->mode = kModeClean;
  // The old root had to be released first, as a writable storage is opened for exclusive use.
  OpenStorage(file);
  for (int kind = 0; kind < kStreamKinds; ++kind) {
    const int first = kStreamFirstVersions[kind];
    if (first > DB_GetVersion(file)) continue;
    if (!PageKind_IsScratch(kind)) {
      rt->streams[kind] = OpenKeptStream(file, kStreamNames[kind]);
    } else {
      Stream_Destroy(file, kStreamNames[kind], 0);
      rt->streams[kind] = CreateStreamNew(file, kStreamNames[kind]);
    }
  }
  // Needs GENERAL.DB open, so it follows the loop. The context then equals the file, which is why
  // the dirty flags are taken off next.
  Cache_ReadContext(context);
  for (int i = 0; i < int(kContextPages); ++i) g_pool.rows[context + i].flags &= ~kRowDirty;
  rt->flags &= ~(kFlagCommitting | kFlagUndoneSinceCommit);
  // What the modules remember of the state that was rolled back would point into it.
  Txn_ForgetCaches(file);
  CallHook(Store_Hooks().Style_FlushCache, file);
  // Comes last with the other caches, when the streams and the context again show the committed
  // state.
  PagedFile_InvalidateAll();
}

void DB_CloseStorage(FamilyFile* file) {
  // Commits and releases the storage but keeps the context, so that DB_ReopenStorage can attach
  // the same FamilyFile again.
  CloseStorage(file, false);
  // The spilled pages were in the scratch streams that have just gone.
  Txn_ForgetSpill(file);
}

void DB_ReopenStorage(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  OpenStorage(file);
  // The same two passes as a first open. The context is not read again, so the version comes from
  // the one in memory.
  DB_OpenStreams(file, 0);
  DB_OpenStreams(file, DB_GetVersion(file));
  // A read-only file borrows its scratch streams from the secondary file again.
  if (DB_IsReadOnly(file) && rt->secondary != nullptr) {
    for (int kind = kPageExtra; kind <= int(kPageSpillList); ++kind) {
      // Slots already filled are left alone, so no extra reference is taken on a stream.
      if (rt->streams[kind] != nullptr) continue;
      rt->streams[kind] = Runtime(rt->secondary)->streams[kind];
      rt->streams[kind]->AddRef();
    }
  }
}

void DB_CloseAbandon(FamilyFile* file) {
  // Nothing is committed: the file on disk stays at its last commit.
  if (file != nullptr) CloseFile(file, true);
}

void DB_CloseAs(FamilyFile* file, const DB_CloseVariant& how) {
  if (file != nullptr) CloseFile(file, false, how);
}

FamilyFile* DB_Create(const char* path, int full, int version, int flag) {
  const StoreModuleHooks& hooks = Store_Hooks();
  FamilyFile* file = nullptr;
  bool created = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    file = NewContext(path, false);
    FamilyFileRuntime* rt = Runtime(file);
    ResetRuntime(file);
    unsigned char* g = Image(file);
    Le_Put32(g, kGdReserved0.offset, 0);
    Le_Put16(g, kGdReserved10.offset, 0);
    Le_Put16(g, kGdFormatRevision.offset, kCurrentFormatRevision);
    Le_Put16(g, kGdReserved6.offset, 0);
    // The header gets the current version whatever the caller passed; the version argument only
    // chooses which defaults are filled in below.
    Le_Put16(g, kGdVersion.offset, kCurrentVersion);
    WriteBanner(g);
    Le_Put16(g, kGdReserved612.offset, 0);
    Le_Put16(g, kGdReserved614.offset, 0);
    rt->strings_match = StringsMatch();
    std::memset(g + kGdIndLimit.offset, 0, 24);
    Le_Put16(g, kGdObjectIdWrap.offset, 0);
    Le_Put32(g, kGdObjectIdSequence.offset, 1);
    Le_Put32(g, kGdObjectLimit.offset, 0);
    Le_Put16(g, kGdObjectLimit.offset + 4, 0);
    Le_Put16(g, kGdObjectChunkCount.offset, 0);
    Le_Put32(g, kGdObjectReuseHead.offset, 0);
    rt->drive = DriveOf(path);
    DB_StorageRetry(
        file, [&] { return StgCreateDocfileOn(DB_FileSystem(), path, kReadWrite, &rt->root); });
    // Set once the storage exists. The failure path removes the file only then, so a file that was
    // already at this path and made the creation fail is not deleted.
    created = true;
    // The class that OpenStorage later checks before it accepts the file.
    DB_StorageRetry(file, [&] { return rt->root->SetClass(kFamilyFileClass); });
    for (int kind = 0; kind < kStreamKinds; ++kind) {
      // A new file gets its scratch streams too, as a writable file has them for as long as it is
      // open.
      rt->streams[kind] = CreateStreamNew(file, kStreamNames[kind]);
    }
    CopyObjectIdToSaved(g);
    Le_Put32(g, kGdObjectReused.offset, 0);
    Le_Put32(g, kGdObjectPendingHead.offset, 0);
    ObjStore_CreateChunks(file);
    ObjStore_Preallocate(file);
    CallHook(hooks.NameIndex_Init, file);
    CallHook(hooks.BirthIndex_Init, file);
    CallHook(hooks.FactMap_Create, file);
    CallHook(hooks.FactLabel_CreateCache, file);
    // Without full the file lacks the common groups, the preference record, the labels and the
    // style sets, and no first book is made.
    if (full) {
      CallHook(hooks.Group_CreateCommon, file);
      if (version > 29) {
        if (hooks.Prefs_CreateRecord206) {
          Le_Put32(g, kGdPrefHeaderBlock.offset, hooks.Prefs_CreateRecord206(file));
        }
        CallHook(hooks.Prefs_InitLabels, file);
      }
      DB_SetupStyles(file, version, flag);
      if (version <= 31) ClearStyleEntriesAbove49(g);
    }
    CallHook(hooks.Prefs_InitFromIntl, file);
    if (full && version > 28) CallHook(hooks.Books_EnsureFirst, file);
    AllocWorkBuffers(file);
    // The new file is committed whole, whatever the modules above wrote into it.
    DB_SetChanged(file);
    DB_Commit(file);
    // Cleared after the commit, so storage errors up to there are still reported as errors of
    // opening.
    rt->flags &= ~kFlagOpening;
    CallHook(hooks.FastField_LoadLists, file);
  });
  if (code != 0) {
    // The abandoning close releases the storage first, so that the unfinished file can then be
    // removed.
    if (file != nullptr) CloseFile(file, true);
    if (created) DB_FileSystem()->Remove(path);
    ErrorLongJmp(code);
  }
  return file;
}

FamilyFile* DB_CreateDefault(const char* path) { return DB_Create(path, 1, kCurrentVersion, 0); }

namespace {
FamilyFile* open_file(const char* path, int* version_out, int style_flag, bool read_only);
}  // namespace

FamilyFile* DB_Open(const char* path, int* version_out, int style_flag) {
  // A file that refuses writing is opened read-only and not turned away.
  return open_file(path, version_out, style_flag, PathRefusesWrites(path));
}

FamilyFile* DB_OpenReadOnly(const char* path, int* version_out) {
  return open_file(path, version_out, 0, true);
}

namespace {
FamilyFile* open_file(const char* path, int* version_out, int style_flag, bool read_only) {
  const StoreModuleHooks& hooks = Store_Hooks();
  if (Ini_GetBool(Label(kLabelOptions), "OpenDashNine", 0)) {
    // The option is switched off before the repair starts, so it holds for one open and a repair
    // that fails is not repeated at the next.
    Ini_PutString(Label(kLabelOptions), "OpenDashNine", "FALSE");
    return DB_OpenRepair(path, version_out, style_flag);
  }
  FamilyFile* file = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    file = NewContext(path, read_only);
    FamilyFileRuntime* rt = Runtime(file);
    OpenStorage(file);
    // The storage is open from here on, so a "not found" now concerns a stream and gets the other
    // error code.
    rt->flags &= ~kFlagOpening;
    ResetRuntime(file);
    bool unclean = DB_OpenStreams(file, 0);
    // Possible only after the first pass, which opened GENERAL.DB; the version is read from this
    // context.
    Cache_ReadContext(Cache_RowOfAddress(file));
    unsigned char* g = Image(file);
    // What the file holds, to tell afterwards whether the open changed its stored part.
    std::string as_read(reinterpret_cast<const char*>(g), kGeneralDbSize);
    const int found = DB_GetVersion(file);
    // The version is judged before the streams of that version are looked for, so that a file
    // of an unknown format is refused as such.
    if (GeneralDb_VersionTooNew(static_cast<unsigned>(found))) Error(kErrDbTooNew, 0);
    if (GeneralDb_VersionTooOld(static_cast<unsigned>(found))) Error(kErrDbTooOld, 0);
    // The call stands on the left on purpose: with unclean first, a true value would skip it and
    // leave the streams unopened.
    unclean = DB_OpenStreams(file, found) || unclean;
    if (version_out) *version_out = found;
    Upgrade(file, found);
    // Upgrade has overwritten the version field, so the version found is kept in a field of its
    // own.
    Le_Put16(g, kGdOpenedVersion.offset, static_cast<std::uint16_t>(found));
    // Zero means the file has no preference record yet. The label cache comes first, then the
    // record, then the labels that go into it.
    if (Le_Get32(g, kGdPrefHeaderBlock.offset) == 0) {
      CallHook(hooks.FactLabel_CreateCache, file);
      if (hooks.Prefs_CreateRecord206) {
        Le_Put32(g, kGdPrefHeaderBlock.offset, hooks.Prefs_CreateRecord206(file));
      }
      CallHook(hooks.Prefs_InitLabels, file);
      CallHook(hooks.Book_CheckTreeItems, file);
    }
    if (hooks.Style_GetValue) hooks.Style_GetValue(file, 0, kStyleKeyMarker30);
    unsigned char* prefs = g + kGdPrefs.offset;
    // Bit 0x4000 is cleared at each ordinary open, through the module when it is there and
    // directly otherwise. Bit 0x8000 and the bytes below are reset without the module.
    if (hooks.Prefs_SetFlag4000) {
      hooks.Prefs_SetFlag4000(file, 0);
    } else {
      Le_Put16(prefs, kPrefWord156, Le_Get16(prefs, kPrefWord156) & ~0x4000);
    }
    Le_Put16(prefs, kPrefWord156, Le_Get16(prefs, kPrefWord156) & ~0x8000);
    prefs[kPrefByte113] &= 1;
    prefs[kPrefByte114] = 0;
    prefs[kPrefByte115] = 0;
    DeriveReportFormat(prefs);
    if (Le_Get16(g, kGdReserved614.offset) != 0) Error(kErrDbReserved, 0);
    // The digits are left out of the comparison. Like the reserved word, the banner is judged
    // ahead of this routine's first DB_Commit.
    if (!BannerMatches(g)) Error(kErrDbBanner, 0);
    rt->drive = DriveOf(path);
    CopyObjectIdToSaved(g);
    Le_Put32(g, kGdObjectReused.offset, 0);
    Le_Put32(g, kGdObjectPendingHead.offset, 0);
    CallHook(hooks.Group_CreateCommon, file);
    DB_SetupStyles(file, found, style_flag);
    // A non-zero answer makes the name index be rebuilt, since its order depends on the locale.
    if (hooks.Prefs_CheckLocaleSupport && hooks.Prefs_CheckLocaleSupport(file, found)) {
      CallHook(hooks.NameIndex_RebuildAll, file);
    }
    CallHook(hooks.Prefs_UpgradePass1, file);
    CallHook(hooks.Prefs_UpgradePass2, file);
    if (unclean) {
      const std::uint16_t repairs = Le_Get16(g, kGdRepairCount.offset);
      // The count stops at 65535 and does not wrap to 0; DB_ShowFileInfo displays it.
      if (repairs != 0xFFFF) Le_Put16(g, kGdRepairCount.offset, repairs + 1);
      CallHook(hooks.Group_ClearFlags, file, 2);
    }
    if (Le_Get32(g, kGdClipNewer.offset) != 0) {
      // Pending changes are committed before the clip slot is pushed, so the two do not share one
      // step.
      DB_Commit(file);
      Attch_PushClipSlot(file, 0u);
    }
    CallHook(hooks.FastField_LoadLists, file);
    CallHook(hooks.Books_EnsureFirst, file);
    AllocWorkBuffers(file);
    // These tests use the version found at the start, since the stored one is already the current
    // version.
    if (found <= 33) CallHook(hooks.SrcImages_RebuildAll, file);
    CallHook(hooks.FactMap_Create, file);
    CallHook(hooks.FactLabel_CreateCache, file);
    CallHook(hooks.Prefs_RepairRecord206, file);
    if (found >= 30 && found <= 33) CallHook(hooks.Prefs_FixDefaultFacts, file);
    CallHook(hooks.KsList_Refresh, file);
    CallHook(hooks.BookView_SetCurrent, file, 0);
    // What the open changed in the stored part (an upgrade above all) is committed now, so that
    // GENERAL.DB always holds the context as of the last commit: an undo reads it back.
    if (std::memcmp(as_read.data(), g, kGeneralDbSize) != 0) DB_SetChanged(file);
    // Returns at once for a read-only file, whose upgrade thus stays in memory.
    DB_Commit(file);
    rt->strings_match = StringsMatch();
  });
  if (code != 0) {
    if (file != nullptr) {
      unsigned char* prefs = Image(file) + kGdPrefs.offset;
      if (Le_Get32(prefs, kPrefWord158) != 0) Le_Put32(prefs, kPrefWord158, 0);
      // The context was made before the failure, so it is closed without a commit; an error raised
      // by NewContext itself leaves file null and nothing to close.
      CloseFile(file, true);
    }
    ErrorLongJmp(code);
  }
  return file;
}

}  // namespace

// An open for repair: it applies no version limits and no banner or reserved-word check, commits
// nothing itself, and lets ask_step decline single step routines. It stops after the upgrade;
// DB_FinishOpen adds the work buffers and caches.
FamilyFile* DB_OpenUnchecked(const char* path, int* found_out, bool (*ask_step)(int version)) {
  FamilyFile* file = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    file = NewContext(path, false);
    OpenStorage(file);
    Runtime(file)->flags &= ~kFlagOpening;
    ResetRuntime(file);
    DB_OpenStreams(file, 0);
    Cache_ReadContext(Cache_RowOfAddress(file));
    const int found = DB_GetVersion(file);
    DB_OpenStreams(file, found);
    if (found_out) *found_out = found;
    Upgrade(file, found, ask_step);
  });
  if (code != 0) {
    if (file != nullptr) CloseFile(file, true);
    ErrorLongJmp(code);
  }
  return file;
}

void DB_FinishOpen(FamilyFile* file) {
  const StoreModuleHooks& hooks = Store_Hooks();
  AllocWorkBuffers(file);
  CallHook(hooks.FactMap_Create, file);
  CallHook(hooks.FactLabel_CreateCache, file);
}

FamilyFile* DB_OpenPath(const char* path, int* version_out) {
  return DB_Open(path, version_out, 0);
}

void DB_Close(FamilyFile* file) {
  if (file == nullptr) return;
  CloseFile(file, false);
}

std::uint16_t DB_GetHeaderWord4(FamilyFile* file) {
  return Le_Get16(Image(file), kGdFormatRevision.offset);
}
std::uint16_t DB_GetHeaderWord6(FamilyFile* file) {
  return Le_Get16(Image(file), kGdReserved6.offset);
}
int DB_GetVersion(FamilyFile* file) { return Le_Get16(Image(file), kGdVersion.offset); }
int DB_GetOpenedVersion(FamilyFile* file) { return Le_Get16(Image(file), kGdOpenedVersion.offset); }
std::uint32_t DB_GetFormatFlags(FamilyFile* file) {
  const int v = DB_GetVersion(file);
  return v <= 16 ? 0x10000u : v == 17 ? 0x10001u : 0x20000u;
}
// The pointer is lent without a reference of its own. It ends with a close, and
// DB_ReopenAtLastCommit replaces it; the same holds for DB_GetStream.
IStorage* DB_GetRootStorage(FamilyFile* file) { return Runtime(file)->root; }
IStream* DB_GetStream(FamilyFile* file, int kind) {
  return kind >= 0 && kind < kStreamKinds ? Runtime(file)->streams[kind] : nullptr;
}
// This and the accessors below hand out addresses inside the context, so they are valid until the
// file is closed. Writing through them changes the stored part without setting the mode;
// DB_SetChanged does that.
unsigned char* DB_GetPrefs(FamilyFile* file) { return Image(file) + kGdPrefs.offset; }
unsigned char* DB_GetStyleSetTable(FamilyFile* file) { return Image(file) + kGdStyleSets.offset; }
unsigned char* DB_GetStyleRevert(FamilyFile* file) { return Image(file) + kGdStyleRevert.offset; }
unsigned char** DB_GetStyleCache(FamilyFile* file) { return Runtime(file)->style_cache; }
KsList** DB_GetKsList(FamilyFile* file) { return &Runtime(file)->ks_list; }
KsCache** DB_GetKsCache(FamilyFile* file) { return &Runtime(file)->ks_cache; }
unsigned char* DB_GetJournalHead(FamilyFile* file) { return Image(file) + kGdJournalHead.offset; }
bool DB_IsReadOnly(FamilyFile* file) {
  // A null file counts as writable.
  return file != nullptr && (Runtime(file)->flags & kFlagReadOnly) != 0;
}
int DB_GetStringsMatch(FamilyFile* file) { return Runtime(file)->strings_match; }
const char* DB_GetTempPattern(FamilyFile* file) { return Runtime(file)->temp_pattern; }
void DB_SetTempPattern(FamilyFile* file, const char* pattern) {
  FamilyFileRuntime* rt = Runtime(file);
  Runtime_FreeText(&rt->temp_pattern);
  rt->temp_pattern = Runtime_CopyText(pattern);
}
std::uint32_t DB_GeneralSize(FamilyFile* file) {
  // Follows the version in the context, so before an upgrade it gives the shorter length of the
  // old layout.
  return GeneralDb_SizeOfVersion(static_cast<unsigned>(DB_GetVersion(file)));
}
const char* DB_GetPath(FamilyFile* file) { return Runtime(file)->path; }

void DB_ShowFileInfo(FamilyFile* file) {
  const unsigned char* g = Image(file);
  char text[kStringBufferSize + 64];
  osprintf(text, sizeof text, String_Load(kMsgFileInfo),
           static_cast<unsigned long>(Le_Get16(g, kGdRepairCount.offset)),
           static_cast<unsigned long>(DB_GetVersion(file)),
           static_cast<unsigned long>(DB_GetOpenedVersion(file)));
  MessageBox(GlobalWnd(), text, Gvx_GetAppName(), MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
}

int DB_ReportStorageError(FamilyFile* file, HRESULT result, int retryable) {
  // Some results mean different things during an open, when the path itself may be wrong, than
  // later, when a stream is missing.
  const bool opening = file != nullptr && (Runtime(file)->flags & kFlagOpening) != 0;
  ErrorCode code = kErrDbStorage;
  // Set for results that a second try cannot mend, such as a wrong parameter; it overrides the
  // caller's wish to allow a retry.
  bool never = false;
  switch (result) {
    case STG_E_INVALIDFUNCTION:
    case STG_E_INVALIDPOINTER:
    case STG_E_INVALIDPARAMETER:
    case STG_E_ABNORMALAPIEXIT:
    case STG_E_UNKNOWN:
    case STG_E_UNIMPLEMENTEDFUNCTION:
    case STG_E_INVALIDFLAG:
      code = kErrDbInternal;
      never = true;
      break;
    case STG_E_FILENOTFOUND:
    case MK_E_CANTOPENFILE:
      code = opening ? kErrDbFileNotFound : kErrDbNotFound;
      // While opening, a missing file may be tried again; once the file is open, a missing element
      // may not.
      never = !opening;
      break;
    case STG_E_PATHNOTFOUND:
      code = opening ? kErrDbPathNotFound : kErrDbNotFound;
      break;
    case STG_E_TOOMANYOPENFILES:
      code = kErrDbTooManyFiles;
      break;
    case STG_E_ACCESSDENIED:
      code = kErrDbAccessDenied;
      break;
    case STG_E_INVALIDHANDLE:
      code = kErrDbBadHandle;
      break;
    case STG_E_INSUFFICIENTMEMORY:
      code = kErrDbNoMemory;
      break;
    case STG_E_NOMOREFILES:
      code = kErrDbNoMoreFiles;
      break;
    case STG_E_DISKISWRITEPROTECTED:
      code = kErrDbWriteProtected;
      break;
    case STG_E_SEEKERROR:
    case STG_E_READFAULT:
      code = kErrDbReadFault;
      break;
    case STG_E_WRITEFAULT:
      code = kErrDbWriteFault;
      break;
    case STG_E_LOCKVIOLATION:
    case STG_E_INUSE:
      code = kErrDbInUse;
      never = true;
      break;
    case STG_E_FILEALREADYEXISTS:
      code = opening ? kErrDbExists : kErrDbStorage;
      break;
    case STG_E_MEDIUMFULL:
      code = kErrDbMediumFull;
      break;
    case STG_E_INVALIDHEADER:
    case STG_E_OLDFORMAT:
      code = kErrDbNotFamilyFile;
      break;
    case STG_E_INVALIDNAME:
      code = opening ? kErrDbNotFamilyFile : kErrDbStorage;
      break;
    case STG_E_OLDDLL:
      code = kErrDbOldDll;
      break;
    case STG_E_SHAREREQUIRED:
      code = kErrDbShareRequired;
      break;
    case STG_E_JOURNALNEEDSWRITE:
      code = kErrDbJournalReadOnly;
      break;
    case MK_E_INVALIDEXTENSION:
      code = kErrDbBadExtension;
      never = true;
      break;
    default:
      break;
  }
  // The box names the family file the error concerns (which disk is full, say).
  ErrorPlace place(file != nullptr ? DB_GetPath(file) : nullptr);
  return Error(code, never ? 0 : retryable);
}

void DB_BadRecord(FamilyFile*, std::uint32_t, int) {
  Error(kErrDbBadRecord, 0);
  // Makes sure control does not come back to the caller, even if Error returns.
  ErrorLongJmp(kErrDbBadRecord);
}

// The answer is the reverse of ok: 0 when the check passed, 1 when it failed. Quiet suppresses the
// box but not the answer.
int DB_ShowCode(int ok, unsigned code, int quiet) {
  if (ok) return 0;
  if (!quiet) {
    char text[32];
    osprintf(text, sizeof text, "%u", code);
    const std::string caption = String_Load(kCaptionCheck);
    MessageBox(GlobalWnd(), text, caption.c_str(), MB_OK | MB_TASKMODAL);
  }
  return 1;
}

std::uint64_t Stream_GetSize(FamilyFile* file, IStream* stream) {
  if (stream == nullptr) return 0;
  STATSTG stat;
  // The size is read from the stream itself, so it includes growth not yet committed through this
  // stream.
  DB_StorageRetry(file, [&] { return stream->Stat(&stat, STATFLAG_NONAME); });
  return stat.cbSize;
}

IStream* Stream_Open(FamilyFile* file, const char16_t* name) {
  const DWORD mode = DB_IsReadOnly(file) ? kReadStream : kReadWrite;
  IStream* stream = nullptr;
  for (;;) {
    const HRESULT hr = Runtime(file)->root->OpenStream(name, nullptr, mode, 0, &stream);
    if (SUCCEEDED(hr)) return stream;
    // A missing or refused stream is an ordinary answer here. Other failures are reported, and
    // when the report returns the open is tried again.
    if (hr == STG_E_FILENOTFOUND || hr == STG_E_ACCESSDENIED) return nullptr;
    DB_ReportStorageError(file, hr, 1);
  }
}

std::uint32_t Stream_ReadStart(FamilyFile* file, const char16_t* name, void* buf, std::uint32_t cb,
                               std::uint64_t* size) {
  for (;;) {
    // Both counts start afresh with each try, so a failed read leaves nothing behind in them.
    ULONG read = 0;
    std::uint64_t whole = 0;
    const HRESULT hr = Stg_ReadStream(Runtime(file)->root, name, buf, cb, &read, &whole);
    if (SUCCEEDED(hr)) {
      // The whole length may exceed cb, which tells the caller that buf holds just the start.
      if (size != nullptr) *size = whole;
      return read;
    }
    if (hr == STG_E_FILENOTFOUND || hr == STG_E_ACCESSDENIED) {
      if (size != nullptr) *size = 0;
      return 0;
    }
    DB_ReportStorageError(file, hr, 1);
  }
}

IStream* Stream_Create(FamilyFile* file, const char16_t* name) {
  return CreateStreamNew(file, name);
}

HRESULT Stream_Destroy(FamilyFile* file, const char16_t* name, int quiet) {
  for (;;) {
    const HRESULT hr = Runtime(file)->root->DestroyElement(name);
    // The result matters to callers: S_OK says that something was there and is gone, which
    // DB_OpenStreams takes as a sign of an unclean close. With quiet set, a failure comes back as
    // a result and is not reported.
    if (SUCCEEDED(hr) || hr == STG_E_FILENOTFOUND || quiet) return hr;
    DB_ReportStorageError(file, hr, 1);
  }
}

void Stream_CommitRelease(FamilyFile* file, IStream** stream) {
  if (*stream == nullptr) return;
  // A read-only file has nothing to commit, but its stream is released all the same.
  if (!DB_IsReadOnly(file)) {
    DB_StorageRetry(file, [&] { return (*stream)->Commit(STGC_OVERWRITE); });
  }
  (*stream)->Release();
  *stream = nullptr;
}

void Storage_DestroyElement(FamilyFile* file, IStorage* storage, const char16_t* name) {
  for (;;) {
    const HRESULT hr = storage->DestroyElement(name);
    // An element that is already absent counts as done.
    if (SUCCEEDED(hr) || hr == STG_E_FILENOTFOUND) return;
    DB_ReportStorageError(file, hr, 1);
  }
}

void DB_PurgeSources(FamilyFile* file) {
  if (Store_Hooks().MasterSource_PurgeUnused) Store_Hooks().MasterSource_PurgeUnused(file);
}

namespace {
LCID FileSortLocale(FamilyFile* file) {
  // The file's own sort locale when the preferences module offers one, otherwise the program's.
  return Store_Hooks().Prefs_GetSortLocale ? Store_Hooks().Prefs_GetSortLocale(file) : Locale_Id();
}
int CompareInFileLocale(const char* a, const char* b, FamilyFile* file, DWORD flags) {
  return Locale_StringCompare(FileSortLocale(file), flags, a, -1, b, -1);
}
}  // namespace

int DB_CompareText(const char* a, const char* b, FamilyFile* file) {
  return CompareInFileLocale(a, b, file, NORM_IGNORECASE);
}
int DB_CompareTextLoose(const char* a, const char* b, FamilyFile* file) {
  // Also ignores accents, so "é" equals "e" here but not in DB_CompareText.
  return CompareInFileLocale(a, b, file, NORM_IGNORECASE | NORM_IGNORENONSPACE);
}

bool DB_TextSortKey(const char* text, FamilyFile* file, std::string* key) {
  key->clear();
  const LCID locale = FileSortLocale(file);
  // The same comparison flag as in DB_CompareText, so comparing two keys byte by byte orders the
  // texts the same way.
  constexpr DWORD kFlags = NORM_IGNORECASE | LCMAP_SORTKEY;
  // The empty text has a key too (texts of ignorable characters alone equal it); the 8-bit
  // mapping refuses an empty source, the wide one takes it NUL-terminated.
  const auto map = [&](char* out, int size) {
    if (*text != '\0') return LCMapString(locale, kFlags, text, -1, out, size);
    return LCMapStringW(locale, kFlags, u"", -1, reinterpret_cast<WCHAR*>(out), size);
  };
  // Most keys fit a few bytes a character: one call; a longer key asks its size first. One more
  // byte than the key lets the wide form's whole characters fit.
  key->resize(std::strlen(text) * 4 + 64);
  // A text of 3 bytes gets 3 * 4 + 64 = 76 bytes for this first try.
  int size = map(key->data(), int(key->size()));
  if (size <= 0) {
    // A null target asks for the size needed. If that fails as well, the text has no key, and the
    // caller gets false with an empty key.
    size = map(nullptr, 0);
    if (size <= 0) return key->clear(), false;
    key->resize(std::size_t(size) + 1);
    // The second call has to fill exactly the size announced; another result is treated as a
    // failure.
    if (map(key->data(), size + 1) != size) return key->clear(), false;
  }
  // Cuts off the spare room, so that keys compare by their own bytes alone.
  key->resize(std::size_t(size));
  return true;
}

std::uint32_t DB_GetMode(FamilyFile* file) { return Runtime(file)->mode; }
void DB_SetChanged(FamilyFile* file) {
  // A change after an undo ends the undone step first, as a page written then does: marked
  // changed as it stands, the file would commit the step's hidden pages and bring it back.
  if (Runtime(file)->mode == kModeUndone) Txn_EndUndone(file);
  Runtime(file)->mode = kModeChanged;
}
bool DB_IsChanged(FamilyFile* file) {
  // An undone file answers false, as its mode is kModeUndone.
  return file != nullptr && Runtime(file)->mode == kModeChanged;
}
// Resets the mode alone; dirty pages and spilled copies stay where they are.
void DB_ClearMode(FamilyFile* file) { Runtime(file)->mode = kModeClean; }

// Whole-file operations: probes, copies through a temporary sibling, plain copies and deletions,
// and file sizes.
#include "app/store/file_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"
#include "app/store/module_hooks.h"
#include "app/store/progress.h"
#include "app/store/stg_ref.h"
#include "platform/storage/file_system.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/error_place.h"
#include "wrapper/files.h"
#include "wrapper/instance.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

using gvx::storage::File;
using gvx::storage::FileSystem;
using gvx::storage::FsStatus;
using gvx::storage::OpenAccess;
using gvx::storage::OpenDisposition;

constexpr unsigned kMsgOverwriteOther = 4212;
constexpr int kLabelCopying = 4203;
constexpr int kTempNames = 50;
// Upper limit for one read and one write in DB_CopyFile, and so also the step in which its
// progress moves.
constexpr std::size_t kCopyBuffer = 61440;
constexpr int kLevelDropped = 5;  // errors up to this level end an operation quietly

}  // namespace

// Statuses without a case of their own share kErrDbStorage. kOk would land there too, so call this
// only with a failed status.
ErrorCode DB_FsErrorCode(FsStatus st) {
  switch (st) {
    case FsStatus::kNotFound:
      return kErrDbNotFound;
    case FsStatus::kAccessDenied:
      return kErrDbAccessDenied;
    case FsStatus::kNoSpace:
      return kErrDbMediumFull;
    case FsStatus::kLocked:
      return kErrFileInUse;
    case FsStatus::kTooManyFiles:
      return kErrDbTooManyFiles;
    default:
      return kErrDbStorage;
  }
}

namespace {

// Runs a file-system call, offering Retry for as long as it fails.
template <typename Call>
void FsRetry(Call&& call) {
  // When Error returns, the user chose Retry and the call runs again from the start, so it must be
  // repeatable. Otherwise Error leaves through the enclosing ErrorFrame, and the code after
  // FsRetry runs only on success.
  for (;;) {
    const FsStatus st = call();
    if (st == FsStatus::kOk) return;
    Error(DB_FsErrorCode(st), 1);
  }
}

// Ends a failed operation: errors of level 5 or below are dropped (false), worse ones go on.
bool DropOrPass(ErrorCode code) {
  if (code == 0) return true;
  if (ErrorLevel(code) <= kLevelDropped) {
    ErrorClear();
    return false;
  }
  ErrorLongJmp(code);
}

bool AskOverwrite(HWND window, const char* target) {
  char text[kStringBufferSize + kMaxPath];
  osprintf(text, sizeof text, String_Load(kMsgOverwriteOther), target);
  return MessageBox(window, text, Gvx_GetAppName(), MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL) ==
         IDYES;
}

// The first of the 50 temporary names that no file holds; 203 when all are taken.
std::string FreeTempName(const char* target) {
  FileSystem* fs = DB_FileSystem();
  for (int n = 0; n < kTempNames; ++n) {
    const std::string name = FileCopy_TempName(target, n);
    // Starts as true so that a name counts as free only when Exists has said so.
    bool exists = true;
    FsRetry([&] { return fs->Exists(name, &exists); });
    if (!exists) return name;
  }
  Error(kErrNoTempName, 0);
  return std::string();
}

// Makes the finished temporary file durable and puts it in the target's place in one rename.
void ReplaceTarget(const std::string& temp, const char* target) {
  FileSystem* fs = DB_FileSystem();
  {
    // The inner scope closes the handle before the rename below. The sync must come first:
    // renaming unsynced data could, after a power cut, leave the target's name on incomplete
    // contents where the old file had been whole.
    std::unique_ptr<File> f;
    FsRetry(
        [&] { return fs->Open(temp, OpenAccess::kReadWrite, OpenDisposition::kOpenExisting, &f); });
    FsRetry([&] { return f->Sync(); });
  }
  // FsRetry does not fit here, because kNotFound means that the temporary file itself is gone.
  // Repeating the rename cannot help then, so that case raises 203 without Retry.
  for (;;) {
    const FsStatus st = fs->Rename(temp, target);
    if (st == FsStatus::kOk) break;
    Error(st == FsStatus::kNotFound ? kErrNoTempName : DB_FsErrorCode(st),
          st == FsStatus::kNotFound ? 0 : 1);
  }
  // The rename is done; a folder that cannot be synced only leaves the old target in place
  // should the power go now, which is no reason to call the copy failed.
  fs->SyncDir(gvx::storage::DirName(target));
}

bool WriteByKind(HWND window, int kind, const char* source, const char* target, void* state) {
  switch (kind) {
    case kWriteCopy:
      WaitBox_SetLabel(kLabelCopying);
      // DB_CopyFile takes the target first, the reverse of the order used here and by the hooks.
      return DB_CopyFile(target, source) == 1;
    case kWriteBackup:
      return Store_Hooks().Backup_Write &&
             Store_Hooks().Backup_Write(window, source, target, state);
    case kWriteRestore:
      return Store_Hooks().Backup_Read && Store_Hooks().Backup_Read(window, source, target, state);
    default:
      return false;
  }
}

}  // namespace

std::string FileCopy_TempName(const char* target, int n) {
  std::string path = target;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  // The dot must lie after the first character of the name itself. With n = 7, "a/b.dat" gives
  // "a/b.007", while "a.b/c" gives "a.b/c.007" because its dot belongs to the folder, and "a/.cfg"
  // gives "a/.cfg.007" because a leading dot starts no extension.
  if (dot != std::string::npos && dot > name_start) {
    path.resize(dot + 1);
  } else {
    path += '.';
  }
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", n % 1000);
  return path + digits;
}

int DB_ProbeFile(const char* path) {
  int result = kProbeFailed;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    for (;;) {
      StgRef<IStorage> storage;
      HRESULT hr =
          StgOpenStorageOn(DB_FileSystem(), path, STGM_READ | STGM_SHARE_DENY_WRITE, storage.out());
      CLSID clsid = CLSID_NULL;
      if (SUCCEEDED(hr)) hr = ReadClassStg(storage.get(), &clsid);
      // Tests for S_OK rather than SUCCEEDED, since S_FALSE is a success code too and is handled
      // below as nothing found.
      if (hr == S_OK) {
        result = clsid == kFamilyFileClass ? kProbeFamilyFile : kProbeOtherClass;
        return;
      }
      switch (hr) {
        case S_FALSE:
        case STG_E_FILENOTFOUND:
        case STG_E_PATHNOTFOUND:
        case MK_E_CANTOPENFILE:
          result = kProbeNothing;
          return;
        // A file whose header or format is not accepted counts as another class, not as nothing,
        // so DB_WriteFileVia asks before overwriting it.
        case STG_E_OLDFORMAT:
        case STG_E_INVALIDHEADER:
        case MK_E_INVALIDEXTENSION:
          result = kProbeOtherClass;
          return;
        case STG_E_INUSE:
        case STG_E_ACCESSDENIED:
        case STG_E_LOCKVIOLATION:
        case STG_E_SHAREVIOLATION:
          Error(kErrFileInUse, 1);
          // This break leaves only the switch. After Retry the loop opens the storage afresh.
          break;
        case STG_E_FILEALREADYEXISTS:
        case STG_E_INVALIDNAME:
          Error(kErrDbStorage, 1);
          break;
        default:
          DB_ReportStorageError(nullptr, hr, 1);
          break;
      }
    }
  });
  // Errors of level 6 and up go on to the caller's frame. Lower ones are cleared and become
  // kProbeFailed, on which DB_WriteFileVia gives up before it has closed or written anything.
  if (code != 0 && ErrorLevel(code) >= 6) ErrorLongJmp(code);
  if (code != 0) ErrorClear();
  return code != 0 ? kProbeFailed : result;
}

bool DB_WriteFileVia(HWND window, FamilyFile** file, const char* source, const char* target, int,
                     void* backup_state, int kind) {
  // With a null or empty target there is no probe, no temporary file and no rename, and the writer
  // receives a null target.
  const bool has_target = target != nullptr && *target != 0;
  if (has_target) {
    const int probe = DB_ProbeFile(target);
    if (probe == kProbeFailed) return false;
    // Only kProbeOtherClass asks. An existing family file is replaced without a question here.
    if (probe == kProbeOtherClass && !AskOverwrite(window, target)) return false;
  }
  FamilyFile* open = file != nullptr ? *file : nullptr;
  bool storage_closed = false;
  bool written = false;
  std::string temp;
  ProgressLevel progress(0, 100, 0);
  ErrorCode pass = 0;
  {
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      if (open != nullptr) {
        ProgressLevel closing(0, 10, 0);
        Paint_Disallow();
        DB_CloseStorage(open);
        // Set only after the close has returned, so that a failure inside DB_CloseStorage can be
        // told from a later one.
        storage_closed = true;
      }
      if (has_target) temp = FreeTempName(target);
      ErrorPlace place(has_target ? target : nullptr);
      ProgressLevel writing(10, 100, 0);
      written =
          WriteByKind(window, kind, source, has_target ? temp.c_str() : nullptr, backup_state);
      if (written && has_target) {
        ReplaceTarget(temp, target);
        // The temporary name is the target's now: there is nothing left to remove.
        temp.clear();
      }
    });
    // A mild error is normally dropped, but not when closing the storage failed: the file's state
    // is then unknown, so even a level 3 error is kept in pass, which leads to DB_CloseAbandon
    // below instead of a reopen.
    if (code != 0 && (ErrorLevel(code) > kLevelDropped || (open != nullptr && !storage_closed))) {
      pass = code;
    }
    // The writer may have succeeded before ReplaceTarget failed, so written can still be true
    // here.
    if (code != 0) written = false;
    ErrorClear();
  }
  // Whatever happened, no temporary file stays behind, and the open file is open again unless
  // the failure was one that closes it.
  bool keep_open = open != nullptr && pass == 0;
  {
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      if (!temp.empty()) DB_DeleteFile(temp.c_str());
      if (keep_open) DB_ReopenStorage(open);
    });
    if (code != 0) {
      // A failed reopen is passed on at whatever level, because the caller cannot be given back an
      // open file. An error already in pass wins over this later one, so the first cause is what
      // gets reported.
      if (ErrorLevel(code) > kLevelDropped || keep_open) pass = pass != 0 ? pass : code;
      keep_open = false;
      written = false;
    }
    ErrorClear();
  }
  // Abandoning runs in a frame of its own whose error is discarded, so it cannot displace the code
  // held in pass. The caller's pointer is then cleared, as the file is no longer usable.
  if (open != nullptr && !keep_open) {
    ErrorFrame frame;
    frame.Run([&] { DB_CloseAbandon(open); });
    ErrorClear();
    *file = nullptr;
  }
  // Balances the Paint_Disallow made before the close. It has to come before the jump below, which
  // would skip it.
  if (open != nullptr) Paint_Allow();
  if (pass != 0) {
    ErrorSet(pass);
    ErrorLongJmp(pass);
  }
  return written;
}

bool DB_CopyFileTo(HWND window, FamilyFile** file, const char* source, const char* target,
                   int ignored) {
  return DB_WriteFileVia(window, file, source, target, ignored, nullptr, kWriteCopy);
}

int DB_CopyFile(const char* target, const char* source) {
  FileSystem* fs = DB_FileSystem();
  // Turns true once the target has been opened. If opening the source fails, a file already at the
  // target is neither emptied nor deleted.
  bool made = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    std::unique_ptr<File> in, out;
    FsRetry(
        [&] { return fs->Open(source, OpenAccess::kRead, OpenDisposition::kOpenExisting, &in); });
    FsRetry([&] {
      return fs->Open(target, OpenAccess::kReadWrite, OpenDisposition::kOpenOrCreate, &out);
    });
    made = true;
    // kOpenOrCreate keeps existing contents, so without this a shorter source would leave the old
    // tail behind. From here on the old target is lost, which is why DB_WriteFileVia passes a
    // temporary name.
    FsRetry([&] { return out->Truncate(0); });
    std::uint64_t size = 0;
    FsRetry([&] { return in->Size(&size); });
    std::vector<unsigned char> buffer(kCopyBuffer);
    // The size is read once, before the loop. For 100000 bytes the reads ask for 61440 and then
    // 38560. A short read is fine, since only the bytes got are written and counted.
    for (std::uint64_t at = 0; at < size;) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBuffer, size - at));
      std::size_t got = 0;
      FsRetry([&] { return in->ReadAt(at, buffer.data(), want, &got); });
      if (got == 0) Error(kErrDbReadFault, 0);  // the source shrank under the copy
      // Retry repeats just the write, with the same offset and buffer, so nothing is read again.
      for (;;) {
        const FsStatus st = out->WriteAt(at, buffer.data(), got);
        if (st == FsStatus::kOk) break;
        ErrorPlace place(target);
        Error(st == FsStatus::kNoSpace ? kErrDbMediumFull : kErrCopyWrite, 1);
      }
      at += got;
      // Progress in thousandths: 61440 of 100000 bytes gives 614. An empty source never enters the
      // loop, so size is not zero in this division.
      WaitBox(static_cast<std::uint32_t>(at * 1000 / size), 1000, 0);
    }
    ErrorPlace place(target);
    FsRetry([&] { return out->Sync(); });
  });
  if (code == 0) return 1;
  ErrorClear();
  // Runs before the error is raised again, so the partial target goes after severe errors as well
  // as dropped ones. The code is kept in a local and set again below, because the deletion uses
  // the error state itself.
  if (made) DB_DeleteFile(target);
  if (ErrorLevel(code) > kLevelDropped) {
    ErrorSet(code);
    ErrorLongJmp(code);
  }
  return 0;
}

void DB_DeleteFile(const char* path) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    for (;;) {
      const FsStatus st = DB_FileSystem()->Remove(path);
      // kNotFound counts as done, so DB_WriteFileVia can delete a temporary name whose file was
      // never created.
      if (st == FsStatus::kOk || st == FsStatus::kNotFound) return;
      Error(DB_FsErrorCode(st), 1);
    }
  });
  DropOrPass(code);
}

std::uint64_t DB_GetFileSize(FamilyFile* file, const char* path, int exact, int* busy) {
  FamilyFileRuntime* rt = Runtime(file);
  if (busy != nullptr) *busy = 1;
  std::uint64_t size = 0;
  // An exact request for a file that is not clean also takes this estimate. Streams totalling 9000
  // with a last measure of 12000 give 12000.
  if (!exact || DB_GetMode(file) != kModeClean) {
    for (int kind = 0; kind < kStreamKinds; ++kind) {
      if (kind != kPageExtra) size += Stream_GetSize(file, rt->streams[kind]);
    }
    size = std::max(size, rt->file_size);
  } else {
    ProgressLevel progress(0, 100, 0);
    Paint_Disallow();
    bool closed = false;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      {
        ProgressLevel closing(0, 80, 0);
        DB_CloseStorage(file);
        closed = true;
      }
      std::unique_ptr<File> f;
      FsRetry([&] {
        return DB_FileSystem()->Open(path, OpenAccess::kRead, OpenDisposition::kOpenExisting, &f);
      });
      FsRetry([&] { return f->Size(&size); });
      // Closes the measuring handle before the storage is opened again on the file.
      f.reset();
      ProgressLevel reopening(81, 100, 0);
      DB_ReopenStorage(file);
      // Cleared only after the reopen succeeds. If it fails, closed stays true and the handler
      // below tries once more.
      closed = false;
      rt->file_size = size;
    });
    Paint_Allow();
    if (code != 0) {
      ErrorClear();
      if (closed) DB_ReopenStorage(file);  // the file stays usable whatever the measure did
      if (busy != nullptr) *busy = 0;
      // Unlike the copy and delete functions, this one does not drop mild errors: they are
      // reported as 508, while worse ones go on with their own code.
      if (ErrorLevel(code) <= kLevelDropped) Error(kErrExactSize, 0);
      ErrorSet(code);
      ErrorLongJmp(code);
    }
  }
  if (busy != nullptr) *busy = 0;
  return size;
}

double DB_SizeToReal(std::uint32_t low, std::uint32_t high) {
  // The factor is 2 to the 32nd, so low 5 and high 1 give 4294967301. Results are exact up to 2 to
  // the 53rd, beyond which a double rounds.
  return static_cast<double>(low) + static_cast<double>(high) * 4294967296.0;
}

// The commit.
//
// Design notes. The family file's storage is one transaction from commit to commit: what the
// commit copies and writes becomes the file's new state only at the root storage's Commit,
// atomically. So the order of a commit is: let the pre-commit writers put their data into pages,
// grow the streams, copy the spilled pages home (newest slot first, truncating SPILLLIST.DB as
// it goes), write the context and the changed pages in ascending order per stream, check the
// count, commit the storage. A failure before the storage's commit leaves the file on disk at
// its last commit; the open file is then returned to that state too (DB_ReopenAtLastCommit):
// the step being committed is lost as a whole, never kept in part.
//
// Invariants after a commit that completes:
//  (1) The mode is 0, no page of a transactional kind is dirty, the spill is empty and both
//      spill streams are empty.
//  (2) GENERAL.DB holds the context's stored part; the file on disk is this state.
//  (3) Flag bits 0 (committing) and 2 (commit held) are clear.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/family_file_internal.h"
#include "app/store/module_hooks.h"
#include "app/store/object_store.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "app/store/progress.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/win/drives.h"
#include "wrapper/error.h"
#include "wrapper/error_place.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kLabelSaving = 4202;

bool IsContextRow(FamilyFile* file, int r) {
  const int first = Cache_RowOfAddress(file);
  return r >= first && r < first + int(kContextPages);
}

std::uint64_t FreeSpaceOf(FamilyFile* file) {
  std::uint64_t free_bytes = 0, total = 0, total_free = 0;
  const char* path = Runtime(file)->path;
  if (path == nullptr || !GetDiskFreeSpaceEx(path, &free_bytes, &total, &total_free)) return 0;
  return free_bytes;
}

// The size each transactional stream's owner says it needs; 0 when the owner is not there.
std::uint64_t OwnerSize(FamilyFile* file, int kind) {
  const StoreModuleHooks& hooks = Store_Hooks();
  std::uint64_t (*size)(FamilyFile*) = nullptr;
  switch (kind) {
    case kPageInd:
      size = hooks.Ind_StoreSize;
      break;
    case kPageAux:
      return Block_GetStreamBytes(file);
    case kPageNameIndex:
      size = hooks.NameIndex_StoreSize;
      break;
    case kPageBirthIndex:
      size = hooks.BirthIndex_StoreSize;
      break;
    case kPageSourceIndex:
      size = hooks.SourceIndex_StoreSize;
      break;
    default:
      break;
  }
  return size ? size(file) : 0;
}

// Writes the pages of one commit; returns how many.
std::uint32_t WritePages(FamilyFile* file, std::uint32_t total, std::uint32_t done) {
  std::vector<int> lists[kStreamKinds];
  std::uint32_t written = 0;
  for (int r = 0; r < g_pool.size; ++r) {
    const CacheRow& row = g_pool.rows[r];
    if (row.owner != file) continue;
    if (row.kind == kPageGeneral) {
      if (IsContextRow(file, r)) {
        Cache_WritePage(r);
        WaitBox(done + ++written, total, 0);
      } else {
        Cache_FreeRow(r);  // a saved copy outside mode 2 has nothing left to restore
      }
      continue;
    }
    if (!row.dirty() || !PageKind_IsTransactional(row.kind)) continue;
    // The committed copy of a redone page goes: after this commit it is stale.
    for (int s = g_pool.heads[Pool_BucketOf(row.kind, row.offset)]; s != g_pool.size;
         s = g_pool.rows[s].hash_next) {
      const CacheRow& twin = g_pool.rows[s];
      if (s != r && twin.owner == file && twin.kind == row.kind && twin.offset == row.offset &&
          !twin.dirty()) {
        Cache_FreeRow(s);
        break;
      }
    }
    lists[row.kind].push_back(r);
  }
  for (int kind : {kPageInd, kPageAux, kPageNameIndex, kPageBirthIndex, kPageSourceIndex}) {
    std::vector<int>& list = lists[kind];
    std::stable_sort(list.begin(), list.end(),
                     [](int a, int b) { return g_pool.rows[a].offset < g_pool.rows[b].offset; });
    for (int r : list) {
      Cache_WritePage(r);
      WaitBox(done + ++written, total, 0);
    }
  }
  return written;
}

// Steps that write: copy the spill home (or discard it), write the pages, commit the storage.
void WriteAndCommit(FamilyFile* file, std::uint32_t total) {
  FamilyFileRuntime* rt = Runtime(file);
  const std::uint32_t mode = rt->mode;
  const std::uint32_t spilled = rt->spill_count;
  if (mode == kModeUndone) {
    Txn_DiscardUndone(file);
  } else {
    rt->flags |= kFlagCommitting;
    Txn_ApplySpill(file, 1, total);
    rt->mode = kModeClean;
    const std::uint32_t written = WritePages(file, total, spilled);
    if (spilled + written != total) Error(kErrDbCommitCount, 0);
  }
  DB_StorageRetry(file, [&] { return rt->root->Commit(STGC_OVERWRITE); });
}

// Marks the pre-commit writers' run for as long as it lasts.
class PreCommitRun {
 public:
  explicit PreCommitRun(FamilyFileRuntime* rt) : rt_(rt) { rt_->flags |= kFlagPreCommit; }
  ~PreCommitRun() { End(); }
  void End() { rt_->flags &= ~kFlagPreCommit; }
  PreCommitRun(const PreCommitRun&) = delete;
  PreCommitRun& operator=(const PreCommitRun&) = delete;

 private:
  FamilyFileRuntime* rt_;
};

}  // namespace

void Txn_DiscardUndone(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  rt->flags &= ~kFlagCommitting;
  Txn_ApplySpill(file, 0, 0);
  rt->mode = kModeClean;
  // The hidden changes and the saved context copy go; the context itself stays.
  for (int r = 0; r < g_pool.size; ++r) {
    const CacheRow& row = g_pool.rows[r];
    if (row.owner == file && row.dirty() && row.kind <= kPageSourceIndex &&
        !IsContextRow(file, r)) {
      Cache_FreeRow(r);
    }
  }
  rt->flags &= ~kFlagUndoneSinceCommit;  // no page has two copies any more
}

void Txn_GrowStream(FamilyFile* file, int kind, std::uint64_t size) {
  IStream* stream = Runtime(file)->streams[kind];
  if (stream == nullptr || size == 0) return;
  size = (size + kPageSize - 1) / kPageSize * kPageSize;
  const std::uint64_t current = Stream_GetSize(file, stream);
  if (current >= size) return;
  for (;;) {
    const HRESULT hr = stream->SetSize(size);
    if (SUCCEEDED(hr)) return;
    if (hr != STG_E_MEDIUMFULL) {
      DB_ReportStorageError(file, hr, 1);
      continue;
    }
    // The disk is full: ask until the growth and a margin beyond the space seen now are free.
    const std::uint64_t needed = FreeSpaceOf(file) + (size - current) + 20000;
    ErrorPlace place(DB_GetPath(file));
    do {
      Error(kErrDbMediumFull, 1);
    } while (FreeSpaceOf(file) < needed);
  }
}

void DB_Commit(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  if (DB_IsReadOnly(file) || (rt->flags & kFlagCommitHeld) != 0) return;
  const StoreModuleHooks& hooks = Store_Hooks();
  // The step ends here however the commit goes: the streams kept for its undo are let go.
  struct DropKept {
    FamilyFile* file;
    ~DropKept() { Stream_DropKept(file); }
  } drop_kept{file};
  unsigned char* g = DB_Image(file);
  const std::uint32_t older = Le_Get32(g, kGdClipOlder.offset);
  if (older != 0) {
    Le_Put32(g, kGdClipOlder.offset, 0);
    if (rt->mode != kModeClean && rt->mode != kModeChanged) DB_Commit(file);
    Attch_Delete(file, older);
  }
  ProgressLevel progress(0, 100, kLabelSaving);
  PreCommitRun pre_commit(rt);
  ObjStore_OnCommit(file);
  if (hooks.KsFile_CompactStream) hooks.KsFile_CompactStream(file);
  if (hooks.Group_SaveAll) hooks.Group_SaveAll(file);
  pre_commit.End();
  if (rt->mode == kModeClean) return;
  std::uint32_t total = 0;
  if (rt->mode != kModeUndone) {
    total = rt->spill_count;
    for (int r = 0; r < g_pool.size; ++r) {
      const CacheRow& row = g_pool.rows[r];
      if (row.owner != file) continue;
      if (IsContextRow(file, r) || (row.dirty() && PageKind_IsTransactional(row.kind))) ++total;
    }
    for (int kind : {kPageInd, kPageAux, kPageNameIndex, kPageBirthIndex, kPageSourceIndex}) {
      Txn_GrowStream(file, kind, OwnerSize(file, kind));
    }
  }
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { WriteAndCommit(file, total); });
  if (code != 0) {
    // The storage's commit did not happen: the file on disk is at its last commit. The open
    // file goes back there too, so that nothing of the half-written step is read or kept.
    ErrorFrame reopen;
    reopen.Run([&] { DB_ReopenAtLastCommit(file); });
    ErrorLongJmp(code);
  }
  rt->flags &= ~(kFlagCommitting | kFlagCommitHeld | kFlagUndoneSinceCommit);
  Pool_CheckInvariants();
}

void DB_CommitGuarded(FamilyFile* file) {
  if (Runtime(file)->spill_count == 0) return;
  ErrorCode code = 0;
  {
    WaitBoxOffScope quiet;
    ErrorFrame frame;
    code = frame.Run([&] { DB_Commit(file); });
  }
  if (code != 0) ErrorLongJmp(code);
}

void DB_SetNoUndo(FamilyFile* file, int on) {
  FamilyFileRuntime* rt = Runtime(file);
  if (on) {
    rt->flags |= kFlagCommitHeld;
  } else {
    rt->flags &= ~kFlagCommitHeld;
  }
}

int DB_GetNoUndo(FamilyFile* file) {
  return (Runtime(file)->flags & kFlagCommitHeld) != 0 ? -1 : 0;
}

bool DB_SpillIsEmpty(FamilyFile* file) { return Runtime(file)->spill_count == 0; }
std::uint32_t DB_SpillCount(FamilyFile* file) { return Runtime(file)->spill_count; }

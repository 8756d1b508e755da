// The page pool: frames, rows, the hash, replacement, and page reads and writes.
#include "app/store/page_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/store/change_count.h"
#include "app/store/family_file_internal.h"
#include "app/store/page_pool_internal.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

PagePool g_pool;

namespace {

// Written touches of transactional pages of any open file (DB_ChangeCount).
std::uint32_t g_change_count = 0;

constexpr std::size_t kWindow = 65536;  // a run of frames never crosses one of these

std::uint16_t NoRow() { return static_cast<std::uint16_t>(g_pool.size); }

// The frames' memory as the system maps it: zero-filled, and made resident page by page as frames
// are first used, so that a large pool costs neither the time to clear it nor the memory of
// frames a session never reaches. The base is rounded up to a window boundary.
void* g_mapping = nullptr;
std::size_t g_mapping_size = 0;

void* MapFrames(std::size_t bytes) {
  const std::size_t size = bytes + kWindow;
  void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  g_mapping = mapping;
  g_mapping_size = size;
  const auto at = reinterpret_cast<std::uintptr_t>(mapping);
  return reinterpret_cast<void*>((at + kWindow - 1) / kWindow * kWindow);
}

// Frames r .. r + n - 1 lie in one 64 KB window of the address space.
bool InOneWindow(int r, int n) {
  const auto first = reinterpret_cast<std::uintptr_t>(Pool_Frame(r));
  const auto last = reinterpret_cast<std::uintptr_t>(Pool_Frame(r + n - 1));
  return (first >> 16) == (last >> 16);
}

bool IsFree(int r) { return g_pool.rows[r].kind == kPageFree; }
bool IsReserved(int r) { return (g_pool.rows[r].flags & kRowReserved) != 0; }

// A dirty row may be evicted unless the spill index is in use; SPILLINDEX.B pages always may.
bool BlockedByGuard(int r, bool allow_spill_index) {
  const CacheRow& row = g_pool.rows[r];
  if (!row.dirty() || g_pool.spill_guard) return false;
  return !(allow_spill_index && row.kind == kPageSpillIndex);
}

bool Pinned(int r) {
  const std::uint32_t kind = g_pool.rows[r].kind;
  return kind == kPageGeneral || kind == kPageMark;
}

// Clears the reserved mark of a run however the emptying ends.
struct RunReservation {
  int first;
  int n;
  RunReservation(int first_row, int count) : first(first_row), n(count) {
    for (int i = 0; i < n; ++i) g_pool.rows[first + i].flags |= kRowReserved;
  }
  ~RunReservation() {
    for (int i = 0; i < n; ++i) g_pool.rows[first + i].flags &= ~kRowReserved;
  }
};

// Takes the free rows of a run off the free list.
void UnlinkFree(int first, int n) {
  for (int r = first; r < first + n; ++r) {
    CacheRow& row = g_pool.rows[r];
    if (row.kind != kPageFree) continue;
    (row.prev_free >= 0 ? g_pool.rows[row.prev_free].next_free : g_pool.free_head) = row.next_free;
    if (row.next_free >= 0) g_pool.rows[row.next_free].prev_free = row.prev_free;
    row.next_free = row.prev_free = -1;
  }
}

void UseOrderRemove(int r) {
  CacheRow& row = g_pool.rows[r];
  if ((row.flags & kRowInUseOrder) == 0) return;
  (row.older >= 0 ? g_pool.rows[row.older].newer : g_pool.oldest) = row.newer;
  (row.newer >= 0 ? g_pool.rows[row.newer].older : g_pool.newest) = row.older;
  row.older = row.newer = -1;
  row.flags &= ~kRowInUseOrder;
}

// The row's stamp is the newest: it goes to the end of the order.
void UseOrderAppend(int r) {
  UseOrderRemove(r);
  CacheRow& row = g_pool.rows[r];
  row.older = g_pool.newest;
  row.newer = -1;
  (g_pool.newest >= 0 ? g_pool.rows[g_pool.newest].newer : g_pool.oldest) = r;
  g_pool.newest = r;
  row.flags |= kRowInUseOrder;
}

// A look-up's touch: a row of the order that is not the newest becomes the newest (what
// UseOrderAppend does, in the steps a row with a newer one needs).
inline void UseOrderTouch(int r) {
  CacheRow* rows = g_pool.rows.data();
  CacheRow& row = rows[r];
  if (row.newer < 0) return;  // the newest already, or not in the order
  (row.older >= 0 ? rows[row.older].newer : g_pool.oldest) = row.newer;
  rows[row.newer].older = row.older;
  row.older = g_pool.newest;
  row.newer = -1;
  rows[g_pool.newest].newer = r;
  g_pool.newest = r;
}

int FindFreeRun(int n, std::uint32_t kind) {
  for (int r = g_pool.free_head; r != -1; r = g_pool.rows[r].next_free) {
    if (r + n > g_pool.size || !InOneWindow(r, n)) continue;
    if ((r == 0 && kind != kPageSpillIndex) || IsReserved(r)) continue;
    bool all = true;
    for (int i = 1; i < n && all; ++i) all = IsFree(r + i) && !IsReserved(r + i);
    if (all) return r;
  }
  return -1;
}

// May row r go for a request of kind?
bool MayGo(int r, std::uint32_t kind) {
  return !Pinned(r) && !IsReserved(r) && !BlockedByGuard(r, true) &&
         (r != 0 || kind == kPageSpillIndex);
}

int FindVictimRun(int n, std::uint32_t kind) {
  if (n == 1) {
    // Oldest first: the first row that may go has the smallest stamp of those that may.
    for (int r = g_pool.oldest; r >= 0; r = g_pool.rows[r].newer) {
      if (MayGo(r, kind)) return r;
    }
    return -1;
  }
  int best = -1;
  std::uint32_t best_stamp = 0;
  for (int r = 0; r + n <= g_pool.size; ++r) {
    if (!InOneWindow(r, n) || !MayGo(r, kind)) continue;
    if (best != -1 && g_pool.rows[r].stamp > best_stamp) continue;
    bool ok = true;
    for (int i = 1; i < n && ok; ++i) {
      ok = !Pinned(r + i) && !IsReserved(r + i) && !BlockedByGuard(r + i, false);
    }
    if (!ok) continue;
    best = r;  // an equal stamp replaces the earlier choice: ties go to the higher row
    best_stamp = g_pool.rows[r].stamp;
  }
  return best;
}

// Writes or spills what the run's rows hold so that they can be relabelled.
void EmptyRun(int first, int n) {
  for (int i = first; i < first + n; ++i) {
    const CacheRow& row = g_pool.rows[i];
    if (row.kind == kPageFree || !row.dirty()) continue;
    if (PageKind_IsTransactional(row.kind)) {
      Cache_SpillPage(i);
    } else {
      Cache_WritePage(i);
    }
  }
}

IStream* StreamOfRow(const CacheRow& row) {
  IStream* stream = row.kind < kStreamKinds ? Runtime(row.owner)->streams[row.kind] : nullptr;
  if (stream == nullptr) Error(kErrDbNoStream, 0);
  return stream;
}

// How many bytes of a page a transfer moves: all of it, except that GENERAL.DB pages stop at
// `limit`.
ULONG TransferSize(const CacheRow& row, std::uint32_t limit) {
  if (row.kind != kPageGeneral) return kPageSize;
  if (row.offset >= limit) return 0;
  return std::min<ULONG>(kPageSize, limit - row.offset);
}

void SeekRow(FamilyFile* file, IStream* stream, std::uint32_t offset) {
  DB_StorageRetry(file, [&] {
    return stream->Seek(static_cast<LARGE_INTEGER>(offset), STREAM_SEEK_SET, nullptr);
  });
}

// The first row holding (offset, file, kind) that the file's mode lets a reader see.
int FindVisible(FamilyFile* file, std::uint32_t offset, std::uint32_t kind, std::uint32_t mode) {
  for (int r = g_pool.heads[Pool_BucketOf(kind, offset)]; r != g_pool.size;
       r = g_pool.rows[r].hash_next) {
    const CacheRow& row = g_pool.rows[r];
    if (row.offset != offset || row.owner != file || row.kind != kind) continue;
    if (kind == kPageSpillIndex || kind == kPageMark) return r;
    const bool visible =
        row.dirty() ? mode != kModeUndone : mode != kModeRedone && mode != kModeMaintenance;
    if (visible) return r;
  }
  return -1;
}

// Reads a page into a row just taken for it; a failed read frees the row again, so that no
// half-read frame stays labelled as the page.
void ReadOrFree(int r) {
  struct Discard {
    int row;
    ~Discard() {
      if (row != -1) Cache_FreeRow(row);
    }
  } discard{r};
  Cache_ReadPage(r);
  discard.row = -1;
}

// The slot of the look-up memory for a page: neighbouring pages of one stream take
// neighbouring slots, and IND.DB and AUX.DB pages of the same number different ones.
std::int32_t& RecentSlot(std::uint32_t kind, std::uint32_t page) {
  return g_pool.recent[((page / kPageSize) ^ (kind * (kPoolRecentRows / 8 + 1))) &
                       (kPoolRecentRows - 1)];
}

void ForgetRecentRows() {
  for (std::int32_t& r : g_pool.recent) r = -1;
}

// The row of a page by the hash, or loaded (Cache_GetPage's steps once its memory missed).
[[gnu::noinline]] int FindOrLoad(FamilyFile* file, std::uint32_t page, std::uint32_t kind);

int FindClean(FamilyFile* file, std::uint32_t offset, std::uint32_t kind) {
  for (int r = g_pool.heads[Pool_BucketOf(kind, offset)]; r != g_pool.size;
       r = g_pool.rows[r].hash_next) {
    const CacheRow& row = g_pool.rows[r];
    if (row.offset == offset && row.owner == file && row.kind == kind && !row.dirty()) return r;
  }
  return -1;
}

}  // namespace

void Pool_Hash(int r) {
  CacheRow& row = g_pool.rows[r];
  const int b = Pool_BucketOf(row.kind, row.offset);
  row.hash_prev = NoRow();
  row.hash_next = g_pool.heads[b];
  if (row.hash_next != NoRow())
    g_pool.rows[row.hash_next].hash_prev = static_cast<std::uint16_t>(r);
  g_pool.heads[b] = static_cast<std::uint16_t>(r);
  row.flags |= kRowHashed;
}

void Pool_Unhash(int r) {
  CacheRow& row = g_pool.rows[r];
  if ((row.flags & kRowHashed) == 0) return;
  const int b = Pool_BucketOf(row.kind, row.offset);
  if (row.hash_prev != NoRow()) {
    g_pool.rows[row.hash_prev].hash_next = row.hash_next;
  } else {
    g_pool.heads[b] = row.hash_next;
  }
  if (row.hash_next != NoRow()) g_pool.rows[row.hash_next].hash_prev = row.hash_prev;
  row.hash_next = row.hash_prev = NoRow();
  row.flags &= ~kRowHashed;
}

void Pool_RescaleStamps() {
  for (CacheRow& row : g_pool.rows) row.stamp >>= 2;
  g_pool.clock >>= 2;
}

bool Cache_AllocPool(int n) {
  Cache_FreePool();
  n = std::clamp(n, kPoolMinFrames, kPoolMaxFrames);
  // The base sits on a window boundary so that the run rule depends only on row numbers.
  const std::size_t bytes =
      (static_cast<std::size_t>(n) * kPageSize + kWindow - 1) / kWindow * kWindow;
  void* block = MapFrames(bytes);
  if (block == nullptr) return false;
  g_pool.base = static_cast<unsigned char*>(block);
  g_pool.size = n;
  g_pool.clock = 0;
  g_pool.spill_guard = true;
  g_pool.rows.assign(n, CacheRow{});
  g_pool.oldest = g_pool.newest = -1;
  for (int b = 0; b < kPoolBuckets; ++b) g_pool.heads[b] = NoRow();
  for (int r = 0; r < n; ++r) {
    CacheRow& row = g_pool.rows[r];
    row.hash_next = row.hash_prev = NoRow();
    row.next_free = r + 1 < n ? r + 1 : -1;
    row.prev_free = r - 1;
  }
  g_pool.free_head = 0;
  ForgetRecentRows();
  ++g_pool.version_epoch;
  return true;
}

void Cache_FreePool() {
  if (g_mapping != nullptr) ::munmap(g_mapping, g_mapping_size);
  g_mapping = nullptr;
  g_mapping_size = 0;
  g_pool.base = nullptr;
  g_pool.rows.clear();
  g_pool.size = 0;
  g_pool.free_head = 0;
  ForgetRecentRows();
  ++g_pool.version_epoch;
}

int Cache_PoolSizeKB() { return g_pool.size * 4; }
int Cache_PoolFrames() { return g_pool.size; }

void Cache_Init() {
  // A quarter of the physical memory; the address space of this system is never the limit.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  const double physical_kb =
      pages > 0 && page_size > 0 ? double(pages) * double(page_size) / 1024 : 65536.0;
  const long default_kb = static_cast<long>(physical_kb * 0.25);
  const std::string section = String_Load(6112);
  const std::string key = String_Load(6113);
  long configured_kb = default_kb;
  if (!section.empty() && !key.empty()) {
    configured_kb = Ini_GetLong(section.c_str(), key.c_str(),
                                static_cast<std::int32_t>(std::min<long>(default_kb, INT32_MAX)));
  }
  for (;;) {
    const long tries[] = {configured_kb * 1024 / long(kPageSize), default_kb / 4, kPoolMinFrames};
    for (long frames : tries) {
      if (Cache_AllocPool(static_cast<int>(std::clamp<long>(frames, 0, kPoolMaxFrames)))) return;
    }
    Error(kErrDbPoolAlloc, 1);
  }
}

int Cache_AllocRows(int n, FamilyFile* file, std::uint32_t offset, int dirty, std::uint32_t kind,
                    int zero) {
  if (n < 1 || n > g_pool.size) Error(kErrDbNoFrame, 0);
  // New changed pages after an undo: the undone step ends before the rows are taken.
  if ((dirty || zero) && file != nullptr && PageKind_IsTransactional(kind)) Txn_EndUndone(file);
  int r = FindFreeRun(n, kind);
  if (r == -1) {
    r = FindVictimRun(n, kind);
    if (r == -1) Error(kErrDbNoFrame, 0);
    RunReservation reserved(r, n);
    EmptyRun(r, n);
  }
  UnlinkFree(r, n);
  FamilyFile* owner = file;
  if (kind == kPageGeneral && owner == nullptr) owner = Pool_ContextOf(r);
  const std::uint32_t step = kind == kPagePoolMemory ? 1 : kPageSize;
  for (int i = 0; i < n; ++i) {
    const int row_index = r + i;
    Pool_Unhash(row_index);
    CacheRow& row = g_pool.rows[row_index];
    row.offset = offset + static_cast<std::uint32_t>(i) * step;
    row.owner = owner;
    row.stamp = g_pool.clock;
    row.kind = kind;
    row.next_free = -1;
    row.flags = (row.flags & kRowInUseOrder) | (dirty ? kRowDirty : 0);
    Pool_Changed(row);
    Pool_Hash(row_index);
    UseOrderAppend(row_index);
    if (zero) std::memset(Cache_PageDataDirty(row_index), 0, kPageSize);
  }
  return r;
}

namespace {

// A change in the undone mode would show the undone step again, and the next commit would store
// what the user undid: the step ends first, as Undo_Begin would have ended it. That commit loads
// pages of its own, so the page is looked up again; returns its row.
[[gnu::noinline]] int EndUndoneBeforeChange(int r) {
  FamilyFile* owner = g_pool.rows[r].owner;
  const std::uint32_t offset = g_pool.rows[r].offset, kind = g_pool.rows[r].kind;
  Txn_EndUndone(owner);
  const CacheRow& now = g_pool.rows[r];
  if (IsFree(r) || now.owner != owner || now.offset != offset || now.kind != kind) {
    r = Cache_GetPage(owner, offset, kind);
  }
  return r;
}

}  // namespace

unsigned char* Cache_PageData(int r, int dirty) {
  assert(r >= 0 && r < g_pool.size && !IsFree(r));
  if (dirty && PageKind_IsTransactional(g_pool.rows[r].kind) &&
      Runtime(g_pool.rows[r].owner)->mode == kModeUndone) {
    r = EndUndoneBeforeChange(r);
  }
  CacheRow& row = g_pool.rows[r];
  if (dirty) {
    if (PageKind_IsTransactional(row.kind)) {
      FamilyFileRuntime* rt = Runtime(row.owner);
      if (rt->mode != kModeMaintenance) rt->mode = kModeChanged;
      ++g_change_count;
    }
    row.flags |= kRowDirty;
    Pool_Changed(row);
  }
  row.stamp = Pool_Tick();
  UseOrderTouch(r);
  return Pool_Frame(r);
}

namespace {

// A clean or changed file that has not been undone since its last commit holds one row per page,
// and a reader sees it whether it is dirty or not: the row the look-up memory names is the one
// the hash would find, if it still carries the page. (Not during a commit, which relabels and
// writes rows.)
bool LooksUpByMemory(const FamilyFileRuntime* rt, std::uint32_t kind) {
  return PageKind_IsTransactional(kind) && (rt->mode == kModeClean || rt->mode == kModeChanged) &&
         (rt->flags & (kFlagUndoneSinceCommit | kFlagCommitting)) == 0;
}

// The row the look-up memory names for the page, -1 when it no longer holds it.
int RememberedRow(FamilyFile* file, std::uint32_t page, std::uint32_t kind) {
  const std::int32_t known = RecentSlot(kind, page);
  if (known < 0 || known >= g_pool.size) return -1;
  const CacheRow& row = g_pool.rows[std::size_t(known)];
  return row.offset == page && row.owner == file && row.kind == kind ? known : -1;
}

}  // namespace

int Cache_GetPage(FamilyFile* file, std::uint32_t offset, std::uint32_t kind) {
  const std::uint32_t page = offset / kPageSize * kPageSize;
  if (!LooksUpByMemory(Runtime(file), kind)) return FindOrLoad(file, page, kind);
  const int known = RememberedRow(file, page, kind);
  return known >= 0 ? known : RecentSlot(kind, page) = FindOrLoad(file, page, kind);
}

namespace {

// A look-up that its memory did not answer: out of line, so that the answered one stays short.
[[gnu::noinline]] unsigned char* GetPageDataByHash(FamilyFile* file, std::uint32_t offset,
                                                   std::uint32_t kind, int dirty) {
  return Cache_PageData(Cache_GetPage(file, offset, kind), dirty);
}

}  // namespace

unsigned char* Cache_GetPageData(FamilyFile* file, std::uint32_t offset, std::uint32_t kind,
                                 int dirty) {
  const std::uint32_t page = offset / kPageSize * kPageSize;
  FamilyFileRuntime* rt = Runtime(file);
  const int r = LooksUpByMemory(rt, kind) ? RememberedRow(file, page, kind) : -1;
  if (r < 0) [[unlikely]] return GetPageDataByHash(file, offset, kind, dirty);
  // Cache_PageData's steps for a transactional page of a clean or changed file.
  CacheRow& row = g_pool.rows[std::size_t(r)];
  if (dirty) {
    rt->mode = kModeChanged;
    ++g_change_count;
    row.flags |= kRowDirty;
    Pool_Changed(row);
  }
  row.stamp = Pool_Tick();
  UseOrderTouch(r);
  return Pool_Frame(r);
}

void Cache_PrefetchPageData(FamilyFile* file, std::uint32_t offset, std::uint32_t kind,
                            std::uint32_t bytes) {
  const std::uint32_t page = offset / kPageSize * kPageSize;
  if (!LooksUpByMemory(Runtime(file), kind)) return;
  const int r = RememberedRow(file, page, kind);
  if (r < 0) return;
  const unsigned char* at = Pool_Frame(r) + (offset - page);
  const unsigned char* const end = at + std::min<std::uint32_t>(bytes, page + kPageSize - offset);
  for (; at < end; at += 64) __builtin_prefetch(at);
}

namespace {

int FindOrLoad(FamilyFile* file, std::uint32_t page, std::uint32_t kind) {
  const FamilyFileRuntime* rt = Runtime(file);
  const std::uint32_t mode =
      rt->mode == kModeChanged && (rt->flags & kFlagUndoneSinceCommit) ? kModeRedone : rt->mode;
  int r = FindVisible(file, page, kind, mode);
  if (r != -1) return r;
  const bool reads_spill = mode == kModeChanged || mode == kModeRedone || mode == kModeMaintenance;
  if (reads_spill && PageKind_IsTransactional(kind)) {
    const std::int32_t slot = Cache_FindSpill(file, page, kind);
    if (slot >= 0) {
      r = Cache_AllocRows(1, file, static_cast<std::uint32_t>(slot) * kPageSize, 1, kPageSpillList,
                          0);
      ReadOrFree(r);
      Pool_Unhash(r);
      g_pool.rows[r].offset = page;
      g_pool.rows[r].kind = kind;
      Pool_Changed(g_pool.rows[r]);
      Pool_Hash(r);
      return r;
    }
  }
  if (mode == kModeRedone || mode == kModeMaintenance) {
    r = FindClean(file, page, kind);
    if (r != -1) return r;
  }
  IStream* stream = kind < kStreamKinds ? Runtime(file)->streams[kind] : nullptr;
  if (stream == nullptr) Error(kErrDbNoStream, 0);
  const std::uint64_t size = Stream_GetSize(file, stream);
  // A page past the stream's end is a new zero page, changed (the stream grows at commit).
  if (page >= size) return Cache_AllocRows(1, file, page, 0, kind, 1);
  r = Cache_AllocRows(1, file, page, 0, kind, 0);
  ReadOrFree(r);
  return r;
}

}  // namespace

int Cache_FindRun(FamilyFile* file, std::uint32_t offset, std::uint32_t kind, int n) {
  const std::uint32_t step = kind == kPagePoolMemory ? 1 : kPageSize;
  for (int r = g_pool.heads[Pool_BucketOf(kind, offset)]; r != g_pool.size;
       r = g_pool.rows[r].hash_next) {
    const CacheRow& row = g_pool.rows[r];
    if (row.offset != offset || row.owner != file || row.kind != kind) continue;
    if (r + n > g_pool.size) return -1;
    for (int i = 1; i < n; ++i) {
      const CacheRow& next = g_pool.rows[r + i];
      if (next.owner != file || next.kind != kind ||
          next.offset != offset + static_cast<std::uint32_t>(i) * step) {
        return -1;
      }
    }
    return r;
  }
  return -1;
}

void Cache_ReadPage(int r) {
  CacheRow& row = g_pool.rows[r];
  FamilyFile* file = row.owner;
  IStream* stream = StreamOfRow(row);
  const ULONG want = TransferSize(row, kGeneralDbSize);
  if (want == 0) return;
  unsigned char* frame = Pool_Frame(r);
  // The frame's bytes change, however the read ends.
  struct Changed {
    CacheRow& row;
    ~Changed() { Pool_Changed(row); }
  } changed{row};
  for (;;) {
    SeekRow(file, stream, row.offset);
    ULONG got = 0;
    DB_StorageRetry(file, [&] { return stream->Read(frame, want, &got); });
    if (got == want) return;
    // GENERAL.DB of an older version is shorter: it may end exactly at its version's size.
    if (row.kind == kPageGeneral && row.offset + got >= 10 &&
        row.offset + got == GeneralDb_SizeOfVersion(Le_Get16(DB_Image(file), kGdVersion.offset))) {
      return;
    }
    DB_ReportStorageError(file, S_OK, 1);
  }
}

void Cache_WritePage(int r) {
  CacheRow& row = g_pool.rows[r];
  FamilyFile* file = row.owner;
  IStream* stream = StreamOfRow(row);
  const ULONG want = TransferSize(row, GeneralDb_SizeOfVersion(DB_GetVersion(file)));
  if (want > 0) {
    const unsigned char* frame = Pool_Frame(r);
    for (;;) {
      SeekRow(file, stream, row.offset);
      ULONG put = 0;
      DB_StorageRetry(file, [&] { return stream->Write(frame, want, &put); });
      if (put == want) break;
      DB_ReportStorageError(file, S_OK, 1);
    }
  }
  row.flags &= ~kRowDirty;
}

void Cache_ReadContext(int r) {
  Cache_ReadPage(r);
  const std::uint32_t size = GeneralDb_SizeOfVersion(DB_GetVersion(g_pool.rows[r].owner));
  for (std::uint32_t i = 1; i < kContextPages && i * kPageSize < size; ++i) {
    Cache_ReadPage(r + static_cast<int>(i));
  }
}

void Cache_WriteContext(FamilyFile* file) {
  // The context's own rows, never a saved copy of them.
  const int r = Cache_RowOfAddress(file);
  const std::uint32_t size = GeneralDb_SizeOfVersion(DB_GetVersion(file));
  for (std::uint32_t i = 0; i < kContextPages && i * kPageSize < size; ++i) {
    Cache_WritePage(r + static_cast<int>(i));
  }
}

void Cache_FlushFile(FamilyFile* file) {
  if (DB_IsReadOnly(file)) return;
  for (int r = 0; r < g_pool.size; ++r) {
    const CacheRow& row = g_pool.rows[r];
    if (row.owner == file && row.dirty() && row.kind != kPageMark && row.kind != kPageFree) {
      Cache_WritePage(r);
    }
    WaitBox(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g_pool.size), 0);
  }
}

void Cache_FreeRow(int r) {
  Pool_Unhash(r);
  UseOrderRemove(r);
  CacheRow& row = g_pool.rows[r];
  row.kind = kPageFree;
  row.owner = nullptr;
  row.offset = 0;
  Pool_Changed(row);
  row.flags = 0;
  row.stamp = 0;  // free frames are the first choice of a victim run
  row.next_free = g_pool.free_head;
  row.prev_free = -1;
  if (g_pool.free_head >= 0) g_pool.rows[g_pool.free_head].prev_free = r;
  g_pool.free_head = r;
}

void Cache_DropFile(FamilyFile* file) {
  // The context's own rows go last: the others are found through it.
  const int context = Cache_RowOfAddress(file);
  for (int r = 0; r < g_pool.size; ++r) {
    if (g_pool.rows[r].owner == file && (r < context || r >= context + int(kContextPages))) {
      Cache_FreeRow(r);
    }
  }
  for (int i = int(kContextPages) - 1; i >= 0; --i) Cache_FreeRow(context + i);
  Pool_CheckInvariants();
}

void Cache_DropKind(FamilyFile* file, std::uint32_t kind) {
  for (int r = 0; r < g_pool.size; ++r) {
    if (g_pool.rows[r].owner == file && g_pool.rows[r].kind == kind) Cache_FreeRow(r);
  }
}

unsigned char* Cache_NextRowOfKind(FamilyFile* file, std::uint32_t kind, int* pos,
                                   std::uint32_t* offset) {
  for (int r = *pos + 1; r < g_pool.size; ++r) {
    const CacheRow& row = g_pool.rows[r];
    if (row.owner == file && row.kind == kind) {
      *pos = r;
      if (offset) *offset = row.offset;
      return Pool_Frame(r);
    }
  }
  *pos = -1;
  return nullptr;
}

int Cache_RowOfAddress(const void* address) {
  const auto* p = static_cast<const unsigned char*>(address);
  if (g_pool.base == nullptr || p < g_pool.base ||
      p >= g_pool.base + static_cast<std::size_t>(g_pool.size) * kPageSize) {
    return -1;
  }
  return static_cast<int>((p - g_pool.base) / kPageSize);
}

std::uint32_t DB_ChangeCount(FamilyFile* file) { return file != nullptr ? g_change_count : 0; }

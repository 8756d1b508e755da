// The page pool's tables, for the store's own files (spill, commit, undo, self-check).
//
// Design notes. Frame r is the 4096 bytes at base + r * 4096; row r of the table describes it.
// A row is free (kind 12, on the last-in first-out free list) or used: it then carries one page
// of one file, clean or dirty, and is hashed in the bucket of its (kind, page number). The
// replacement takes the frames with the smallest use stamp; stamps come from one clock that
// every touch advances, rescaled by a shift before it could wrap. The used rows are also kept in
// the order of their stamps (a list from the oldest to the newest), so that a single frame is
// found without scanning the pool: the first row of that order that may go is the one of the
// smallest stamp.
//
// Invariants (checked by Pool_CheckInvariants after each operation in builds with assertions,
// and by Cache_Check on request):
//  (1) A row is free exactly when it is on the free list; free rows are not hashed.
//  (2) Every used row is hashed, reachable from its bucket, with consistent back links, and
//      owned by a context: its owner is the first frame of a kind-2 row at offset 0 that owns
//      itself.
//  (3) No stamp is above the clock.
//  (4) Context pages (kind 2) and mark pages (kind 9) are never chosen as victims; they leave
//      only through the drop operations. A context's three rows are consecutive and lie in one
//      64 KB window of the pool's memory.
//  (5) Two rows for the same page of one file exist only in modes 2, 3 and 4 (or in mode 1 after
//      an undo since the last commit) and then differ in their dirty bit; a context row has one
//      such twin in mode 2 (the saved copy) and none otherwise.
//  (6) While the spill guard is clear no dirty row other than a SPILLINDEX.B page is evicted.
//  (7) Rows of a run being emptied are reserved: no nested request (a spill fetching its index
//      page) takes them.
//  (8) The use order holds exactly the used rows, by non-decreasing stamp.
#pragma once

#include <cstdint>
#include <vector>

#include "app/store/family_file.h"
#include "app/store/page_pool.h"

constexpr std::uint32_t kRowDirty = 0x1;
constexpr std::uint32_t kRowHashed = 0x2;
constexpr std::uint32_t kRowReserved = 0x4;
constexpr std::uint32_t kRowInUseOrder = 0x8;

struct CacheRow {
  std::uint32_t offset = 0;  // page offset in its stream; kind 11: handle * 256 + page index
  // Changes whenever the frame may have been written or the row relabelled (Pool_Changed), so
  // that what was read from the frame at one version still holds while the version is the same.
  std::uint32_t version = 0;
  FamilyFile* owner = nullptr;
  std::int32_t next_free = -1;  // on a free row: the next free row, -1 at the end
  std::int32_t prev_free = -1;  // and the one before it, -1 at the head
  std::uint32_t stamp = 0;
  std::uint32_t kind = kPageFree;
  std::uint16_t hash_next = 0;
  std::uint16_t hash_prev = 0;
  std::uint32_t flags = 0;
  // The use order: used rows from the least to the most recently touched.
  std::int32_t older = -1;
  std::int32_t newer = -1;

  bool dirty() const { return (flags & kRowDirty) != 0; }
};

// How many rows the page look-up remembers (a power of two).
constexpr int kPoolRecentRows = 16384;

struct PagePool {
  int size = 0;  // frames
  unsigned char* base = nullptr;
  int free_head = -1;
  std::uint32_t clock = 0;
  std::uint16_t heads[kPoolBuckets] = {};
  int oldest = -1;  // the use order's ends
  int newest = -1;
  // While clear, dirty rows other than SPILLINDEX.B pages may not be evicted: the spill index is
  // being read or written, and evicting a changed page would spill into it again.
  bool spill_guard = true;
  std::vector<CacheRow> rows;
  // The rows that look-ups of transactional pages found last, by (kind, page number): a hint
  // only, trusted once the row is seen to carry that page of that file (-1: nothing).
  std::int32_t recent[kPoolRecentRows];
  // Changes when a row's version has gone round, and when the rows are made anew.
  std::uint32_t version_epoch = 0;
};

extern PagePool g_pool;

inline unsigned char* Pool_Frame(int row) {
  return g_pool.base + static_cast<std::size_t>(row) * kPageSize;
}
// The file that owns the context whose first frame is at this address.
inline FamilyFile* Pool_ContextOf(int row) {
  return reinterpret_cast<FamilyFile*>(Pool_Frame(row));
}
// The hash bucket of a page: IND.DB pages in the first class, AUX.DB pages in the second, the
// rest in the third, by the page number folded to the class's width.
// (Inline with the tick: every page look-up and touch runs them.)
inline int Pool_BucketOf(std::uint32_t kind, std::uint32_t offset) {
  const int base = kind == kPageInd   ? 0
                   : kind == kPageAux ? kPoolBucketsPerClass
                                      : 2 * kPoolBucketsPerClass;
  // Pool memory rows count their offset in pages already; a stream page's offset is in bytes.
  const std::uint32_t page = kind == kPagePoolMemory ? offset : offset / kPageSize;
  return base + static_cast<int>((page ^ (page >> 12)) & (kPoolBucketsPerClass - 1));
}
// The row's frame or label changes: a new version.
inline void Pool_Changed(CacheRow& row) {
  if (++row.version == 0) ++g_pool.version_epoch;
}
void Pool_Hash(int row);
void Pool_Unhash(int row);
// Every stamp and the clock shifted down, before the clock could wrap.
void Pool_RescaleStamps();
// Clock advance with rescaling.
inline std::uint32_t Pool_Tick() {
  if (++g_pool.clock >= 0xFFFFFFF0u) Pool_RescaleStamps();
  return g_pool.clock;
}

// The code of the first rule of Cache_Check that is broken, 0 when all hold; shows nothing.
unsigned Pool_FirstBrokenRule();

#ifndef NDEBUG
void Pool_CheckInvariants();
#else
inline void Pool_CheckInvariants() {}
#endif

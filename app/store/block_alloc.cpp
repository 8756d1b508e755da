// The block allocator: page scans, the free list of pages, growth of AUX.DB, and freeing.
//
// Invariants (each allocation and free keeps them):
//  (1) The header's block count is a multiple of 64 and at most 4,000,000; every block below it
//      other than block 0 is in use or free (type AUX_DELETED).
//  (2) A block is on the free list exactly when it is free with listed word 1; the list holds at
//      most one block of each page and never a page's first usable block.
//  (3) A page joins the list only when it has 16 or more free blocks; a listed page that has
//      fallen below 16 stays listed until stage 3 of an allocation meets it and drops it.
//  (4) Blocks in use counts the allocations not yet freed.
// What the file says is not trusted: a free-list entry that is not a free block, a list longer
// than the pages it could name, a count that is not a whole number of pages, or a block typed
// as a field id is damage (523), found before anything is changed.
#include <cassert>
#include <cstring>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "platform/le_bytes.h"

namespace {

// How many of the pool's most recently used AUX.DB pages stage 2 looks at.
constexpr int kPoolPagesScanned = 64;

// Empty-date halves the group sub-records start with.
constexpr std::uint32_t kDate1stHalfEmpty = 2;
constexpr std::uint32_t kDate2ndHalfEmpty = 0;

std::uint32_t HeaderGet(FamilyFile* file, GdField field) {
  return Le_Get32(DB_Image(file), field.offset);
}
void HeaderPut(FamilyFile* file, GdField field, std::uint32_t value) {
  Le_Put32(DB_Image(file), field.offset, value);
}

[[noreturn]] void Damaged(FamilyFile* file, std::uint32_t n) { DB_BadRecord(file, n, kPageAux); }

constexpr std::uint32_t PageFirst(std::uint32_t n) { return n / kBlocksPerPage * kBlocksPerPage; }
constexpr std::uint32_t FirstUsable(std::uint32_t first) { return first == 0 ? 1 : first; }

const unsigned char* PageData(FamilyFile* file, std::uint32_t first) {
  return Cache_GetPageData(file, first * kBlockSize, kPageAux, 0);
}
const unsigned char* BlockIn(const unsigned char* page, std::uint32_t n) {
  return page + (n % kBlocksPerPage) * kBlockSize;
}

// Puts block n (free) at the head of the free list.
void PushFree(FamilyFile* file, std::uint32_t n) {
  unsigned char* block = Block_Get(file, n, 1);
  Le_Put16(block, kBlockListed, 1);
  Le_Put8(block, kBlockType, AUX_DELETED);
  Le_Put32(block, kBlockNextListed, HeaderGet(file, kGdBlockFreeHead));
  HeaderPut(file, kGdBlockFreeHead, n);
}

struct FreeReview {
  std::uint32_t count;   // free blocks, the page's first usable one not counted
  std::uint32_t lowest;  // the lowest of them that is not listed, 0 when none
};

// Counts the free blocks of n's page and lists the page when it has 16 or more and none of its
// blocks is listed yet. The listed block is the second-lowest unlisted one, so that the lowest
// stays the one the allocator hands out next.
FreeReview ReviewFreePage(FamilyFile* file, std::uint32_t n) {
  const std::uint32_t first = FirstUsable(PageFirst(n));
  const unsigned char* page = PageData(file, first);
  FreeReview review{0, 0};
  std::uint32_t second = 0;
  bool listed = false;
  for (std::uint32_t b = PageFirst(n) + kBlocksPerPage - 1; b > first; --b) {
    const unsigned char* block = BlockIn(page, b);
    if (Le_Get8(block, kBlockType) != AUX_DELETED) continue;
    ++review.count;
    if (Le_Get16(block, kBlockListed) != 0) {
      listed = true;
    } else {
      second = review.lowest;
      review.lowest = b;
    }
  }
  if (review.count >= kFreePageThreshold && !listed) PushFree(file, second);
  return review;
}

// A new zero page at the end of AUX.DB, its blocks free and its last block listed; returns its
// first usable block. Nothing changes when the stream is full.
std::uint32_t Grow(FamilyFile* file) {
  const std::uint32_t count = Block_GetCount(file);
  if (count >= kMaxBlocks) Block_Raise(kErrAuxFull);
  if (count % kBlocksPerPage != 0) Damaged(file, count);
  // Through the page lookup, not a fresh frame: after an undo the pool may still hold a hidden
  // copy of this page, and a second row for it would break the pool's one-copy rule.
  unsigned char* page = Cache_GetPageData(file, count * kBlockSize, kPageAux, 1);
  std::memset(page, 0, kPageSize);
  HeaderPut(file, kGdBlockCount, count + kBlocksPerPage);
  for (std::uint32_t b = FirstUsable(count); b < count + kBlocksPerPage; ++b) {
    Le_Put8(page + (b % kBlocksPerPage) * kBlockSize, kBlockType, AUX_DELETED);
  }
  PushFree(file, count + kBlocksPerPage - 1);
  return FirstUsable(count);
}

// Stage 1: the page of the last allocation, when it holds a block of this owner and a free one,
// or 16 free ones.
std::uint32_t FromLastPage(FamilyFile* file, std::uint32_t owner, int kind) {
  const std::uint32_t first = PageFirst(Runtime(file)->block_hint);
  if (first == 0 || first >= Block_GetCount(file)) return 0;
  const BlockPageScan scan = Block_ScanPage(PageData(file, first), first, owner, kind);
  if ((scan.same_owner > 0 && scan.free > 0) || scan.free >= kFreePageThreshold) {
    return scan.free_block;
  }
  return 0;
}

// What a scan of one pooled page found, kept for as long as the row holds the same version:
// stage 2 walks the same recent pages at every new owner, and most of them have not changed
// since the last walk. The owner counts depend on the owner asked, so the summary keeps each
// block's owner and the record class it counts for.
struct PageSummary {
  int row = -1;
  std::uint32_t version = 0;
  std::uint32_t epoch = 0;
  FamilyFile* file = nullptr;
  std::uint32_t first = 0;  // the page's first block
  std::uint32_t damaged = 0;  // the block typed as a field id that the walk meets first, 0 none
  std::uint32_t free = 0;
  std::uint32_t free_block = 0;
  // Both 32-bit, so that the count over them compiles to whole-vector comparisons.
  std::uint32_t owners[kBlocksPerPage];
  std::int32_t classes[kBlocksPerPage];  // -1: counts for no class (free, or block 0)
};

constexpr int kSummaries = 256;  // rows by their low bits; a walk looks at 64
PageSummary g_summaries[kSummaries];

// The record class a block of this type and attachment owner nibble counts as same-owner for.
int SameOwnerClass(const unsigned char* block) {
  const std::uint8_t type = Le_Get8(block, kBlockType);
  if (type == AUX_ATTCH) {
    // The attachment's owner kind: 0 an individual, 1 a marriage.
    const int owner_kind = Le_Get8(block, 30) & 0x0F;
    return owner_kind == 0 ? kRecordClassIndividual
                           : owner_kind == 1 ? kRecordClassMarriage : -1;
  }
  if (type == AUX_MRG) return kRecordClassIndividual;
  return BlockType_RecordClass(type);
}

void Summarize(PageSummary& s, const unsigned char* page, std::uint32_t first) {
  s.first = first;
  s.damaged = s.free = s.free_block = 0;
  const std::uint32_t usable = FirstUsable(first);
  for (std::uint32_t b = first; b < usable; ++b) {
    s.owners[b - first] = 0;
    s.classes[b - first] = -1;
  }
  // As Block_ScanPage walks: from the last block down.
  for (std::uint32_t b = first + kBlocksPerPage - 1; b >= usable; --b) {
    const unsigned char* block = BlockIn(page, b);
    const std::uint8_t type = Le_Get8(block, kBlockType);
    const std::uint32_t i = b - first;
    s.owners[i] = Le_Get32(block, kBlockOwner);
    s.classes[i] = -1;
    if ((type == AUX_OWNER || type == AUX_FIELDCODE) && s.damaged == 0) s.damaged = b;
    if (type == AUX_DELETED) {
      if (Le_Get16(block, kBlockListed) == 0) {
        ++s.free;
        s.free_block = b;
      }
    } else {
      s.classes[i] = SameOwnerClass(block);
    }
    if (b == usable) break;
  }
}

// Block_ScanPage of a pooled AUX.DB page of the file, from its summary when the row is unchanged.
BlockPageScan ScanPooled(FamilyFile* file, int r, std::uint32_t owner, int kind) {
  const CacheRow& row = g_pool.rows[r];
  const std::uint32_t first = row.offset / kBlockSize;
  PageSummary& s = g_summaries[r % kSummaries];
  if (s.row != r || s.version != row.version || s.epoch != g_pool.version_epoch ||
      s.file != file || s.first != first) {
    Summarize(s, Pool_Frame(r), first);
    s.row = r;
    s.version = row.version;
    s.epoch = g_pool.version_epoch;
    s.file = file;
  }
  if (s.damaged != 0) DB_BadRecord(nullptr, s.damaged, kPageAux);
  BlockPageScan scan{0, s.free, s.free_block};
  for (std::uint32_t i = 0; i < kBlocksPerPage; ++i) {
    scan.same_owner += (s.owners[i] == owner) & (s.classes[i] == kind);
  }
  // Builds with assertions check the summary against the page itself: a write that reached the
  // frame without a new version would show here.
  assert([&] {
    const BlockPageScan fresh = Block_ScanPage(Pool_Frame(r), first, owner, kind);
    return fresh.same_owner == scan.same_owner && fresh.free == scan.free &&
           fresh.free_block == scan.free_block;
  }());
  return scan;
}

// Stage 2: the pages in the pool, the most recently used first: the first one holding a block
// of this owner, else the last one seen with 16 free blocks. Only the most recent pages are
// looked at: a walk over a whole pool of 16,384 pages reads 64 MB, and an owner whose blocks are
// nowhere (every new record) would pay that for nothing.
std::uint32_t FromPool(FamilyFile* file, std::uint32_t owner, int kind) {
  const FamilyFileRuntime* rt = Runtime(file);
  // Only after an undo can the pool hold two copies of a page; then only the visible one counts.
  const bool twins = (rt->mode != kModeClean && rt->mode != kModeChanged) ||
                     (rt->flags & kFlagUndoneSinceCommit) != 0;
  const std::uint32_t count = Block_GetCount(file);
  // Collected first: a visibility check may load a page, which reorders the pool.
  int rows[kPoolPagesScanned];
  int found = 0;
  for (int r = g_pool.newest; r >= 0 && found < kPoolPagesScanned; r = g_pool.rows[r].older) {
    const CacheRow& row = g_pool.rows[r];
    if (row.owner == file && row.kind == kPageAux && row.offset / kBlockSize < count) {
      rows[found++] = r;  // (a page past the count belongs to an undone growth)
    }
  }
  std::uint32_t fallback = 0;
  for (int i = 0; i < found; ++i) {
    const std::uint32_t offset = g_pool.rows[rows[i]].offset;
    if (twins && Cache_GetPage(file, offset, kPageAux) != rows[i]) continue;
    const BlockPageScan scan = ScanPooled(file, rows[i], owner, kind);
    if (scan.free >= kFreePageThreshold) fallback = scan.free_block;
    if (scan.same_owner > 0) {
      if (scan.free_block != 0) return scan.free_block;
      break;
    }
  }
  return fallback;
}

// Stage 3: the free list, dropping pages that have fallen below 16 free blocks; a new page when
// the list runs out.
std::uint32_t FromFreeList(FamilyFile* file) {
  // The list names each page at most once, so it cannot be longer than the pages.
  std::uint32_t steps_left = Block_GetCount(file) / kBlocksPerPage + 1;
  for (std::uint32_t head; (head = HeaderGet(file, kGdBlockFreeHead)) != 0;) {
    if (steps_left-- == 0) Damaged(file, head);
    if (Le_Get8(Block_Get(file, head, 0), kBlockType) != AUX_DELETED) Damaged(file, head);
    const FreeReview review = ReviewFreePage(file, head);
    if (review.count >= kFreePageThreshold && review.lowest != 0) return review.lowest;
    unsigned char* block = Block_Get(file, head, 1);
    Le_Put16(block, kBlockListed, 0);
    HeaderPut(file, kGdBlockFreeHead, Le_Get32(block, kBlockNextListed));
  }
  return Grow(file);
}

}  // namespace

BlockPageScan Block_ScanPage(const unsigned char* page, std::uint32_t first_of_page,
                             std::uint32_t owner, int kind) {
  BlockPageScan scan{0, 0, 0};
  const std::uint32_t usable = FirstUsable(first_of_page);
  for (std::uint32_t b = first_of_page + kBlocksPerPage - 1; b >= usable; --b) {
    const unsigned char* block = BlockIn(page, b);
    const std::uint8_t type = Le_Get8(block, kBlockType);
    if (type == AUX_OWNER || type == AUX_FIELDCODE) DB_BadRecord(nullptr, b, kPageAux);
    if (type == AUX_DELETED) {
      if (Le_Get16(block, kBlockListed) == 0) {
        ++scan.free;
        scan.free_block = b;
      }
    } else if (Le_Get32(block, kBlockOwner) == owner) {
      bool same = false;
      if (type == AUX_ATTCH) {
        // The attachment's owner kind: 0 an individual, 1 a marriage.
        const int owner_kind = Le_Get8(block, 30) & 0x0F;
        same = (owner_kind == 0 && kind == kRecordClassIndividual) ||
               (owner_kind == 1 && kind == kRecordClassMarriage);
      } else if (type == AUX_MRG) {
        same = kind == kRecordClassIndividual;
      } else {
        same = BlockType_RecordClass(type) == kind;
      }
      scan.same_owner += same;
    }
    if (b == usable) break;
  }
  return scan;
}

std::uint32_t Block_Alloc(FamilyFile* file, std::uint16_t fc, std::uint32_t owner, int kind) {
  std::uint32_t n = FromLastPage(file, owner, kind);
  if (n == 0) n = FromPool(file, owner, kind);
  if (n == 0) n = FromFreeList(file);
  unsigned char* block = Block_Get(file, n, 1);
  std::memset(block, 0, kBlockPayloadSize);
  switch (fc) {
    case IND_GROUP_A:
      for (int i = 0; i < 7; ++i) Le_Put32(block, 4 * i, kDate1stHalfEmpty);
      break;
    case IND_GROUP_B:
      for (int i = 0; i < 6; ++i) Le_Put32(block, 4 * i, kDate1stHalfEmpty);
      break;
    case IND_GROUP_I:
      for (int i = 0; i < 13; ++i) Le_Put32(block, 4 * i, kDate2ndHalfEmpty);
      break;
    case IND_GROUP_J:
      for (int i = 0; i < 2; ++i) Le_Put32(block, 4 * i, kDate2ndHalfEmpty);
      break;
    default:
      break;
  }
  Le_Put32(block, kBlockOwner, owner);
  Le_Put8(block, kBlockType, static_cast<std::uint8_t>(fc));
  HeaderPut(file, kGdBlocksInUse, Block_GetUsed(file) + 1);
  Runtime(file)->block_hint = n;
  return n;
}

void Block_Free(FamilyFile* file, std::uint32_t n) {
  if (n == 0) return;
  // A second free would count the block twice and could list its page twice.
  if (Le_Get8(Block_Get(file, n, 0), kBlockType) == AUX_DELETED) return;
  const std::uint32_t used = Block_GetUsed(file);
  if (used > 0) HeaderPut(file, kGdBlocksInUse, used - 1);
  unsigned char* block = Block_Get(file, n, 1);
  Le_Put8(block, kBlockType, AUX_DELETED);
  Le_Put16(block, kBlockListed, 0);
  ReviewFreePage(file, n);
}

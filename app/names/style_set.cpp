/*
 * Stores property sets as records in block chains and caches up to three loaded sets for each
 * family file, the cache slot being the set's depth under its parents. A load looks in the cache
 * first, then reads and checks the record, makes sure the parent is loaded, and puts the copy in
 * the slot for its depth. Changes made to a cached copy reach the file only through
 * Style_WriteThrough, so they must be written before the copy is flushed, forgotten or replaced.
 * Larger values live in blob chains of their own, typed with the same chain code. Reads of sets
 * and blobs run under ReadQuietly, so a damaged chain gives a failed result instead of an error.
 */
#include "app/names/style_set.h"

#include <bitset>
#include <memory>

#include "app/records/field_codes.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

constexpr ErrorCode kErrStyleAlloc = 614;
constexpr ErrorCode kErrStyleRealloc = 615;
constexpr int kCacheSlots = 3;
// Depth 0 is a set without a parent, so depths 0 to 2 fill the three slots exactly.
constexpr int kMaxDepth = 2;

// Indexed by set number; the extra last name answers for kStyleSetCount itself.
constexpr const char* kSetNames[kStyleSetCount + 1] = {
    "GLOBAL",
    "ANCESTOR TREE",
    "DESCENDANT TREE",
    "CALENDAR",
    "FAM GROUP SHEET",
    "KINSHIP",
    "EXTENDED INFO",
    "NOTES",
    "LIST",
    "OUTLINE DESCENDANT TREE",
    "GEDCOM IMPORT",
    "GEDCOM EXPORT",
    "LABELS CARDS",
    "SCRAPBOOK",
    "BATCH PRINT",
    "OMS SUBMITTER",
    "UNUSED",
    "ARCH INDEX",
    "CR KINSHIP RELONLY",
    "CR DATA ERRORS",
    "CR MEDICAL INFO",
    "CR ADDRESS",
    "CR BIRTHDAY",
    "CR MARRIAGE",
    "CR PARENT",
    "CR LDS IND ORD",
    "CR LDS MRG SEAL",
    "MERGE REPORT",
    "KITHSC COPYDATA",
    "GVQ IMPORT",
    "PAF IMPORT",
    "GVX IMPORT",
    "REGISTER REPORT",
    "NGS REPORT",
    "AHNENTAFEL REPORT",
    "BOOKS",
    "BOOK INDEX",
    "BOOK TOC",
    "CR DOC EVENT",
    "CR BIBLIOGRAPHY",
    "TEXT EDITOR",
    "KITHSEEK REPORT",
    "DEFAULT BOOK",
    "FAN ANCESTOR",
    "FAN DESCENDANT",
    "FAN ANCDSC",
    "HOURGLASS",
    "TIMELINE",
    "GVX EXPORT",
    "ALTERNATE FACTS",
    "MAP",
    "RESEARCH CENTER",
    "RESEARCH JOURNAL",
    "GENVORA RESEARCHER",
    "STANDARD PEDIGREE TREE",
    "LAST",
};

struct CopyFree {
  void operator()(unsigned char* copy) const {
    void* p = copy;
    Huge_Free(&p);
  }
};
using Copy = std::unique_ptr<unsigned char, CopyFree>;

unsigned char** Slots(FamilyFile* file) { return DB_GetStyleCache(file); }
unsigned char* SlotCopy(FamilyFile* file, int d) { return Slots(file)[d]; }
// Takes the slot by reference to clear it: CachedDepth reads the header of any non-null slot, so a
// freed address must not stay there.
void FreeSlot(unsigned char*& slot) {
  CopyFree()(slot);
  slot = nullptr;
}

int CachedDepth(FamilyFile* file, StyleSet set) {
  for (int d = 0; d < kCacheSlots; ++d) {
    const unsigned char* copy = SlotCopy(file, d);
    if (copy != nullptr && Le_Get32(copy, kStyleOwnHandle) == set) return d;
  }
  return -1;
}

// A damaged chain is the set's damage, not the caller's: its numbered error is taken quietly
// and the work reports false. Other errors go on.
int QuietDamage(ErrorCode* code, int*, std::intptr_t) { return *code == kErrDbBadRecord ? 0 : 1; }
// Results that work leaves in captured variables keep whatever they held when the error struck, so
// callers start them at their failing value.
template <typename Work>
bool ReadQuietly(Work&& work) {
  ErrorFrame frame(QuietDamage);
  const ErrorCode code = frame.Run(work);
  if (code == 0) return true;
  if (code != kErrDbBadRecord) ErrorLongJmp(code);
  ErrorClear();
  return false;
}

// The chain's length when set names the first block of a live chain, else 0.
std::uint32_t LiveChainLength(FamilyFile* file, StyleSet set) {
  // The handle may come from a damaged link, so it is checked against the block count and the free
  // blocks before the chain is followed.
  if (set == 0 || set >= Block_GetCount(file) || Block_IsFree(file, set)) return 0;
  return Chain_GetLength(file, set);
}

// The length of a blob chain: a live chain typed as sets' blobs are.
std::uint32_t BlobLengthOf(FamilyFile* file, std::uint32_t blob) {
  // The type check keeps a wrong handle from reading, or freeing, a chain that holds another kind
  // of data.
  const std::uint32_t length = LiveChainLength(file, blob);
  return length != 0 && Block_GetFieldCode(file, blob, AUX_FIELDCODE) == kStyleChainCode ? length
                                                                                         : 0;
}

// kMissing: no live chain long enough for a header, or one that cannot be read. kStale: the header
// names another set, as when the block was reused. kDamaged: the header names this set but the
// sizes or entries do not hold together.
enum class ReadResult { kSound, kMissing, kStale, kDamaged };

// Reads the record of set into a new copy (record size + the spare bytes) when it is sound.
ReadResult ReadRecord(FamilyFile* file, StyleSet set, Copy* out) {
  ReadResult result = ReadResult::kMissing;
  Copy copy;
  const bool read = ReadQuietly([&] {
    const std::uint32_t length = LiveChainLength(file, set);
    unsigned char header[kStyleHeaderSize];
    if (length < kStyleHeaderSize) return;
    Chain_Read(file, set, header, 0, kStyleHeaderSize);
    if (Le_Get32(header, kStyleOwnHandle) != set) {
      result = ReadResult::kStale;
      return;
    }
    result = ReadResult::kDamaged;
    const std::uint32_t size = Le_Get32(header, kStyleRecordSize);
    // Checked before the allocation, so that a damaged size can neither ask for more than the
    // chain holds nor leave the copy too short for its bucket table.
    if (size < kStyleEntries || size > length) return;
    copy.reset(static_cast<unsigned char*>(Huge_Alloc(size + kStyleSpare, kErrStyleAlloc)));
    Chain_Read(file, set, copy.get(), 0, size);
    if (Style_RecordIsSound(copy.get(), length)) result = ReadResult::kSound;
  });
  // A read error can come after result was set to kDamaged; it still counts as missing, and the
  // partial copy is freed on return.
  if (!read) return ReadResult::kMissing;
  if (result == ReadResult::kSound) *out = std::move(copy);
  return result;
}

// Loads set (and its ancestors) into the cache. level counts the sets waiting below it, which
// bounds the depth and so any cycle of parent links. preread is the record when the caller has
// read it already.
unsigned char* Load(FamilyFile* file, StyleSet set, int level, int* depth, Copy preread) {
  const int cached = CachedDepth(file, set);
  if (cached >= 0) {
    *depth = cached;
    return SlotCopy(file, cached);
  }
  Copy copy = std::move(preread);
  if (copy == nullptr && ReadRecord(file, set, &copy) != ReadResult::kSound) return nullptr;

  int d = 0;
  StyleSet parent = Le_Get32(copy.get(), kStyleParent);
  if (parent != 0) {
    // With links A to B to C to D, C is reached at level 2 and still has a parent, so the whole
    // load fails. A cycle ends the same way.
    if (level >= kMaxDepth) return nullptr;  // deeper than a set may be
    Copy parent_copy;
    // Reading the parent here shows whether the link is good; the copy is then handed to the
    // recursive call, which saves a second read.
    if (CachedDepth(file, parent) < 0 &&
        ReadRecord(file, parent, &parent_copy) != ReadResult::kSound) {
      // A dangling parent link: the set hangs under set 0 from now on.
      const StyleSet root = Style_GetRootSet(file);
      // Set 0 cannot hang under itself, so its own bad link becomes 0.
      const StyleSet repaired = root == set ? 0 : root;
      // When the unreadable parent is set 0 itself, the link stays as it is, and the load below
      // fails and returns null.
      if (parent != repaired) {
        Le_Put32(copy.get(), kStyleParent, repaired);
        Style_WriteThrough(file, set, copy.get(), 0, kStyleHeaderSize);
      }
      parent = repaired;
    }
    if (parent != 0) {
      int parent_depth = 0;
      // The parent goes first because its depth decides this set's slot: a parent at depth 0 puts
      // this set in slot 1.
      if (Load(file, parent, level + 1, &parent_depth, std::move(parent_copy)) == nullptr) {
        return nullptr;
      }
      d = parent_depth + 1;
      // A parent already cached at depth 2 returns at once, before the level check can count its
      // ancestors; depth 3 has no slot.
      if (d > kMaxDepth) return nullptr;
    }
  }
  unsigned char** slots = Slots(file);
  // Frees the set that held this depth, so pointers to it from earlier loads are no longer valid.
  FreeSlot(slots[d]);
  slots[d] = copy.release();
  *depth = d;
  return slots[d];
}

}  // namespace

const char* Style_SetName(int n) { return n >= 0 && n <= kStyleSetCount ? kSetNames[n] : nullptr; }

// Makes an empty set and returns its handle; the caller enters it in the table with Style_PutSet.
// The zeroed record leaves every bucket empty.
StyleSet Style_NewSet(FamilyFile* file, StyleSet parent) {
  unsigned char record[kStyleNewSize] = {};
  Le_Put32(record, kStyleParent, parent);
  Le_Put32(record, kStyleRecordSize, kStyleNewSize);
  Le_Put32(record, kStyleUsedSize, kStyleEntries);
  Le_Put32(record, kStyleEntryCount, 0);
  Le_Put32(record, kStyleBucketCount, kStyleBuckets);
  Le_Put32(record, kStyleBitmapOffset, kStyleBitmap);
  Le_Put32(record, kStyleTableOffset, kStyleTable);
  StyleSet set = 0;
  Chain_Write(file, &set, record, 0, kStyleNewSize, kStyleNewSize, kStyleChainCode, 0);
  // The handle is known only once the chain exists, so the header is written a second time. Until
  // then the record does not name itself and would read as stale.
  Le_Put32(record, kStyleOwnHandle, set);
  Style_WriteThrough(file, set, record, 0, kStyleHeaderSize);
  return set;
}

StyleSet Style_GetSet(FamilyFile* file, int n) {
  if (file == nullptr || n < 0 || n >= kStyleSetCount) return 0;
  // Entries are four bytes each, so set 54 is at byte 216.
  return Le_Get32(DB_GetStyleSetTable(file), 4 * static_cast<std::uint32_t>(n));
}

// Changes only the table entry; the set it named before is not freed, so the caller must free that
// first.
void Style_PutSet(FamilyFile* file, int n, StyleSet set) {
  if (file == nullptr || n < 0 || n >= kStyleSetCount) return;
  Le_Put32(DB_GetStyleSetTable(file), 4 * static_cast<std::uint32_t>(n), set);
}

StyleSet Style_GetRootSet(FamilyFile* file) { return Style_GetSet(file, 0); }

// With may_load 0 only the cache is asked. On failure the result is null and depth reads
// kMaxDepth. The cache owns the returned copy, which lasts until it is flushed, forgotten, grown
// or replaced by another set of the same depth.
unsigned char* Style_LoadSet(FamilyFile* file, StyleSet set, int may_load, int* depth) {
  int ignored = 0;
  if (depth == nullptr) depth = &ignored;
  *depth = kMaxDepth;
  if (file == nullptr || set == 0) return nullptr;
  const int cached = CachedDepth(file, set);
  if (cached >= 0) {
    *depth = cached;
    return SlotCopy(file, cached);
  }
  if (may_load == 0) return nullptr;
  return Load(file, set, 0, depth, nullptr);
}

void Style_FlushCache(FamilyFile* file) {
  if (file == nullptr) return;
  unsigned char** slots = Slots(file);
  for (int d = 0; d < kCacheSlots; ++d) FreeSlot(slots[d]);
}

void Style_FlushCache2(FamilyFile* file) { Style_FlushCache(file); }

void Style_ForgetSet(FamilyFile* file, StyleSet set) {
  if (file == nullptr || set == 0) return;
  const int d = CachedDepth(file, set);
  if (d >= 0) FreeSlot(Slots(file)[d]);
}

void Style_MarkKey(unsigned char* loaded, std::uint32_t, std::uint32_t, StyleKey key) {
  const std::uint32_t bit = Style_KeyBit(key);
  // Bit 13, for example, is mask 0x20 in byte 1. Only the loaded copy changes here.
  loaded[kStyleBitmap + bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
}

// Grows only the loaded copy; the chain learns the new size from the next Style_WriteThrough. The
// caller must go on with the updated pointer, as the block may have moved.
void Style_GrowSet(FamilyFile* file, StyleSet, unsigned char** loaded) {
  const std::uint32_t size = Le_Get32(*loaded, kStyleRecordSize);
  // Tested before anything changes, so a full set is left as it was when the error is raised.
  if (size + kStyleGrowStep > kMaxChainLength) {
    Error(kErrStyleSetFull, 0);
    ErrorLongJmp(kErrStyleSetFull);
  }
  const std::uint32_t grown_size = size + kStyleGrowStep;
  auto* grown = static_cast<unsigned char*>(
      Huge_ReAlloc(*loaded, grown_size + kStyleSpare, kErrStyleRealloc));
  Le_Put32(grown, kStyleRecordSize, grown_size);
  unsigned char** slots = Slots(file);
  for (int d = 0; d < kCacheSlots; ++d) {
    // The slot must follow the moved block, or the cache would keep the old address.
    if (slots[d] == *loaded) slots[d] = grown;
  }
  *loaded = grown;
}

void Style_WriteThrough(FamilyFile* file, StyleSet set, const unsigned char* loaded,
                        std::uint32_t offset, std::uint32_t count) {
  // Chain_Write takes the handle by address, as it fills in a new one in Style_NewSet; here it
  // gets a local copy. The same offset applies to the copy and to the chain.
  StyleSet first = set;
  Chain_Write(file, &first, loaded + offset, offset, count, Le_Get32(loaded, kStyleRecordSize),
              kStyleChainCode, 0);
}

int Style_AlwaysTrue(FamilyFile*) { return 1; }

bool Style_RecordIsSound(const unsigned char* record, std::uint32_t chain_length) {
  const std::uint32_t size = Le_Get32(record, kStyleRecordSize);
  const std::uint32_t used = Le_Get32(record, kStyleUsedSize);
  const std::uint32_t count = Le_Get32(record, kStyleEntryCount);
  if (size < kStyleEntries || size > chain_length || size > kMaxChainLength) return false;
  if (Le_Get32(record, kStyleBucketCount) != kStyleBuckets ||
      Le_Get32(record, kStyleBitmapOffset) != kStyleBitmap ||
      Le_Get32(record, kStyleTableOffset) != kStyleTable) {
    return false;
  }
  // The used area must be whole entries: kStyleEntries plus three entry sizes goes with a count of
  // 3 and no other.
  if (used < kStyleEntries || used > size || (used - kStyleEntries) % kStyleEntrySize != 0 ||
      count != (used - kStyleEntries) / kStyleEntrySize) {
    return false;
  }
  std::bitset<(kMaxChainLength + 1) / kStyleEntrySize> seen;
  std::uint32_t covered = 0;
  for (std::uint32_t b = 0; b < kStyleBuckets; ++b) {
    const std::uint32_t first = Le_Get32(record, kStyleTable + 4 * b);
    if (first == 0) continue;
    if (first < kStyleEntries || (first - kStyleEntries) % kStyleEntrySize != 0) return false;
    // A bucket's entries lie side by side, and the last carries the end mark in its key.
    for (std::uint32_t at = first;; at += kStyleEntrySize) {
      // Tested before the key is read, so a missing end mark cannot lead the walk past the used
      // area.
      if (at >= used) return false;  // the bucket runs out of the used area
      const std::uint32_t index = (at - kStyleEntries) / kStyleEntrySize;
      if (seen[index]) return false;  // two buckets share an entry
      seen[index] = true;
      ++covered;
      if (Le_Get32(record, at + kStyleEntryKey) & kStyleEndMark) break;
    }
  }
  // No entry was met twice, so equal counts mean that each one belongs to exactly one bucket.
  return covered == count;
}

std::uint32_t Style_BlobLength(FamilyFile* file, std::uint32_t blob) {
  std::uint32_t length = 0;
  ReadQuietly([&] { length = BlobLengthOf(file, blob); });
  return length;
}

bool Style_BlobRead(FamilyFile* file, std::uint32_t blob, void* destination, std::uint32_t offset,
                    std::uint32_t count) {
  bool copied = false;
  ReadQuietly([&] {
    // Added in 64 bits: offset 0xFFFFFFF0 with count 0x20 would wrap to 0x10 in 32 bits and pass
    // the length test.
    const std::uint64_t end = std::uint64_t{offset} + count;
    if (BlobLengthOf(file, blob) < end) return;
    // An empty read succeeds without touching the chain, at offset 0 even when there is no blob.
    copied = count == 0 || Chain_Read(file, blob, destination, offset, count) == count;
  });
  return copied;
}

std::uint32_t Style_BlobNew(FamilyFile* file, const void* bytes, std::uint32_t n) {
  std::uint32_t blob = 0;
  // No bytes make no chain, and the handle stays 0.
  if (n != 0) Chain_Write(file, &blob, bytes, 0, n, n, kStyleChainCode, 0);
  return blob;
}

void Style_BlobFree(FamilyFile* file, std::uint32_t* blob) {
  // A damaged blob chain stays where it is rather than stop the caller's removal midway.
  ReadQuietly([&] {
    // Only a live chain of the blob type is freed, but the caller's handle becomes 0 in every
    // case.
    if (BlobLengthOf(file, *blob) != 0) Chain_Free(file, blob);
  });
  *blob = 0;
}

// Looks at the header alone, so a set whose entries are damaged still counts as its own.
bool Style_ChainIsOwnSet(FamilyFile* file, StyleSet set) {
  bool own = false;
  ReadQuietly([&] {
    if (LiveChainLength(file, set) < kStyleHeaderSize) return;
    unsigned char header[kStyleHeaderSize];
    Chain_Read(file, set, header, 0, kStyleHeaderSize);
    own = Le_Get32(header, kStyleOwnHandle) == set;
  });
  return own;
}

/*
 * Turns a field code into a storage place and bit mask to read or write an individual's yes/no
 * fields, and ranks the marked ids of an open file. Getters and setters share the code-to-mask
 * helpers, so both directions reach the same bit. Marks live in cached bitmap pages, and the
 * runtime's running count and cursor have to follow every change to them. The rank functions start
 * from a per-file snapshot of cumulative counts, add whole bytes of the current bitmap, and finish
 * id by id. Marks must therefore stay unchanged from the building of the table to the last query.
 */
#include "app/records/ind_flags.h"

#include <algorithm>
#include <unordered_map>

#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/record_view.h"
#include "app/store/block.h"
#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "platform/le_bytes.h"
#include "wrapper/memory.h"

namespace {

// One bit per id: a page of 4096 bytes holds the marks of 32768 ids.
constexpr std::uint32_t kIdsPerMarkPage = kPageSize * 8;
constexpr std::uint32_t kDefaultChunk = 1024;
constexpr ErrorCode kErrIndexMemory = 406;

// The rank index of one open file (MarkRankIndex).
struct MarkRankIndex {
  std::uint32_t code;   // the yes/no field counted; 0: no selection
  // Exclusive: the queries look at ids below it, so individuals added later are not covered until
  // a rebuild.
  std::uint32_t limit;  // the individual limit when it was built
  // A valid chunk divides 32768, so even the largest one fits in 16 bits.
  std::uint16_t chunk;  // ids per cumulative entry
  std::uint32_t entries;
  std::uint32_t* cumulative;  // entry k: marked ids below k * chunk
  // Set bits in each byte value, so that one lookup counts eight ids.
  std::uint8_t bit_counts[256];
};

// One index per open file; the file's closing frees its entry.
std::unordered_map<const FamilyFile*, MarkRankIndex*>& Indexes() {
  static std::unordered_map<const FamilyFile*, MarkRankIndex*> indexes;
  return indexes;
}

// The table goes first because its pointer is stored inside the index that is freed after it.
void FreeIndex(MarkRankIndex* index) {
  if (index == nullptr) return;
  Huge_Free(reinterpret_cast<void**>(&index->cumulative));
  Far_Free(reinterpret_cast<void**>(&index));
}

// Frees an index under construction unless it was handed over.
struct IndexGuard {
  MarkRankIndex* index = nullptr;
  ~IndexGuard() { FreeIndex(index); }
};

const MarkRankIndex* IndexOf(FamilyFile* file) {
  const auto found = Indexes().find(file);
  return found != Indexes().end() ? found->second : nullptr;
}

// 0 means the code has no bit in the flag word. Callers use that as the test for going on to the
// other storage places.
std::uint16_t FlagWordBit(unsigned code) {
  switch (code) {
    case IND_IN_CALENDAR:
      return kIndFlagInCalendar;
    case IND_IN_BOOKS:
      return kIndFlagInBooks;
    case IND_DONT_MAKE_SAME:
      return kIndFlagDontMakeSame;
    case IND_DELETED:
      return kIndFlagDeleted;
    case IND_INDGROUP_COMMON:
      return kIndFlagCommonGroup;
    default:
      return 0;
  }
}

std::uint16_t GroupDBits(unsigned code) {
  if (code == IND_IGNORENAMEERR) return kGroupDIgnoreNameErrors;
  if (code == IND_IGNOREDATEERR) return kGroupDIgnoreDateErrors;
  if (code == IND_IMPORT_STATUS) return kImportStatusMask;
  return 0;
}

// The mark page holding id's bit: its bytes, null when it was never written (or, with create,
// made zero-filled).
unsigned char* MarkPage(FamilyFile* file, std::uint32_t id, bool create) {
  if (id > kMarkHighestId) DB_BadRecord(file, id, kPageMark);
  const int row = Mark_GetPage(file, id / 8, create ? 1 : 0);
  return row >= 0 ? Cache_PageData(row, 0) : nullptr;
}

// A page that does not exist reads as unmarked, so asking about an id does not create one.
int GetMark(FamilyFile* file, std::uint32_t id) {
  const unsigned char* page = MarkPage(file, id, false);
  return page != nullptr ? (page[(id / 8) % kPageSize] >> (id % 8)) & 1 : 0;
}

// Creates the page only when setting a mark. A bit that already has the wanted value returns
// early, which keeps mark_count exact when an id is marked or cleared twice. The file's
// MarkRankIndex is not updated here.
void SetMark(FamilyFile* file, std::uint32_t id, unsigned value) {
  unsigned char* page = MarkPage(file, id, value != 0);
  if (page == nullptr) return;  // clearing a bit of a page never written
  unsigned char& byte = page[(id / 8) % kPageSize];
  const unsigned char bit = std::uint8_t(1u << (id % 8));
  if (((byte & bit) != 0) == (value != 0)) return;
  byte ^= bit;
  FamilyFileRuntime* rt = Runtime(file);
  // Adding the unsigned form of -1 wraps around and so subtracts one.
  rt->mark_count += value != 0 ? 1 : std::uint32_t(-1);
  rt->mark_word = 0xFFFFFFFFu;  // the rank cursor of the bitmap no longer holds
}

}  // namespace

// Visits only pages that exist and zeroes them whole, then resets the count and the cursor
// together, as SetMark would have done bit by bit. A zero mark_count skips the walk, which is
// correct only while every change to a mark keeps that count.
void Ind_ClearAllMarks(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->mark_count == 0) return;
  for (std::uint32_t page = 0; page <= kMarkHighestId / kIdsPerMarkPage; ++page) {
    const int row = Mark_GetPage(file, page * kPageSize, 0);
    if (row >= 0) std::fill_n(Cache_PageData(row, 0), kPageSize, 0);
  }
  rt->mark_count = 0;
  rt->mark_word = 0xFFFFFFFFu;
}

namespace {

// The sub-record D flag bits: read (0 without the sub-record) and written (created only for a
// value that sets something, released when the write leaves it empty).
unsigned GetGroupDBits(FamilyFile* file, std::uint32_t id, std::uint16_t mask) {
  const unsigned char* d = Ind_GroupBlock(file, id, IND_GROUP_D, 0);
  return d != nullptr ? Le_Get16(d, kGroupDFlags) & mask : 0;
}

// Replaces just the bits under mask, so the name, date and import-status fields can share one
// word. The caller must keep bits inside mask, since they are ORed in unchecked. Trimming is tried
// only for a zero value, because a nonzero one leaves the sub-record in use.
void SetGroupDBits(FamilyFile* file, std::uint32_t id, std::uint16_t mask, std::uint16_t bits) {
  unsigned char* d = Ind_GroupBlock(file, id, IND_GROUP_D, 1);
  if (d == nullptr) {
    if (bits == 0) return;
    d = Ind_GroupBlockCreate(file, id, IND_GROUP_D);
  }
  Le_Put16(d, kGroupDFlags, std::uint16_t((Le_Get16(d, kGroupDFlags) & ~mask) | bits));
  if (bits == 0) Ind_TrimGroup(file, id, IND_GROUP_D);
}

bool IsLive(FamilyFile* file, std::uint32_t id) {
  return (Le_Get16(Ind_RecordAddress(file, id, 0), kIndFlags.offset) & kIndFlagDeleted) == 0;
}

// Whether id counts: live and marked.
bool Counts(FamilyFile* file, const MarkRankIndex& index, std::uint32_t id) {
  return IsLive(file, id) && Ind_GetFlag(file, id, index.code) != 0;
}

// A multiple of 8 makes each chunk start on a byte boundary, and dividing the page size keeps a
// chunk within one page. The rank queries depend on both: they fetch a single page and count whole
// bytes from the chunk's start.
bool ValidChunk(std::uint32_t chunk) {
  return chunk != 0 && chunk % 8 == 0 && kIdsPerMarkPage % chunk == 0;
}

// A yes/no field kept outside the record's flag word: in sub-record D.
int OutsideFlag(FamilyFile* file, std::uint32_t id, unsigned code) {
  if (code == IND_IGNORENAMEERR || code == IND_IGNOREDATEERR) {
    return GetGroupDBits(file, id, GroupDBits(code)) != 0 ? 1 : 0;
  }
  return 0;
}

}  // namespace

// The storage places are tried in turn; a code that none of them knows falls through to
// OutsideFlag, which answers 0.
int Ind_GetFlag(FamilyFile* file, std::uint32_t id, unsigned code) {
  if (code == FIELDCODE_NONE) return 1;
  if (code == IND_TEMP_1) return GetMark(file, id);
  if (code == IND_DEFAULT_NAME) return Ind_DefaultNameFlag(file, id);
  if (const std::uint16_t bit = FlagWordBit(code)) {
    return (Le_Get16(Ind_RecordAddress(file, id, 0), kIndFlags.offset) & bit) != 0 ? 1 : 0;
  }
  return OutsideFlag(file, id, code);
}

// An empty view (id 0) answers 0 even for FIELDCODE_NONE, unlike Ind_GetFlag. Marks, the
// default-name flag and the sub-record D flags are read from the file, not from the view's bytes.
int IndView_Flag(const IndRecordView& view, unsigned code) {
  if (view.id == 0) return 0;
  // The flag word's bits come from the copy; every other code as Ind_GetFlag reads it.
  if (code == FIELDCODE_NONE || code == IND_TEMP_1 || code == IND_DEFAULT_NAME)
    return Ind_GetFlag(view.file, view.id, code);
  if (const std::uint16_t bit = FlagWordBit(code)) {
    return (Le_Get16(view.bytes, kIndFlags.offset) & bit) != 0 ? 1 : 0;
  }
  return OutsideFlag(view.file, view.id, code);
}

void Ind_SetFlag(FamilyFile* file, std::uint32_t id, unsigned code, unsigned value) {
  // An even value such as 2 therefore clears the field.
  value &= 1;
  if (code == IND_TEMP_1) {
    SetMark(file, id, value);
  } else if (code == IND_DEFAULT_NAME) {
    unsigned char record[kNameExtSize];
    // The flag is part of the format record, so the current record, or the defaults when there is
    // none, is read and stored again with the new flag. This keeps the title and the other
    // contents.
    Ind_StoreNameExt(file, id, Ind_GetNameExt(file, id, IND_NAMEEXT, record), int(value));
  } else if (const std::uint16_t bit = FlagWordBit(code)) {
    unsigned char* record = Ind_RecordAddress(file, id, 1);
    const std::uint16_t flags = Le_Get16(record, kIndFlags.offset);
    Le_Put16(record, kIndFlags.offset, std::uint16_t(value ? flags | bit : flags & ~bit));
  } else if (code == IND_IGNORENAMEERR || code == IND_IGNOREDATEERR) {
    const std::uint16_t bit = GroupDBits(code);
    SetGroupDBits(file, id, bit, value ? bit : 0);
  }
}

unsigned Ind_GetImportStatus(FamilyFile* file, std::uint32_t id, unsigned code) {
  if (code != IND_IMPORT_STATUS) return 0;
  return GetGroupDBits(file, id, kImportStatusMask);
}

// Keeps the low two bits only, so 5 is stored as 1; the mask also protects the neighbouring flags
// in the word.
void Ind_SetImportStatus(FamilyFile* file, std::uint32_t id, unsigned code, unsigned value) {
  if (code != IND_IMPORT_STATUS) return;
  SetGroupDBits(file, id, kImportStatusMask, std::uint16_t(value & kImportStatusMask));
}

// Builds the new index completely before touching the old one, so a failed allocation leaves the
// previous index in use. Code 0 needs no table, because the queries then return their argument
// unchanged.
void Ind_BuildMarkIndex(FamilyFile* file, unsigned code, std::uint32_t chunk) {
  if (!ValidChunk(chunk)) chunk = kDefaultChunk;
  IndexGuard guard;
  guard.index = static_cast<MarkRankIndex*>(Far_Alloc(sizeof(MarkRankIndex), kErrIndexMemory));
  MarkRankIndex& index = *guard.index;
  index.code = code;
  if (code != 0) {
    index.bit_counts[0] = 0;
    // Each pass fills the upper half of a range twice as large: a value with bit p added has one
    // more set bit than the value without it. For p = 4 and i = 3, entry 7 becomes entry 3 plus
    // one, which is 3.
    for (unsigned p = 1; p <= 128; p *= 2) {
      for (unsigned i = 0; i < p; ++i)
        index.bit_counts[p + i] = std::uint8_t(index.bit_counts[i] + 1);
    }
    index.chunk = std::uint16_t(chunk);
    index.limit = Ind_Limit(file);
    // Limit 2500 with chunk 1024 gives 3 entries, for the chunks starting at 0, 1024 and 2048.
    index.entries = index.limit / chunk + 1;
    index.cumulative = static_cast<std::uint32_t*>(
        Huge_Alloc(std::size_t{index.entries} * sizeof(std::uint32_t), kErrIndexMemory));
    const std::uint32_t chunks_per_page = kIdsPerMarkPage / chunk;
    std::uint32_t sum = 0;
    std::uint32_t k = 0;
    for (std::uint32_t page = 0; page <= index.limit / kIdsPerMarkPage && k < index.entries;
         ++page) {
      const int row = Mark_GetPage(file, page * kPageSize, 0);
      const unsigned char* bytes = row >= 0 ? Cache_PageData(row, 0) : nullptr;
      for (std::uint32_t j = 0; j < chunks_per_page && k < index.entries; ++j) {
        // Stored before the chunk's own bits are added, so the entry counts only the ids below the
        // chunk. A page that does not exist still needs its entries, which repeat the same sum.
        index.cumulative[k++] = sum;
        if (bytes == nullptr) continue;
        // With chunk 1024, j = 2 covers bytes 256 to 383 of the page.
        for (std::uint32_t b = j * chunk / 8; b < (j + 1) * chunk / 8; ++b) {
          sum += index.bit_counts[bytes[b]];
        }
      }
    }
  }
  Ind_FreeMarkIndex(file);
  // The guard lets go only after the map holds the pointer, so the index has an owner at every
  // moment.
  Indexes()[file] = guard.index;
  guard.index = nullptr;
}

void Ind_FreeMarkIndex(FamilyFile* file) {
  const auto found = Indexes().find(file);
  if (found == Indexes().end()) return;
  FreeIndex(found->second);
  Indexes().erase(found);
}

bool Ind_HasMarkIndex(FamilyFile* file) { return IndexOf(file) != nullptr; }

// Adds three parts: the table entry for n's chunk, the whole bytes between the chunk's start and
// n's byte, and the ids of that last byte up to n. For n = 2069 and chunk 1024 these are entry 2
// (ids below 2048), bytes 256 and 257, and ids 2064 to 2069.
std::uint32_t Ind_CountMarkedUpTo(FamilyFile* file, std::uint32_t n) {
  const MarkRankIndex* index = IndexOf(file);
  if (index == nullptr || index->code == 0) return n;
  if (index->limit == 0) return 0;
  // Keeps n / chunk inside the table and the id loop below the limit.
  if (n >= index->limit) n = index->limit - 1;
  const std::uint32_t chunk = index->chunk;
  std::uint32_t sum = index->cumulative[n / chunk];
  if (const unsigned char* page = MarkPage(file, n, false)) {
    for (std::uint32_t b = n / chunk * chunk / 8; b < n / 8; ++b) {
      sum += index->bit_counts[page[b % kPageSize]];
    }
  }
  // Ids start at 1, so the first byte is scanned from there.
  for (std::uint32_t id = std::max<std::uint32_t>(n & ~7u, 1); id <= n; ++id) {
    if (Counts(file, *index, id)) ++sum;
  }
  return sum;
}

std::uint32_t Ind_CountMarkedInRange(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  if (b < a) return 0;
  const std::uint32_t up_to_b = Ind_CountMarkedUpTo(file, b);
  // No ids lie below 1, and for a = 0 the subtraction a - 1 would wrap around.
  return a < 2 ? up_to_b : up_to_b - Ind_CountMarkedUpTo(file, a - 1);
}

// Inverse of Ind_CountMarkedUpTo: a binary search finds the chunk, byte counts narrow it to eight
// ids, and single checks find the id.
std::uint32_t Ind_NthMarked(FamilyFile* file, std::uint32_t k) {
  const MarkRankIndex* index = IndexOf(file);
  if (index == nullptr || index->code == 0) return k;
  if (k == 0 || index->limit == 0) return 0;
  const std::uint32_t chunk = index->chunk;
  // The chunk holding the k-th: the first whose next entry reaches k. The last entry starts a
  // chunk that the limit may cut short and that no entry follows; it is the one left.
  std::uint32_t* end_of_table = index->cumulative + index->entries;
  // The search starts at entry 1, so c cannot go below 0. With entries 0, 3, 3, 7 and k = 4, the
  // first entry reaching k is number 3, so c = 2 and the sum starts at 3. When no entry reaches k,
  // c is the last chunk.
  const std::uint32_t c =
      std::uint32_t(std::lower_bound(index->cumulative + 1, end_of_table, k) - index->cumulative) -
      1;
  std::uint32_t sum = index->cumulative[c];
  const std::uint32_t first = c * chunk;
  const std::uint32_t end = std::min(first + chunk, index->limit);
  std::uint32_t id = first;
  // When the limit is a multiple of chunk, the last chunk is empty (first equals end) and no page
  // is fetched.
  if (const unsigned char* page = first < end ? MarkPage(file, first, false) : nullptr) {
    for (; id + 8 <= end; id += 8) {
      const std::uint32_t bits = index->bit_counts[page[(id / 8) % kPageSize]];
      // Stops before the byte that would reach k, so its ids are left for the loop below.
      if (sum + bits >= k) break;
      sum += bits;
    }
  }
  for (id = std::max<std::uint32_t>(id, 1); id < index->limit; ++id) {
    if (Counts(file, *index, id) && ++sum == k) return id;
  }
  return 0;
}

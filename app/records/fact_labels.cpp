/*
 * Keeps the names of facts in two lists per file, one for individuals and one for marriages, and
 * turns fact numbers into label text and back. A header block reached from the general record
 * holds each list's array reference and count; an entry is a 59-byte row pointing to a text chain,
 * and a terminator row ends the list. Built-in names are stored in one wording and shown in
 * another, so text passes through string tables on its way in and out. Reads go through a per-file
 * cache of rows, and writes drop the rows they touch.
 */
#include "app/records/fact_labels.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/records/data_hooks.h"
#include "app/records/field_codes.h"
#include "app/store/block.h"
#include "app/store/block_array.h"
#include "app/store/chain.h"
#include "app/store/family_file_internal.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "app/store/text_chain.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

// A walk of a list never passes this many positions: the header counts are 16-bit, and a list
// without its terminator must not lead a walk through a damaged array of gigabytes.
constexpr unsigned kMaxPositions = 0xFFFF;
// The same value as an empty slot of the cache, so a slot can be compared with it directly.
constexpr unsigned kNoPosition = 0xFFFF;
// A cached row's display id before it was first asked for: working it out compares the label
// with every built-in name, which a walk for numbers never needs.
constexpr std::uint16_t kIdNotYet = 0xFFFF;
constexpr ErrorCode kErrCacheMemory = 406;
// The record class of the label blocks.
constexpr int kLabelRecordClass = 20;

}  // namespace

// The label cache of one open file (FamilyFileRuntime::fact_label_cache).
struct LabelCache {
  // A slot is a hint: Position accepts it only after finding the fact's number in the row it
  // names, so a stale slot costs a walk and does not give a wrong label.
  std::uint16_t slot[kLabelCacheFacts][2];  // position of the fact's entry, 0xFFFF for none
  unsigned char row[kLabelCachePositions][2][kLabelEntrySize];  // valid when its text is not 0
  // 0 says that no built-in name fits and the stored text itself is shown; kIdNotYet says that
  // nothing was compared so far. The value has a meaning only while the row is valid.
  std::uint16_t display_id[kLabelCachePositions][2];
};
static_assert(sizeof(LabelCache) == 141376);

namespace {

LabelCache* CacheOf(FamilyFile* file) { return Runtime(file)->fact_label_cache; }

// An entry without a text therefore never counts as cached and is read from the file at each
// look-up.
bool RowValid(const LabelCache* cache, unsigned position, int half) {
  return Le_Get32(cache->row[position][half], kLabelEntryTextAt) != 0;
}

// Clearing the text reference is enough to invalidate the row. Positions beyond the cached ones
// are ignored, so writers may pass any position.
void ForgetRow(FamilyFile* file, unsigned position, int half) {
  LabelCache* cache = CacheOf(file);
  if (cache == nullptr || position >= kLabelCachePositions) return;
  Le_Put32(cache->row[position][half], kLabelEntryTextAt, 0);
  cache->display_id[position][half] = 0;
}

// Gives the array index 0 or 1; whatever is not the marriage list counts as individual. Several
// functions pass the result on as a list again, so kLabelListMrg has to stay 1.
int Half(int list) { return list == kLabelListMrg ? 1 : 0; }

[[noreturn]] void Damaged(FamilyFile* file, std::uint32_t n) { DB_BadRecord(file, n, kPageAux); }

// Texts compared as labels are: without regard to case, in the program locale.
bool SameText(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a, -1, b, -1) == 0;
}
// A built-in name matches only when the string library has a text for it.
bool IsName(const char* text, unsigned id) {
  // This load reuses the string layer's shared buffer, so text must lie in memory of its own.
  const char* name = String_Load(id);
  return name[0] != '\0' && SameText(text, name);
}

void CopyBounded(char* buffer, std::size_t size, const char* text) {
  if (buffer == nullptr || size == 0) return;
  // Cuts to size - 1 bytes and terminates: a buffer of 4 gets "Bir" from "Birth". Because of
  // memcpy the text must not overlap the buffer.
  const std::size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

std::u16string Widen(const char* text, std::size_t max_length) {
  std::u16string wide(std::strlen(text) + 1, u'\0');
  WStr_FromNarrow(text, wide.data());
  // Cut after widening, so that max_length counts characters of the stored form and not bytes of
  // the narrow one.
  wide.resize(std::min<std::size_t>(WStr_Length(wide.c_str()), max_length));
  return wide;
}

// The label text of an entry, narrowed; holds kMaxLabelRead + 1 bytes.
struct LabelText {
  char text[kMaxLabelRead + 1] = {};
};
LabelText ReadLabelText(FamilyFile* file, std::uint32_t chain) {
  LabelText label;
  if (chain == 0) return label;
  // Tested before the read so that the fixed buffer below holds the text with its terminator. A
  // longer label is reported as damage instead of being cut.
  if (Line_GetLength(file, chain, FACT_LABEL) > int(kMaxLabelRead)) Damaged(file, chain);
  char16_t wide[kMaxLabelRead + 1];
  Line_Get(file, chain, FACT_LABEL, wide, std::size(wide));
  WStr_ToNarrow(wide, label.text);
  return label;
}

// ---- The built-in names.

struct IdPair {
  unsigned from;
  unsigned to;
};

// Walks pairs (from, to) of a range: from = first_from + i, to = first_to + i.
struct IdRange {
  unsigned first_from;
  unsigned first_to;
  // Both ends are included: {8520, 8540, 0, 8} covers nine pairs, and i = 3 pairs string 8523 with
  // string 8543.
  unsigned first;
  unsigned last;
};

// Stored form to display text, before the exchange-format facts: kinds 1-7, statuses 0-8, the
// individual facts 0-14 and marriage fact 18.
constexpr IdRange kDisplayBeforeGed[] = {
    {8500, 8550, 1, 7}, {8520, 8540, 0, 8}, {26604, 15505, 0, 14}, {26652, 15593, 0, 0}};
// ...and after them the name.
constexpr IdRange kDisplayAfterGed[] = {{26624, 26624, 0, 0}};

// Display text to stored form, before the exchange-format facts.
constexpr IdRange kStoredBeforeGed[] = {{80, 8500, 1, 7},
                                        {112, 8520, 0, 8},
                                        {8540, 8520, 0, 8},
                                        {15505, 26604, 0, 14},
                                        {15593, 26652, 0, 0}};
constexpr IdRange kStoredAfterGed[] = {{15525, 26624, 0, 0}};

// Calls match(from id, to id) for each pair of the ranges until it answers true.
template <typename Match>
bool WalkRanges(const IdRange* ranges, std::size_t n, Match&& match) {
  // The first match ends the walk, so where two strings read alike the earlier range decides.
  for (std::size_t r = 0; r < n; ++r) {
    for (unsigned i = ranges[r].first; i <= ranges[r].last; ++i) {
      if (match(ranges[r].first_from + i, ranges[r].first_to + i)) return true;
    }
  }
  return false;
}

// The exchange layer's rows are walked until it has no more (and never past a bound, whatever
// it answers).
constexpr int kMaxGedRows = 256;

// Finds the string id under which a stored label is shown: first the tables, then the exchange
// layer's rows, then the name. 0 says that the text is no built-in name and is to be shown as it
// stands.
unsigned DisplayIdOfText(const char* text) {
  if (text[0] == '\0') return 0;
  unsigned found = 0;
  auto by_id = [&](unsigned stored, unsigned display) {
    if (!IsName(text, stored)) return false;
    found = display;
    return true;
  };
  if (WalkRanges(kDisplayBeforeGed, std::size(kDisplayBeforeGed), by_id)) return found;
  const DataHooks& ged = Data_Hooks();
  if (ged.GedFact_DisplayName != nullptr && ged.GedFact_TagId != nullptr) {
    char name[kStringBufferSize];
    for (int t = 0; t < kMaxGedRows && ged.GedFact_DisplayName(t, name, sizeof name); ++t) {
      // A row with an empty name is passed over and does not end the walk; the end is the hook
      // answering 0.
      if (name[0] != '\0' && SameText(text, name)) return 11500 + ged.GedFact_TagId(t);
    }
  }
  WalkRanges(kDisplayAfterGed, std::size(kDisplayAfterGed), by_id);
  return found;
}

// ---- The header block and the lists.

struct ListHeader {
  std::uint32_t block = 0;
  std::uint32_t list = 0;
  std::uint32_t count = 0;
};

// Returns a copy, so a change to it reaches the file only through WriteHeader. Without a header
// block all fields are 0, which readers take as an empty list; for_write creates the block
// instead.
ListHeader ReadHeader(FamilyFile* file, int half, int for_write) {
  ListHeader header;
  header.block = FactLabel_HeaderBlock(file, for_write);
  if (header.block == 0) return header;
  const unsigned char* data = Block_Get(file, header.block, 0);
  header.list = Le_Get32(data, kLabelHeaderList[half]);
  header.count = Le_Get16(data, kLabelHeaderCount[half]);
  return header;
}

void WriteHeader(FamilyFile* file, int half, const ListHeader& header) {
  unsigned char* data = Block_Get(file, header.block, 1);
  Le_Put32(data, kLabelHeaderList[half], header.list);
  Le_Put16(data, kLabelHeaderCount[half], std::uint16_t(header.count));
}

// The list's size in bytes; its entry size (the first entry's) must be 59.
std::uint64_t ListSize(FamilyFile* file, std::uint32_t list) {
  if (list == 0) return 0;
  const std::uint64_t size = AltChain_Count(file, list);
  // Only an array of at least 6 bytes can be asked for its entry size. A shorter one passes here
  // and fails the length test in ReadEntryBytes.
  if (size > 5) {
    unsigned char head[6];
    AltChain_Read(file, &list, head, 0, sizeof head);
    if (Le_Get16(head, kLabelEntrySizeAt) != kLabelEntrySize) Damaged(file, list);
  }
  return size;
}

bool ReadEntryBytes(FamilyFile* file, std::uint32_t list, unsigned position, unsigned char* bytes) {
  const std::uint64_t size = ListSize(file, list);
  // The whole entry must be there: position 3 needs 4 * 59 = 236 bytes. The product is taken in 64
  // bits so that it cannot wrap, and on failure bytes is left untouched.
  if (size < (std::uint64_t(position) + 1) * kLabelEntrySize) return false;
  AltChain_Read(file, &list, bytes, position * kLabelEntrySize, kLabelEntrySize);
  return true;
}

void InitTerminator(unsigned char* bytes) {
  FactLabelEntry_Encode(FactLabelEntry{}, bytes);
  Le_Put32(bytes, kLabelEntryDateCodeAt, 0);
}

// Writes an entry at a position of the list (creating the array when there is none) and forgets
// what the cache knew of that position; returns the list's reference.
std::uint32_t WriteEntryBytes(FamilyFile* file, int half, std::uint32_t list, unsigned position,
                              const unsigned char* bytes) {
  if (list == 0) AltChain_Open(file, &list, kLabelListSizeHint);
  AltChain_Write(file, &list, bytes, position * kLabelEntrySize, kLabelEntrySize);
  ForgetRow(file, position, half);
  return list;
}

// Replaces the entry at a position. The count does not change, so the header is written again only
// when the array got a new reference. The fact's slot is dropped at the end, and the next look-up
// finds the entry afresh.
void WriteEntry(FamilyFile* file, int list, unsigned position, const FactLabelEntry& entry) {
  const int half = Half(list);
  ListHeader header = ReadHeader(file, half, 1);
  unsigned char bytes[kLabelEntrySize];
  FactLabelEntry_Encode(entry, bytes);
  const std::uint32_t written = WriteEntryBytes(file, half, header.list, position, bytes);
  if (written != header.list) {
    header.list = written;
    WriteHeader(file, half, header);
  }
  FactLabel_CacheDrop(file, entry.number, list);
}

// The position of n's entry in list (half), with the entry; 0xFFFF when none.
unsigned Position(FamilyFile* file, FACTNUM n, int list, FactLabelEntry* entry) {
  // Tries the cached slot first and then walks the list up to its terminator; if a number occurs
  // twice, the walk gives the first entry. When the answer is 0xFFFF, *entry holds whatever was
  // read last and must not be used.
  const int half = Half(list);
  LabelCache* cache = CacheOf(file);
  if (cache != nullptr && n < kLabelCacheFacts) {
    const unsigned p = cache->slot[n][half];
    if (p < kLabelCachePositions && RowValid(cache, p, half)) {
      FactLabelEntry_Decode(cache->row[p][half], entry);
      // The row may hold another fact by now; then the walk below decides.
      if (entry->number == n) return p;
    }
  }
  for (unsigned p = 0; p < kMaxPositions; ++p) {
    *entry = FactMap_GetLabelEntry(file, p, list);
    if (entry->number == 0xFFFF) break;
    if (entry->number != n) continue;
    // A slot is set only for a position whose row can be cached too, since the quick way above
    // needs both.
    if (cache != nullptr && n < kLabelCacheFacts && p < kLabelCachePositions) {
      cache->slot[n][half] = std::uint16_t(p);
    }
    return p;
  }
  return kNoPosition;
}

int ListOfFact(FamilyFile* file, FACTNUM n) { return Fact_LabelListOf(file, n); }

// Applies change to n's entry and writes it back; nothing for a fact without an entry.
template <typename Change>
void ChangeEntry(FamilyFile* file, FACTNUM n, Change&& change) {
  const int list = ListOfFact(file, n);
  if (list == kLabelListNone) return;
  FactLabelEntry entry;
  const unsigned p = Position(file, n, list, &entry);
  if (p == kNoPosition) return;
  // change must leave the number alone, because WriteEntry drops the cache slot by it. The entry
  // is written back even when nothing in it changed.
  change(entry);
  WriteEntry(file, list, p, entry);
}

}  // namespace

// Tag, version and size are not looked at here; ListSize tests the entry size, and only that of a
// list's first entry.
void FactLabelEntry_Decode(const unsigned char* bytes, FactLabelEntry* entry) {
  entry->number = Le_Get16(bytes, kLabelEntryFactAt);
  entry->date_code = Le_Get32(bytes, kLabelEntryDateCodeAt);
  entry->word12 = Le_Get16(bytes, kLabelEntryWord12At);
  entry->text = Le_Get32(bytes, kLabelEntryTextAt);
  entry->editable = Le_Get32(bytes, kLabelEntryEditableAt);
  entry->edited = Le_Get32(bytes, kLabelEntryEditedAt);
  entry->extra = Le_Get32(bytes, kLabelEntryExtraAt);
  entry->listed = Le_Get32(bytes, kLabelEntryListedAt);
}

void FactLabelEntry_Encode(const FactLabelEntry& entry, unsigned char* bytes) {
  // Bytes that no field covers become 0, so an entry that is decoded and written back keeps
  // nothing that was stored there.
  std::memset(bytes, 0, kLabelEntrySize);
  Le_Put16(bytes, kLabelEntryTagAt, kLabelEntryTag);
  Le_Put16(bytes, kLabelEntryVersionAt, 1);
  Le_Put16(bytes, kLabelEntrySizeAt, kLabelEntrySize);
  Le_Put16(bytes, kLabelEntryFactAt, entry.number);
  Le_Put32(bytes, kLabelEntryDateCodeAt, entry.date_code);
  Le_Put16(bytes, kLabelEntryWord12At, entry.word12);
  Le_Put32(bytes, kLabelEntryTextAt, entry.text);
  Le_Put32(bytes, kLabelEntryEditableAt, entry.editable);
  Le_Put32(bytes, kLabelEntryEditedAt, entry.edited);
  Le_Put32(bytes, kLabelEntryExtraAt, entry.extra);
  Le_Put32(bytes, kLabelEntryListedAt, entry.listed);
}

void FactLabel_InitModule() {
  StoreModuleHooks& hooks = Store_Hooks();
  // The store layer reaches the cache through these hooks. Without a cache the look-ups still
  // work, reading each entry from the file.
  hooks.FactLabel_CreateCache = FactLabel_CacheCreate;
  hooks.FactLabel_ClearCache = FactLabel_CacheReset;
  hooks.FactLabel_FreeCache = FactLabel_CacheFree;
}

// ---- The cache.

void FactLabel_CacheCreate(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->fact_label_cache != nullptr) return;
  rt->fact_label_cache = static_cast<LabelCache*>(Huge_Alloc(sizeof(LabelCache), kErrCacheMemory));
  // Needed even if the memory came zeroed: a slot of 0 would name position 0 instead of saying
  // that there is none.
  FactLabel_CacheReset(file);
}

void FactLabel_CacheReset(FamilyFile* file) {
  LabelCache* cache = CacheOf(file);
  if (cache == nullptr) return;
  std::fill(&cache->slot[0][0], &cache->slot[0][0] + 2 * kLabelCacheFacts, 0xFFFF);
  // A zeroed row has text reference 0 and so is invalid.
  std::memset(cache->row, 0, sizeof cache->row);
  std::memset(cache->display_id, 0, sizeof cache->display_id);
}

void FactLabel_CacheFree(FamilyFile* file) {
  FamilyFileRuntime* rt = Runtime(file);
  void* cache = rt->fact_label_cache;
  Huge_Free(&cache);
  // With the pointer cleared, look-ups go to the file and FactLabel_CacheCreate may allocate
  // again.
  rt->fact_label_cache = nullptr;
}

void FactLabel_CacheDrop(FamilyFile* file, FACTNUM n, int list) {
  LabelCache* cache = CacheOf(file);
  if (cache == nullptr || n >= kLabelCacheFacts) return;
  const int half = Half(list);
  const unsigned p = cache->slot[n][half];
  if (p == kNoPosition) return;
  // Must come before the slot is cleared, which is the only place that tells the row's position.
  // If the slot was stale, another fact's row is dropped, which costs no more than reading it
  // again.
  ForgetRow(file, p, half);
  cache->slot[n][half] = kNoPosition;
}

// ---- The header block.

std::uint32_t FactLabel_NewHeaderBlock(FamilyFile* file) {
  // The block is allocated but not linked: the caller has to put its number into the general
  // record. The zeroed payload gives both lists reference 0 and count 0, and the numbers for
  // user-defined facts start at the first custom one of each list.
  const std::uint32_t block = Block_Alloc(file, FACT_LABEL, 0, kLabelRecordClass);
  unsigned char* data = Block_Get(file, block, 1);
  std::memset(data, 0, kBlockPayloadSize);
  Le_Put16(data, kLabelHeaderTagAt, kLabelHeaderTag);
  Le_Put16(data, kLabelHeaderVersionAt, kLabelHeaderVersion);
  Le_Put16(data, kLabelHeaderSizeAt, kBlockPayloadSize);
  Le_Put16(data, kLabelHeaderNextInd, kFirstIndCustomFact);
  Le_Put16(data, kLabelHeaderNextMrg, kFirstMrgCustomFact);
  return block;
}

std::uint32_t FactLabel_HeaderBlock(FamilyFile* file, int for_write) {
  unsigned char* g = DB_Image(file);
  std::uint32_t block = Le_Get32(g, kGdPrefHeaderBlock.offset);
  if (block == 0) {
    if (!for_write) return 0;
    block = FactLabel_NewHeaderBlock(file);
    Le_Put32(DB_Image(file), kGdPrefHeaderBlock.offset, block);
    return block;
  }
  const unsigned char* data = Block_Get(file, block, 0);
  // Tested on each call, so that a wrong reference in the general record is reported before the
  // list fields in the block are used.
  if (data[kBlockType] != FACT_LABEL || Le_Get16(data, kLabelHeaderTagAt) != kLabelHeaderTag) {
    Damaged(file, block);
  }
  return block;
}

// ---- Entries.

FactLabelEntry FactMap_GetLabelEntry(FamilyFile* file, unsigned position, int list) {
  // A position past the end of the array, or a file without labels, gives a default entry. The
  // walks in this file stop at number 0xFFFF, so the default has to carry that number.
  const int half = Half(list);
  LabelCache* cache = CacheOf(file);
  FactLabelEntry entry;
  if (cache != nullptr && position < kLabelCachePositions && RowValid(cache, position, half)) {
    FactLabelEntry_Decode(cache->row[position][half], &entry);
    return entry;
  }
  const ListHeader header = ReadHeader(file, half, 0);
  unsigned char bytes[kLabelEntrySize];
  if (header.list == 0 || !ReadEntryBytes(file, header.list, position, bytes)) return entry;
  FactLabelEntry_Decode(bytes, &entry);
  if (cache != nullptr && position < kLabelCachePositions && entry.text != 0) {
    // Set together with the row, so that a display id left from an earlier entry at this position
    // is not taken for the new one.
    cache->display_id[position][half] = kIdNotYet;
    std::memcpy(cache->row[position][half], bytes, kLabelEntrySize);
  }
  return entry;
}

unsigned FactLabel_DisplayId(FamilyFile* file, const FactLabelEntry& entry) {
  return DisplayIdOfText(ReadLabelText(file, entry.text).text);
}

FACTNUM FactLabel_EntryFactNum(FamilyFile* file, unsigned position, int list) {
  return FactMap_GetLabelEntry(file, position, list).number;
}

unsigned FactLabel_Count(FamilyFile* file, int list) {
  return ReadHeader(file, Half(list), 0).count;
}

unsigned FactMap_GetLabel(FamilyFile* file, FACTNUM n, char* buffer, std::size_t size) {
  // Emptied first, so that the returns for an unknown fact leave an empty string and not old
  // contents.
  CopyBounded(buffer, size, "");
  const int list = ListOfFact(file, n);
  if (list == kLabelListNone) return kNoPosition;
  FactLabelEntry entry;
  const unsigned p = Position(file, n, list, &entry);
  if (p == kNoPosition) return kNoPosition;
  LabelCache* cache = CacheOf(file);
  const int half = Half(list);
  unsigned id;
  if (cache != nullptr && p < kLabelCachePositions && RowValid(cache, p, half)) {
    // The comparison runs once for a cached row: a stored text equal to string 8523 gets id 8543,
    // and later calls load that string at once. An id of 0, for a user's own wording, is
    // remembered as well.
    if (cache->display_id[p][half] == kIdNotYet) {
      cache->display_id[p][half] = std::uint16_t(FactLabel_DisplayId(file, entry));
    }
    id = cache->display_id[p][half];
  } else {
    id = FactLabel_DisplayId(file, entry);
  }
  if (id != 0) {
    CopyBounded(buffer, size, String_Load(id));
  } else {
    CopyBounded(buffer, size, ReadLabelText(file, entry.text).text);
  }
  return p;
}

unsigned FactLabel_Get(FamilyFile* file, FACTNUM n, char* buffer, std::size_t size) {
  return FactMap_GetLabel(file, n, buffer, size);
}

// ---- Stored forms, translation and look-up.

void FactLabel_ToStoredName(char* text, std::size_t size) {
  // A match rewrites text in place and ends the walk, so the new wording is not matched again.
  // Several display forms can share one stored form: strings 115 and 8543 both lead to 8523. Text
  // that matches nothing stays as it is.
  auto by_id = [&](unsigned display, unsigned stored) {
    if (!IsName(text, display)) return false;
    CopyBounded(text, size, String_Load(stored));
    return true;
  };
  if (WalkRanges(kStoredBeforeGed, std::size(kStoredBeforeGed), by_id)) return;
  const DataHooks& ged = Data_Hooks();
  if (ged.GedFact_Name != nullptr && ged.GedFact_DisplayName != nullptr) {
    char name[kStringBufferSize];
    for (int t = 0; t < kMaxGedRows && ged.GedFact_Name(t, name, sizeof name); ++t) {
      if (name[0] == '\0' || !SameText(text, name)) continue;
      char stored[kStringBufferSize] = {};
      // What gets stored for an exchange-format fact is the wording of GedFact_DisplayName;
      // DisplayIdOfText later recognizes the entry by that same wording.
      ged.GedFact_DisplayName(t, stored, sizeof stored);
      CopyBounded(text, size, stored);
      return;
    }
  }
  WalkRanges(kStoredAfterGed, std::size(kStoredAfterGed), by_id);
}

// Text that is no built-in name, such as a user's own label, is left unchanged.
void FactLabel_ToDisplay(char* text, std::size_t size) {
  const unsigned id = DisplayIdOfText(text);
  if (id != 0) CopyBounded(text, size, String_Load(id));
}

int FactLabel_ReplaceStoredText(FamilyFile* file, FACTNUM n, const char* from, const char* to) {
  const int list = ListOfFact(file, n);
  if (list == kLabelListNone) return 0;
  FactLabelEntry entry;
  const unsigned p = Position(file, n, list, &entry);
  // Nothing is written unless the text changes: this runs at every open.
  if (p == kNoPosition || !SameText(ReadLabelText(file, entry.text).text, from)) return 0;
  const std::u16string wide = Widen(to, kMaxLabelLength);
  Line_Set(file, 0, &entry.text, FACT_LABEL, wide.c_str());
  // Needed even if the chain kept its reference, since it also drops the cached row, whose display
  // id was worked out from the old wording. Unlike FactLabel_SetText this neither asks whether the
  // label is editable nor marks it as edited.
  WriteEntry(file, list, p, entry);
  return 1;
}

// Direction 1 turns an alternative wording into the main one, any other value the main one into
// the alternative. Text without a counterpart comes back as it was, cut to the buffer. The result
// lies in a static buffer and holds until the next call.
const char* FactLabel_Translate(int list, const char* text, int direction) {
  // The text may be the string layer's shared buffer, which the comparisons below reuse.
  static char result[kStringBufferSize];
  CopyBounded(result, sizeof result, text);
  const std::string copy = result;
  text = copy.c_str();
  struct Stage {
    unsigned alternative;
    unsigned main;
  };
  static constexpr unsigned kIndividual[] = {0, 1, 3000, 3001, 3002, 3003, 3004, 3005};
  static constexpr unsigned kMarriage[] = {16, 17, 4000};
  static constexpr Stage kIndividualStages[] = {{15610, 15505}, {26654, 26604}};
  static constexpr Stage kMarriageStages[] = {{15580, 15575}, {26664, 26634}};
  const bool marriage = list == kLabelListMrg;
  const Stage* stages = marriage ? kMarriageStages : kIndividualStages;
  const unsigned* ids = marriage ? kMarriage : kIndividual;
  const std::size_t n = marriage ? std::size(kMarriage) : std::size(kIndividual);
  // The first stage is tried with all its ids before the second. For an individual and direction
  // 1, string 15610 + 3000 = 18610 is replaced by 15505 + 3000 = 18505.
  for (int s = 0; s < 2; ++s) {
    for (std::size_t k = 0; k < n; ++k) {
      const unsigned from = (direction == 1 ? stages[s].alternative : stages[s].main) + ids[k];
      const unsigned to = (direction == 1 ? stages[s].main : stages[s].alternative) + ids[k];
      if (IsName(text, from)) {
        CopyBounded(result, sizeof result, String_Load(to));
        return result;
      }
    }
  }
  return result;
}

FACTNUM FactMap_FindLabel(FamilyFile* file, int list, const char* text, int define, int editable) {
  // Brings the text to the form in which labels are stored and answers the number of the first
  // entry that reads the same. Without a match the answer is 0xFFFF or, with define set, the
  // number of a new entry made from the converted text.
  list = Half(list);
  char work[kLabelSearchLength + 1];
  CopyBounded(work, sizeof work, FactLabel_Translate(list, text, 1));
  // The order matters: a leading blank would keep the first letter from being raised, and the cut
  // to 25 characters, the same as in FactLabel_SetText, lets an overlong text find the entry that
  // was stored from it.
  String_Trim(work);
  if (work[0] != '\0') work[0] = Char_To(work[0], LCMAP_UPPERCASE);
  work[std::min(std::strlen(work), kMaxLabelLength)] = '\0';
  FactLabel_ToStoredName(work, sizeof work);
  // The built-in marriage kinds and statuses are stored in their displayed wording, so a
  // keyword that reads as a variant's fact wording ("Unmarried") finds it by that wording too.
  char shown[kLabelSearchLength + 1];
  CopyBounded(shown, sizeof shown, work);
  FactLabel_ToDisplay(shown, sizeof shown);
  for (const char* wanted : {static_cast<const char*>(work), static_cast<const char*>(shown)}) {
    for (unsigned p = 0; p < kMaxPositions; ++p) {
      const FactLabelEntry entry = FactMap_GetLabelEntry(file, p, list);
      if (entry.number == 0xFFFF) break;
      if (SameText(ReadLabelText(file, entry.text).text, wanted)) return entry.number;
    }
    // When both wordings are the same a second walk could not find more.
    if (SameText(work, shown)) break;
  }
  return define ? FactMap_StoreLabel(file, list, work, 0xFFFF, editable) : FACTNUM(0xFFFF);
}

FACTNUM FactLabel_Find(FamilyFile* file, int list, const char* text) {
  return FactMap_FindLabel(file, list, text, 0, 0);
}

FACTNUM FactLabel_FindOrDefine(FamilyFile* file, int list, const char* text, int editable) {
  return FactMap_FindLabel(file, list, text, 1, editable);
}

// ---- Defining, changing and removing.

FACTNUM FactMap_AllocFactNum(FamilyFile* file, int list) {
  // Gathers the numbers that the list already uses and hands them as taken to the overload that
  // works on the fact map.
  list = Half(list);
  const unsigned count = FactLabel_Count(file, list);
  std::vector<FACTNUM> taken;
  taken.reserve(count);
  for (unsigned p = 0; p < count; ++p) {
    const FACTNUM n = FactLabel_EntryFactNum(file, p, list);
    if (n == 0xFFFF) break;  // nothing lies beyond the terminator
    taken.push_back(n);
  }
  return FactMap_AllocFactNum(FactMap_Of(file), list, taken.data(), taken.size());
}

// Appends an entry at the count. With 20 entries the new one goes to position 20, bytes 1180 to
// 1238, over the old terminator; a new terminator follows at position 21 and the count becomes 21.
// A number of 0xFFFF asks for a newly allocated one; a given number is stored without a test
// whether the list already has it.
FACTNUM FactMap_StoreLabel(FamilyFile* file, int list, const char* text, FACTNUM n, int editable) {
  list = Half(list);
  if (n == 0xFFFF) n = FactMap_AllocFactNum(file, list);
  ListHeader header = ReadHeader(file, list, 1);
  // The new entry goes at the count: entries before it must be there, and the count must have
  // room to grow.
  if (header.count >= kMaxPositions) Error(list == 1 ? kErrMrgFactsFull : kErrIndFactsFull, 0);
  if (header.list != 0 &&
      ListSize(file, header.list) < std::uint64_t(header.count) * kLabelEntrySize) {
    Damaged(file, header.list);
  }
  FactLabelEntry entry;
  entry.number = n;
  entry.date_code = Fact_FieldForNumber(file, n, 0);
  entry.word12 = 0xFFFE;
  entry.editable = std::uint32_t(editable);
  entry.listed = 1;
  if (text != nullptr) {
    // The chain limit counts bytes and a character takes two, hence the half.
    const std::u16string wide = Widen(text, kMaxChainLength / 2);
    Line_Set(file, 0, &entry.text, FACT_LABEL, wide.c_str());
  }
  unsigned char bytes[kLabelEntrySize];
  FactLabelEntry_Encode(entry, bytes);
  // This write may create the array, and the one for the terminator needs the reference it
  // returns. The header follows last, when both entries are in place.
  header.list = WriteEntryBytes(file, list, header.list, header.count, bytes);
  InitTerminator(bytes);
  header.list = WriteEntryBytes(file, list, header.list, header.count + 1, bytes);
  header.count += 1;
  WriteHeader(file, list, header);
  // The cache knew nothing of the two positions written (WriteEntryBytes forgot them), and a
  // fact's slot is only ever set where its entry was found: nothing else changed.
  return n;
}

FACTNUM FactLabel_Store(FamilyFile* file, int list, const char* text, FACTNUM n, int editable) {
  return FactMap_StoreLabel(file, list, text, n, editable);
}

// Answers 0 only for a label that is not editable. A fact without a list or entry, or an empty
// text, changes nothing and still answers 1.
int FactLabel_SetText(FamilyFile* file, FACTNUM n, const char* text) {
  const int list = ListOfFact(file, n);
  if (list == kLabelListNone) return 1;
  // Walks the whole list instead of asking Position, so that with a number stored twice both
  // entries get the text.
  for (unsigned p = 0; p < kMaxPositions; ++p) {
    FactLabelEntry entry = FactMap_GetLabelEntry(file, p, list);
    if (entry.number == 0xFFFF) break;
    if (entry.number != n) continue;
    // Comes before the test of the text, so a fixed label answers 0 for an empty text too.
    if (entry.editable == 0) return 0;
    if (text == nullptr || text[0] == '\0') continue;
    const std::u16string wide = Widen(text, kMaxLabelLength);
    if (entry.edited == 0) entry.edited = 1;
    Line_Set(file, 0, &entry.text, FACT_LABEL, wide.c_str());
    WriteEntry(file, list, p, entry);
  }
  return 1;
}

// Fills the gap with the last entry, so the order of the list is not kept. Removing position 1 of
// 5 copies position 4 to position 1, writes a terminator at 4 and sets the count to 4. When the
// entry is itself the last one, just the terminator is written.
int FactLabel_Remove(FamilyFile* file, FACTNUM n) {
  const int list = ListOfFact(file, n);
  if (list == kLabelListNone) return 0;
  const int half = Half(list);
  ListHeader header = ReadHeader(file, half, 0);
  if (header.list == 0 || header.count == 0) return 0;
  const unsigned last = header.count - 1;
  FactLabelEntry entry;
  const unsigned p = Position(file, n, list, &entry);
  // An entry beyond the count is not part of the list as the header describes it and is left
  // alone.
  if (p == kNoPosition || p > last) return 0;
  header = ReadHeader(file, half, 1);
  unsigned char bytes[kLabelEntrySize];
  if (p < last) {
    if (!ReadEntryBytes(file, header.list, last, bytes)) Damaged(file, header.list);
    header.list = WriteEntryBytes(file, half, header.list, p, bytes);
  }
  InitTerminator(bytes);
  header.list = WriteEntryBytes(file, half, header.list, last, bytes);
  header.count = last;
  WriteHeader(file, half, header);
  // Nothing names the old label any more.
  Chain_FreeIfAny(file, &entry.text);
  // The entry that filled the gap has a new position, and its slot may still name the old one.
  FactLabel_CacheReset(file);
  return 1;
}

// Reads the flag words of an entry in one look-up; a fact without an entry gets the defaults of
// FactLabelWords, which the getters below then pass on.
FactLabelWords FactMap_GetLabelWords(FamilyFile* file, FACTNUM n) {
  FactLabelWords words;
  const int list = ListOfFact(file, n);
  if (list == kLabelListNone) return words;
  FactLabelEntry entry;
  if (Position(file, n, list, &entry) == kNoPosition) return words;
  words.editable = entry.editable;
  words.edited = entry.edited;
  words.listed = entry.listed;
  words.extra = entry.extra;
  return words;
}

std::uint32_t FactLabel_GetEditable(FamilyFile* file, FACTNUM n) {
  return FactMap_GetLabelWords(file, n).editable;
}
std::uint32_t FactLabel_GetEdited(FamilyFile* file, FACTNUM n) {
  return FactMap_GetLabelWords(file, n).edited;
}
std::uint32_t FactLabel_GetListed(FamilyFile* file, FACTNUM n) {
  return FactMap_GetLabelWords(file, n).listed;
}
std::uint32_t FactLabel_GetExtraFlag(FamilyFile* file, FACTNUM n) {
  return FactMap_GetLabelWords(file, n).extra;
}
// Like the setters after it, this changes one word of an existing entry; for a fact without an
// entry it does nothing and reports nothing.
void FactLabel_SetEditable(FamilyFile* file, FACTNUM n, std::uint32_t value) {
  ChangeEntry(file, n, [&](FactLabelEntry& e) { e.editable = value; });
}
void FactLabel_SetEdited(FamilyFile* file, FACTNUM n, std::uint32_t value) {
  ChangeEntry(file, n, [&](FactLabelEntry& e) { e.edited = value; });
}
void FactLabel_SetListed(FamilyFile* file, FACTNUM n, std::uint32_t value) {
  ChangeEntry(file, n, [&](FactLabelEntry& e) { e.listed = value; });
}
void FactLabel_SetExtraFlag(FamilyFile* file, FACTNUM n, std::uint32_t value) {
  ChangeEntry(file, n, [&](FactLabelEntry& e) { e.extra = value; });
}

// ---- Across files.

FACTNUM FactMap_MapToFile(FamilyFile* source, FamilyFile* target, FACTNUM n, int list,
                          int target_version) {
  // Facts 16 and 17 keep their number. Other facts are carried across by their label, since the
  // same number may stand for another user-defined fact in the target; a label that the target
  // lacks is defined there as editable.
  if (n == 16 || n == 17) return n;
  char text[51];
  FactMap_GetLabel(source, n, text, sizeof text);
  std::string label = text;
  // For a target version up to 31 the name fact is looked up, and if need be defined, under its
  // label followed by a blank and string 15710.
  if (target_version <= 31 && n == kFactNameNum) label += std::string(" ") + String_Load(15710);
  return FactMap_FindLabel(target, list, label.c_str(), 1, 1);
}

void FactMap_CopyLabel(FamilyFile* source, FamilyFile* target, FACTNUM n, int list, int define) {
  char text[kLabelSearchLength];
  FactMap_GetLabel(source, n, text, sizeof text);
  // With define set this look-up does all the work, adding the label where it is missing. Without
  // it, a missing label can still be carried over below as a new wording for the same built-in
  // number.
  const FACTNUM d = FactMap_FindLabel(target, list, text, define, 1);
  // A target fact that has this label keeps it. (Taking it away from a user-defined fact there
  // would leave that fact's values without a name.)
  if (d != 0xFFFF) return;
  if (n > kFactNameNum || define) return;
  char current[kLabelSearchLength];
  FactMap_GetLabel(target, n, current, sizeof current);
  // The default wording is found by number: string 15505 + 3 = 15508 for individual fact 3, string
  // 15575 + 16 = 15591 for marriage fact 16.
  const unsigned default_name = (Half(list) == 1 ? 15575u : 15505u) + n;
  if (!SameText(current, String_Load(default_name))) return;  // renamed there: left as it is
  // FactLabel_SetText in turn leaves a label alone that is not editable in the target.
  FactLabel_SetText(target, n, text[0] != '\0' ? text : current);
}

void FactLabel_CopyToFile(FamilyFile* source, FamilyFile* target, FACTNUM n, int list, int define) {
  FactMap_CopyLabel(source, target, n, list, define);
}

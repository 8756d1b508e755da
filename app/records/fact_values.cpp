/*
 * Reads, writes, counts and deletes the values of an individual's or a marriage's facts, numbered
 * from 0. Value 0 of a built-in fact sits in a fixed slot of the individual or marriage itself;
 * further values, and all values of custom facts, are packed in a FACTREF list. A FIELDREF_RECORD
 * hung from a group block leads from a fact number to its list. The Ind and Mrg functions pass a
 * Holder table to shared code, which resolves the field code, decides whether value 0 is the fixed
 * slot and sends the rest to the list. Setters read a whole value, alter one part and write it
 * back. A list that loses its last value gives up its FIELDREF, and a record with none left is
 * freed.
 */
#include "app/records/fact_values.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/stored_name.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_types.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/text_chain.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "wrapper/string_res.h"

namespace {

// Low date word that stands for no date. FactValue_IsEmpty tests this word alone, and listed names
// are given it in place of a date.
constexpr std::uint32_t kEmptyDateLow = 2;
constexpr FACTNUM kMrgFactKind = 16;    // its values carry the kind
constexpr FACTNUM kMrgFactStatus = 17;  // its values carry the status
// What a fixed marriage slot's kind or status becomes when its value is emptied.
constexpr unsigned kKindOfEmpty = 2;
constexpr unsigned kStatusOfEmpty = 3;
// Stored names: four part words, then the text (at most 48 characters and the 0).
constexpr std::uint32_t kNameParts = 4;
constexpr std::uint32_t kNameTextAt = 8;
// The 16-bit cells between the part words and the end of the stored name. NameText stops here even
// when no 0 closes the text.
constexpr std::uint32_t kNameTextCells = (kStoredNameSize - kNameTextAt) / 2;
// The longest line a name is parsed from.
constexpr int kMaxNameLine = 257;
// The outside string that labels the burial fact (the built-in burial, found by its label).
constexpr unsigned kStandardFactLabel = 18506;

// Does not return, so the checks that call it need no path for going on with a damaged block or
// chain.
[[noreturn]] void Damaged(FamilyFile* file, std::uint32_t n) { DB_BadRecord(file, n, kPageAux); }

// A FIELDREF_RECORD or FACTREF list must be a chain of its own type.
void CheckChainType(FamilyFile* file, std::uint32_t chain) {
  // The field code is compared with the low byte of AUX_ALTCHAIN only.
  if (Block_GetFieldCode(file, chain, AUX_FIELDCODE) != (AUX_ALTCHAIN & 0xFF)) {
    Damaged(file, chain);
  }
}

std::uint32_t OwnerOf(FamilyFile* file, std::uint32_t chain) {
  return Block_GetOwner(file, chain, AUX_OWNER);
}

// ---- Stored names.

std::u16string NameText(const unsigned char* name) {
  std::u16string text;
  for (std::uint32_t i = 0; i < kNameTextCells; ++i) {
    const char16_t c = Le_Get16(name, kNameTextAt + 2 * i);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// Each part word holds two 6-bit numbers, in bits 0 to 5 and 6 to 11; the top four bits are
// ignored. A name is empty when the two are equal in all four words and there is no text. For
// example 0x0041 holds 1 and 1 and passes, while 0x0081 holds 1 and 2 and makes the name not
// empty.
bool NameIsEmpty(const unsigned char* name) {
  for (std::uint32_t p = 0; p < kNameParts; ++p) {
    const std::uint16_t word = Le_Get16(name, 2 * p);
    if ((word & 0x3F) != ((word >> 6) & 0x3F)) return false;
  }
  return NameText(name).empty();
}

// The name a line holds: its text parsed (empty for no line).
void NameFromLine(FamilyFile* file, std::uint32_t line, unsigned char* name) {
  std::memset(name, 0, kStoredNameSize);
  char16_t wide[kMaxNameLine + 1] = {};
  if (line != 0) {
    // Checked before the copy, since the buffer holds kMaxNameLine characters and the closing 0. A
    // longer line is reported as damage rather than cut short.
    if (Line_GetLength(file, line, IND_NAME) > kMaxNameLine) Damaged(file, line);
    Line_Get(file, line, IND_NAME, wide, std::size(wide));
  }
  char narrow[kMaxNameLine + 1];
  WStr_ToNarrow(wide, narrow);
  StoredName parsed{};
  Name_Parse(&parsed, narrow);
  std::memcpy(name, parsed.bytes, sizeof parsed.bytes);
}

// ---- FACTREF lists and FIELDREF_RECORDs as bytes.

FactValue DecodeFactRef(const unsigned char* bytes) {
  FactValue value;
  value.date_low = Le_Get32(bytes, kFactRefDateLowAt);
  value.date_high = Le_Get32(bytes, kFactRefDateHighAt);
  value.line = Le_Get32(bytes, kFactRefLineAt);
  value.citations = Le_Get32(bytes, kFactRefCitationsAt);
  value.subcode = Le_Get8(bytes, kFactRefSubcodeAt);
  return value;
}

// The name is not among the bytes written. A listed name survives only as the text of its line, so
// FactRef_Write must put it there before encoding.
void EncodeFactRef(const FactValue& value, unsigned char* bytes) {
  Le_Put32(bytes, kFactRefDateLowAt, value.date_low);
  Le_Put32(bytes, kFactRefDateHighAt, value.date_high);
  Le_Put32(bytes, kFactRefLineAt, value.line);
  Le_Put32(bytes, kFactRefCitationsAt, value.citations);
  Le_Put8(bytes, kFactRefSubcodeAt, value.subcode);
}

// A FACTREF list's bytes: a whole number of FACTREFs.
std::vector<unsigned char> ReadList(FamilyFile* file, std::uint32_t list) {
  // List 0 means the fact has no listed values. The empty result lets callers count, search and
  // append without a case of their own.
  if (list == 0) return {};
  CheckChainType(file, list);
  const std::uint32_t length = Chain_GetLength(file, list);
  if (length % kFactRefSize != 0) Damaged(file, list);
  std::vector<unsigned char> bytes(length);
  Chain_Read(file, list, bytes.data(), 0, length);
  return bytes;
}

std::uint32_t CountOf(const std::vector<unsigned char>& list) {
  return std::uint32_t(list.size() / kFactRefSize);
}

// The position of the n-th FACTREF whose SUBCODE is t (every one for kAnySubcode); the count
// when there is none.
std::uint32_t Nth(const std::vector<unsigned char>& list, std::uint32_t n, std::uint8_t t) {
  const std::uint32_t count = CountOf(list);
  if (t == kAnySubcode) return n < count ? n : count;
  // The filter renumbers the values: with SUBCODEs 2, 3, 2 and t = 2, n = 0 gives position 0 and n
  // = 1 gives position 2. For n = 2 nothing is left and the count, 3, comes back, which
  // FactRef_Write takes as the place to append.
  for (std::uint32_t j = 0; j < count; ++j) {
    if (list[j * kFactRefSize + kFactRefSubcodeAt] != t) continue;
    if (n == 0) return j;
    --n;
  }
  return count;
}

// A FIELDREF_RECORD's bytes: a whole number of groups.
std::vector<unsigned char> ReadRecord(FamilyFile* file, std::uint32_t record) {
  CheckChainType(file, record);
  const std::uint32_t length = Chain_GetLength(file, record);
  // Unlike a list, a record may not have length 0: it is created with one whole group, and it is
  // freed rather than shrunk to nothing.
  if (length == 0 || length % kFieldRefGroupSize != 0) Damaged(file, record);
  std::vector<unsigned char> bytes(length);
  Chain_Read(file, record, bytes.data(), 0, length);
  return bytes;
}

// The byte offset of FIELDREF j of a record.
std::uint32_t FieldRefAt(std::uint32_t j) {
  // FIELDREFs are numbered straight through all groups, but each group starts with bytes of its
  // own. So j = kFieldRefsPerGroup is not next to the one before it: it lies at kFieldRefGroupSize
  // + kFieldRefFirstAt, the first place in the second group.
  return (j / kFieldRefsPerGroup) * kFieldRefGroupSize + kFieldRefFirstAt +
         (j % kFieldRefsPerGroup) * kFieldRefSize;
}
std::uint32_t FieldRefCount(const std::vector<unsigned char>& record) {
  return std::uint32_t(record.size() / kFieldRefGroupSize) * kFieldRefsPerGroup;
}
FACTNUM FactAt(const std::vector<unsigned char>& record, std::uint32_t j) {
  return Le_Get16(record.data(), FieldRefAt(j));
}
// The list number follows the 2-byte fact number. A list of 0 marks a blank FIELDREF, whatever its
// fact number says.
std::uint32_t ListAt(const std::vector<unsigned char>& record, std::uint32_t j) {
  return Le_Get32(record.data(), FieldRefAt(j) + 2);
}

// The zero bytes make every FIELDREF of the group blank, because its list is 0. Only the version
// byte has to be set.
std::vector<unsigned char> NewGroup() {
  std::vector<unsigned char> group(kFieldRefGroupSize, 0);
  group[kFieldRefVersionAt] = kFieldRefVersion;
  return group;
}

// ---- Where a record hangs: the individual's or the marriage's group block.

struct Holder {
  // Type the group block is allocated with; GroupOf checks an existing block against its low byte.
  FIELDCODE group;
  int kind;  // the record class the group block is allocated with
  std::uint32_t (*get_group)(FamilyFile* file, std::uint32_t id);
  void (*set_group)(FamilyFile* file, std::uint32_t id, std::uint32_t block);
  void (*trim_group)(FamilyFile* file, std::uint32_t id);
  // These two reach the value kept in the individual or marriage itself, and must be given a base
  // fact's code, not a variant's.
  FactValue (*read_fixed)(FamilyFile* file, std::uint32_t id, FIELDCODE code);
  void (*write_fixed)(FamilyFile* file, std::uint32_t id, FIELDCODE code, const FactValue& value);
  // The kind or status the fixed slot holds now, which FixedCounts compares with a variant's
  // filter.
  unsigned (*subcode)(FamilyFile* file, std::uint32_t id, FACTNUM f);
};

// An individual's fixed slots have no kind or status, so the subcode is 0 for every fact.
const Holder kIndividual = {
    IND_GROUP_H,
    0,
    [](FamilyFile* file, std::uint32_t id) { return Ind_GetGroupRef(file, id, IND_GROUP_H); },
    [](FamilyFile* file, std::uint32_t id, std::uint32_t block) {
      Ind_SetGroupRef(file, id, IND_GROUP_H, block);
    },
    Ind_TrimGroupH,
    FactValue_ReadFixed,
    FactValue_WriteFixed,
    [](FamilyFile*, std::uint32_t, FACTNUM) { return 0u; },
};

const Holder kMarriage = {
    MRG_GROUP_O,
    9,
    [](FamilyFile* file, std::uint32_t mrg) { return Mrg_GetGroupRef(file, mrg, MRG_GROUP_O); },
    [](FamilyFile* file, std::uint32_t mrg, std::uint32_t block) {
      Mrg_SetGroupRef(file, mrg, MRG_GROUP_O, block);
    },
    Mrg_CompactGroupO,
    FactValue_ReadFixedMrg,
    FactValue_WriteFixedMrg,
    Mrg_FactSubcode,
};

// The group block, checked to be of its type; 0 when there is none.
std::uint32_t GroupOf(const Holder& h, FamilyFile* file, std::uint32_t id) {
  const std::uint32_t group = h.get_group(file, id);
  if (group != 0 && Block_GetFieldCode(file, group, AUX_FIELDCODE) != (h.group & 0xFF)) {
    Damaged(file, group);
  }
  return group;
}

// Gives 0 both without a group block and with a block that has no record, and creates neither.
// Readers can therefore pass the result to FieldRef_Find, which takes 0 as nothing found.
std::uint32_t RecordOf(const Holder& h, FamilyFile* file, std::uint32_t id) {
  const std::uint32_t group = GroupOf(h, file, id);
  if (group == 0) return 0;
  const std::uint32_t record = Le_Get32(Block_Get(file, group, 0), kFactRecordAt);
  if (record != 0) CheckChainType(file, record);
  return record;
}

// Creates what is missing from the top down: the group block first, hung on its holder, then a
// record of one blank group, whose number goes into the block. Whatever exists already is kept.
std::uint32_t RecordOfCreate(const Holder& h, FamilyFile* file, std::uint32_t id) {
  std::uint32_t group = GroupOf(h, file, id);
  if (group == 0) {
    group = Block_Alloc(file, h.group, id, h.kind);
    h.set_group(file, id, group);
  }
  std::uint32_t record = Le_Get32(Block_Get(file, group, 0), kFactRecordAt);
  if (record != 0) {
    CheckChainType(file, record);
    return record;
  }
  const std::vector<unsigned char> first = NewGroup();
  Chain_Write(file, &record, first.data(), 0, kFieldRefGroupSize, kFieldRefGroupSize, AUX_ALTCHAIN,
              id);
  // The last argument is 1 where the block is about to be changed and 0 where it is only read.
  Le_Put32(Block_Get(file, group, 1), kFactRecordAt, record);
  return record;
}

// Frees the record's own chain but not the lists its FIELDREFs point to, so those must be gone
// already. The record word is cleared before the group is trimmed, so the block no longer names
// the freed chain by then.
void FreeRecord(const Holder& h, FamilyFile* file, std::uint32_t id) {
  const std::uint32_t group = GroupOf(h, file, id);
  if (group == 0) return;
  std::uint32_t record = Le_Get32(Block_Get(file, group, 0), kFactRecordAt);
  Chain_FreeIfAny(file, &record);
  Le_Put32(Block_Get(file, group, 1), kFactRecordAt, 0);
  h.trim_group(file, id);
}

// ---- Value numbering.

// What a field code names: the fact, the fact its values are kept under and the SUBCODE filter
// (a variant's kind or status), and the code its fixed slot is reached with.
struct Target {
  bool valid = false;
  bool variant = false;
  FACTNUM base = 0;
  // Stays kAnySubcode for a plain fact, so all its values count whatever their SUBCODE.
  std::uint8_t filter = kAnySubcode;
  // For a variant this is the base fact's code, since both share one fixed slot.
  FIELDCODE fixed_code = 0;
};

// Numbers up to kFactNameNum are the built-in facts, except 15 and 19, which are refused. Above
// them only the custom facts and the variants pass; any other number leaves Target::valid false,
// and reads, writes, counts and deletions then do nothing to the file.
bool IsFactNumber(FACTNUM f) {
  return f <= kFactNameNum ? (f != 15 && f != 19)
                           : (f >= kFirstIndCustomFact && f <= kLastMrgCustomFact) ||
                                 (f >= kFirstKindVariant && f <= kLastVariant);
}

Target Resolve(FamilyFile* file, FIELDCODE code) {
  Target t;
  const FACTNUM f = Fact_GetNumber(file, code);
  if (!IsFactNumber(f)) return t;
  t.valid = true;
  t.base = f;
  t.fixed_code = code;
  std::uint8_t subcode = 0;
  // A result other than f means the number was a variant, and base and subcode have been filled in
  // from it.
  if (Fact_SplitVariant(file, f, &t.base, &subcode) != f) {
    t.variant = true;
    t.filter = subcode;
    t.fixed_code = Fact_FieldForNumber(file, t.base, 0);
  }
  return t;
}

// Whether value 0 is the fixed slot (reads, counts and deletions).
bool FixedCounts(const Holder& h, FamilyFile* file, std::uint32_t id, const Target& t) {
  // A variant sees the fixed slot only while the slot has its kind or status. Take a fixed status
  // of 1 and listed ones of 3 and 1: for variant 1, value 0 is the slot and value 1 the second
  // listed; for variant 3, value 0 is the first listed. The plain fact numbers them 0, 1, 2.
  if (t.variant) return h.subcode(file, id, t.base) == t.filter;
  return t.base <= kFactNameNum;
}

FieldRef FindIn(const Holder& h, FamilyFile* file, std::uint32_t id, FACTNUM f) {
  return FieldRef_Find(file, RecordOf(h, file, id), f);
}

FactValue ReadValue(const Holder& h, FamilyFile* file, std::uint32_t id, FIELDCODE code,
                    std::uint32_t n) {
  const Target t = Resolve(file, code);
  if (!t.valid) return FactValue{};
  const bool fixed = FixedCounts(h, file, id, t);
  if (fixed && n == 0) return h.read_fixed(file, id, t.fixed_code);
  // Where the fixed slot is value 0, the list starts at value 1, so the index drops by one: value
  // 3 is then list entry 2.
  return FactRef_Read(file, FindIn(h, file, id, t.base), n - (fixed ? 1 : 0), t.filter);
}

void WriteValue(const Holder& h, FamilyFile* file, std::uint32_t id, FIELDCODE code,
                std::uint32_t n, const FactValue& value) {
  const Target t = Resolve(file, code);
  if (!t.valid) return;
  bool fixed = t.base <= kFactNameNum;
  if (t.variant) {
    // An empty fixed slot takes a variant's value whatever its kind or status.
    const FactValue current = h.read_fixed(file, id, t.fixed_code);
    fixed = current.subcode == t.filter || FactValue_IsEmpty(current);
  }
  if (fixed && n == 0) {
    FactValue v = value;
    // A variant's own kind or status overrides the one in the value passed in, so the slot is
    // found again under the same variant.
    if (t.variant) v.subcode = t.filter;
    h.write_fixed(file, id, t.fixed_code, v);
    return;
  }
  std::uint32_t record = RecordOfCreate(h, file, id);
  // A FIELDREF added here has list 0 and still counts as blank. It comes into use when
  // FactRef_Write creates the list and stores its number in the record.
  FieldRef ref = FieldRef_FindOrAdd(file, &record, t.base, id);
  FactRef_Write(file, id, &ref, n - (fixed ? 1 : 0), value, t.filter);
}

std::uint32_t CountValues(const Holder& h, FamilyFile* file, std::uint32_t id, FIELDCODE code) {
  const Target t = Resolve(file, code);
  if (!t.valid) return 0;
  std::uint32_t count = 0;
  // An empty fixed slot adds nothing to the count, so the result is the number of values that hold
  // something there plus all the listed ones.
  if (FixedCounts(h, file, id, t) && !FactValue_IsEmpty(h.read_fixed(file, id, t.fixed_code))) {
    count = 1;
  }
  const FieldRef ref = FindIn(h, file, id, t.base);
  if (t.variant) return count + FactRef_CountSubcode(file, ref, t.filter);
  return count + CountOf(ReadList(file, ref.list));
}

void DeleteValue(const Holder& h, FamilyFile* file, std::uint32_t id, FIELDCODE code,
                 std::uint32_t n, int free_values) {
  const Target t = Resolve(file, code);
  if (!t.valid) return;
  const bool fixed = FixedCounts(h, file, id, t);
  std::uint32_t record = RecordOf(h, file, id);
  FieldRef ref = FieldRef_Find(file, record, t.base);
  int gone = 0;
  if (fixed && n == 0) {
    // With free_values 0 the line and citations stay allocated, for a caller that still uses them.
    if (free_values) FactValue_Free(file, h.read_fixed(file, id, t.fixed_code));
    // The first listed value, whatever its kind or status, moves into the fixed slot with its
    // line and citations.
    const FactValue next = FactRef_Read(file, ref, 0, kAnySubcode);
    h.write_fixed(file, id, t.fixed_code, next);
    if (t.base == kFactNameNum && next.line != 0) {
      // The name's text went into the record: nothing names its line any more.
      std::uint32_t line = next.line;
      Chain_Free(file, &line);
    }
    // With nothing listed, the slot has just been overwritten with the blank value that
    // FactRef_Read gives for a missing entry, and the deletion is complete.
    if (ref.list == 0) return;
    // The list entry goes but its chains are not freed, whatever free_values says: the fixed slot
    // has taken them over, and a name's line was dealt with above.
    gone = FactRef_Delete(file, &ref, 0, 0, kAnySubcode);
  } else {
    if (ref.list == 0) return;
    gone = FactRef_Delete(file, &ref, n - (fixed ? 1 : 0), free_values, t.filter);
  }
  // FactRef_Delete gives 1 when the last listed value went. The record still carries the old list
  // number at that point, and FieldRef_Remove needs it to be nonzero to find the FIELDREF. If that
  // was the last one in use, the record goes too.
  if (gone && FieldRef_Remove(file, &record, t.base)) FreeRecord(h, file, id);
}

// Removes all listed values of all facts, with their lines and citations, then the record. Fixed
// slots are left as they are. Each list must be read before it is freed, since its entries hold
// the numbers of the other chains.
void DeleteAll(const Holder& h, FamilyFile* file, std::uint32_t id) {
  const std::uint32_t record = RecordOf(h, file, id);
  if (record == 0) return;
  const std::vector<unsigned char> bytes = ReadRecord(file, record);
  for (std::uint32_t j = 0; j < FieldRefCount(bytes); ++j) {
    std::uint32_t list = ListAt(bytes, j);
    if (list == 0) continue;
    const std::vector<unsigned char> values = ReadList(file, list);
    for (std::uint32_t k = 0; k < CountOf(values); ++k) {
      FactValue_Free(file, DecodeFactRef(values.data() + k * kFactRefSize));
    }
    Chain_Free(file, &list);
  }
  FreeRecord(h, file, id);
}

// Gives 1 when value 0 is not empty and the record has exactly one FIELDREF in use, belonging to
// the fact's base. Fixed slots of other facts are not looked at, and a holder with no record gives
// 0.
int IsOnlyFact(const Holder& h, FamilyFile* file, std::uint32_t id, FIELDCODE code) {
  const Target t = Resolve(file, code);
  if (!t.valid || FactValue_IsEmpty(ReadValue(h, file, id, code, 0))) return 0;
  const std::uint32_t record = RecordOf(h, file, id);
  if (record == 0) return 0;
  const std::vector<unsigned char> bytes = ReadRecord(file, record);
  int seen = 0;
  for (std::uint32_t j = 0; j < FieldRefCount(bytes); ++j) {
    if (ListAt(bytes, j) == 0) continue;  // blank (fact 0, birth, may be in use)
    if (FactAt(bytes, j) != t.base || ++seen > 1) return 0;
  }
  return seen == 1 ? 1 : 0;
}

// ---- The field accessors, on either record.

template <typename Change>
void ChangeValue(const Holder& h, FamilyFile* file, std::uint32_t id, FIELDCODE code,
                 std::uint32_t n, Change&& change) {
  // Reading the whole value first keeps the parts the caller does not change, because WriteValue
  // replaces the date, line, citations and SUBCODE together. For an index past the last value, the
  // change starts from a blank value and the write appends it.
  FactValue value = ReadValue(h, file, id, code, n);
  change(value);
  WriteValue(h, file, id, code, n, value);
}

std::uint64_t DateOf(const FactValue& value) {
  // The high word is widened before the shift; shifting 32 bits by 32 would be undefined. A high
  // word of 1 and a low word of 2 give 0x100000002.
  return (std::uint64_t(value.date_high) << 32) | value.date_low;
}

void SetDate(const Holder& h, FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t low,
             std::uint32_t high, std::uint32_t n) {
  ChangeValue(h, file, id, code, n, [&](FactValue& v) {
    v.date_low = low;
    v.date_high = high;
  });
}

void SetLine(const Holder& h, FamilyFile* file, std::uint32_t id, FIELDCODE code,
             const char16_t* text, std::uint32_t n) {
  ChangeValue(h, file, id, code, n, [&](FactValue& v) {
    // Line_Set works on the value's own line number, so a line created here reaches the file when
    // ChangeValue writes the value back.
    Line_Set(file, id, &v.line, FACTREF_OTHER, text);
    // The line is set as FACTREF_OTHER and then takes the type of the field it belongs to. The
    // number can be 0 after Line_Set, and then there is no chain to retype.
    if (v.line != 0) Chain_Retype(file, v.line, code);
  });
}

void SetCitations(const Holder& h, FamilyFile* file, std::uint32_t id, FIELDCODE code,
                  std::uint32_t chain, std::uint32_t n) {
  ChangeValue(h, file, id, code, n, [&](FactValue& v) {
    // The chain's number is stored, not a copy of its contents, so freeing the value later with
    // FactValue_Free frees this chain.
    v.citations = chain;
    if (chain != 0) Chain_Retype(file, chain, code);
  });
}

// ---- The individual's fixed citation slots.

struct CitationSlot {
  // Group 0 means that the fact has no citation slot.
  unsigned group = 0;
  std::uint32_t at = 0;
};

CitationSlot CitationSlotOf(FACTNUM f) {
  if (f == 0) return {IND_GROUP_D, kGroupDBirthSource};
  if (f == 1) return {IND_GROUP_D, kGroupDDeathSource};
  // Facts 2 to 14 share one array of 4-byte chain numbers: fact 5 is at kGroupCSources + 12 and
  // fact 14, the last, at kGroupCSources + 48.
  if (f >= 2 && f <= 14) return {IND_GROUP_C, kGroupCSources + 4 * (f - 2u)};
  if (f == kFactNameNum) return {IND_GROUP_B, kGroupBNameSource};
  return {};
}

std::uint32_t IndCitations(FamilyFile* file, std::uint32_t id, FACTNUM f) {
  const CitationSlot slot = CitationSlotOf(f);
  return slot.group != 0 ? Ind_GroupWord(file, id, slot.group, slot.at) : 0;
}

void SetIndCitations(FamilyFile* file, std::uint32_t id, FACTNUM f, std::uint32_t chain) {
  const CitationSlot slot = CitationSlotOf(f);
  if (slot.group == 0) return;
  // Clearing never creates a group block: without one there is nothing to clear. An existing block
  // is trimmed once its word is 0, while storing a chain creates the block if needed.
  if (chain == 0) {
    unsigned char* block = Ind_GroupBlock(file, id, slot.group, 1);
    if (block == nullptr) return;
    Le_Put32(block, slot.at, 0);
    Ind_TrimGroup(file, id, slot.group);
    return;
  }
  Le_Put32(Ind_GroupBlockCreate(file, id, slot.group), slot.at, chain);
}

}  // namespace

bool Ind_HasOnlyStandardFact(FamilyFile* file, std::uint32_t id) {
  const FACTNUM n = FactLabel_Find(file, kLabelListInd, String_Load(kStandardFactLabel));
  // 0xFFFF means that no fact carries the label; it must not go on to Fact_FieldForNumber as if it
  // were a fact number.
  if (n == 0xFFFF) return false;
  return FactValue_IsOnlyFactInd(file, id, Fact_FieldForNumber(file, n, 0)) != 0;
}

void FactValue_InitModule() {
  // The chain layer types a variant's chains as its base fact's.
  Chain_SetPairTypeLookup(Fact_CustomPairType);
}

bool FactValue_IsEmpty(const FactValue& value) {
  // The high date word and the SUBCODE are not looked at, so a kind or status alone does not make
  // a value count as filled.
  return value.date_low == kEmptyDateLow && value.line == 0 && value.citations == 0 &&
         NameIsEmpty(value.name);
}

void FactValue_Free(FamilyFile* file, const FactValue& value) {
  // The chains are freed through local copies, as the value is const. The caller's value still
  // holds the old numbers afterwards and must not be used to reach them.
  std::uint32_t line = value.line;
  Chain_FreeIfAny(file, &line);
  std::uint32_t citations = value.citations;
  if (citations == 0) return;
  Citation_FreeChain(file, &citations);
}

// ---- Record primitives.

std::vector<unsigned char> FieldRef_ReadRecordBytes(FamilyFile* file, std::uint32_t record) {
  return ReadRecord(file, record);
}
std::vector<unsigned char> FactRef_ReadListBytes(FamilyFile* file, std::uint32_t list) {
  return ReadList(file, list);
}
FactValue FactRef_Decode(const unsigned char* bytes) { return DecodeFactRef(bytes); }
void FactRef_Encode(const FactValue& value, unsigned char* bytes) { EncodeFactRef(value, bytes); }

std::uint32_t FieldRef_RecordOfInd(FamilyFile* file, std::uint32_t id) {
  return RecordOf(kIndividual, file, id);
}
std::uint32_t FieldRef_RecordOfMrg(FamilyFile* file, std::uint32_t mrg) {
  return RecordOf(kMarriage, file, mrg);
}
std::uint32_t FieldRef_RecordOfIndCreate(FamilyFile* file, std::uint32_t id) {
  return RecordOfCreate(kIndividual, file, id);
}
std::uint32_t FieldRef_RecordOfMrgCreate(FamilyFile* file, std::uint32_t mrg) {
  return RecordOfCreate(kMarriage, file, mrg);
}
void FieldRef_FreeRecordInd(FamilyFile* file, std::uint32_t id) {
  FreeRecord(kIndividual, file, id);
}
void FieldRef_FreeRecordMrg(FamilyFile* file, std::uint32_t mrg) {
  FreeRecord(kMarriage, file, mrg);
}

FieldRef FieldRef_Find(FamilyFile* file, std::uint32_t record, FACTNUM f) {
  if (record == 0) return FieldRef{};
  const std::vector<unsigned char> bytes = ReadRecord(file, record);
  for (std::uint32_t j = 0; j < FieldRefCount(bytes); ++j) {
    const std::uint32_t list = ListAt(bytes, j);
    // With P FIELDREFs to a group, a blank at P + 1 sets j to 2P - 1, and the loop's own step goes
    // on at 2P. This relies on each group being filled from its front.
    if (list == 0) {
      // The rest of this group is blank; go on with the next.
      j = (j / kFieldRefsPerGroup + 1) * kFieldRefsPerGroup - 1;
      continue;
    }
    // The byte offset goes into the result so that FactRef_Write can later store a new list number
    // without searching again.
    if (FactAt(bytes, j) == f) return FieldRef{f, list, record, FieldRefAt(j)};
  }
  return FieldRef{};
}

FieldRef FieldRef_FindOrAdd(FamilyFile* file, std::uint32_t* record, FACTNUM f,
                            std::uint32_t owner) {
  // The second pass finds the blank of the group the first one added.
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<unsigned char> bytes = ReadRecord(file, *record);
    const std::uint32_t length = std::uint32_t(bytes.size());
    for (std::uint32_t j = 0; j < FieldRefCount(bytes); ++j) {
      const std::uint32_t at = FieldRefAt(j);
      const std::uint32_t list = ListAt(bytes, j);
      // The first blank ends the search: FieldRef_Remove closes gaps, so no FIELDREF in use is
      // expected behind it. Only the fact number is written, the length stays the same, and the
      // list number remains 0 until there is a list.
      if (list == 0) {
        unsigned char number[2];
        Le_Put16(number, 0, f);
        Chain_Write(file, record, number, at, 2, length, AUX_ALTCHAIN, owner);
        return FieldRef{f, 0, *record, at};
      }
      if (FactAt(bytes, j) == f) return FieldRef{f, list, *record, at};
    }
    // Every FIELDREF is in use by another fact, so one blank group is put at the end of the
    // record.
    const std::vector<unsigned char> group = NewGroup();
    Chain_Write(file, record, group.data(), length, kFieldRefGroupSize, length + kFieldRefGroupSize,
                AUX_ALTCHAIN, owner);
  }
  Damaged(file, *record);  // not reached: the new group is blank
}

FactValue FactRef_Read(FamilyFile* file, const FieldRef& ref, std::uint32_t n,
                       std::uint8_t filter) {
  const std::vector<unsigned char> list = ReadList(file, ref.list);
  const std::uint32_t j = Nth(list, n, filter);
  if (j >= CountOf(list)) {
    FactValue none;
    // A missing value still carries the variant's kind or status, so a setter that fills it in
    // starts from the right one.
    none.subcode = filter == kAnySubcode ? 0 : filter;
    return none;
  }
  FactValue value = DecodeFactRef(list.data() + j * kFactRefSize);
  // A listed name has no date, and its name is parsed afresh from its line at each read. The line
  // number stays in the value, so a later write can reuse the same chain.
  if (ref.fact == kFactNameNum) {
    value.date_low = kEmptyDateLow;
    value.date_high = 0;
    NameFromLine(file, value.line, value.name);
  }
  return value;
}

void FactRef_Write(FamilyFile* file, std::uint32_t owner, FieldRef* ref, std::uint32_t n,
                   const FactValue& value, std::uint8_t filter) {
  FactValue v = value;
  if (ref->fact == kFactNameNum) {
    // A listed name is kept as its text in the line.
    const std::u16string text = NameText(v.name);
    // An empty name leaves the line as it came. A caller that wants the old name gone must
    // therefore drop the line itself, as FactRef_SetIndName does.
    if (!NameIsEmpty(v.name)) {
      Line_Set(file, owner, &v.line, FACTREF_OTHER, text.c_str());
      if (v.line != 0) Chain_Retype(file, v.line, IND_NAME);
    }
    v.date_low = kEmptyDateLow;
    v.date_high = 0;
  }
  const std::vector<unsigned char> list = ReadList(file, ref->list);
  const std::uint32_t count = CountOf(list);
  if (filter != kAnySubcode) {
    // From here n is a position in the whole list, not a count among the variant's own values. If
    // the variant has no such value, n becomes the count and the value is appended.
    n = Nth(list, n, filter);
    v.subcode = filter;
  }
  // An index past the last appends: a gap would leave values that were never written.
  if (n > count) n = count;
  // Replacing keeps the length and appending adds one entry: with 3 values, n = 1 gives a length
  // of 3 entries, and n = 7, cut to 3 above, gives 4.
  const std::uint32_t length = std::max(count, n + 1) * kFactRefSize;
  unsigned char bytes[kFactRefSize];
  EncodeFactRef(v, bytes);
  const std::uint32_t old_list = ref->list;
  Chain_Write(file, &ref->list, bytes, n * kFactRefSize, kFactRefSize, length, AUX_ALTCHAIN, owner);
  // The first value turns list 0 into a real chain. The record must then learn the number, which
  // sits 2 bytes into the FIELDREF, or the new list could not be found again.
  if (ref->list != old_list) {
    unsigned char word[4];
    Le_Put32(word, 0, ref->list);
    Chain_Write(file, &ref->record, word, ref->at + 2, 4, Chain_GetLength(file, ref->record),
                AUX_ALTCHAIN, owner);
  }
}

int FactRef_Delete(FamilyFile* file, FieldRef* ref, std::uint32_t n, int free_values,
                   std::uint8_t filter) {
  const std::vector<unsigned char> list = ReadList(file, ref->list);
  const std::uint32_t count = CountOf(list);
  if (count == 0) return 0;
  n = Nth(list, n, filter);
  if (n >= count) return 0;  // no such value: the others stay as they are
  if (free_values) FactValue_Free(file, DecodeFactRef(list.data() + n * kFactRefSize));
  // The last value takes the whole list with it, as an empty one is not kept. The result 1 tells
  // the caller to remove the FIELDREF as well.
  if (count == 1) {
    Chain_Free(file, &ref->list);
    return 1;
  }
  const std::uint32_t length = std::uint32_t(list.size());
  const std::uint32_t after = (n + 1) * kFactRefSize;
  // The entries behind the deleted one move down and the chain is shortened by one entry. Deleting
  // entry 1 of 4 writes entries 2 and 3 at position 1 and leaves 3; deleting the last one moves 0
  // bytes and only shortens.
  Chain_Write(file, &ref->list, list.data() + after, n * kFactRefSize, length - after,
              length - kFactRefSize, AUX_ALTCHAIN, OwnerOf(file, ref->list));
  return 0;
}

std::uint32_t FactRef_CountSubcode(FamilyFile* file, const FieldRef& ref, std::uint8_t subcode) {
  const std::vector<unsigned char> list = ReadList(file, ref.list);
  std::uint32_t count = 0;
  for (std::uint32_t j = 0; j < CountOf(list); ++j) {
    if (list[j * kFactRefSize + kFactRefSubcodeAt] == subcode) ++count;
  }
  return count;
}

int FieldRef_Remove(FamilyFile* file, std::uint32_t* record, FACTNUM f) {
  std::vector<unsigned char> bytes = ReadRecord(file, *record);
  const std::uint32_t total = FieldRefCount(bytes);
  std::uint32_t k = 0;
  while (k < total && (ListAt(bytes, k) == 0 || FactAt(bytes, k) != f)) ++k;
  if (k == total) return 0;  // the fact has no FIELDREF
  // One more group, blank, so that the last FIELDREF has a successor to take.
  const std::vector<unsigned char> extra = NewGroup();
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  // Each FIELDREF takes the contents of the next until a blank has moved in, so the ones in use
  // stay without gaps. Copying one at a time through FieldRefAt steps over the bytes at the start
  // of each group. In a packed record, k ends as the number in use before the removal.
  for (; k < total && ListAt(bytes, k) != 0; ++k) {
    std::memcpy(bytes.data() + FieldRefAt(k), bytes.data() + FieldRefAt(k + 1), kFieldRefSize);
  }
  // The removed FIELDREF was the only one. The record is left unwritten, and the result 1 tells
  // the caller to free it.
  if (k <= 1) return 1;
  // k - 1 FIELDREFs remain, the last at k - 2, and the record keeps just the groups up to that
  // one. With k = kFieldRefsPerGroup + 1, the last is at kFieldRefsPerGroup - 1, so one group is
  // enough.
  const std::uint32_t length = ((k - 2) / kFieldRefsPerGroup + 1) * kFieldRefGroupSize;
  Chain_Write(file, record, bytes.data(), 0, length, length, AUX_ALTCHAIN, OwnerOf(file, *record));
  return 0;
}

// ---- Fixed slots.

FactValue FactValue_ReadFixed(FamilyFile* file, std::uint32_t id, FIELDCODE code) {
  FactValue value;
  const FACTNUM f = Fact_GetNumber(file, code);
  // The name slot holds the name itself, with neither a date nor a line, so those parts keep their
  // initial values.
  if (f == kFactNameNum) {
    Ind_GetName(file, id, IND_NAME, value.name);
  } else {
    const std::uint64_t date = Ind_GetFactDate(file, id, code);
    value.date_low = std::uint32_t(date);
    value.date_high = std::uint32_t(date >> 32);
    value.line = Ind_GetFactLine(file, id, code);
  }
  value.citations = IndCitations(file, id, f);
  return value;
}

void FactValue_WriteFixed(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                          const FactValue& value) {
  const FACTNUM f = Fact_GetNumber(file, code);
  if (f == kFactNameNum) {
    unsigned char name[kStoredNameSize];
    std::memcpy(name, value.name, sizeof name);
    // A value may bring its name only as a line; the text is then parsed from there. The slot has
    // no place for the line number, which is why DeleteValue frees that chain after moving a
    // listed name here.
    if (NameIsEmpty(name)) NameFromLine(file, value.line, name);
    Ind_SetName(file, id, IND_NAME, name);
  } else {
    Ind_SetFactDate(file, id, code, value.date_low, value.date_high);
    Ind_SetFactLineRef(file, id, code, value.line);
  }
  SetIndCitations(file, id, f, value.citations);
}

// Only facts 16 and 17 have a kind or status of their own in the marriage; any other fact gives 0.
unsigned Mrg_FactSubcode(FamilyFile* file, std::uint32_t mrg, FACTNUM f) {
  if (f == kMrgFactKind) return unsigned(Mrg_GetKind(file, mrg, MRG_KIND));
  if (f == kMrgFactStatus) return unsigned(Mrg_GetStatus(file, mrg, MRG_STATUS));
  return 0;
}

FactValue FactValue_ReadFixedMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code) {
  FactValue value;
  const std::uint64_t date = Mrg_GetFactDate(file, mrg, code);
  value.date_low = std::uint32_t(date);
  value.date_high = std::uint32_t(date >> 32);
  value.line = Mrg_GetFactLine(file, mrg, code);
  value.citations = Mrg_GetCitationRef(file, mrg, code);
  // Carried with the value so that writing it back, or checking it against a variant's filter,
  // uses the kind or status now in the marriage.
  value.subcode = std::uint8_t(Mrg_FactSubcode(file, mrg, Fact_GetNumber(file, code)));
  return value;
}

void FactValue_WriteFixedMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                             const FactValue& value) {
  Mrg_SetFactDate(file, mrg, code, value.date_low, value.date_high);
  Mrg_SetFactLineChain(file, mrg, code, value.line);
  Mrg_SetCitationRef(file, mrg, code, value.citations);
  // Tested on the whole value, after which an emptied slot gets the fixed kind 2 or status 3
  // instead of the value's SUBCODE.
  const bool empty = FactValue_IsEmpty(value);
  // Only these two codes touch the kind or the status; writing any other marriage fact leaves both
  // alone.
  if (code == MRG_DATE_0) {
    Mrg_SetKind(file, mrg, MRG_KIND, int(empty ? kKindOfEmpty : value.subcode));
  } else if (code == MRG_DATE_1) {
    Mrg_SetStatus(file, mrg, MRG_STATUS, int(empty ? kStatusOfEmpty : value.subcode));
  }
}

// ---- Individuals.

FactValue FactValue_ReadInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n) {
  return ReadValue(kIndividual, file, id, code, n);
}
void FactValue_WriteInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                        const FactValue& value) {
  WriteValue(kIndividual, file, id, code, n, value);
}
std::uint32_t FactValue_CountInd(FamilyFile* file, std::uint32_t id, FIELDCODE code) {
  return CountValues(kIndividual, file, id, code);
}
void FactValue_DeleteInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                         int free_values) {
  DeleteValue(kIndividual, file, id, code, n, free_values);
}
void FactValue_DeleteAllInd(FamilyFile* file, std::uint32_t id) {
  DeleteAll(kIndividual, file, id);
}
int FactRef_IndIsEmpty(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n) {
  return FactValue_IsEmpty(FactValue_ReadInd(file, id, code, n)) ? 1 : 0;
}
int FactValue_IsOnlyFactInd(FamilyFile* file, std::uint32_t id, FIELDCODE code) {
  return IsOnlyFact(kIndividual, file, id, code);
}
// Tells whether there is a record for listed values. An individual whose facts are all in fixed
// slots can give 0.
int FieldRef_IndHasRecord(FamilyFile* file, std::uint32_t id) {
  return FieldRef_RecordOfInd(file, id) != 0 ? 1 : 0;
}
int FactRef_IndExtraCount(FamilyFile*, std::uint32_t) { return 0; }

std::uint64_t FactRef_GetIndDate(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                 std::uint32_t n) {
  return DateOf(FactValue_ReadInd(file, id, code, n));
}
void FactRef_SetIndDate(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t low,
                        std::uint32_t high, std::uint32_t n) {
  SetDate(kIndividual, file, id, code, low, high, n);
}
std::uint32_t FactRef_GetIndLine(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                 std::uint32_t n) {
  return FactValue_ReadInd(file, id, code, n).line;
}
void FactRef_SetIndLine(FamilyFile* file, std::uint32_t id, FIELDCODE code, const char16_t* text,
                        std::uint32_t n) {
  SetLine(kIndividual, file, id, code, text, n);
}
// The buffer must have room for kStoredNameSize bytes, since the whole stored name is copied, part
// words included.
void FactRef_GetIndName(FamilyFile* file, std::uint32_t id, FIELDCODE code, unsigned char* name,
                        std::uint32_t n) {
  std::memcpy(name, FactValue_ReadInd(file, id, code, n).name, kStoredNameSize);
}
void FactRef_SetIndName(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                        const unsigned char* name, std::uint32_t n) {
  ChangeValue(kIndividual, file, id, code, n, [&](FactValue& v) {
    std::memcpy(v.name, name, kStoredNameSize);
    // An emptied name must lose its line too. Otherwise FactRef_Write would keep the line, and the
    // next read would parse the old name out of it again.
    if (NameIsEmpty(name)) Chain_FreeIfAny(file, &v.line);
  });
}
std::uint32_t FactRef_GetIndCitations(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                      std::uint32_t n) {
  return FactValue_ReadInd(file, id, code, n).citations;
}
void FactRef_SetIndCitations(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                             std::uint32_t chain, std::uint32_t n) {
  SetCitations(kIndividual, file, id, code, chain, n);
}

// ---- Marriages.

FactValue FactValue_ReadMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n) {
  return ReadValue(kMarriage, file, mrg, code, n);
}
void FactValue_WriteMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                        const FactValue& value) {
  WriteValue(kMarriage, file, mrg, code, n, value);
}
std::uint32_t FactValue_CountMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code) {
  return CountValues(kMarriage, file, mrg, code);
}
// For a plain fact, deleting value 0 moves the first listed value into the fixed slot together
// with its kind or status, so the values behind it are renumbered.
void FactValue_DeleteMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                         int free_values) {
  DeleteValue(kMarriage, file, mrg, code, n, free_values);
}
void FactValue_DeleteAllMrg(FamilyFile* file, std::uint32_t mrg) {
  DeleteAll(kMarriage, file, mrg);
}
int FactRef_MrgIsEmpty(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n) {
  return FactValue_IsEmpty(FactValue_ReadMrg(file, mrg, code, n)) ? 1 : 0;
}
int FactValue_IsOnlyFactMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code) {
  return IsOnlyFact(kMarriage, file, mrg, code);
}
int FieldRef_MrgHasRecord(FamilyFile* file, std::uint32_t mrg) {
  return FieldRef_RecordOfMrg(file, mrg) != 0 ? 1 : 0;
}
int FactRef_MrgExtraCount(FamilyFile*, std::uint32_t) { return 0; }

std::uint64_t FactRef_GetMrgDate(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                                 std::uint32_t n) {
  return DateOf(FactValue_ReadMrg(file, mrg, code, n));
}
// Rewriting the whole value keeps its kind or status. If a fixed value has no line or citations,
// setting a low date word of 2 empties it, and its kind or status is reset as well.
void FactRef_SetMrgDate(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t low,
                        std::uint32_t high, std::uint32_t n) {
  SetDate(kMarriage, file, mrg, code, low, high, n);
}
std::uint32_t FactRef_GetMrgLine(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                                 std::uint32_t n) {
  return FactValue_ReadMrg(file, mrg, code, n).line;
}
// With a variant's code, n counts only values of that kind or status, and the value written keeps
// it.
void FactRef_SetMrgLine(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, const char16_t* text,
                        std::uint32_t n) {
  SetLine(kMarriage, file, mrg, code, text, n);
}
std::uint32_t FactRef_GetMrgCitations(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                                      std::uint32_t n) {
  return FactValue_ReadMrg(file, mrg, code, n).citations;
}
// A chain of 0 takes the citations off the value and skips the retyping.
void FactRef_SetMrgCitations(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                             std::uint32_t chain, std::uint32_t n) {
  SetCitations(kMarriage, file, mrg, code, chain, n);
}

/*
 * Reads and writes the fields of one individual: dates, text lines, names, measures, numbers,
 * flags, the format record and identifiers. A field code is first resolved to the matching part of
 * its fact, then to a Place, meaning a word in the fixed record or in a sub-record. Custom facts
 * and occurrences above 0 take another path, through the FactRef_ functions. Setters mostly skip
 * creating a sub-record for an empty value and trim it after a write. Changes to the name, alias
 * or birth date are bracketed by removing and reinserting index entries. The IndView_ readers
 * share the same helpers but take the record's own words from the view's bytes.
 */
#include "app/records/ind_fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/names/prefs.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/record_view.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"

namespace {

// Date slots 0 and 1 live in the record, 2-8 in IND_GROUP_A and 9-14 in IND_GROUP_B. High halves
// split elsewhere: slots 0-12 in IND_GROUP_I, 13 and 14 in IND_GROUP_J.
constexpr unsigned kFirstGroupBSlot = 9;
constexpr unsigned kFirstGroupJSlot = 13;
// A stored name is split at this byte: 0-45 sit inline in the record or sub-record, 46-105 in an
// overflow chain.
constexpr std::uint32_t kNameInline = 46;

// The imperial units and their conversion factors, as 32-bit floats.
constexpr std::uint32_t kImperialSystem = 1;
constexpr float kCmPerInch = 2.54f;
constexpr float kGramsPerOunce = 28.35f;

// The range is tested first, so a code that does not fit 16 bits is never narrowed into some other
// valid code.
bool IsCustom(FamilyFile* file, unsigned code) {
  return code <= 0xFFFF && Field_IsCustomCode(file, FIELDCODE(code)) != 0;
}

// The code of the part with the given value type (date, line, name) of the fact that `code`
// belongs to, so that any code of a fact reaches its date and its line; a code that belongs to
// no fact is its own part.
FIELDCODE FactPart(FamilyFile* file, unsigned code, int value_type) {
  if (code > 0xFFFF) return FIELDCODE_NONE;
  return Field_FactPart(file, FIELDCODE(code), value_type);
}

unsigned char* Record(FamilyFile* file, std::uint32_t id, int for_write) {
  return Ind_RecordAddress(file, id, for_write);
}

// Where a word of the individual lives: in the record (group 0) or in a sub-record.
struct Place {
  unsigned group;
  std::uint32_t at;
};

// The low half of the date of fact slot s (0-14).
Place DatePlace(unsigned slot) {
  // Slot 5, for example, lies in IND_GROUP_A at kGroupADates + 12, and slot 10 in IND_GROUP_B at
  // kGroupBDates + 4.
  if (slot == 0) return {0, kIndBirthDate.offset};
  if (slot == 1) return {0, kIndDeathDate.offset};
  if (slot < kFirstGroupBSlot) return {IND_GROUP_A, kGroupADates + 4 * (slot - 2)};
  return {IND_GROUP_B, kGroupBDates + 4 * (slot - kFirstGroupBSlot)};
}
// The high half of a two-part date of slot s.
Place HighPlace(unsigned slot) {
  // All fifteen slots have a high half in a sub-record, even slots 0 and 1, whose low halves are
  // in the record. Slot 12 is at byte 48 of IND_GROUP_I, slot 14 at byte 4 of IND_GROUP_J.
  if (slot < kFirstGroupJSlot) return {IND_GROUP_I, 4 * slot};
  return {IND_GROUP_J, 4 * (slot - kFirstGroupJSlot)};
}

// The line chain of a line code (after FactPart); false for a code without one.
bool LinePlace(unsigned code, Place* place) {
  // The address codes, IND_EMAIL included, all lead to one shared chain, so the place alone does
  // not tell the parts apart; a writer must pass the code on as well.
  if (code == IND_LINE_0) {
    *place = {0, kIndBirthPlace.offset};
  } else if (code == IND_LINE_1) {
    *place = {0, kIndDeathPlace.offset};
  } else if (code >= IND_LINE_2 && code <= IND_LINE_8) {
    *place = {IND_GROUP_A, kGroupALines + 4 * (code - IND_LINE_2)};
  } else if (code >= IND_LINE_9 && code <= IND_LINE_14) {
    *place = {IND_GROUP_B, kGroupBLines + 4 * (code - IND_LINE_9)};
  } else if (code == IND_DEATH_CAUSE) {
    *place = {IND_GROUP_D, kGroupDDeathCause};
  } else if (code == IND_MEDICAL) {
    *place = {IND_GROUP_D, kGroupDMedical};
  } else if ((code >= IND_STREET_1 && code <= IND_PHONE) || code == IND_EMAIL) {
    *place = {0, kIndAddress.offset};
  } else {
    // *place is left unset here, so callers must test the result before using it.
    return false;
  }
  return true;
}

// A word of the individual; a word of the record itself from `record` when the caller holds a
// copy of it (a record view).
std::uint32_t ReadWord(FamilyFile* file, std::uint32_t id, const Place& p, std::uint32_t absent,
                       const unsigned char* record = nullptr) {
  // `record` replaces just the words of group 0. Sub-record words come from the file even for a
  // view, and `absent` applies to them alone.
  if (p.group == 0) return Le_Get32(record != nullptr ? record : Record(file, id, 0), p.at);
  const unsigned char* data = Ind_GroupBlock(file, id, p.group, 0);
  return data != nullptr ? Le_Get32(data, p.at) : absent;
}

// Writes a word of the record, or of a sub-record: created first unless it is absent and the
// write would leave it empty (`empty`), released afterwards when it holds nothing.
void WriteWord(FamilyFile* file, std::uint32_t id, const Place& p, std::uint32_t value,
               bool empty) {
  // The record itself exists for every individual, so there is nothing to create or trim and
  // `empty` plays no part.
  if (p.group == 0) {
    Le_Put32(Record(file, id, 1), p.at, value);
    return;
  }
  // An existing sub-record is written even when `empty` is set; that is how an old value gets
  // cleared. Creation is skipped only when there is no sub-record to clear.
  unsigned char* data = Ind_GroupBlock(file, id, p.group, 1);
  if (data == nullptr) {
    if (empty) return;
    data = Ind_GroupBlockCreate(file, id, p.group);
  }
  Le_Put32(data, p.at, value);
  // IND_GROUP_I and IND_GROUP_J are released through Ind_TrimGroupH instead of one by one. The
  // trim comes last because it may drop the block just written, so `data` must not be used after
  // it.
  if (p.group == IND_GROUP_I || p.group == IND_GROUP_J) {
    Ind_TrimGroupH(file, id);
  } else {
    Ind_TrimGroup(file, id, p.group);
  }
}

std::uint64_t EmptyDate() { return make_date(kEmptyDateWord, 0); }

// Decides whether index 1 has an entry for this individual, since SetAlias inserts one only for an
// alias that is not empty.
bool AliasIsEmpty(FamilyFile* file, std::uint32_t id) {
  unsigned char alias[kStoredNameSize];
  return Ind_NameStoredSize(Ind_GetName(file, id, IND_AKA, alias)) == 0;
}

bool IsEmptyText(const char16_t* text) { return text == nullptr || text[0] == 0; }

std::size_t TextLength(const char16_t* text) {
  std::size_t n = 0;
  if (text != nullptr) {
    while (text[n] != 0) ++n;
  }
  return n;
}

// Copies a name's 46 inline bytes and its overflow chain into a whole stored name.
void ReadName(FamilyFile* file, const unsigned char* inline_part, std::uint32_t overflow,
              unsigned char* name) {
  // Clearing all 106 bytes first means that a missing or short overflow chain leaves zeros, not
  // leftovers of the caller's buffer.
  std::memset(name, 0, kStoredNameSize);
  std::memcpy(name, inline_part, kNameInline);
  // The overflow chain holds all 60 bytes as the names are written; a shorter one is read as
  // far as it goes.
  if (overflow != 0 &&
      Chain_Read(file, overflow, name + kNameInline, 0, kStoredNameOverflow) == 0) {
    // A chain of 20 bytes fills bytes 46-65 of the name. The limit of 60 keeps a longer chain from
    // running past the end of the buffer.
    const std::uint32_t n = std::min(Chain_GetLength(file, overflow), kStoredNameOverflow);
    Chain_Read(file, overflow, name + kNameInline, 0, n);
  }
}

// Keeps bytes 46-105 of a name longer than 46 bytes in the overflow chain *overflow, and frees
// the chain of a shorter one.
void WriteOverflow(FamilyFile* file, std::uint32_t id, const unsigned char* name,
                   std::uint32_t* overflow, std::uint16_t fc) {
  // A name of 47 bytes already stores all 60 overflow bytes, so the chain has one fixed length.
  // *overflow may change in either branch, and the caller must store it back.
  if (Ind_NameStoredSize(name) > kNameInline) {
    Chain_Write(file, overflow, name + kNameInline, 0, kStoredNameOverflow, kStoredNameOverflow, fc,
                id);
  } else {
    Chain_FreeIfAny(file, overflow);
  }
}

// The index entry is removed while the old name is still in place and inserted once both parts of
// the new one are stored. Ind_IndexRemove gets no name, so changing the record first would leave
// it nothing but the new one to go by. The record address is fetched anew around the chain work
// and not kept across it.
void SetIndName(FamilyFile* file, std::uint32_t id, const unsigned char* name) {
  Ind_IndexRemove(file, id, 0);
  std::memcpy(Record(file, id, 1) + kIndName.offset, name, kNameInline);
  std::uint32_t overflow = Le_Get32(Record(file, id, 0), kIndNameOverflow.offset);
  WriteOverflow(file, id, name, &overflow, IND_NAME);
  Le_Put32(Record(file, id, 1), kIndNameOverflow.offset, overflow);
  Ind_IndexInsert(file, id, 0);
}

// Index 1 holds an entry only while the alias is not empty, so removal depends on the old alias
// and insertion on the new one. `had` is tested before `empty` so that clearing an alias that was
// never stored creates nothing.
void SetAlias(FamilyFile* file, std::uint32_t id, const unsigned char* name) {
  const bool had = Ind_GroupBlock(file, id, IND_GROUP_E, 0) != nullptr;
  if (had && !AliasIsEmpty(file, id)) Ind_IndexRemove(file, id, 1);
  const bool empty = Ind_NameStoredSize(name) == 0;
  if (!had && empty) return;
  // This also runs when the sub-record exists, and relies on getting that same block back: its
  // overflow number is read from it next, so that the old chain is reused or freed.
  std::memcpy(Ind_GroupBlockCreate(file, id, IND_GROUP_E) + kGroupEAlias, name, kNameInline);
  std::uint32_t overflow = Ind_GroupWord(file, id, IND_GROUP_E, kGroupEAliasOverflow);
  WriteOverflow(file, id, name, &overflow, IND_AKA);
  Le_Put32(Ind_GroupBlock(file, id, IND_GROUP_E, 1), kGroupEAliasOverflow, overflow);
  // With an empty alias the sub-record may go here, unless another of its words, such as the
  // format chain, still holds something.
  Ind_TrimGroup(file, id, IND_GROUP_E);
  if (!empty) Ind_IndexInsert(file, id, 1);
}

// The bits are taken as a little-endian word and copied into the float, so neither alignment nor
// the host's byte order matters.
float ReadFloat(const unsigned char* data, std::uint32_t at) {
  const std::uint32_t bits = Le_Get32(data, at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint32_t FloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A non-negative float rounded to a whole number (adding 0.5 and truncating); a stored value
// that is negative, not a number or past 32 bits reads as 0 or the largest number.
std::uint32_t Whole(float value) {
  // Written as a negated comparison so that a NaN, which compares false with everything, also
  // gives 0.
  if (!(value > 0.0f)) return 0;
  // 2.4 becomes 2 and 2.5 becomes 3.
  const float rounded = std::trunc(value + 0.5f);
  // 4294967040 is the largest float below 2^32. Converting anything larger to 32 bits would be
  // undefined, so the value is capped at that number, 0xFFFFFF00.
  return rounded >= 4294967040.0f ? 0xFFFFFF00u : std::uint32_t(rounded);
}

// Any preference value other than 1 counts as metric.
bool Imperial(FamilyFile* file) { return Prefs_GetMeasureSystemRaw(file) == kImperialSystem; }

// A measure's units: the stored code, the factor from the user's small unit to the stored one
// and the number of small units in a large one.
struct Units {
  unsigned stored;
  float factor;
  std::uint32_t per_large;
};

// Any code that is not a height part is taken for a weight part, so callers check IsMeasurePart
// first.
Units UnitsOf(FamilyFile* file, unsigned part_code) {
  const bool imperial = Imperial(file);
  if (part_code == IND_HEIGHT_DIV || part_code == IND_HEIGHT_MOD) {
    // The large and small units are feet and inches, or metres and centimetres. For weight they
    // are pounds and ounces, or kilograms and grams.
    return {IND_HEIGHT, imperial ? kCmPerInch : 1.0f, imperial ? 12u : 100u};
  }
  return {IND_WEIGHT, imperial ? kGramsPerOunce : 1.0f, imperial ? 16u : 1000u};
}

// Relies on the four part codes being consecutive, from IND_HEIGHT_DIV to IND_WEIGHT_MOD.
bool IsMeasurePart(unsigned code) { return code >= IND_HEIGHT_DIV && code <= IND_WEIGHT_MOD; }
bool IsLargePart(unsigned code) { return code == IND_HEIGHT_DIV || code == IND_WEIGHT_DIV; }

// The measure in the user's small unit, rounded.
std::uint32_t SmallUnits(FamilyFile* file, std::uint32_t id, const Units& u) {
  // A stored height of 178 gives 178 / 2.54 = 70.08, so 70 inches; in metric it stays 178.
  const float stored = Ind_GetHeightWeight(file, id, u.stored);
  return Whole(u.factor == 1.0f ? stored : stored / u.factor);
}

// Replaces one part and keeps the other, by splitting the present measure and combining it again.
// With 178 stored and imperial units, 70 inches is 5 and 10; setting the large part to 6 gives 82
// inches, 208.28, stored as 208, which reads back as 6 and 10.
void SetMeasurePart(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t value) {
  const Units u = UnitsOf(file, code);
  const std::uint32_t now = SmallUnits(file, id, u);
  // The sum is formed in doubles, so a huge value cannot wrap at 32 bits. The small part is not
  // limited to its range: 14 inches beside 5 feet makes 74 inches and reads back as 6 and 2.
  const double large = IsLargePart(code) ? value : now / u.per_large;
  const double small = IsLargePart(code) ? now % u.per_large : value;
  const float combined = float(large * u.per_large + small);
  // Imperial values are rounded to whole stored units. Metric ones are already whole and need no
  // conversion.
  const float stored = u.factor == 1.0f ? combined : float(Whole(combined * u.factor));
  Ind_SetHeightWeight(file, id, u.stored, stored);
}

// A text kept in fixed 16-bit cells at `at`: read up to max_chars characters into text (which
// holds max_chars + 1), and written with zeros after it in all `cells` cells.
char16_t* ReadCells(const unsigned char* data, std::uint32_t at, std::uint32_t max_chars,
                    char16_t* text) {
  std::uint32_t i = 0;
  for (; i < max_chars; ++i) {
    text[i] = Le_Get16(data, at + 2 * i);
    if (text[i] == 0) break;
  }
  text[i] = 0;
  return text;
}

// `text` may be null when length is 0, as it is then never read. A closing zero is stored only if
// length is below `cells`, so callers check the length beforehand.
void WriteCells(unsigned char* data, std::uint32_t at, std::uint32_t cells, const char16_t* text,
                std::size_t length) {
  for (std::uint32_t i = 0; i < cells; ++i) Le_Put16(data, at + 2 * i, i < length ? text[i] : 0);
}

std::uint32_t NameExtChain(FamilyFile* file, std::uint32_t id) {
  return Ind_GroupWord(file, id, IND_GROUP_E, kGroupEFormat);
}

std::uint32_t IdChain(FamilyFile* file, std::uint32_t id) {
  return Ind_GroupWord(file, id, IND_GROUP_C, kGroupCIds);
}

}  // namespace

namespace {

// Ind_GetFactDateEx, the record's own words read from `record` when it is not null.
std::uint64_t FactDate(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t n,
                       const unsigned char* record) {
  // Only occurrence 0 of a built-in fact has a slot in the individual's own blocks.
  if (n > 0 || IsCustom(file, code)) {
    return FactRef_GetIndDate(file, id, FIELDCODE(code), n);
  }
  const unsigned date = FactPart(file, code, kValueDate);
  if (date < IND_DATE_0 || date > IND_DATE_14) return EmptyDate();
  const unsigned slot = date - IND_DATE_0;
  const std::uint32_t low = ReadWord(file, id, DatePlace(slot), kEmptyDateWord, record);
  // The low three bits of the low word say whether a second half exists. For other dates the high
  // half reads as 0 without a look at its sub-record.
  const std::uint32_t high =
      (low & 7u) == kDateTwoPart ? ReadWord(file, id, HighPlace(slot), 0, record) : 0;
  return make_date(low, high);
}

// The numbers word's fields (IND_PREF_MRG, IND_NAME_FMT); false for another code.
bool NumberOfWord(std::uint32_t numbers, unsigned code, std::uint32_t* value) {
  // Bits 0-6 hold one field and bits 7-9 the other: a word of 0x105 gives 5 for IND_PREF_MRG and 2
  // for IND_NAME_FMT.
  if (code == IND_PREF_MRG) {
    *value = numbers & 0x7Fu;
  } else if (code == IND_NAME_FMT) {
    *value = (numbers >> 7) & 7u;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::uint64_t Ind_GetFactDateEx(FamilyFile* file, std::uint32_t id, unsigned code,
                                std::uint32_t n) {
  return FactDate(file, id, code, n, nullptr);
}

std::uint64_t Ind_GetFactDate(FamilyFile* file, std::uint32_t id, unsigned code) {
  return Ind_GetFactDateEx(file, id, code, 0);
}

void Ind_SetFactDateEx(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t low,
                       std::uint32_t high, std::uint32_t n) {
  if (n > 0 || IsCustom(file, code)) {
    FactRef_SetIndDate(file, id, FIELDCODE(code), low, high, n);
    return;
  }
  const unsigned date = FactPart(file, code, kValueDate);
  if (date < IND_DATE_0 || date > IND_DATE_14) return;
  const unsigned slot = date - IND_DATE_0;
  // The birth date is part of both indexes' keys.
  const bool birth = slot == 0;
  // Found out before anything changes, so that the removal and the later insertion in index 1
  // agree.
  const bool alias = birth && !AliasIsEmpty(file, id);
  if (birth) Ind_IndexRemove(file, id, 0);
  if (alias) Ind_IndexRemove(file, id, 1);
  // Must stay between the index removals and insertions, as the entries taken out belong to the
  // old date and those put back to the new one.
  WriteWord(file, id, DatePlace(slot), low, low == kEmptyDateWord);
  if (birth) Ind_IndexInsert(file, id, 0);
  if (alias) Ind_IndexInsert(file, id, 1);
  // The second half: an ordinary date clears the one an earlier two-part date left.
  WriteWord(file, id, HighPlace(slot), high, high == 0);
}

void Ind_SetFactDate(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t low,
                     std::uint32_t high) {
  Ind_SetFactDateEx(file, id, code, low, high, 0);
}

std::uint32_t Ind_GetFactLineEx(FamilyFile* file, std::uint32_t id, unsigned code,
                                std::uint32_t n) {
  if (n > 0 || IsCustom(file, code)) {
    return FactRef_GetIndLine(file, id, FIELDCODE(code), n);
  }
  Place place;
  // The result is a chain number, not text, and 0 means no line. For an address code it is the
  // chain of the whole address.
  if (!LinePlace(FactPart(file, code, kValueTextLine), &place)) return 0;
  return ReadWord(file, id, place, 0);
}

std::uint32_t Ind_GetFactLine(FamilyFile* file, std::uint32_t id, unsigned code) {
  return Ind_GetFactLineEx(file, id, code, 0);
}

void Ind_SetFactLineEx(FamilyFile* file, std::uint32_t id, unsigned code, const char16_t* text,
                       std::uint32_t n) {
  if (n > 0 || IsCustom(file, code)) {
    FactRef_SetIndLine(file, id, FIELDCODE(code), text, n);
    return;
  }
  const FIELDCODE line = FactPart(file, code, kValueTextLine);
  Place place;
  if (!LinePlace(line, &place)) return;
  // Clearing a line whose sub-record does not exist ends here, with no block created and no chain
  // touched.
  if (place.group != 0 && Ind_GroupBlock(file, id, place.group, 0) == nullptr) {
    if (IsEmptyText(text)) return;
    Ind_GroupBlockCreate(file, id, place.group);
  }
  // Line_Set may change the chain number, so it works on a local copy that is then written back; a
  // 0 lets WriteWord trim the sub-record. The line code goes along because the address parts share
  // one chain.
  std::uint32_t chain = ReadWord(file, id, place, 0);
  Line_Set(file, id, &chain, line, text != nullptr ? text : u"");
  WriteWord(file, id, place, chain, chain == 0);
}

void Ind_SetFactLine(FamilyFile* file, std::uint32_t id, unsigned code, const char16_t* text) {
  Ind_SetFactLineEx(file, id, code, text, 0);
}

// Stores the number only: the chain the word named before is not freed, so a caller that replaces
// one has to deal with it. Custom facts are skipped because their lines have no Place.
void Ind_SetFactLineRef(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t chain) {
  if (IsCustom(file, code)) return;
  Place place;
  if (LinePlace(FactPart(file, code, kValueTextLine), &place))
    WriteWord(file, id, place, chain, chain == 0);
}

namespace {

// Ind_GetNameEx, the record's own bytes read from `record` when it is not null.
unsigned char* NameOf(FamilyFile* file, std::uint32_t id, unsigned code, unsigned char* name,
                      std::uint32_t n, const unsigned char* record) {
  const bool custom = IsCustom(file, code);
  const FIELDCODE which = FactPart(file, code, kValuePersonalName);
  // `name` is not touched for a code without a name, so a caller must test for null before reading
  // it.
  if (!custom && which != IND_NAME && which != IND_AKA) return nullptr;
  if (n > 0 || custom) {
    // Cleared first, so that an occurrence for which nothing is filled in reads as an empty name.
    std::memset(name, 0, kStoredNameSize);
    FactRef_GetIndName(file, id, FIELDCODE(code), name, n);
    return name;
  }
  if (which == IND_NAME) {
    // The record is copied because ReadName goes on to read a chain, and a block address is not
    // kept across such calls.
    unsigned char copy[kIndRecordSize];
    if (record == nullptr) {
      std::memcpy(copy, Record(file, id, 0), kIndRecordSize);
      record = copy;
    }
    ReadName(file, record + kIndName.offset, Le_Get32(record, kIndNameOverflow.offset), name);
    return name;
  }
  const unsigned char* e = Ind_GroupBlock(file, id, IND_GROUP_E, 0);
  if (e == nullptr) {
    std::memset(name, 0, kStoredNameSize);
    return name;
  }
  // The same precaution for the sub-record. The copy ends at kGroupEParents, so the alias and its
  // overflow number must lie before that offset.
  unsigned char block[kGroupEParents];
  std::memcpy(block, e, sizeof block);
  ReadName(file, block + kGroupEAlias, Le_Get32(block, kGroupEAliasOverflow), name);
  return name;
}

}  // namespace

unsigned char* Ind_GetNameEx(FamilyFile* file, std::uint32_t id, unsigned code, unsigned char* name,
                             std::uint32_t n) {
  return NameOf(file, id, code, name, n, nullptr);
}

unsigned char* Ind_GetName(FamilyFile* file, std::uint32_t id, unsigned code, unsigned char* name) {
  return Ind_GetNameEx(file, id, code, name, 0);
}

// `name` must be a whole stored name of 106 bytes, even if the text is short: 46 bytes are copied
// regardless, and a longer name has the remaining 60 read too.
void Ind_SetNameEx(FamilyFile* file, std::uint32_t id, unsigned code, const unsigned char* name,
                   std::uint32_t n) {
  const bool custom = IsCustom(file, code);
  const FIELDCODE which = FactPart(file, code, kValuePersonalName);
  if (!custom && which != IND_NAME && which != IND_AKA) return;
  if (n > 0 || custom) {
    FactRef_SetIndName(file, id, FIELDCODE(code), name, n);
    return;
  }
  if (which == IND_NAME) {
    SetIndName(file, id, name);
  } else {
    SetAlias(file, id, name);
  }
}

void Ind_SetName(FamilyFile* file, std::uint32_t id, unsigned code, const unsigned char* name) {
  Ind_SetNameEx(file, id, code, name, 0);
}

float Ind_GetHeightWeight(FamilyFile* file, std::uint32_t id, unsigned code) {
  if (code != IND_HEIGHT && code != IND_WEIGHT) return 0.0f;
  const unsigned char* d = Ind_GroupBlock(file, id, IND_GROUP_D, 0);
  if (d == nullptr) return 0.0f;
  return ReadFloat(d, code == IND_HEIGHT ? kGroupDHeight : kGroupDWeight);
}

// A part code takes the user's units and changes that part alone, after rounding. IND_HEIGHT and
// IND_WEIGHT take the stored unit and keep the float as given; 0 clears the measure and may
// release the sub-record.
void Ind_SetHeightWeight(FamilyFile* file, std::uint32_t id, unsigned code, float value) {
  if (IsMeasurePart(code)) {
    SetMeasurePart(file, id, code, Whole(value));
    return;
  }
  if (code != IND_HEIGHT && code != IND_WEIGHT) return;
  const Place place = {IND_GROUP_D, code == IND_HEIGHT ? kGroupDHeight : kGroupDWeight};
  WriteWord(file, id, place, FloatBits(value), value == 0.0f);
}

std::uint32_t Ind_GetNumber(FamilyFile* file, std::uint32_t id, unsigned code) {
  std::uint32_t value = 0;
  if (NumberOfWord(Le_Get32(Record(file, id, 0), kIndNumbers.offset), code, &value)) return value;
  if (!IsMeasurePart(code)) return 0;
  const Units u = UnitsOf(file, code);
  const std::uint32_t small = SmallUnits(file, id, u);
  // 70 inches gives 5 and 10; 178 centimetres gives 1 and 78.
  return IsLargePart(code) ? small / u.per_large : small % u.per_large;
}

void Ind_SetNumber(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t value) {
  if (IsMeasurePart(code)) {
    SetMeasurePart(file, id, code, value);
    return;
  }
  std::uint32_t mask;
  unsigned shift;
  if (code == IND_PREF_MRG) {
    mask = 0x7F;
    shift = 0;
  } else if (code == IND_NAME_FMT) {
    mask = 7;
    shift = 7;
  } else {
    return;
  }
  unsigned char* record = Record(file, id, 1);
  const std::uint32_t numbers = Le_Get32(record, kIndNumbers.offset);
  // The value is cut to its field, so 130 for IND_PREF_MRG stores 2, and the other bits of the
  // word are kept.
  Le_Put32(record, kIndNumbers.offset, (numbers & ~(mask << shift)) | ((value & mask) << shift));
}

// Converts a measure given in large units, fractions allowed, and stores nothing. An imperial
// height of 5.5 gives 5.5 * 12 * 2.54 = 167.64, so 168; a metric 1.78 gives 178.
float Measure_ToStored(FamilyFile* file, unsigned code, float value) {
  const bool imperial = Imperial(file);
  float stored;
  if (code == IND_HEIGHT) {
    stored = imperial ? value * 12.0f * kCmPerInch : value * 100.0f;
  } else if (code == IND_WEIGHT) {
    stored = imperial ? value * 16.0f * kGramsPerOunce : value * 1000.0f;
  } else {
    return 0.0f;
  }
  return std::trunc(stored + 0.5f);
}

const char16_t* Ind_GetRefNum(FamilyFile* file, std::uint32_t id, unsigned code) {
  // One buffer serves all calls: the next call overwrites the text, so it must be copied to be
  // kept, and two threads must not call this at once.
  static char16_t text[kRefNumChars + 1];
  if (code != IND_REF_NUM) return nullptr;
  const unsigned char* d = Ind_GroupBlock(file, id, IND_GROUP_D, 0);
  // No sub-record gives null, while a sub-record with a blank field gives an empty string; callers
  // have to accept both as no number.
  return d != nullptr ? ReadCells(d, kGroupDRefNum, kRefNumChars, text) : nullptr;
}

void Ind_SetRefNum(FamilyFile* file, std::uint32_t id, unsigned code, const char16_t* text) {
  if (code != IND_REF_NUM) return;
  const std::size_t length = TextLength(text);
  if (length > kRefNumChars) Error(kErrTextTooLong, 0);
  unsigned char* d = Ind_GroupBlock(file, id, IND_GROUP_D, 1);
  if (d == nullptr) {
    // An empty number with no sub-record is already the wanted state.
    if (length == 0) return;
    d = Ind_GroupBlockCreate(file, id, IND_GROUP_D);
  }
  // The whole field is rewritten, so no character of a longer number stays behind.
  WriteCells(d, kGroupDRefNum, kRefNumChars + 1, text, length);
  Ind_TrimGroup(file, id, IND_GROUP_D);
}

unsigned Ind_GetSex(FamilyFile* file, std::uint32_t id, unsigned code) {
  if (code != IND_SEX) return 0;
  return (Le_Get16(Record(file, id, 0), kIndFlags.offset) >> kIndFlagSexShift) & 3u;
}

void Ind_SetSex(FamilyFile* file, std::uint32_t id, unsigned code, unsigned value) {
  if (code != IND_SEX) return;
  unsigned char* record = Record(file, id, 1);
  const unsigned flags = Le_Get16(record, kIndFlags.offset);
  // Only the two bits of this field change; a value of 5 is stored as 1.
  Le_Put16(record, kIndFlags.offset,
           std::uint16_t((flags & ~(3u << kIndFlagSexShift)) | ((value & 3u) << kIndFlagSexShift)));
}

unsigned char* Ind_GetNameExt(FamilyFile* file, std::uint32_t id, unsigned code,
                              unsigned char* record) {
  if (code != IND_NAMEEXT) return nullptr;
  FmtRecord format;
  FmtRec_Read(file, NameExtChain(file, id), &format, 1);
  // `record` must have room for kNameExtSize bytes.
  std::memcpy(record, format.bytes, kNameExtSize);
  return record;
}

// The flag is bit 2 of the format chain's first word. An individual without a format chain counts
// as having it set.
int Ind_DefaultNameFlag(FamilyFile* file, std::uint32_t id) {
  const std::uint32_t chain = NameExtChain(file, id);
  if (chain == 0) return 1;
  unsigned char word[4] = {};
  Chain_Read(file, chain, word, 0, 4);
  return (Le_Get32(word, 0) >> 2) & 1;
}

// FmtRec_Write may change the chain number, so it is stored back afterwards. A result of 0 creates
// no sub-record and lets an existing one be trimmed.
void Ind_StoreNameExt(FamilyFile* file, std::uint32_t id, const unsigned char* record,
                      int default_name) {
  FmtRecord format;
  std::memcpy(format.bytes, record, kNameExtSize);
  std::uint32_t chain = NameExtChain(file, id);
  FmtRec_Write(file, id, &chain, &format, default_name);
  WriteWord(file, id, {IND_GROUP_E, kGroupEFormat}, chain, chain == 0);
}

void Ind_SetNameExt(FamilyFile* file, std::uint32_t id, unsigned code,
                    const unsigned char* record) {
  if (code != IND_NAMEEXT) return;
  // The format record passed in does not carry the default-name flag, so the present one is read
  // and handed on; otherwise setting a title could change it.
  Ind_StoreNameExt(file, id, record, Ind_DefaultNameFlag(file, id));
}

char16_t* Ind_GetTitle(FamilyFile* file, std::uint32_t id, unsigned code, char16_t* title) {
  if (code != IND_TITLE) return nullptr;
  unsigned char record[kNameExtSize];
  Ind_GetNameExt(file, id, IND_NAMEEXT, record);
  // The kind byte decides, not the cells: unless it is kTitleKindSet the title is empty, whatever
  // the cells contain. `title` needs room for kTitleCells characters.
  if (record[kNameExtTitleKind] != kTitleKindSet) {
    title[0] = 0;
    return title;
  }
  return ReadCells(record, kNameExtTitle, kTitleCells - 1, title);
}

void Ind_SetTitle(FamilyFile* file, std::uint32_t id, unsigned code, const char16_t* title) {
  if (code != IND_TITLE) return;
  const std::size_t length = TextLength(title);
  // The closing zero needs a cell too, so the longest title has kTitleCells - 1 characters.
  if (length + 1 > kTitleCells) Error(kErrTextTooLong, 0);
  unsigned char record[kNameExtSize];
  // The whole format record is read, changed and written back, so its other fields survive a
  // change of title.
  Ind_GetNameExt(file, id, IND_NAMEEXT, record);
  WriteCells(record, kNameExtTitle, kTitleCells, title, length);
  record[kNameExtTitleKind] = length > 0 ? kTitleKindSet : kTitleKindNone;
  Ind_SetNameExt(file, id, IND_NAMEEXT, record);
}

std::uint32_t Ind_CountIds(FamilyFile* file, std::uint32_t id) {
  // The division drops an incomplete entry at the end of the chain.
  return Chain_GetLength(file, IdChain(file, id)) / kIdEntrySize;
}

int Ind_GetIdEntry(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
                   unsigned char* entry) {
  if (code != IND_ID) return 0;
  // Positions count from 1, so position 3 starts at byte 2 * kIdEntrySize. A 0 after this call
  // means there is no such entry, and `entry` is left as it was.
  position = Ind_ReadPosition(position, Ind_CountIds(file, id));
  if (position == 0) return 0;
  Chain_Read(file, IdChain(file, id), entry, (position - 1) * kIdEntrySize, kIdEntrySize);
  return 1;
}

void Ind_SetId(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
               const unsigned char* entry) {
  if (code != IND_ID) return;
  const std::uint32_t count = Ind_CountIds(file, id);
  position = Ind_WritePosition(position, count);
  Ind_GroupBlockCreate(file, id, IND_GROUP_C);
  std::uint32_t chain = IdChain(file, id);
  // The total length covers the larger of the old count and the position: with 2 entries, writing
  // position 3 makes 3, while writing position 1 keeps 2.
  Chain_Write(file, &chain, entry, (position - 1) * kIdEntrySize, kIdEntrySize,
              std::max(count, position) * kIdEntrySize, IND_ID, id);
  // Passed as not empty, since the chain now holds at least the entry just written.
  WriteWord(file, id, {IND_GROUP_C, kGroupCIds}, chain, false);
}

void IndView_Read(FamilyFile* file, std::uint32_t id, IndRecordView* view) {
  // Id 0 has no record to read; the view functions test view.id and answer with an empty value for
  // it.
  RecordView_Fill(view, file, id, id != 0 ? Record(file, id, 0) : nullptr);
}

PackedDate IndView_FactDate(const IndRecordView& view, unsigned code) {
  if (view.id == 0) return EmptyDate();
  // Sub-record words still come from the file, so a later change there shows through the view
  // while one in the record's own words does not.
  return FactDate(view.file, view.id, code, 0, view.bytes);
}

std::uint32_t IndView_Number(const IndRecordView& view, unsigned code) {
  if (view.id == 0) return 0;
  std::uint32_t value = 0;
  if (NumberOfWord(Le_Get32(view.bytes, kIndNumbers.offset), code, &value)) return value;
  // Height and weight parts live in IND_GROUP_D, outside the view's bytes, and are read from the
  // file.
  return Ind_GetNumber(view.file, view.id, code);
}

void IndView_Name(const IndRecordView& view, unsigned code, StoredName* name) {
  // Unlike Ind_GetName this has no failure result: id 0 or a code without a name gives a zeroed
  // name.
  if (view.id == 0 || NameOf(view.file, view.id, code, name->bytes, 0, view.bytes) == nullptr)
    std::memset(name->bytes, 0, sizeof name->bytes);
}

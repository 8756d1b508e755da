// The values of an individual by field code: the name and the alias, the dates and places of the
// fifteen built-in fact slots, the cause of death and medical texts, the address, height and
// weight, the reference number, the sex, the preferred marriage and name style, the name-format
// record with the title, and the list of identifiers.
//
// A datum is addressed by (individual id, field code, value index). Value index 0 is the value
// kept in the record; a value index above 0, and any code above 2047 (a user-defined fact), go
// to the fact-value layer (FactRef_*, fact_values.h). The operations whose name ends in
// Ex take the value index last; the plain forms read and write value 0. Date, line and name
// operations accept any code of the fact: the date of slot 5 may be asked with IND_LINE_5.
//
// Where the values live (layouts in ind_record.h):
//   IND_DATE_0, IND_DATE_1          record bytes 0-3, 4-7 (the low half of the date)
//   IND_DATE_2 ... IND_DATE_8       IND_GROUP_A words 0-6
//   IND_DATE_9 ... IND_DATE_14      IND_GROUP_B words 0-5
//   high half of a two-part date    IND_GROUP_I word n (n <= 12), IND_GROUP_J word n - 13
//   IND_LINE_0, IND_LINE_1          record bytes 8-11, 12-15
//   IND_LINE_2 ... IND_LINE_8       IND_GROUP_A words 7-13
//   IND_LINE_9 ... IND_LINE_14      IND_GROUP_B words 6-11
//   IND_DEATH_CAUSE, IND_MEDICAL    IND_GROUP_D words 2 and 4
//   IND_STREET_1 ... IND_EMAIL      parts 0-7 of the address chain, record bytes 16-19
//   IND_NAME                        record bytes 78-123 and the overflow chain at 24-27
//   IND_AKA                         IND_GROUP_E bytes 4-49 and its overflow chain at 0-3
//   IND_HEIGHT, IND_WEIGHT          IND_GROUP_D floats at 24 and 28 (centimetres, grams)
//   IND_REF_NUM                     IND_GROUP_D text at 32-55
//   IND_SEX                         flag word bits 5-6
//   IND_PREF_MRG, IND_NAME_FMT      record word at 72, bits 0-6 and 7-9
//   IND_NAMEEXT, IND_TITLE          the format-record chain at IND_GROUP_E bytes 50-53
//   IND_ID                          24-byte entries in the chain at IND_GROUP_C bytes 52-55
//
// A sub-record is created by the first write that puts something in it and released by the
// write that leaves it empty. The setters of the name, the alias and the birth date take the
// individual's keys out of the name and birth-date indexes and put them back around the change.
// A getter answers its default for a code it does not handle (the empty date, 0, null) and a
// setter ignores it.
#pragma once

#include <cstdint>

#include "app/records/field_codes.h"
#include "app/records/format_record.h"

struct FamilyFile;

// The name-format record in memory (its layout and compact form are the format record's; this
// layer touches the title only): block 1's kind byte and its first text, 26 cells.
constexpr std::uint32_t kNameExtSize = kFmtRecordSize;
constexpr std::uint32_t kNameExtTitleKind = kFmtBlock1 + kFmtBlockKind;
constexpr std::uint32_t kNameExtTitle = kFmtBlock1 + kFmtBlockText1;
constexpr std::uint8_t kTitleKindSet = 1;
constexpr std::uint8_t kTitleKindNone = 4;
constexpr std::uint32_t kTitleCells = kFmtTextCells;  // 25 characters and the terminator
constexpr std::uint32_t kRefNumChars = 11;
constexpr std::uint32_t kIdEntrySize = 24;

// Dates: the empty date for a code without one.
std::uint64_t Ind_GetFactDateEx(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t n);
std::uint64_t Ind_GetFactDate(FamilyFile* file, std::uint32_t id, unsigned code);
// Writing an ordinary date also clears the second half a two-part date left.
void Ind_SetFactDateEx(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t low,
                       std::uint32_t high, std::uint32_t n);
void Ind_SetFactDate(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t low,
                     std::uint32_t high);

// Lines: the first block of the line's chain, 0 for none; the text is read with Line_Get and the
// code (an address line is one part of the address chain).
std::uint32_t Ind_GetFactLineEx(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t n);
std::uint32_t Ind_GetFactLine(FamilyFile* file, std::uint32_t id, unsigned code);
// Stores the text (null reads as empty) as the code's part of its chain.
void Ind_SetFactLineEx(FamilyFile* file, std::uint32_t id, unsigned code, const char16_t* text,
                       std::uint32_t n);
void Ind_SetFactLine(FamilyFile* file, std::uint32_t id, unsigned code, const char16_t* text);
// Stores a chain reference as the line of a fixed slot, as it is.
void Ind_SetFactLineRef(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t chain);

// Names (IND_NAME, IND_AKA) as stored names of kStoredNameSize bytes: the caller's buffer, or
// null for another code; an absent alias reads as the empty name.
unsigned char* Ind_GetNameEx(FamilyFile* file, std::uint32_t id, unsigned code, unsigned char* name,
                             std::uint32_t n);
unsigned char* Ind_GetName(FamilyFile* file, std::uint32_t id, unsigned code, unsigned char* name);
void Ind_SetNameEx(FamilyFile* file, std::uint32_t id, unsigned code, const unsigned char* name,
                   std::uint32_t n);
void Ind_SetName(FamilyFile* file, std::uint32_t id, unsigned code, const unsigned char* name);

// Height (IND_HEIGHT, centimetres) and weight (IND_WEIGHT, grams) as stored, 0.0 for none.
float Ind_GetHeightWeight(FamilyFile* file, std::uint32_t id, unsigned code);
// Also takes a part code (IND_HEIGHT_DIV ... IND_WEIGHT_MOD) with the part in the user's units.
void Ind_SetHeightWeight(FamilyFile* file, std::uint32_t id, unsigned code, float value);
// IND_PREF_MRG (bits 0-6), IND_NAME_FMT (bits 7-9), and height and weight in the user's units:
// IND_HEIGHT_DIV feet or metres, IND_HEIGHT_MOD inches or centimetres, IND_WEIGHT_DIV pounds or
// kilograms, IND_WEIGHT_MOD ounces or grams (the file's measurement system decides).
std::uint32_t Ind_GetNumber(FamilyFile* file, std::uint32_t id, unsigned code);
void Ind_SetNumber(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t value);
// A height in feet or metres, or a weight in pounds or kilograms, as stored (centimetres or
// grams, rounded to a whole number); 0 for another code.
float Measure_ToStored(FamilyFile* file, unsigned code, float value);

// IND_REF_NUM: the text in a shared buffer valid until the next call, null when the individual
// has no IND_GROUP_D.
const char16_t* Ind_GetRefNum(FamilyFile* file, std::uint32_t id, unsigned code);
// 310 for a text longer than 11 characters (nothing is changed then).
void Ind_SetRefNum(FamilyFile* file, std::uint32_t id, unsigned code, const char16_t* text);

// IND_SEX: 0 unknown, 1 male, 2 female (the two bits: 0-3).
unsigned Ind_GetSex(FamilyFile* file, std::uint32_t id, unsigned code);
void Ind_SetSex(FamilyFile* file, std::uint32_t id, unsigned code, unsigned value);

// IND_NAMEEXT: the individual's format record (kNameExtSize bytes), the built-in defaults when
// it has none; null for another code.
unsigned char* Ind_GetNameExt(FamilyFile* file, std::uint32_t id, unsigned code,
                              unsigned char* record);
// Stores it compactly with the individual's current IND_DEFAULT_NAME flag.
void Ind_SetNameExt(FamilyFile* file, std::uint32_t id, unsigned code, const unsigned char* record);
// The IND_DEFAULT_NAME flag kept in the format record (1 when there is none), and the store of a
// format record with a given flag (the flag accessors' half of IND_DEFAULT_NAME).
int Ind_DefaultNameFlag(FamilyFile* file, std::uint32_t id);
void Ind_StoreNameExt(FamilyFile* file, std::uint32_t id, const unsigned char* record,
                      int default_name);

// IND_TITLE: block 1's first text of the format record, into kTitleCells cells; null for
// another code.
char16_t* Ind_GetTitle(FamilyFile* file, std::uint32_t id, unsigned code, char16_t* title);
// An empty title marks the block unused. 310 for more than 25 characters.
void Ind_SetTitle(FamilyFile* file, std::uint32_t id, unsigned code, const char16_t* title);

// IND_ID entries of kIdEntrySize bytes.
std::uint32_t Ind_CountIds(FamilyFile* file, std::uint32_t id);
// Copies entry `position` (0 the last) and answers 1; leaves entry alone and answers 0 when the
// position names none.
int Ind_GetIdEntry(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
                   unsigned char* entry);
// Writes entry `position` (0, or past the end: appends).
void Ind_SetId(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
               const unsigned char* entry);

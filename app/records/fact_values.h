// Fact values: an individual or a marriage may hold any number of values of a fact (several
// residences, two christenings, a user-defined fact ten times). The record has one fixed slot for
// the first value of each built-in fact; every further value, and every value of a user-defined
// fact, lies in the record's FIELDREF_RECORD, a list of FIELDREFs (one a fact), each naming the
// list of that fact's values, its FACTREFs. A value is reached by (record id, any field code of
// the fact, value index n), whether it lies in the fixed slot or in a list:
//   built-in fact f (f <= 20)   value 0 is the fixed slot, value n >= 1 is FACTREF n - 1
//   user-defined fact           value n is FACTREF n
//   marriage variant 4096 + k   value 0 is the fixed slot of fact 16 when the marriage's kind
//   (4112 + s, fact 17 with     is k, the other values are the FACTREFs of 16's list whose
//   its status s)               SUBCODE is k, in list order
// Variants are never stored as FACTNUMs: their values are kept under 16 or 17 with a SUBCODE.
//
// Where the record hangs: bytes 8-11 of the individual's IND_GROUP_H block, of the marriage's
// MRG_GROUP_O block (kFactRecordAt); 0 for none.
//
// FIELDREF_RECORD: a chain of type AUX_ALTCHAIN owned by the record's id, of 50-byte groups (one
// chain block each; kFieldRef* offsets inside a group):
//   bytes  width  field
//       0      1  version, 1
//       1      1  0
//  2 + 6i      6  FIELDREF i (i 0-7): u16 FACTNUM, then u32 first block of its FACTREF list
// FIELDREF j of the record is FIELDREF j mod 8 of group j div 8. A FIELDREF whose list is 0 is
// blank. Invariants: (1) the FIELDREFs in use come first, with no blank among them; (2) each
// FACTNUM occurs at most once; (3) a new record is one group of blanks; (4) a record without
// FIELDREFs in use is released, with the group block when that holds nothing else.
//
// FACTREF list: a chain of type AUX_ALTCHAIN owned by the record's id, of 17-byte FACTREFs
// (entry j at byte 17 j; kFactRef* offsets):
//   bytes  width  field
//     0-3      4  date, low half (PackedDate; the empty date is low 2, high 0)
//     4-7      4  date, high half
//    8-11      4  first block of the value's text line (for the name fact: the name's text)
//   12-15      4  first block of the value's citation list
//      16      1  SUBCODE: the kind (values of 16) or status (17) the value belongs to, else 0
// A list exists only while it holds a value.
//
// Everything read from the file is bounded: a record's length must be a whole number of groups
// and a list's a whole number of FACTREFs, and both chains must be of their type (523).
#pragma once

#include <cstdint>
#include <vector>

#include "app/records/fact_map.h"
#include "app/records/field_codes.h"
#include "app/records/ind_record.h"

struct FamilyFile;

constexpr std::uint32_t kFactRecordAt = 8;  // in IND_GROUP_H and MRG_GROUP_O
constexpr std::uint32_t kFieldRefGroupSize = 50;
constexpr std::uint32_t kFieldRefsPerGroup = 8;
constexpr std::uint32_t kFieldRefVersionAt = 0;
constexpr std::uint32_t kFieldRefFirstAt = 2;
constexpr std::uint32_t kFieldRefSize = 6;
constexpr std::uint8_t kFieldRefVersion = 1;
constexpr std::uint32_t kFactRefSize = 17;
constexpr std::uint32_t kFactRefDateLowAt = 0;
constexpr std::uint32_t kFactRefDateHighAt = 4;
constexpr std::uint32_t kFactRefLineAt = 8;
constexpr std::uint32_t kFactRefCitationsAt = 12;
constexpr std::uint32_t kFactRefSubcodeAt = 16;
// The filter of FactRef_Read, _Write and _Delete that takes every FACTREF.
constexpr std::uint8_t kAnySubcode = 0xFF;

// One value of a fact in memory: the FACTREF's fields and, for the name fact, the name.
struct FactValue {
  std::uint32_t date_low = 2;
  std::uint32_t date_high = 0;
  std::uint32_t line = 0;
  std::uint32_t citations = 0;
  std::uint8_t subcode = 0;
  unsigned char name[kStoredNameSize] = {};
};
// Empty: the empty date, no line, no citations and an empty name.
bool FactValue_IsEmpty(const FactValue& value);

// A FIELDREF as found: its fact, its list, and where it lies (the record and its byte offset
// there; record 0 for a blank that lies nowhere).
struct FieldRef {
  FACTNUM fact = 0;
  std::uint32_t list = 0;
  std::uint32_t record = 0;
  std::uint32_t at = 0;
};

// Start-up (from Fact_InitModule): the companion codes of the chain layer.
void FactValue_InitModule();

// Whether the only fact of the individual's fact record is the user-defined fact labelled with
// outside string 18506 and its first value is not empty (the blank test of ind_record.h).
bool Ind_HasOnlyStandardFact(FamilyFile* file, std::uint32_t id);

// ---- Individuals (id, any field code of the fact, value index n).

// Value n; the empty value when there is none.
FactValue FactValue_ReadInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n);
// Stores value n; an index at or past the count appends.
void FactValue_WriteInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                        const FactValue& value);
// 1 when the fixed slot (codes up to 2047) holds a non-empty value, plus the listed values.
std::uint32_t FactValue_CountInd(FamilyFile* file, std::uint32_t id, FIELDCODE code);
// Removes value n (with free_values its line and citations are freed): deleting value 0 of a
// built-in fact moves the first listed value into the fixed slot. An index with no value changes
// nothing.
void FactValue_DeleteInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                         int free_values);
// Removes every listed value of every fact, freeing lines and citations, and the record.
void FactValue_DeleteAllInd(FamilyFile* file, std::uint32_t id);
int FactRef_IndIsEmpty(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n);
// 1 when value 0 is not empty and the record holds exactly one FIELDREF, of this fact.
int FactValue_IsOnlyFactInd(FamilyFile* file, std::uint32_t id, FIELDCODE code);
int FieldRef_IndHasRecord(FamilyFile* file, std::uint32_t id);
int FactRef_IndExtraCount(FamilyFile* file, std::uint32_t id);

// Field accessors on value n; each setter changes one field and writes the value back.
std::uint64_t FactRef_GetIndDate(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                 std::uint32_t n);
void FactRef_SetIndDate(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t low,
                        std::uint32_t high, std::uint32_t n);
std::uint32_t FactRef_GetIndLine(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                 std::uint32_t n);
// The text is stored as the value's line (an empty text frees it), typed for the code.
void FactRef_SetIndLine(FamilyFile* file, std::uint32_t id, FIELDCODE code, const char16_t* text,
                        std::uint32_t n);
void FactRef_GetIndName(FamilyFile* file, std::uint32_t id, FIELDCODE code, unsigned char* name,
                        std::uint32_t n);
// An empty name frees the value's line.
void FactRef_SetIndName(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                        const unsigned char* name, std::uint32_t n);
std::uint32_t FactRef_GetIndCitations(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                      std::uint32_t n);
void FactRef_SetIndCitations(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                             std::uint32_t chain, std::uint32_t n);

// ---- Marriages: the same, accepting the variants' codes as well.

FactValue FactValue_ReadMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n);
void FactValue_WriteMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                        const FactValue& value);
std::uint32_t FactValue_CountMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code);
void FactValue_DeleteMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                         int free_values);
void FactValue_DeleteAllMrg(FamilyFile* file, std::uint32_t mrg);
int FactRef_MrgIsEmpty(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n);
int FactValue_IsOnlyFactMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code);
int FieldRef_MrgHasRecord(FamilyFile* file, std::uint32_t mrg);
int FactRef_MrgExtraCount(FamilyFile* file, std::uint32_t mrg);
std::uint64_t FactRef_GetMrgDate(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                                 std::uint32_t n);
void FactRef_SetMrgDate(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t low,
                        std::uint32_t high, std::uint32_t n);
std::uint32_t FactRef_GetMrgLine(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                                 std::uint32_t n);
void FactRef_SetMrgLine(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, const char16_t* text,
                        std::uint32_t n);
std::uint32_t FactRef_GetMrgCitations(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                                      std::uint32_t n);
void FactRef_SetMrgCitations(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                             std::uint32_t chain, std::uint32_t n);

// ---- Record primitives (for the checks and the value operations of the fact layer).

std::uint32_t FieldRef_RecordOfInd(FamilyFile* file, std::uint32_t id);
std::uint32_t FieldRef_RecordOfMrg(FamilyFile* file, std::uint32_t mrg);
// The same, making the group block and a first group when missing.
std::uint32_t FieldRef_RecordOfIndCreate(FamilyFile* file, std::uint32_t id);
std::uint32_t FieldRef_RecordOfMrgCreate(FamilyFile* file, std::uint32_t mrg);
// The fact's FIELDREF, or a blank one.
FieldRef FieldRef_Find(FamilyFile* file, std::uint32_t record, FACTNUM f);
// The fact's FIELDREF, taking the first blank one when it has none and adding a group when none
// is blank. *record must name a record.
FieldRef FieldRef_FindOrAdd(FamilyFile* file, std::uint32_t* record, FACTNUM f,
                            std::uint32_t owner);
// The n-th FACTREF (filter kAnySubcode) or the n-th whose SUBCODE is the filter; the empty value
// (SUBCODE the filter) when there is none. Values of the name fact carry their name.
FactValue FactRef_Read(FamilyFile* file, const FieldRef& ref, std::uint32_t n, std::uint8_t filter);
// Writes it (with the filter's SUBCODE); an index past the last appends. The FIELDREF's list
// changes in its record and in ref.
void FactRef_Write(FamilyFile* file, std::uint32_t owner, FieldRef* ref, std::uint32_t n,
                   const FactValue& value, std::uint8_t filter);
// Removes it (freeing its line and citations with free_values); 1 when the list is gone. The
// FIELDREF keeps naming a gone list until FieldRef_Remove takes it away.
int FactRef_Delete(FamilyFile* file, FieldRef* ref, std::uint32_t n, int free_values,
                   std::uint8_t filter);
std::uint32_t FactRef_CountSubcode(FamilyFile* file, const FieldRef& ref, std::uint8_t subcode);
// Removes the fact's FIELDREF and closes the gap; 1 when no FIELDREF is left (the record is
// then left as it was, for the caller to free).
int FieldRef_Remove(FamilyFile* file, std::uint32_t* record, FACTNUM f);
void FieldRef_FreeRecordInd(FamilyFile* file, std::uint32_t id);
void FieldRef_FreeRecordMrg(FamilyFile* file, std::uint32_t mrg);
// The fixed slots as values.
FactValue FactValue_ReadFixed(FamilyFile* file, std::uint32_t id, FIELDCODE code);
void FactValue_WriteFixed(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                          const FactValue& value);
FactValue FactValue_ReadFixedMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code);
void FactValue_WriteFixedMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                             const FactValue& value);
// MRG_KIND for fact 16, MRG_STATUS for 17, 0 otherwise.
unsigned Mrg_FactSubcode(FamilyFile* file, std::uint32_t mrg, FACTNUM f);
// Frees the value's line and citation list.
void FactValue_Free(FamilyFile* file, const FactValue& value);
// The bytes of a FIELDREF_RECORD and of a FACTREF list (none for list 0), bounded as every read
// here is (523), and one FACTREF's 17 bytes as a value and back.
std::vector<unsigned char> FieldRef_ReadRecordBytes(FamilyFile* file, std::uint32_t record);
std::vector<unsigned char> FactRef_ReadListBytes(FamilyFile* file, std::uint32_t list);
FactValue FactRef_Decode(const unsigned char* bytes);
void FactRef_Encode(const FactValue& value, unsigned char* bytes);

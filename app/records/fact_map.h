// Fact numbers (FACTNUM) and their field codes. Every fact of an individual or a marriage has a
// number and three parts, each addressed elsewhere by a field code: its date (part 0), its text
// line (part 1) and its citation list (part 2). The numbers:
//
//   0-14         the individual's fixed facts: IND_DATE_n, IND_LINE_n, IND_SOURCE_n (0 birth)
//   15-18        the marriage facts; 16-18 are MRG_DATE_n, MRG_LINE_n, MRG_SOURCE_n (n 0-2); 15
//                maps to codes 85, 88, 91 and no code maps back to it
//   19           codes 0 and IND_ID; no code maps back to it
//   20           the name: IND_NAME (date and line parts), IND_NAME_SOURCE (citations)
//   2048-3071    user-defined individual facts; 3072-3583 user-defined marriage facts: part p of
//                fact F is code 2048 + 6 * (F - 2048) + p (parts 3-5 are spare)
//   4096-4111    the variants of MRG_DATE_0 by marriage kind: 4096 + kind
//   4112-4127    the variants of MRG_DATE_1 by marriage status: 4112 + status
//   0xFFFE       no fact (the number of code 0); 0xFFFF not a fact field
// Other numbers are not used. The variants let lists of fact types, labels and filters treat
// each kind of union as a fact of its own; their codes are the user-defined formula's.
//
// The conversions are methods of two objects every open family file owns, a FactMap and a
// FieldNumberMap derived from it; neither holds data, they exist so that numbering is reached
// through the file. The file-level operations below take the FamilyFile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/records/field_codes.h"

struct FamilyFile;

using FACTNUM = std::uint16_t;

constexpr FACTNUM kFactNameNum = 20;
constexpr FACTNUM kFirstIndCustomFact = 2048;
constexpr FACTNUM kLastIndCustomFact = 3071;
constexpr FACTNUM kFirstMrgCustomFact = 3072;
constexpr FACTNUM kLastMrgCustomFact = 3583;
constexpr FACTNUM kFirstKindVariant = 4096;    // MRG_DATE_0 with MRG_KIND 0
constexpr FACTNUM kFirstStatusVariant = 4112;  // MRG_DATE_1 with MRG_STATUS 0
constexpr FACTNUM kLastVariant = 4127;
constexpr FACTNUM kNoFact = 0xFFFE;        // the number of field code 0
constexpr FACTNUM kNotAFact = 0xFFFF;      // a code that is no fact's part
constexpr unsigned kVariantsPerBase = 16;  // a kind or status is 4 bits

// The fact-label lists (fact_labels.h): which list names a fact.
constexpr int kLabelListInd = 0;
constexpr int kLabelListMrg = 1;
constexpr int kLabelListNone = 3;

// Numbered errors of the fact numbering: no user-defined number is left.
constexpr std::int32_t kErrIndFactsFull = 306;
constexpr std::int32_t kErrMrgFactsFull = 307;

class FactMap {
 public:
  FactMap() = default;
  virtual ~FactMap() = default;
  FactMap(const FactMap&) = delete;
  FactMap& operator=(const FactMap&) = delete;
};

class FieldNumberMap : public FactMap {
 public:
  ~FieldNumberMap() override = default;
};

// Object life. The objects come from the wrapper's allocator (which raises 406 when memory is
// short); Delete destroys a non-null object through its virtual destructor and returns null.
FactMap* FactMap_New();
FactMap* FactMap_Delete(FactMap* map);
FieldNumberMap* FieldNumberMap_New();
FieldNumberMap* FieldNumberMap_Delete(FieldNumberMap* map);
// Give raw memory its class and take it away again (the Delete forms use these).
FactMap* FactMap_Construct(void* memory);
void FactMap_Destruct(FactMap* map);
FieldNumberMap* FieldNumberMap_Construct(void* memory);
void FieldNumberMap_Destruct(FieldNumberMap* map);

// The numbering. A part of 0xFFFE or 0xFFFF (what a value type other than date, line and
// citations maps to) counts as 0. Built-in facts are asked for parts 0-2; any other part gives
// their date code. A number whose codes would leave the 16-bit user-defined range (the unused
// numbers 21-2047 and those from 12630 up) has no field: 0.
FIELDCODE FactMap_FieldForFactNum(const FactMap& map, FACTNUM n, unsigned part);
FACTNUM FactMap_FactNumForField(const FactMap& map, FIELDCODE code);
unsigned FactMap_PartOfField(const FactMap& map, FIELDCODE code);
int FactMap_LabelListOf(const FactMap& map, FACTNUM n);
bool FactMap_IsCustomField(const FactMap& map, FIELDCODE code);
bool FactMap_IsCustomFactNum(const FactMap& map, FACTNUM n);
// A new user-defined number for list 0 (individual) or 1 (marriage): the lowest of 2048-3070,
// respectively 3072-3582, that no entry of the list uses. `taken` holds the numbers of the
// list's entries as read from the file; numbers outside the range are ignored, and so is the
// header's stored next number, which may be anything. Raises 306 (individual) or 307 (marriage)
// when every number is taken.
FACTNUM FactMap_AllocFactNum(const FactMap& map, int list, const FACTNUM* taken, std::size_t count);

// Variants: 16 with a kind and 17 with a status have numbers of their own. A subcode is 4 bits;
// a larger one (read from a damaged file) has no variant and gives the base back.
FACTNUM FieldNumberMap_VariantOf(const FieldNumberMap& map, FACTNUM n, unsigned subcode);
// Splits a variant number into base and subcode and returns the base; any other number is its
// own base with subcode 0.
FACTNUM FieldNumberMap_SplitVariant(const FieldNumberMap& map, FACTNUM n, FACTNUM* base,
                                    std::uint8_t* subcode);
FACTNUM FieldNumberMap_BaseOf(const FieldNumberMap& map, FACTNUM n);

// The file's objects; made at create and open, freed at close (Fact_InitModule installs the
// hooks). A null file, or one opened before the hooks were installed, answers with a shared
// object: the numbering is the same for every file.
const FactMap& FactMap_Of(FamilyFile* file);
const FieldNumberMap& FieldNumberMap_Of(FamilyFile* file);
// Start-up: the store creates and deletes the maps of each file it creates, opens and closes,
// and the label cache with them (FactLabel_InitModule, fact_labels.h).
void Fact_InitModule();

// File-level operations.
FACTNUM Fact_GetNumber(FamilyFile* file, FIELDCODE code);
FIELDCODE Fact_FieldForNumber(FamilyFile* file, FACTNUM n, unsigned part);
unsigned Field_GetPart(FamilyFile* file, FIELDCODE code);
int Fact_LabelListOf(FamilyFile* file, FACTNUM n);
int Field_IsCustomCode(FamilyFile* file, FIELDCODE code);
int Fact_IsCustomFactNum(FamilyFile* file, FACTNUM n);
FACTNUM Fact_VariantOf(FamilyFile* file, FACTNUM n, unsigned subcode);
FACTNUM Fact_SplitVariant(FamilyFile* file, FACTNUM n, FACTNUM* base, std::uint8_t* subcode);
FACTNUM Fact_VariantBase(FamilyFile* file, FACTNUM n);

// Fact types: the layer the rest of the program calls to map between field codes and facts, to
// find facts by name, to list the facts a record carries and the fact types a user may choose,
// and to count, reorder, retype and delete fact values. The storage work is done by the fact
// numbering (fact_map.h), the label lists (fact_labels.h), the values (fact_values.h) and the
// value operations (fact_ops.h).
//
// The parts of a fact, each with its own code (value type 3 date, 10 line, 22 citations):
//   individual slot n (0-14)   IND_DATE_n 8 + n, IND_LINE_n 23 + n, IND_SOURCE_n 38 + n
//   marriage slot n (0-2)      MRG_DATE_n 86 + n, MRG_LINE_n 89 + n, MRG_SOURCE_n 92 + n
//   the name                   IND_NAME (line, and date when a date is asked), IND_NAME_SOURCE
//   cause of death, medical    IND_DEATH_CAUSE with IND_DEATH_CAUSE_SOURCE, IND_MEDICAL with
//                              IND_MEDICAL_SOURCE (facts without a number)
//   user-defined fact F        2048 + 6 (F - 2048) + p, p 0 date, 1 line, 2 citations
// The variants of the first two marriage facts (FACTNUM 4096 + kind, 4112 + status) have codes
// by the user-defined formula; their values are kept under MRG_DATE_0 and MRG_DATE_1.
//
// Fact-type lists are arrays of u32 field codes made with Huge_Alloc (406 when memory is short)
// that the caller frees with Huge_Free; a source list is a run of codes ended by FIELDCODE_LAST.
// Texts this layer returns lie in shared buffers of their makers: callers copy what they keep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/records/fact_map.h"
#include "app/records/fact_ops.h"
#include "app/records/field_codes.h"

struct FamilyFile;

// The display-name forms: 2 is the name users type, 5 the pattern of the address aliases.
constexpr int kNameFormTyped = 2;
constexpr int kNameFormPattern = 5;
// The string of form f of built-in code n is kNameFormBase + kNameFormStride (f - 1) + n.
constexpr unsigned kNameFormBase = 12000;
constexpr unsigned kNameFormStride = 500;
// The marriage kind whose variant a spouse list leaves out.
constexpr unsigned kSpouseVariantKind = 2;

// One row of a fact-use list: a fact's date code (or the name's code) and how many values of it
// the record holds.
struct FactUse {
  std::uint32_t code = 0;
  std::uint32_t count = 0;
};

// ---- Codes and facts.

// The code of the part with the given value type of the code's fact; a user-defined code's date
// part for any other value type, 0 when it has no fact number. Built-in codes that belong to no
// fact come back unchanged.
FIELDCODE Field_FactPart(FamilyFile* file, FIELDCODE code, int value_type);
// The part (value type 3, 10 or 22) of the code's fact; kNoSuchFact when it has no number.
FIELDCODE Field_CustomPart(FamilyFile* file, FIELDCODE code, int value_type);
// A date, or a line or citation list of a fact that has a date.
bool Field_IsIndFactPart(FamilyFile* file, FIELDCODE code);
// The same part of the base fact for a marriage variant's code, else the code itself: the type
// the chain layer gives a fact's chains.
FIELDCODE Fact_CustomPairType(FamilyFile* file, FIELDCODE code);
// For MRG_DATE_0 (MRG_DATE_1) the date code of the variant the marriage's kind (status) picks;
// 0 for any other code.
FIELDCODE Field_MrgFactVariant(FamilyFile* file, std::uint32_t mrg, FIELDCODE code);

// ---- User-defined facts.

std::uint16_t Fact_CustomIndCount(FamilyFile* file);
std::uint16_t Fact_CustomMrgCount(FamilyFile* file);
// The part (value type) of the fact of the k-th label of the list; 0 when there is none.
FIELDCODE Fact_CustomIndAt(FamilyFile* file, unsigned k, int value_type);
FIELDCODE Fact_CustomMrgAt(FamilyFile* file, unsigned k, int value_type);
// The code has a fact number and that fact a stored label.
bool Fact_CustomIsDefined(FamilyFile* file, FIELDCODE code);
// Sets the label of the code's fact (refused, 0, when its label may not be edited); 0 when the
// code has no fact number.
int Fact_CustomSetLabel(FamilyFile* file, FIELDCODE code, const char* text);
// Removes the label entry of the code's fact; 0 when it has none or the code no fact number.
int Fact_CustomRemoveLabel(FamilyFile* file, FIELDCODE code);
// The editable and listed flags of the fact's label entry (0 without one).
std::uint32_t Fact_CustomIsEditable(FamilyFile* file, FIELDCODE code);
std::uint32_t Fact_CustomIsListed(FamilyFile* file, FIELDCODE code);
// A label of the individual (marriage) list between its displayed and its stored wording.
const char* FactLabel_TranslateInd(const char* text, int direction);
const char* FactLabel_TranslateMrg(const char* text, int direction);

// ---- Finding facts by name.

// The first built-in code whose display name in the form (1-7) is not empty and equals the text
// without regard to case, then the address lines by their form-5 names; 0 when none matches.
FIELDCODE Field_LookupName(const char* text, int form);
// Unless user_only, a built-in code whose typed name is the text; otherwise the date code of the
// user fact of that label, defined (editable as flags says) when missing; 0 when none.
FIELDCODE Fact_FindOrDefineInd(FamilyFile* file, const char* text, int flags, int user_only);
FIELDCODE Fact_FindOrDefineMrg(FamilyFile* file, const char* text, int flags, int user_only);
// The part (value type) of the fact that has the label; kNoSuchFact when none has.
FIELDCODE Fact_FindCustomInd(FamilyFile* file, const char* text, int value_type);
FIELDCODE Fact_FindCustomMrg(FamilyFile* file, const char* text, int value_type);

// ---- Values of facts on a record.

// The number of values of the code's fact on the individual (a code of record class 0) or the
// marriage (record class 9); 1 for codes without a fact number, other record classes, and a
// missing record (id 0).
std::uint16_t Fact_ValueCount(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                              FIELDCODE code);
// The individual has at least n + 1 values of the fact.
bool Fact_HasValueAt(FamilyFile* file, std::uint32_t individual, FIELDCODE code, std::uint32_t n);
// Deletes value n with its line and citations (value 0 of a built-in fact takes the next).
void Fact_IndDeleteValue(FamilyFile* file, std::uint32_t individual, FIELDCODE code,
                         std::uint32_t n);
void Fact_MrgDeleteValue(FamilyFile* file, std::uint32_t marriage, FIELDCODE code, std::uint32_t n);
void Fact_IndMoveToFirst(FamilyFile* file, std::uint32_t individual, FIELDCODE code,
                         std::uint32_t n);
void Fact_MrgMoveToFirst(FamilyFile* file, std::uint32_t marriage, FIELDCODE code, std::uint32_t n);
void Fact_IndChangeType(FamilyFile* file, std::uint32_t individual, FIELDCODE code,
                        FIELDCODE target, std::uint32_t n);
void Fact_MrgChangeType(FamilyFile* file, std::uint32_t marriage, FIELDCODE code, FIELDCODE target,
                        std::uint32_t n);
void Fact_IndRetypeAll(FamilyFile* file, FIELDCODE code, FIELDCODE target);
void Fact_MrgRetypeAll(FamilyFile* file, FIELDCODE code, FIELDCODE target);
void Fact_SortIndFacts(FamilyFile* file, std::uint32_t individual);
void Fact_SortMrgFacts(FamilyFile* file, std::uint32_t marriage);
// Visits every listed value of the record's facts (code 0) or of the code's fact.
int Fact_IndForEachValue(FamilyFile* file, std::uint32_t individual, void* context, FIELDCODE code,
                         FactValueVisitFn visit);
int Fact_MrgForEachValue(FamilyFile* file, std::uint32_t marriage, void* context, FIELDCODE code,
                         FactValueVisitFn visit);
// The record has a FIELDREF_RECORD.
bool Fact_IndHasCustom(FamilyFile* file, std::uint32_t individual);
bool Fact_MrgHasCustom(FamilyFile* file, std::uint32_t marriage);
int Fact_IndCustomExtra(FamilyFile* file, std::uint32_t individual);
int Fact_MrgCustomExtra(FamilyFile* file, std::uint32_t marriage);

// ---- Lists.

// The facts present on the record with their use counts, at most capacity rows (further facts
// are left out); answers the number of rows.
std::uint32_t Fact_ListIndTypes(FamilyFile* file, std::uint32_t individual, FactUse* list,
                                std::size_t capacity);
std::uint32_t Fact_ListMrgTypes(FamilyFile* file, std::uint32_t marriage, FactUse* list,
                                std::size_t capacity);
// The source list followed by the user-defined facts of the asked lists (with all_parts their
// line and citation codes too; without all_user only those whose label is listed, unless the
// file's strings match), sorted by Fact_CompareTypes and without repeats; *count the number.
std::uint32_t* Fact_BuildSortedTypeList(FamilyFile* file, int individual_facts, int marriage_facts,
                                        int all_parts, int label_form, const std::uint32_t* source,
                                        std::uint32_t* count, int all_user);
// Three runs, each ended by FIELDCODE_LAST: the first as it is, the middle one with the
// user-defined facts sorted in, the third as it is.
std::uint32_t* Fact_BuildTypeList(FamilyFile* file, int individual_facts, int marriage_facts,
                                  int all_parts, int label_form, const std::uint32_t* runs,
                                  std::uint32_t* count);
// Removes every code of the marriage variant of kind 2, keeping the order of the rest.
void Fact_ListDropSpouseVariant(FamilyFile* file, std::uint32_t* codes, std::uint32_t* count);
// Two parts of one fact by code; otherwise by their labels in the form, runs of digits by
// value; equal labels by code.
int Fact_CompareTypes(FamilyFile* file, FIELDCODE a, FIELDCODE b, int label_form);
// Sorts count elements of element_size bytes, each beginning with a u32 code, by
// Fact_CompareTypes.
void Fact_SortTypes(FamilyFile* file, void* elements, std::uint32_t count, int label_form,
                    std::size_t element_size);

// Operations on all the values of a fact, or of all facts, of an individual or a marriage, on top
// of the value access of fact_values.h: the listed values kept in date order, one value made the
// first (preferred) one, a value moved to another fact, every value of one fact moved to another
// across the whole file, every value visited, and values copied into a record of another open
// family file, the fact carried over by its label (fact_labels.h).
//
// Order of two values (FactRef_Compare): by date (DateCompare: the empty date first); equal dates
// put the value without a line first; two lines compare as names for the name fact (the names
// layer's order) and as texts otherwise (the locale's order without regard to case); equal texts
// order by the first block of the line chains. Sorting a fact's list is an exchange sort over the
// first kFactSortEntries FACTREFs (a longer list keeps the rest where they are, after them); the
// fixed slot of a built-in fact, and value 0 of a user-defined fact, stay where they are. The
// list is written back only when something moved.
//
// Marriages keep their fixed slots in the marriage record (marriage.h); the values of the
// first two marriage facts carry their kind or status as SUBCODE, and the visits report each
// value under the date code of its own variant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/records/fact_map.h"
#include "app/records/fact_values.h"
#include "app/records/field_codes.h"

struct FamilyFile;

// The filter that takes every fact.
constexpr FACTNUM kEveryFact = 0xFFFE;
// The most FACTREFs of one list a sort orders.
constexpr std::uint32_t kFactSortEntries = 1500;
// The progress box of a retype over the whole file: its label, and how often it moves.
constexpr int kRetypeAllLabel = 4429;
constexpr std::uint32_t kRetypeAllStep = 50;
// A value moved into the name is cut to this many characters.
constexpr std::size_t kNameFromLineLength = 48;
// Master-source lists of target versions below this are copied as they are and remapped after.
constexpr int kCitationLayerVersion = 34;

// Called for each value a visit takes: the record, the caller's data, the date code the value is
// reported under, its date, its line chain and whether it has citations. Non-zero stops the walk
// and is what the walk answers.
using FactValueVisitFn = int (*)(FamilyFile* file, std::uint32_t id, void* data,
                                 FIELDCODE date_code, std::uint32_t date_low,
                                 std::uint32_t date_high, std::uint32_t line, int has_citations);
// Called for each FIELDREF a walk takes, with the walk's filter and the caller's two values.
using FieldRefVisitFn = int (*)(FamilyFile* file, std::uint32_t id, const FieldRef& ref,
                                FACTNUM filter, void* data, std::uintptr_t user);

// The texts and parsed names of lines, kept while one list is sorted so that each line is read
// once (fact_ops.cpp).
struct FactRefScratch;

// Negative, 0 or positive as value a sorts before, with or after value b; line_code is the code
// the lines are read with (IND_NAME and IND_NAME_SOURCE compare names). scratch may be null.
int FactRef_Compare(FamilyFile* file, FIELDCODE line_code, FactRefScratch* scratch,
                    const FactValue& a, const FactValue& b);

// Calls visit for every FIELDREF in use of a FIELDREF_RECORD (record 0: none) whose FACTNUM is
// the filter, the base of a variant filter, or any with kEveryFact; stops at the first blank one
// and at a non-zero answer, which it returns.
int FieldRef_ForEach(FamilyFile* file, std::uint32_t id, std::uint32_t record,
                     FieldRefVisitFn visit, void* data, FACTNUM filter, std::uintptr_t user);

// Visits every listed value (not the fixed slots) of the record's facts, or of one fact; a
// variant filter takes only the values of its kind or status.
int FactValue_ForEachInd(FamilyFile* file, std::uint32_t id, void* data, FACTNUM filter,
                         FactValueVisitFn visit);
int FactValue_ForEachMrg(FamilyFile* file, std::uint32_t mrg, void* data, FACTNUM filter,
                         FactValueVisitFn visit);

// Sorts the listed values of every fact of the record.
void FactValue_SortInd(FamilyFile* file, std::uint32_t id);
void FactValue_SortMrg(FamilyFile* file, std::uint32_t mrg);

// Value n becomes value 0 and values 0 ... n - 1 move one place on. n = 0, or an n with no value,
// does nothing.
void FactValue_MoveToFirstInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n);
// Exchanges value n of the code (a variant's code counts the values of its kind) with value 0 of
// the base fact, each keeping its own kind or status, then sorts the marriage's values.
void FactValue_MoveToFirstMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n);

// Moves value n of the source fact, with its line and citations, after the last value of the
// target fact. Into the name: the line's text (blanks squeezed, cut to 48 characters) becomes
// the name, and a value without text is dropped with its line and citations. Out of the fixed
// name, the name's text becomes the value's line.
void FactValue_ChangeTypeInd(FamilyFile* file, std::uint32_t id, FIELDCODE source, FIELDCODE target,
                             std::uint32_t n);
// The same on a marriage; the value takes the target's kind or status: a variant's own, 2 for
// MRG_DATE_0's fact, 3 for MRG_DATE_1's, else 0.
void FactValue_ChangeTypeMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE source,
                             FIELDCODE target, std::uint32_t n);

// On every live individual (marriage): every value of the source fact, from the last to the
// first, to the target fact, then the record's values sorted when it had any. Runs under the
// progress box.
void FactValue_RetypeAllInd(FamilyFile* file, FIELDCODE source, FIELDCODE target);
void FactValue_RetypeAllMrg(FamilyFile* file, FIELDCODE source, FIELDCODE target);

// Appends every listed value of every fact of the source record to the target record, each fact
// under the target's fact of the same label (defined there when missing). map: the master-source
// pairs (source, target) ended by 0; target_version: the target file's format version.
void FactValue_CopyListInd(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                           std::uint32_t target_id, const std::uint32_t* map, int target_version);
void FactValue_CopyListMrg(FamilyFile* source, std::uint32_t mrg, FamilyFile* target,
                           std::uint32_t target_mrg, const std::uint32_t* map, int target_version);
// Copies the non-empty fixed values of individual facts 2-14 (of marriage fact 18) into value 0
// of the target's facts of the same labels, replacing (and freeing) what is there.
void FactValue_CopyFixedInd(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                            std::uint32_t target_id, const std::uint32_t* map, int target_version);
void FactValue_CopyFixedMrg(FamilyFile* source, std::uint32_t mrg, FamilyFile* target,
                            std::uint32_t target_mrg, const std::uint32_t* map, int target_version);

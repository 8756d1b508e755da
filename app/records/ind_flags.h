// Yes/no fields of an individual by field code, wherever their bit lives:
//
//   code  field                  storage                                      absent reads
//      0  FIELDCODE_NONE         none                                         1
//     70  IND_IN_CALENDAR        flag word bit 1
//     71  IND_IN_BOOKS           flag word bit 2
//     72  IND_DONT_MAKE_SAME     flag word bit 3
//     80  IND_DELETED            flag word bit 4
//     81  IND_TEMP_1             the open file's mark bitmap (memory only)    0
//    268  IND_DEFAULT_NAME       bit 2 of the format record's first word      1
//    269  IND_INDGROUP_COMMON    flag word bit 13
//    288  IND_IGNORENAMEERR      IND_GROUP_D flags word bit 2                 0
//    289  IND_IGNOREDATEERR      IND_GROUP_D flags word bit 3                 0
//
// Every other code reads 0 and is ignored on write (the tree-and-report flags belong to a
// parent-family link, ind_links.h). IND_IMPORT_STATUS is a 2-bit value in bits 0-1 of the
// IND_GROUP_D flags word.
//
// The mark bitmap (IND_TEMP_1) is the selection that copying, exporting and submitting a subset
// of a file work on: one bit per id in memory-only page-pool pages, 32768 ids a page, id n at
// bit n mod 8 of byte (n / 8) mod 4096 of page n / 32768; ids up to kMarkHighestId. Reading a
// page that was never written answers 0 and creates nothing. The bitmap is cleared when a file
// is opened and discarded when it is closed.
//
// MarkRankIndex turns an id into its rank among the marked individuals and back in near-constant
// time, so that a selection can be copied into consecutive new ids. It is a snapshot of the
// bitmap: built once the selection is complete, used while records are copied, and freed by the
// copying path (and at the latest when the file closes). Marks changed after it was built make it
// stale. Without an index the counts answer as for code 0.
//
// An id outside the record range raises 523 (for IND_TEMP_1: an id past kMarkHighestId).
#pragma once

#include <cstdint>

struct FamilyFile;

constexpr std::uint32_t kMarkHighestId = 184u * 32768u - 1u;  // 6,029,311
constexpr std::uint32_t kImportStatusMask = 3;
constexpr std::uint16_t kGroupDIgnoreNameErrors = 1u << 2;
constexpr std::uint16_t kGroupDIgnoreDateErrors = 1u << 3;

int Ind_GetFlag(FamilyFile* file, std::uint32_t id, unsigned code);
// Only bit 0 of value counts.
void Ind_SetFlag(FamilyFile* file, std::uint32_t id, unsigned code, unsigned value);
// Clears every mark of the bitmap (IND_TEMP_1) a page at a time: what a search that marks the
// individuals it visits does before it starts, in time that does not grow with the file's
// individuals but with its mark pages.
void Ind_ClearAllMarks(FamilyFile* file);
// IND_IMPORT_STATUS, 0-3.
unsigned Ind_GetImportStatus(FamilyFile* file, std::uint32_t id, unsigned code);
void Ind_SetImportStatus(FamilyFile* file, std::uint32_t id, unsigned code, unsigned value);

// Builds the file's MarkRankIndex over `code` (IND_TEMP_1, or 0 for no selection: every id is
// its own rank) with chunks of `chunk` ids (a multiple of 8 that divides 32768; callers use 1024;
// any other value is taken as 1024). A previous index is replaced. 406 when memory is short;
// nothing is left half built.
void Ind_BuildMarkIndex(FamilyFile* file, unsigned code, std::uint32_t chunk);
// Frees it; nothing when there is none.
void Ind_FreeMarkIndex(FamilyFile* file);
bool Ind_HasMarkIndex(FamilyFile* file);
// The number of marked, undeleted ids among 1 ... n (n itself for code 0).
std::uint32_t Ind_CountMarkedUpTo(FamilyFile* file, std::uint32_t n);
// The number among a ... b.
std::uint32_t Ind_CountMarkedInRange(FamilyFile* file, std::uint32_t a, std::uint32_t b);
// The id of the k-th marked, undeleted individual (k from 1), 0 when there is none (k itself for
// code 0).
std::uint32_t Ind_NthMarked(FamilyFile* file, std::uint32_t k);

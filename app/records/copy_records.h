// Copying records from one open family file (the source) into another (the target): the
// individuals of a selection, numbered consecutively in the target (export of part of a file,
// the repair rebuild, contributions), or every individual at its own number (the older-format
// export), each with its marriages, attachments (their objects copied once however many copies
// show them) and master sources. Links, shared objects and the current individual are carried
// over through maps from source numbers to target numbers:
//   individuals  target id = the individual's rank among the selected + the append offset
//                (DB_MapIndividual; the offset is the first id made in the target minus 1)
//   marriages    made by their lowest-numbered selected member, found again by the others
//                through that member's copy (CopyRec_FindCopiedMarriage)
//   objects      the source's object map (attachment.h)
//   sources      the citation layer's map, built before the individuals are copied
//
// Which marriages go along: those with at least two selected members, and those whose only
// member is selected. A member that is not selected is left out of the copy (a spouse slot
// stays empty).
//
// A failure frees the maps and the marked-rank index and passes the error on; what was copied
// stays in the target, committed step by step.
#pragma once

#include <cstdint>

#include "app/records/ind_copy.h"
#include "app/store/style_keys.h"

struct FamilyFile;

// Start-up: gives the attachments the count of an object's other copies, and the repair open its
// rebuild.
void CopyRec_InitModule();

// The style-set value of the current individual (set 15).
constexpr int kStyleSetCurrent = 15;

// Copies the individuals selected by the yes/no field flag (0: every individual) into the
// target. With file_data the file-level data and the current individual go along; keep_current
// with current names the current individual instead (and, when the target existed, receives its
// new number). version is the format the target will be written in.
void DB_CopyRecords(FamilyFile* source, FamilyFile* target, unsigned flag, int label,
                    int free_index, int file_data, int target_exists, int prefs_styles, int version,
                    int keep_current, std::uint32_t* current);
void DB_CopyRecordsDefault(FamilyFile* source, FamilyFile* target, unsigned flag, int label,
                           int free_index, int file_data, int target_exists, int prefs_styles);
// Copies every individual at its own number (plus the append offset; an empty target keeps the
// numbers), deleted ones as deleted records, for the older formats.
void DB_Append(FamilyFile* source, FamilyFile* target, int label, int version);
// The target number of source individual n under the selection IND_TEMP_1: 0 for n above the
// source's limit and for a deleted or unmarked individual; n itself for 0 or, within one file,
// without use_cache (with it, the record-number map's value).
std::uint32_t DB_MapIndividual(FamilyFile* source, std::uint32_t n, FamilyFile* target,
                               int use_cache);

// The selection over the source, flag as above.
bool CopyRec_IsSelected(FamilyFile* source, std::uint32_t n, unsigned flag);
bool CopyRec_MarriageSelected(FamilyFile* source, std::uint32_t m, unsigned flag);
// n is the lowest-numbered selected member of marriage m, and m is selected.
bool CopyRec_IsFirstMember(FamilyFile* source, std::uint32_t m, std::uint32_t n, unsigned flag);
// The other attachments of a's ring that the copy takes along: owned by a selected individual or
// marriage, picture captions, or source attachments.
std::uint32_t CopyRec_CountObjectSharers(FamilyFile* source, std::uint32_t a, unsigned flag);
// The target marriage made earlier for marriage m, 0 when none.
std::uint32_t CopyRec_FindCopiedMarriage(FamilyFile* source, std::uint32_t m, FamilyFile* target,
                                         unsigned flag);
// Copies marriage m into the target marriage made for it: its record, its spouses' and selected
// children's copies.
void CopyRec_CopyMarriage(FamilyFile* source, std::uint32_t m, FamilyFile* target,
                          std::uint32_t copy, unsigned flag, const MasterSourceMap* map,
                          int version);

// The fact-slot copy map: for the field codes 10-22, 87 and 88, values 1-15 of the source's
// style set 48 (and their upper 16 bits). Lookup answers 0 for a code not in the table. The
// older-format copy of an individual takes facts 2-14 through it (ind_copy.h); a map with no entry
// at all names no slots, and each fact keeps its own.
void CopyMap_Load(FamilyFile* source);
void CopyMap_Clear();
std::uint32_t CopyMap_Lookup(int ignored, unsigned code, std::uint32_t* value, std::uint32_t* high);
bool CopyMap_IsEmpty();

// Copying an individual into another family file, onto a record that Ind_CreateMany has already
// allocated there. The record is copied with everything it owns that names no other record:
// names, dates, places, the address, height, weight, reference number, identifiers, the format
// record, citations (master sources mapped) and fact values. Family links and attachments are
// not copied: the record copy (copy_records.h) rebuilds them with the target's ids.
//
// The target's format version decides what it can hold: versions 30-36 keep the record layout
// as it is; 29 and below have no two-part dates, places of at most 81 characters and (28 and
// below) citations only as text; below 34 there is no e-mail address part.
#pragma once

#include <cstddef>
#include <cstdint>

struct FamilyFile;
// The citation layer's map of master-source numbers between two files: pairs of (source,
// target) numbers ended by a source number of 0 (citation_transfer.h).
struct MasterSourceMap {
  const std::uint32_t* pairs = nullptr;
};

// Copies individual id of the source onto target_id of the target, for a target of the given
// format version. map may be null: citations are not carried then.
void Ind_CopyToFile(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                    std::uint32_t target_id, const MasterSourceMap* map, int version);

// The pieces of the older-format copy, one field of one fact.
// The date, as a single date, when the source has one.
void Ind_CopyFactDate(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                      std::uint32_t target_id, unsigned code);
// The line's text, cut to 81 characters for versions 29 and below.
void Ind_CopyFactLine(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                      std::uint32_t target_id, unsigned code, int version);
// The citations: above version 28 the chain copied and retyped to the code, up to 28 as text.
void Ind_CopyFactCitations(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                           std::uint32_t target_id, unsigned code, int version);
// The three for every fact of a 0-terminated list of date codes.
void Ind_CopyFactList(FamilyFile* source, std::uint32_t id, FamilyFile* target,
                      std::uint32_t target_id, const unsigned* date_codes, int version);
// Whether any fact of such a list has a date, line or citations on the source individual.
bool Ind_HasAnyFactValue(FamilyFile* source, std::uint32_t id, const unsigned* date_codes);
// Stores a citation chain reference for a citation field code in its sub-record (made when
// needed): IND_SOURCE_0, _1 in IND_GROUP_D words 0, 1; IND_SOURCE_2 ... _14 in IND_GROUP_C words
// 0-12; IND_DEATH_CAUSE_SOURCE and IND_MEDICAL_SOURCE in IND_GROUP_D words 3 and 5;
// IND_NAME_SOURCE in IND_GROUP_B word 13. Other codes change nothing.
void Ind_SetCitationRef(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t chain);

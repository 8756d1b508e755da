// Family links of an individual: its parent families (IND_PARENTS_MARRIAGES, 3), its own
// marriages (IND_MARRIAGES, 4) and its attachments (IND_ATTCHS, 66), three ordered lists of ids.
// The marriage side of each link (husband, wife, children) lives in the marriage record; the
// family-editing operations keep both sides in step by calling both layers.
//
// Positions count from 1. Reading position 0 means the last entry; writing position 0 means one
// past the last (append). A position written past count + 1 appends too, so that the lists stay
// dense (a 0 ends them).
//
// Where the lists live (layouts in ind_record.h):
//   parent families  position 1 in record bytes 52-55, its attributes in the flag word; positions
//                    2, 3 ... as 5-byte entries in the chain at IND_GROUP_E bytes 54-57 (entry p
//                    at (p - 2) * 5): a u32 marriage id and the relation byte (kRelation*).
//                    Count: 0 when position 1 is 0, else 1 + chain length / 5.
//   marriages        positions 1-4 in record bytes 56-71, positions 5, 6 ... as u32 entries in
//                    the chain at bytes 48-51 (IND_GROUP_G). Count: the non-zero slots before
//                    the first 0, plus chain length / 4.
//   attachments      u32 entries in the chain at record bytes 20-23 (blocks of code 66): entry 1
//                    the note, entries 2-9 the preferred pictures (references to scrapbook
//                    entries), entries 10 on the scrapbook. Count: chain length / 4.
//
// An operation given a field code other than its own answers 0 and changes nothing. An id of 0
// or at or above the record limit raises 523; block and chain errors pass through.
#pragma once

#include <cstdint>
#include <vector>

struct FamilyFile;

// The relation byte of a parent-family link from position 2 on.
constexpr std::uint8_t kRelationInTreesReports1 = 1u << 0;
constexpr unsigned kRelationParentage1Shift = 1;  // 3 bits: relation to the father
constexpr std::uint8_t kRelationInTreesReports2 = 1u << 4;
constexpr unsigned kRelationParentage2Shift = 5;  // 3 bits: relation to the mother
constexpr std::uint32_t kParentEntrySize = 5;
// Attachment list positions.
constexpr std::uint32_t kAttachNote = 1;
constexpr std::uint32_t kAttachFirstPreferred = 2;
constexpr std::uint32_t kAttachLastPreferred = 9;
constexpr std::uint32_t kAttachFirstScrapbook = 10;

// A position to read: 0 is the last; 0 when it names no entry of count.
constexpr std::uint32_t Ind_ReadPosition(std::uint32_t position, std::uint32_t count) {
  return position == 0 ? count : position <= count ? position : 0;
}
// A position to write: 0, and any position past count + 1, append.
constexpr std::uint32_t Ind_WritePosition(std::uint32_t position, std::uint32_t count) {
  return position == 0 || position > count + 1 ? count + 1 : position;
}

std::uint32_t Ind_CountParents(FamilyFile* file, std::uint32_t id);
std::uint32_t Ind_CountMarriages(FamilyFile* file, std::uint32_t id);

// Code IND_PARENTS_MARRIAGES or IND_MARRIAGES: the marriage id at the position, 0 beyond the
// count.
std::uint32_t Ind_GetLink(FamilyFile* file, std::uint32_t id, unsigned code,
                          std::uint32_t position);
// The marriage at a position from 1 already checked against Ind_CountMarriages (0: none), for
// a caller that has counted them.
std::uint32_t Ind_GetMarriageOf(FamilyFile* file, std::uint32_t id, std::uint32_t position);
// Every parent family (IND_PARENTS_MARRIAGES) or marriage (IND_MARRIAGES) of the individual, in
// position order from 1, as Ind_GetLink gives them one by one, from one read of the record and
// one of the chain. With relations, the parent families' relation bytes too (the bits of
// Ind_GetParentage and Ind_GetParentUseFlag, laid out as kRelation*; 0 for a link to no family).
// The walks over whole pedigrees read each individual's links this way.
void Ind_ReadLinks(FamilyFile* file, std::uint32_t id, unsigned code,
                   std::vector<std::uint32_t>* marriages, std::vector<std::uint8_t>* relations);
// Sets or appends a link; a marriage id of 0 cuts the list:
//   parent position 1: the whole list goes (and IND_GROUP_E when that leaves it empty);
//   parent position p >= 2: positions p on go;
//   marriage position p <= 4: the slot becomes 0 and marriages 5 on go (slots after p stay);
//   marriage position p >= 5: positions p on go.
// A parent family added at position 2 or later starts with a zero relation byte.
void Ind_SetLink(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
                 std::uint32_t marriage);

// Code IND_PARENTAGES_1 (relation to the father) or IND_PARENTAGES_2 (to the mother), 0-7.
unsigned Ind_GetParentage(FamilyFile* file, std::uint32_t id, unsigned code,
                          std::uint32_t position);
// Stores the low 3 bits of relation. Past the count the link is added (with marriage id 0 and
// only this attribute set).
void Ind_SetParentage(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
                      unsigned relation);
// Code IND_IN_TREES_REPORTS_1 or IND_IN_TREES_REPORTS_2, 0 or 1.
int Ind_GetParentUseFlag(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position);
// Stores bit 0 of value, as Ind_SetParentage.
void Ind_SetParentUseFlag(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
                          unsigned value);

// Code IND_SPOUSE: the other partner of the individual's preferred marriage, 0 when none.
std::uint32_t Ind_GetSpouse(FamilyFile* file, std::uint32_t id, unsigned code);

std::uint32_t Ind_GetAttachCount(FamilyFile* file, std::uint32_t id);
// Code IND_ATTCHS: the attachment id at the position, 0 beyond the count.
std::uint32_t Ind_GetAttach(FamilyFile* file, std::uint32_t id, unsigned code,
                            std::uint32_t position);
// Stores the entry; a position past the count first appends 0 entries up to it (0 appends).
void Ind_SetAttach(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t position,
                   std::uint32_t attachment);
// Clears every preferred-picture entry (2-9) that holds the attachment.
void Ind_RemoveAttachRef(FamilyFile* file, std::uint32_t id, std::uint32_t attachment);
// Shortens the list to n entries; the preferred pictures that named a dropped scrapbook entry
// are cleared first. Nothing when the list has n entries or fewer.
void Ind_TruncateAttach(FamilyFile* file, std::uint32_t id, std::uint32_t n);
// 1 when entry 1 (the note) is not 0.
int Ind_HasNote(FamilyFile* file, std::uint32_t id);
// 1 when the scrapbook is not empty (more than 9 entries).
int Ind_HasManyAttach(FamilyFile* file, std::uint32_t id);
// The number of scrapbook entries.
std::uint32_t Ind_AttachOverflow(FamilyFile* file, std::uint32_t id);

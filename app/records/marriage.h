// The marriage record: a family (a couple and its children) is one 64-byte AUX.DB block of type
// AUX_MRG, and its id is the block number, so marriage ids share their number space with every
// other block. Two sub-record blocks hang from it and exist only while they hold something.
//
// Layout of a marriage block (kMrg* offsets, little-endian):
//   bytes  width  field
//     0-3      4  MRG_HUSBAND, 0 none
//     4-7      4  MRG_WIFE, 0 none
//    8-23   4x 4  MRG_CHILDREN 1-4; the list ends at the first 0
//   24-35   3x 4  MRG_DATE_0 ... MRG_DATE_2: low halves of the three fixed facts' dates
//   36-43   2x 4  chains of MRG_LINE_0 and MRG_LINE_1
//   44-47      4  chain of the MRG_ATTCHS list
//   48-51      4  MRG_GROUP_M block
//   52-55      4  MRG_GROUP_N: chain of children 5 and later (u32 ids, type 101, owner the
//                 marriage)
//      56      1  low nibble MRG_KIND, high nibble MRG_STATUS
//   57-58      2  low 16 bits of the MRG_GROUP_O block number
//      59      1  115 (AUX_MRG); 60-63 owner, 0
// MRG_GROUP_M (type 100, owner the marriage; kGroupM* offsets): 0-3 chain of MRG_LINE_2, 4-15
// citation lists of the three facts, 16-39 MRG_REF_NUM (12 u16 cells: at most 11 characters
// and the 0), 40-43 a chain of 4-byte entries freed with the record, 44-55 high halves of the
// three dates (kept only for two-part dates), 56-57 high 16 bits of the MRG_GROUP_O number.
// MRG_GROUP_O (type 207, owner the marriage; kGroupO* offsets): 0-3 and 4-7 single blocks, 8-11
// the chain of the marriage's FIELDREF_RECORD. Its number is split between the marriage block
// and MRG_GROUP_M, so a number of 65536 or more keeps a MRG_GROUP_M alive.
//
// Attachment list positions: 1 the notes attachment, 2-9 the eight scrapbook positions (each 0
// or a reference to an entry at 10 or later), 10 on the scrapbook attachments, which the
// marriage owns.
//
// Positions count from 1; position 0 means the last entry when reading and appending when
// writing. An id of 0, at or above the block count, or naming a block of another type raises
// the file-damage error 523; so do sub-record references of the wrong type and damaged chains.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/records/field_codes.h"
#include "app/records/ind_links.h"  // the attachment list positions, shared
#include "wrapper/date_packed.h"

struct FamilyFile;
// The citation layer's map of master-source record numbers from one file to another.
struct MasterSourceMap;

constexpr std::uint32_t kMrgHusband = 0;
constexpr std::uint32_t kMrgWife = 4;
constexpr std::uint32_t kMrgChildren = 8;
constexpr std::uint32_t kMrgInlineChildren = 4;
constexpr std::uint32_t kMrgDates = 24;  // three u32 low halves
constexpr std::uint32_t kMrgLine0 = 36;
constexpr std::uint32_t kMrgLine1 = 40;
constexpr std::uint32_t kMrgAttachList = 44;
constexpr std::uint32_t kMrgGroupM = 48;
constexpr std::uint32_t kMrgGroupN = 52;
constexpr std::uint32_t kMrgKindStatus = 56;
constexpr std::uint32_t kMrgGroupOLow = 57;  // u16

constexpr std::uint32_t kGroupMLine2 = 0;
constexpr std::uint32_t kGroupMSources = 4;  // three u32 citation lists
constexpr std::uint32_t kGroupMRefNum = 16;  // 12 u16 cells
constexpr std::uint32_t kGroupMExtra = 40;
constexpr std::uint32_t kGroupMDateHigh = 44;    // three u32 high halves
constexpr std::uint32_t kGroupMGroupOHigh = 56;  // u16

constexpr std::uint32_t kGroupOBlock1 = 0;
constexpr std::uint32_t kGroupOBlock2 = 4;
constexpr std::uint32_t kGroupOFieldRefs = 8;

// The reference number: 11 characters and the terminator.
constexpr std::size_t kMrgRefNumChars = 11;
constexpr std::size_t kMrgRefNumCells = 12;

// Kind and status codes as new records have them; kind 2 is what a family made on the Family
// Page starts with.
constexpr int kMrgNewKind = 0;
constexpr int kMrgNewStatus = 3;
constexpr int kMrgFamilyKind = 2;
constexpr const char* kMrgKindLetters = "DUMFPSOR";
constexpr const char* kMrgStatusLetters = "AXDNO?SUP";

// Start-up: gives the store the upgrade of the kind and status byte.
void Mrg_InitModule();

// Record life.
// A new marriage: no spouses or children, empty dates, kind 0, status 3, nothing else.
std::uint32_t Mrg_Create(FamilyFile* file, std::uint32_t owner);
// Frees the marriage with everything it owns; the caller has detached spouses and children.
// Every attachment of the list must name this marriage as owner: when one does not, 523 is
// raised before anything changes. 0 does nothing.
void Mrg_Delete(FamilyFile* file, std::uint32_t mrg);
bool Rec_IsMarriage(FamilyFile* file, std::uint32_t id);
bool Mrg_HasBothSpouses(FamilyFile* file, std::uint32_t id);
// True when the marriage holds more than a first fact, a kind, spouses and children.
bool Mrg_IsNotBlank(FamilyFile* file, std::uint32_t mrg);

// Links: MRG_HUSBAND, MRG_WIFE and MRG_CHILDREN (index from 1, 0 the last child); any other code
// reads 0 and writes nothing. Setting child n to 0 cuts the list there: children n and later
// drop out. A child position past count + 1 appends.
std::uint32_t Mrg_GetLink(FamilyFile* file, std::uint32_t mrg, unsigned code, unsigned index);
void Mrg_SetLink(FamilyFile* file, std::uint32_t mrg, unsigned code, unsigned index,
                 std::uint32_t id);
std::uint32_t Mrg_CountChildren(FamilyFile* file, std::uint32_t mrg);

// The attachment list (code MRG_ATTCHS; another code reads 0 and writes nothing).
std::uint32_t Mrg_GetAttachCount(FamilyFile* file, std::uint32_t mrg);
std::uint32_t Mrg_GetAttach(FamilyFile* file, std::uint32_t mrg, unsigned code,
                            std::uint32_t position);
// Writes id at position (0 appends); a position past the end pads the list with zeros; writing
// 0 does not shorten the list.
void Mrg_SetAttach(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t position,
                   std::uint32_t id);
// Clears each scrapbook position (2-9) that holds the attachment.
void Mrg_RemoveAttachRef(FamilyFile* file, std::uint32_t mrg, std::uint32_t attachment);
// Shortens the list to n entries, clearing the scrapbook positions that referred to the
// scrapbook attachments dropped. The attachments themselves stay.
void Mrg_TruncateAttach(FamilyFile* file, std::uint32_t mrg, std::uint32_t n);
bool Mrg_HasAttach(FamilyFile* file, std::uint32_t mrg);
bool Mrg_HasManyAttach(FamilyFile* file, std::uint32_t mrg);
std::uint32_t Mrg_AttachOverflow(FamilyFile* file, std::uint32_t mrg);

// The fixed facts. Any code of a fact names it (its date, line or citation code); a
// user-defined code or a value index other than 0 goes to the FIELDREF_RECORD (fact_values.h).
// Another code reads the empty date or an empty text and writes nothing.
PackedDate Mrg_GetFactDateEx(FamilyFile* file, std::uint32_t mrg, unsigned code, int index);
PackedDate Mrg_GetFactDate(FamilyFile* file, std::uint32_t mrg, unsigned code);
// The high half is kept only for a two-part date (qualifier 6).
void Mrg_SetFactDateEx(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t low,
                       std::uint32_t high, int index);
void Mrg_SetFactDate(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t low,
                     std::uint32_t high);
// Lines: the first block of the line's chain, 0 for none; the text is read with Line_Get.
std::uint32_t Mrg_GetFactLineEx(FamilyFile* file, std::uint32_t mrg, unsigned code, int index);
std::uint32_t Mrg_GetFactLine(FamilyFile* file, std::uint32_t mrg, unsigned code);
// Stores the text (null reads as empty).
void Mrg_SetFactLineEx(FamilyFile* file, std::uint32_t mrg, unsigned code, const char16_t* text,
                       int index);
void Mrg_SetFactLine(FamilyFile* file, std::uint32_t mrg, unsigned code, const char16_t* text);
// Stores a chain reference as the line of a fixed fact, as it is (moving fact values whole).
void Mrg_SetFactLineChain(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t chain);

// The citation list of a fixed fact's first value (MRG_GROUP_M bytes 4-15), 0 when none; any
// code of the fact names it, another code reads 0 and writes nothing. The setter stores the
// chain as it is, making MRG_GROUP_M when needed and releasing it when left empty.
std::uint32_t Mrg_GetCitationRef(FamilyFile* file, std::uint32_t mrg, unsigned code);
void Mrg_SetCitationRef(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t chain);

// Kind (low nibble of byte 56) and status (high nibble); values are kept to 4 bits.
int Mrg_GetKind(FamilyFile* file, std::uint32_t mrg, unsigned code);
void Mrg_SetKind(FamilyFile* file, std::uint32_t mrg, unsigned code, int value);
int Mrg_GetStatus(FamilyFile* file, std::uint32_t mrg, unsigned code);
void Mrg_SetStatus(FamilyFile* file, std::uint32_t mrg, unsigned code, int value);
// True when the marriage has ended: its status is 0 or 2. The pedigree walk and the relationship
// wording (which names an ended marriage's partners with the ex- words) ask it alike.
bool Mrg_HasEnded(FamilyFile* file, std::uint32_t mrg);

// The reference number into destination (kMrgRefNumCells cells), empty when there is none.
char16_t* Mrg_GetRefNum(FamilyFile* file, std::uint32_t mrg, unsigned code, char16_t* destination);
// Stores at most 11 characters of text (a longer text is cut); an empty text with no
// MRG_GROUP_M does nothing.
void Mrg_SetRefNum(FamilyFile* file, std::uint32_t mrg, unsigned code, const char16_t* text);

// Sub-record references: MRG_GROUP_M, MRG_GROUP_N and MRG_GROUP_O (joined from its halves).
std::uint32_t Mrg_GetGroupRef(FamilyFile* file, std::uint32_t mrg, unsigned code);
void Mrg_SetGroupRef(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint32_t value);
// Sets the attachment-list reference to 0 without freeing the chain.
void Mrg_ClearGroupE(FamilyFile* file, std::uint32_t mrg);
// Release MRG_GROUP_M (MRG_GROUP_O) when it holds nothing; run after every write into it.
void Mrg_CompactGroupM(FamilyFile* file, std::uint32_t mrg);
void Mrg_CompactGroupO(FamilyFile* file, std::uint32_t mrg);

// Deletes a scrapbook attachment and takes it out of its owner's list: the individual
// (ATTCH_IND_OWNER) or the marriage (ATTCH_MRG_OWNER) its record names. An attachment without an
// owner is only deleted; one that is not in its owner's scrapbook (position 10 or later) leaves
// the scrapbook as it is. 0 does nothing; an id that is no attachment raises 523.
void Attach_RemoveFromOwner(FamilyFile* file, std::uint32_t attachment);

// Copies a marriage into another family file, into a marriage already made there, for a target
// of the given format version. Spouses are carried as they are (the caller maps them and adds
// the children); lines, citations, the reference number and the further values are copied;
// children, attachments and the MRG_GROUP_O number are not. Targets of version 29 and below go
// to Mrg_CopyToFileOld.
void Mrg_CopyToFile(FamilyFile* source, std::uint32_t source_mrg, FamilyFile* target,
                    std::uint32_t target_mrg, const MasterSourceMap* map, int version);
// The same into an older format: the three facts one by one (Mrg_CopyFacts) in the forms that
// format knows, and the reference number.
void Mrg_CopyToFileOld(FamilyFile* source, std::uint32_t source_mrg, FamilyFile* target,
                       std::uint32_t target_mrg, const MasterSourceMap* map, int version);
void Mrg_CopyFacts(FamilyFile* source, std::uint32_t source_mrg, FamilyFile* target,
                   std::uint32_t target_mrg, int version);

// File check: references past the block count are cleared.
void Mrg_RepairLinks(FamilyFile* file, std::uint32_t mrg);
// The version-25 upgrade: every marriage's kind and status byte from bits 0-2 and 3-5 to the
// two nibbles.
void Mrg_UpgradeAll(FamilyFile* file);

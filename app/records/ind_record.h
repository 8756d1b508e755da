// The individual record: every person of a family file is one fixed 128-byte record in IND.DB,
// addressed by its record number, the individual id. Record n lies at byte n * 128, 32 records
// to a page; record 0 exists in the first page but is never used. The record holds what nearly
// every view needs at once; everything else lives in 64-byte sub-record blocks and chains of
// AUX.DB that the record points to and that exist only while they hold something.
//
// Layout of a record (kInd* fields, little-endian):
//   bytes  field
//     0-3  birth date: low half of the PackedDate of IND_DATE_0 (high half in IND_GROUP_I)
//     4-7  death date: low half of IND_DATE_1
//    8-11  chain of IND_LINE_0 (birth place); 12-15 chain of IND_LINE_1 (death place)
//   16-19  chain of the address text: parts 0-6 IND_STREET_1 ... IND_PHONE, part 7 IND_EMAIL
//   20-23  live: chain of the IND_ATTCHS list; free or deleted: IND_NEXT_FREE, the next id of
//          its list (0 ends it)
//   24-27  chain of bytes 46-105 of the stored name when it is longer than 46 bytes
//   28-47  blocks of IND_GROUP_A ... IND_GROUP_E
//   48-51  chain of the marriages after the fourth (IND_GROUP_G), 4 bytes each
//   52-55  first parent family; 56-71 marriages 1-4 (the list ends at the first 0)
//   72-75  bits 0-6 IND_PREF_MRG, bits 7-9 IND_NAME_FMT, the rest 0
//   76-77  flag word (kIndFlag*)
//  78-123  bytes 0-45 of the stored name of IND_NAME (all zero: the empty name)
// 124-127  block of IND_GROUP_H
// Sub-record blocks (kGroup* offsets) are typed by their group's code and owned by the id.
//
// Ids: valid ids run from 1 to limit - 1. GENERAL.DB keeps the limit (record slots, a multiple of
// 32), the number in use and the head of the free list; the open file keeps in memory the head
// of the deleted list. A slot is free (on the free list, IND_DELETED set), live, or deleted (on
// the deleted list, IND_DELETED set). Create moves free or new slots to live, delete moves live
// to deleted, and commit moves deleted to free: an id freed by a deletion is handed out again
// only once the step that deleted it can no longer be undone. IND.DB only grows.
//
// Everything read from the file is bounded before use: the counters, every link of the free
// and deleted lists (an id below the limit whose record is marked IND_DELETED), the sub-record
// references (blocks of their group's type) and the attachment ids; damage raises 523.
#pragma once

#include <cstdint>

#include "app/records/field_codes.h"

struct FamilyFile;

struct IndField {
  std::uint32_t offset;
  std::uint32_t size;
};

constexpr std::uint32_t kIndRecordSize = 128;
constexpr std::uint32_t kIndRecordsPerPage = 32;

constexpr IndField kIndBirthDate = {0, 4};
constexpr IndField kIndDeathDate = {4, 4};
constexpr IndField kIndBirthPlace = {8, 4};
constexpr IndField kIndDeathPlace = {12, 4};
constexpr IndField kIndAddress = {16, 4};
constexpr IndField kIndAttachList = {20, 4};
constexpr IndField kIndNextFree = {20, 4};  // the same word on a free or deleted record
constexpr IndField kIndNameOverflow = {24, 4};
constexpr IndField kIndGroupA = {28, 4};
constexpr IndField kIndGroupB = {32, 4};
constexpr IndField kIndGroupC = {36, 4};
constexpr IndField kIndGroupD = {40, 4};
constexpr IndField kIndGroupE = {44, 4};
constexpr IndField kIndGroupG = {48, 4};
constexpr IndField kIndParentFamily = {52, 4};
constexpr IndField kIndMarriages = {56, 16};
constexpr IndField kIndNumbers = {72, 4};
constexpr IndField kIndFlags = {76, 2};
constexpr IndField kIndName = {78, 46};
constexpr IndField kIndGroupH = {124, 4};

// IndRecordFlags, the word at 76.
constexpr std::uint16_t kIndFlagInTreesReports1 = 1u << 0;
constexpr std::uint16_t kIndFlagInCalendar = 1u << 1;
constexpr std::uint16_t kIndFlagInBooks = 1u << 2;
constexpr std::uint16_t kIndFlagDontMakeSame = 1u << 3;
constexpr std::uint16_t kIndFlagDeleted = 1u << 4;
constexpr unsigned kIndFlagSexShift = 5;          // 2 bits: 0 unknown, 1 male, 2 female
constexpr unsigned kIndFlagParentage1Shift = 7;   // 3 bits: relation to the father
constexpr unsigned kIndFlagParentage2Shift = 10;  // 3 bits: relation to the mother
constexpr std::uint16_t kIndFlagCommonGroup = 1u << 13;
constexpr std::uint16_t kIndFlagInTreesReports2 = 1u << 14;
// A new individual: in calendars and books, both relations of parent family 1 natural (1).
constexpr std::uint16_t kIndNewFlags = kIndFlagInCalendar | kIndFlagInBooks |
                                       (1u << kIndFlagParentage1Shift) |
                                       (1u << kIndFlagParentage2Shift);
static_assert(kIndNewFlags == 0x0486);

// The low half of the empty PackedDate: a date word holding it means no date.
constexpr std::uint32_t kEmptyDateWord = 2;

// Sub-record layouts (offsets inside a block's payload).
constexpr std::uint32_t kGroupADates = 0;   // IND_DATE_2 ... IND_DATE_8
constexpr std::uint32_t kGroupALines = 28;  // IND_LINE_2 ... IND_LINE_8
constexpr std::uint32_t kGroupBDates = 0;   // IND_DATE_9 ... IND_DATE_14
constexpr std::uint32_t kGroupBLines = 24;  // IND_LINE_9 ... IND_LINE_14
constexpr std::uint32_t kGroupBList = 48;   // a list copied and freed with the record
constexpr std::uint32_t kGroupBNameSource = 52;
constexpr std::uint32_t kGroupCSources = 0;  // IND_SOURCE_2 ... IND_SOURCE_14
constexpr std::uint32_t kGroupCIds = 52;     // IND_ID entries, 24 bytes each
constexpr std::uint32_t kGroupDBirthSource = 0;
constexpr std::uint32_t kGroupDDeathSource = 4;
constexpr std::uint32_t kGroupDDeathCause = 8;
constexpr std::uint32_t kGroupDDeathCauseSource = 12;
constexpr std::uint32_t kGroupDMedical = 16;
constexpr std::uint32_t kGroupDMedicalSource = 20;
constexpr std::uint32_t kGroupDHeight = 24;  // 32-bit float, centimetres
constexpr std::uint32_t kGroupDWeight = 28;  // 32-bit float, grams
constexpr std::uint32_t kGroupDRefNum = 32;  // 16-bit text, at most 11 characters and the 0
constexpr std::uint32_t kGroupDFlags = 56;   // bits 0-1 import status, 2-3 ignore name/date errors
constexpr std::uint32_t kGroupEAliasOverflow = 0;
constexpr std::uint32_t kGroupEAlias = 4;  // bytes 0-45 of the stored name of IND_AKA
constexpr std::uint32_t kGroupEFormat = 50;
constexpr std::uint32_t kGroupEParents = 54;  // parent families 2, 3 ...: 5 bytes each
constexpr std::uint32_t kGroupHGroupI = 0;
constexpr std::uint32_t kGroupHGroupJ = 4;
constexpr std::uint32_t kGroupHFieldRefs = 8;  // the FIELDREF_RECORD's first block
constexpr std::uint32_t kGroupIWords = 13;     // high halves of IND_DATE_0 ... IND_DATE_12
constexpr std::uint32_t kGroupJWords = 2;      // high halves of IND_DATE_13, IND_DATE_14

constexpr std::uint32_t kIndMaxCount = 2000000;
constexpr std::int32_t kErrIndFull = 303;  // the file holds as many individuals as it may
// Fault-injection watch ids.
constexpr int kWatchIndFull = 40001;
constexpr int kWatchBadNextFree = 40002;

// Start-up: gives the store IND.DB's size, the release of deleted ids at commit, the flag word
// upgrade and the release of the marked-rank index at close.
void Ind_InitModule();

std::uint32_t Ind_Limit(FamilyFile* file);
std::uint32_t Ind_InUseCount(FamilyFile* file);
std::uint32_t Ind_MaxCount(FamilyFile* file);
// limit * 128: the size IND.DB must have at commit.
std::uint64_t Ind_StoreSize(FamilyFile* file);

// A new individual: empty name, empty birth and death dates, flag word 0x0486, nothing else;
// entered in both indexes. 303 when the file is full (nothing has changed then).
std::uint32_t Ind_Create(FamilyFile* file);
// The first of n new consecutive individuals at the end of IND.DB (0 for n = 0), initialised as
// by Ind_Create but not entered in the indexes; the rest of their last page joins the end of
// the free list. 303 when limit + n passes the most a file may hold.
std::uint32_t Ind_CreateMany(FamilyFile* file, std::uint32_t n);
// Deletes a live individual with everything it owns and puts its id on the deleted list. Id 0,
// and an id that is already free or deleted, do nothing. 523 when an attachment of its list
// names another owner: the deletion stops there, the steps before it done.
void Ind_Delete(FamilyFile* file, std::uint32_t id);
// True when id is below the limit and its record is not free or deleted.
bool Ind_IsLive(FamilyFile* file, std::uint32_t id);

// The link word of a free or deleted record; 0 for any code but IND_NEXT_FREE.
std::uint32_t Ind_GetNextFree(FamilyFile* file, std::uint32_t id, unsigned code);
// 523 when next is at or above the limit (or the watch fires); other codes change nothing.
void Ind_SetNextFree(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t next);
std::uint32_t Ind_GetDeletedHead(FamilyFile* file);
// Takes the deleted list and, unless the file is undone (mode 2), pushes its ids onto the free
// list. Runs at commit. The walk stops at a link that is out of range or names a live record
// (a list that an undo took back): such ids stay where they are.
void Ind_ReleaseDeleted(FamilyFile* file);

// Sub-records as the field accessors use them. The block of IND_GROUP_A ... IND_GROUP_E,
// IND_GROUP_H, or IND_GROUP_I and IND_GROUP_J (through H), checked to be a block of its group;
// null when the individual has none.
unsigned char* Ind_GroupBlock(FamilyFile* file, std::uint32_t id, unsigned group, int for_write);
// The same for writing, creating what is absent (owned by the individual, typed by its group;
// for I and J the H block first).
unsigned char* Ind_GroupBlockCreate(FamilyFile* file, std::uint32_t id, unsigned group);
// The word at `at` of a sub-record, 0 when the sub-record is absent.
std::uint32_t Ind_GroupWord(FamilyFile* file, std::uint32_t id, unsigned group, std::uint32_t at);

// Enters or removes the individual's key of a kind (0 its name, 1 its alias) in both the name
// and the birth-date index.
void Ind_IndexInsert(FamilyFile* file, std::uint32_t id, int kind);
void Ind_IndexRemove(FamilyFile* file, std::uint32_t id, int kind);

// Stored names (StoredName): four part words, then the text in 16-bit cells ended by a 0 cell;
// at most 106 bytes. The record keeps the first 46 bytes, an overflow chain the other 60.
constexpr std::uint32_t kStoredNameSize = 106;
constexpr std::uint32_t kStoredNameOverflow = kStoredNameSize - 46;
// Its stored size, 8 + 2 x (text length + 1), and 0 for a name that is not stored at all (the
// names layer's Name_StoredSize). name holds kStoredNameSize bytes.
std::uint32_t Ind_NameStoredSize(const unsigned char* name);

// The stored references of IND_GROUP_A ... IND_GROUP_E, IND_GROUP_G and IND_GROUP_H; 0 (get)
// and nothing (set) for other codes.
std::uint32_t Ind_GetGroupRef(FamilyFile* file, std::uint32_t id, unsigned group);
void Ind_SetGroupRef(FamilyFile* file, std::uint32_t id, unsigned group, std::uint32_t reference);
// Releases a sub-record that holds nothing, clearing its reference: IND_GROUP_A ... E, and
// IND_GROUP_I, IND_GROUP_J and IND_GROUP_H, which Ind_TrimGroupH takes in that order.
void Ind_TrimGroup(FamilyFile* file, std::uint32_t id, unsigned group);
void Ind_TrimGroupH(FamilyFile* file, std::uint32_t id);

// 1 when the individual holds data beyond what a new record and the main family view hold:
// relations other than natural, an address, the tree and report bits, no calendar, a name
// format, anything in sub-records A to E, a note, or facts in its fact record (other than the
// one standard user-defined fact); else 0.
int Ind_IsNotBlank(FamilyFile* file, std::uint32_t id);

// The version-25 upgrade of every live record's flag word.
void Ind_UpgradeFlagWord(FamilyFile* file);

// The Kithseek volume table: every volume (one collection of records: a register, a census, a set
// of family trees) of the name index that produced a report, kept with the report as its RVTINFO
// section so that hits, which name their volume only by position, can be read, scored, titled
// and explained later without the CD or the server.
//
// Layout. The head is 94 stored bytes (offsets kKsHead*), kept in memory as it stands. Each
// volume is a 208-byte record (offsets kKsVol*) in one block, positions numbered from 1; its
// texts and 16-bit number lists live in the table's text pool and the record holds their byte
// offsets. The detail table maps 32-bit keys of the hits of volume 1001 to a pair of texts in the
// detail pool. Every stored number is little-endian (platform/le_bytes.h).
//
// Invariants of a table that KsVol_Read accepted or that this module built:
//   (1) the volume block holds exactly volume count records;
//   (2) every text offset of a record lies inside the pool with its NUL inside (the title offset
//       with all three NULs), and the number lists of a full-form record lie in order inside the
//       pool with as many values as the record's counts expect;
//   (3) the detail index is sorted by key (unsigned) without repeats, and every non-zero detail
//       offset has both texts' NULs inside the detail pool.
// A section that breaks them is refused: a table is never read outside its buffers.
#pragma once

#include <cstdint>

#include "app/store/huge_buf.h"
#include "wrapper/date_packed.h"

struct CheckContext;

// Errors: memory (the buffers' 406 and 407), a section that does not explode or holds no sound
// table (211), and an implode that fails (210).
constexpr std::int32_t kErrKsVolDamaged = kErrExplode;

// The head.
constexpr std::uint32_t kKsHeadSize = 94;
constexpr std::uint32_t kKsHeadOldCount = 0;      // u8, edition 6 only
constexpr std::uint32_t kKsHeadSetNumber = 1;     // u16
constexpr std::uint32_t kKsHeadEdition = 3;       // u32
constexpr std::uint32_t kKsHeadDiscCount = 7;     // u8
constexpr std::uint32_t kKsHeadReserved = 8;      // u8
constexpr std::uint32_t kKsHeadVolumeCount = 9;   // u16
constexpr std::uint32_t kKsHeadDiscLetters = 11;  // char[33]
constexpr std::uint32_t kKsHeadIndexName = 44;    // char[50]
constexpr std::uint32_t kKsDiscLettersSize = 33;
constexpr std::uint32_t kKsIndexNameSize = 50;

// The volume record.
constexpr std::uint32_t kKsVolRecordSize = 208;
constexpr std::uint32_t kKsVolShortSize = 76;  // what editions below 0x1000000 store
constexpr std::uint32_t kKsVolOldSize = 8;     // what edition 6 stores
constexpr std::uint32_t kKsVolNumber = 0;      // u16, item 38
constexpr std::uint32_t kKsVolFlags = 2;       // u16, item 141
constexpr std::uint32_t kKsVolTitles = 4;      // u32 pool offset, item 158
constexpr std::uint32_t kKsVolText142 = 8;
constexpr std::uint32_t kKsVolText143 = 12;
constexpr std::uint32_t kKsVolText144 = 16;
constexpr std::uint32_t kKsVolParam1 = 20;  // f32, item 145
constexpr std::uint32_t kKsVolParam2 = 24;  // f32, item 146
constexpr std::uint32_t kKsVolDateMode = 28;
constexpr std::uint32_t kKsVolDate = 32;  // PackedDate, item 147
constexpr std::uint32_t kKsVolText148 = 40;
constexpr std::uint32_t kKsVolKind = 44;          // u32, first character of item 149
constexpr std::uint32_t kKsVolFirstYear = 48;     // u16, item 150
constexpr std::uint32_t kKsVolLastYear = 50;      // u16, item 151
constexpr std::uint32_t kKsVolYearWeights = 52;   // u32 pool offset, item 152
constexpr std::uint32_t kKsVolDistSize = 56;      // u16, item 153
constexpr std::uint32_t kKsVolDistribution = 58;  // u32 pool offset, item 154
constexpr std::uint32_t kKsVolDistOffset = 62;    // u16, item 155
constexpr std::uint32_t kKsVolWeights = 64;       // u32 pool offset, item 157
constexpr std::uint32_t kKsVolItem156 = 68;       // f64
constexpr std::uint32_t kKsVolCodes = 76;         // u32[30], item 159
constexpr std::uint32_t kKsVolHitSize = 196;
constexpr std::uint32_t kKsVolHasCode8 = 200;
constexpr std::uint32_t kKsVolHitSizeLess = 204;
constexpr std::uint32_t kKsVolCodeSlots = 30;

constexpr std::uint16_t kKsDetailVolume = 1001;
constexpr std::uint16_t kKsOnlineSetNumber = 9990;
constexpr const char* kKsOnlineIndexName = "Online Version";
constexpr std::uint32_t kKsEditionOld = 6;
constexpr std::uint32_t kKsEditionOldStored = 19;
constexpr std::uint32_t kKsEditionOdd = 0x16000000;  // read back as 22
// Volume positions are 12-bit codes in the report's match words.
constexpr std::uint32_t kKsVolMaxCount = 4095;
constexpr std::uint32_t kKsOldFormMaxCount = 255;
// Message of the string library with a disc's label: first letter, last letter, index name.
constexpr unsigned kStrKsDiscLabel = 5076;

enum KsVolForm : std::uint32_t { kKsFormFull = 0, kKsFormOld = 1, kKsFormEmpty = 2 };

struct KsVolume {
  std::uint8_t bytes[kKsVolRecordSize];
};

struct KsVolumeTable {
  std::uint8_t head[kKsHeadSize] = {};
  std::uint32_t form = kKsFormEmpty;
  std::uint32_t full_text_field = 0;
  std::uint32_t entry_total = 0;
  HugeBuf volumes{};       // volume count KsVolume records
  HugeBuf pool{};          // texts and u16 lists the records point into
  HugeBuf map_a{};         // u16 per old position: its position after the last merge
  HugeBuf map_b{};         // u16 per incoming position: its position here
  HugeBuf detail_index{};  // {u32 key, u32 offset} sorted by key
  HugeBuf detail_pool{};   // 'X', then text pairs
  HugeBuf editions{};      // u32 each, no repeats
};

// Lifecycle and the RVTINFO section.
void KsVol_Construct(KsVolumeTable* table);
void KsVol_Clear(KsVolumeTable* table);
void KsVol_Destruct(KsVolumeTable* table);
// Fills the cleared table from the section, which it frees. A section that does not explode, or
// whose table breaks the invariants above, raises 211 with the table cleared.
void KsVol_Read(KsVolumeTable* table, HugeBuf* section);
// Replaces the section's bytes with the table imploded (edition 6: the old form).
void KsVol_Write(const KsVolumeTable* table, HugeBuf* section);

// Head values.
bool KsVol_IsFull(const KsVolumeTable* table);
std::uint32_t KsVol_Count(const KsVolumeTable* table);
std::uint16_t KsVol_SetNumber(const KsVolumeTable* table);
std::uint32_t KsVol_Edition(const KsVolumeTable* table);
std::uint32_t KsVol_DiscCount(const KsVolumeTable* table);
std::uint32_t KsVol_EntryTotal(const KsVolumeTable* table);
const char* KsVol_DiscLetters(const KsVolumeTable* table);
const char* KsVol_IndexName(const KsVolumeTable* table);
HugeBuf* KsVol_EditionList(KsVolumeTable* table);
void KsVol_NoteEdition(KsVolumeTable* table);
std::uint32_t KsVol_LatestEdition(KsVolumeTable* table);
// Message 5076 for disc (from 1) in a shared buffer the next call overwrites.
const char* KsVol_DiscLabel(const KsVolumeTable* table, std::uint32_t disc);
std::uint16_t KsVol_OldToNew(const KsVolumeTable* table, std::uint32_t n);
std::uint16_t KsVol_IncomingToLocal(const KsVolumeTable* table, std::uint32_t n);

// Writing the head. Texts are cut to their fields.
void KsVol_PutSetNumber(KsVolumeTable* table, std::uint16_t number);
void KsVol_PutEdition(KsVolumeTable* table, std::uint32_t edition);
void KsVol_PutDiscs(KsVolumeTable* table, std::uint32_t count, const char* letters);
void KsVol_PutIndexName(KsVolumeTable* table, const char* name);
// Makes the volume block count zero-filled records (the count in the head too).
void KsVol_Allocate(KsVolumeTable* table, std::uint32_t count);

// Volume values, position i from 1. REQUIRES: 1 <= i <= count.
KsVolume* KsVol_Record(const KsVolumeTable* table, std::uint32_t i);
std::uint16_t KsVol_Number(const KsVolumeTable* table, std::uint32_t i);
std::uint32_t KsVol_Find(const KsVolumeTable* table, std::uint16_t number);
bool KsVol_IsDetailVolume(const KsVolumeTable* table, std::uint32_t i);
bool KsVol_IsListed(const KsVolumeTable* table, std::uint32_t i);
std::uint16_t KsVol_Flags(const KsVolumeTable* table, std::uint32_t i);
bool KsVol_Flag1(const KsVolumeTable* table, std::uint32_t i);
bool KsVol_Flag2(const KsVolumeTable* table, std::uint32_t i);
bool KsVol_Flag6(const KsVolumeTable* table, std::uint32_t i);
bool KsVol_Flag7(const KsVolumeTable* table, std::uint32_t i);
bool KsVol_FlagDates(const KsVolumeTable* table, std::uint32_t i);
bool KsVol_FlagPlaces(const KsVolumeTable* table, std::uint32_t i);
bool KsVol_FlagRecordIds(const KsVolumeTable* table, std::uint32_t i);
bool KsVol_HasCodes(const KsVolumeTable* table, std::uint32_t i);
std::uint32_t KsVol_Code(const KsVolumeTable* table, std::uint32_t i, std::uint32_t k);
std::uint32_t KsVol_HitSize(const KsVolumeTable* table, std::uint32_t i);
// Texts point into the pool ("" for an offset that holds none).
const char* KsVol_Title(const KsVolumeTable* table, std::uint32_t i);
const char* KsVol_Template1(const KsVolumeTable* table, std::uint32_t i);
const char* KsVol_Template2(const KsVolumeTable* table, std::uint32_t i);
const char* KsVol_Text142(const KsVolumeTable* table, std::uint32_t i);
const char* KsVol_Text143(const KsVolumeTable* table, std::uint32_t i);
const char* KsVol_Text144(const KsVolumeTable* table, std::uint32_t i);
const char* KsVol_Text148(const KsVolumeTable* table, std::uint32_t i);
float KsVol_Param1(const KsVolumeTable* table, std::uint32_t i);
float KsVol_Param2(const KsVolumeTable* table, std::uint32_t i);
std::uint32_t KsVol_DateMode(const KsVolumeTable* table, std::uint32_t i);
PackedDate KsVol_Date(const KsVolumeTable* table, std::uint32_t i);
bool KsVol_HasKind(const KsVolumeTable* table, std::uint32_t i);
std::uint32_t KsVol_Kind(const KsVolumeTable* table, std::uint32_t i);
std::uint16_t KsVol_FirstYear(const KsVolumeTable* table, std::uint32_t i);
std::uint16_t KsVol_LastYear(const KsVolumeTable* table, std::uint32_t i);
// The u16 lists in the pool (little-endian): one weight per year from the first to the last
// year, 2n + 1 distribution values, four weights. A full-form table holds at least that many.
const std::uint8_t* KsVol_YearWeights(const KsVolumeTable* table, std::uint32_t i);
std::uint16_t KsVol_DistSize(const KsVolumeTable* table, std::uint32_t i);
const std::uint8_t* KsVol_Distribution(const KsVolumeTable* table, std::uint32_t i);
std::uint16_t KsVol_DistOffset(const KsVolumeTable* table, std::uint32_t i);
std::uint16_t KsVol_Weight(const KsVolumeTable* table, std::uint32_t i, std::uint32_t k);
double KsVol_Item156(const KsVolumeTable* table, std::uint32_t i);
// How many u16 values a volume's lists are expected to hold (0 for a reversed year range).
std::uint32_t KsVol_YearCount(const KsVolumeTable* table, std::uint32_t i);

// The hit-field code tables: 0 for a code or category outside them.
std::uint32_t KsVol_CodeCategory(std::uint32_t code);
std::uint32_t KsVol_CategorySize(std::uint32_t category);

// The detail table.
std::int32_t KsDetail_Find(KsVolumeTable* table, std::uint32_t key, int insert);
std::uint32_t KsDetail_Count(const KsVolumeTable* table);
bool KsDetail_Has(KsVolumeTable* table, std::uint32_t key);
// Offset of entry n (from 0); its key into *key.
std::uint32_t KsDetail_At(const KsVolumeTable* table, std::uint32_t n, std::uint32_t* key);
// With both texts: the texts appended to the detail pool and the key's entry pointed at them;
// with either missing, only the key's entry ensured.
void KsDetail_Set(KsVolumeTable* table, std::uint32_t key, const char* text1, const char* text2);
// Both buffers emptied, then each text with its NUL when the key has texts.
void KsDetail_Get(KsVolumeTable* table, std::uint32_t key, HugeBuf* out1, HugeBuf* out2);

// Whether the table keeps the invariants (2) and (3) above.
bool KsVol_IsSound(const KsVolumeTable* table);

// The GENERAL.DB stream: the stored part of a family file's context. This header owns the
// layout. The image is the first kGeneralDbSize bytes of the FamilyFile context (6716 bytes at
// the current version); every field is read and written at these offsets through the
// little-endian codec, platform/le_bytes.h.
//
//   offset  size  field
//        0     4  reserved, 0
//        4     2  format revision (11 at version 36)
//        6     2  reserved, 0
//        8     2  format version
//       10     2  reserved, 0 (absent before version 8)
//       12   600  banner: 300 16-bit characters, the notice text then zeros
//      612     2  reserved, 0
//      614     2  reserved, must be 0
//      616    24  record counters: individual limit, individuals in use, individual free head,
//                 block count, blocks in use, block free head (u32 each)
//      640    28  name-index header
//      668    28  birth-date index header
//      696  3248  name-index letter slots (28 x 116)
//     3944    32  object storage: next object id (u16 wrap, u32 sequence), pre-creation limit
//                 (6 bytes at 3950), saved id (6 bytes at 3956), u16 chunk count at 3962, u32
//                 reused count at 3964, u32 reuse head at 3968, u32 pending-delete head at 3972
//     3976     2  repair count (stays at 0xFFFF once there)
//     3978     2  version the file had when it was last opened
//     3980     8  clipboard attachment slots: newer (3980), older (3984)
//     3988     4  store root block of the book model
//     3996     8  individual groups: the multi-group list record (3996) and a u32 at 4000
//     4004     4  SOURCE.NDX node count
//     4046   512  preference record
//     4558   392  style-set table: 98 x u32 record numbers, sets 0-54 in use
//     4950     6  style revert copy: u32 record, u16 set number
//     4958     4  book view snapshot
//     4962     4  research-journal head
//     4966     4  preference header block
// Bytes not named here belong to the modules that own the neighbouring fields and are zero in a
// new file.
#pragma once

#include <cstdint>

struct GdField {
  std::uint32_t offset;
  std::uint32_t size;
};

constexpr GdField kGdReserved0 = {0, 4};
constexpr GdField kGdFormatRevision = {4, 2};
constexpr GdField kGdReserved6 = {6, 2};
constexpr GdField kGdVersion = {8, 2};
constexpr GdField kGdReserved10 = {10, 2};
constexpr GdField kGdBanner = {12, 600};
constexpr GdField kGdReserved612 = {612, 2};
constexpr GdField kGdReserved614 = {614, 2};
constexpr GdField kGdIndLimit = {616, 4};
constexpr GdField kGdIndInUse = {620, 4};
constexpr GdField kGdIndFreeHead = {624, 4};
constexpr GdField kGdBlockCount = {628, 4};
constexpr GdField kGdBlocksInUse = {632, 4};
constexpr GdField kGdBlockFreeHead = {636, 4};
constexpr GdField kGdNameIndexHeader = {640, 28};
constexpr GdField kGdBirthIndexHeader = {668, 28};
constexpr GdField kGdLetterSlots = {696, 3248};
constexpr GdField kGdObjectStore = {3944, 32};
constexpr GdField kGdObjectIdWrap = {3944, 2};
constexpr GdField kGdObjectIdSequence = {3946, 4};
constexpr GdField kGdObjectId = {3944, 6};
constexpr GdField kGdObjectLimit = {3950, 6};
constexpr GdField kGdObjectIdSaved = {3956, 6};
constexpr GdField kGdObjectChunkCount = {3962, 2};
constexpr GdField kGdObjectReused = {3964, 4};
constexpr GdField kGdObjectReuseHead = {3968, 4};
constexpr GdField kGdObjectPendingHead = {3972, 4};
constexpr GdField kGdRepairCount = {3976, 2};
constexpr GdField kGdOpenedVersion = {3978, 2};
constexpr GdField kGdClipNewer = {3980, 4};
constexpr GdField kGdClipOlder = {3984, 4};
constexpr GdField kGdStoreRoot = {3988, 4};
constexpr GdField kGdGroupList = {3996, 4};
constexpr GdField kGdGroupWord = {4000, 4};
constexpr GdField kGdSourceNodes = {4004, 4};
constexpr GdField kGdPrefs = {4046, 512};
constexpr GdField kGdStyleSets = {4558, 392};
constexpr GdField kGdStyleRevert = {4950, 6};
constexpr GdField kGdStyleRevertRecord = {4950, 4};
constexpr GdField kGdStyleRevertSet = {4954, 2};
constexpr GdField kGdBookViewSnapshot = {4958, 4};
constexpr GdField kGdJournalHead = {4962, 4};
constexpr GdField kGdPrefHeaderBlock = {4966, 4};

constexpr std::uint32_t kGeneralDbSize = 6716;  // the image at the current version
constexpr std::uint16_t kCurrentVersion = 36;
constexpr std::uint16_t kCurrentFormatRevision = 11;
constexpr int kStyleSetEntries = 98;
constexpr int kStyleSetsInUse = 55;
// The style-set entry whose value an undo leaves alone (the current book item's set).
constexpr int kStyleSetKeptByUndo = 40;
// Preference record fields the open and upgrade steps touch (offsets inside the record).
constexpr std::uint32_t kPrefUpgradeBits = 112;
constexpr std::uint32_t kPrefByte113 = 113;
constexpr std::uint32_t kPrefByte114 = 114;
constexpr std::uint32_t kPrefByte115 = 115;
constexpr std::uint32_t kPrefWord116 = 116;
constexpr std::uint32_t kPrefWord118 = 118;
constexpr std::uint32_t kPrefWord156 = 156;
constexpr std::uint32_t kPrefWord158 = 158;

// The notice every family file carries. Its digits (the year) are not compared at open.
constexpr char kBanner[] =
    "Genvora family file format. Copyright (c) 1999 Genvora. Do not edit this file.";
static_assert(sizeof(kBanner) - 1 == 78, "the banner is a 78-character notice");

// One row of the version table: a file of `version` or older has an image of `size` bytes
// before this row's insertion; the upgrade inserts `insert_length` zero bytes at
// `insert_offset` (moving the rest of the image up) and then runs the row's step.
struct VersionStep {
  std::uint16_t version;
  std::uint32_t size;
  std::uint32_t insert_offset;
  std::uint32_t insert_length;
};

constexpr VersionStep kVersionSteps[] = {
    {7, 4092, 3948, 84},    {8, 4176, 10, 2},     {17, 4178, 4078, 384}, {18, 4562, 3950, 8},
    {19, 4570, 3950, 4},    {24, 4574, 3950, 26}, {25, 4600, 0, 0},      {26, 4600, 4600, 100},
    {28, 4700, 3988, 2016}, {29, 6716, 0, 0},     {30, 6716, 0, 0},      {31, 6716, 0, 0},
};

// The image size of a file of this version: that of the first row at or above it, 6716 above
// the table.
constexpr std::uint32_t GeneralDb_SizeOfVersion(unsigned version) {
  for (const VersionStep& step : kVersionSteps) {
    if (step.version >= version) return step.size;
  }
  return kGeneralDbSize;
}

// Versions an open accepts (older ones are upgraded).
constexpr bool GeneralDb_VersionTooNew(unsigned version) { return version > kCurrentVersion; }
constexpr bool GeneralDb_VersionTooOld(unsigned version) {
  return version < 17 || (version >= 18 && version <= 21);
}

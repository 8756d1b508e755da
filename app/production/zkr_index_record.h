// Individual index records: the fixed 136-byte summary of every named individual of a processed
// submission (names, birth and death dates, coarse year codes, a region code and family-link
// flags) from which the collection's name index is made. The content build builds them while it
// walks a family file and appends them to the volume's index record file; the index stage reads
// them back, stamps each with the volume and tree number, and writes the individual index text.
//
// Stored layout of an IndexRecord (136 bytes, little-endian), encoded field by field:
//   offset  size  field
//        0     4  submission number in the record file; in the text stage volume * 65536 + tree
//        4     4  individual number in the submitted family file
//        8    49  first name field: the name in name format 21, NUL-terminated
//       57    49  second name field: the name in name format 66
//      106     8  birth date (PackedDate: low half, then high half)
//      114     8  death date
//      122     1  birth year code (255 for a private individual)
//      123     1  death year code
//      124     1  region code (1-54 United States, 55-254 other countries, 0 none, 255 private)
//      125     2  family flags (kIndexFlag*; upper byte 0)
//      127     2  reserved, 0
//      129     7  zero
#pragma once

#include <cstdint>
#include <vector>

#include "app/production/zkr_error.h"
#include "app/production/zkr_volume_file.h"
#include "platform/win/types.h"
#include "wrapper/date_packed.h"

struct FamilyFile;
struct LocApprox;

constexpr int kIndexRecordBytes = 136;
constexpr int kIndexNameSize = 49;
constexpr int kIndexLineMax = 511;  // characters of an index text line
constexpr std::uint8_t kIndexPrivateCode = 255;

constexpr int kIndexAtFirstWord = 0;
constexpr int kIndexAtIndividual = 4;
constexpr int kIndexAtName1 = 8;
constexpr int kIndexAtName2 = 57;
constexpr int kIndexAtBirth = 106;
constexpr int kIndexAtDeath = 114;
constexpr int kIndexAtBirthCode = 122;
constexpr int kIndexAtDeathCode = 123;
constexpr int kIndexAtRegion = 124;
constexpr int kIndexAtFlags = 125;
constexpr int kIndexAtReserved = 127;

// Family flags.
constexpr std::uint16_t kIndexFlagSpouse = 1;
constexpr std::uint16_t kIndexFlagChildren = 2;
constexpr std::uint16_t kIndexFlagGrandchildren = 4;
constexpr std::uint16_t kIndexFlagParents = 8;
constexpr std::uint16_t kIndexFlagGrandparents = 16;
constexpr std::uint16_t kIndexFlagManyAttach = 32;  // the last three never for a private one
constexpr std::uint16_t kIndexFlagNotBlank = 64;
constexpr std::uint16_t kIndexFlagAttach = 128;

// Texts: the production string pack's and the user-interface string library's.
constexpr unsigned kZkrTextIndex = 9022;  // individual index text and record file, with the volume
constexpr unsigned kZkrTextUnknownName = 9061;
constexpr unsigned kZkrTextIndexReplace = 9796;
constexpr unsigned kStringYearCodeNone = 151;
constexpr unsigned kStringYearCodePrivate = 157;
constexpr DateFormatWord kIndexDateFormat = 0x140;

// Name formats of the two name fields.
constexpr std::int32_t kIndexNameFormat1 = 21;
constexpr std::int32_t kIndexNameFormat2 = 66;

struct IndexRecord {
  std::uint32_t first_word = 0;
  std::uint32_t individual = 0;
  char name1[kIndexNameSize] = {};
  char name2[kIndexNameSize] = {};
  PackedDate birth = 0;
  PackedDate death = 0;
  std::uint8_t birth_code = 0;
  std::uint8_t death_code = 0;
  std::uint8_t region = 0;
  std::uint16_t family_flags = 0;
  std::uint16_t reserved = 0;
};

void IndexRecord_Encode(const IndexRecord& record, unsigned char* bytes);
void IndexRecord_Decode(const unsigned char* bytes, IndexRecord* record);
// Bits 0-6 the birth year code, 7-14 the region code, 16-23 the family flags' low byte, 24-31
// the first word's low byte.
std::uint32_t IndexRecord_Key(const IndexRecord& record);

// Fills the record of the individual: 0, INDIV_EMPTY (the record filled all the same) when it
// has no usable name, or the class of a failure. A private individual (one who may be living)
// gets year and region codes 255 and none of the attachment flags. The places tried for a region
// are handed to the matcher's place log; the matcher may be null (no regions).
ZkrError IndexRecord_Build(IndexRecord* record, LocApprox* matcher, std::int32_t submission,
                           FamilyFile* file, std::uint32_t individual, bool is_private);
// Unless skip_build, builds the individual's record; then the first name field holds the name
// (format 21) of the individual's partner in the marriage.
ZkrError IndexRecord_BuildForSpouse(IndexRecord* record, LocApprox* matcher,
                                    std::int32_t submission, FamilyFile* file,
                                    std::uint32_t individual, std::uint32_t marriage,
                                    bool is_private, bool skip_build);
// A name field of unknown marks and blanks only (or empty) becomes the whole text 9061: false;
// any other is kept: true.
bool IndexName_Normalize(char* field);

// True when the individual holds no data at all: the content build deletes such individuals.
bool Ind_IsEmptyForIndex(FamilyFile* file, std::uint32_t individual);
// The family walks of the flags (marriages and children from the last to the first).
bool Ind_HasSpouseLink(FamilyFile* file, std::uint32_t individual);
bool Ind_HasChildren(FamilyFile* file, std::uint32_t individual);
bool Ind_HasGrandchildren(FamilyFile* file, std::uint32_t individual);
bool Ind_HasParents(FamilyFile* file, std::uint32_t individual);
bool Ind_HasGrandparents(FamilyFile* file, std::uint32_t individual);
// At least one attachment in the individual's list.
bool Ind_HasAttach(FamilyFile* file, std::uint32_t individual);

// The index record file: the records back to back. Records are buffered (a capacity set by
// Reserve) and appended by a flush.
struct IndexFile {
  char path[kZkrVolumePathSize] = {};
  int fd = -1;
  std::vector<unsigned char> buffer;  // capacity x 136 bytes
  std::uint32_t capacity = 0;
  std::uint32_t count = 0;  // buffered records; when open for reading the records of the file
};

// folder + text 9022 with the volume, extension 9044 ("INDX0000.ZKR" for volume 0); the text's
// own name for the index text. kZkrVolumePathSize bytes; empty when it does not fit.
void IndexFile_Path(char* path, const char* folder, unsigned long volume);
void IndexText_Path(char* path, const char* folder, unsigned long volume);

ZkrError IndexFile_Create(IndexFile* file, const char* path, HWND owner);
ZkrError IndexFile_Reserve(IndexFile* file, std::uint32_t n);
// INDIV_INFO_WRITE without a buffer or with a full one.
ZkrError IndexFile_Add(IndexFile* file, const IndexRecord& record);
// Appends the buffered records and releases the buffer; written gets their number (0 after a
// failure, which also releases the buffer).
ZkrError IndexFile_Flush(IndexFile* file, std::uint32_t* written);
ZkrError IndexFile_Discard(IndexFile* file);
// A file whose size is no multiple of 136 is refused with INDIV_INFO_BAD before any record is
// read; an empty one with the file class of INDIV_INFO_READ.
ZkrError IndexFile_OpenRead(IndexFile* file, const char* path, std::uint32_t* count);
ZkrError IndexFile_Read(IndexFile* file, std::uint32_t index, IndexRecord* record);
ZkrError IndexFile_Close(IndexFile* file);

// The individual index text, kept open between lines.
ZkrError IndexText_Create(ZkrVolumeFile* file, const char* path, HWND owner);
ZkrError IndexText_Write(ZkrVolumeFile* file, const IndexRecord& record);
ZkrError IndexText_Close(ZkrVolumeFile* file);
// The 16 columns with CR LF, at most 511 characters.
void IndexText_FormatLine(const IndexRecord& record, char* line);

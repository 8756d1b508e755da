// The Kithseek report stream "W0000001.OMQ" of a family file and the object that reads and
// writes it (KsFile). The report keeps what a search found: which individuals matched, in which
// volumes, with which record ids, scores and clans, and the index entries behind each match.
//
// Stream, in order (all little-endian; offsets of the header below):
//   header        HeaderSize bytes (118 when written; older layouts stored fewer)
//   RVTINFO       the volume table (ks_volume.h), RvtInfoSize bytes
//   INDLIST       imploded 8- or 12-byte entry records (individual delta, word count, detail
//                 step), IndListSize bytes
//   CLUSTERLIST   imploded u32 words: per entry its match words, then its record-id words
//   detail area   one imploded block per entry, from the detail base (stored header size +
//                 the three section sizes), DetailSize bytes
//   flags         imploded pairs of u32 (checked bits, marked bits) per 32 words, FlagsSize
//   removal tail  u32 individuals deleted since the last full write, appended at every commit
// Layouts 1-5 are read (layout 1: 16-bit CLUSTERLIST items; layouts 2 and 3: one checked word per
// 32 words); a full write is always layout 5, major 11, minor 0.
//
// Trust: the stream is outside input. An open checks the header, INDLIST and CLUSTERLIST with
// the file checker's conditions before anything of them is used; a report that fails is kept
// unread (no entries, no words) and never written, and answers header state 3, "needs a new
// search". A detail block is checked as it is parsed. Nothing is read or written outside a
// buffer, and nothing of the file is lost.
#pragma once

#include <cstdint>

#include "app/kithseek/ks_detail.h"
#include "app/kithseek/ks_pack.h"
#include "app/store/huge_buf.h"

struct FamilyFile;
struct KsVolumeTable;
class IStream;

inline constexpr char16_t kKsStreamName[] = u"W0000001.OMQ";

// Errors: a newer report (header above 118 bytes or layout above 5); the store's 210 and 211
// for sections that do not implode or explode; 524 (retryable) for a short transfer.
constexpr std::int32_t kErrKsNewerReport = 476;

// The header.
constexpr std::uint32_t kKsHdrSize = 118;
constexpr std::uint32_t kKsHdrHeaderSize = 0;
constexpr std::uint32_t kKsHdrMajor = 4;  // u16
constexpr std::uint32_t kKsHdrMinor = 6;  // u16
constexpr std::uint32_t kKsHdrLayout = 8;
constexpr std::uint32_t kKsHdrPendingVolumes = 12;
constexpr std::uint32_t kKsHdrSearchTime = 16;
constexpr std::uint32_t kKsHdrOldSearchDuration = 20;
constexpr std::uint32_t kKsHdrOldSearchCount = 24;
constexpr std::uint32_t kKsHdrRvtInfoSize = 28;
constexpr std::uint32_t kKsHdrIndListSize = 32;
constexpr std::uint32_t kKsHdrIndListCount = 36;
constexpr std::uint32_t kKsHdrClusterListSize = 40;
constexpr std::uint32_t kKsHdrReserved44 = 44;
constexpr std::uint32_t kKsHdrReserved48 = 48;
constexpr std::uint32_t kKsHdrClusterListCount = 52;
constexpr std::uint32_t kKsHdrRecordIdCount = 56;
constexpr std::uint32_t kKsHdrClanList1 = 60;
constexpr std::uint32_t kKsHdrClanList2 = 64;
constexpr std::uint32_t kKsHdrDetailSize = 68;
constexpr std::uint32_t kKsHdrReserved72 = 72;
constexpr std::uint32_t kKsHdrPreviousSearchTime = 76;
constexpr std::uint32_t kKsHdrLastMethod = 80;        // u8
constexpr std::uint32_t kKsHdrPreviousMethod = 81;    // u8
constexpr std::uint32_t kKsHdrMethodDuration = 82;    // u32[3]
constexpr std::uint32_t kKsHdrMethodSearchSize = 94;  // u32[3]
constexpr std::uint32_t kKsHdrFlagsSize = 106;
constexpr std::uint32_t kKsHdrReminderTime = 110;
constexpr std::uint32_t kKsHdrSavedCount = 114;

constexpr std::uint32_t kKsLayoutCurrent = 5;
constexpr std::uint16_t kKsMajor = 11;
constexpr std::uint8_t kKsMethodNone = 255;

// Open flags.
constexpr std::uint32_t kKsOpenHeader = 0x01;
constexpr std::uint32_t kKsOpenRvtInfo = 0x02;
constexpr std::uint32_t kKsOpenIndList = 0x04;
constexpr std::uint32_t kKsOpenClusterList = 0x08;
constexpr std::uint32_t kKsOpenFlags = 0x10;
constexpr std::uint32_t kKsOpenRemovals = 0x20;
constexpr std::uint32_t kKsOpenSections = 31;
constexpr std::uint32_t kKsOpenAll = 63;

// Match word fields.
constexpr std::uint32_t kKsWordVolume = 0x00000FFFu;
constexpr std::uint32_t kKsWordScoreShift = 12;
constexpr std::uint32_t kKsWordNew = 1u << 16;
constexpr std::uint32_t kKsWordChecked = 1u << 17;
constexpr std::uint32_t kKsWordMarked = 1u << 18;
constexpr std::uint32_t kKsWordClanShift = 19;
constexpr std::uint32_t kKsWordLinked = 1u << 27;
constexpr std::uint32_t kKsWordUnused = 0xF0000000u;

// The end of a walk, "no match".
constexpr std::uint32_t kKsNoMatch = 0xFFFFFF;
// An entry holds at most this many words; an insert is refused from 65,533 on.
constexpr std::uint32_t kKsEntryWordLimit = 65533;
// Bounds on what a stored report may expand to.
constexpr std::uint32_t kKsMaxWords = 1u << 26;
constexpr std::uint32_t kKsMaxBlock = 64u << 20;

struct KsIndEntry {
  std::uint32_t individual;
  std::uint32_t word_offset;    // bytes into `words`; kKsPackNoSpace for a new entry
  std::uint32_t detail_offset;  // into the stream's detail area or `details`; kKsPackNoSpace new
  std::uint16_t word_count;
  std::uint16_t record_count;
};
static_assert(sizeof(KsIndEntry) == 16);

struct KsFile {
  FamilyFile* file = nullptr;
  KsVolumeTable* volumes = nullptr;
  IStream* stream = nullptr;
  bool has_header = false;
  std::uint8_t header[kKsHdrSize] = {};
  std::uint32_t stored_header_size = 0;  // the size the stream's header has, 0 for none
  HugeBuf entries{};                     // KsIndEntry[count], room for one more
  std::uint32_t count = 0;               // entries in use (IndListCount)
  KsPack words{};
  KsPack details{};
  KsDetailCache cache;
  std::uint32_t detail_base = 0;
  std::uint32_t cursor = 0;
  std::uint32_t changed = 0;
  std::uint32_t details_in_memory = 0;
  std::uint32_t words_in_order = 0;
  HugeBuf flags{};
  // The stream holds a report (it existed at the open, or was written since).
  bool exists = false;
  // The stored report broke a rule of the checker: nothing of it was taken, nothing is written.
  bool damaged = false;
  // Matches or entries were added, moved or removed since the stream was read or written: the
  // flags section alone no longer fits the stream's CLUSTERLIST.
  bool structure_changed = false;
  // `count` is the report's entry count: the INDLIST was read, or the report began in memory. A
  // header-only open knows no entries.
  bool entries_known = false;
};

// Lifecycle.
void KsFile_Construct(KsFile* self);
void KsFile_Destruct(KsFile* self);
// Binds the file and the table and reads what flags ask (flags above). Without the stream, or
// with absent set, the report starts empty in memory (a new header with flag 1). The result is
// 1 when applying the removal tail removed an individual with matches, else 0.
int KsFile_Open(KsFile* self, FamilyFile* file, KsVolumeTable* volumes, int absent,
                std::uint32_t flags);
void KsFile_Close(KsFile* self);
bool KsFile_Exists(FamilyFile* file);

// 3: the report needs a new search (a layout below 5, or a stored report that failed its
// checks); 1: a CD search is pending; 0: a CD or online search is recorded; 2: no search yet.
int KsFile_HeaderState(const KsFile* self);

// Sections.
void KsFile_NewHeader(KsFile* self);
void KsFile_ReadHeader(KsFile* self);
void KsFile_WriteHeader(KsFile* self);
void KsFile_ReadRvtInfo(KsFile* self);
void KsFile_WriteRvtInfo(KsFile* self);
void KsFile_ReadIndList(KsFile* self);
void KsFile_WriteIndList(KsFile* self);
void KsFile_ReadClusterList(KsFile* self);
void KsFile_WriteClusterList(KsFile* self);
void KsFile_LoadAllDetails(KsFile* self);
void KsFile_WriteDetails(KsFile* self);
void KsFile_PackFlags(KsFile* self);
void KsFile_UnpackFlags(KsFile* self);
void KsFile_ReadFlags(KsFile* self);
void KsFile_WriteFlags(KsFile* self);

// Whole-stream operations.
void KsFile_Rewrite(KsFile* self);
void KsFile_SaveFlags(KsFile* self);
int KsFile_ApplyRemovals(KsFile* self);
void KsFile_MoveTo(KsFile* self, FamilyFile* target, int map_arg);
// The commit hook: appends the individuals deleted since the last commit to the removal tail.
void KsFile_AppendDeleted(FamilyFile* file);

// Header fields. REQUIRES: a header.
std::uint32_t KsFile_Header32(const KsFile* self, std::uint32_t offset);
void KsFile_SetHeader32(KsFile* self, std::uint32_t offset, std::uint32_t value);
std::uint32_t KsFile_MatchTotal(const KsFile* self);
std::uint32_t KsFile_RecordIdTotal(const KsFile* self);
std::int32_t KsFile_SearchTime(const KsFile* self, int n);
std::uint32_t KsFile_SearchMethod(const KsFile* self, int n);
std::uint32_t KsFile_MethodDuration(const KsFile* self, int m);
std::uint32_t KsFile_MethodSearchSize(const KsFile* self, int m);
std::int32_t KsFile_LastSearchTime(const KsFile* self);
std::uint32_t KsFile_SavedCount(const KsFile* self);
// Both note the value and write the header, when the stream's header is one a write fits.
// StampCount's value is the report's entry count; after a header-only open it reads the INDLIST
// first, and a report whose INDLIST fails its checks keeps the saved count it had.
void KsFile_StampUpdate(KsFile* self);
void KsFile_StampCount(KsFile* self);

// Stream input and output at the stream's position, opening it first when needed. Failures are
// reported and retried; a transfer that falls short raises 524, and Retry accepts it.
void KsFile_Seek(KsFile* self, std::uint64_t offset);
std::uint32_t KsFile_ReadBytes(KsFile* self, void* buffer, std::uint32_t n);
void KsFile_WriteBytes(KsFile* self, const void* buffer, std::uint32_t n);
void KsFile_ReleaseStream(KsFile* self);

// The first checker code that a stored header (stored size, layout conversion done) breaks of
// those that stop the use of a report (50106, 50107, 50108, 50111, 50113), 0 when none.
std::uint32_t KsFile_HeaderFault(const KsFile* self, std::uint64_t stream_size);

// Master sources: one record per source of evidence in a family file, which citations
// (citation.h) name and count as their uses, kept in a list sorted by title.
//
// Record: one AUX.DB block of type AUX_SRC (record class 14, owner as the caller gives), its
// record number the block number (kSrc* offsets):
//   bytes  field
//     0-3  field chain, 0 while no field was written
//     4-7  use count, unsigned: the citations that name the source; never taken below 0
//    8-11  deleted mark, not 0 when the source is marked deleted
//   12-58  0
// Field chain: parts 0-8 of one multi-part text chain (text_chain.h, blocks typed SRC_TITLE):
// SRC_TITLE, SRC_AUTHOR, SRC_PUBFACTS, SRC_CALLNUM, SRC_LOCATION, SRC_COMMENTS, SRC_QUALITY,
// SRC_MEDIUM and SRC_ATTCHCHAIN, the image chain in the reference form of citation.h (empty for
// none). Operations pass the eight texts in the order title, author, publication facts,
// medium, call number, location, comments, quality (kSourceText*), then the image chain.
//
// GENERAL.DB: the sorted list's tree header (seven u32 from 4004) and cursor (4032, 10 bytes),
// and at 4042 the count of master sources that are marked deleted but still cited. Nothing here
// marks a source deleted; a file that holds such sources has their citations dropped as they
// are met, and a marked source's record goes with its last use.
//
// Key order (MasterSourceKey): the title cut to 150 units, narrowed to 8 bits, compared in the
// file's collation when its preferences ask for locale sorting, else case- and accent-blind;
// equal titles by record number, except that record number 0 matches any record of that title
// (searches by title use 0).
//
// The sorted list lies in the source tree (SOURCE.NDX), which the source tools own (app/sources,
// joined at start-up through Data_Hooks().SrcTree_Open); every operation opens an accessor on it
// (MasterSourceTree) and closes it before it returns. Only a data layer started without the
// source tools (its own tests) makes the list, for each accessor, from the master-source records
// themselves (every AUX_SRC block not marked deleted), at the price of a pass over AUX.DB per
// operation. A file changed that way would leave its tree behind: every program starts them.
//
// Invariants: (1) a source is in the list from its creation until its removal, except inside
// an operation that changes its title; (2) its use count equals the citations that name it;
// (3) a source leaves the list only when its use count is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/names/citation.h"
#include "app/records/field_codes.h"

struct FamilyFile;

constexpr std::uint32_t kSrcFields = 0;
constexpr std::uint32_t kSrcUses = 4;
constexpr std::uint32_t kSrcDeleted = 8;
constexpr int kRecordClassMasterSource = 14;

constexpr std::uint32_t kGdSourceTreeHeader = 4004;
constexpr std::uint32_t kGdSourceTreeCursor = 4032;
constexpr std::uint32_t kGdDeletedSources = 4042;

// The longest title a key holds.
constexpr std::size_t kSourceKeyTitleUnits = 150;

// The eight texts in the order every operation passes them.
enum MasterSourceText {
  kSourceTitle,
  kSourceAuthor,
  kSourcePubFacts,
  kSourceMedium,
  kSourceCallNum,
  kSourceLocation,
  kSourceComments,
  kSourceQuality,
  kMasterSourceTexts
};
inline constexpr FIELDCODE kMasterSourceTextCodes[kMasterSourceTexts] = {
    SRC_TITLE,   SRC_AUTHOR,   SRC_PUBFACTS, SRC_MEDIUM,
    SRC_CALLNUM, SRC_LOCATION, SRC_COMMENTS, SRC_QUALITY};
// The room, terminator included, of the buffers the texts are read into.
inline constexpr std::size_t kMasterSourceTextUnits[kMasterSourceTexts] = {
    kSourceTitleUnits,   kSourceAuthorUnits,   kSourcePubFactsUnits, kSourceMediumUnits,
    kSourceCallNumUnits, kSourceLocationUnits, kSourceCommentsUnits, kSourceQualityUnits};

struct MasterSourceKey {
  char16_t title[kSourceKeyTitleUnits + 1];
  std::uint32_t record;
};

// An open accessor on a file's sorted list. Positions count from 0 in key order.
class MasterSourceTree {
 public:
  virtual ~MasterSourceTree() = default;
  virtual std::uint32_t Count() = 0;
  // The source at a position, 0 past the end.
  virtual std::uint32_t At(std::uint32_t position) = 0;
  // The position of an entry equal to key, or -1; with insertion, where key would be entered.
  virtual std::int32_t Find(const MasterSourceKey& key, bool insertion) = 0;
  virtual void Insert(const MasterSourceKey& key) = 0;
  // False when no entry has this key and record.
  virtual bool Delete(const MasterSourceKey& key) = 0;
};

// The source tree's accessor comes from the source tools through the data layer's table of
// seams (Data_Hooks().SrcTree_Open); without them, the list made from the records serves.

std::unique_ptr<MasterSourceTree> MasterSource_OpenTree(FamilyFile* file);

// True when source names a master-source record (not 0, in range, of type AUX_SRC).
bool MasterSource_IsRecord(FamilyFile* file, std::uint32_t source);
// The record's block; 523 when source is no master source.
unsigned char* MasterSource_Block(FamilyFile* file, std::uint32_t source, int mark_dirty);
bool MasterSource_IsMarkedDeleted(FamilyFile* file, std::uint32_t source);

// Keys and their order.
void MasterSource_Key(FamilyFile* file, std::uint32_t source, MasterSourceKey* key);
void MasterSource_ClearKey(MasterSourceKey* key);
// A key for a title (cut to 150 units) and a record.
void MasterSource_TitleKey(const char16_t* title, std::uint32_t record, MasterSourceKey* key);
int MasterSource_CompareKeys(FamilyFile* file, const MasterSourceKey& a, const MasterSourceKey& b);
int MasterSource_CompareTitles(FamilyFile* file, const char* a, const char* b);

// The list.
std::uint32_t MasterSource_Count(FamilyFile* file);
std::uint32_t MasterSource_At(FamilyFile* file, std::uint32_t position);
// Every source in list order, ended by 0, made with Huge_Alloc (406); the caller frees it.
std::uint32_t* MasterSource_All(FamilyFile* file);
std::int32_t MasterSource_FindTitlePos(FamilyFile* file, const char16_t* title);
std::int32_t MasterSource_InsertPos(FamilyFile* file, const char16_t* title);
std::int32_t MasterSource_IndexOf(FamilyFile* file, std::uint32_t source);
std::uint32_t MasterSource_FindByTitle(FamilyFile* file, const char16_t* title);

// Records and fields. Texts are the eight in order; a null array or a null text is empty.
std::uint32_t MasterSource_Create(FamilyFile* file, std::uint32_t owner);
// 0, writing nothing, when the title is empty or compares equal to a source's title.
std::uint32_t MasterSource_CreateWithFields(FamilyFile* file, std::uint32_t owner,
                                            const char16_t* const texts[kMasterSourceTexts],
                                            std::uint32_t images);
// Rewrites every field and sorts the source again.
void MasterSource_SetFields(FamilyFile* file, std::uint32_t source, std::uint32_t owner,
                            const char16_t* const texts[kMasterSourceTexts], std::uint32_t images);
// Reads every field into buffers of kMasterSourceTextUnits (a null one is skipped; longer
// texts are cut); images may be null. Source 0 reads empty.
void MasterSource_GetFields(FamilyFile* file, std::uint32_t source,
                            char16_t* const texts[kMasterSourceTexts], std::uint32_t* images);
void MasterSource_GetFieldsInto(FamilyFile* file, std::uint32_t source, CitationScratch* scratch);
// The title narrowed into out (size bytes with the terminator, cut to fit).
void MasterSource_GetTitle(FamilyFile* file, std::uint32_t source, char* out, std::size_t size);
// One field narrowed (at most a footnote's length).
void MasterSource_GetField(FamilyFile* file, std::uint32_t source, FIELDCODE code, char* out,
                           std::size_t size);
// Copies one field (owner 0); a copied title sorts the target again.
void MasterSource_CopyField(FamilyFile* file, std::uint32_t from, std::uint32_t to, FIELDCODE code);
// The difference of the first differing units of the field of both, 0 when equal; *common the
// number of equal leading units (may be null).
int MasterSource_FieldsEqual(FamilyFile* file, std::uint32_t a, std::uint32_t b, FIELDCODE code,
                             std::uint32_t* common);
// The source found by the old title, retitled and sorted again; 0 when none has it.
std::uint32_t MasterSource_Rename(FamilyFile* file, std::uint32_t owner, const char16_t* old_title,
                                  const char16_t* new_title);
std::uint32_t MasterSource_ImageChain(FamilyFile* file, std::uint32_t source);
// Moves the image chain when only the from-source has one.
void MasterSource_MergeImages(FamilyFile* file, std::uint32_t from, std::uint32_t to);
std::uint32_t MasterSource_ImageCount(FamilyFile* file, std::uint32_t source);
bool MasterSource_HasImages(FamilyFile* file, std::uint32_t source);

// Use counts. A number that names no master source has no uses and none are counted for it.
std::uint32_t MasterSource_UseCount(FamilyFile* file, std::uint32_t source);  // marks dirty
std::uint32_t MasterSource_PeekUseCount(FamilyFile* file, std::uint32_t source);
void MasterSource_AddUse(FamilyFile* file, std::uint32_t source);
// One use less, never below 0; a source marked deleted goes with its last use.
void MasterSource_ReleaseUse(FamilyFile* file, std::uint32_t source);

// Removal. Remove deletes every citation naming the source and then frees the record with its
// fields and images; when citations remain that the walk could not reach, the source stays,
// in the list, and the answer is false.
bool MasterSource_Remove(FamilyFile* file, std::uint32_t source);
// Removes every source without uses; the number removed.
std::uint32_t MasterSource_PurgeUnused(FamilyFile* file);
// Deletes every citation of every live individual and of its marriages that names the source
// (a user-defined value left empty goes too).
void MasterSource_DeleteCitations(FamilyFile* file, std::uint32_t source);

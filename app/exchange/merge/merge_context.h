// MergeContext: the whole state of one file merge (an appended file, imported data, pasted
// individuals, or the duplicates of one file): the open family file, the ten match lists in
// which pairs of individuals and of master sources move from discovery to decision, the append
// base that tells the second file's individuals from the open file's, and the run's options.
//
// A pair moves through the lists but never back: likely or exact at matching; conflicts when a
// member turns out to be in more than one pair; relativesConflict when it was ruled out, not
// allowed or rejected; cleared when dropped. An entry's flags only gain bits.
//
// The lists are pointers so that a context built for one pair can let two of them share one
// list; MergeContext_Init points each at the context's own list record. A context is not
// copied (the pointers would name the original's records).
#pragma once

#include <cstdint>

#include "app/exchange/merge/match_list.h"
#include "platform/win/types.h"

struct FamilyFile;
// The frame's record of the open family file (app/shell/frame/frame_state.h).
struct FrameDoc;
struct MergeLines;
struct MergeRenameIndex;

enum MergeListIndex : int {
  kMergeLikely = 0,             // individual pairs that are candidates but not exact
  kMergeExact = 1,              // individual pairs whose score is exact
  kMergeConflicts = 2,          // pairs with a member that is in more than one pair
  kMergeRelativesConflict = 3,  // pairs that must not be merged
  kMergeWeak = 4,               // scored pairs below the candidate threshold
  kMergeParentChoices = 5,      // (other parent, kept individual) left by the parent merge
  kMergeSrcDiffer = 6,          // source pairs with equal titles and other fields differing
  kMergeSrcSame = 7,            // source pairs with equal titles and equal fields
  kMergeSrcRunFirst = 8,        // the first pair of a run of three or more equal titles
  kMergeSrcRunMore = 9,         // the further pairs of such a run
  kMergeListCount = 10,
};

// IND_IMPORT_STATUS values after a merge.
constexpr int kImportStatusWasHere = 0;
constexpr int kImportStatusBroughtIn = 1;
constexpr int kImportStatusAbsorbed = 2;

struct MergeContext {
  HWND owner = nullptr;
  FrameDoc* fileState = nullptr;
  FamilyFile* file = nullptr;
  MatchList* lists[kMergeListCount] = {};
  std::uint32_t appendBase = 0;  // 0: duplicates within one file
  std::uint32_t indCountBefore = 0;
  std::uint32_t srcCountBefore = 0;
  // The master sources that name where the newcomers came from ([Options] OMSAddSources).
  std::uint32_t originSources = 0;
  const char* secondPath = nullptr;
  const char* incomingName = nullptr;
  int quiet = 0;
  std::uint32_t exactResume = 0;
  int includeExtraInfo = 1;
  // Zero-terminated, from MasterSource_All; freed with the context.
  std::uint32_t* sourcesBefore = nullptr;
  // From Fact_BuildTypeList; freed with the context.
  std::uint32_t* indFactTypes = nullptr;
  std::uint32_t* mrgFactTypes = nullptr;
  std::uint32_t indFactTypeCount = 0;
  std::uint32_t mrgFactTypeCount = 0;
  std::uint32_t pasteTarget = 0;
  std::uint32_t pastedRoot = 0;

  // The list records the pointers name unless a caller points them elsewhere.
  MatchList own[kMergeListCount] = {};
  // Where each individual stands in the lists a merged pair renames (rename_index.h); made on
  // the first rename, freed with the context.
  MergeRenameIndex* renameIndex = nullptr;
  // The parent links a merge pass reads for its direct-line tests (direct_line.h), while one
  // runs.
  MergeLines* lines = nullptr;

  MergeContext() = default;
  ~MergeContext();
  MergeContext(const MergeContext&) = delete;
  MergeContext& operator=(const MergeContext&) = delete;
};

// Clears every field, points each list at the context's own record and leaves it without
// storage.
void MergeContext_Init(MergeContext* context, HWND owner, FrameDoc* file_state, FamilyFile* file);
// Gives every list its storage (as matching begins).
void MergeContext_InitLists(MergeContext* context);
// Frees the storage of every list (a list two pointers share, once), the sources-before array
// and the fact-type arrays. Safe on every path, also twice.
void MergeContext_Free(MergeContext* context);
inline MatchList* MergeContext_List(MergeContext* context, MergeListIndex which) {
  return context->lists[which];
}

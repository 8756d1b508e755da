/*
 * Sets up and tears down the state of one merge run. Init points the list slots at the context's
 * own records, a caller may then redirect some, InitLists provides storage, and Free releases it
 * with the arrays. The last two visit a shared list once.
 */
#include "app/exchange/merge/merge_context.h"

#include "app/exchange/merge/rename_index.h"
#include "wrapper/memory.h"

namespace {

// Each distinct list once, in list order.
template <typename Fn>
void ForEachDistinctList(MergeContext* context, Fn fn) {
  for (int i = 0; i < kMergeListCount; ++i) {
    MatchList* list = context->lists[i];
    if (list == nullptr) continue;
    bool seen = false;
    // If slots 0 and 1 name one list, i = 1 finds it at j = 0 and skips it.
    for (int j = 0; j < i && !seen; ++j) seen = context->lists[j] == list;
    if (!seen) fn(list);
  }
}

void FreeArray(std::uint32_t*& array) {
  // Huge_Free takes a void pointer's address, hence the local copy; nulling the caller's pointer
  // makes a repeated call do nothing.
  void* block = array;
  if (block != nullptr) Huge_Free(&block);
  array = nullptr;
}

}  // namespace

void MergeContext_Init(MergeContext* context, HWND owner, FrameDoc* file_state, FamilyFile* file) {
  context->owner = owner;
  context->fileState = file_state;
  context->file = file;
  context->appendBase = 0;
  context->indCountBefore = 0;
  context->srcCountBefore = 0;
  context->secondPath = nullptr;
  context->incomingName = nullptr;
  context->quiet = 0;
  context->exactResume = 0;
  context->includeExtraInfo = 1;
  // The array pointers are overwritten, not freed, so a used context must go through
  // MergeContext_Free first.
  context->sourcesBefore = nullptr;
  context->indFactTypes = nullptr;
  context->mrgFactTypes = nullptr;
  context->indFactTypeCount = 0;
  context->mrgFactTypeCount = 0;
  context->pasteTarget = 0;
  context->pastedRoot = 0;
  RenameIndex_Free(context->renameIndex);
  context->renameIndex = nullptr;
  context->lines = nullptr;
  for (int i = 0; i < kMergeListCount; ++i) {
    MatchList_Reset(&context->own[i]);
    context->lists[i] = &context->own[i];
  }
}

void MergeContext_InitLists(MergeContext* context) {
  ForEachDistinctList(context, [](MatchList* list) {
    // A list that already has storage keeps it.
    if (list->entries == nullptr) MatchList_Init(list);
  });
}

void MergeContext_Free(MergeContext* context) {
  ForEachDistinctList(context, [](MatchList* list) { MatchList_Free(list); });
  FreeArray(context->sourcesBefore);
  FreeArray(context->indFactTypes);
  FreeArray(context->mrgFactTypes);
  context->indFactTypeCount = 0;
  context->mrgFactTypeCount = 0;
  RenameIndex_Free(context->renameIndex);
  context->renameIndex = nullptr;
}

// Lists and arrays are not released here; that takes MergeContext_Free.
MergeContext::~MergeContext() { RenameIndex_Free(renameIndex); }

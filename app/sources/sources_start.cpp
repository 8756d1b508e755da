/*
 * Connects the source modules to the lower layers through two tables of function pointers, so that
 * those layers can call upwards without including these headers. Starting fills nine entries of
 * the data table and three of the store table, and stopping sets the same twelve to null. Most
 * entries are the modules' own functions; two go through small adapters here.
 */
#include "app/sources/sources_start.h"

#include <memory>

#include "app/records/data_hooks.h"
#include "app/records/field_codes.h"
#include "app/sources/citation_text.h"
#include "app/sources/find/search.h"
#include "app/sources/footnote.h"
#include "app/sources/src_images.h"
#include "app/sources/src_tree.h"
#include "app/store/module_hooks.h"

namespace {

// The hook's caller owns the tree, which is freed with the returned pointer.
std::unique_ptr<MasterSourceTree> OpenTree(FamilyFile* file) { return SrcTree_Open(file); }

// The indexes ask whether a found individual matched under this name.
int MatchName(FamilyFile* file, std::uint32_t id, unsigned name_field) {
  // -1 means the search has no say: it ran on another file or on a field other than the names.
  // Null is tested separately, since two null files would compare equal.
  if (Search_File() != file || file == nullptr) return -1;
  const unsigned field = Search_Criterion().fieldCode;
  if (field != IND_NAME && field != IND_AKA) return -1;
  return Search_MatchRecord(id, name_field) ? 1 : 0;
}

}  // namespace

void Sources_Start() {
  DataHooks& data = Data_Hooks();
  data.SrcTree_Open = OpenTree;
  data.Search_MatchRecord = MatchName;
  data.Citation_Text = Citation_FieldText;
  data.Citation_FormatFootnote = Footnote_FromScratch;
  data.SrcImages_Count = SrcImages_ChainCount;
  data.SrcImages_Free = SrcImages_FreeChain;
  data.SrcImages_Put = SrcImages_PutOwner;
  data.SrcImages_Copy = SrcImages_CopyChain;
  data.SrcImages_Check = SrcImages_Check;
  StoreModuleHooks& store = Store_Hooks();
  store.SourceIndex_StoreSize = SrcTree_StoreSize;
  store.SrcImages_RebuildAll = SrcImages_RebuildAll;
  store.Search_InitCharMap = Search_InitCharMap;
}

// An entry added to Sources_Start needs its line here too, or its pointer outlives the stop.
void Sources_Stop() {
  DataHooks& data = Data_Hooks();
  data.SrcTree_Open = nullptr;
  data.Search_MatchRecord = nullptr;
  data.Citation_Text = nullptr;
  data.Citation_FormatFootnote = nullptr;
  data.SrcImages_Count = nullptr;
  data.SrcImages_Free = nullptr;
  data.SrcImages_Put = nullptr;
  data.SrcImages_Copy = nullptr;
  data.SrcImages_Check = nullptr;
  StoreModuleHooks& store = Store_Hooks();
  store.SourceIndex_StoreSize = nullptr;
  store.SrcImages_RebuildAll = nullptr;
  store.Search_InitCharMap = nullptr;
}

#include "app/sources/sources_start.h"

#include <memory>

#include "app/records/data_hooks.h"
#include "app/sources/footnote.h"
#include "app/sources/src_images.h"
#include "app/sources/src_tree.h"
#include "app/store/module_hooks.h"

namespace {

std::unique_ptr<MasterSourceTree> OpenTree(FamilyFile* file) { return SrcTree_Open(file); }

}  // namespace

void Sources_Start() {
  DataHooks& data = Data_Hooks();
  data.SrcTree_Open = OpenTree;
  data.Citation_FormatFootnote = Footnote_FromScratch;
  data.SrcImages_Count = SrcImages_ChainCount;
  data.SrcImages_Free = SrcImages_FreeChain;
  data.SrcImages_Put = SrcImages_PutOwner;
  data.SrcImages_Copy = SrcImages_CopyChain;
  data.SrcImages_Check = SrcImages_Check;
  StoreModuleHooks& store = Store_Hooks();
  store.SourceIndex_StoreSize = SrcTree_StoreSize;
  store.SrcImages_RebuildAll = SrcImages_RebuildAll;
}

void Sources_Stop() {
  DataHooks& data = Data_Hooks();
  data.SrcTree_Open = nullptr;
  data.Citation_FormatFootnote = nullptr;
  data.SrcImages_Count = nullptr;
  data.SrcImages_Free = nullptr;
  data.SrcImages_Put = nullptr;
  data.SrcImages_Copy = nullptr;
  data.SrcImages_Check = nullptr;
  StoreModuleHooks& store = Store_Hooks();
  store.SourceIndex_StoreSize = nullptr;
  store.SrcImages_RebuildAll = nullptr;
}

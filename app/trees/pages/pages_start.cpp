/*
 * Plugs the two book drivers into the tree layouts. The ancestor hooks share one table, so both
 * functions read it, change two entries and write it back; the descendant builder is a single
 * slot.
 */
#include "app/trees/pages/pages_start.h"

#include "app/trees/ancestor/anc_view.h"
#include "app/trees/pages/anc_book.h"
#include "app/trees/pages/desc_book.h"
#include "app/trees/descendant/desc_view_window.h"

void TreePages_Start() {
  AncLayoutHooks hooks = AncLayout_Hooks();
  hooks.build_book = AncBook_Build;
  hooks.needs_continuation = AncBook_NeedsContinuation;
  AncLayout_SetHooks(hooks);
  DescTreeView_SetBookBuilder(DescBook_BuildView);
}

void TreePages_Stop() {
  AncLayoutHooks hooks = AncLayout_Hooks();
  hooks.build_book = nullptr;
  hooks.needs_continuation = nullptr;
  AncLayout_SetHooks(hooks);
  DescTreeView_SetBookBuilder(nullptr);
}

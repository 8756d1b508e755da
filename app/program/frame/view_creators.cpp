#include "app/program/frame/view_creators.h"

#include <array>

#include "app/familypage/fpage.h"
#include "app/familypage/more_about.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_kinds.h"

namespace {

std::array<ViewCreateFn, kViewKindLimit> stand_ins{};

// The More About pages: the facts-style forms and the two notes pages.
bool is_facts_page(int kind) {
  return kind >= kViewKindIndividualFacts && kind <= kViewKindMarriageNotes;
}

ViewCreateFn stand_in(int kind) {
  return kind >= 0 && kind < kViewKindLimit ? stand_ins[static_cast<std::size_t>(kind)] : nullptr;
}

}  // namespace

HWND Frame_CreateView(const ViewCreateContext& context) {
  if (ViewCreateFn create = stand_in(context.kind)) return create(context);
  if (context.kind == kViewKindFamilyPage) return FamPage_CreateForSwitch(context);
  if (is_facts_page(context.kind)) return MoreAbout_CreateForSwitch(context);
  return View_CreateForSwitch(context);
}

bool Frame_CanCreateView(int kind) {
  if (stand_in(kind) != nullptr) return true;
  if (kind == kViewKindFamilyPage || is_facts_page(kind)) return true;
  return View_KindRoutines(kind) != nullptr;
}

void Frame_InitViewBlocks(FrameState& state) {
  // Closing a document makes the frame's record afresh over the same frame: the view records of
  // the document closed are freed first, or they would be lost.
  if (state.view_blocks != nullptr) View_FreeFrameRecords(state);
  View_InitFrameRecords(state);
  FamPage_FrameRecord(state);
  MoreAbout_FrameRecord(state);
}

void Frame_FreeViewBlocks(FrameState& state) {
  MoreAbout_FreeFrameRecord(state);
  FamPage_FreeFrameRecord(state);
  View_FreeFrameRecords(state);
}

void Frame_ViewReplacing(FrameState& state, int old_kind, int new_kind) {
  // Only a page that will be made keeps the buttons: a kind shown by a stand-in is no page.
  const bool page_made = is_facts_page(new_kind) && stand_in(new_kind) == nullptr;
  MoreAbout_ViewReplacing(state, old_kind, new_kind, page_made);
}

bool Tree_HasMovedBoxes(FrameState& state, int kind) {
  if (kind == kViewKindDescendantTree) {
    return DescTreeView_HasMovedBoxes(DescTreeView_RecordOf(View_FrameRecord(state, kind)));
  }
  if (kind == kViewKindAncestorTree || kind == kViewKindStandardPedigree) {
    return AncTree_HasMovedBoxes(AncTree_Record(View_FrameRecord(state, kind)), kind);
  }
  return false;
}

void Tree_ClearChanges(FrameState& state, int kind, bool current_box) {
  if (kind == kViewKindDescendantTree) {
    DescTreeView_ClearChanges(DescTreeView_RecordOf(View_FrameRecord(state, kind)));
  } else if (kind == kViewKindAncestorTree || kind == kViewKindStandardPedigree) {
    AncTree_ClearChanges(AncTree_Record(View_FrameRecord(state, kind)), current_box);
  }
}

void Frame_SetViewStandIn(int kind, ViewCreateFn create) {
  if (kind >= 0 && kind < kViewKindLimit) stand_ins[static_cast<std::size_t>(kind)] = create;
}

void Frame_ClearViewStandIns() { stand_ins.fill(nullptr); }

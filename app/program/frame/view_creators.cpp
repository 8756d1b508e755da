#include "app/program/frame/view_creators.h"

#include <array>
#include <cstdint>

#include "app/familypage/fpage.h"
#include "app/familypage/more_about.h"
#include "app/program/frame/cd_tree_mode.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/window.h"

namespace {

std::array<ViewCreateFn, kViewKindLimit> stand_ins{};

// The More About pages: the facts-style forms and the two notes pages.
bool is_facts_page(int kind) {
  return kind >= kViewKindIndividualFacts && kind <= kViewKindMarriageNotes;
}

ViewCreateFn stand_in(int kind) {
  return kind >= 0 && kind < kViewKindLimit ? stand_ins[static_cast<std::size_t>(kind)] : nullptr;
}

HWND create_view(const ViewCreateContext& context) {
  if (ViewCreateFn create = stand_in(context.kind)) return create(context);
  if (context.kind == kViewKindFamilyPage) return FamPage_CreateForSwitch(context);
  if (is_facts_page(context.kind)) return MoreAbout_CreateForSwitch(context);
  // The viewer shown from a tree of its CD: the tree goes, and the viewer is made again on the
  // CD it kept open.
  if (context.kind == kViewKindArchiveCdViewer && context.state != nullptr &&
      context.state->current.cd_tree_mode) {
    Frame_LeaveCdTreeForViewer(context.frame);
  }
  return View_CreateForSwitch(context);
}

// A new view tells the frame's search whether it shows the find dialog: the Family Page and the
// individual facts page show Find Individual, the scrapbook Find Picture/Object over its own
// scrapbook; every other view closes the search, so that no result names a record it hides.
void tell_search(const ViewCreateContext& context, HWND view) {
  FrameState* state = context.state;
  if (state == nullptr || view == nullptr) return;
  SearchContext* search = &state->search;
  FamilyFile* file = state->current.file;
  const int kind = context.kind;
  if (kind == kViewKindFamilyPage || kind == kViewKindIndividualFacts ||
      kind == kViewKindScrapbook) {
    std::uint32_t find_kind = kFindKindIndividual;
    if (kind == kViewKindScrapbook) {
      find_kind = kFindKindObject;
      const bool marriage = state->view_settings.scrapbook_for_marriage;
      FindDlg_SetScope(search, marriage ? 0 : state->current.current_ind,
                       marriage ? state->current.current_mrg : 0);
    }
    FindDlg_Open(search, view, file, kFindViewAllows, find_kind);
    RECT area{};
    GetWindowRect(context.frame, &area);
    FindDlg_Reposition(search, view, &area);
    return;
  }
  FindDlg_Open(search, view, file, kFindViewForbids, search->kind);
  FindDlg_Open(search, view, file, kFindClose, search->kind);
}

}  // namespace

HWND Frame_CreateView(const ViewCreateContext& context) {
  HWND view = create_view(context);
  tell_search(context, view);
  return view;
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

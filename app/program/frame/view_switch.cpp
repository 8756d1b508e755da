#include "app/program/frame/view_switch.h"

#include "app/familypage/fast_field_lists.h"
#include "app/kithseek/model/ks_model.h"
#include "app/kithseek/search/ks_search.h"
#include "app/kithseek/wizard/ks_wizard.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/frame/view_creators.h"
#include "app/program/internet/inet_menu.h"
#include "app/records/family_links.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/shell/accelerators.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/feature_switches.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/shell/services/shell_services.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/usage/usage.h"
#include "platform/win/focus.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr unsigned kViewUsageNames = 700000;

DWORD view_clock = 0;
bool view_clock_started = false;

bool is_individual_facts_page(int kind) {
  return kind >= kViewKindIndividualFacts && kind <= kViewKindLineage;
}
bool is_marriage_facts_page(int kind) {
  return kind == kViewKindMarriageFacts || kind == kViewKindMarriageNotes;
}

bool book_view_is_current(FrameState& state, int kind) {
  const auto& hooks = Shell_Hooks();
  return hooks.book_view_is_current != nullptr && hooks.book_view_is_current(state, kind);
}

bool is_privatized(FamilyFile* file) { return file != nullptr && Prefs_GetFlag4000(file) != 0; }

bool has_individuals(FamilyFile* file) { return file != nullptr && Ind_InUseCount(file) != 0; }

void enable_bars(FrameDoc& doc, bool enable) {
  Tbar_EnableAll(doc.tool_bar, enable ? 1 : 0);
  Tbar_EnableAll(doc.vtool_bar, enable ? 1 : 0);
}

// The bars after a switch: nothing to press without a view or in the slide show; a file without
// individuals offers only the Family Page, the Kithseek search and the online button; the
// Kithseek tips belong to the Family Page outside CD tree mode.
void update_tool_bars(FrameState& state, int view) {
  FrameDoc& doc = state.current;
  if (view == kViewKindNone || view == kViewKindSlideShow) {
    enable_bars(doc, false);
    return;
  }
  if (has_individuals(doc.file)) {
    enable_bars(doc, true);
    if (view != kViewKindFamilyPage || doc.cd_tree_mode) Tbar_EnableButton(doc.tool_bar, 361, 0);
    return;
  }
  Tbar_EnableAll(doc.tool_bar, 0);
  for (int command : {201, 219, 229}) Tbar_EnableButton(doc.tool_bar, command, 1);
}

// The start wizard of a file without individuals. True when the switch is over: the wizard
// ended with a search asked for (the frame has then run the search of the chosen method and
// switched to the Kithseek report view), or the frame went while the wizard or a box after it
// was up (the session ended: the file is closed and the frame's state gone with the window).
bool start_tree(HWND frame, FrameState& state) {
  constexpr unsigned kStringSearchStarts = 3154;
  constexpr int kLabelFamilyPageBitmap = 193;
  FrameDoc& doc = state.current;
  // Nothing typed could be stored in a file opened read-only.
  if (DB_IsReadOnly(doc.file)) return false;
  const int searching = KsWizard_Run(frame, doc.file, &doc);
  if (!IsWindow(frame)) return true;
  if (searching == 0) return false;
  enable_bars(doc, true);
  MsgBox_Custom(frame, String_Load(kStringSearchStarts), Gvx_GetAppName(),
                Label(kLabelFamilyPageBitmap));
  if (!IsWindow(frame)) return true;
  const StyleSet report = doc.file != nullptr ? Style_GetSet(doc.file, kKsSetReport) : 0;
  const int method =
      report != 0 && Style_GetValue(doc.file, report, 0, 0, kStyleKeyKsSearchOnline) != 0
          ? kKsMethodOnline
          : kKsMethodCd;
  // The wizard knows whom to search, the people just typed (the file had nobody before): their
  // search starts at once, without the include dialog and the estimate, and the report view
  // then opens on what it found.
  if (doc.file != nullptr) {
    KsSearch_Execute(frame, doc.file, method, kGroupEverybody,
                     KsSearch_Individuals(doc.file, kGroupEverybody));
  }
  Frame_SwitchView(frame, kViewKindKithseekReport, true, true, true, true, true);
  return true;
}

// Steps after the error frame of the switch: the new view for `kind` (which the steps may
// change), or none.
void switch_steps(HWND frame, FrameState& state, int& kind, bool update_bars, bool announce,
                  bool consult_book, bool suspend, bool history, bool old_book) {
  FrameDoc& doc = state.current;
  const bool new_book = book_view_is_current(state, kind);

  if (!(state.view == kViewKindFamilyPage && kind == kViewKindFamilyPage) && !new_book) {
    if (suspend && state.view_window != nullptr && doc.file != nullptr) {
      Window_SendMessage(state.view_window, kMsgViewSuspend, 0, 0);
    }
    // Views other than the Family Page, the archive CD and the Kithseek center, report and
    // journal (a new file's journal has its tasks before anybody is entered) need a current
    // individual.
    if (kind != kViewKindNone && kind != kViewKindFamilyPage && kind != kViewKindArchiveCdViewer &&
        kind != kViewKindKithseekCenter && kind != kViewKindKithseekReport &&
        kind != kViewKindResearchJournal && doc.current_ind == 0) {
      kind = doc.file != nullptr ? kViewKindFamilyPage : kViewKindNone;
    }
  }

  // The same view again: it may refresh itself, or the frame adopts its current individual.
  if (kind == state.view && kind != kViewKindNone && consult_book && state.view_window != nullptr) {
    if (Window_SendMessage(state.view_window, kMsgViewRefreshesItself, 0, 0) != 0) {
      Window_SendMessage(state.view_window, kMsgViewReload, 0, 0);
      if (state.focus_window != nullptr) PostMessage(state.focus_window, kMsgFocusRefresh, 1, 0);
      return;
    }
    if (state.view != kViewKindFamilyPage) {
      const auto ind = static_cast<std::uint32_t>(
          Window_SendMessage(state.view_window, kMsgViewSelectedInd, 0, 0));
      if (ind != 0 && ind != doc.current_ind) {
        doc.changed = true;
        doc.current_ind = ind;
        doc.current_mrg = doc.file != nullptr ? Ind_GetPreferredMarriage(doc.file, ind) : 0;
        Window_SendMessage(state.view_window, kMsgViewIndChanged, 0, 0);
        if (state.focus_window != nullptr) PostMessage(state.focus_window, kMsgFocusRefresh, 1, 0);
      }
    }
    if (old_book && new_book) return;
  }

  // The fast-fill lists catch up: what was added to them since the last switch is written.
  if (doc.file != nullptr) FastField_WriteChangedLists(doc.file);
  StatusBar_ClearAll(doc.status_bar, 0);
  if (kind != state.view) {
    Tbar_SetView(doc.tool_bar, kind);
    Tbar_SetView(doc.vtool_bar, kind);
    Tbar_SetViewChecked(doc.tool_bar, kind, 1);
  }

  state.prev_view = state.view;
  state.view = kViewKindNone;

  if (state.view_window != nullptr) {
    // Between two individual pages, or the two marriage pages, the pages keep their buttons.
    Frame_ViewReplacing(state, state.prev_view, kind);
    Window_Destroy(&state.view_window);
  }
  state.focus_window = nullptr;

  HWND created = nullptr;
  if (kind >= kViewKindFamilyPage && kind < kViewKindLimit) {
    if (kind == kViewKindFamilyPage && doc.file != nullptr && !has_individuals(doc.file)) {
      // A new empty file: the frame shows itself without a view first.
      enable_bars(doc, false);
      Frame_UpdateCaption(frame, "");
      InvalidateRect(frame, nullptr, TRUE);
      UpdateWindow(frame);
      SendMessage(frame, WM_COMMAND, 20, 0);
      // The start wizard; finished with a search asked for, the search runs and the Kithseek
      // report view takes the Family Page's place.
      if (start_tree(frame, state)) return;
    }
    {
      ViewCreateContext context{};
      context.frame = frame;
      context.state = &state;
      context.kind = kind;
      context.not_book_item = !new_book;
      context.editing_allowed =
          doc.file != nullptr && !DB_IsReadOnly(doc.file) && !is_privatized(doc.file) && !new_book;
      created = Frame_CreateView(context);
      // A box the new view showed may have seen the session end: the frame and its state are
      // gone.
      if (!IsWindow(frame)) return;
      state.view_window = created;
      if (created != nullptr && is_individual_facts_page(kind)) state.last_ind_page = kind;
      if (created != nullptr && is_marriage_facts_page(kind)) state.last_mrg_page = kind;
    }
  }

  if (history && !doc.cd_tree_mode && doc.current_ind != 0) {
    Frame_PushHistory(state, kind, new_book || kind == kViewKindBooksWindow);
  }

  state.view = static_cast<std::uint16_t>(created != nullptr ? kind : kViewKindNone);
  state.focus_window = created;
  if (created == nullptr) StatusBar_SetPanes(doc.status_bar, kStatusKeyAll, {100});
  if (update_bars) update_tool_bars(state, state.view);

  Frame_UpdateMenuTexts(frame);
  App_SelectAccelerators(state.view);

  if (Task_IsActive()) {
    if (created == nullptr) SetFocus(frame);
  } else if (kind != kViewKindNone && kind != kViewKindSlideShow && announce) {
    MsgBox_TaskComplete(frame);
  }

  Frame_UpdateCaption(frame, "");
  // A book item's view keeps the individual it was made for in the item.
  if (new_book && created != nullptr && Shell_Hooks().commands.BookView_SaveSelection != nullptr) {
    Shell_Hooks().commands.BookView_SaveSelection(state);
  }
  // The bars were enabled whole above: the new view's command words decide its buttons of the
  // vertical bar again.
  if (ViewState* view = created != nullptr ? View_GetState(created) : nullptr) {
    View_UpdateToolBar(view);
  }
  History_UpdateButtons(&doc);
}

}  // namespace

std::string Frame_ViewUsageName(int kind) {
  return String_Load(kViewUsageNames + static_cast<unsigned>(kind));
}

void Frame_RecordViewTime(int old_view, int) {
  const DWORD now = GetTickCount();
  if (view_clock_started && Aq_record_group_start("View Time(in min)") != 0) {
    Aq_record_group_add(Frame_ViewUsageName(old_view).c_str(),
                        std::to_string((now - view_clock) / 60000).c_str());
  }
  view_clock = now;
  view_clock_started = true;
}

int Frame_GetTreeSelection(FrameState* state, bool* has_selection, std::uint32_t* ind) {
  *has_selection = false;
  *ind = 0;
  const int view = state->view;
  if (view != kViewKindAncestorTree && view != kViewKindDescendantTree &&
      view != kViewKindStandardPedigree) {
    return 0;
  }
  // The tree views answer with the individual of their selected box (0: none).
  if (state->view_window != nullptr && !book_view_is_current(*state, view)) {
    *ind = static_cast<std::uint32_t>(
        Window_SendMessage(state->view_window, kMsgViewSelectedInd, 0, 0));
    *has_selection = *ind != 0;
  }
  return 1;
}

void Frame_PushHistory(FrameState& state, int kind, bool book_place) {
  HistoryEntry entry;
  entry.kind = static_cast<std::uint16_t>(kind);
  entry.ind = state.current.current_ind;
  entry.mrg = state.current.current_mrg;
  const auto item_of = Shell_Hooks().commands.BookView_CurrentItem;
  if (book_place && item_of != nullptr && item_of(state, kind, &entry.book, &entry.item)) {
    const auto record = Shell_Hooks().commands.Book_GetItemRecord;
    if (entry.item != kHistoryNoItem && record != nullptr && state.current.file != nullptr) {
      entry.settings = record(state.current.file, entry.book, entry.item);
    }
  } else {
    entry.book = 0;
    entry.item = kHistoryNoItem;
  }
  History_Push(&state.current, entry);
}

bool Frame_ViewKindBuilt(int kind) {
  if (kind == kViewKindNone) return true;
  if (kind < kViewKindFamilyPage || kind >= kViewKindLimit) return false;
  return Frame_CanCreateView(kind);
}

void Frame_SwitchView(HWND frame, int kind, bool update_bars, bool announce, bool consult_book,
                      bool suspend, bool history) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr) return;
  // Destroying the view shown for one that cannot be made would leave the user nowhere.
  if (!Frame_ViewKindBuilt(kind)) return;
  Aq_record_event("View", Frame_ViewUsageName(state->view).c_str());
  Frame_RecordViewTime(state->view, kind);

  const bool old_book = book_view_is_current(*state, state->view);
  if (old_book) state->current.changed = true;
  bool has_selection = false;
  std::uint32_t selected = 0;
  Frame_GetTreeSelection(state, &has_selection, &selected);
  if (consult_book && Shell_Hooks().book_view_prepare_switch != nullptr &&
      Shell_Hooks().book_view_prepare_switch(*state, kind, has_selection, selected) == 0) {
    return;
  }

  for (;;) {
    ErrorFrame error_frame;
    const ErrorCode code = error_frame.Run([&] {
      switch_steps(frame, *state, kind, update_bars, announce, consult_book, suspend, history,
                   old_book);
    });
    if (code == 0) return;
    if (kind == kViewKindNone || ErrorLevel(code) >= 5) ErrorLongJmp(code);
    // A view that failed falls back to the Family Page, the Family Page to no view.
    ErrorClear();
    kind = kind == kViewKindFamilyPage ? kViewKindNone : kViewKindFamilyPage;
  }
}

void Frame_Refresh(HWND frame, int kind, bool update_bars, bool announce, bool consult_book) {
  Frame_SwitchView(frame, kind, update_bars, announce, consult_book, false, true);
}

void Frame_RefreshAll(HWND frame) {
  Frame_SwitchView(frame, kViewKindNone, true, false, false, true, false);
}

std::vector<MenuTextChange> Frame_MenuTextsFor(int v, bool cd) {
  const auto u = static_cast<unsigned>(v);
  std::vector<MenuTextChange> changes = {
      {104, false, 288 + u},   {106, false, 352 + u},  {kPopupExportView, true, 416 + u},
      {107, false, 480 + u},   {125, false, 544 + u},  {135, false, 608 + u},
      {310, false, 672 + u},   {295, false, 736 + u},  {290, false, 800 + u},
      {309, false, 928 + u},   {312, false, 864 + u},  {313, false, 992 + u},
      {254, false, 1056 + u},  {293, false, 1120 + u}, {233, false, 15800 + u},
      {425, false, 15864 + u}, {234, false, 1771},     {126, false, v == 52 ? 1777u : 1778u},
  };
  for (int id = 200; id <= 207; ++id) {
    changes.push_back({id, false, static_cast<unsigned>((cd ? 1746 : 1731) + (id - 200))});
  }
  const struct {
    int id;
    unsigned off;
    unsigned on;
  } by_cd[] = {
      {209, 1740, 1755}, {246, 1819, 1820}, {218, 1741, 1756}, {219, 1742, 1757}, {238, 1775, 1776},
      {210, 1743, 1743}, {211, 1744, 1759}, {216, 1786, 1788}, {133, 1787, 1789}, {258, 1766, 1767},
      {419, 1827, 1828}, {420, 1848, 1849}, {421, 1850, 1851}, {422, 1852, 1853}, {423, 1854, 1855},
  };
  for (const auto& c : by_cd) changes.push_back({c.id, false, cd ? c.on : c.off});
  return changes;
}

void Frame_UpdateMenuTexts(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  HMENU menu = GetMenu(frame);
  if (state == nullptr || menu == nullptr) return;
  const bool no_report = Feature_IsOff(kSwitchGenealogyReport);
  const bool no_map = Feature_IsOff(kSwitchMap);
  for (const MenuTextChange& c : Frame_MenuTextsFor(state->view, state->current.cd_tree_mode)) {
    if ((c.id == 211 && no_report) || (c.id == 420 && no_map)) continue;
    // A text the string library does not hold leaves the item as it is, never blank.
    const char* text = String_Load(c.string_id);
    if (text[0] == 0) continue;
    if (c.popup) {
      Menu_SetPopupText(menu, c.id, text);
    } else {
      Menu_SetItemText(menu, c.id, text);
    }
  }
  if (no_report) Menu_DeleteItem(menu, 211, MF_BYCOMMAND);
  if (no_map) {
    for (int id : {420, 315, 316, 139}) Menu_DeleteItem(menu, static_cast<UINT>(id), MF_BYCOMMAND);
  } else {
    Menu_Modify(menu, 316, MF_BYCOMMAND | MF_SEPARATOR, 316, nullptr);
  }
  InetMenu_SetView(state->view);
  DrawMenuBar(frame);
}

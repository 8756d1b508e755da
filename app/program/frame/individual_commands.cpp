/*
 * Carries out the frame commands that change the shown individual, act on selected ones, or open,
 * save and close book items. Frame_RunIndividualCommand picks a helper by command id, and the
 * helpers work on the one FrameState: its current document, view kind and view window. They talk
 * to the view by messages, to the books through hooks that may be null, and change the shown view
 * through switch_to, Frame_SwitchView or Frame_GoToRecord. A view with something to save is asked
 * first, by leave_check or a tree save offer, and a refusal ends the command before the view
 * changes. Error frames around the merge and the book work turn raised errors into codes.
 */
#include "app/program/frame/individual_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "app/exchange/merge/file_merge.h"
#include "app/familypage/ind_ndx.h"
#include "app/familypage/mfc_services.h"
#include "app/familypage/more_about.h"
#include "app/names/style_access.h"
#include "app/program/frame/cd_tree_mode.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/window/view_kinds.h"
#include "platform/usage/usage.h"
#include "platform/win/cursor.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

// Most of these are matched in Frame_RunIndividualCommand. 201 and 410 are not handled there:
// helpers send them back to the frame as WM_COMMAND, to show the Family Page and to refresh the
// books.
constexpr int kCmdIndex = 200;
constexpr int kCmdFamilyPage = 201;
constexpr int kCmdSaveView = 233;
constexpr int kCmdEditSavedView = 234;
constexpr int kCmdCloseBookItem = 235;
constexpr int kCmdDeleteSelected = 254;
constexpr int kCmdMerge = 258;
constexpr int kCmdBooksRefresh = 410;
constexpr int kCmdSaveCustomView = 425;
constexpr int kCmdForward = 436;
constexpr int kCmdBack = 437;
constexpr int kCmdFactsCard = 656;

constexpr unsigned kMsgDeleteRefused = 239;
constexpr unsigned kMsgDeleteConfirm = 238;
constexpr unsigned kMsgShowInTree = 6701;
constexpr unsigned kMsgShowOnFamilyPage = 6702;
constexpr unsigned kMsgMergeBackupFirst = 16210;
constexpr unsigned kMsgMergeNow = 16213;
constexpr unsigned kMsgBookFull = 4503;
constexpr unsigned kMsgReadOnlyView = 5187;
// Base of the view names: the name of view kind k is string 1248 + k, which is how the map's name
// is loaded below.
constexpr unsigned kViewNames = 1248;

// Sent with 1 in wparam and the individual's number in lparam.
constexpr UINT kMsgViewShowInd = 2033;
// The error code taken as a cancelled book action. edit_saved_view clears it, and Frame_GoToRecord
// does so when go_home is set; other codes are raised again in both.
constexpr std::int32_t kErrBookCancel = 101;
// Compared with >=, so a book outline that already holds 512 entries refuses the next one.
constexpr std::uint32_t kMaxOutlineEntries = 512;
constexpr int kStyleSetBooks = 35;
// A book's own place, with no item (the Books window's current book).
constexpr std::uint16_t kNoBookItem = 0xFFFF;

bool one_of(int value, std::initializer_list<int> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

const ShellHooks& shell() { return Shell_Hooks(); }
const ShellCommandHooks& hooks() { return Shell_Hooks().commands; }

bool is_box_tree(int kind) {
  return kind == kViewKindAncestorTree || kind == kViewKindDescendantTree ||
         kind == kViewKindStandardPedigree;
}
bool is_chart(int kind) {
  return one_of(kind,
                {kViewKindAncestorTree, kViewKindDescendantTree, kViewKindOutlineDescendantTree,
                 kViewKindFanAncestorChart, kViewKindFanDescendantChart, kViewKindFanHourglassChart,
                 kViewKindBoxGrid, kViewKindHourglassTree, kViewKindVerticalAncestorTree,
                 kViewKindAllInOneTree, kViewKindStandardPedigree});
}

// A missing hook means that no view is a book item. leave_check below takes the opposite default:
// without its hook, leaving is allowed.
bool book_item_view(FrameState& state) {
  return shell().book_view_is_current != nullptr && shell().book_view_is_current(state, state.view);
}

bool leave_check(FrameState& state) {
  return shell().book_leave_check == nullptr || shell().book_leave_check(state);
}

bool read_only(FrameState& state) {
  return state.current.file != nullptr && DB_IsReadOnly(state.current.file);
}

// Gives 0 without a view window as well as when the view reports no selection, so a caller needs
// one test before it falls back to the current individual.
std::uint32_t view_selection(FrameState& state) {
  if (state.view_window == nullptr) return 0;
  return static_cast<std::uint32_t>(
      Window_SendMessage(state.view_window, kMsgViewSelectedInd, 0, 0));
}

// Reads state.view_window at the moment of the call and returns after the view has handled the
// message. Code that needs the view's work done, such as its marks set, has to use this and not
// post_view.
void send_view(FrameState& state, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  if (state.view_window != nullptr) Window_SendMessage(state.view_window, message, wparam, lparam);
}

// Queues the message, so the view handles it after the running command has gone back to the
// message loop.
void post_view(FrameState& state, UINT message) {
  if (state.view_window != nullptr) PostMessage(state.view_window, message, 0, 0);
}

// Of the switch's flags only history varies here. Pass false when the change should not become a
// new place for Back and Forward.
void switch_to(HWND frame, int kind, bool history) {
  Frame_SwitchView(frame, kind, true, true, true, true, history);
}

// Empties the stored position lists of the view's settings (a view without settings has none).
void reset_box_positions(FrameState& state, std::initializer_list<int> tree_kinds) {
  FamilyFile* file = state.current.file;
  const std::uint16_t set_index = View_KindToStyleSet(state.view);
  if (file == nullptr || set_index == 0) return;
  const StyleSet set = Style_GetSet(file, set_index);
  for (int tree_kind : tree_kinds) {
    BoxPos_Reset(file, set, static_cast<std::uint16_t>(tree_kind));
  }
}

// The offer of a box tree's unsaved layout as a saved view, without the book item case.
int offer_tree_save(FrameState& state) {
  bool has_selection = false;
  std::uint32_t selected = 0;
  Frame_GetTreeSelection(&state, &has_selection, &selected);
  if (!has_selection || !Frame_TreeHasChanges(state)) return 0;
  // A book item gets no offer here. step_history has already run leave_check by this point, and
  // edit_saved_view does not ask for the offer in a book item view.
  if (book_item_view(state)) return 1;
  if (hooks().BookView_OfferSave == nullptr) return 0;
  // The hook answers 0 for a refusal, which becomes -1 here because 0 already means that nothing
  // was offered.
  if (hooks().BookView_OfferSave(state, state.view, state.current.cd_tree_mode) == 0) return -1;
  // Reached only after an accepted offer, so a refusal keeps the stored positions. The commit
  // comes after the reset and so takes in the emptied lists.
  reset_box_positions(state, {2, 3});
  if (state.current.file != nullptr) DB_Commit(state.current.file);
  return 1;
}

void clear_tree_changes(FrameState& state, bool current_box) {
  Tree_ClearChanges(state, state.view, current_box);
}

// ---- Index of Individuals (200).

void index_of_individuals(HWND frame, FrameState& state) {
  if (state.current.file == nullptr) return;
  FrameDoc& doc = state.current;
  const std::uint32_t ind = doc.current_ind;
  const std::uint32_t mrg = doc.current_mrg;
  const int view = state.view;
  if (view != kViewKindIndividualFacts && view != kViewKindMarriageFacts)
    send_view(state, kMsgViewSuspend);
  // The choice is written into the current document; the place is recorded below.
  int answer = IndNdx_FrameBox(
      &doc,
      one_of(view, {kViewKindFamilyGroupSheet, kViewKindMarriageFacts, kViewKindMarriageNotes}),
      view == kViewKindFamilyGroupSheet);
  // With the Family Page already shown there is nothing to switch to, so answer 1 is handled as 2
  // and the page is reloaded in place.
  if (answer == 1 && view == kViewKindFamilyPage) answer = 2;
  if (answer == 2) {
    Cursor_Set(LoadCursor(nullptr, IDC_WAIT));
    doc.changed = true;
    // When the newly chosen individual has no marriages, scrapbook_mode cannot stay false. It is
    // set before the reload message so that the view reloads with the new mode.
    if (view == kViewKindScrapbook && !state.view_settings.scrapbook_mode &&
        Ind_GetMarriageCount(doc.file, doc.current_ind) == 0) {
      state.view_settings.scrapbook_mode = true;
    }
    // A view that returns 0 to the reload message is told instead that its individual changed. A
    // nonzero return means the second message is not needed.
    if (state.view_window != nullptr &&
        Window_SendMessage(state.view_window, kMsgViewReload, 0, 0) == 0) {
      send_view(state, kMsgViewIndChanged);
    }
    if (state.focus_window != nullptr) PostMessage(state.focus_window, kMsgFocusRefresh, 1, 0);
    // Views that are lists or reports of the whole file are no place of their own.
    if (!doc.cd_tree_mode &&
        !one_of(view,
                {kViewKindCalendar, kViewKindCustomListReport, kViewKindDataErrorsReport,
                 kViewKindMedicalReport, kViewKindAddressReport, kViewKindBirthdaysReport,
                 kViewKindMarriageReport, kViewKindParentageReport, kViewKindDocumentedEventsReport,
                 kViewKindBibliographyReport, kViewKindAlternateFactsReport, kViewKindBookIndex,
                 kViewKindBookContents, kViewKindKithseekReport, kViewKindTimeline, kViewKindMap,
                 kViewKindKithseekCenter, kViewKindResearchJournal})) {
      Frame_PushHistory(state, view, true);
    }
    // Runs for the list and report views too, where no place was pushed, since the document has
    // still moved to another individual.
    History_UpdateButtons(&doc);
    Cursor_Restore();
  } else if (answer == 1) {
    doc.changed = true;
    // The choice is already in the document and marked as changed, so the Family Page opens on it.
    // SendMessage returns after the command has been handled.
    SendMessage(frame, WM_COMMAND, kCmdFamilyPage, 0);
  } else {
    // The picker works directly on the document, so both numbers are put back together; restoring
    // one alone could pair an individual with another's marriage.
    doc.current_ind = ind;
    doc.current_mrg = mrg;
  }
}

// ---- Individual Facts Card (656).

// After OK: whether the view already shows the individual, else the offer to show it.
void facts_card_follow_up(HWND frame, FrameState& state, std::uint32_t ind) {
  FrameDoc& doc = state.current;
  FamilyFile* file = doc.file;
  const int view = state.view;
  send_view(state, kMsgViewIndChanged);
  send_view(state, kMsgViewRebuild);
  // Marks left from earlier work would count as shown, so they are cleared first. The marking is
  // sent, not posted, because the flag is read right after it.
  Ind_ClearAllMarks(file);
  send_view(state, kMsgViewMarkShown, IND_TEMP_1);
  // An individual that is no longer live after the dialog cannot be shown, and a marked one
  // already is; neither needs the offer.
  if (!Ind_IsLive(file, ind) || Ind_GetFlag(file, ind, IND_TEMP_1) != 0) return;
  const std::string name = Ind_FormatName(file, ind, 0, 0, 1, 0);
  if (view == kViewKindFamilyPage) {
    const std::uint32_t mrg = doc.current_mrg;
    // The page counts as showing the current individual, the spouse in the current marriage and
    // that marriage's children. With marriage 0 the spouse and child lookups are skipped.
    const bool on_page = ind == doc.current_ind ||
                         (mrg != 0 && (Mrg_GetSpouseOf(file, doc.current_ind, mrg) == ind ||
                                       Mrg_FindChild(file, mrg, ind) != 0));
    if (on_page) return;
    send_view(state, kMsgViewShowInd, 1, static_cast<LPARAM>(ind));
    post_view(state, kMsgViewRebuild);
    return;
  }
  if (is_chart(view)) {
    if (MsgBox_StringId(frame, kMsgShowInTree, MB_YESNO | MB_ICONQUESTION, name) != IDYES) return;
    // The target is the view itself, so a tree with a changed layout may first offer to save it.
    // An answer of 0 returns before the document is touched, and the chart keeps its individual.
    if (Frame_LeaveView(state, frame, view) == 0) return;
    doc.current_ind = ind;
    // The marriage has to change with the individual: the old one may not belong to the new
    // person.
    doc.current_mrg = Ind_GetPreferredMarriage(file, ind);
    doc.changed = true;
    switch_to(frame, view, true);
    return;
  }
  // These views show the details of the current individual, so when that is the one just edited no
  // question is needed.
  if (one_of(view, {kViewKindIndividualFacts, kViewKindAddress, kViewKindMedical, kViewKindLineage,
                    kViewKindMarriageFacts}) &&
      ind == doc.current_ind)
    return;
  if (MsgBox_StringId(frame, kMsgShowOnFamilyPage, MB_YESNO | MB_ICONQUESTION, name) != IDYES) {
    return;
  }
  // The switch has to come first: send_view looks up the view window when called, and the
  // individual is meant for the Family Page's window, not the one being left.
  switch_to(frame, kViewKindFamilyPage, true);
  send_view(state, kMsgViewShowInd, 1, static_cast<LPARAM>(ind));
  post_view(state, kMsgViewRebuild);
}

// Opens the dialog on the view's selected individual, or on the current one when nothing is
// selected. The dialog gets both numbers by address, so the follow-up uses the values it leaves
// there and not the ones chosen here.
void facts_card(HWND frame, FrameState& state) {
  FrameDoc& doc = state.current;
  if (doc.file == nullptr) return;
  std::uint32_t ind = view_selection(state);
  if (ind == 0) ind = doc.current_ind;
  if (ind == 0 || !Ind_IsLive(doc.file, ind)) return;
  const int view = state.view;
  // The range test relies on the view kinds from individual facts to marriage notes having
  // consecutive ids.
  if (view == kViewKindFamilyPage ||
      (view >= kViewKindIndividualFacts && view <= kViewKindMarriageNotes))
    send_view(state, kMsgViewSuspend);
  std::uint32_t mrg = Ind_GetPreferredMarriage(doc.file, ind);
  // The argument after the two numbers is true for a read-only file and also for a shown CD tree,
  // whatever that file's own state.
  const int answer = MfcSvc_DataEntryDialog(frame, doc.file, &ind, &mrg,
                                            read_only(state) || doc.cd_tree_mode, &doc);
  if (view == kViewKindIndividualFacts || view == kViewKindMarriageFacts)
    MoreAbout_MarkResort(state);
  // 0 follows up on the edited individual, 1 just refreshes the present view, and 2 goes to the
  // Family Page with the individual. Other answers leave the view alone.
  switch (answer) {
    case 0:
      facts_card_follow_up(frame, state, ind);
      return;
    case 1:
      send_view(state, kMsgViewIndChanged);
      post_view(state, kMsgViewRebuild);
      return;
    case 2:
      switch_to(frame, kViewKindFamilyPage, true);
      send_view(state, kMsgViewShowInd, 1, static_cast<LPARAM>(ind));
      return;
    default:
      return;
  }
}

// ---- Delete Selected Individuals (254).

void delete_selected(HWND frame, FrameState& state) {
  FrameDoc& doc = state.current;
  FamilyFile* file = doc.file;
  if (file == nullptr || state.view_window == nullptr) return;
  Ind_ClearAllMarks(file);
  send_view(state, kMsgViewMarkShown, IND_TEMP_1);
  const std::uint32_t marked = DB_GetSlotValue(file);
  if (marked == 0) return;
  // The file may not be emptied this way: with 12 individuals in use, 12 marked are refused, while
  // 11 go on to the question.
  if (marked >= Ind_InUseCount(file)) {
    MsgBox_StringId(frame, kMsgDeleteRefused, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // No is the default button, so pressing Enter at once deletes nothing.
  if (MsgBox_StringId(frame, kMsgDeleteConfirm, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
      IDYES) {
    return;
  }
  doc.saved_ind = doc.current_ind;
  doc.saved_mrg = doc.current_mrg;
  // The undo step is opened after the last early return, so a refused or declined command leaves
  // no empty step behind. It has to stand before the changes it is to cover.
  Undo_Begin(file, kUndoOpChangeIndividuals);
  send_view(state, kMsgViewSuspend);
  // The hook gets only the file and finds its individuals by their marks, so it has to run before
  // Ind_DeleteFlagged removes them.
  if (state.view == kViewKindCustomListReport && hooks().Group_RemoveMarkedFromCommon != nullptr &&
      Style_GetValue(file, Style_GetSet(file, View_KindToStyleSet(state.view)), 0, 0,
                     kStyleKeyGroup) == 2) {
    hooks().Group_RemoveMarkedFromCommon(file);
  }
  Ind_DeleteFlagged(file, static_cast<SearchContext*>(doc.search_context), IND_TEMP_1);
  doc.changed = true;
  reset_box_positions(state, {2, 3});
  // The view shows what is left.
  post_view(state, kMsgViewRebuild);
}

// ---- Merge (258).

void merge(HWND frame, FrameState& state) {
  FrameDoc& doc = state.current;
  if (doc.file == nullptr) return;
  // Declining the backup goes on to the merge. Accepting it and getting 0 back from
  // Frame_RunBackup ends the command, so a merge does not follow a backup that was asked for but
  // not made.
  if (MsgBox_StringId(frame, kMsgMergeBackupFirst, MB_YESNO | MB_ICONQUESTION) == IDYES &&
      Frame_RunBackup(frame, state) == 0) {
    return;
  }
  if (MsgBox_StringId(frame, kMsgMergeNow, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  send_view(state, kMsgViewSuspend);
  ErrorFrame error_frame;
  const ErrorCode code = error_frame.Run([&] {
    if (doc.cd_tree_mode) {
      // The shown tree's file is merged into the user's file (it is closed first: a file open
      // here cannot be opened again), then the viewer shows its CD again.
      std::string tree;
      // The view is switched to none before the tree is left, so that no view is still working on
      // the file that gets closed. History is off, as this empty state is no place to come back
      // to.
      Frame_SwitchView(frame, kViewKindNone, true, true, true, true, false);
      Frame_LeaveCdTreeKeeping(frame, &tree);
      // A second error frame, so that a merge that fails still comes back here and the tree's file
      // is removed. state.current.file is read inside it, after leaving the tree, when it is the
      // user's file.
      ErrorFrame merge_frame;
      const ErrorCode merged = merge_frame.Run(
          [&] { Merge_FileInto(frame, &state.current, state.current.file, tree.c_str(), 0); });
      ::chmod(tree.c_str(), 0600);
      ::unlink(tree.c_str());
      // Raised again only once the tree's file is gone. The outer frame catches it, and the switch
      // back to the CD viewer below is skipped.
      if (merged != 0) ErrorLongJmp(merged);
      Frame_SwitchView(frame, kViewKindArchiveCdViewer, true, true, false, true, true);
      return;
    }
    Merge_FileInto(frame, &doc, doc.file, nullptr, 0);
  });
  // The error ends here and is not passed to the caller, unlike in edit_saved_view, which raises
  // what it does not expect again.
  if (code != 0) ErrorClear();
}

// ---- Forward and Back (436, 437).

void step_history(HWND frame, FrameState& state, bool forward) {
  FrameDoc& doc = state.current;
  if (!leave_check(state)) return;
  // Both questions come before the history is moved, so a refusal leaves the current place as it
  // was.
  const int offer = Frame_OfferTreeSave(frame);
  if (offer < 0) return;
  if (offer > 0) clear_tree_changes(state, false);
  const HistoryEntry entry = forward ? History_Forward(&doc) : History_Back(&doc);
  if (entry.kind == kHistoryNoPlace) return;
  // Noted before the switch because state.view changes with it. In the two facts views the
  // selection is set after the switch, in the others before it.
  const bool facts_view =
      state.view == kViewKindIndividualFacts || state.view == kViewKindMarriageFacts;
  if (!facts_view) Frame_SetSelection(frame, entry.ind, entry.mrg);
  if (entry.kind == kHistoryBooksView) {
    // A place in the Books window carries its book. It is written as the current book in the books
    // settings before the window is shown.
    if (doc.file != nullptr) {
      Style_SetValue(doc.file, Style_GetSet(doc.file, kStyleSetBooks), 0, 0, kStyleKeyCurrentBook,
                     entry.book, 0);
    }
    Frame_SwitchView(frame, kViewKindBooksWindow, true, true, true, true, false);
  } else if (entry.book != 0) {
    Frame_GoToRecord(frame, doc.file, entry.book, entry.item, true, false);
  } else {
    if (entry.kind == kViewKindFamilyPage) doc.changed = true;
    Frame_SwitchView(frame, entry.kind, true, true, true, true, false);
  }
  if (facts_view) Frame_SetSelection(frame, entry.ind, entry.mrg);
  History_UpdateButtons(&doc);
}

// ---- Book item and saved view commands (233, 425, 234, 235).

void save_view(HWND frame, FrameState& state, int id) {
  FrameDoc& doc = state.current;
  FamilyFile* file = doc.file;
  const ShellCommandHooks& h = hooks();
  if (file == nullptr || h.Book_SaveViewDialog == nullptr) return;
  const bool item_view = book_item_view(state);
  if (item_view && id == kCmdSaveView) {
    if (h.BookView_SaveSelection != nullptr) h.BookView_SaveSelection(state);
    return;
  }
  // Checked before the dialog, so that the user does not fill it in for a book that has no room.
  if (h.Book_GetOutlineCount != nullptr && h.Book_GetOutlineCount(file, 0) >= kMaxOutlineEntries) {
    MsgBox_StringId(frame, kMsgBookFull, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  Aq_record_event("Books->Create Custom Book It", "");
  // Carries data both ways: the fields set here are the dialog's input, and the book, item, result
  // and cancelled values read below are its answer.
  SaveViewRequest request;
  request.file = file;
  request.individual = doc.current_ind;
  if (id == kCmdSaveCustomView) {
    request.custom = true;
    request.book_item_view = item_view;
    if (h.BookView_CurrentItem != nullptr &&
        h.BookView_CurrentItem(state, state.view, &request.book, &request.item)) {
      request.item_kind = state.view;
    }
  }
  h.Book_SaveViewDialog(frame, request);
  // A book item keeps its positions, and so does a cancelled save; the refresh of the books is
  // sent in either case.
  if (!item_view && !request.cancelled) reset_box_positions(state, {2, 3});
  SendMessage(frame, WM_COMMAND, kCmdBooksRefresh, 0);
  if (request.result == 1 || request.cancelled) return;
  Frame_GoToRecord(frame, file, request.book, request.item, true, true);
}

// Runs the edit dialog and, if the user picked an item to go to, lets the present view save itself
// and opens that item. The returns inside the lambda leave only the lambda and give code 0.
void edit_saved_view(HWND frame, FrameState& state) {
  FrameDoc& doc = state.current;
  FamilyFile* file = doc.file;
  const ShellCommandHooks& h = hooks();
  if (file == nullptr || h.Book_EditSavedViewDialog == nullptr) return;
  ErrorFrame error_frame;
  const ErrorCode code = error_frame.Run([&] {
    SaveViewRequest request;
    request.file = file;
    request.individual = doc.current_ind;
    if (h.BookView_CurrentItem != nullptr &&
        h.BookView_CurrentItem(state, state.view, &request.book, &request.item)) {
      request.item_kind = state.view;
    }
    h.Book_EditSavedViewDialog(frame, request);
    SendMessage(frame, WM_COMMAND, kCmdBooksRefresh, 0);
    if (read_only(state) && request.item_kind == kViewKindMap) {
      MsgBox_StringId(frame, kMsgReadOnlyView, MB_OK | MB_ICONEXCLAMATION,
                      String_Load(kViewNames + kViewKindMap));
      return;
    }
    // The same view kind is shown again without a history entry, since only its content changed,
    // and the hook then updates the item from the redrawn view.
    if (request.changed) {
      switch_to(frame, state.view, false);
      if (h.BookView_UpdateItem != nullptr) h.BookView_UpdateItem(state);
    }
    if (request.result == 1 || request.cancelled || request.book == 0) return;
    std::uint32_t ind = 0, mrg = 0;
    // A chosen item is opened only after its individual has been validated; without the hook the
    // command stops here.
    if (h.BookView_ValidateIndividual == nullptr ||
        !h.BookView_ValidateIndividual(frame, file, request.book, request.item, &ind, &mrg)) {
      return;
    }
    // A plain box tree gets the saved view offer, while a book item view is left to leave_check
    // below, so the user is not asked twice about one layout.
    if (is_box_tree(state.view) && !book_item_view(state)) {
      const int offer = Frame_OfferTreeSave(frame);
      if (offer < 0) return;
      if (offer > 0) {
        clear_tree_changes(state, state.view != kViewKindDescendantTree);
        reset_box_positions(state, {0});
      }
    }
    if (!leave_check(state)) return;
    // Read before Frame_GoToRecord changes the view, because the event name depends on the view
    // being left.
    const bool item_view = book_item_view(state);
    Frame_GoToRecord(frame, file, request.book, request.item, true, true);
    Aq_record_event(item_view ? "Books->Edit Cust Book Item" : "Books->Edit Book View", "");
  });
  if (code == kErrBookCancel) {
    ErrorClear();
  } else if (code != 0) {
    ErrorLongJmp(code);
  }
}

// Ends the work on the book item and shows the same view kind again as an ordinary place. The hook
// starts from the current individual and marriage and may replace them; both go back into the
// document before the view is rebuilt.
void close_book_item(HWND frame, FrameState& state) {
  FrameDoc& doc = state.current;
  const ShellCommandHooks& h = hooks();
  if (doc.file == nullptr || h.BookView_CloseItem == nullptr) return;
  const bool item_view = book_item_view(state);
  if (!leave_check(state)) return;
  std::uint32_t ind = doc.current_ind, mrg = doc.current_mrg;
  h.BookView_CloseItem(state, &ind, &mrg);
  doc.current_ind = ind;
  doc.current_mrg = mrg;
  doc.changed = true;
  switch_to(frame, state.view, true);
  Aq_record_event(item_view ? "Books->Leave Cust Book Item" : "Books->Leave Book View", "");
}

}  // namespace

bool Frame_TreeHasChanges(FrameState& state) {
  return is_box_tree(state.view) && Tree_HasMovedBoxes(state, state.view);
}

// A frame without state gives 0, the same as nothing to offer, so callers go on.
int Frame_OfferTreeSave(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  return state != nullptr ? offer_tree_save(*state) : 0;
}

// Three cases: a book item view answers through leave_check, a changed box tree through the save
// offer, and any other view may simply go. The first two switch to the target even if it is the
// same kind; the last does so only when the target differs.
int Frame_LeaveView(FrameState& state, HWND frame, int target) {
  if (book_item_view(state)) {
    const bool ok = leave_check(state);
    if (ok) switch_to(frame, target, true);
    return ok ? 1 : 0;
  }
  bool has_selection = false;
  std::uint32_t selected = 0;
  Frame_GetTreeSelection(&state, &has_selection, &selected);
  if (has_selection && Frame_TreeHasChanges(state) && hooks().BookView_OfferSave != nullptr) {
    const int answer = hooks().BookView_OfferSave(state, state.view, state.current.cd_tree_mode);
    // The hook's own answer is returned, so 0 means stay. The change flags are cleared before the
    // switch, or the tree would still count as changed.
    if (answer != 0) {
      clear_tree_changes(state, true);
      switch_to(frame, target, true);
    }
    return answer;
  }
  if (target != state.view) switch_to(frame, target, true);
  return 1;
}

// Opens the item in the books first and then shows the view kind it needs. An error on the way
// skips the history entry, so a place that failed to open is not recorded.
void Frame_GoToRecord(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t item,
                      bool go_home, bool push) {
  FrameState* state = Frame_GetState(frame);
  const ShellCommandHooks& h = hooks();
  if (state == nullptr || file == nullptr || h.BookItem_ViewKind == nullptr ||
      h.BookView_Open == nullptr) {
    return;
  }
  const int kind = h.BookItem_ViewKind(file, book, item);
  ErrorFrame error_frame;
  const ErrorCode code = error_frame.Run([&] {
    if (DB_IsReadOnly(file) && kind == kViewKindMap) {
      MsgBox_StringId(frame, kMsgReadOnlyView, MB_OK | MB_ICONEXCLAMATION,
                      String_Load(kViewNames + kViewKindMap));
      return;
    }
    // Has to come before the switch, so that the new view finds its item. The text editor is
    // opened by a hook of its own in place of the frame's switch.
    h.BookView_Open(frame, file, book, item);
    if (kind == kViewKindTextEditor) {
      if (h.TextView_Open != nullptr) h.TextView_Open(frame, file, book, item);
    } else {
      Frame_SwitchView(frame, kind, true, true, false, true, false);
    }
    if (push) {
      HistoryEntry entry;
      entry.kind = static_cast<std::uint16_t>(kind);
      // Taken after opening, so the entry holds the individual and marriage current then and not
      // those of the view that was left.
      entry.ind = state->current.current_ind;
      entry.mrg = state->current.current_mrg;
      entry.book = book;
      entry.item = item;
      if (h.Book_GetItemRecord != nullptr) entry.settings = h.Book_GetItemRecord(file, book, item);
      History_Push(&state->current, entry);
    }
  });
  if (code == 0) return;
  // Without go_home even a cancelled opening is raised again, and the caller needs an error frame
  // of its own.
  if (code == kErrBookCancel && go_home) {
    ErrorClear();
    SendMessage(frame, WM_COMMAND, kCmdFamilyPage, 0);
    return;
  }
  ErrorLongJmp(code);
}

FrameBookPlace Frame_RememberBookItem(FrameState& state) {
  FrameBookPlace place;
  const ShellCommandHooks& h = hooks();
  if (state.current.file == nullptr || h.BookView_CurrentItem == nullptr) return place;
  // The Books window can report a book with no item in it. That does not count as held, since
  // there would be no item to return to.
  place.held = h.BookView_CurrentItem(state, state.view, &place.book, &place.item) &&
               place.item != kNoBookItem;
  return place;
}

void Frame_ReturnToBookItem(HWND frame, FrameState& state, const FrameBookPlace& place) {
  FamilyFile* file = state.current.file;
  const ShellCommandHooks& h = hooks();
  if (!place.held || file == nullptr || h.Book_IsBook == nullptr ||
      !h.Book_IsBook(file, place.book))
    return;
  // Compares the view's item with the remembered one first, so a file command that left the view
  // alone does not cause it to be opened again.
  std::uint32_t book = 0;
  std::uint16_t item = kNoBookItem;
  if (h.BookView_CurrentItem != nullptr &&
      h.BookView_CurrentItem(state, state.view, &book, &item) && book == place.book &&
      item == place.item) {
    return;
  }
  // No history entry is pushed, because the user did not go anywhere; a cancelled opening ends on
  // the Family Page.
  Frame_GoToRecord(frame, file, place.book, place.item, true, false);
}

// True means that the id belongs here, not that something was done: a command without an open file
// also returns true, and the caller should not try it elsewhere.
bool Frame_RunIndividualCommand(HWND frame, FrameState& state, int id) {
  switch (id) {
    case kCmdIndex:
      index_of_individuals(frame, state);
      return true;
    case kCmdFactsCard:
      facts_card(frame, state);
      return true;
    case kCmdDeleteSelected:
      delete_selected(frame, state);
      return true;
    case kCmdMerge:
      merge(frame, state);
      return true;
    case kCmdForward:
    case kCmdBack:
      step_history(frame, state, id == kCmdForward);
      return true;
    case kCmdSaveView:
    case kCmdSaveCustomView:
      save_view(frame, state, id);
      return true;
    case kCmdEditSavedView:
      edit_saved_view(frame, state);
      return true;
    case kCmdCloseBookItem:
      close_book_item(frame, state);
      return true;
    default:
      return false;
  }
}

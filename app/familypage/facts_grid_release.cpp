// Releasing the facts pages' rows, undoing their changes, and clearing the entry row.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/familypage/date_calc.h"
#include "app/familypage/facts_dialogs.h"
#include "app/familypage/facts_grid.h"
#include "app/familypage/facts_grid_internal.h"
#include "app/familypage/facts_list.h"
#include "app/familypage/fast_field.h"
#include "app/familypage/fast_field_lists.h"
#include "app/names/citation.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/history/history.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/window/key_navigate.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

// Settles what is still open on a facts page before its rows go, and also holds the page's undo
// and the clearing of its entry row. On release a pending new fact is added first, then an edited
// cell is saved, and only then are the rows freed. Undo toggles the file's last step, reloads
// types and rows, and puts the scroll position and the focus back in order.
void MoreAbout_Release(MoreAboutState* s) {
  if (s->entryPending) {
    const int added = FactsGrid_IsMarriage(s) ? MoreAbout_AddFactMarriage(s) : MoreAbout_AddFact(s);
    s->entryPending = 0;
    if (added) {
      MoreAbout_RebuildRows(s);
      facts_grid::fill(s);
      MoreAbout_ClearEntryRow(s);
    }
  }
  if (s->editPending) {
    MoreAbout_SaveFact(s, s->editCtlId);
    s->editPending = 0;
  }
  // MoreAbout_FactsNotify also looks at releaseRows and calls MoreAbout_FreeRows again after a
  // later notification.
  s->releaseRows = 1;
  s->reloadRows = 1;
  MoreAbout_FreeRows(s);
}

void MoreAbout_UndoFacts(MoreAboutState* s) {
  FamilyFile* file = facts_grid::file_of(s);
  if (file == nullptr) return;
  const bool was_undone = DB_GetMode(file) == kModeUndone;
  // Stored only when undoing; a redo keeps it, so the focus can return to the control that had it
  // before the undo.
  if (!was_undone) s->undoFocusId = facts_grid::remembered(s);
  Undo_Toggle(file);
  const bool undone = DB_GetMode(file) == kModeUndone;
  if (s->refilling && s->hwndContainer != nullptr) {
    SendMessage(s->hwndContainer, kMsgViewRebuild, 0, 0);
  }
  const bool marriage = FactsGrid_IsMarriage(s);
  MoreAbout_LoadFactTypes(s, 0, marriage ? 0 : 1, marriage ? 1 : 0);
  MoreAbout_RebuildRows(s);
  // Undoing an add and redoing a delete both leave one row fewer.
  const bool fewer =
      (s->lastUndoOp == kFactOpAdd && undone) || (s->lastUndoOp == kFactOpDelete && !undone);
  // With 10 rows left, topRow 3 and 8 lines, only 7 rows would show, so topRow becomes 2. The next
  // line limits it in the remaining cases: 5 rows on 8 lines give 0.
  if (fewer && s->factRowCount - s->topRow < FactsGrid_Lines(s) && s->topRow > 0) s->topRow -= 1;
  s->topRow = std::min(s->topRow, std::max(0, s->factRowCount - FactsGrid_Lines(s)));
  facts_grid::fill(s);
  if (undone && s->fieldUndoCtl != 0) {
    if (s->fieldUndoCtl == FactsGrid_EntryCombo(s)) {
      facts_grid::enable(s, FactsGrid_EntryDate(s), true);
      facts_grid::enable(s, FactsGrid_EntryComment(s), true);
    }
    facts_grid::focus_on(s, s->fieldUndoCtl);
  } else if (s->undoFocusId != 0) {
    facts_grid::focus_on(s, s->undoFocusId);
  }
  s->fieldUndoCtl = 0;
}

void MoreAbout_ClearEntryRow(MoreAboutState* s) {
  // While refilling is set, the change notifications from emptying the cells are ignored, so they
  // neither disable cells nor mark an edit as pending.
  s->refilling = 1;
  SetWindowText(facts_grid::item(s, FactsGrid_EntryCombo(s)), "");
  facts_grid::set_text(s, FactsGrid_EntryDate(s), "");
  facts_grid::set_text(s, FactsGrid_EntryComment(s), "");
  CheckDlgButton(s->hwndPage, FactsGrid_EntryBox(s), BST_UNCHECKED);
  s->refilling = 0;
}

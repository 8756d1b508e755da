// Making a value the preferred one, and deleting a value or a whole fact.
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

// Changes which value of a fact comes first, and deletes single values, for an individual or a
// marriage. Both commands begin an undo step before they touch the file, then rebuild the rows,
// refill the controls and place the focus, in that order, since row numbers and control contents
// are stale after the change. The row deletion itself neither begins a step nor rebuilds the rows,
// so its caller must do both around it.
void MoreAbout_MakePreferred(MoreAboutState* s, int row_index) {
  FactRow* row = FactsGrid_Row(s, row_index);
  if (row == nullptr) return;
  FamilyFile* file = facts_grid::file_of(s);
  const int type = row->factType;
  const int value = row->valueIndex;
  MoreAbout_BeginStep(s, kFactOpChange, false);
  if (FactsGrid_IsMarriage(s)) {
    Fact_MrgMoveToFirst(file, facts_grid::mrg_of(s), static_cast<FIELDCODE>(type),
                        static_cast<std::uint32_t>(value));
  } else {
    Fact_IndMoveToFirst(file, facts_grid::ind_of(s), static_cast<FIELDCODE>(type),
                        static_cast<std::uint32_t>(value));
  }
  MoreAbout_RebuildRows(s);
  // The moved value now has index 0, so it is looked up under that index and not under its old
  // one. If the row is not found, the focus goes to the entry combo.
  const int shown = MoreAbout_FindRow(s, type, 0);
  const int id = shown >= 0 ? MoreAbout_ShowRow(s, shown, kColName) : FactsGrid_EntryCombo(s);
  facts_grid::fill(s);
  facts_grid::focus_on(s, id);
  // Another name became the individual's name everywhere.
  if (!FactsGrid_IsMarriage(s) && type == IND_NAME && value != 0 && s->hwndContainer != nullptr) {
    SendMessage(s->hwndContainer, kMsgViewRebuild, 0, 0);
  }
}

void MoreAbout_DeleteRow(MoreAboutState* s, int row_index) {
  FactRow* row = FactsGrid_Row(s, row_index);
  if (row == nullptr) return;
  const bool marriage = FactsGrid_IsMarriage(s);
  // The individual's primary name is never deleted here.
  if (!marriage && row->factType == IND_NAME && row->valueIndex == 0) return;
  FamilyFile* file = facts_grid::file_of(s);
  if (marriage) {
    Fact_MrgDeleteValue(file, facts_grid::mrg_of(s), static_cast<FIELDCODE>(row->factType),
                        static_cast<std::uint32_t>(row->valueIndex));
  } else {
    Fact_IndDeleteValue(file, facts_grid::ind_of(s), static_cast<FIELDCODE>(row->factType),
                        static_cast<std::uint32_t>(row->valueIndex));
  }
  // Only the count is lowered here; the row array still holds the deleted row until the caller
  // rebuilds it.
  s->factRowCount -= 1;
  // Keeps the bottom line filled: with 12 rows, 8 lines and first row 4, a deletion leaves 11 - 4
  // = 7 rows to show, so the first row becomes 3.
  if (s->topRow != 0 && s->factRowCount - s->topRow <= FactsGrid_Lines(s)) s->topRow -= 1;
}

void MoreAbout_DeleteFactCommand(MoreAboutState* s) {
  const int row = facts_grid::current_row(s);
  if (row < 0) return;
  const FactRow* r = FactsGrid_Row(s, row);
  // MoreAbout_DeleteRow has the same test, but it must be made here too, before an undo step is
  // begun that would hold nothing.
  if (!FactsGrid_IsMarriage(s) && r->factType == IND_NAME && r->valueIndex == 0) return;
  const bool was_last = row == s->factRowCount - 1;
  MoreAbout_BeginStep(s, kFactOpDelete, false);
  // While this is set MoreAbout_SaveFact returns at once, so a focus change during the refill
  // cannot store a cell's text into a row that has moved.
  s->deletingRow = 1;
  MoreAbout_DeleteRow(s, row);
  MoreAbout_RebuildRows(s);
  facts_grid::fill(s);
  s->deletingRow = 0;
  if (s->factRowCount == 0) {
    facts_grid::focus_on(s, FactsGrid_EntryCombo(s));
  } else if (was_last) {
    facts_grid::focus_on(s, MoreAbout_ControlOfRow(s, s->factRowCount - 1));
  }
}

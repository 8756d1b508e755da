// The sources of the current fact value (the Source command).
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

void MoreAbout_SourceCommand(MoreAboutState* s) {
  if (s->editPending && MoreAbout_CellIsBlank(s, s->editCtlId)) {
    facts_grid::set_text(s, s->editCtlId, s->focusText);
  }
  const int focus = facts_grid::remembered(s);
  MoreAbout_SetCurrent(s, focus);
  const int combo = FactsGrid_EntryCombo(s);
  if (focus == combo && !s->entryPending) return;
  bool adding = false;
  if (FactsGrid_IsEntry(s, focus) && s->entryPending) {
    if (s->entryName[0] == '\0') {
      const std::string name = facts_grid::trimmed(facts_grid::text_of(facts_grid::item(s, combo)));
      std::strncpy(s->entryName, name.c_str(), kFactNameChars);
    }
    s->addingFact = 1;
    const bool held = !facts_grid::entry_row_empty(s);
    const int added = FactsGrid_IsMarriage(s) ? MoreAbout_AddFactMarriage(s) : MoreAbout_AddFact(s);
    if (added == 0) {
      s->addingFact = 0;
      return;
    }
    adding = true;
    // join (source citation dialog): the citations of the new value are edited here, over the
    // page, with the new row's name cell and its source mark. Until the dialog is in the
    // program the new value keeps only what the entry row held.
    if (held || FactsGrid_Citations(s, s->curFactType, s->curValue) != 0) {
      MoreAbout_ClearEntryRow(s);
      s->entryPending = 0;
      MoreAbout_RebuildRows(s);
      facts_grid::fill(s);
    } else {
      FamilyFile* file = facts_grid::file_of(s);
      Undo_Toggle(file);
      DB_Commit(file);
      SetWindowText(facts_grid::item(s, combo), s->entryName);
      s->entryPending = 1;
      MoreAbout_LoadFactTypes(s, 0, FactsGrid_IsMarriage(s) ? 0 : 1,
                              FactsGrid_IsMarriage(s) ? 1 : 0);
      MoreAbout_RebuildRows(s);
    }
    s->addingFact = 0;
    facts_grid::remembered(s) = combo;
    facts_grid::focus_on(s, combo);
    s->entryFromList = 1;
  }
  if (adding) return;
  const MoreControlDef* def = MoreAbout_ControlEntry(s, focus);
  if (def != nullptr && def->markId >= 0) {
    MoreAbout_BeginStep(s, kFactOpSource, false);
    // join (source citation dialog): Source_Box for the current fact and value over the page,
    // read-only in a data-CD tree or a read-only file.
  }
  if (facts_grid::in_grid(s, focus) && MoreAbout_RowIsEmpty(s, 1)) MoreAbout_DeleteFactCommand(s);
}

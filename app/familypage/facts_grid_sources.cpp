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
#include "app/familypage/source_calls.h"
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

namespace {

// The citation dialog for the current value over the page, read-only in a data-CD tree or a
// read-only file; the page's own step holds its changes (the medical page has none: the dialog
// opens its own). A form field (the medical page) names
// its field and mark in its control entry, a grid line its fact and value.
void citation_box(MoreAboutState* s, int focus, const MoreControlDef* def, bool owns_undo = true) {
  FamilyFile* file = facts_grid::file_of(s);
  const bool marriage = FactsGrid_IsMarriage(s);
  unsigned field = 0;
  std::uint16_t value = 0;
  HWND marker = nullptr;
  if (def == nullptr || facts_grid::in_grid(s, focus)) {
    // The fact itself: the dialog finds the fact's citation list and names the fact in its
    // caption, as it does for a field of the Family Page (the list's own label would read
    // "Sources").
    field = static_cast<unsigned>(s->curFactType);
    value = static_cast<std::uint16_t>(std::max<int>(s->curValue, 0));
    if (facts_grid::in_grid(s, focus)) {
      const int first = FactsGrid_First(s);
      marker = facts_grid::item(s, first + (focus - first) / 5 * 5 + kColMark);
    }
  } else {
    field = static_cast<unsigned>(def->fieldCode);
    marker = facts_grid::item(s, def->markId);
  }
  HWND frame = s->owner != nullptr ? s->owner->owner : nullptr;
  FamPage_SourceBox(file, marriage ? 0 : facts_grid::ind_of(s),
                    marriage ? facts_grid::mrg_of(s) : 0, field, value, s->hwndPage,
                    frame != nullptr ? frame : s->hwndPage, facts_grid::item(s, focus), marker,
                    s->readOnly, owns_undo ? 1 : 0);
  if (def == nullptr || facts_grid::in_grid(s, focus)) facts_grid::fill(s);
}

}  // namespace

void MoreAbout_SourceCommand(MoreAboutState* s) {
  // The medical page's fields name their fact and mark in their control entries.
  if (s->pageKind == kPageMedical) {
    const int field = facts_grid::remembered(s);
    const MoreControlDef* def = MoreAbout_ControlEntry(s, field);
    if (def != nullptr && def->markId >= 0 && def->fieldCode != 0)
      citation_box(s, field, def, false);
    return;
  }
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
    // The citations of the new value are edited here, over the page; a value the entry row
    // gave nothing and the dialog no citation is taken back.
    citation_box(s, focus, nullptr);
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
    citation_box(s, focus, def);
  }
  if (facts_grid::in_grid(s, focus) && MoreAbout_RowIsEmpty(s, 1)) MoreAbout_DeleteFactCommand(s);
}

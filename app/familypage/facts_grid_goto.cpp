// Going to a fact from outside the page: the row of a field code's value, shown and focused.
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
#include "app/shell/view_kind_ids.h"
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

// Brings the facts page to the fact named by a field code, gives its row the focus and records the
// visit. The code is first turned into a row number, MoreAbout_ShowRow turns the row into a
// control id, and that control gets the focus through a posted message. Without a file, or when no
// row matches, it returns before changing the grid, the focus or the history.
void MoreAbout_GoToFact(MoreAboutState* s, unsigned fieldCode) {
  FamilyFile* file = facts_grid::file_of(s);
  if (file == nullptr) return;
  const FIELDCODE date = Field_FactPart(file, static_cast<FIELDCODE>(fieldCode), kValueDate);
  // Rows are looked up by the fact's date part first; the code as given is the second try, for a
  // fact with no row under its date part.
  int row = MoreAbout_FindRow(s, date, 0);
  if (row < 0) row = MoreAbout_FindRow(s, static_cast<int>(fieldCode), 0);
  if (row < 0) return;
  const int id = MoreAbout_ShowRow(s, row, kColName);
  facts_grid::fill(s);
  // With TRUE, WM_NEXTDLGCTL takes a window handle instead of a direction. It is posted, so the
  // focus moves after the current message is done.
  PostMessage(s->hwndPage, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(facts_grid::item(s, id)), TRUE);
  if (s->owner != nullptr) {
    HistoryEntry entry;
    entry.kind = kViewKindIndividualFacts;
    entry.ind = facts_grid::ind_of(s);
    entry.mrg = facts_grid::mrg_of(s);
    History_Push(s->owner, entry);
  }
}

// The date calculator opened from a facts page's date.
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

// Opens the date calculator for the page's individual or marriage, preset from the grid line whose
// date cell has the given id. The cell is traced back to its row, and that row's fact type and
// value index choose the numbers handed to DateCalc_Run. A control that is no date cell, or a line
// with no row under it, opens the calculator with those four numbers zero.
void MoreAbout_OpenDateCalc(MoreAboutState* s, int id) {
  const bool marriage = FactsGrid_IsMarriage(s);
  const FactRow* row = facts_grid::in_grid(s, id) && MoreAbout_ColumnOf(s, id) == kColDate
                           ? FactsGrid_Row(s, MoreAbout_RowOfControl(s, id))
                           : nullptr;
  HWND page = s->hwndPage;
  if (row == nullptr) {
    DateCalc_Run(page, marriage ? facts_grid::mrg_of(s) : facts_grid::ind_of(s), marriage, 0, 0, 0,
                 0);
    return;
  }
  const auto type = static_cast<unsigned>(row->factType);
  const auto value = static_cast<unsigned>(row->valueIndex);
  if (marriage) {
    DateCalc_Run(page, facts_grid::mrg_of(s), true, 0, type, 0, value);
  } else if (type == IND_DATE_0 && value == 0) {
    if (row->preferred) {
      DateCalc_Run(page, facts_grid::ind_of(s), false, IND_DATE_0, IND_DATE_1, 0, 0);
    } else {
      DateCalc_Run(page, facts_grid::ind_of(s), false, 0, 0, 0, 0);
    }
  } else {
    DateCalc_Run(page, facts_grid::ind_of(s), false, IND_DATE_0, type, 0, value);
  }
}

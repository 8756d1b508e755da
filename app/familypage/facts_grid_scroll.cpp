// Scrolling the facts grid: by keys, by the scroll bar, and to show a row.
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
#include "app/familypage/scroll_keys.h"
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

// Moves the visible lines of the grid over the fact rows by changing the first row shown,
// refilling the controls and setting the focus again. A scroll bar event is turned into a key and
// joins the keyboard path, where a pending edit is saved, a step is worked out and the new first
// row is clamped. With perform at 0 nothing changes and the result only tells whether the key
// would act. Showing a given row only sets the first row and returns a control id, so the caller
// must refill the grid before using that id for the focus.
int MoreAbout_ScrollRows(MoreAboutState* s, int key, int perform, int position, int allowCommit) {
  if (perform && s->editPending) {
    MoreAbout_SaveFact(s, s->editCtlId);
    s->editPending = 0;
  }
  const int lines = FactsGrid_Lines(s);
  int step = 0;
  switch (key) {
    case 0:
      // Positions count from 1: position 6 with first row 3 gives 6 - 3 - 1 = 2, so the grid then
      // starts at row 5.
      step = position - s->topRow - 1;
      break;
    case VK_UP:
      step = -1;
      break;
    case VK_DOWN:
    case VK_RETURN:
      step = 1;
      break;
    case VK_NEXT:
      // One line stays in view across a page: a grid of 8 lines moves 7 rows.
      step = lines - 1;
      break;
    case VK_PRIOR:
      step = -(lines - 1);
      break;
    case VK_HOME:
      step = -s->topRow;
      break;
    case VK_END:
      step = s->factRowCount;
      break;
    default:
      return 0;
  }
  const int focus = facts_grid::remembered(s);
  if (perform && allowCommit && facts_grid::in_grid(s, focus)) {
    if (HWND control = facts_grid::item(s, focus)) {
      // When the field does not commit, the key counts as handled and nothing scrolls.
      if (MoreAbout_CommitField(s, control, focus, 1) == 0) return 1;
    }
  }
  if (step <= 0) {
    if (s->topRow == 0 && key != VK_HOME) return 0;
    if (!perform) return 1;
    s->topRow = std::max(0, s->topRow + step);
    if (step != 0) facts_grid::fill(s);
    if (key == VK_HOME) {
      facts_grid::focus_on(s, FactsGrid_First(s));
    } else if (facts_grid::in_grid(s, focus)) {
      facts_grid::focus_on(s, focus);
    }
    return 1;
  }
  // End goes on even when the remaining rows fit, because it must still move the focus to the last
  // row.
  if (facts_grid::rest_fits(s) && key != VK_END) return 0;
  if (!perform) return 1;
  // With 20 rows, 8 lines and first row 10, Page Down gives min(17, 12) = 12.
  s->topRow = std::min(s->topRow + step, std::max(0, s->factRowCount - lines));
  facts_grid::fill(s);
  if (key == VK_END) {
    const int last_line = std::min(lines, s->factRowCount - s->topRow) - 1;
    if (last_line >= 0) facts_grid::focus_on(s, FactsGrid_First(s) + 5 * last_line);
  } else if (facts_grid::in_grid(s, focus)) {
    facts_grid::focus_on(s, focus);
  }
  return 1;
}

void MoreAbout_VScroll(MoreAboutState* s, HWND bar, int code, int position) {
  if (bar == nullptr || GetDlgCtrlID(bar) != (FactsGrid_IsMarriage(s) ? kMrgScroll : kIndScroll)) {
    return;
  }
  int key = 0;
  if (!FamPage_ScrollKey(code, &key)) return;
  MoreAbout_ScrollRows(s, key, 1, position, code != SB_THUMBTRACK);
}

int MoreAbout_ShowRow(MoreAboutState* s, int row, int column) {
  const int lines = FactsGrid_Lines(s);
  if (s->factRowCount > lines) {
    s->topRow = row - std::max(0, row - (s->factRowCount - lines));
  } else {
    s->topRow = 0;
  }
  return FactsGrid_First(s) + 5 * (row - s->topRow) + column;
}

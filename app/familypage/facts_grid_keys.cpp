// The facts pages' keys, the Enter command and the context menu.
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

// Handles the facts pages' keys, the step from a chosen fact name to its next cell, and the cells'
// context menu. Keys are judged by the remembered control id, which focus_on and the notifications
// keep up to date; what is not settled here goes to Key_Navigate with the real focus. The work
// runs inside an ErrorFrame, so a return in the lambda only ends the lambda, and errors are dealt
// with after it. A nonzero result tells the caller that the key was used.
int MoreAbout_KeyDown(MoreAboutState* s, int key) {
  int used = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    const bool marriage = FactsGrid_IsMarriage(s);
    const int id = facts_grid::remembered(s);
    const int lines = FactsGrid_Lines(s);
    const int first = FactsGrid_First(s);
    const bool grid = facts_grid::in_grid(s, id);
    const int line = grid ? (id - first) / 5 : -1;
    const int column = grid ? MoreAbout_ColumnOf(s, id) : -1;
    const int combo = FactsGrid_EntryCombo(s);
    // With topRow 3, 8 lines and 11 rows, 3 + 8 >= 11 means that the last row is in view.
    const bool last_row_shown = s->topRow + lines >= s->factRowCount;
    auto scroll = [&](int k) { return MoreAbout_ScrollRows(s, k, 1, 0, 1); };
    if (!ctrl && !shift && !alt) {
      if ((key == VK_DOWN && line == lines - 1) ||
          (key == VK_RETURN && line == lines - 1 && column == kColComment)) {
        // When nothing can scroll, the key falls through: Enter in the last fact's comment then
        // reaches the test below that goes to the entry combo.
        if (scroll(VK_DOWN)) {
          used = 1;
          return;
        }
      }
      if (key == VK_UP && grid && line == 0 && scroll(VK_UP)) {
        used = 1;
        return;
      }
      if (key == VK_PRIOR || key == VK_NEXT) {
        // Page Up and Page Down count as used even when the rows did not move, so they never reach
        // Key_Navigate.
        scroll(key);
        used = 1;
        return;
      }
      if (key == VK_TAB) {
        if (id == combo) {
          const bool empty =
              facts_grid::trimmed(facts_grid::text_of(facts_grid::item(s, combo))).empty();
          if (empty) {
            // Tab from an empty entry name goes to the first cell if there are rows; otherwise to
            // the status on a marriage page, or it stays on the combo.
            const int to = s->factRowCount > 0 ? first : (marriage ? kMrgStatus : combo);
            facts_grid::focus_on(s, to);
            used = 1;
            return;
          }
          if (!marriage) {
            // The date cell is disabled for a fact without a date, so Tab then goes straight to
            // the comment.
            facts_grid::focus_on(s, IsWindowEnabled(facts_grid::item(s, FactsGrid_EntryDate(s)))
                                        ? FactsGrid_EntryDate(s)
                                        : FactsGrid_EntryComment(s));
            used = 1;
            return;
          }
        } else if (grid && column <= kColComment && MoreAbout_CellIsBlank(s, id)) {
          facts_grid::focus_on(s, combo);
          used = 1;
          return;
        } else if (grid && column == kColComment && line == lines - 1) {
          // Tab leaves the grid only when no rows are left below. Otherwise the rows scroll and
          // the focus goes to the first cell of the bottom line: with 8 lines, first + 35.
          if (last_row_shown) {
            facts_grid::focus_on(s, marriage ? kMrgStatus : combo);
          } else if (scroll(VK_DOWN)) {
            facts_grid::focus_on(s, first + 5 * (lines - 1));
          }
          used = 1;
          return;
        } else if (id == FactsGrid_EntryComment(s) && s->factRowCount == 0) {
          // With no rows yet, the fact is added here; otherwise edit_notify adds it when a grid
          // cell gets the focus.
          if (!facts_grid::entry_row_empty(s)) facts_grid::add_entry(s, true);
          facts_grid::focus_on(s, combo);
          used = 1;
          return;
        }
      }
      if (key == VK_RETURN) {
        if (id == combo) {
          MoreAbout_EnterCommand(s);
          used = 1;
          return;
        }
        if (id == FactsGrid_EntryDate(s)) {
          facts_grid::focus_on(s, FactsGrid_EntryComment(s));
          used = 1;
          return;
        }
        if (id == FactsGrid_EntryComment(s)) {
          if (!facts_grid::entry_row_empty(s)) {
            facts_grid::add_entry(s, true);
            if (marriage) CheckDlgButton(s->hwndPage, FactsGrid_EntryBox(s), BST_UNCHECKED);
          }
          s->entryPending = 0;
          facts_grid::focus_on(s, combo);
          used = 1;
          return;
        }
        if (grid && column == kColComment && MoreAbout_RowOfControl(s, id) == s->factRowCount - 1) {
          facts_grid::focus_on(s, combo);
          used = 1;
          return;
        }
      }
    } else if (ctrl && !shift && !alt) {
      // Ctrl+Home in the first cell of the individual page is left to Key_Navigate. The other
      // cases end here with the scroll's own result, so a scroll that returns 0 reports the key as
      // unused.
      if ((key == VK_HOME && !(id == first && !marriage)) || key == VK_DOWN || key == VK_UP ||
          key == VK_END) {
        used = scroll(key == VK_DOWN ? VK_DOWN : key);
        return;
      }
    } else if (shift && !ctrl && !alt && key == VK_TAB) {
      if (grid && column <= kColComment && MoreAbout_CellIsBlank(s, id)) {
        facts_grid::focus_on(s, combo);
        used = 1;
        return;
      }
      if (id == first) {
        // After scrolling up, the top line shows an earlier row, so its comment is the cell before
        // the one just left. At the very top the entry combo comes next.
        if (scroll(VK_UP)) {
          facts_grid::focus_on(s, first + kColComment);
        } else {
          facts_grid::focus_on(s, combo);
        }
        used = 1;
        return;
      }
    }
    used = Key_Navigate(s->hwndPage, GetFocus(), static_cast<UINT>(key), 1, 0);
  });
  // A full fact table is not passed on as an error: it is cleared and the key counts as used. Any
  // other error is raised again for the caller.
  if (code == kErrIndFactsFull || code == kErrMrgFactsFull) {
    ErrorClear();
    return 1;
  }
  if (code != 0) ErrorLongJmp(code);
  return used;
}

void MoreAbout_EnterCommand(MoreAboutState* s) {
  const std::string name =
      facts_grid::trimmed(facts_grid::text_of(facts_grid::item(s, FactsGrid_EntryCombo(s))));
  if (name.empty()) return;
  // Only the individual page has a fact without a date; for it Enter skips the date cell and goes
  // to the comment.
  const bool no_date =
      !FactsGrid_IsMarriage(s) && name == String_Load(facts_grid::kStringNoDateFact);
  facts_grid::focus_on(s, no_date ? FactsGrid_EntryComment(s) : FactsGrid_EntryDate(s));
}

void MoreAbout_ContextMenu(MoreAboutState* s, POINT screen) {
  HWND page = s->hwndPage;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    POINT client = screen;
    ScreenToClient(page, &client);
    HWND child = ChildWindowFromPoint(page, client);
    // ChildWindowFromPoint gives the page itself for a point between controls and null for one
    // outside it; both become id 0, which stands for no cell.
    const int id = child != nullptr && child != page ? GetDlgCtrlID(child) : 0;
    const int first = FactsGrid_First(s);
    const int last = first + 5 * (FactsGrid_Lines(s) - 1) + kColComment;
    if (id < first || id > last || MoreAbout_ColumnOf(s, id) > kColComment) return;
    s->menuUp = 1;
    HMENU menu = CreatePopupMenu();
    const auto add = [&](UINT command, unsigned text) {
      AppendMenu(menu, MF_STRING, command, String_Load(text));
    };
    add(120, kStringUndo);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(121, 1705);
    add(122, 1703);
    add(123, 1704);
    add(650, 1829);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(651, 1830);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(652, 1831);
    // The clicked cell becomes the focused and current one before the menu opens, since the chosen
    // command goes to the frame window as a message that carries no cell.
    facts_grid::focus_on(s, id);
    MoreAbout_SetCurrent(s, id);
    HWND frame_window = s->owner != nullptr ? s->owner->owner : page;
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, frame_window,
                   nullptr);
    DestroyMenu(menu);
  });
  // Reset outside the lambda so that it also happens when the menu code ended with an error.
  s->menuUp = 0;
  if (code != 0) ErrorLongJmp(code);
}

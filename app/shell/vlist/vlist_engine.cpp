#include "app/shell/vlist/vlist_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/window_wrappers.h"

namespace {

LRESULT to_list(const VListState* s, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendMessage(s->list, message, wparam, lparam);
}

void sync_loaded(VListState* s) {
  const LRESULT n = s->list != nullptr ? to_list(s, LB_GETCOUNT) : 0;
  s->loaded = n < 0 ? 0 : static_cast<std::int32_t>(n);
}

int selected_row(const VListState* s) {
  const LRESULT row = to_list(s, LB_GETCURSEL);
  return row < 0 ? -1 : static_cast<int>(row);
}

// A request that names an item; the text pointer is cleared so that a stale answer is never
// taken for a new one.
void name_item(VListState* s, std::int32_t key, std::int32_t index) {
  s->request.key = key;
  s->request.index = index;
  s->request.text = nullptr;
}

// Adds the answered row at the end (append) or at the top of the page and returns its row (-1
// when the inner list refused it). With select_current, the row is selected when it shows the
// current item.
int add_row(VListState* s, bool append, bool select_current) {
  LPARAM value = static_cast<LPARAM>(s->request.key);
  // The owner's text is bounded here: a row never holds more than the longest row text.
  char text[kVListTextMax];
  if (s->flags & kVListRowsHaveText) {
    const char* answered = s->request.text != nullptr ? s->request.text : "";
    const std::size_t n = strnlen(answered, kVListTextMax - 1);
    std::memcpy(text, answered, n);
    text[n] = '\0';
    value = reinterpret_cast<LPARAM>(text);
  }
  const LRESULT row =
      append ? to_list(s, LB_ADDSTRING, 0, value) : to_list(s, LB_INSERTSTRING, 0, value);
  if (row < 0) return -1;
  if (s->flags & kVListRowsHaveText) {
    to_list(s, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(s->request.key));
  }
  sync_loaded(s);
  if (select_current && VList_IsCurrentRow(s, &s->request)) {
    VList_SelectRow(s, static_cast<int>(row));
  }
  return static_cast<int>(row);
}

// Takes one row off the page and tells the owner.
void release_row(VListState* s, int row) {
  const std::int32_t item = VList_ItemOfRow(s, row);
  to_list(s, LB_DELETESTRING, static_cast<WPARAM>(row));
  sync_loaded(s);
  SendMessage(s->owner, VLN_RELEASE, static_cast<WPARAM>(static_cast<std::uint32_t>(s->id)),
              static_cast<LPARAM>(item));
}

// Empties the page for a fill whose first row the owner has already answered: the old rows are
// released one by one, so that the answered row, which the owner may count as given, is never
// among them.
void clear_for_fill(VListState* s) {
  VList_ParkFocus(s);
  VList_RedrawOff(s);
  to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
  while (s->loaded > 0) release_row(s, s->loaded - 1);
}

// A window too low for one row shows none: a fill only takes the old rows away.
bool no_room(VListState* s) {
  if (s->pageRows > 0) return false;
  VList_RedrawOff(s);
  while (s->loaded > 0) release_row(s, s->loaded - 1);
  VList_UpdateThumb(s);
  VList_RedrawOn(s);
  return true;
}

// Appends rows after the last one until the page is full or the owner has no more.
void fill_down(VListState* s) {
  while (s->loaded < s->pageRows) {
    s->request.text = nullptr;
    if (!VList_Ask(s, VLN_NEXT)) break;
    if (add_row(s, true, true) < 0) break;
  }
}

// Prepends rows before row 0 until the page is full or the list's start is reached.
void fill_up(VListState* s) {
  if (s->loaded == 0 || s->loaded >= s->pageRows) return;
  name_item(s, VList_RowValue(s, 0), VList_KeyMode(s) ? -1 : s->top);
  while (s->loaded < s->pageRows) {
    s->request.text = nullptr;
    if (!VList_Ask(s, VLN_PREV)) break;
    if (add_row(s, false, true) < 0) break;
    if (s->count != kVListCountUnknown) s->top -= 1;
  }
}

// Moves the pixels of the inner list by one row after a one-row scroll and paints only the row
// that came in, instead of the whole page.
void scroll_pixels(VListState* s, int direction, int new_row) {
  if (s->redrawLevel <= 0 || !IsWindowVisible(s->list)) return;
  RECT client{};
  GetClientRect(s->list, &client);
  RECT area = client;
  if (direction > 0) {
    // Down: only the part above the last page row moves when that row does not end at the
    // client's bottom (a horizontal bar, or a height that is not whole rows).
    const int last_top = (s->pageRows - 1) * s->rowHeight;
    if (s->hBarShown || s->pageRows * s->rowHeight != client.bottom) area.bottom = last_top;
  }
  ValidateRect(s->list, nullptr);
  ScrollWindow(s->list, 0, direction * s->rowHeight, &area, &area);
  RECT row{};
  if (to_list(s, LB_GETITEMRECT, static_cast<WPARAM>(new_row), reinterpret_cast<LPARAM>(&row)) !=
      LB_ERR) {
    InvalidateRect(s->list, &row, TRUE);
  }
  if (direction > 0 && area.bottom != client.bottom) {
    RECT rest{client.left, area.bottom, client.right, client.bottom};
    InvalidateRect(s->list, &rest, TRUE);
  }
  UpdateWindow(s->list);
}

}  // namespace

// ---- Rows and the current item ----

bool VList_KeyMode(const VListState* s) { return (s->flags & kVListKeyMode) != 0; }

std::int32_t VList_RowValue(const VListState* s, int row) {
  return static_cast<std::int32_t>(to_list(s, LB_GETITEMDATA, static_cast<WPARAM>(row)));
}

std::int32_t VList_ItemOfRow(const VListState* s, int row) {
  return VList_KeyMode(s) ? VList_RowValue(s, row) : s->top + row;
}

int VList_RowOfKey(const VListState* s, std::int32_t key) {
  for (int row = 0; row < s->loaded; ++row) {
    if (VList_RowValue(s, row) == key) return row;
  }
  return -1;
}

int VList_RowOfItem(const VListState* s, std::int32_t item) {
  if (VList_KeyMode(s)) return VList_RowOfKey(s, item);
  if (s->top <= item && item <= s->top + s->loaded - 1) return item - s->top;
  return -1;
}

int VList_IsCurrentRow(const VListState* s, const VListRequest* answered) {
  if (s->current == -1) return 0;
  const std::int32_t item = VList_KeyMode(s) ? answered->key : answered->index;
  return item == s->current ? 1 : 0;
}

void VList_TrackSelection(VListState* s) {
  const int row = selected_row(s);
  if (row != -1) s->current = VList_ItemOfRow(s, row);
}

void VList_SelectRow(VListState* s, int row) {
  if (row < 0 || row >= s->loaded) {
    to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
    return;
  }
  to_list(s, LB_SETCURSEL, static_cast<WPARAM>(row));
  VList_RestoreFocus(s);
}

// ---- Focus and redraw ----

void VList_ParkFocus(VListState* s) {
  s->flags |= kVListFocusParked;
  if ((s->flags & kVListHasFocus) && GetFocus() != s->window) SetFocus(s->window);
}

void VList_RestoreFocus(VListState* s) {
  s->flags &= static_cast<std::uint16_t>(~kVListFocusParked);
  if ((s->flags & kVListHasFocus) && s->list != nullptr && GetFocus() != s->list) {
    SetFocus(s->list);
  }
}

void VList_RedrawOff(VListState* s) {
  if (--s->redrawLevel == 0 && s->list != nullptr) to_list(s, WM_SETREDRAW, FALSE);
}

void VList_RedrawOn(VListState* s) {
  if (++s->redrawLevel == 1) {
    if (s->list != nullptr) to_list(s, WM_SETREDRAW, TRUE);
    InvalidateRect(s->window, nullptr, FALSE);
  }
}

// ---- The owner ----

bool VList_Ask(VListState* s, UINT notification) {
  s->request.id = s->id;
  s->request.fail = -1;
  SendMessage(s->owner, notification, 0, reinterpret_cast<LPARAM>(&s->request));
  return s->request.fail == 0;
}

void VList_AskCount(VListState* s) {
  name_item(s, 0, 0);
  if (VList_Ask(s, VLN_COUNT)) {
    s->count = std::max<std::int32_t>(s->request.index, 0);
  } else {
    s->count = kVListCountUnknown;
    s->flags |= kVListKeyMode;
  }
}

void VList_ReleaseAll(VListState* s) {
  SendMessage(s->owner, VLN_RELEASEALL, static_cast<WPARAM>(static_cast<std::uint32_t>(s->id)), 0);
  to_list(s, LB_RESETCONTENT);
  sync_loaded(s);
}

// ---- Fills ----

bool VList_FillFromFirst(VListState* s) {
  if (no_room(s)) return true;
  name_item(s, 0, 0);
  if (!VList_Ask(s, VLN_FIRST)) {
    VList_UpdateThumb(s);
    return false;
  }
  clear_for_fill(s);
  s->top = s->count == kVListCountUnknown ? s->request.key
           : VList_KeyMode(s)             ? 0
                                          : s->request.index;
  add_row(s, true, true);
  fill_down(s);
  VList_UpdateThumb(s);
  VList_RedrawOn(s);
  return true;
}

void VList_FillFromLast(VListState* s) {
  if (no_room(s)) return;
  name_item(s, 0, 0);
  if (!VList_Ask(s, VLN_LAST)) return;
  clear_for_fill(s);
  // In key mode the top is an estimate: the last item stands at count - 1.
  s->top = s->count == kVListCountUnknown ? s->request.key
           : VList_KeyMode(s)             ? s->count - 1
                                          : s->request.index;
  add_row(s, false, true);
  while (s->loaded < s->pageRows) {
    s->request.text = nullptr;
    if (!VList_Ask(s, VLN_PREV)) break;
    if (add_row(s, false, true) < 0) break;
    if (s->count != kVListCountUnknown) s->top -= 1;
  }
  VList_UpdateThumb(s);
  VList_RedrawOn(s);
}

int VList_FillFromItem(VListState* s, std::int32_t item, int moveTop) {
  if (no_room(s)) return 0;
  name_item(s, item, item);
  if (!VList_Ask(s, VLN_SEEK)) return -1;
  clear_for_fill(s);
  if (moveTop) {
    s->top = s->count == kVListCountUnknown ? s->request.key
             : VList_KeyMode(s)             ? s->count / 2
                                            : s->request.index;
  } else if (!VList_KeyMode(s)) {
    s->top = s->request.index;
  }
  add_row(s, true, true);
  fill_down(s);
  // The end of the list came first: the rows before the item fill the page.
  fill_up(s);
  VList_UpdateThumb(s);
  VList_RedrawOn(s);
  return 0;
}

int VList_FillAtPosition(VListState* s, int position) {
  if (no_room(s)) return 0;
  name_item(s, position, position);
  if (!VList_Ask(s, VLN_ATPOS)) return -1;
  clear_for_fill(s);
  if (s->count == kVListCountUnknown) {
    s->top = s->request.key;
  } else if (VList_KeyMode(s)) {
    const std::int64_t span = static_cast<std::int64_t>(s->count) - s->pageRows + 1;
    s->top = static_cast<std::int32_t>(static_cast<std::int64_t>(position) * span / 10000);
  } else {
    s->top = s->request.index;
  }
  add_row(s, true, true);
  fill_down(s);
  fill_up(s);
  VList_UpdateThumb(s);
  VList_RedrawOn(s);
  return 0;
}

// ---- Scrolling by rows ----

int VList_ScrollDownOne(VListState* s) {
  if (s->loaded == 0) return -1;
  name_item(s, VList_RowValue(s, s->loaded - 1), VList_KeyMode(s) ? -1 : s->top + s->loaded - 1);
  if (!VList_Ask(s, VLN_NEXT)) return -1;
  const int before = selected_row(s);
  const bool full = s->loaded >= s->pageRows;
  if (before == 0 && full) {
    to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
    VList_ParkFocus(s);
  }
  if (full) {
    release_row(s, 0);
    s->top += 1;
  }
  const int row = add_row(s, true, true);
  VList_UpdateThumb(s);
  if (full && row >= 0) scroll_pixels(s, -1, row);
  return 0;
}

int VList_ScrollUpOne(VListState* s) {
  if (s->loaded == 0) return -1;
  name_item(s, VList_RowValue(s, 0), VList_KeyMode(s) ? -1 : s->top);
  if (!VList_Ask(s, VLN_PREV)) return -1;
  const int before = selected_row(s);
  const bool full = s->loaded >= s->pageRows;
  if (before == s->loaded - 1 && full) {
    to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
    VList_ParkFocus(s);
  }
  if (full) release_row(s, s->loaded - 1);
  const int row = add_row(s, false, true);
  if (s->count != kVListCountUnknown) s->top -= 1;
  VList_UpdateThumb(s);
  if (full && row >= 0) scroll_pixels(s, 1, row);
  return 0;
}

int VList_ScrollDown(VListState* s, int a) {
  const int k = a + s->pageRows;
  int sel = selected_row(s);
  if (sel < 0) sel = -10000;
  to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
  VList_ParkFocus(s);
  int got = 0;
  for (int i = 0; i < k && s->loaded > 0; ++i) {
    name_item(s, VList_RowValue(s, s->loaded - 1), VList_KeyMode(s) ? -1 : s->top + s->loaded - 1);
    if (!VList_Ask(s, VLN_NEXT)) break;
    if (got++ == 0) VList_RedrawOff(s);
    if (s->loaded >= s->pageRows) {
      release_row(s, 0);
      s->top += 1;
      sel -= 1;
    }
    const int row = add_row(s, true, false);
    if (row >= 0 && VList_IsCurrentRow(s, &s->request)) sel = row;
  }
  // The selection follows its item; it stays clear while the item is above the page.
  if (sel >= 0 && sel < s->loaded) {
    VList_SelectRow(s, sel);
  } else {
    to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
    VList_ParkFocus(s);
  }
  if (got == 0) return -1;
  VList_UpdateThumb(s);
  VList_RedrawOn(s);
  return 0;
}

int VList_ScrollUp(VListState* s, int a) {
  const int k = a + s->pageRows;
  int sel = selected_row(s);
  if (sel < 0) sel = -10000;
  to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
  VList_ParkFocus(s);
  int got = 0;
  for (int i = 0; i < k && s->loaded > 0; ++i) {
    name_item(s, VList_RowValue(s, 0), VList_KeyMode(s) ? -1 : s->top);
    if (!VList_Ask(s, VLN_PREV)) break;
    if (got++ == 0) VList_RedrawOff(s);
    const bool current = VList_IsCurrentRow(s, &s->request) != 0;
    if (add_row(s, false, false) < 0) break;
    if (s->count != kVListCountUnknown) s->top -= 1;
    sel = current ? 0 : sel + 1;
    if (s->loaded > s->pageRows) release_row(s, s->loaded - 1);
  }
  if (sel >= 0 && sel < s->loaded) {
    VList_SelectRow(s, sel);
  } else {
    to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
    VList_ParkFocus(s);
  }
  if (got == 0) return -1;
  VList_UpdateThumb(s);
  VList_RedrawOn(s);
  return 0;
}

// ---- Moving the selection ----
//
// A movement that starts while the current item is off the page first refills the page from the
// current item (its row selected), then moves as it would from there: so it always lands on the
// item before or after the current one, also near the list's end.

namespace {

// The selected row, after bringing the current item back onto the page when it had left it;
// -1 when there is no current item or the owner no longer has it.
int row_to_move_from(VListState* s, bool* refilled) {
  *refilled = false;
  if (s->current == -1) return -1;
  int row = selected_row(s);
  if (row != -1) return row;
  VList_RedrawOff(s);
  *refilled = true;
  if (VList_FillFromItem(s, s->current, 1) != 0) return -1;
  row = VList_RowOfItem(s, s->current);
  if (row >= 0) to_list(s, LB_SETCURSEL, static_cast<WPARAM>(row));
  return row;
}

void finish_move(VListState* s, bool refilled) {
  VList_RestoreFocus(s);
  VList_TrackSelection(s);
  if (refilled) VList_RedrawOn(s);
}

}  // namespace

void VList_LineDown(VListState* s) {
  bool refilled = false;
  const int row = row_to_move_from(s, &refilled);
  if (row >= 0) {
    if (row == s->loaded - 1) {
      VList_ScrollDownOne(s);
      VList_SelectRow(s, s->loaded - 1);
    } else {
      VList_SelectRow(s, row + 1);
    }
  }
  finish_move(s, refilled);
}

void VList_LineUp(VListState* s) {
  bool refilled = false;
  const int row = row_to_move_from(s, &refilled);
  if (row >= 0) {
    if (row == 0) {
      VList_ScrollUpOne(s);
      VList_SelectRow(s, 0);
    } else {
      VList_SelectRow(s, row - 1);
    }
  }
  finish_move(s, refilled);
}

void VList_PageDown(VListState* s) {
  bool refilled = false;
  const int row = row_to_move_from(s, &refilled);
  if (row >= 0) {
    // The selection moves by pageRows - 1 items and lands on the bottom row.
    if (row > 0) {
      const int rows = row == s->loaded - 1 ? s->pageRows - 1 : row;
      VList_ScrollDown(s, rows - s->pageRows);
    }
    VList_SelectRow(s, s->loaded - 1);
  }
  finish_move(s, refilled);
}

void VList_PageUp(VListState* s) {
  bool refilled = false;
  const int row = row_to_move_from(s, &refilled);
  if (row >= 0) {
    // From the bottom row the selection only climbs to row 0; from any other row the page
    // first scrolls up so that it still moves by pageRows - 1 items.
    const int rows = s->pageRows - 1 - row;
    if (rows > 0) VList_ScrollUp(s, rows - s->pageRows);
    VList_SelectRow(s, 0);
  }
  finish_move(s, refilled);
}

void VList_Home(VListState* s) {
  VList_FillFromFirst(s);
  VList_SelectRow(s, 0);
  VList_TrackSelection(s);
}

void VList_End(VListState* s) {
  VList_FillFromLast(s);
  VList_SelectRow(s, s->loaded - 1);
  VList_TrackSelection(s);
}

int VList_ShowItem(VListState* s, std::int32_t item) {
  int row = VList_RowOfItem(s, item);
  if (row < 0 && !VList_KeyMode(s) && s->loaded == s->pageRows) {
    // The neighbours of the page come by one row, which moves the pixels instead of repainting.
    if (item == s->top - 1 && VList_ScrollUpOne(s) == 0) row = VList_RowOfItem(s, item);
    if (item == s->top + s->loaded && VList_ScrollDownOne(s) == 0) {
      row = VList_RowOfItem(s, item);
    }
  }
  if (row < 0) {
    if (VList_FillFromItem(s, item, 1) != 0) return -1;
    row = VList_RowOfItem(s, item);
    if (row < 0) return -1;
  }
  VList_SelectRow(s, row);
  VList_TrackSelection(s);
  return 0;
}

// ---- The page and the thumb ----

void VList_RecomputePage(VListState* s) {
  RECT client{};
  GetClientRect(s->list != nullptr ? s->list : s->window, &client);
  s->pageRows = s->rowHeight > 0 ? static_cast<std::int32_t>(client.bottom / s->rowHeight) : 0;
  if (s->count == kVListCountNotAsked || s->list == nullptr) return;
  if (s->loaded > s->pageRows) {
    VList_RedrawOff(s);
    while (s->loaded > s->pageRows) release_row(s, s->loaded - 1);
    VList_UpdateThumb(s);
    VList_RedrawOn(s);
  } else if (s->loaded < s->pageRows) {
    if (s->count != kVListCountUnknown && s->count <= s->pageRows) {
      VList_FillFromFirst(s);
    } else if (!VList_KeyMode(s)) {
      // The top is kept, unless the list now ends above it.
      VList_FillFromItem(s, std::clamp(s->top, 0, s->count - s->pageRows), 0);
    } else if (s->loaded == 0) {
      VList_FillFromFirst(s);
    } else {
      VList_FillFromItem(s, VList_RowValue(s, 0), 0);
    }
  }
}

int VList_ThumbOfTop(std::int32_t top, std::int32_t count, std::int32_t pageRows) {
  if (top >= count - pageRows) return kVListThumbMax;
  if (top <= 0) return 0;
  const double span = static_cast<double>(count) - pageRows + 1;
  return static_cast<int>(std::trunc(static_cast<double>(top) * kVListThumbMax / span));
}

std::int32_t VList_ItemOfThumb(int position, std::int32_t count, std::int32_t pageRows) {
  const double span = static_cast<double>(count) - pageRows + 1;
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(position) * span / 10000.0));
}

void VList_UpdateThumb(VListState* s) {
  if (s->list == nullptr) return;
  const bool keep_bar = (s->style & LBS_DISABLENOSCROLL) != 0;
  const bool shown = (GetWindowLong(s->list, GWL_STYLE) & WS_VSCROLL) != 0;
  if (s->count == kVListCountUnknown) {
    if (shown)
      GVX_SetScrollInfo(s->list, SB_VERT, kVListThumbUnknown, 0, 0, 0, kScrollSetPosition, TRUE);
    return;
  }
  if (s->count <= s->pageRows) {
    if (keep_bar) {
      EnableScrollBar(s->list, SB_VERT, ESB_DISABLE_BOTH);
    } else if (shown) {
      ShowScrollBar(s->list, SB_VERT, FALSE);
    }
    return;
  }
  if (keep_bar) {
    EnableScrollBar(s->list, SB_VERT, ESB_ENABLE_BOTH);
  } else if (!shown) {
    ShowScrollBar(s->list, SB_VERT, TRUE);
  }
  GVX_SetScrollInfo(s->list, SB_VERT, VList_ThumbOfTop(s->top, s->count, s->pageRows), 0, 0, 0,
                    kScrollSetPosition, TRUE);
}

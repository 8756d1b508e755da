/*
 * Runs list boxes and the lists of combo boxes as window classes that share one dispatcher, which
 * differs for a combo mainly in who the owner is and how the mouse is followed. The state kept for
 * a window holds its items, the scroll position as the index of the top item, the selection and
 * the caret. Keys, mouse events and LB_ messages change that state through the same small helpers,
 * which invalidate what changed, and painting later draws from the state alone. Sending a message
 * to the owner can destroy the window or change the list, so code that goes on afterwards fetches
 * the state again and stops when it is null.
 */
#include "platform/win/list_box.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/chrome.h"
#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/region.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/timer.h"
#include "platform/win/window_class.h"

namespace {

// The timer that scrolls while the mouse drags a selection past an edge.
constexpr std::uintptr_t kDragTimer = 0xFFF0;
// In milliseconds, as SetTimer counts.
constexpr UINT kDragInterval = 100;
// Blank pixels between an item's left edge and its text.
constexpr int kTextMargin = 2;
// In quarters of the average character width: with an average of 8 pixels, 32 units make 32 * 8 /
// 4 = 64 pixels.
constexpr int kDefaultTabUnits = 32;
// Also the limit for heights the owner answers or sets by message; the lower limit is 1, so that a
// height can be divided by.
constexpr int kMaxItemHeight = 255;
// Items scrolled for one wheel notch of 120.
constexpr int kWheelItems = 3;

// In a list without strings `text` stays empty and `data` holds the value given at insertion.
// `selected` is used by multiple-selection lists; a single-selection list keeps its choice in
// ListState::selection instead.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
  int height = 0;  // LBS_OWNERDRAWVARIABLE
};

// The indexes below use -1 for none and must be shifted whenever items are inserted or removed, as
// insert_item and delete_item do.
struct ListState {
  std::vector<Item> items;
  HWND owner = nullptr;  // hears notifications and owner-draw requests
  HWND combo = nullptr;  // the combo box this is the list of
  bool dropped = false;  // a combo's drop-down list, showing and following the mouse
  // The first item shown; its upper edge is y = 0 of the client area, and other item positions are
  // counted from it.
  int top = 0;
  int caret = -1;      // the item with the focus frame
  int anchor = -1;     // where an extended selection started
  int selection = -1;  // single-selection lists
  int item_height = 16;
  // Scales tab stops and is the step of one horizontal scroll line.
  int average_width = 8;
  // Width in pixels that can be scrolled to, as set by LB_SETHORIZONTALEXTENT; it is not worked
  // out from the item texts.
  int horizontal_extent = 0;
  int x_offset = 0;
  int column_width = 0;
  std::vector<int> tab_stops;  // pixels
  HFONT font = nullptr;
  LCID locale = 0;
  bool focused = false;
  bool tracking = false;  // the left button went down here and the capture is ours
  // The selection before the button went down. Comparing it at the end of the drag lets the owner
  // hear one LBN_SELCHANGE, and none when the selection came back to where it was.
  int selection_at_press = -1;
  // Multiple-selection lists do not use `selection`, so they note here that the press or drag is
  // to be reported.
  bool changed_while_tracking = false;
  // While false, invalidate does nothing; WM_SETREDRAW turning it on repaints the whole window to
  // catch up.
  bool redraw = true;
  bool vertical_bar = false;
  bool horizontal_bar = false;
  // Client coordinates. The drag timer reads it, because a pointer held still past an edge sends
  // no moves.
  POINT last_mouse{0, 0};
};

ListState* state(HWND window) { return control_state<ListState>(window); }
DWORD style_of(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }

bool multiple(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool owner_drawn(DWORD style) {
  return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// An owner-drawn list holds bare values unless LBS_HASSTRINGS asks for texts; other lists hold
// texts in every case.
bool has_strings(DWORD style) { return !owner_drawn(style) || (style & LBS_HASSTRINGS); }
int count(const ListState* s) { return static_cast<int>(s->items.size()); }
// A negative index becomes a huge unsigned number here, so one comparison rejects both ends of the
// range.
bool valid(const ListState* s, WPARAM index) {
  return static_cast<std::size_t>(index) < s->items.size();
}

// False means that the state is gone or that control_notify answered so; a list that keeps silent
// for lack of LBS_NOTIFY answers true.
bool notify(HWND window, WORD code) {
  ListState* s = state(window);
  if (!s) return false;
  // A combo's list always tells its combo; other lists only with LBS_NOTIFY.
  if (!s->combo && !(style_of(window) & LBS_NOTIFY)) return true;
  return control_notify(window, s->owner, code);
}

void invalidate(HWND window, const RECT* rect = nullptr) {
  const ListState* s = state(window);
  if (s && s->redraw) InvalidateRect(window, rect, TRUE);
}

// ---- Geometry ----

int height_of(HWND window, const ListState* s, int index) {
  // An index outside the list falls through to the common height, so callers may ask about one.
  if ((style_of(window) & LBS_OWNERDRAWVARIABLE) && index >= 0 && index < count(s)) {
    return s->items[static_cast<std::size_t>(index)].height;
  }
  return s->item_height;
}

RECT client_of(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return r;
}

// The rectangle of an item (it may lie outside the client area).
RECT item_rect(HWND window, const ListState* s, int index) {
  const RECT client = client_of(window);
  int y = 0;
  // Heights are added from the top item: with 16-pixel items and top 5, item 7 starts at y = 32
  // and item 3 at y = -32.
  if (index >= s->top) {
    for (int i = s->top; i < index; ++i) y += height_of(window, s, i);
  } else {
    for (int i = index; i < s->top; ++i) y -= height_of(window, s, i);
  }
  return RECT{client.left, y, client.right, y + height_of(window, s, index)};
}

// Items wholly shown from the top (at least one).
int page_size(HWND window, const ListState* s) {
  const int height = client_of(window).bottom;
  int y = 0, n = 0;
  // Only items that exist are counted, so three items in a tall list give a page of 3, which
  // covers the whole scroll range.
  for (int i = s->top; i < count(s); ++i) {
    y += height_of(window, s, i);
    if (y > height) break;
    ++n;
  }
  // Nothing counted means an empty list or a first item taller than the client area. With one
  // common height the page is then what would fit: 100 / 16 = 6.
  if (n == 0 && (style_of(window) & LBS_OWNERDRAWVARIABLE) == 0) {
    n = std::max(1, static_cast<int>(height / std::max(1, s->item_height)));
  }
  return std::max(n, 1);
}

// The highest top that still fills the client area.
int max_top(HWND window, const ListState* s) {
  const int height = client_of(window).bottom;
  int y = 0;
  // Adds heights from the last item upward until one no longer fits. Ten 16-pixel items in 100
  // pixels: items 9 to 4 take 96, item 3 makes 112, so the answer is 4.
  for (int i = count(s) - 1; i >= 0; --i) {
    y += height_of(window, s, i);
    // When the last item alone is too tall, i + 1 would lie past the end, so the last item itself
    // becomes the top.
    if (y > height) return std::min(count(s) - 1, i + 1);
  }
  return 0;
}

// The item under a client point, clamped to the items; `outside` when the point is not on it.
int item_at(HWND window, const ListState* s, POINT p, bool* outside) {
  *outside = true;
  // The one case that answers -1; a list with items gives an index for any point.
  if (s->items.empty()) return -1;
  const RECT client = client_of(window);
  // Above the client area the answer is the item just before the top one, so a drag upward reaches
  // items not yet shown.
  if (p.y < 0) return std::max(0, s->top - 1);
  int y = 0;
  for (int i = s->top; i < count(s); ++i) {
    const int h = height_of(window, s, i);
    // Items below the client area's bottom are still walked, so a point down there finds its item,
    // with `outside` left true.
    if (p.y < y + h) {
      *outside = !(p.x >= client.left && p.x < client.right && p.y < client.bottom);
      return i;
    }
    y += h;
  }
  // Below the last item the point counts as that item, again with `outside` true.
  return count(s) - 1;
}

// To be called after a change to the items, their heights, the top or the horizontal offset, since
// the bars take their numbers from the state.
void update_scroll_bars(HWND window, ListState* s) {
  const DWORD style = style_of(window);
  const UINT keep = (style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  if (s->vertical_bar) {
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS | keep,
                  0,
                  count(s) - 1,
                  static_cast<UINT>(page_size(window, s)),
                  s->top,
                  0};
    // The range is inclusive, so an empty list would otherwise ask for a maximum of -1.
    if (s->items.empty()) si.nMax = 0;
    SetScrollInfo(window, SB_VERT, &si, s->redraw);
  }
  // The client width is read after the vertical bar has been set, so that it is the width beside
  // that bar.
  if (s->horizontal_bar && (s = state(window)) != nullptr) {
    const RECT client = client_of(window);
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS | keep,
                  0,
                  std::max(s->horizontal_extent - 1, 0),
                  static_cast<UINT>(std::max<int>(client.right, 1)),
                  s->x_offset,
                  0};
    SetScrollInfo(window, SB_HORZ, &si, s->redraw);
  }
}

// Clamps the request, so callers may pass top - 1 or top + 1 without checking. The new top must be
// stored before the scroll bars are updated, as they read it.
void set_top(HWND window, ListState* s, int top) {
  top = std::clamp(top, 0, std::max(0, max_top(window, s)));
  if (top == s->top) return;
  s->top = top;
  invalidate(window);
  update_scroll_bars(window, s);
}

// Scrolls as little as needed: an item above the view becomes the top, one below it ends up as the
// last wholly shown, and one in view moves nothing.
void show_item(HWND window, ListState* s, int index) {
  if (index < 0 || index >= count(s)) return;
  if (index < s->top) {
    set_top(window, s, index);
    return;
  }
  // Move the top down until the item's bottom shows.
  const int height = client_of(window).bottom;
  int top = s->top;
  // With 16-pixel items in 100 pixels and top 0, item 8 needs top 3, as items 3 to 8 take 96. An
  // item taller than the client area ends the loop as the top itself.
  while (top < index) {
    int y = 0;
    for (int i = top; i <= index; ++i) y += height_of(window, s, i);
    if (y <= height) break;
    ++top;
  }
  set_top(window, s, top);
}

// ---- Selection ----

void redraw_item(HWND window, const ListState* s, int index) {
  // Ignoring -1 here lets set_caret and set_single pass on an old or new index of none.
  if (index < 0 || index >= count(s)) return;
  const RECT r = item_rect(window, s, index);
  invalidate(window, &r);
}

// Both the old and the new place are invalidated, since the focus frame leaves one and enters the
// other. It does not scroll; callers that want the item in view call show_item.
void set_caret(HWND window, ListState* s, int index) {
  if (index == s->caret) return;
  redraw_item(window, s, s->caret);
  s->caret = index;
  redraw_item(window, s, index);
}

// Sends no notification: the paths for user input report the change themselves, while a selection
// set by a message stays silent.
void set_single(HWND window, ListState* s, int index) {
  if (index == s->selection) return;
  redraw_item(window, s, s->selection);
  s->selection = index;
  redraw_item(window, s, index);
}

// The index must be valid. Items already in the wanted state are not invalidated, so extending a
// range repaints only the items that changed.
void set_selected(HWND window, ListState* s, int index, bool on) {
  Item& item = s->items[static_cast<std::size_t>(index)];
  if (item.selected == on) return;
  item.selected = on;
  redraw_item(window, s, index);
}

// Selects exactly the items from a to b (either order) in a multiple-selection list.
void select_range_only(HWND window, ListState* s, int a, int b) {
  const int lo = std::min(a, b), hi = std::max(a, b);
  for (int i = 0; i < count(s); ++i) set_selected(window, s, i, i >= lo && i <= hi);
}

// The user moved to an item: the caret goes there and the selection follows by the list's kind
// (Shift extends an extended selection, Ctrl only moves the caret).
void user_moves_to(HWND window, ListState* s, int index, bool shift, bool ctrl) {
  // A list with LBS_MULTIPLESEL but not LBS_EXTENDEDSEL gets only its caret moved here; its items
  // are toggled by Space or a click.
  if (index < 0 || index >= count(s)) return;
  const DWORD style = style_of(window);
  if (style & LBS_EXTENDEDSEL) {
    if (shift) {
      // The anchor stays put while Shift is held, so the range turns about it: with anchor 3,
      // moving to 6 selects 3 to 6, and moving on to 1 selects 1 to 3.
      if (s->anchor < 0) s->anchor = index;
      select_range_only(window, s, s->anchor, index);
    } else if (!ctrl) {
      s->anchor = index;
      select_range_only(window, s, index, index);
    }
  } else if (!(style & LBS_MULTIPLESEL)) {
    set_single(window, s, index);
  }
  set_caret(window, s, index);
  show_item(window, s, index);
}

// What LB_GETCURSEL reports: a multiple-selection list has no single choice, so its caret stands
// in.
int selection_of(const ListState* s, DWORD style) {
  if (!multiple(style)) return s->selection;
  return s->caret;
}

// ---- Items ----

int compare_texts(const ListState* s, const std::string& a, const std::string& b) {
  // CompareString answers 1, 2 or 3 for less, equal or greater; taking off CSTR_EQUAL (2) gives
  // the usual -1, 0 or 1.
  return CompareString(s->locale, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                       static_cast<int>(b.size())) -
         CSTR_EQUAL;
}

// Orders a new item against one in the list, negative when the new one goes first. Without texts
// only the owner knows the order and is asked with WM_COMPAREITEM.
int compare_items(HWND window, ListState* s, const Item& a, int index_b) {
  const DWORD style = style_of(window);
  const Item& b = s->items[static_cast<std::size_t>(index_b)];
  if (has_strings(style)) return compare_texts(s, a.text, b.text);
  COMPAREITEMSTRUCT cis{};
  cis.CtlType = ODT_LISTBOX;
  cis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  cis.hwndItem = window;
  // The new item has no place in the list yet, hence the index -1.
  cis.itemID1 = static_cast<UINT>(-1);
  cis.itemData1 = a.data;
  cis.itemID2 = static_cast<UINT>(index_b);
  cis.itemData2 = b.data;
  cis.dwLocaleId = s->locale;
  return static_cast<int>(
      SendMessage(s->owner, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
}

// `item` must not be an element of the list: it is written after the owner has answered, when the
// list may have changed or gone. Both callers pass a local.
void measure_item(HWND window, ListState* s, Item* item, int index) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  mis.itemID = static_cast<UINT>(index);
  // Filled in beforehand, so an owner that does not handle the message leaves the current common
  // height.
  mis.itemHeight = static_cast<UINT>(s->item_height);
  mis.itemData = item->data;
  SendMessage(s->owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // An answer of 0 becomes 1 and one of 300 becomes 255.
  item->height = std::clamp(static_cast<int>(mis.itemHeight), 1, kMaxItemHeight);
}

// Adds an item at `index` (-1: the end, or its sorted place); answers where it went.
LRESULT insert_item(HWND window, int index, LPARAM value, bool sorted) {
  ListState* s = state(window);
  const DWORD style = style_of(window);
  Item item;
  if (has_strings(style)) {
    item.text = value ? reinterpret_cast<LPCSTR>(value) : "";
  } else {
    item.data = static_cast<ULONG_PTR>(value);
  }
  // LB_INSERTSTRING passes `sorted` as false and so puts an item at a given place even in a sorted
  // list.
  if (sorted && (style & LBS_SORT)) {
    // After the items that sort alike, by binary search.
    int lo = 0, hi = count(s);
    // Adding b to a, b, b, c: the middle is item 2, equal, so lo becomes 3; item 3 is c, so hi
    // becomes 3, and the new b goes to index 3.
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      const int order = compare_items(window, s, item, mid);
      if ((s = state(window)) == nullptr) return LB_ERR;
      if (order < 0) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    index = lo;
  } else if (index < 0 || index > count(s)) {
    // An index past the end is refused, while a negative one means the end.
    if (index > count(s)) return LB_ERR;
    index = count(s);
  }
  if (style & LBS_OWNERDRAWVARIABLE) {
    // Measured before it is inserted, with the index it is about to get, so that no item in the
    // list has a height still unset.
    measure_item(window, s, &item, index);
    if ((s = state(window)) == nullptr) return LB_ERR;
  }
  s->items.insert(s->items.begin() + index, item);
  // Indexes at or after the new item move down one.
  for (int* at : {&s->caret, &s->anchor, &s->selection}) {
    // Each index keeps naming the same item: a caret at 2 becomes 3 when something is inserted at
    // 2. None (-1) stays, as `index` is never negative here.
    if (*at >= index) ++*at;
  }
  invalidate(window);
  update_scroll_bars(window, s);
  return index;
}

// Sent while the item is still in the list, so the owner can release what its data refers to.
// Items of other lists are reported only when they carry data.
void tell_deleted(HWND window, ListState* s, int index) {
  const Item& item = s->items[static_cast<std::size_t>(index)];
  if (!owner_drawn(style_of(window)) && item.data == 0) return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  dis.itemID = static_cast<UINT>(index);
  dis.hwndItem = window;
  dis.itemData = item.data;
  SendMessage(s->owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

LRESULT delete_item(HWND window, WPARAM index) {
  ListState* s = state(window);
  if (!valid(s, index)) return LB_ERR;
  const int at = static_cast<int>(index);
  tell_deleted(window, s, at);
  // The owner may have altered the list while handling the message, so the index is checked once
  // more before erasing.
  if ((s = state(window)) == nullptr || !valid(s, index)) return LB_ERR;
  s->items.erase(s->items.begin() + at);
  // Deleting item 2 turns a 4 into 3, while an index that named item 2 itself becomes none; a
  // single selection on the deleted item is thus lost.
  for (int* i : {&s->caret, &s->anchor, &s->selection}) {
    if (*i == at) {
      *i = -1;
    } else if (*i > at) {
      --*i;
    }
  }
  // The caret goes to the item that moved into the gap, or to the new last one: deleting item 4 of
  // five leaves it at 3.
  if (s->caret < 0 && !s->items.empty()) s->caret = std::min(at, count(s) - 1);
  // A shorter list may no longer fill the client area from the old top.
  s->top = std::clamp(s->top, 0, std::max(0, max_top(window, s)));
  invalidate(window);
  update_scroll_bars(window, s);
  return count(s);
}

// Serves LB_RESETCONTENT and WM_DESTROY, so the owner hears of the remaining items when the window
// goes too.
void reset_content(HWND window) {
  ListState* s = state(window);
  // The items are told from last to first and cleared together afterwards, so the index in each
  // message still fits the list.
  for (int i = count(s) - 1; i >= 0 && s; --i) {
    tell_deleted(window, s, i);
    s = state(window);
  }
  if (!s) return;
  s->items.clear();
  s->top = 0;
  s->caret = s->anchor = s->selection = -1;
  s->x_offset = 0;
  invalidate(window);
  update_scroll_bars(window, s);
}

// Items whose text starts with `prefix` (exact: is `prefix`), case ignored, searching after
// `start` and round to it.
LRESULT find(HWND window, WPARAM start, LPARAM value, bool exact) {
  const ListState* s = state(window);
  const int n = count(s);
  if (n == 0) return LB_ERR;
  const DWORD style = style_of(window);
  // A start of -1 or one past the end begins at item 0. Otherwise the start item is tried last: of
  // five items with start 3 the order is 4, 0, 1, 2, 3.
  const int from = (static_cast<LONG>(start) < 0 || static_cast<int>(start) >= n)
                       ? 0
                       : static_cast<int>(start) + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (from + k) % n;
    const Item& item = s->items[static_cast<std::size_t>(i)];
    // With no texts to compare, the value itself must be equal, for a prefix search as well as an
    // exact one.
    if (!has_strings(style)) {
      if (item.data == static_cast<ULONG_PTR>(value)) return i;
      continue;
    }
    const std::string wanted = value ? reinterpret_cast<LPCSTR>(value) : "";
    // A text shorter than the prefix cannot start with it.
    if (!exact && item.text.size() < wanted.size()) continue;
    const std::string part = exact ? item.text : item.text.substr(0, wanted.size());
    if (compare_texts(s, part, wanted) == 0) return i;
  }
  return LB_ERR;
}

// ---- Drawing ----

int tab_stop_after(const ListState* s, int x) {
  // Two or more stops are positions of their own; a single one is a distance that repeats. Past
  // the last position the default distance takes over.
  if (s->tab_stops.size() > 1) {
    for (int stop : s->tab_stops) {
      if (stop > x) return stop;
    }
  }
  const int every = std::max(
      1, s->tab_stops.size() == 1 ? s->tab_stops[0] : kDefaultTabUnits * s->average_width / 4);
  // The next multiple strictly beyond x: with 64 pixels, both 64 and 70 go to 128.
  return (x / every + 1) * every;
}

// Text with tabs expanded to the list's stops (LBS_USETABSTOPS) or shown as blanks.
void draw_text(HWND window, const ListState* s, HDC dc, const std::string& text, int x, int y) {
  const bool tabs = (style_of(window) & LBS_USETABSTOPS) != 0;
  std::size_t start = 0;
  int at = 0;
  // Each round draws the text up to the next tab, then moves `at` past it. `at` counts from the
  // start of the text, so tab stops do not shift when the list is scrolled sideways.
  while (start <= text.size()) {
    std::size_t end = text.find('\t', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    TextOut(dc, x + at, y, piece.c_str(), static_cast<int>(piece.size()));
    SIZE size{};
    GetTextExtentPoint32(dc, piece.c_str(), static_cast<int>(piece.size()), &size);
    at += size.cx;
    if (end == text.size()) break;
    if (tabs) {
      at = tab_stop_after(s, at);
    } else {
      GetTextExtentPoint32(dc, " ", 1, &size);
      at += size.cx;
    }
    start = end + 1;
  }
}

UINT item_state(HWND window, const ListState* s, int index) {
  const DWORD style = style_of(window);
  const Item& item = s->items[static_cast<std::size_t>(index)];
  UINT st = 0;
  // The two kinds of list keep their selection in different places, and only the one that belongs
  // to the style is read.
  if (multiple(style) ? item.selected : index == s->selection) st |= ODS_SELECTED;
  // A dropped list marks its caret item even though the list itself need not have the focus.
  if ((s->focused || s->dropped) && index == s->caret) st |= ODS_FOCUS;
  if (!IsWindowEnabled(window)) st |= ODS_DISABLED;
  return st;
}

void paint(HWND window, WPARAM wparam) {
  ControlPaint p(window, wparam);
  ListState* s = state(window);
  if (!s) return;
  HDC dc = p.dc();
  HBRUSH brush = control_brush(window, s->owner, dc, WM_CTLCOLORLISTBOX);
  if ((s = state(window)) == nullptr) return;
  // Covers the whole client area, which is why WM_ERASEBKGND can answer that the erasing is done.
  FillRect(dc, &p.client(), brush);
  SelectObject(dc, control_font_or_system(s->font));
  const DWORD style = style_of(window);
  const bool enabled = IsWindowEnabled(window) != FALSE;
  // Read after the owner was asked for the brush, so a text colour it set on the DC is used. A
  // disabled list takes the grey system colour instead.
  const COLORREF text_color = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  SetBkMode(dc, TRANSPARENT);
  const int bottom = p.client().bottom;
  // An empty owner-drawn list has no item to carry the focus frame, so the owner is asked to draw
  // it with item -1 in the place of a first item.
  if (owner_drawn(style) && s->items.empty() && s->focused) {
    RECT r{0, 0, p.client().right, s->item_height};
    control_draw_item(window, s->owner, ODT_LISTBOX, static_cast<UINT>(-1), ODA_FOCUS, ODS_FOCUS,
                      dc, r, 0);
    return;
  }
  for (int i = s->top; i < count(s); ++i) {
    const RECT r = item_rect(window, s, i);
    if (r.top >= bottom) break;
    const UINT st = item_state(window, s, i);
    if (owner_drawn(style)) {
      // The data is copied out and the list checked after each item, as the owner runs its own
      // code while drawing.
      const ULONG_PTR data = s->items[static_cast<std::size_t>(i)].data;
      if (!control_draw_item(window, s->owner, ODT_LISTBOX, static_cast<UINT>(i), ODA_DRAWENTIRE,
                             st, dc, r, data)) {
        return;
      }
      if ((s = state(window)) == nullptr || i >= count(s)) return;
      continue;
    }
    if (st & ODS_SELECTED) {
      FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, text_color);
    }
    // Only the text moves with the horizontal offset; the highlight and the focus frame span the
    // client width.
    draw_text(window, s, dc, s->items[static_cast<std::size_t>(i)].text,
              r.left + kTextMargin - s->x_offset, r.top);
    if (st & ODS_FOCUS) chrome_focus(dc, r);
  }
}

// ---- Keys and the mouse ----

// After the user's mouse or keys: the owner hears of a changed selection. Multiple-selection
// lists tell at every key, changed or not.
void finish_user_change(HWND window, int before) {
  const ListState* s = state(window);
  if (multiple(style_of(window)) || s->selection != before) notify(window, LBN_SELCHANGE);
}

// The key's default action in the list.
void key_action(HWND window, WPARAM key) {
  ListState* s = state(window);
  if (s->items.empty()) return;
  const DWORD style = style_of(window);
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  // Without a caret, keys act as if it were on item 0.
  const int caret = s->caret < 0 ? 0 : s->caret;
  const int page = page_size(window, s);
  // In a single-selection list with nothing selected the first arrow selects the focus item.
  const int step = (!multiple(style) && s->selection < 0) ? 0 : 1;
  int target = -1;
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      target = std::max(0, caret - step);
      break;
    case VK_DOWN:
    case VK_RIGHT:
      // With no caret yet, Down goes to the first item rather than the second.
      target = std::min(count(s) - 1, s->caret < 0 ? 0 : caret + step);
      break;
    case VK_PRIOR:
      target = std::max(0, caret - (page - 1));
      // One item less than a page, so one item stays in view for orientation: from caret 10 with a
      // page of 6 the target is 5.
      break;
    case VK_NEXT:
      target = std::min(count(s) - 1, caret + (page - 1));
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = count(s) - 1;
      break;
    case VK_SPACE:
      // Space toggles the caret item; an extended list needs Ctrl for it, and a single-selection
      // list ignores it.
      if (style & LBS_MULTIPLESEL || ((style & LBS_EXTENDEDSEL) && ctrl)) {
        const int before = s->selection;
        set_caret(window, s, caret);
        set_selected(window, s, caret, !s->items[static_cast<std::size_t>(caret)].selected);
        s->anchor = caret;
        finish_user_change(window, before);
      }
      return;
    default:
      return;
  }
  // Taken before the move, since finish_user_change can tell a change only by comparing.
  const int before = s->selection;
  user_moves_to(window, s, target, shift, ctrl);
  finish_user_change(window, before);
}

LRESULT on_key_down(HWND window, WPARAM key) {
  ListState* s = state(window);
  // The owner sees the key first. An answer of -2 means it has dealt with the key, an index moves
  // the caret there before the key acts, and -1 leaves the key its usual effect.
  if ((style_of(window) & LBS_WANTKEYBOARDINPUT) && s->owner) {
    const int caret = s->caret < 0 ? 0 : s->caret;
    const LRESULT answer = SendMessage(s->owner, WM_VKEYTOITEM, MAKEWPARAM(key, caret),
                                       reinterpret_cast<LPARAM>(window));
    if ((s = state(window)) == nullptr || answer == -2) return 0;
    if (answer >= 0 && answer < count(s)) {
      // The owner names the item the key acts on.
      set_caret(window, s, static_cast<int>(answer));
    }
  }
  key_action(window, key);
  return 0;
}

// A typed letter moves to the next item whose text starts with it.
LRESULT on_char(HWND window, WPARAM wparam) {
  ListState* s = state(window);
  const DWORD style = style_of(window);
  const char c = static_cast<char>(wparam & 0xFF);
  // Without texts the list cannot search, so the owner picks the item. An index is selected as if
  // the user had moved there; any other answer does nothing.
  if ((style & LBS_WANTKEYBOARDINPUT) && !has_strings(style) && s->owner) {
    const int caret = s->caret < 0 ? 0 : s->caret;
    const LRESULT answer =
        SendMessage(s->owner, WM_CHARTOITEM, MAKEWPARAM(static_cast<unsigned char>(c), caret),
                    reinterpret_cast<LPARAM>(window));
    if ((s = state(window)) == nullptr || answer == -2) return 0;
    if (answer >= 0 && answer < count(s)) {
      const int before = s->selection;
      user_moves_to(window, s, static_cast<int>(answer), false, false);
      finish_user_change(window, before);
    }
    return 0;
  }
  // The unsigned cast keeps characters from 128 up from looking negative and being dropped as
  // control characters. Space belongs to key_action.
  if (!has_strings(style) || static_cast<unsigned char>(c) < 32 || c == ' ') return 0;
  const char prefix[2] = {c, '\0'};
  // The search starts after the caret, so typing the same letter again steps through the items
  // that begin with it. A caret of -1 starts at the first item.
  const LRESULT found =
      find(window, static_cast<WPARAM>(s->caret), reinterpret_cast<LPARAM>(prefix), false);
  if (found == LB_ERR) return 0;
  const int before = s->selection;
  user_moves_to(window, s, static_cast<int>(found), false, false);
  finish_user_change(window, before);
  return 0;
}

void tell_combo_done(HWND window, bool chosen);

LRESULT on_button_down(HWND window, LPARAM lparam, bool double_click) {
  ListState* s = state(window);
  const POINT p = point_from_lparam(lparam);
  // A press inside a dropped list waits for the release to choose; a press outside closes the list
  // without a choice.
  if (s->dropped) {
    RECT client = client_of(window);
    if (!PtInRect(&client, p)) tell_combo_done(window, false);
    return 0;
  }
  // A click in a list takes the focus there; in a simple combo box's list, to the combo box.
  const HWND focus = GetFocus();
  // In a combo, focus on the combo or on a direct child of it counts as already there and is not
  // taken away.
  if (s->combo ? (focus != s->combo && GetParent(focus) != s->combo) : focus != window) {
    SetFocus(s->combo ? s->combo : window);
    if ((s = state(window)) == nullptr) return 0;
  }
  bool outside = false;
  const int index = item_at(window, s, p, &outside);
  if (index < 0) return 0;
  const DWORD style = style_of(window);
  const bool shift = (GetKeyState(VK_SHIFT) < 0);
  const bool ctrl = (GetKeyState(VK_CONTROL) < 0);
  // The first click of the pair has already moved the selection, so the second only notifies and
  // starts no drag.
  if (double_click) {
    notify(window, LBN_DBLCLK);
    return 0;
  }
  // Must be recorded before the selection changes below, as end_tracking compares against it.
  s->selection_at_press = s->selection;
  s->changed_while_tracking = false;
  // A plain multiple-selection list toggles the clicked item, and so does an extended one with
  // Ctrl. Otherwise the click selects the item, or with Shift the range from the anchor.
  if (style & LBS_MULTIPLESEL) {
    set_selected(window, s, index, !s->items[static_cast<std::size_t>(index)].selected);
    s->changed_while_tracking = true;
    set_caret(window, s, index);
  } else if ((style & LBS_EXTENDEDSEL) && ctrl) {
    set_selected(window, s, index, !s->items[static_cast<std::size_t>(index)].selected);
    s->anchor = index;
    s->changed_while_tracking = true;
    set_caret(window, s, index);
  } else {
    user_moves_to(window, s, index, shift, false);
    if (multiple(style)) s->changed_while_tracking = true;
  }
  s->tracking = true;
  s->last_mouse = p;
  // With the capture, moves and the release arrive here even when the pointer has left the window.
  SetCapture(window);
  return 0;
}

// While the mouse drags a selection: follow it over the items, and scroll toward it past an edge.
void drag_to(HWND window, POINT p) {
  ListState* s = state(window);
  s->last_mouse = p;
  const DWORD style = style_of(window);
  // In such a list a click toggles one item, and dragging on changes nothing more.
  if (style & LBS_MULTIPLESEL) return;
  bool outside = false;
  const int index = item_at(window, s, p, &outside);
  if (index < 0) return;
  const int bottom = client_of(window).bottom;
  // The timer runs only while the pointer is above or below the client area.
  if (p.y < 0 || p.y >= bottom) {
    SetTimer(window, kDragTimer, kDragInterval, nullptr);
  } else {
    KillTimer(window, kDragTimer);
  }
  // Most moves stay within one item and need no work.
  if (index == s->caret) return;
  const bool extend = (style & LBS_EXTENDEDSEL) != 0;
  if (extend && s->anchor < 0) s->anchor = index;
  // Extending works as if Shift were held: the range runs from the anchor, which a plain press put
  // on the pressed item.
  user_moves_to(window, s, index, extend, false);
  if (multiple(style)) s->changed_while_tracking = true;
}

// A dropped list selects the item under the pointer; false when the pointer is on none.
bool follow_pointer(HWND window, ListState* s, POINT p) {
  const RECT client = client_of(window);
  bool outside = false;
  const int index = item_at(window, s, p, &outside);
  if (!PtInRect(&client, p) || index < 0) return false;
  // The selection follows the pointer without a notification; the combo hears of it when the
  // button is released on an item.
  set_single(window, s, index);
  set_caret(window, s, index);
  return true;
}

LRESULT on_mouse_move(HWND window, LPARAM lparam) {
  ListState* s = state(window);
  const POINT p = point_from_lparam(lparam);
  if (s->dropped) {
    follow_pointer(window, s, p);
    return 0;
  }
  // Moves count only between a press in this list and its release, while the capture is still held
  // here.
  if (!s->tracking || GetCapture() != window) return 0;
  drag_to(window, p);
  return 0;
}

void end_tracking(HWND window) {
  ListState* s = state(window);
  if (!s->tracking) return;
  // Cleared before the capture is released: that brings WM_CAPTURECHANGED, which calls this again,
  // and the second call must return at once so that the owner is told only once.
  s->tracking = false;
  KillTimer(window, kDragTimer);
  if (GetCapture() == window) ReleaseCapture();
  if ((s = state(window)) == nullptr) return;
  if (s->changed_while_tracking || s->selection != s->selection_at_press) {
    notify(window, LBN_SELCHANGE);
  }
}

LRESULT on_button_up(HWND window, LPARAM lparam) {
  ListState* s = state(window);
  if (s->dropped) {
    // A release that is not over an item leaves the dropped list open.
    if (follow_pointer(window, s, point_from_lparam(lparam))) {
      tell_combo_done(window, true);
    }
    return 0;
  }
  end_tracking(window);
  return 0;
}

LRESULT on_drag_tick(HWND window) {
  ListState* s = state(window);
  // A tick may still arrive after the drag has ended.
  if (!s->tracking) {
    KillTimer(window, kDragTimer);
    return 0;
  }
  const int bottom = client_of(window).bottom;
  if (s->last_mouse.y < 0) {
    set_top(window, s, s->top - 1);
  } else if (s->last_mouse.y >= bottom) {
    set_top(window, s, s->top + 1);
  } else {
    KillTimer(window, kDragTimer);
    return 0;
  }
  const POINT edge{s->last_mouse.x, s->last_mouse.y < 0 ? 0 : bottom - 1};
  const POINT keep = s->last_mouse;
  drag_to(window, edge);
  if ((s = state(window)) != nullptr) s->last_mouse = keep;
  return 0;
}

// ---- Scrolling by message ----

LRESULT on_vscroll(HWND window, WORD code) {
  ListState* s = state(window);
  // Scrolling is counted in items: a line is one item and a page is what is wholly shown.
  set_top(window, s,
          control_scroll_target(window, SB_VERT, code, s->top, 1, page_size(window, s), count(s)));
  return 0;
}

void set_x_offset(HWND window, ListState* s, int offset) {
  const int width = client_of(window).right;
  // An extent of 300 in a width of 120 allows offsets up to 180; content that fits allows only 0.
  offset = std::clamp(offset, 0, std::max(0, s->horizontal_extent - width));
  if (offset == s->x_offset) return;
  s->x_offset = offset;
  invalidate(window);
  update_scroll_bars(window, s);
}

LRESULT on_hscroll(HWND window, WORD code) {
  ListState* s = state(window);
  set_x_offset(window, s,
               control_scroll_target(window, SB_HORZ, code, s->x_offset, s->average_width,
                                     client_of(window).right, s->horizontal_extent));
  return 0;
}

// ---- Messages ----

void measure_font(HWND window, ListState* s) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, control_font_or_system(s->font));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  s->average_width = std::max<int>(tm.tmAveCharWidth, 1);
  // An owner-drawn list keeps the height its owner gave. In other lists a new font replaces a
  // height set with LB_SETITEMHEIGHT.
  if (!owner_drawn(style_of(window))) s->item_height = std::max<int>(tm.tmHeight, 1);
}

// Without LBS_NOINTEGRALHEIGHT a list shows whole items only: its height shrinks to fit them.
void fit_integral_height(HWND window, const ListState* s) {
  const DWORD style = style_of(window);
  // Items of differing heights have no common multiple to fit, and a combo's list is left at the
  // size it was given.
  if ((style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) || s->combo) return;
  const int height = client_of(window).bottom;
  // A client height of 100 with 16-pixel items leaves 4 pixels over. They are taken off the
  // window's height, borders included, so the client area shrinks by the same 4.
  const int extra = height % std::max(1, s->item_height);
  if (extra == 0 || height < s->item_height) return;
  RECT r;
  GetWindowRect(window, &r);
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - extra,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT on_create(HWND window, const CREATESTRUCT* cs, bool combo_list) {
  ListState* s = state(window);
  s->owner = GetParent(window);
  // A combo hands its own window over as the creation parameter and becomes the owner, whatever
  // window the list has as its parent.
  if (combo_list) {
    s->combo = static_cast<HWND>(cs->lpCreateParams);
    s->owner = s->combo;
  }
  s->locale = GetUserDefaultLCID();
  s->vertical_bar = (cs->style & WS_VSCROLL) != 0;
  s->horizontal_bar = (cs->style & WS_HSCROLL) != 0;
  s->redraw = !(cs->style & LBS_NOREDRAW);
  measure_font(window, s);
  if (cs->style & LBS_OWNERDRAWFIXED) {
    Item probe;
    measure_item(window, s, &probe, 0);
    // Answering -1 to WM_CREATE makes the creation fail.
    if ((s = state(window)) == nullptr) return -1;
    s->item_height = probe.height;
  }
  // Comes after the item height is settled, as the fit depends on it.
  fit_integral_height(window, s);
  if ((s = state(window)) != nullptr) update_scroll_bars(window, s);
  return 0;
}

LRESULT on_set_font(HWND window, HFONT font, bool redraw) {
  ListState* s = state(window);
  s->font = font;
  measure_font(window, s);
  fit_integral_height(window, s);
  if ((s = state(window)) == nullptr) return 0;
  update_scroll_bars(window, s);
  if (redraw) invalidate(window);
  return 0;
}

// The buffer's size is not passed, so the caller must provide it: LB_GETTEXTLEN gives the length
// without the closing zero, which is copied as well.
LRESULT get_text(HWND window, WPARAM index, LPARAM buffer) {
  const ListState* s = state(window);
  if (!valid(s, index) || buffer == 0) return LB_ERR;
  const Item& item = s->items[index];
  if (!has_strings(style_of(window))) {
    std::memcpy(reinterpret_cast<void*>(buffer), &item.data, sizeof item.data);
    return sizeof item.data;
  }
  std::memcpy(reinterpret_cast<char*>(buffer), item.text.c_str(), item.text.size() + 1);
  return static_cast<LRESULT>(item.text.size());
}

LRESULT set_cur_sel(HWND window, WPARAM index) {
  ListState* s = state(window);
  if (multiple(style_of(window))) return LB_ERR;
  // An index of -1 is the way to clear the selection, and it answers LB_ERR although the clearing
  // is done. An index past the end clears it too; the caret stays.
  if (static_cast<LONG>(index) < 0 || !valid(s, index)) {
    set_single(window, s, -1);
    return LB_ERR;
  }
  set_single(window, s, static_cast<int>(index));
  set_caret(window, s, static_cast<int>(index));
  show_item(window, s, static_cast<int>(index));
  return static_cast<LRESULT>(index);
}

LRESULT set_sel(HWND window, WPARAM on, LPARAM index) {
  ListState* s = state(window);
  if (!multiple(style_of(window))) return LB_ERR;
  // -1 stands for all items and moves neither the caret nor the anchor.
  if (index == -1) {
    for (int i = 0; i < count(s); ++i) set_selected(window, s, i, on != 0);
    return LB_OKAY;
  }
  if (!valid(s, static_cast<WPARAM>(index))) return LB_ERR;
  set_selected(window, s, static_cast<int>(index), on != 0);
  if (on) {
    set_caret(window, s, static_cast<int>(index));
    s->anchor = static_cast<int>(index);
  }
  return LB_OKAY;
}

LRESULT select_range(HWND window, bool on, int first, int last) {
  ListState* s = state(window);
  if (!multiple(style_of(window))) return LB_ERR;
  // Takes the ends in either order and cuts them to the list: 3 to 50 in a list of ten covers 3 to
  // 9.
  const int lo = std::max(0, std::min(first, last));
  const int hi = std::min(count(s) - 1, std::max(first, last));
  for (int i = lo; i <= hi; ++i) set_selected(window, s, i, on);
  return LB_OKAY;
}

LRESULT get_sel_items(HWND window, WPARAM room, LPARAM buffer) {
  const ListState* s = state(window);
  if (!multiple(style_of(window))) return LB_ERR;
  auto* out = reinterpret_cast<int*>(buffer);
  int n = 0;
  // Stops once `room` indexes are found, so the answer is the number written, not the number
  // selected.
  for (int i = 0; i < count(s) && n < static_cast<int>(room); ++i) {
    if (s->items[static_cast<std::size_t>(i)].selected) {
      if (out) out[n] = i;
      ++n;
    }
  }
  return n;
}

LRESULT sel_count(HWND window) {
  const ListState* s = state(window);
  if (!multiple(style_of(window))) return LB_ERR;
  return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; });
}

LRESULT select_string(HWND window, WPARAM start, LPARAM text) {
  const LRESULT found = find(window, start, text, false);
  if (found == LB_ERR) return LB_ERR;
  ListState* s = state(window);
  if (multiple(style_of(window))) {
    // Adds the found item to a multiple selection; the others stay selected.
    set_selected(window, s, static_cast<int>(found), true);
    set_caret(window, s, static_cast<int>(found));
    show_item(window, s, static_cast<int>(found));
  } else {
    set_cur_sel(window, static_cast<WPARAM>(found));
  }
  return found;
}

LRESULT set_item_height(HWND window, WPARAM index, LPARAM height) {
  ListState* s = state(window);
  const int h = LOWORD(height);
  if (h <= 0 || h > kMaxItemHeight) return LB_ERR;
  // With variable heights the index names one item; otherwise it is ignored and the height applies
  // to all.
  if (style_of(window) & LBS_OWNERDRAWVARIABLE) {
    if (!valid(s, index)) return LB_ERR;
    s->items[index].height = h;
  } else {
    s->item_height = h;
  }
  // Lower items let more of them fit, so the old top may now leave blank space at the end.
  s->top = std::clamp(s->top, 0, std::max(0, max_top(window, s)));
  invalidate(window);
  update_scroll_bars(window, s);
  return LB_OKAY;
}

LRESULT get_item_rect(HWND window, WPARAM index, LPARAM out) {
  const ListState* s = state(window);
  if (!valid(s, index) || out == 0) return LB_ERR;
  *reinterpret_cast<RECT*>(out) = item_rect(window, s, static_cast<int>(index));
  return LB_OKAY;
}

LRESULT item_from_point(HWND window, LPARAM point) {
  const ListState* s = state(window);
  bool outside = false;
  const int index = item_at(window, s, point_from_lparam(point), &outside);
  // The high word is 1 when the point is not on an item; an empty list answers index 0 with that
  // mark.
  if (index < 0) return MAKELRESULT(0, 1);
  return MAKELRESULT(index, outside ? 1 : 0);
}

LRESULT set_tab_stops(HWND window, WPARAM n, LPARAM stops) {
  ListState* s = state(window);
  if (!(style_of(window) & LBS_USETABSTOPS)) return FALSE;
  s->tab_stops.clear();
  const auto* units = reinterpret_cast<const int*>(stops);
  // The units are quarters of the average character width: 40 units at 8 pixels give 80. The
  // pixels are fixed here, so a font set later does not rescale them.
  for (WPARAM i = 0; i < n && units; ++i) s->tab_stops.push_back(units[i] * s->average_width / 4);
  invalidate(window);
  return TRUE;
}

LRESULT set_horizontal_extent(HWND window, WPARAM extent) {
  ListState* s = state(window);
  s->horizontal_extent = static_cast<int>(extent);
  // A smaller extent may force the offset back. When the offset stays the same this call returns
  // early, so the bars are updated again below for the new range.
  set_x_offset(window, s, s->x_offset);
  if ((s = state(window)) != nullptr) update_scroll_bars(window, s);
  return 0;
}

LRESULT on_focus(HWND window, bool gained) {
  ListState* s = state(window);
  s->focused = gained;
  // Gives the focus frame a place without selecting anything; this is why key_action lets the
  // first arrow select the caret item instead of moving on.
  if (gained && s->caret < 0 && !s->items.empty()) {
    s->caret = multiple(style_of(window)) ? 0 : std::max(s->selection, 0);
  }
  if (!gained && s->tracking) end_tracking(window);
  if ((s = state(window)) == nullptr) return 0;
  // Needed on gain and on loss, as the frame shows only while the list has the focus.
  redraw_item(window, s, s->caret);
  if (owner_drawn(style_of(window)) && s->items.empty()) invalidate(window);
  notify(window, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
  return 0;
}

// ---- A combo box's list ----

void tell_combo_done(HWND window, bool chosen) {
  const ListState* s = state(window);
  if (s && s->combo) SendMessage(s->combo, kComboListDone, chosen ? TRUE : FALSE, 0);
}

LRESULT set_dropped(HWND window, bool dropped) {
  ListState* s = state(window);
  // Cleared before the capture is released, so the WM_CAPTURECHANGED that follows is not taken for
  // the user leaving the list and reported to the combo.
  s->dropped = dropped;
  if (dropped) {
    s->caret = s->selection;
    show_item(window, s, s->selection);
    // The capture brings presses outside the list here, which is how it learns that it should
    // close.
    SetCapture(window);
  } else if (GetCapture() == window) {
    ReleaseCapture();
  }
  return 0;
}

LRESULT list_dispatch(HWND window, ListState* s, UINT message, WPARAM wparam, LPARAM lparam,
                      bool combo_list) {
  switch (message) {
    case WM_CREATE:
      return on_create(window, reinterpret_cast<const CREATESTRUCT*>(lparam), combo_list);
    case WM_DESTROY:
      reset_content(window);
      return 0;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrows and typed characters for its own navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      paint(window, wparam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT:
      return on_set_font(window, reinterpret_cast<HFONT>(wparam), LOWORD(lparam) != 0);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETREDRAW:
      s->redraw = wparam != 0;
      if (s->redraw) {
        update_scroll_bars(window, s);
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    case WM_SIZE:
      // A taller window may show more items than remain below the old top.
      if (!s->items.empty()) s->top = std::clamp(s->top, 0, std::max(0, max_top(window, s)));
      update_scroll_bars(window, s);
      invalidate(window);
      return 0;
    case WM_ENABLE:
    case WM_STYLECHANGED:
      invalidate(window);
      return 0;
    case WM_SETFOCUS:
      return on_focus(window, true);
    case WM_KILLFOCUS:
      return on_focus(window, false);
    case WM_KEYDOWN:
      return on_key_down(window, wparam);
    case WM_CHAR:
      return on_char(window, wparam);
    case WM_LBUTTONDOWN:
      return on_button_down(window, lparam, false);
    case WM_LBUTTONDBLCLK:
      return on_button_down(window, lparam, true);
    case WM_MOUSEMOVE:
      return on_mouse_move(window, lparam);
    case WM_LBUTTONUP:
      return on_button_up(window, lparam);
    case WM_CAPTURECHANGED:
      // Another window taking the capture closes a dropped list without a choice; for an ordinary
      // list it ends the drag.
      if (s->dropped && reinterpret_cast<HWND>(lparam) != window) {
        tell_combo_done(window, false);
      } else if (s->tracking) {
        end_tracking(window);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      // The window that holds the combo stays active while its list is clicked.
      if (combo_list) return MA_NOACTIVATE;
      return DefWindowProc(window, message, wparam, lparam);
    case WM_TIMER:
      if (wparam == kDragTimer) {
        SendMessage(window, WM_SYSTIMER, wparam, lparam);
        return 0;
      }
      return DefWindowProc(window, message, wparam, lparam);
    case WM_SYSTIMER:
      return on_drag_tick(window);
    case WM_MOUSEWHEEL:
      // The wheel delta is the signed high word: -120, toward the user, gives top + 3, and 120
      // gives top - 3.
      set_top(window, s, s->top - static_cast<SHORT>(HIWORD(wparam)) / 120 * kWheelItems);
      return 0;
    case WM_VSCROLL:
      return on_vscroll(window, LOWORD(wparam));
    case WM_HSCROLL:
      return on_hscroll(window, LOWORD(wparam));
    case LB_ADDSTRING:
      return insert_item(window, -1, lparam, true);
    case LB_INSERTSTRING:
      return insert_item(window, static_cast<int>(static_cast<LONG>(wparam)), lparam, false);
    case LB_DELETESTRING:
      return delete_item(window, wparam);
    case LB_RESETCONTENT:
      reset_content(window);
      return LB_OKAY;
    case LB_GETCOUNT:
      return count(s);
    case LB_GETTEXT:
      return get_text(window, wparam, lparam);
    case LB_GETTEXTLEN:
      if (!valid(s, wparam)) return LB_ERR;
      return has_strings(style_of(window)) ? static_cast<LRESULT>(s->items[wparam].text.size())
                                           : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_GETITEMDATA:
      if (!valid(s, wparam)) return LB_ERR;
      return static_cast<LRESULT>(s->items[wparam].data);
    case LB_SETITEMDATA:
      if (!valid(s, wparam)) return LB_ERR;
      s->items[wparam].data = static_cast<ULONG_PTR>(lparam);
      return LB_OKAY;
    case LB_SETCURSEL:
      return set_cur_sel(window, wparam);
    case LB_GETCURSEL: {
      const int sel = selection_of(s, style_of(window));
      return sel < 0 ? LB_ERR : sel;
    }
    case LB_SETSEL:
      return set_sel(window, wparam, lparam);
    case LB_GETSEL:
      if (!valid(s, wparam)) return LB_ERR;
      return multiple(style_of(window)) ? (s->items[wparam].selected ? 1 : 0)
                                        : (static_cast<int>(wparam) == s->selection ? 1 : 0);
    case LB_GETSELCOUNT:
      return sel_count(window);
    case LB_GETSELITEMS:
      return get_sel_items(window, wparam, lparam);
    case LB_SELITEMRANGE:
      return select_range(window, wparam != 0, LOWORD(lparam), HIWORD(lparam));
    case LB_SELITEMRANGEEX: {
      const int first = static_cast<int>(static_cast<LONG>(wparam));
      const int last = static_cast<int>(lparam);
      // The order of the ends carries the meaning: 2 and 5 select items 2 to 5, while 5 and 2
      // deselect them.
      return first <= last ? select_range(window, true, first, last)
                           : select_range(window, false, last, first);
    }
    case LB_FINDSTRING:
      return find(window, wparam, lparam, false);
    case LB_FINDSTRINGEXACT:
      return find(window, wparam, lparam, true);
    case LB_SELECTSTRING:
      return select_string(window, wparam, lparam);
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted for an empty list, where no index is valid.
      if (!valid(s, wparam) && !(wparam == 0 && s->items.empty())) return LB_ERR;
      set_top(window, s, static_cast<int>(wparam));
      return LB_OKAY;
    case LB_GETITEMRECT:
      return get_item_rect(window, wparam, lparam);
    case LB_SETITEMHEIGHT:
      return set_item_height(window, wparam, lparam);
    case LB_GETITEMHEIGHT:
      if ((style_of(window) & LBS_OWNERDRAWVARIABLE)) {
        return valid(s, wparam) ? s->items[wparam].height : LB_ERR;
      }
      return s->item_height;
    case LB_ITEMFROMPOINT:
      return item_from_point(window, lparam);
    case LB_SETTABSTOPS:
      return set_tab_stops(window, wparam, lparam);
    case LB_GETHORIZONTALEXTENT:
      return s->horizontal_extent;
    case LB_SETHORIZONTALEXTENT:
      return set_horizontal_extent(window, wparam);
    case LB_SETCOLUMNWIDTH:
      s->column_width = static_cast<int>(wparam);
      return LB_OKAY;
    case LB_GETANCHORINDEX:
      return s->anchor;
    case LB_SETANCHORINDEX:
      if (!valid(s, wparam)) return LB_ERR;
      s->anchor = static_cast<int>(wparam);
      return LB_OKAY;
    case LB_GETCARETINDEX:
      return s->caret;
    case LB_SETCARETINDEX:
      if (!valid(s, wparam)) return LB_ERR;
      set_caret(window, s, static_cast<int>(wparam));
      show_item(window, s, static_cast<int>(wparam));
      return LB_OKAY;
    case LB_GETLOCALE:
      return static_cast<LRESULT>(s->locale);
    case LB_SETLOCALE: {
      const LCID old = s->locale;
      s->locale = static_cast<LCID>(wparam);
      return static_cast<LRESULT>(old);
    }
    case LB_INITSTORAGE:
      // At most 1 << 20 (1,048,576) further items are reserved, however many are asked for.
      s->items.reserve(s->items.size() + std::min<std::size_t>(wparam, 1 << 20));
      return static_cast<LRESULT>(s->items.capacity());
    case LB_DIR:
    case LB_ADDFILE:
    case LB_SETCOUNT:
      return LB_ERR;
    case kListSetDropped:
      return set_dropped(window, wparam != 0);
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

// control_proc takes the dispatcher as a template argument, so the two classes need a function
// each to fix `combo_list`.
LRESULT list_box_dispatch(HWND window, ListState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  return list_dispatch(window, s, message, wparam, lparam, false);
}

LRESULT combo_list_dispatch(HWND window, ListState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  return list_dispatch(window, s, message, wparam, lparam, true);
}

}  // namespace

// Registers both classes but answers only the atom of "listbox". CS_DBLCLKS is needed in both for
// WM_LBUTTONDBLCLK to arrive.
ATOM register_list_box_class() {
  control_register("ComboLBox", control_proc<ListState, combo_list_dispatch>,
                   CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
  return control_register("listbox", control_proc<ListState, list_box_dispatch>,
                          CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
}

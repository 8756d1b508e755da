/*
 * Implements the list view window class as one column of text rows, each with an optional small
 * picture, over a per-window ListViewState. Messages enter at dispatch, which handles painting,
 * input, colours and geometry and passes the rest to dispatch_items for the rows. Drawing and hit
 * testing both measure through item_rect, so what is clicked matches what is painted. Input and
 * messages change item states through set_state and set_one_state, which tell the parent. The
 * parent may delete rows or destroy the control while it handles a notification, so code that goes
 * on afterwards fetches the state again and checks the index again.
 */
#include "platform/win/list_view.h"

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
#include "platform/win/nls.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window_class.h"

namespace {

// Upper limit, in bytes, on text taken from a caller; text_of cuts longer strings here.
constexpr std::size_t kMaxText = 1024;
constexpr int kGap = 2;  // around the picture and the text

// One row. The image is an index into the small image list, with -1 for no picture; param is the
// parent's own value, handed back in notifications and searched by LVFI_PARAM; state holds LVIS_
// bits; indent counts icon widths, not pixels.
struct Item {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  UINT state = 0;
  int indent = 0;
};

// Everything the control remembers for one window. The rows are held by value in a vector, so an
// insert or erase can invalidate references to an Item.
struct ListViewState {
  std::vector<Item> items;
  int top = 0;  // the first row shown
  // The selection mark: -1 for none, otherwise a row index. set_state moves it to a newly selected
  // row, and inserting or deleting rows shifts it so that it stays with the same item.
  int mark = -1;
  // Indexed by the LVSIL_ codes. Row geometry and painting use the LVSIL_SMALL entry alone; the
  // others are stored and handed back on request.
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
  COLORREF background = CLR_DEFAULT;  // the window colour until set
  COLORREF text_color = CLR_DEFAULT;
  COLORREF text_background = CLR_DEFAULT;
  // Set by WM_SETFONT and not deleted here, so it stays the caller's to free.
  HFONT font = nullptr;
  bool focused = false;
  bool pressed = false;  // the left button went down on the control
};

// A null result means the control is gone. A pointer obtained before a notification must not be
// used after it without calling this again.
ListViewState* state(HWND window) { return control_state<ListViewState>(window); }
DWORD style_of(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }
int count(const ListViewState& s) { return static_cast<int>(s.items.size()); }
bool valid(const ListViewState& s, int i) { return i >= 0 && i < count(s); }

// ---- Geometry ----

SIZE icon_size(const ListViewState& s) {
  // Without a small image list the size is 0 by 0, which makes rows as high as the text needs and
  // removes the picture column and the indent.
  int w = 0, h = 0;
  if (!ImageList_GetIconSize(s.images[LVSIL_SMALL], &w, &h)) return SIZE{0, 0};
  return SIZE{w, h};
}

// Gives the bare width in pixels, without the gaps that item_rect adds around a label. The old
// font goes back into the DC before its release, so the control's font is not left selected there.
int text_width(HWND window, const ListViewState& s, const std::string& text) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, control_font_or_system(s.font));
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

// The taller of font and picture, plus the gap: a 13 pixel font with 16 pixel pictures gives 18.
// The added gap keeps the result above zero even if both measures come back as 0, and
// rows_per_page, hit and LVM_SCROLL divide by it.
int row_height(HWND window, const ListViewState& s) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, control_font_or_system(s.font));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return std::max<int>(tm.tmHeight, icon_size(s).cy) + kGap;
}

// Counts whole rows only: 100 pixels of client height with 18 pixel rows gives 5. The minimum of 1
// keeps paging and scrolling arithmetic meaningful in a window lower than one row.
int rows_per_page(HWND window, const ListViewState& s) {
  RECT c{};
  GetClientRect(window, &c);
  return std::max(1, static_cast<int>(c.bottom - c.top) / row_height(window, s));
}

// Gives the rectangle of one part of row i in client coordinates. The index must be valid, but the
// row need not be in view: rows above the top get a negative y. With top 2 and 18 pixel rows, row
// 5 starts at y 54.
RECT item_rect(HWND window, const ListViewState& s, int i, int part) {
  const int h = row_height(window, s);
  const int y = (i - s.top) * h;
  RECT c{};
  GetClientRect(window, &c);
  const SIZE icon = icon_size(s);
  // Each indent level moves the row by one picture width. With 16 pixel pictures and indent 1, the
  // picture spans 18 to 34 and the label starts at 36.
  const int icon_left = kGap + s.items[static_cast<std::size_t>(i)].indent * icon.cx;
  const RECT icon_rect{icon_left, y, icon_left + icon.cx, y + h};
  const int label_left = icon_rect.right + (icon.cx > 0 ? kGap : 0);
  const int label_w = text_width(window, s, s.items[static_cast<std::size_t>(i)].text) + 2 * kGap;
  const RECT label{label_left, y, label_left + label_w, y + h};
  switch (part) {
    case LVIR_ICON:
      return icon_rect;
    case LVIR_LABEL:
      return label;
    case LVIR_SELECTBOUNDS:
      return RECT{icon_rect.left, y, label.right, y + h};
    default:
      // Any other part code gets the full bounds, at least as wide as the client area and wider
      // when the label runs past its right edge.
      return RECT{0, y, std::max<int>(c.right, label.right), y + h};
  }
}

// Finds the row at a client point, or -1. Only the picture and the label count as the row, so a
// point in the indent or to the right of the text gives LVHT_NOWHERE and -1. The flags pointer may
// be null.
int hit(HWND window, const ListViewState& s, POINT p, UINT* flags) {
  const int h = row_height(window, s);
  // Must come before the division: integer division rounds toward zero, so a y of -5 with 18 pixel
  // rows would give 0 and report the top row.
  if (p.y < 0) {
    if (flags) *flags = LVHT_ABOVE;
    return -1;
  }
  const int i = s.top + p.y / h;
  if (!valid(s, i)) {
    if (flags) *flags = LVHT_NOWHERE | (i >= count(s) ? LVHT_BELOW : 0);
    return -1;
  }
  const RECT icon = item_rect(window, s, i, LVIR_ICON);
  const RECT label = item_rect(window, s, i, LVIR_LABEL);
  UINT where = LVHT_NOWHERE;
  if (p.x >= icon.left && p.x < icon.right) where = LVHT_ONITEMICON;
  if (p.x >= label.left && p.x < label.right) where = LVHT_ONITEMLABEL;
  if (flags) *flags = where;
  return where == LVHT_NOWHERE ? -1 : i;
}

// Brings the vertical bar in line with the row count, page size and top row. Call it after
// changing any of these, or anything that alters the row height, such as the font or the small
// image list.
void update_scroll_bar(HWND window) {
  ListViewState* s = state(window);
  if (s == nullptr || (style_of(window) & LVS_NOSCROLL)) return;
  const int page = rows_per_page(window, *s);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range is inclusive, so n rows run from 0 to n - 1; an empty list uses 0 to 0.
  si.nMax = std::max(0, count(*s) - 1);
  si.nPage = static_cast<UINT>(page);
  si.nPos = s->top;
  const bool needed = count(*s) > page;
  ShowScrollBar(window, SB_VERT, needed);
  if (needed) SetScrollInfo(window, SB_VERT, &si, TRUE);
}

// Makes `top` the first row, limited so that the last page stays full: 20 rows with 6 to a page
// allow at most 14. The control must exist, since the state is not checked here.
void scroll_to(HWND window, int top) {
  ListViewState* s = state(window);
  const int last = std::max(0, count(*s) - rows_per_page(window, *s));
  top = std::clamp(top, 0, last);
  if (top == s->top) return;
  // The new top has to be stored first, because update_scroll_bar reads it for the thumb position.
  s->top = top;
  update_scroll_bar(window);
  InvalidateRect(window, nullptr, TRUE);
}

// Scrolls as little as needed to bring row i into view; returns false only for an invalid index.
// The row just below the last whole one may be partly visible, and partial_ok accepts it there
// without scrolling.
bool ensure_visible(HWND window, int i, bool partial_ok) {
  ListViewState* s = state(window);
  if (!valid(*s, i)) return false;
  const int page = rows_per_page(window, *s);
  if (i < s->top) {
    scroll_to(window, i);
  } else if (i >= s->top + page && !(partial_ok && i == s->top + page)) {
    // Puts row i at the bottom of the page: with 10 rows to a page, row 12 gives top 3, so rows 3
    // to 12 show.
    scroll_to(window, i - page + 1);
  }
  return true;
}

// ---- States ----

// Changes the states of item i under `mask`, asking the parent first; false when it refused, or
// the item or the control is gone.
bool set_one_state(HWND window, int i, UINT new_state, UINT mask) {
  ListViewState* s = state(window);
  if (s == nullptr || !valid(*s, i)) return false;
  Item& item = s->items[static_cast<std::size_t>(i)];
  const UINT old_state = item.state;
  // Bits outside the mask keep their value. An old state of 3 (focused and selected), a new state
  // of 0 and the mask LVIS_SELECTED (2) leave 1, focused.
  const UINT next = (old_state & ~mask) | (new_state & mask);
  // An unchanged state counts as success and sends no notification.
  if (next == old_state) return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uNewState = next;
  nm.uOldState = old_state;
  nm.uChanged = LVIF_STATE;
  nm.lParam = item.param;
  if (control_notify_parent(window, LVN_ITEMCHANGING, &nm.hdr) != 0) return false;
  // The parent has just run its own code, which may have removed rows, so the earlier `item`
  // reference must not be used from here on.
  if ((s = state(window)) == nullptr || !valid(*s, i)) return false;
  s->items[static_cast<std::size_t>(i)].state = next;
  InvalidateRect(window, nullptr, TRUE);
  // Read again from the row now at this index, since the parent may have changed its value during
  // LVN_ITEMCHANGING.
  nm.lParam = s->items[static_cast<std::size_t>(i)].param;
  control_notify_parent(window, LVN_ITEMCHANGED, &nm.hdr);
  return state(window) != nullptr;
}

// Sets states as the control's rules want them: focusing one item takes the focus from the
// others, and with LVS_SINGLESEL selecting one deselects the others.
bool set_state(HWND window, int i, UINT new_state, UINT mask) {
  ListViewState* s = state(window);
  if (s == nullptr || !valid(*s, i)) return false;
  const bool focusing = (mask & LVIS_FOCUSED) && (new_state & LVIS_FOCUSED);
  const bool selecting =
      (mask & LVIS_SELECTED) && (new_state & LVIS_SELECTED) && (style_of(window) & LVS_SINGLESEL);
  if (focusing || selecting) {
    // The state is fetched on each turn because clearing a row notifies the parent. The other rows
    // are cleared before row i is set, so a parent that then refuses row i finds them already
    // cleared. A refusal to clear one of them does not stop the loop.
    for (int k = 0; (s = state(window)) != nullptr && k < count(*s); ++k) {
      if (k == i) continue;
      const UINT clear = (focusing ? LVIS_FOCUSED : 0) | (selecting ? LVIS_SELECTED : 0);
      if (s->items[static_cast<std::size_t>(k)].state & clear) set_one_state(window, k, 0, clear);
    }
  }
  if (!set_one_state(window, i, new_state, mask)) return false;
  s = state(window);
  // Also runs when the row was selected already, since set_one_state reports success for no
  // change.
  if (s != nullptr && (mask & LVIS_SELECTED) && (new_state & LVIS_SELECTED)) s->mark = i;
  return s != nullptr;
}

// Goes through set_one_state for each selected row, so the parent hears of every change and may
// refuse it. The count is read afresh each turn, as the list can shrink on the way.
void deselect_all(HWND window) {
  for (int k = 0;; ++k) {
    ListViewState* s = state(window);
    if (s == nullptr || k >= count(*s)) return;
    if (s->items[static_cast<std::size_t>(k)].state & LVIS_SELECTED) {
      set_one_state(window, k, 0, LVIS_SELECTED);
    }
  }
}

// The user moves to item i: it takes the focus and the selection and comes into view.
void user_choose(HWND window, int i) {
  ListViewState* s = state(window);
  if (s == nullptr || !valid(*s, i)) return;
  // With LVS_SINGLESEL, set_state clears the other rows itself. Without it everything is
  // deselected first, row i included, so choosing a row that was already selected sends a deselect
  // and then a select.
  if (!(style_of(window) & LVS_SINGLESEL)) deselect_all(window);
  set_state(window, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  if (state(window) != nullptr) ensure_visible(window, i, false);
}

// ---- Painting ----

COLORREF colour_or(COLORREF c, int system) { return c == CLR_DEFAULT ? GetSysColor(system) : c; }

// Draws one row over the background that paint has already filled. A selected row is highlighted
// while the control has the focus; without it, the row is shown in the face colour with
// LVS_SHOWSELALWAYS and not marked otherwise. A drop target is highlighted in either case.
void paint_item(HWND window, HDC dc, const ListViewState& s, int i) {
  const Item& item = s.items[static_cast<std::size_t>(i)];
  const bool show_selection = s.focused || (style_of(window) & LVS_SHOWSELALWAYS);
  const bool selected = (item.state & LVIS_SELECTED) && show_selection;
  const bool lit = (selected && s.focused) || (item.state & LVIS_DROPHILITED);
  const RECT icon = item_rect(window, s, i, LVIR_ICON);
  if (item.image >= 0 && s.images[LVSIL_SMALL] != nullptr) {
    // Centres the picture in the row: a 16 pixel picture in an 18 pixel row starts 1 pixel down.
    const int y = icon.top + (icon.bottom - icon.top - icon_size(s).cy) / 2;
    ImageList_Draw(s.images[LVSIL_SMALL], item.image, dc, icon.left, y,
                   lit ? ILD_SELECTED : ILD_NORMAL);
  }
  RECT label = item_rect(window, s, i, LVIR_LABEL);
  COLORREF back = colour_or(s.text_background, COLOR_WINDOW);
  COLORREF fore = colour_or(s.text_color, COLOR_WINDOWTEXT);
  if (lit) {
    back = GetSysColor(COLOR_HIGHLIGHT);
    fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (selected) {
    back = GetSysColor(COLOR_3DFACE);
  }
  // The label is filled only when it has a colour of its own; otherwise the control's background
  // shows behind the text.
  if (lit || selected || s.text_background != CLR_DEFAULT) {
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &label, brush);
    DeleteObject(brush);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, fore);
  RECT text = label;
  text.left += kGap;
  // DT_NOPREFIX draws an ampersand as it is, in keeping with text_width, which measures it as an
  // ordinary character.
  DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (s.focused && (item.state & LVIS_FOCUSED)) chrome_focus(dc, label);
}

void paint(HWND window, WPARAM wparam) {
  ControlPaint p(window, wparam);
  ListViewState* s = state(window);
  if (s == nullptr) return;
  HBRUSH brush = CreateSolidBrush(colour_or(s->background, COLOR_WINDOW));
  FillRect(p.dc(), &p.client(), brush);
  DeleteObject(brush);
  SelectObject(p.dc(), control_font_or_system(s->font));
  // One more than the whole rows, to draw the row cut off by the bottom edge.
  const int last = std::min(count(*s), s->top + rows_per_page(window, *s) + 1);
  for (int i = s->top; i < last; ++i) paint_item(window, p.dc(), *s, i);
}

// ---- Mouse and keys ----

LRESULT on_button_down(HWND window, LPARAM lparam, bool twice) {
  if (GetFocus() != window) {
    // SetFocus sends the focus messages before it returns, and their handler notifies the parent,
    // so the control may be gone afterwards.
    SetFocus(window);
    if (state(window) == nullptr) return 0;
  }
  const POINT p = point_from_lparam(lparam);
  const int i = hit(window, *state(window), p, nullptr);
  if (i >= 0) {
    user_choose(window, i);
  } else {
    deselect_all(window);
  }
  ListViewState* s = state(window);
  if (s == nullptr) return 0;
  // Left false after a double click, so the release that follows it sends no second NM_CLICK. The
  // full sequence is press, release with NM_CLICK, double click with NM_DBLCLK, release with
  // nothing.
  s->pressed = !twice;
  if (twice) {
    NMITEMACTIVATE nm{};
    nm.iItem = i;
    nm.ptAction = p;
    control_notify_parent(window, NM_DBLCLK, &nm.hdr);
  }
  return 0;
}

// Reports a click only if the press landed on this control. The row reported is the one under the
// release point, which may differ from the pressed one, or -1 for none.
LRESULT on_button_up(HWND window, ListViewState* s, LPARAM lparam) {
  if (!s->pressed) return 0;
  s->pressed = false;
  NMITEMACTIVATE nm{};
  nm.ptAction = point_from_lparam(lparam);
  nm.iItem = hit(window, *s, nm.ptAction, nullptr);
  if (valid(*s, nm.iItem)) nm.uNewState = s->items[static_cast<std::size_t>(nm.iItem)].state;
  control_notify_parent(window, NM_CLICK, &nm.hdr);
  return 0;
}

int focused_item(const ListViewState& s) {
  for (int i = 0; i < count(s); ++i) {
    if (s.items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED) return i;
  }
  return -1;
}

// The parent hears of each key first; then the row count, focused row and page size are read, so
// they reflect anything it changed. Movement keys work out a target row and hand it to
// user_choose. With no focused row, the up, down and space keys go to row 0.
LRESULT on_key_down(HWND window, WPARAM key) {
  NMLVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(key);
  control_notify_parent(window, LVN_KEYDOWN, &nm.hdr);
  ListViewState* s = state(window);
  if (s == nullptr || s->items.empty()) return 0;
  const int n = count(*s);
  const int at = focused_item(*s);
  const int page = rows_per_page(window, *s);
  int target = at;
  switch (key) {
    case VK_UP:
      target = at < 0 ? 0 : std::max(0, at - 1);
      break;
    case VK_DOWN:
      target = at < 0 ? 0 : std::min(n - 1, at + 1);
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = n - 1;
      break;
    case VK_PRIOR:
      // Moves by one row less than a page: with 10 rows to a page, row 12 goes to row 3 here and
      // to row 21 on VK_NEXT, held within the list.
      target = std::max(0, (at < 0 ? 0 : at) - (page - 1));
      break;
    case VK_NEXT:
      target = std::min(n - 1, (at < 0 ? 0 : at) + (page - 1));
      break;
    case VK_SPACE:
      target = at < 0 ? 0 : at;
      break;
    case VK_RETURN: {
      NMHDR hdr{};
      // Returns without touching the selection; the parent decides what Return does.
      control_notify_parent(window, NM_RETURN, &hdr);
      return 0;
    }
    default:
      return 0;
  }
  user_choose(window, target);
  return 0;
}

// ---- Items ----

void copy_out(const std::string& text, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Turns a caller's string into an owned copy, with null as empty text. strnlen stops at the limit,
// so a longer string is not read beyond it.
std::string text_of(LPCSTR text) {
  return text != nullptr ? std::string(text, strnlen(text, kMaxText)) : std::string();
}

// Gives the index at which new text belongs, or -1 when the style asks for no sorting. Ascending
// wins if both sort styles are set. The list is scanned from the start and assumed to be in order.
int sorted_place(HWND window, const ListViewState& s, const std::string& text) {
  const DWORD style = style_of(window);
  if (!(style & (LVS_SORTASCENDING | LVS_SORTDESCENDING))) return -1;
  const bool ascending = (style & LVS_SORTASCENDING) != 0;
  for (int i = 0; i < count(s); ++i) {
    const int c = CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), -1,
                                s.items[static_cast<std::size_t>(i)].text.c_str(), -1);
    // The strict comparison puts equal texts after those already there: "b" added to a, b, c in
    // ascending order goes to index 2.
    if (ascending ? c == CSTR_LESS_THAN : c == CSTR_GREATER_THAN) return i;
  }
  return count(s);
}

// Adds a row and returns its index, or -1 for bad input. In a sorted list the requested index is
// ignored; otherwise an index past the end appends, so 99 in a list of 3 rows becomes 3.
LRESULT on_insert(HWND window, ListViewState* s, const LVITEM* in) {
  if (in == nullptr || in->iItem < 0) return -1;
  Item item;
  if (in->mask & LVIF_TEXT) item.text = text_of(in->pszText);
  if (in->mask & LVIF_IMAGE) item.image = in->iImage;
  if (in->mask & LVIF_PARAM) item.param = in->lParam;
  if (in->mask & LVIF_INDENT) item.indent = std::max(0, in->iIndent);
  int at = sorted_place(window, *s, item.text);
  if (at < 0) at = std::min(in->iItem, count(*s));
  s->items.insert(s->items.begin() + at, item);
  // A marked row at or after the new one has moved down by one. A mark of -1 is left alone, since
  // `at` is not negative.
  if (s->mark >= at) ++s->mark;
  update_scroll_bar(window);
  InvalidateRect(window, nullptr, TRUE);
  NMLISTVIEW nm{};
  nm.iItem = at;
  control_notify_parent(window, LVN_INSERTITEM, &nm.hdr);
  // States come after the item is in, by the same rules as any other change.
  if ((in->mask & LVIF_STATE) && (in->state & in->stateMask) && state(window) != nullptr) {
    set_state(window, at, in->state, in->stateMask);
  }
  return at;
}

// Stores the fields named in the mask; the row keeps its place even if its text changes in a
// sorted list. States come last because set_state notifies the parent, after which `s` and `item`
// may no longer be valid. A FALSE from that step does not undo the other fields.
LRESULT on_set_item(HWND window, ListViewState* s, const LVITEM* in) {
  if (in == nullptr || !valid(*s, in->iItem)) return FALSE;
  if (in->iSubItem != 0) return FALSE;
  Item& item = s->items[static_cast<std::size_t>(in->iItem)];
  if (in->mask & LVIF_TEXT) item.text = text_of(in->pszText);
  if (in->mask & LVIF_IMAGE) item.image = in->iImage;
  if (in->mask & LVIF_PARAM) item.param = in->lParam;
  if (in->mask & LVIF_INDENT) item.indent = std::max(0, in->iIndent);
  InvalidateRect(window, nullptr, TRUE);
  if (in->mask & LVIF_STATE) return set_state(window, in->iItem, in->state, in->stateMask);
  return TRUE;
}

LRESULT on_get_item(const ListViewState& s, LVITEM* out) {
  if (out == nullptr || !valid(s, out->iItem)) return FALSE;
  const Item& item = s.items[static_cast<std::size_t>(out->iItem)];
  // Only column 0 holds text; other columns read as empty.
  if (out->mask & LVIF_TEXT)
    copy_out(out->iSubItem == 0 ? item.text : "", out->pszText, out->cchTextMax);
  if (out->mask & LVIF_IMAGE) out->iImage = item.image;
  if (out->mask & LVIF_PARAM) out->lParam = item.param;
  if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
  if (out->mask & LVIF_INDENT) out->iIndent = item.indent;
  return TRUE;
}

// Tells the parent before erasing, while the row can still be queried, then checks again that the
// row exists.
LRESULT on_delete(HWND window, int i) {
  ListViewState* s = state(window);
  if (!valid(*s, i)) return FALSE;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.lParam = s->items[static_cast<std::size_t>(i)].param;
  control_notify_parent(window, LVN_DELETEITEM, &nm.hdr);
  if ((s = state(window)) == nullptr || !valid(*s, i)) return FALSE;
  s->items.erase(s->items.begin() + i);
  if (s->mark == i) s->mark = -1;
  // Rows after the erased one move up by one: deleting row 2 turns a mark of 5 into 4. A mark just
  // reset to -1 is not affected.
  if (s->mark > i) --s->mark;
  // Keeps top on an existing row: deleting one of 10 rows while top is 9 makes it 8. An empty list
  // gets 0.
  s->top = std::clamp(s->top, 0, std::max(0, count(*s) - 1));
  update_scroll_bar(window);
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

LRESULT on_delete_all(HWND window) {
  NMLISTVIEW nm{};
  nm.iItem = -1;
  // A nonzero answer means the parent wants no LVN_DELETEITEM for each row, so the rows are then
  // dropped in one go.
  const bool quiet = control_notify_parent(window, LVN_DELETEALLITEMS, &nm.hdr) != 0;
  ListViewState* s = state(window);
  if (s == nullptr) return FALSE;
  // Row 0 is deleted repeatedly because the remaining rows move up each time. The loop also ends
  // if the parent destroys the control.
  if (!quiet) {
    while ((s = state(window)) != nullptr && !s->items.empty()) on_delete(window, 0);
    if (s == nullptr) return FALSE;
  }
  s->items.clear();
  s->top = 0;
  s->mark = -1;
  update_scroll_bar(window);
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

// Searches from the row after `start`, or before it with LVNI_ABOVE, for one that has all the
// wanted states; `start` itself is not examined. A negative start begins at the first row, or at
// the last when going up. With no states wanted, the adjacent row matches at once.
LRESULT on_get_next(const ListViewState& s, int start, UINT flags) {
  const UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  const int step = (flags & LVNI_ABOVE) ? -1 : 1;
  for (int i = start < 0 ? (step > 0 ? 0 : count(s) - 1) : start + step; valid(s, i); i += step) {
    if ((s.items[static_cast<std::size_t>(i)].state & wanted) == wanted) return i;
    if (flags & (LVNI_ABOVE | LVNI_BELOW)) {
      if (wanted == 0) return i;
    }
  }
  return -1;
}

// Searches from the row after `start`, so -1 begins at row 0. With LVFI_WRAP it goes on from the
// top and looks at each row once: 5 rows and start 3 give the order 4, 0, 1, 2, 3. When both value
// and string are asked for, either one is enough.
LRESULT on_find(const ListViewState& s, int start, const LVFINDINFO* f) {
  if (f == nullptr) return -1;
  const int n = count(s);
  const int first = start + 1;
  for (int k = 0; k < n; ++k) {
    const int i = first + k;
    if (i >= n && !(f->flags & LVFI_WRAP)) return -1;
    const Item& item = s.items[static_cast<std::size_t>(i % n)];
    if ((f->flags & LVFI_PARAM) && item.param == f->lParam) return i % n;
    if ((f->flags & (LVFI_STRING | LVFI_PARTIAL)) && f->psz != nullptr) {
      const std::string wanted = text_of(f->psz);
      // For a partial match both sides are compared over the length of the wanted text, which
      // makes it a prefix test; -1 compares whole terminated strings. The size check that follows
      // keeps that length from running past a shorter row's text.
      const int length = (f->flags & LVFI_PARTIAL) ? static_cast<int>(wanted.size()) : -1;
      if ((f->flags & LVFI_PARTIAL) && item.text.size() < wanted.size()) continue;
      if (CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, item.text.c_str(), length,
                        wanted.c_str(), length) == CSTR_EQUAL) {
        return i % n;
      }
    }
  }
  return -1;
}

LRESULT on_set_image_list(HWND window, ListViewState* s, WPARAM which, HIMAGELIST list) {
  // WPARAM is unsigned, so this one comparison keeps the index within the three entries.
  if (which > LVSIL_STATE) return 0;
  HIMAGELIST old = s->images[which];
  s->images[which] = list;
  // A new small list can change the row height, and with it the number of rows on a page.
  update_scroll_bar(window);
  InvalidateRect(window, nullptr, TRUE);
  // The replaced list is handed back rather than destroyed, so the caller becomes responsible for
  // it.
  return reinterpret_cast<LRESULT>(old);
}

LRESULT on_vscroll(HWND window, ListViewState* s, WORD code) {
  const int page = rows_per_page(window, *s);
  const int last = std::max(0, count(*s) - page);
  scroll_to(window, control_scroll_target(window, SB_VERT, code, s->top, 1, page, last));
  return 0;
}

// Handles the messages about rows, their states and searches, and leaves unknown ones to
// DefWindowProc. The state pointer is good only until a handler notifies the parent.
LRESULT dispatch_items(HWND window, ListViewState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case LVM_GETITEMCOUNT:
      return count(*s);
    case LVM_INSERTITEM:
      return on_insert(window, s, reinterpret_cast<const LVITEM*>(lparam));
    case LVM_SETITEM:
      return on_set_item(window, s, reinterpret_cast<const LVITEM*>(lparam));
    case LVM_GETITEM:
      return on_get_item(*s, reinterpret_cast<LVITEM*>(lparam));
    case LVM_DELETEITEM:
      return on_delete(window, static_cast<int>(wparam));
    case LVM_DELETEALLITEMS:
      return on_delete_all(window);
    case LVM_SETITEMSTATE: {
      const auto* in = reinterpret_cast<const LVITEM*>(lparam);
      if (in == nullptr) return FALSE;
      const int i = static_cast<int>(wparam);
      // An index of -1 means all rows. The loop fetches the state each turn, as any change may end
      // in the control's destruction, and refusals for single rows do not affect the TRUE result.
      if (i != -1) return set_state(window, i, in->state, in->stateMask);
      for (int k = 0; (s = state(window)) != nullptr && k < count(*s); ++k) {
        set_state(window, k, in->state, in->stateMask);
      }
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return valid(*s, static_cast<int>(wparam))
                 ? s->items[wparam].state & static_cast<UINT>(lparam)
                 : 0;
    case LVM_GETITEMTEXT: {
      auto* out = reinterpret_cast<LVITEM*>(lparam);
      if (out == nullptr || !valid(*s, static_cast<int>(wparam))) return 0;
      copy_out(out->iSubItem == 0 ? s->items[wparam].text : "", out->pszText, out->cchTextMax);
      return out->pszText != nullptr ? static_cast<LRESULT>(std::strlen(out->pszText)) : 0;
    }
    case LVM_SETITEMTEXT: {
      const auto* in = reinterpret_cast<const LVITEM*>(lparam);
      if (in == nullptr || !valid(*s, static_cast<int>(wparam)) || in->iSubItem != 0) return FALSE;
      s->items[wparam].text = text_of(in->pszText);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETNEXTITEM:
      // The flags arrive in the low word of lparam.
      return on_get_next(*s, static_cast<int>(wparam), LOWORD(lparam));
    case LVM_FINDITEM:
      return on_find(*s, static_cast<int>(wparam), reinterpret_cast<const LVFINDINFO*>(lparam));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->items.begin(), s->items.end(),
                           [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK:
      return s->mark;
    case LVM_SETSELECTIONMARK: {
      const int old = s->mark;
      s->mark = static_cast<int>(lparam);
      return old;
    }
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

// Entry point for the control's messages. What it does not recognise goes on to dispatch_items.
LRESULT dispatch(HWND window, ListViewState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      // The control owns its image lists unless LVS_SHAREIMAGELISTS leaves them to the
      // application. Each entry is nulled so that a destroyed handle is not used again.
      if (!(style_of(window) & LVS_SHAREIMAGELISTS)) {
        for (HIMAGELIST& list : s->images) {
          ImageList_Destroy(list);
          list = nullptr;
        }
      }
      return 0;
    case WM_PAINT:
      paint(window, wparam);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erasing as done, since paint fills the whole client area itself; erasing here
      // too would only cause flicker.
      return 1;
    case WM_SIZE:
      update_scroll_bar(window);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wparam);
      // The row height follows the font, so the page size may have changed.
      update_scroll_bar(window);
      if (LOWORD(lparam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move between its controls, so that on_key_down
      // receives them.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      s->focused = message == WM_SETFOCUS;
      // Highlight and focus rectangle both depend on `focused`, so the rows must be drawn again.
      InvalidateRect(window, nullptr, TRUE);
      NMHDR nm{};
      control_notify_parent(window, s->focused ? NM_SETFOCUS : NM_KILLFOCUS, &nm);
      return 0;
    }
    case WM_LBUTTONDOWN:
      return on_button_down(window, lparam, false);
    case WM_LBUTTONDBLCLK:
      return on_button_down(window, lparam, true);
    case WM_LBUTTONUP:
      return on_button_up(window, s, lparam);
    case WM_KEYDOWN:
      return on_key_down(window, wparam);
    case WM_VSCROLL:
      return on_vscroll(window, s, LOWORD(wparam));
    case LVM_SETIMAGELIST:
      return on_set_image_list(window, s, wparam, reinterpret_cast<HIMAGELIST>(lparam));
    case LVM_GETIMAGELIST:
      return wparam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(s->images[wparam]) : 0;
    case LVM_SETBKCOLOR:
      s->background = static_cast<COLORREF>(lparam);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case LVM_GETBKCOLOR:
      return colour_or(s->background, COLOR_WINDOW);
    case LVM_SETTEXTCOLOR:
      s->text_color = static_cast<COLORREF>(lparam);
      // Stored without a repaint, as is the text background; the new colour appears when the rows
      // are next drawn.
      return TRUE;
    case LVM_GETTEXTCOLOR:
      return colour_or(s->text_color, COLOR_WINDOWTEXT);
    case LVM_SETTEXTBKCOLOR:
      s->text_background = static_cast<COLORREF>(lparam);
      return TRUE;
    case LVM_GETTEXTBKCOLOR:
      return colour_or(s->text_background, COLOR_WINDOW);
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lparam);
      // On input the rectangle's left field carries the LVIR_ part code; it is read before the
      // result overwrites it.
      if (r == nullptr || !valid(*s, static_cast<int>(wparam))) return FALSE;
      *r = item_rect(window, *s, static_cast<int>(wparam), r->left);
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lparam);
      if (info == nullptr) return -1;
      info->iItem = hit(window, *s, info->pt, &info->flags);
      info->iSubItem = 0;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      return ensure_visible(window, static_cast<int>(wparam), lparam != 0);
    case LVM_SCROLL:
      // The distance comes in pixels and is cut to whole rows: with 18 pixel rows, 30 moves by one
      // row and 10 does not move. scroll_to limits the result.
      scroll_to(window, s->top + static_cast<int>(lparam) / row_height(window, *s));
      return TRUE;
    case LVM_GETTOPINDEX:
      return s->top;
    case LVM_GETCOUNTPERPAGE:
      return rows_per_page(window, *s);
    case LVM_GETSTRINGWIDTH:
      return text_width(window, *s, text_of(reinterpret_cast<LPCSTR>(lparam)));
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
    case LVM_ARRANGE:
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case LVM_GETCALLBACKMASK:
      return 0;
    case LVM_SETCALLBACKMASK:
      // Callback items are not kept, so only an empty mask is accepted.
      return lparam == 0;
    default:
      return dispatch_items(window, s, message, wparam, lparam);
  }
}

}  // namespace

// CS_DBLCLKS is required: without it Windows sends a second plain press instead of
// WM_LBUTTONDBLCLK, and NM_DBLCLK would not be sent.
ATOM register_list_view_class() {
  return control_register(WC_LISTVIEW, control_proc<ListViewState, dispatch>, CS_DBLCLKS,
                          IDC_ARROW);
}

// Measuring and drawing menus: the items of a menu bar (in its window's frame) and of a pop-up
// (in a window of the class "#32768"), in the classic look: the menu colours, a highlighted
// selection, check marks and submenu arrows from the common painter, owner-drawn items drawn by
// their owner.
#include <algorithm>
#include <map>
#include <string>

#include "platform/win/bitmap.h"
#include "platform/win/chrome.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

namespace {

// A pop-up's frame: a raised edge and a pixel of the menu colour inside it.
constexpr int kPopupEdge = 3;
// Used for separators in pop-ups only; on a bar a separator has no width.
constexpr int kSeparatorHeight = 8;
// Stands between the widest label and the widest hint of a column.
constexpr int kAcceleratorGap = 12;
// Added on both sides, so a bar item is 14 pixels wider than its text or bitmap.
constexpr int kBarPadding = 7;

// The strip at the left of a pop-up item. It is reserved even for items without a mark, so that
// the labels of a column line up.
int check_area() { return GetSystemMetrics(SM_CXMENUCHECK) + 6; }
// The strip at the right, reserved in the same way for items without a submenu.
int arrow_area() { return GetSystemMetrics(SM_CXMENUCHECK) + 4; }
// Also the height offered to the owner of an owner-drawn item before it answers.
int item_height() { return GetSystemMetrics(SM_CYMENU) - 1; }

HFONT menu_font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// The label and the accelerator hint after a tab.
std::pair<std::string, std::string> split_text(const std::string& text) {
  // Only the first tab splits: "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab the hint is
  // empty and measures 0.
  const std::size_t tab = text.find('\t');
  if (tab == std::string::npos) return {text, {}};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

// DT_CALCRECT measures without drawing, in the font selected into the DC, so the menu font must be
// selected first. The ampersand of a mnemonic adds no width, as it is not drawn either.
int text_width(HDC dc, const std::string& text) {
  if (text.empty()) return 0;
  RECT r{0, 0, 0, 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  return r.right - r.left;
}

// A null handle, or one GetObject cannot describe, gives 0 by 0, which blit_bitmap takes as
// nothing to draw.
SIZE bitmap_size(HBITMAP bitmap) {
  BITMAP bm{};
  if (bitmap == nullptr || GetObject(bitmap, sizeof bm, &bm) == 0) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// The owner's measure of an owner-drawn item.
SIZE measure_owner_drawn(HWND owner, const MenuItem& item) {
  // The width starts at 0 and the height at that of a text item; an owner that does not answer
  // leaves both as they are. SendMessage returns only after the owner is done, so the structure
  // can live on the stack.
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_MENU;
  mis.itemID = item.id;
  mis.itemHeight = static_cast<UINT>(item_height());
  mis.itemData = item.data;
  if (owner != nullptr) SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
  return SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
}

// A screen DC with the menu font, for measuring text before any window exists. The member order
// matters, since `old` is initialised from `dc`. The destructor puts the font back and releases
// the DC on the early returns of the layout functions too.
struct ScreenDc {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, menu_font());
  ~ScreenDc() {
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
};

void blit_bitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  const SIZE s = bitmap_size(bitmap);
  if (s.cx == 0) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
  // The bitmap is taken out of the memory DC before that DC is deleted, so it can be selected
  // again for the next paint.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void fill(HDC dc, const RECT& r, int color) { FillRect(dc, &r, GetSysColorBrush(color)); }

void draw_owner_drawn(HDC dc, HMENU menu, const MenuItem& item, bool selected, HWND owner) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemID = item.id;
  // The whole item is asked for each time, even when only the selection has moved.
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (selected ? ODS_SELECTED : 0) | ((item.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                  ((item.state & MF_DISABLED) ? ODS_DISABLED : 0) |
                  ((item.state & MF_CHECKED) ? ODS_CHECKED : 0);
  // For menu items this field carries the menu handle, not a window.
  dis.hwndItem = reinterpret_cast<HWND>(menu);
  dis.hDC = dc;
  dis.rcItem = item.rect;
  dis.itemData = item.data;
  if (owner != nullptr) SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
}

void draw_popup_item(HDC dc, HMENU menu, const MenuItem& item, bool selected, HWND owner) {
  const RECT r = item.rect;
  // Tested before the separator, in the same order as menu_layout_popup, so an owner-drawn
  // separator is both measured and drawn by its owner.
  if (item.type & MFT_OWNERDRAW) {
    draw_owner_drawn(dc, menu, item, selected, owner);
    return;
  }
  if (menu_item_is_separator(item)) {
    fill(dc, r, COLOR_MENU);
    // A two-pixel band around the middle: an item from 3 to 11 gets its line from 3 + 4 - 1 = 6 to
    // 3 + 4 + 1 = 8.
    RECT line{r.left, r.top + (r.bottom - r.top) / 2 - 1, r.right,
              r.top + (r.bottom - r.top) / 2 + 1};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  const bool enabled = !(item.state & (MF_GRAYED | MF_DISABLED));
  fill(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  // The mark: the item's own bitmaps, or the standard check (a bullet for radio items).
  RECT mark{r.left, r.top, r.left + check_area(), r.bottom};
  const bool checked = (item.state & MF_CHECKED) != 0;
  // An unchecked item can show a bitmap of its own too; the standard mark below appears only for a
  // checked item that has none.
  HBITMAP own_mark = checked ? item.checked_mark : item.unchecked_mark;
  if (own_mark != nullptr) {
    const SIZE s = bitmap_size(own_mark);
    blit_bitmap(dc, own_mark, mark.left + (check_area() - s.cx) / 2,
                mark.top + (r.bottom - r.top - s.cy) / 2);
  } else if (checked) {
    const UINT kind = (item.type & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK;
    DrawFrameControl(dc, &mark, DFC_MENU,
                     kind | (selected ? DFCS_HOT : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  // What is left between the mark strip and the arrow strip. Bitmap, label and hint all stay
  // within it.
  RECT body{r.left + check_area(), r.top, r.right - arrow_area(), r.bottom};
  if (item.type & MFT_BITMAP) {
    const SIZE s = bitmap_size(item.bitmap);
    blit_bitmap(dc, item.bitmap, body.left, r.top + (r.bottom - r.top - s.cy) / 2);
  } else {
    const auto [label, hint] = split_text(item.text);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const UINT format = DT_SINGLELINE | DT_VCENTER;
    // A disabled item on the highlight is plain grey: the embossed form is for the menu colour.
    const bool emboss = !enabled && !selected;
    if (!enabled && selected) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT t = body;
    if (item.bitmap != nullptr) {
      const SIZE s = bitmap_size(item.bitmap);
      blit_bitmap(dc, item.bitmap, t.left, r.top + (r.bottom - r.top - s.cy) / 2);
      // The gap of 4 must match the one menu_layout_popup adds to the label width, or the label
      // would run into the hint.
      t.left += s.cx + 4;
    }
    chrome_draw_text(dc, label.c_str(), static_cast<int>(label.size()), &t, format, !emboss);
    // The hint shares the rectangle of the label but is set flush right, so the hints of a column
    // end at the same edge. The layout has made the column wide enough for both.
    if (!hint.empty()) {
      RECT h = body;
      chrome_draw_text(dc, hint.c_str(), static_cast<int>(hint.size()), &h, format | DT_RIGHT,
                       !emboss);
    }
  }
  if (item.submenu != nullptr) {
    RECT arrow{r.right - arrow_area(), r.top, r.right, r.bottom};
    DrawFrameControl(dc, &arrow, DFC_MENU,
                     DFCS_MENUARROW | (selected ? DFCS_HOT : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
}

void draw_bar_item(HDC dc, HMENU menu, const MenuItem& item, bool selected, HWND owner) {
  const RECT r = item.rect;
  // Separators get no width from menu_layout_bar and so end here.
  if (IsRectEmpty(&r)) return;
  if (item.type & MFT_OWNERDRAW) {
    draw_owner_drawn(dc, menu, item, selected, owner);
    return;
  }
  fill(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  if (item.type & MFT_BITMAP) {
    const SIZE s = bitmap_size(item.bitmap);
    blit_bitmap(dc, item.bitmap, r.left + (r.right - r.left - s.cx) / 2,
                r.top + (r.bottom - r.top - s.cy) / 2);
    return;
  }
  const bool enabled = !(item.state & (MF_GRAYED | MF_DISABLED));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  RECT t = r;
  // A bar shows only the label; a hint after a tab is dropped, both here and in the measuring.
  const std::string label = split_text(item.text).first;
  chrome_draw_text(dc, label.c_str(), static_cast<int>(label.size()), &t,
                   DT_SINGLELINE | DT_VCENTER | DT_CENTER, enabled || selected);
}

// ---- The pop-up menu window ----

struct PopupState {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  // A position in the menu, or -1 for none.
  int selected = -1;
};

// One entry for each pop-up window, added by menu_popup_window_create and erased on WM_NCDESTROY.
std::map<HWND, PopupState>& popups() {
  static std::map<HWND, PopupState> all;
  return all;
}

LRESULT popup_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT r{};
      GetClientRect(window, &r);
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      auto it = popups().find(window);
      if (it != popups().end()) {
        // A copy, because an owner-drawn item calls the owner, which may close the pop-up and so
        // erase the entry during the loop.
        const PopupState s = it->second;
        HGDIOBJ old = SelectObject(dc, menu_font());
        SetBkMode(dc, TRANSPARENT);
        if (Menu* m = menu_get(s.menu)) {
          // The handle must still lead to the same menu before `m` is used again; an owner that
          // destroys it while drawing ends the loop.
          for (std::size_t i = 0; i < m->items.size() && menu_get(s.menu) == m; ++i) {
            draw_popup_item(dc, s.menu, m->items[i], static_cast<int>(i) == s.selected, s.owner);
          }
        }
        SelectObject(dc, old);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(window, &r);
      fill(reinterpret_cast<HDC>(wparam), r, COLOR_MENU);
      // Nonzero tells the system the background is done. The fill also covers the margins between
      // the edge and the items, which item drawing does not touch.
      return 1;
    }
    case WM_MOUSEACTIVATE:
      // A click in the pop-up leaves the active window as it is.
      return MA_NOACTIVATE;
    case WM_NCDESTROY:
      // This is the last message a window receives, so nothing looks for the entry afterwards.
      popups().erase(window);
      return DefWindowProc(window, message, wparam, lparam);
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

bool register_popup_class() {
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_SAVEBITS | CS_DBLCLKS;
  wc.lpfnWndProc = popup_proc;
  wc.lpszClassName = "#32768";
  return register_system_class(wc) != 0;
}
// The variable exists for its initialiser, which registers the class while the program's static
// objects are being built.
[[maybe_unused]] const bool popup_class_registered = register_popup_class();

// A position of -1 or one past the end is ignored, so callers can pass the old selection unchecked
// even after the menu has shrunk.
void invalidate_item(HWND popup, int position) {
  auto it = popups().find(popup);
  if (it == popups().end() || position < 0) return;
  Menu* m = menu_get(it->second.menu);
  if (m == nullptr || position >= static_cast<int>(m->items.size())) return;
  InvalidateRect(popup, &m->items[static_cast<std::size_t>(position)].rect, TRUE);
}

}  // namespace

// Works in two passes: the first measures each item and gathers columns, the second turns those
// measures into rectangles relative to the pop-up window. The total size is left in the menu for
// menu_popup_window_create.
void menu_layout_popup(HMENU menu, HWND owner) {
  Menu* m = menu_get(menu);
  if (m == nullptr) return;
  m->owner = owner;
  ScreenDc screen;
  // Columns: an item with a break starts a new one; each column is as wide as its widest item.
  struct Column {
    // First and last are both inclusive.
    std::size_t first = 0;
    std::size_t last = 0;
    // Label and hint widths are kept apart, since the widest label and the widest hint may belong
    // to different items.
    int label = 0;
    int hint = 0;
    int owner_width = 0;
  };
  std::vector<Column> columns;
  std::vector<int> heights(m->items.size());
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    // The owner's answer may change the menu: look it up again each time.
    if ((m = menu_get(menu)) == nullptr || i >= m->items.size()) return;
    // A copy, because the owner may change the item list while it answers WM_MEASUREITEM, and a
    // reference would then dangle.
    const MenuItem item = m->items[i];
    // The item with the break is the first of its new column. A break on item 0 adds nothing, as
    // that item opens a column anyway.
    if (columns.empty() || (i > 0 && (item.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)))) {
      columns.push_back(Column{i, i, 0, 0, 0});
    }
    Column& c = columns.back();
    c.last = i;
    if (item.type & MFT_OWNERDRAW) {
      const SIZE s = measure_owner_drawn(owner, item);
      c.owner_width = std::max<int>(c.owner_width, s.cx);
      // At least one pixel, so that an answer of zero or less still gives the item a row.
      heights[i] = std::max<int>(1, s.cy);
    } else if (menu_item_is_separator(item)) {
      heights[i] = kSeparatorHeight;
    } else if (item.type & MFT_BITMAP) {
      const SIZE s = bitmap_size(item.bitmap);
      c.label = std::max<int>(c.label, s.cx);
      // A tall bitmap raises its row, with two pixels to spare: one 30 high takes 32.
      heights[i] = std::max<int>(item_height(), s.cy + 2);
    } else {
      const auto [label, hint] = split_text(item.text);
      int width = text_width(screen.dc, label);
      if (item.bitmap != nullptr) width += bitmap_size(item.bitmap).cx + 4;
      c.label = std::max(c.label, width);
      c.hint = std::max(c.hint, text_width(screen.dc, hint));
      heights[i] = item_height();
    }
  }
  // The last item's owner may have destroyed the menu after the check inside the loop.
  if ((m = menu_get(menu)) == nullptr) return;
  int x = kPopupEdge;
  int height = 0;
  for (const Column& c : columns) {
    const int text = c.label + (c.hint > 0 ? kAcceleratorGap + c.hint : 0);
    // With strips of 19 and 17, a label of 80 and a hint of 40 need 19 + (80 + 12 + 40) + 17 =
    // 168. An owner-drawn width of 160 gets only the mark strip, 179, and would then set the
    // column's width.
    const int width = std::max(check_area() + text + arrow_area(), check_area() + c.owner_width);
    int y = kPopupEdge;
    // The second bound guards against a menu that became shorter after its columns were gathered.
    for (std::size_t i = c.first; i <= c.last && i < m->items.size(); ++i) {
      m->items[i].rect = RECT{x, y, x + width, y + heights[i]};
      y += heights[i];
    }
    height = std::max(height, y);
    x += width;
  }
  // The left edge is already in `x` and the top edge in `height`; this adds the right and bottom
  // ones. One column 168 wide gives 3 + 168 + 3 = 174, and an empty menu gives 6 by 9.
  m->size = SIZE{x + kPopupEdge, std::max(height, 2 * kPopupEdge) + kPopupEdge};
}

// Lays the items in a single row without wrapping, in the coordinates of the given bar. Widths are
// measured first, because that may call the owner; the placing afterwards calls nobody.
void menu_layout_bar(HMENU menu, HWND window, const RECT& bar) {
  Menu* m = menu_get(menu);
  if (m == nullptr) return;
  m->owner = window;
  ScreenDc screen;
  std::vector<int> widths(m->items.size());
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    if ((m = menu_get(menu)) == nullptr || i >= m->items.size()) return;
    const MenuItem item = m->items[i];
    if (item.type & MFT_OWNERDRAW) {
      widths[i] = measure_owner_drawn(window, item).cx;
    } else if (item.type & MFT_BITMAP) {
      widths[i] = bitmap_size(item.bitmap).cx + 2 * kBarPadding;
    } else if (menu_item_is_separator(item)) {
      widths[i] = 0;
    } else {
      widths[i] = text_width(screen.dc, split_text(item.text).first) + 2 * kBarPadding;
    }
  }
  if ((m = menu_get(menu)) == nullptr) return;
  // Items from the first right-justified one on stand at the right end.
  std::size_t right_from = m->items.size();
  // Only the first flagged item counts: the items after it move to the right end with it, flagged
  // or not.
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    if (m->items[i].type & MFT_RIGHTJUSTIFY) {
      right_from = i;
      break;
    }
  }
  int right_width = 0;
  for (std::size_t i = right_from; i < m->items.size(); ++i) right_width += widths[i];
  int x = bar.left;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    // On a bar from 0 to 400 with a right group of 60, the group starts at 340. If the items
    // before it already reach 350, it starts there instead and does not overlap them.
    if (i == right_from) x = std::max(x, static_cast<int>(bar.right) - right_width);
    m->items[i].rect = RECT{x, bar.top, x + widths[i], bar.bottom};
    x += widths[i];
  }
}

void menu_draw_item(HDC dc, HMENU menu, int position, bool selected, bool bar) {
  Menu* m = menu_get(menu);
  if (m == nullptr || position < 0 || position >= static_cast<int>(m->items.size())) return;
  // A copy, so that an owner changing the menu during WM_DRAWITEM does not pull the item away from
  // the drawing code.
  const MenuItem item = m->items[static_cast<std::size_t>(position)];
  HGDIOBJ old = SelectObject(dc, menu_font());
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  if (bar) {
    // MF_HILITE lights a bar item even when the menu loop has not selected it; the pop-up branch
    // goes by the selection alone.
    draw_bar_item(dc, menu, item, selected || (item.state & MF_HILITE), m->owner);
  } else {
    draw_popup_item(dc, menu, item, selected, m->owner);
  }
  SetBkMode(dc, old_mode);
  SelectObject(dc, old);
}

// Call menu_layout_popup first, as the window takes its size from the menu. The window gets its
// entry only once it exists, so messages sent during creation find no state for it.
HWND menu_popup_window_create(HMENU menu, HWND owner, int x, int y) {
  Menu* m = menu_get(menu);
  if (m == nullptr) return nullptr;
  HWND popup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "#32768", "",
                              WS_POPUP | WS_CLIPSIBLINGS, x, y, m->size.cx, m->size.cy, owner,
                              nullptr, nullptr, nullptr);
  if (popup == nullptr) return nullptr;
  popups()[popup] = PopupState{menu, owner, -1};
  return popup;
}

HMENU menu_popup_window_menu(HWND popup) {
  auto it = popups().find(popup);
  return it == popups().end() ? nullptr : it->second.menu;
}

// Searches the open pop-ups one by one; null means the menu is not on show as a pop-up.
HWND menu_popup_window_of(HMENU menu) {
  for (const auto& [window, state] : popups()) {
    if (state.menu == menu) return window;
  }
  return nullptr;
}

int menu_popup_window_selection(HWND popup) {
  auto it = popups().find(popup);
  return it == popups().end() ? -1 : it->second.selected;
}

void menu_popup_window_select(HWND popup, int position) {
  auto it = popups().find(popup);
  // An unchanged position returns at once, so repeated calls for the same item cause no
  // repainting.
  if (it == popups().end() || it->second.selected == position) return;
  const int old = it->second.selected;
  // Stored before the two items are invalidated, because WM_PAINT reads the selection from here.
  // Only the item losing the highlight and the one gaining it are drawn again.
  it->second.selected = position;
  invalidate_item(popup, old);
  invalidate_item(popup, position);
}

/*
 * Runs a row of tabs above a framed display area. Messages reach dispatch with the window's
 * TabState, which holds the tabs, the selection and the sizing options. No layout is stored:
 * tab_rects works it out again from that state on each use, so painting, hit testing and
 * TCM_GETITEMRECT share one geometry. Mouse and keyboard selection goes through user_select, which
 * asks the parent first, while the selection messages set the state directly. Notifications and
 * owner drawing run the parent's code, which may change or destroy the control, so the state is
 * fetched again before it is used after them.
 */
#include "platform/win/tab_control.h"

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
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window_class.h"

namespace {

// The selected tab stands this much taller and wider than the others.
constexpr int kRaise = 2;
constexpr int kFrame = 2;  // the display area's raised frame
constexpr std::size_t kMaxText = 1024;

// The text is a copy, so the caller's buffer need not outlive the message. An image of -1 means
// the tab has no icon.
struct Tab {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// State of one control. The indexes selected and focus_item are -1 when there is no such tab, and
// they must be adjusted whenever tabs are inserted or removed. The font and image list are plain
// handles that this struct does not free.
struct TabState {
  std::vector<Tab> tabs;
  int selected = -1;
  int focus_item = -1;
  bool focused = false;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  SIZE fixed{0, 0};    // TCM_SETITEMSIZE
  SIZE padding{6, 3};  // around each tab's text
  // A negative value means no minimum width.
  int min_width = -1;
};

TabState* state(HWND window) { return control_state<TabState>(window); }
DWORD style_of(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }

// ---- Geometry ----

int text_width(HWND window, const TabState& s, const std::string& text) {
  // Measures with the same font that paint selects, since the tab widths come from this result.
  // The old font goes back before the DC is released.
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, control_font_or_system(s.font));
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

// A height set with TCM_SETITEMSIZE wins, with or without TCS_FIXEDWIDTH. Otherwise it is the
// taller of font and icon plus padding: a 13-pixel font without icons gives 13 + 2 * 3 + 1 = 20.
int row_height(HWND window, const TabState& s) {
  if (s.fixed.cy > 0) return s.fixed.cy;
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, control_font_or_system(s.font));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  int h = tm.tmHeight;
  int icon_w = 0, icon_h = 0;
  if (ImageList_GetIconSize(s.images, &icon_w, &icon_h)) h = std::max(h, icon_h);
  return h + 2 * s.padding.cy + 1;
}

// Each tab's rectangle as it lies unselected, left to right along the top.
std::vector<RECT> tab_rects(HWND window, const TabState& s) {
  std::vector<RECT> rects;
  const int h = row_height(window, s);
  int icon_w = 0, icon_h = 0;
  const bool icons = ImageList_GetIconSize(s.images, &icon_w, &icon_h) != FALSE;
  // Starting at kRaise leaves room for the first tab to grow to the left when it is selected.
  int x = kRaise;
  for (const Tab& t : s.tabs) {
    int w = 0;
    if ((style_of(window) & TCS_FIXEDWIDTH) && s.fixed.cx > 0) {
      w = s.fixed.cx;
    } else {
      // Text 40 pixels wide with the default padding gives 40 + 2 * 6 = 52; a 16-pixel icon adds
      // 16 + 3, making 71. The minimum width applies only to tabs sized this way, not to fixed
      // ones.
      w = text_width(window, s, t.text) + 2 * s.padding.cx;
      if (icons && t.image >= 0) w += icon_w + s.padding.cx / 2;
      w = std::max(w, s.min_width >= 0 ? s.min_width : 0);
    }
    rects.push_back(RECT{x, kRaise, x + w, kRaise + h});
    x += w;
  }
  return rects;
}

// Grows a tab's rectangle to its selected form. An unselected tab at (2, 2, 54, 22) becomes (0, 0,
// 56, 23), overlapping its neighbours by 2 pixels and the top of the display frame by 1.
RECT raised(RECT r) {
  return RECT{r.left - kRaise, r.top - kRaise, r.right + kRaise, r.bottom + 1};
}

// Top edge of the display area's frame, which is also the bottom edge of the unselected tabs.
int display_top(HWND window, const TabState& s) { return kRaise + row_height(window, s); }

// Returns the index of the tab under the point, or -1. The flags pointer may be null.
int hit(HWND window, const TabState& s, POINT p, UINT* flags) {
  const std::vector<RECT> rects = tab_rects(window, s);
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    // The selected tab is tested at its raised size, so the strip it gains on screen also reacts
    // to the mouse.
    const RECT r = i == s.selected ? raised(rects[static_cast<std::size_t>(i)])
                                   : rects[static_cast<std::size_t>(i)];
    // Right and bottom edges are excluded, so a point on the border of two unselected tabs belongs
    // to just one of them.
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
      if (flags) *flags = TCHT_ONITEMLABEL;
      return i;
    }
  }
  if (flags) *flags = TCHT_NOWHERE;
  return -1;
}

// ---- Painting ----

void draw_tab(HWND window, HDC dc, const TabState& s, int index, RECT r, bool owner_draw) {
  // The rectangle passed in must already be the raised one when this tab is selected.
  const Tab& t = s.tabs[static_cast<std::size_t>(index)];
  const bool selected = index == s.selected;
  RECT edge = r;
  if (selected) edge.bottom += 1;  // open into the display area
  DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
  // The bottom is not inset because no edge is drawn there.
  RECT inside{r.left + kFrame, r.top + kFrame, r.right - kFrame, r.bottom};
  if (owner_draw) {
    // The parent draws only inside the edge already drawn. Its code may destroy the control, so
    // nothing of the state or the tab may be touched after this call.
    control_draw_item(window, GetParent(window), ODT_TAB, static_cast<UINT>(index), ODA_DRAWENTIRE,
                      selected ? ODS_SELECTED : 0, dc, inside, static_cast<ULONG_PTR>(t.param));
    return;
  }
  int icon_w = 0, icon_h = 0;
  RECT text_rect = inside;
  if (t.image >= 0 && ImageList_GetIconSize(s.images, &icon_w, &icon_h)) {
    // Centres the icon vertically: with inside from 4 to 22 and a 16-pixel icon, y = (4 + 22 - 16)
    // / 2 = 5.
    const int y = (inside.top + inside.bottom - icon_h) / 2;
    ImageList_Draw(s.images, t.image, dc, inside.left + s.padding.cx / 2, y, ILD_TRANSPARENT);
    // The text is then centred in the room left of the tab beside the icon, not across the whole
    // tab.
    text_rect.left += icon_w + s.padding.cx / 2;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  chrome_draw_text(dc, t.text.c_str(), static_cast<int>(t.text.size()), &text_rect,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE, IsWindowEnabled(window) != FALSE);
  if (selected && s.focused) {
    RECT focus{inside.left + 1, inside.top + 1, inside.right - 1, inside.bottom - 1};
    chrome_focus(dc, focus);
  }
}

void paint(HWND window, WPARAM wparam) {
  ControlPaint p(window, wparam);
  TabState* s = state(window);
  if (s == nullptr) return;
  HDC dc = p.dc();
  FillRect(dc, &p.client(), GetSysColorBrush(COLOR_3DFACE));
  SelectObject(dc, control_font_or_system(s->font));
  RECT frame = p.client();
  // The frame begins below the row of tabs, so that the selected tab can cover part of its top
  // edge.
  frame.top = display_top(window, *s);
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  const bool owner_draw = (style_of(window) & TCS_OWNERDRAWFIXED) != 0;
  const std::vector<RECT> rects = tab_rects(window, *s);
  // The selected tab last, so that it stands over its neighbours.
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    if (i == s->selected) continue;
    draw_tab(window, dc, *s, i, rects[static_cast<std::size_t>(i)], owner_draw);
    // An owner-drawing parent may have destroyed the control during draw_tab, so the state is
    // looked up again before the next tab.
    if ((s = state(window)) == nullptr) return;
  }
  if (s->selected >= 0 && s->selected < static_cast<int>(rects.size())) {
    const RECT r = raised(rects[static_cast<std::size_t>(s->selected)]);
    // Wipes the neighbours' edges under the raised tab, as draw_tab fills no background. The extra
    // row matters: with a row height of 20 the frame's top edge covers 22 to 24, and r.bottom + 1
    // = 24 clears all of it, so the tab opens into the display area.
    RECT clear{r.left, r.top, r.right, r.bottom + 1};
    FillRect(dc, &clear, GetSysColorBrush(COLOR_3DFACE));
    draw_tab(window, dc, *s, s->selected, r, owner_draw);
  }
}

// ---- Selection ----

// Selects a tab as the user does: the parent may refuse; false when it did (or the tab is gone).
bool user_select(HWND window, int index) {
  TabState* s = state(window);
  if (s == nullptr || index < 0 || index >= static_cast<int>(s->tabs.size())) return false;
  // Choosing the current tab again counts as success but sends no notifications.
  if (index == s->selected) return true;
  NMHDR nm{};
  if (control_notify_parent(window, TCN_SELCHANGING, &nm) != 0) return false;
  // While answering, the parent may have destroyed the control or deleted tabs, so both the state
  // and the index are checked again.
  if ((s = state(window)) == nullptr || index >= static_cast<int>(s->tabs.size())) return false;
  s->selected = index;
  s->focus_item = index;
  InvalidateRect(window, nullptr, TRUE);
  // Sent after the state has changed, so a parent that asks for TCM_GETCURSEL in its handler gets
  // the new tab. The state is not used afterwards, as this handler too may destroy the control.
  control_notify_parent(window, TCN_SELCHANGE, &nm);
  return true;
}

LRESULT on_button_down(HWND window, LPARAM lparam) {
  TabState* s = state(window);
  // The tab is found before the focus moves, from the layout the user clicked on. If focus
  // handlers then remove tabs, user_select checks the index against the new count.
  const int index = hit(window, *s, point_from_lparam(lparam), nullptr);
  if (!(style_of(window) & TCS_FOCUSNEVER) && GetFocus() != window) {
    SetFocus(window);
    // Focus changes run other windows' code, which may have destroyed this control.
    if (!IsWindow(window)) return 0;
  }
  if (index >= 0) user_select(window, index);
  return 0;
}

// NM_CLICK goes out on any release of the button over the control, whether or not it is on a tab.
LRESULT on_button_up(HWND window) {
  NMHDR nm{};
  control_notify_parent(window, NM_CLICK, &nm);
  return 0;
}

// The header must stay the first member: the parent receives a pointer to it and casts that to the
// whole structure.
struct NMTCKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

LRESULT on_key_down(HWND window, WPARAM key) {
  NMTCKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(key);
  // The parent hears of every key, including those not handled below. The state is fetched only
  // afterwards because the handler may destroy the control.
  control_notify_parent(window, TCN_KEYDOWN, &nm.hdr);
  TabState* s = state(window);
  if (s == nullptr || s->tabs.empty()) return 0;
  const int n = static_cast<int>(s->tabs.size());
  // Arrows stop at the ends instead of wrapping. With nothing selected (-1), both Left and Right
  // give 0, the first tab.
  int target = s->selected;
  switch (key) {
    case VK_LEFT:
      target = std::max(0, s->selected - 1);
      break;
    case VK_RIGHT:
      target = std::min(n - 1, s->selected + 1);
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = n - 1;
      break;
    default:
      return 0;
  }
  user_select(window, target);
  return 0;
}

// ---- Items ----

void fill_tab(Tab* t, const TCITEM& item) {
  // Only the fields named in the mask change, so TCM_SETITEM can update one and keep the rest. A
  // null text pointer empties the text, and longer text is cut at kMaxText characters.
  if (item.mask & TCIF_TEXT) {
    t->text = item.pszText != nullptr ? std::string(item.pszText, strnlen(item.pszText, kMaxText))
                                      : std::string();
  }
  if (item.mask & TCIF_IMAGE) t->image = item.iImage;
  if (item.mask & TCIF_PARAM) t->param = item.lParam;
  if (item.mask & TCIF_STATE) {
    // Only bits in dwStateMask change: state 3 with mask 1 and new value 0 becomes 2.
    t->state = (t->state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
  }
}

LRESULT on_insert(HWND window, TabState* s, WPARAM wparam, const TCITEM* item) {
  if (item == nullptr) return -1;
  // An index past the end appends: 99 with three tabs becomes 3. One that is negative as an int is
  // refused below.
  const int at = std::min(static_cast<int>(wparam), static_cast<int>(s->tabs.size()));
  if (at < 0) return -1;
  Tab t;
  fill_tab(&t, *item);
  s->tabs.insert(s->tabs.begin() + at, t);
  // Indexes at or after the new tab move up by one, so the same tab stays selected. A selection of
  // -1 is unaffected, since at is never negative here.
  if (s->selected >= at) ++s->selected;
  if (s->focus_item >= at) ++s->focus_item;
  InvalidateRect(window, nullptr, TRUE);
  return at;
}

LRESULT on_delete(HWND window, TabState* s, int index) {
  if (index < 0 || index >= static_cast<int>(s->tabs.size())) return FALSE;
  s->tabs.erase(s->tabs.begin() + index);
  // Deleting the selected tab leaves none selected, as the owner expects to choose the next.
  if (s->selected == index) {
    s->selected = -1;
  } else if (s->selected > index) {
    // The selected tab has moved one place to the left, so its index follows it.
    --s->selected;
  }
  if (s->focus_item >= static_cast<int>(s->tabs.size())) s->focus_item = s->selected;
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

LRESULT on_get_item(const TabState& s, int index, TCITEM* item) {
  if (item == nullptr || index < 0 || index >= static_cast<int>(s.tabs.size())) return FALSE;
  const Tab& t = s.tabs[static_cast<std::size_t>(index)];
  if ((item->mask & TCIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
    // Leaves room for the terminator: a buffer of 5 takes at most 4 characters and the null. The
    // test above keeps cchTextMax - 1 from going negative.
    const std::size_t n = std::min(t.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
    std::memcpy(item->pszText, t.text.data(), n);
    item->pszText[n] = '\0';
  }
  if (item->mask & TCIF_IMAGE) item->iImage = t.image;
  if (item->mask & TCIF_PARAM) item->lParam = t.param;
  if (item->mask & TCIF_STATE) item->dwState = t.state & item->dwStateMask;
  return TRUE;
}

LRESULT on_adjust_rect(HWND window, const TabState& s, BOOL larger, RECT* r) {
  if (r == nullptr) return 0;
  // With a row height of 20 this is 2 + 20 + 2 = 24, so a window rectangle (0, 0, 200, 100) gives
  // the display area (2, 24, 198, 98). The larger branch is the exact inverse.
  const int top = display_top(window, s) + kFrame;
  if (larger) {
    r->left -= kFrame;
    r->right += kFrame;
    r->bottom += kFrame;
    r->top -= top;
  } else {
    r->left += kFrame;
    r->right -= kFrame;
    r->bottom -= kFrame;
    r->top += top;
  }
  return 0;
}

// Selects without asking the parent. An invalid index leaves the selection alone and returns -1,
// which is also the answer when a valid call finds no earlier selection.
LRESULT on_set_cur_sel(HWND window, TabState* s, int index) {
  const int old = s->selected;
  if (index < 0 || index >= static_cast<int>(s->tabs.size())) return -1;
  s->selected = index;
  s->focus_item = index;
  InvalidateRect(window, nullptr, TRUE);
  return old;
}

LRESULT dispatch(HWND window, TabState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint(window, wparam);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased because paint fills the whole client area itself; erasing
      // first would only add flicker.
      return 1;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wparam);
      if (LOWORD(lparam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
      // Without this, a dialog would use the arrow keys to move between its controls and they
      // would not reach on_key_down.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second press of a quick pair arrives as this message.
    // Treating it as a press keeps fast clicks on different tabs working.
    case WM_LBUTTONDBLCLK:
      return on_button_down(window, lparam);
    case WM_LBUTTONUP:
      return on_button_up(window);
    case WM_KEYDOWN:
      return on_key_down(window, wparam);
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(s->tabs.size());
    case TCM_INSERTITEM:
      return on_insert(window, s, wparam, reinterpret_cast<const TCITEM*>(lparam));
    case TCM_SETITEM: {
      const auto* item = reinterpret_cast<const TCITEM*>(lparam);
      const int i = static_cast<int>(wparam);
      if (item == nullptr || i < 0 || i >= static_cast<int>(s->tabs.size())) return FALSE;
      fill_tab(&s->tabs[static_cast<std::size_t>(i)], *item);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETITEM:
      return on_get_item(*s, static_cast<int>(wparam), reinterpret_cast<TCITEM*>(lparam));
    case TCM_DELETEITEM:
      return on_delete(window, s, static_cast<int>(wparam));
    case TCM_DELETEALLITEMS:
      s->tabs.clear();
      // Both indexes must be reset along with the list, or they would point at tabs that are gone.
      s->selected = s->focus_item = -1;
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL:
      return s->selected;
    case TCM_SETCURSEL:
      return on_set_cur_sel(window, s, static_cast<int>(wparam));
    case TCM_GETCURFOCUS:
      return s->focus_item;
    case TCM_SETCURFOCUS:
      // Focus and selection move together here, so this selects the tab as well.
      on_set_cur_sel(window, s, static_cast<int>(wparam));
      return 0;
    case TCM_GETITEMRECT: {
      const std::vector<RECT> rects = tab_rects(window, *s);
      auto* r = reinterpret_cast<RECT*>(lparam);
      const int i = static_cast<int>(wparam);
      if (r == nullptr || i < 0 || i >= static_cast<int>(rects.size())) return FALSE;
      *r = rects[static_cast<std::size_t>(i)];
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lparam);
      return info != nullptr ? hit(window, *s, info->pt, &info->flags) : -1;
    }
    case TCM_ADJUSTRECT:
      return on_adjust_rect(window, *s, static_cast<BOOL>(wparam), reinterpret_cast<RECT*>(lparam));
    case TCM_SETITEMSIZE: {
      const SIZE old = s->fixed;
      // Width is in the low word and height in the high word. A zero height returns to the
      // computed one, and the width counts only with TCS_FIXEDWIDTH.
      s->fixed = SIZE{LOWORD(lparam), HIWORD(lparam)};
      InvalidateRect(window, nullptr, TRUE);
      return MAKELONG(old.cx, old.cy);
    }
    case TCM_SETPADDING:
      s->padding = SIZE{LOWORD(lparam), HIWORD(lparam)};
      return 0;
    case TCM_SETMINTABWIDTH: {
      const int old = s->min_width;
      s->min_width = static_cast<int>(lparam);
      return old;
    }
    case TCM_GETROWCOUNT:
      return 1;
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = s->images;
      // The previous list is handed back to the caller and not destroyed here.
      s->images = reinterpret_cast<HIMAGELIST>(lparam);
      InvalidateRect(window, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(s->images);
    case TCM_SETITEMEXTRA:
      return s->tabs.empty() ? TRUE : FALSE;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

ATOM register_tab_control_class() {
  // Binds the window class to dispatch, with a TabState as the state of each control.
  return control_register(WC_TABCONTROL, control_proc<TabState, dispatch>, CS_DBLCLKS, IDC_ARROW);
}

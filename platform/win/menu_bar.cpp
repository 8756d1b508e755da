// Menu bars: a top-level window's menu, drawn in its frame below the caption, and the keys and
// clicks that open it.
#include <map>

#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

// The bar item the menu loop has selected, by window.
std::map<HWND, int>& selections() {
  static std::map<HWND, int> all;
  return all;
}

// Alt went down and nothing else has happened since: its release opens the menu bar.
bool alt_alone = false;

// Answers null both for an unknown handle and for a window that is not top-level, so callers need
// one test before they use the menu field.
Window* top_level_window(HWND window) {
  Window* w = window_get(window);
  return w != nullptr && window_is_top_level(w) ? w : nullptr;
}

// Falls back to the window itself when it has no root, so the system command still has a target.
HWND root_of(HWND window) {
  HWND root = GetAncestor(window, GA_ROOT);
  return root != nullptr ? root : window;
}

}  // namespace

// ---- The window system's calls ----

void menu_bar_paint(HWND window, HDC dc, const RECT& bar) {
  Window* w = top_level_window(window);
  if (w == nullptr || menu_get(w->menu) == nullptr) return;
  const HMENU menu = w->menu;
  // Layout comes first because it fills in the item rectangles that menu_draw_item reads. It may
  // also send WM_MEASUREITEM to the window, so the item count is taken only afterwards.
  menu_layout_bar(menu, window, bar);
  const int selected = menu_bar_selection(window);
  const int count = GetMenuItemCount(menu);
  // An owner-drawn item sends WM_DRAWITEM, whose handler may destroy the menu, so the handle is
  // looked up again before each item.
  for (int i = 0; i < count && menu_get(menu) != nullptr; ++i) {
    menu_draw_item(dc, menu, i, i == selected, true);
  }
}

void menu_bar_sys_command(HWND window, WPARAM command, LPARAM lparam) {
  if (!IsWindow(window) || !IsWindowEnabled(window)) return;
  // The low four bits of a system command belong to the system and are masked off: 0xF093 compares
  // as 0xF090.
  if ((command & 0xFFF0) == SC_MOUSEMENU) {
    menu_loop_bar(window, true, 0, point_from_lparam(lparam));
    return;
  }
  // The character that menu_bar_key passed on, or 0 when Alt alone or F10 asked for the bar.
  const char letter = static_cast<char>(lparam);
  if (menu_get(GetMenu(window)) == nullptr || GetMenuItemCount(GetMenu(window)) <= 0) {
    // No menu to open: a letter is refused with a beep, Alt alone does nothing.
    if (letter != 0 && letter != ' ') MessageBeep(0);
    return;
  }
  if (letter == ' ') return;  // the window menu, which these windows do not have
  menu_loop_bar(window, false, letter, POINT{0, 0});
}

LRESULT menu_bar_key(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      if (key == VK_MENU) {
        // Bit 30 says the key was already down. A repeat leaves the flag as it is, so Alt held on
        // after Alt+F does not arm it again.
        if (!(lparam & (1 << 30))) alt_alone = true;  // not an auto-repeat
      } else {
        alt_alone = false;
        if (key == VK_F10) SendMessage(root_of(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSKEYUP:
      if (key == VK_MENU && alt_alone) {
        // Cleared before the send, because the command can run a whole menu loop before
        // SendMessage returns.
        alt_alone = false;
        SendMessage(root_of(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      alt_alone = false;
      // Bit 29 says Alt was held. The character then travels in the lparam, where
      // menu_bar_sys_command reads it back; without Alt it is refused with a beep, except for
      // Enter.
      if (lparam & (1 << 29)) {
        SendMessage(root_of(window), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(key & 0xFF));
      } else if (key != '\r') {
        MessageBeep(0);
      }
      return 0;
    default:
      alt_alone = false;
      return 0;
  }
}

// Cancels a pending Alt, so that its release no longer opens the bar.
void menu_bar_key_taken() { alt_alone = false; }

void menu_bar_window_destroyed(HMENU menu) {
  if (Menu* m = menu_get(menu)) {
    // The link to the dying window is cut before the menu goes. A handle that no longer names a
    // menu is skipped.
    m->bar_window = nullptr;
    DestroyMenu(menu);
  }
}

int menu_bar_selection(HWND window) {
  auto it = selections().find(window);
  return it == selections().end() ? -1 : it->second;
}

// A negative position removes the entry, so a window without a selection has none in the map. The
// redraw then reads the new value through menu_bar_selection.
void menu_bar_select(HWND window, int position) {
  if (position < 0) {
    selections().erase(window);
  } else {
    selections()[window] = position;
  }
  DrawMenuBar(window);
}

RECT menu_bar_screen_rect(HWND window) {
  Window* w = top_level_window(window);
  if (w == nullptr || w->menu == nullptr) return RECT{};
  RECT bar = nc_layout(w).menu_bar;
  const POINT origin = window_origin(w);
  OffsetRect(&bar, origin.x, origin.y);
  return bar;
}

// ---- Calls ----

BOOL SetMenu(HWND window, HMENU menu) {
  Window* w = window_get(window);
  if (w == nullptr || (w->style & WS_CHILD)) {
    SetLastError(w == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (menu != nullptr && menu_get(menu) == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // The old link is cleared before the new one is written. In the other order, setting the same
  // menu again would leave it without its window.
  if (Menu* old = menu_get(w->menu)) old->bar_window = nullptr;
  w->menu = menu;
  if (Menu* m = menu_get(menu)) m->bar_window = window;
  // The stored position counts items of the old menu and means nothing in the new one.
  selections().erase(window);
  // Position and size stay; SWP_FRAMECHANGED alone makes the frame be computed again, since the
  // bar takes room from the client area.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

HMENU GetMenu(HWND window) {
  Window* w = top_level_window(window);
  return w != nullptr ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND window) {
  Window* w = top_level_window(window);
  if (w == nullptr) return FALSE;
  paint_frame_changed(window);
  return TRUE;
}

BOOL GetMenuItemRect(HWND window, HMENU menu, UINT item, RECT* rect) {
  if (rect == nullptr) return FALSE;
  const MenuItem* it = menu_find_item(menu, item, MF_BYPOSITION);
  if (it == nullptr) return FALSE;
  if (window != nullptr && GetMenu(window) == menu) {
    // The bar's items are laid out in the window's coordinates.
    Window* w = top_level_window(window);
    menu_layout_bar(menu, window, nc_layout(w).menu_bar);
    // The layout may have asked the owner for measures and so changed the items; the pointer found
    // earlier can be stale.
    if ((it = menu_find_item(menu, item, MF_BYPOSITION)) == nullptr) return FALSE;
    const POINT origin = window_origin(window_get(window));
    *rect = it->rect;
    OffsetRect(rect, origin.x, origin.y);
    return TRUE;
  }
  // A pop-up is found by its menu alone; the window argument plays no part here. An item at 3 in a
  // pop-up whose left edge is at 300 answers 303.
  HWND popup = menu_popup_window_of(menu);
  if (popup == nullptr) return FALSE;
  RECT wr{};
  GetWindowRect(popup, &wr);
  *rect = it->rect;
  OffsetRect(rect, wr.left, wr.top);
  return TRUE;
}

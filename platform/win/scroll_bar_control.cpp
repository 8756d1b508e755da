/*
 * Window procedure of the scroll-bar control. control_proc passes each message, with the window's
 * ScrollState, to scroll_bar_dispatch, which paints, takes clicks and keys, or turns SBM_ messages
 * into calls on the window's SB_CTL bar. Range and position are kept by those calls, not in
 * ScrollState. A key press just notifies the parent; the thumb moves when a new position is set on
 * the bar. Focus changes and messages to the parent run other code that may destroy this window,
 * so IsWindow is asked before it is used again.
 */
#include "platform/win/scroll_bar_control.h"

#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window_class.h"

namespace {

struct ScrollState {
  bool focused = false;
};

bool vertical(HWND window) { return (GetWindowLong(window, GWL_STYLE) & SBS_VERT) != 0; }

void tell_parent(HWND window, WORD code) {
  const UINT message = vertical(window) ? WM_VSCROLL : WM_HSCROLL;
  SendMessage(GetParent(window), message, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(window));
}

// The brush that control_brush returns is dropped; the call is made for the WM_CTLCOLORSCROLLBAR
// step before the bar itself is drawn.
void paint(HWND window, WPARAM wparam) {
  ControlPaint p(window, wparam);
  control_brush(window, GetParent(window), p.dc(), WM_CTLCOLORSCROLLBAR);
  if (IsWindow(window)) scroll_bar_control_paint(window, p.dc());
}

LRESULT on_button_down(HWND window, LPARAM lparam) {
  // A bar without WS_TABSTOP still scrolls on a click but leaves the focus where it is.
  if ((GetWindowLong(window, GWL_STYLE) & WS_TABSTOP) && GetFocus() != window) {
    SetFocus(window);
    if (!IsWindow(window)) return 0;
  }
  POINT p = point_from_lparam(lparam);
  // scroll_bar_control_click is handed screen coordinates, while lParam carries client ones.
  ClientToScreen(window, &p);
  scroll_bar_control_click(window, p);
  return 0;
}

LRESULT on_key_down(HWND window, WPARAM key) {
  WORD code;
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      code = SB_LINEUP;
      break;
    case VK_DOWN:
    case VK_RIGHT:
      code = SB_LINEDOWN;
      break;
    case VK_PRIOR:
      code = SB_PAGEUP;
      break;
    case VK_NEXT:
      code = SB_PAGEDOWN;
      break;
    case VK_HOME:
      code = SB_TOP;
      break;
    case VK_END:
      code = SB_BOTTOM;
      break;
    default:
      return 0;
  }
  tell_parent(window, code);
  // Each reported key ends its scroll at once, so a held key gives the parent one such pair of
  // messages per repeat.
  if (IsWindow(window)) tell_parent(window, SB_ENDSCROLL);
  return 0;
}

LRESULT set_range(HWND window, WPARAM min, LPARAM max, bool redraw) {
  // Read first, since setting the range can pull the position inside it: position 80 with a new
  // range of 0 to 50 still answers 80.
  const int before = GetScrollPos(window, SB_CTL);
  // The cast to LONG keeps the low 32 bits, so a negative bound survives the unsigned WPARAM:
  // 0xFFFFFFFB becomes -5.
  SetScrollRange(window, SB_CTL, static_cast<int>(static_cast<LONG>(min)),
                 static_cast<int>(static_cast<LONG>(max)), redraw ? TRUE : FALSE);
  return before;
}

LRESULT get_range(HWND window, WPARAM min, LPARAM max) {
  int low = 0, high = 0;
  GetScrollRange(window, SB_CTL, &low, &high);
  // Either pointer may be null when the caller wants just one bound.
  if (min) *reinterpret_cast<int*>(min) = low;
  if (max) *reinterpret_cast<int*>(max) = high;
  return 0;
}

LRESULT scroll_bar_dispatch(HWND window, ScrollState* s, UINT message, WPARAM wparam,
                            LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      SetScrollRange(window, SB_CTL, 0, 100, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_PAINT:
      paint(window, wparam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
    case WM_ENABLE:
    case WM_STYLECHANGED:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return on_button_down(window, lparam);
    case WM_KEYDOWN:
      return on_key_down(window, wparam);
    case SBM_SETPOS:
      return SetScrollPos(window, SB_CTL, static_cast<int>(static_cast<LONG>(wparam)),
                          lparam ? TRUE : FALSE);
    case SBM_GETPOS:
      return GetScrollPos(window, SB_CTL);
    case SBM_SETRANGE:
      return set_range(window, wparam, lparam, false);
    case SBM_SETRANGEREDRAW:
      return set_range(window, wparam, lparam, true);
    case SBM_GETRANGE:
      return get_range(window, wparam, lparam);
    case SBM_ENABLE_ARROWS:
      return EnableScrollBar(window, SB_CTL, static_cast<UINT>(wparam));
    case SBM_SETSCROLLINFO:
      if (lparam == 0) return 0;
      return SetScrollInfo(window, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lparam),
                           wparam ? TRUE : FALSE);
    case SBM_GETSCROLLINFO:
      if (lparam == 0) return FALSE;
      return GetScrollInfo(window, SB_CTL, reinterpret_cast<SCROLLINFO*>(lparam));
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

ATOM register_scroll_bar_class() {
  return control_register("scrollbar", control_proc<ScrollState, scroll_bar_dispatch>,
                          CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
}

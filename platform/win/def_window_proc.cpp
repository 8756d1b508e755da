// DefWindowProc: what a window does with a message its own procedure leaves to the system, and
// the layout of the non-client area (caption, buttons, menu bar, borders, scroll bars) that hit
// testing and non-client painting share.
#include <algorithm>
#include <cstring>

#include "platform/win/cursor.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message_queue.h"
#include "platform/win/rect.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "platform/win/window_internal.h"

// Every rectangle is relative to the window's top left corner, not the screen. Parts the window
// lacks stay all zero, so they are empty and PtInRect cannot hit them; a minimized window gets
// only its window and client rectangles.
NcLayout nc_layout(const Window* w) {
  NcLayout l{};
  const int width = w->rect.right - w->rect.left;
  const int height = w->rect.bottom - w->rect.top;
  l.window = RECT{0, 0, width, height};
  l.client = w->client;
  OffsetRect(&l.client, -w->rect.left, -w->rect.top);
  if (w->style & WS_MINIMIZE) return l;
  // on_nc_calc_size takes the same insets off the window, so the two must change together or the
  // parts drift away from the real client area.
  const RECT in = window_frame_insets(w->style, w->ex_style, w->menu != nullptr);
  l.edge = in.left;
  int y = l.edge;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a plain
  // border alone is no caption.
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    const int caption_h = (w->ex_style & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION)
                                                           : GetSystemMetrics(SM_CYCAPTION);
    l.caption = RECT{l.edge, y, width - l.edge, y + caption_h};
    y += caption_h;
    if (w->style & WS_SYSMENU) {
      // Buttons are square, one pixel inside the caption's height.
      const int size = caption_h - 2;
      // Placed from the right: with a caption 18 high ending at x 196, size is 16, close takes 178
      // to 194, maximize 160 to 176 after a gap of 2, and minimize 144 to 160, touching maximize.
      int right = l.caption.right - 2;
      l.close_button = RECT{right - size, l.caption.top + 1, right, l.caption.top + 1 + size};
      right = l.close_button.left - 2;
      // Either style is enough to lay out both buttons, so they keep the same places whichever one
      // is set.
      if (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
        l.max_button = RECT{right - size, l.close_button.top, right, l.close_button.bottom};
        l.min_button = l.max_button;
        OffsetRect(&l.min_button, -size, 0);
      }
      if (!(w->ex_style & WS_EX_TOOLWINDOW)) {
        l.sys_button = RECT{l.caption.left + 1, l.close_button.top, l.caption.left + 1 + size,
                            l.close_button.bottom};
      }
    }
  }
  if (w->menu != nullptr && !(w->style & WS_CHILD)) {
    l.menu_bar = RECT{l.edge, y, width - l.edge, y + GetSystemMetrics(SM_CYMENU)};
  }
  const int cx = GetSystemMetrics(SM_CXVSCROLL);
  const int cy = GetSystemMetrics(SM_CYHSCROLL);
  if (w->style & WS_VSCROLL) {
    // The bars lie just outside the client area, in the strips on_nc_calc_size took off its right
    // and bottom, so they are placed from the client rectangle and not from the frame.
    l.vscroll = RECT{l.client.right, l.client.top, l.client.right + cx, l.client.bottom};
  }
  if (w->style & WS_HSCROLL) {
    l.hscroll = RECT{l.client.left, l.client.bottom, l.client.right, l.client.bottom + cy};
  }
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
    l.corner = RECT{l.client.right, l.client.bottom, l.client.right + cx, l.client.bottom + cy};
  }
  return l;
}

// Tests the parts of nc_layout in order and answers the first that holds the point. The sizing
// borders come after them, because they are worked out from distances to the window's edges.
LRESULT nc_hit_test(HWND window, POINT screen) {
  Window* w = window_get(window);
  if (!w) return HTNOWHERE;
  const RECT wr = window_screen_rect(w);
  if (!PtInRect(&wr, screen)) return HTNOWHERE;
  // A minimized window has no laid out parts, so a press anywhere on it counts as one on the
  // caption.
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  const POINT p{screen.x - wr.left, screen.y - wr.top};
  const NcLayout l = nc_layout(w);
  if (PtInRect(&l.client, p)) return HTCLIENT;
  if (PtInRect(&l.vscroll, p)) return HTVSCROLL;
  if (PtInRect(&l.hscroll, p)) return HTHSCROLL;
  // The square where the two scroll bars meet belongs to neither; in a sizable window that is not
  // a child it works as a grip for the bottom right corner.
  if (PtInRect(&l.corner, p)) {
    return (w->style & WS_THICKFRAME) && !(w->style & WS_CHILD) ? HTBOTTOMRIGHT : HTNOWHERE;
  }
  // The buttons lie inside the caption's rectangle, so they must be tested before it.
  if (PtInRect(&l.close_button, p)) return HTCLOSE;
  if (PtInRect(&l.max_button, p)) return HTMAXBUTTON;
  if (PtInRect(&l.min_button, p)) return HTMINBUTTON;
  if (PtInRect(&l.sys_button, p)) return HTSYSMENU;
  if (PtInRect(&l.caption, p)) return HTCAPTION;
  if (PtInRect(&l.menu_bar, p)) return HTMENU;
  // A maximized window keeps its frame but cannot be sized by it, so its edges fall through to
  // HTBORDER.
  if (l.edge > 0 && (w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
    // Corners reach a caption button's length along each edge.
    const int corner = GetSystemMetrics(SM_CXSIZE) + l.edge;
    const bool left = p.x < l.edge;
    const bool right = p.x >= l.window.right - l.edge;
    const bool top = p.y < l.edge;
    const bool bottom = p.y >= l.window.bottom - l.edge;
    const bool near_left = p.x < corner;
    const bool near_right = p.x >= l.window.right - corner;
    const bool near_top = p.y < corner;
    const bool near_bottom = p.y >= l.window.bottom - corner;
    // Corners go before plain sides, as their points lie on a side too. With an edge of 4 and a
    // corner of 22, the point (10, 2) is HTTOPLEFT while (30, 2), in a wide window, is HTTOP.
    if ((top && near_left) || (left && near_top)) return HTTOPLEFT;
    if ((top && near_right) || (right && near_top)) return HTTOPRIGHT;
    if ((bottom && near_left) || (left && near_bottom)) return HTBOTTOMLEFT;
    if ((bottom && near_right) || (right && near_bottom)) return HTBOTTOMRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
  }
  return HTBORDER;
}

namespace {

// ---- Handlers, one per message ----

LRESULT on_nc_create(HWND window, const CREATESTRUCT* cs) {
  // Like most handlers below, this one uses the window without a null check, because DefWindowProc
  // has already looked it up. A handler that calls out to a window procedure must look it up again
  // before using it further.
  Window* w = window_get(window);
  // A name may be a resource ordinal instead of a pointer, and reading that as text would touch an
  // invalid address.
  if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) {
    w->text = cs->lpszName;
  }
  scroll_bar_init(window);
  // FALSE here would make the window's creation fail.
  return TRUE;
}

// Turns the proposed window rectangle into the client rectangle in place. When calc_valid is set,
// lparam points to an NCCALCSIZE_PARAMS whose first rectangle is the one to change, otherwise to a
// single RECT.
LRESULT on_nc_calc_size(HWND window, WPARAM calc_valid, LPARAM lparam) {
  Window* w = window_get(window);
  RECT* r = calc_valid ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0]
                       : reinterpret_cast<RECT*>(lparam);
  if (r == nullptr) return 0;
  if (w->style & WS_MINIMIZE) {
    r->right = r->left;
    r->bottom = r->top;
    return 0;
  }
  const RECT in = window_frame_insets(w->style, w->ex_style, w->menu != nullptr);
  r->left += in.left;
  r->top += in.top;
  r->right -= in.right;
  r->bottom -= in.bottom;
  if (w->style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its frame gets an empty client area, not an inverted one: 5 wide with
  // insets of 4, left becomes 4 and right 1, and right is then raised to 4.
  r->right = std::max(r->right, r->left);
  r->bottom = std::max(r->bottom, r->top);
  return 0;
}

LRESULT on_set_text(HWND window, LPCSTR text) {
  Window* w = window_get(window);
  w->text = text != nullptr ? text : "";
  if (window_is_top_level(w)) display().window_title(window, ansi_to_display(w->text));
  // The text is drawn in the caption, so only a window with one needs its frame painted again.
  if ((w->style & WS_CAPTION) == WS_CAPTION) paint_frame_changed(window);
  return TRUE;
}

LRESULT on_get_text(HWND window, WPARAM size, LPSTR buffer) {
  Window* w = window_get(window);
  // size counts the terminator and is unsigned, so a size of 0 must stop here, before size - 1
  // wraps round to a huge number.
  if (buffer == nullptr || size == 0) return 0;
  // Text that is too long is cut: "Hello" with a size of 4 copies "Hel" and the terminator, and
  // answers 3.
  const std::size_t n = std::min<std::size_t>(w->text.size(), size - 1);
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// Limits a proposed size to the window's tracking sizes before it takes effect, by changing pos in
// place. Moves without a size change and minimized or maximized windows are left alone.
LRESULT on_window_pos_changing(HWND window, WINDOWPOS* pos) {
  Window* w = window_get(window);
  if (pos == nullptr || (pos->flags & SWP_NOSIZE) || (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    return 0;
  }
  // Limits hold for windows with a sizing frame and for overlapped ones, that is, those that are
  // neither pop-up nor child.
  if (!((w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD)))) return 0;
  MINMAXINFO info = window_min_max_info(window);
  // The window's own procedure may change the limits filled in above, so they are read only after
  // this call.
  window_call(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // std::clamp is undefined when its lower bound exceeds the upper one. The inner max lets the
  // minimum win: with a minimum of 200 and a maximum of 150, cx becomes 200.
  pos->cx = std::clamp<int>(pos->cx, info.ptMinTrackSize.x,
                            std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
  pos->cy = std::clamp<int>(pos->cy, info.ptMinTrackSize.y,
                            std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
  return 0;
}

// WM_MOVE and WM_SIZE are sent from here, so a window procedure that keeps WM_WINDOWPOSCHANGED to
// itself does not get them by this path.
LRESULT on_window_pos_changed(HWND window, const WINDOWPOS* pos) {
  if (pos == nullptr) return 0;
  if (!(pos->flags & kSwpNoClientMove)) {
    Window* w = window_get(window);
    window_call(window, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
  }
  if (!(pos->flags & kSwpNoClientSize)) {
    Window* w = window_get(window);
    // The WM_MOVE handler may have destroyed the window, so it is looked up again.
    if (!w) return 0;
    // Minimized is tested first, as a window minimized from the maximized state can carry both
    // styles.
    const WPARAM kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                        : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                   : SIZE_RESTORED;
    window_call(window, WM_SIZE, kind,
                MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
  }
  return 0;
}

// A child asks its parent first, and any answer but 0 is final. A parent that is itself a child
// and leaves the message to DefWindowProc asks its own parent in turn.
LRESULT on_mouse_activate(HWND window, WPARAM wparam, LPARAM lparam) {
  Window* w = window_get(window);
  if (w->style & WS_CHILD) {
    const LRESULT answer = window_call(w->parent, WM_MOUSEACTIVATE, wparam, lparam);
    if (answer != 0) return answer;
  }
  return MA_ACTIVATE;
}

// Opposite sides and opposite corners share a cursor; a hit that sizes nothing, such as the
// caption, gets the arrow.
LPCSTR sizing_cursor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
      return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return IDC_SIZENESW;
    default:
      return IDC_ARROW;
  }
}

LRESULT on_set_cursor(HWND window, WPARAM wparam, LPARAM lparam) {
  Window* w = window_get(window);
  if (w->style & WS_CHILD) {
    // The parent gets the first say, and TRUE means that it has dealt with the cursor.
    if (window_call(w->parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
    // The parent's procedure may have destroyed this window; TRUE then ends the matter without
    // touching it.
    if (!(w = window_get(window))) return TRUE;
  }
  // Hit codes can be negative. HTERROR is -2 and arrives as 0xFFFE, which would read as 65534 and
  // never match without the signed cast.
  const auto hit = static_cast<SHORT>(LOWORD(lparam));
  const UINT mouse_message = HIWORD(lparam);
  if (hit == HTERROR) {
    if (mouse_message == WM_LBUTTONDOWN || mouse_message == WM_RBUTTONDOWN ||
        mouse_message == WM_MBUTTONDOWN) {
      MessageBeep(0);
    }
    return FALSE;
  }
  if (hit == HTCLIENT) {
    // With no class cursor, FALSE tells the caller that nothing was set here.
    if (w->cls->cursor == nullptr) return FALSE;
    SetCursor(w->cls->cursor);
    return TRUE;
  }
  SetCursor(LoadCursor(nullptr, sizing_cursor(hit)));
  return TRUE;
}

LRESULT on_sys_command(HWND window, WPARAM command, LPARAM lparam) {
  // The low four bits carry a detail such as the hit code and are masked off to find the command:
  // SC_MOVE + HTCAPTION is 0xF012 and gives SC_MOVE, 0xF010.
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      // Sent as a message, not done directly, so that the window can refuse to close;
      // DefWindowProc destroys it only when WM_CLOSE reaches it.
      window_call(window, WM_CLOSE, 0, 0);
      return 0;
    case SC_MINIMIZE:
      ShowWindow(window, SW_MINIMIZE);
      return 0;
    case SC_MAXIMIZE:
      ShowWindow(window, SW_SHOWMAXIMIZED);
      return 0;
    case SC_RESTORE:
      ShowWindow(window, SW_RESTORE);
      return 0;
    case SC_VSCROLL:
      scroll_bar_track(window, SB_VERT, point_from_lparam(lparam));
      return 0;
    case SC_HSCROLL:
      scroll_bar_track(window, SB_HORZ, point_from_lparam(lparam));
      return 0;
    case SC_MOVE:
    case SC_SIZE:
      // Gets the unmasked command, because the low bits say which side or corner is dragged.
      window_track_move_size(window, command, point_from_lparam(lparam));
      return 0;
    case SC_KEYMENU:
    case SC_MOUSEMENU:
      menu_bar_sys_command(window, command, lparam);
      return 0;
    default:
      return 0;
  }
}

// A caption button acts when the button goes up over it, as the user may slide off to cancel.
void press_caption_button(HWND window, LRESULT hit, WPARAM command) {
  if (track_button_press(window, hit)) {
    window_call(window, WM_SYSCOMMAND, command, 0);
  }
}

// Turns a press on a non-client part into the matching WM_SYSCOMMAND. It goes through the window's
// own procedure, which can act on it or drop it before on_sys_command carries it out.
LRESULT on_nc_button_down(HWND window, WPARAM hit, LPARAM lparam, bool double_click) {
  Window* w = window_get(window);
  switch (static_cast<LRESULT>(hit)) {
    case HTCAPTION:
      // A double click toggles between maximized and restored only where there is a maximize box;
      // a single press starts a move, except in a child window.
      if (double_click && (w->style & WS_MAXIMIZEBOX)) {
        window_call(window, WM_SYSCOMMAND, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, lparam);
      } else if (!double_click && !(w->style & WS_CHILD)) {
        window_call(window, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lparam);
      }
      return 0;
    case HTSYSMENU:
      if (double_click) window_call(window, WM_SYSCOMMAND, SC_CLOSE, lparam);
      return 0;
    case HTMENU:
      if (!double_click) window_call(window, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lparam);
      return 0;
    case HTVSCROLL:
      // Scroll bars and caption buttons ignore double_click, so the second press of a quick pair
      // works like the first.
      window_call(window, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lparam);
      return 0;
    case HTHSCROLL:
      window_call(window, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lparam);
      return 0;
    case HTCLOSE:
      press_caption_button(window, HTCLOSE, SC_CLOSE);
      return 0;
    case HTMINBUTTON:
      press_caption_button(window, HTMINBUTTON, SC_MINIMIZE);
      return 0;
    case HTMAXBUTTON:
      press_caption_button(window, HTMAXBUTTON, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE);
      return 0;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTBOTTOM:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      // The eight sizing hits are consecutive, from HTLEFT, 10, to HTBOTTOMRIGHT, 17, and become
      // directions 1 to 8. These fit in the four bits that on_sys_command masks off.
      window_call(window, WM_SYSCOMMAND, SC_SIZE + static_cast<WPARAM>(hit - HTLEFT + 1), lparam);
      return 0;
    default:
      return 0;
  }
}

// Lets an owned pop-up hide and come back with its owner. A status other than the two tested, such
// as the 0 of a plain ShowWindow call, changes nothing.
LRESULT on_show_window(HWND window, WPARAM show, LPARAM status) {
  Window* w = window_get(window);
  if (!(w->style & WS_POPUP) || w->owner == nullptr) return 0;
  if (status == SW_PARENTCLOSING && !show && (w->style & WS_VISIBLE)) {
    ShowWindow(window, SW_HIDE);
  } else if (status == SW_PARENTOPENING && show && !(w->style & WS_VISIBLE)) {
    // Shown without activation, so that the pop-up does not take it from the window being opened.
    ShowWindow(window, SW_SHOWNOACTIVATE);
  }
  return 0;
}

LRESULT on_sys_key_down(HWND window, WPARAM key, LPARAM lparam) {
  // Bit 29 is set while Alt is held; WM_SYSKEYDOWN can also come without Alt, when no window has
  // the focus.
  const bool alt = (lparam & (1 << 29)) != 0;
  if (key == VK_F4 && alt) {
    // The key may have gone to a control, but Alt+F4 closes the top-level window around it.
    const HWND top = window_top_level(window);
    if (top) window_call(top, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  return 0;
}

}  // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The handlers rely on this check. A handle that no longer names a window answers 0 to every
  // message.
  if (!window_get(window)) return 0;
  switch (message) {
    case WM_NCCREATE:
      return on_nc_create(window, reinterpret_cast<CREATESTRUCT*>(lparam));
    case WM_NCCALCSIZE:
      return on_nc_calc_size(window, wparam, lparam);
    case WM_NCHITTEST:
      return nc_hit_test(window, point_from_lparam(lparam));
    case WM_NCACTIVATE:
      window_get(window)->nc_active = wparam != FALSE;
      paint_frame_changed(window);
      return TRUE;
    case WM_SETTEXT:
      return on_set_text(window, reinterpret_cast<LPCSTR>(lparam));
    case WM_GETTEXT:
      return on_get_text(window, wparam, reinterpret_cast<LPSTR>(lparam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window_get(window)->text.size());
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_WINDOWPOSCHANGING:
      return on_window_pos_changing(window, reinterpret_cast<WINDOWPOS*>(lparam));
    case WM_WINDOWPOSCHANGED:
      return on_window_pos_changed(window, reinterpret_cast<const WINDOWPOS*>(lparam));
    case WM_ACTIVATE:
      // A minimized window has no client area to type into, so it is activated without taking the
      // focus.
      if (LOWORD(wparam) != WA_INACTIVE && !IsIconic(window)) SetFocus(window);
      return 0;
    case WM_MOUSEACTIVATE:
      return on_mouse_activate(window, wparam, lparam);
    case WM_SETCURSOR:
      return on_set_cursor(window, wparam, lparam);
    case WM_SYSCOMMAND:
      return on_sys_command(window, wparam, lparam);
    case WM_NCLBUTTONDOWN:
      return on_nc_button_down(window, wparam, lparam, false);
    case WM_NCLBUTTONDBLCLK:
      return on_nc_button_down(window, wparam, lparam, true);
    case WM_SHOWWINDOW:
      return on_show_window(window, wparam, lparam);
    case WM_SYSKEYDOWN:
      menu_bar_key(window, message, wparam, lparam);
      // The menu's handling of the key can run code that destroys the window, so it is checked
      // again before the key is used further.
      if (!window_get(window)) return 0;
      return on_sys_key_down(window, wparam, lparam);
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_KEYDOWN:
      return menu_bar_key(window, message, wparam, lparam);
    case WM_SETREDRAW:
      window_get(window)->redraw = wparam != 0;
      return 0;
    case WM_CANCELMODE:
      // The capture is released only when this window holds it; another window's capture must
      // stay.
      if (GetCapture() == window) ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL:
    case WM_HELP: {
      Window* w = window_get(window);
      // Passed from child to parent until a procedure handles it or a window that is not a child
      // is reached, where the default answer is 0.
      return (w->style & WS_CHILD) ? window_call(w->parent, message, wparam, lparam) : 0;
    }
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      // -1 tells the list box to carry out its own default action for the key.
      return -1;
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCPAINT:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return paint_default(window, message, wparam, lparam);
    default:
      return 0;
  }
}

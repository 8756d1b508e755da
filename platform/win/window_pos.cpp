// Position, size, z-order and show states of windows; rectangles, coordinate mapping and finding
// the window under a point.
#include <algorithm>
#include <vector>

#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/process.h"
#include "platform/win/rect.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

// Gets the window for the calls that change or describe a window's placement. The desktop is
// refused along with stale handles, so these calls cannot move, hide or minimise the root of the
// window tree. The last error is already set when null comes back, and callers just return FALSE.
Window* checked(HWND window) {
  Window* w = window_get(window);
  if (!w || w == window_desktop()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return w;
}

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// A stale handle counts as not topmost.
bool is_topmost(HWND h) {
  Window* w = window_get(h);
  return w && (w->ex_style & WS_EX_TOPMOST);
}

// True when `owner` owns `window` directly or through other owned windows.
bool owns(HWND owner, HWND window) {
  // Walks up the owner links: if A owns B and B owns C, then A owns C as well, but no window owns
  // itself. The walk ends at a window without an owner, so owner links must never form a circle.
  for (Window* w = window_get(window); w && w->owner; w = window_get(w->owner)) {
    if (w->owner == owner) return true;
  }
  return false;
}

void remove_from(std::vector<HWND>& list, HWND h) {
  list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// Owned windows stay in front of their owner: after the owner moved, they move to just in front
// of it, keeping their own order.
void raise_owned(HWND owner) {
  auto& list = window_desktop()->children;
  // Collected first and moved afterwards, because the list cannot be changed while it is walked.
  // With the order A, O, P, Q, where O owns P and Q, the result is A, P, Q, O.
  std::vector<HWND> owned;
  for (HWND h : list) {
    if (owns(owner, h)) owned.push_back(h);
  }
  if (owned.empty()) return;
  for (HWND h : owned) remove_from(list, h);
  // Searched for only after the owned windows are taken out, since erasing them shifts the
  // positions in the list.
  auto at = std::find(list.begin(), list.end(), owner);
  list.insert(at, owned.begin(), owned.end());
}

void move_in_z_order(Window* w, HWND insert_after, bool owner_z_order) {
  Window* parent = window_get(w->parent);
  if (!parent) return;
  auto& list = parent->children;
  const HWND h = w->handle;
  // The window leaves the list before any position is worked out, so the indexes below count the
  // other windows only. Each path from here on must insert it again, or the parent would lose the
  // child.
  remove_from(list, h);
  // A child is ordered among its siblings only and has no topmost band: HWND_TOPMOST and
  // HWND_NOTOPMOST just mean the front, and the style bit stays as it is. An unknown sibling also
  // gives the front.
  if (!window_is_top_level(w)) {
    std::size_t at = 0;
    if (insert_after == HWND_BOTTOM) {
      at = list.size();
    } else if (insert_after != HWND_TOP && insert_after != HWND_TOPMOST &&
               insert_after != HWND_NOTOPMOST) {
      auto it = std::find(list.begin(), list.end(), insert_after);
      at = it == list.end() ? 0 : static_cast<std::size_t>(it - list.begin()) + 1;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), h);
    return;
  }
  // The topmost bit follows the requested place and must be settled before the position is chosen.
  // HWND_TOPMOST and HWND_NOTOPMOST then become a plain move to the front of the window's own
  // band, and sending a window to the bottom takes it out of the topmost band.
  if (insert_after == HWND_TOPMOST) {
    w->ex_style |= WS_EX_TOPMOST;
    insert_after = HWND_TOP;
  } else if (insert_after == HWND_NOTOPMOST) {
    w->ex_style &= ~WS_EX_TOPMOST;
    insert_after = HWND_TOP;
  } else if (insert_after == HWND_BOTTOM) {
    w->ex_style &= ~WS_EX_TOPMOST;
  }
  // The list holds the topmost windows first and the others after them; this is the index of the
  // border between the two. It equals the list size when all the others are topmost.
  const auto first_plain = static_cast<std::size_t>(
      std::find_if(list.begin(), list.end(), [](HWND x) { return !is_topmost(x); }) - list.begin());
  std::size_t at;
  if (insert_after == HWND_TOP) {
    at = (w->ex_style & WS_EX_TOPMOST) ? 0 : first_plain;
  } else if (insert_after == HWND_BOTTOM) {
    at = list.size();
  } else {
    auto it = std::find(list.begin(), list.end(), insert_after);
    at = it == list.end() ? first_plain : static_cast<std::size_t>(it - list.begin()) + 1;
    // Topmost windows stay in front of the others.
    if (w->ex_style & WS_EX_TOPMOST) {
      at = std::min(at, first_plain);
    } else {
      at = std::max(at, first_plain);
    }
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), h);
  // Owned windows follow their owner forwards, but stay where they are when it is sent to the
  // bottom.
  if (owner_z_order && insert_after != HWND_BOTTOM) raise_owned(h);
}

void tell_display(Window* w, bool was_visible, const RECT& old_rect) {
  if (!window_is_top_level(w)) return;
  const bool visible = (w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE);
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so a pop-up with a plain border
  // still counts as one without a caption.
  const bool popup = (w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION;
  const bool showed = was_visible && !(w->style & WS_MINIMIZE);
  // The display hears of a window only when its shown state changes, and gets the title before the
  // window appears. A window that stays shown is reported only if its rectangle differs.
  if (visible != showed) {
    if (visible) display().window_title(w->handle, ansi_to_display(w->text));
    display().window_show(w->handle, w->rect, popup, visible);
  } else if (visible && !EqualRect(&old_rect, &w->rect)) {
    display().window_move(w->handle, w->rect);
  }
}

}  // namespace

// ---- Frames ----

RECT window_frame_insets(DWORD style, DWORD ex_style, bool has_menu) {
  RECT r{0, 0, 0, 0};
  int edge = 0;
  // The thickest frame wins, since the style bits overlap: a sizeable window with a caption also
  // has the WS_DLGFRAME and WS_BORDER bits.
  if (style & WS_THICKFRAME) {
    edge = GetSystemMetrics(SM_CXFRAME);
  } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
    edge = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (style & WS_BORDER) {
    edge = GetSystemMetrics(SM_CXBORDER);
  }
  if (ex_style & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
  if (ex_style & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
  r.left = r.top = r.right = r.bottom = edge;
  // Both bits of WS_CAPTION are needed, as one alone is only a border style. With an edge of 4 and
  // a caption of 19 the insets are left 4, top 23, right 4, bottom 4.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    r.top += (ex_style & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION)
                                           : GetSystemMetrics(SM_CYCAPTION);
  }
  // In a child the menu field of the creation call holds an id, so a child has no menu bar to make
  // room for.
  if (has_menu && !(style & WS_CHILD)) r.top += GetSystemMetrics(SM_CYMENU);
  return r;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style) {
  if (rect == nullptr) return FALSE;
  // A window that is neither a pop-up nor a child is an overlapped one, which has a caption even
  // if the caller left the bits out.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION;
  const RECT in = window_frame_insets(style, ex_style, menu != FALSE);
  // Grows a client rectangle into a window rectangle. With insets of 4, 23, 4, 4, the client area
  // 0, 0, 200, 100 becomes -4, -23, 204, 104.
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

MINMAXINFO window_min_max_info(HWND window) {
  MINMAXINFO info{};
  Window* w = window_get(window);
  // Top-level windows maximise over the screen, children over their parent's client area. A handle
  // that is not live gets the screen with no borders.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (w && !window_is_top_level(w)) {
    if (Window* p = window_get(w->parent)) {
      area = RECT{0, 0, width_of(p->client), height_of(p->client)};
    }
  }
  const RECT in = w ? window_frame_insets(w->style, w->ex_style, w->menu != nullptr) : RECT{};
  // A maximised window's borders lie just outside the area, its caption just inside.
  const int bx = in.left;
  // The top inset of a captioned window includes the caption, which must stay in view, so the side
  // border is used instead. With an area of 1024 by 768 and a border of 4 the maximised window is
  // 1032 by 776 at -4, -4.
  const int by = w && (w->style & WS_CAPTION) == WS_CAPTION ? in.left : in.top;
  info.ptMaxSize = POINT{width_of(area) + 2 * bx, height_of(area) + 2 * by};
  info.ptMaxPosition = POINT{area.left - bx, area.top - by};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  return info;
}

void window_insert_top_level(HWND window) {
  Window* w = window_get(window);
  if (w) move_in_z_order(w, HWND_TOP, true);
}

// ---- SetWindowPos ----

BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  Window* w = checked(window);
  if (!w) return FALSE;
  flags &= 0x07FF;  // the caller cannot pass our own flags
  const bool was_visible = (w->style & WS_VISIBLE) != 0;
  // Showing a visible window or hiding a hidden one is dropped here, so the later steps see these
  // flags only when visibility really changes.
  if (was_visible) {
    flags &= ~SWP_SHOWWINDOW;
  } else {
    flags &= ~SWP_HIDEWINDOW;
  }
  // The window is taken out of the list before its new place is looked up, so it could not be
  // found as its own predecessor.
  if (insert_after == window) flags |= SWP_NOZORDER;
  if (w->style & WS_CHILD) flags |= SWP_NOACTIVATE;

  // The handler of WM_WINDOWPOSCHANGING may rewrite this structure, so everything after the send
  // reads pos and not the arguments. The current position and size are filled in for the parts
  // that are to stay, so the handler sees real values.
  WINDOWPOS pos{window, insert_after, x, y, width, height, flags};
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = width_of(w->rect);
    pos.cy = height_of(w->rect);
  }
  if (!(flags & SWP_NOSENDCHANGING)) {
    window_call(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The handler may have destroyed the window. Nothing has been changed yet, hence FALSE.
    if (!(w = window_get(window))) return FALSE;
  }
  pos.cx = std::max(pos.cx, 0);
  pos.cy = std::max(pos.cy, 0);
  // Compared again after the handler had its say: a move or resize that ends where it began is
  // marked as none.
  if (pos.x == w->rect.left && pos.y == w->rect.top) pos.flags |= SWP_NOMOVE;
  if (pos.cx == width_of(w->rect) && pos.cy == height_of(w->rect)) pos.flags |= SWP_NOSIZE;

  const RECT old_rect = w->rect;
  const RECT old_client = w->client;
  const RECT new_rect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  RECT new_client = old_client;
  // With the size unchanged the frame is too, so the client area just shifts by the same distance
  // as the window.
  OffsetRect(&new_client, new_rect.left - old_rect.left, new_rect.top - old_rect.top);
  // SWP_FRAMECHANGED asks for a new client area even at the same size, as after a change of the
  // border styles.
  if (!(pos.flags & SWP_NOSIZE) || (pos.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{};
    // On the way in the first rectangle is the proposed window rectangle; on return it holds the
    // new client rectangle. All three are in the parent's client coordinates, like rect and
    // client.
    params.rgrc[0] = new_rect;
    params.rgrc[1] = old_rect;
    params.rgrc[2] = old_client;
    params.lppos = &pos;
    window_call(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    if (!(w = window_get(window))) return FALSE;
    new_client = params.rgrc[0];
  }
  // These two flags tell the receivers of pos.flags what became of the client area. Its position
  // is measured in the parent, so moving the whole window counts as a client move.
  if (width_of(new_client) == width_of(old_client) &&
      height_of(new_client) == height_of(old_client)) {
    pos.flags |= kSwpNoClientSize;
  }
  if (new_client.left == old_client.left && new_client.top == old_client.top) {
    pos.flags |= kSwpNoClientMove;
  }
  // The new geometry is stored only after the last message that can still shape it. From here on
  // the change has taken place, so a window that dies in a later handler still gives TRUE.
  w->rect = new_rect;
  w->client = new_client;
  // Both flags set means that the client rectangle is unchanged; then size_sent keeps its value,
  // which ShowWindow reads afterwards.
  if ((pos.flags & (kSwpNoClientSize | kSwpNoClientMove)) !=
      (kSwpNoClientSize | kSwpNoClientMove)) {
    w->size_sent = true;
  }
  if (!(pos.flags & SWP_NOZORDER)) {
    move_in_z_order(w, pos.hwndInsertAfter, !(pos.flags & SWP_NOOWNERZORDER));
  }
  if (pos.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (pos.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  // Both calls compare the old state with the new one, so they must follow the updates of the
  // rectangles and the style.
  tell_display(w, was_visible, old_rect);
  paint_window_changed(window, old_rect, old_client, pos.flags, was_visible);

  if (pos.flags & SWP_HIDEWINDOW) {
    // Activation, focus and capture are moved away after WS_VISIBLE is cleared. This can send
    // messages, so the window is looked up again.
    focus_window_leaving(window);
    if (!(w = window_get(window))) return TRUE;
  }
  window_call(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (!(w = window_get(window))) return TRUE;

  // Without SWP_NOACTIVATE even a plain move activates a visible, enabled top-level window.
  if (!(pos.flags & SWP_NOACTIVATE) && window_is_top_level(w) && (w->style & WS_VISIBLE) &&
      !(w->style & WS_DISABLED)) {
    SetActiveWindow(window);
  }
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // SWP_NOZORDER makes the null insert_after meaningless; otherwise it would mean HWND_TOP.
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window) {
  // The zeros are ignored because of the flags. SWP_NOACTIVATE is left out, so a visible, enabled
  // top-level window is activated too.
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- Show states ----

namespace {

// The rectangle of a minimised top-level window: off the screen, as the system keeps windows
// that show only in the task list.
RECT minimized_rect(const Window* w) {
  if (window_is_top_level(w)) {
    return RECT{-32000, -32000, -32000 + GetSystemMetrics(SM_CXMINIMIZED),
                -32000 + GetSystemMetrics(SM_CYMINIMIZED)};
  }
  // A minimised child sits in the bottom left corner of its parent's client area: with a client
  // height of 300 and a minimised height of 30 it spans 270 to 300.
  const int cx = GetSystemMetrics(SM_CXMINIMIZED);
  const int cy = GetSystemMetrics(SM_CYMINIMIZED);
  Window* p = window_get(w->parent);
  const int bottom = p ? height_of(p->client) : GetSystemMetrics(SM_CYSCREEN);
  return RECT{0, bottom - cy, cx, bottom};
}

RECT maximized_rect(HWND window) {
  MINMAXINFO info = window_min_max_info(window);
  // The window may replace the default position and size. It may also destroy itself in the
  // handler, so callers must look it up again.
  window_call(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
              info.ptMaxPosition.y + info.ptMaxSize.y};
}

// Gives the window its new state's style bits and answers the rectangle that goes with it.
RECT change_state(HWND window, int command) {
  Window* w = window_get(window);
  const bool minimized = (w->style & WS_MINIMIZE) != 0;
  const bool maximized = (w->style & WS_MAXIMIZE) != 0;
  // Saved only when leaving the normal state. Going from maximised to minimised keeps the older
  // rectangle, which is the one a later restore needs.
  if (!minimized && !maximized) w->normal_rect = w->rect;
  if (command == SW_MINIMIZE) {
    // Remembers where a minimised window came from. Normal, maximised, minimised: the first
    // restore gives maximised again, and the second gives the normal rectangle.
    if (!minimized) w->restore_maximized = maximized;
    w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    return minimized_rect(w);
  }
  if (command == SW_MAXIMIZE) {
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    w->restore_maximized = false;
    const RECT r = maximized_rect(window);
    // The handler of WM_GETMINMAXINFO may have changed the style or destroyed the window, so the
    // bit is set again on a fresh lookup.
    if ((w = window_get(window))) w->style |= WS_MAXIMIZE;
    return r;
  }
  // Restore.
  if (minimized && w->restore_maximized) {
    w->restore_maximized = false;
    w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
    const RECT r = maximized_rect(window);
    if ((w = window_get(window))) w->style |= WS_MAXIMIZE;
    return r;
  }
  w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  return w->normal_rect;
}

}  // namespace

// The result says whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND window, int command) {
  Window* w = checked(window);
  if (!w) return FALSE;
  const bool was_visible = (w->style & WS_VISIBLE) != 0;
  const bool child = (w->style & WS_CHILD) != 0;
  // By default only visibility changes; the cases below choose a state and whether to activate,
  // and the flags are loosened to match.
  UINT swp = SWP_NOZORDER | SWP_NOSIZE | SWP_NOMOVE;
  bool show = true;
  bool activate = !child;
  int state = 0;  // 0 unchanged, else SW_MINIMIZE, SW_MAXIMIZE or SW_RESTORE
  switch (command) {
    case SW_HIDE:
      if (!was_visible) return FALSE;
      show = false;
      activate = false;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
      state = SW_MINIMIZE;
      activate = false;
      break;
    case SW_SHOWMINIMIZED:
      state = SW_MINIMIZE;
      break;
    case SW_SHOWMAXIMIZED:
      state = SW_MAXIMIZE;
      break;
    case SW_SHOWNA:
      activate = false;
      break;
    case SW_SHOW:
      break;
    case SW_SHOWNOACTIVATE:
      activate = false;
      // A window in its normal state has nothing to restore, and its normal_rect may be out of
      // date, so its geometry is left alone.
      if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) state = SW_RESTORE;
      break;
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_RESTORE:
      if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) state = SW_RESTORE;
      break;
    default:
      SetLastError(ERROR_INVALID_SHOWWIN_COMMAND);
      return FALSE;
  }
  // Already in the wanted state: no new rectangle is worked out, and the window is only shown and
  // perhaps activated.
  if ((state == SW_MINIMIZE && (w->style & WS_MINIMIZE)) ||
      (state == SW_MAXIMIZE && (w->style & WS_MAXIMIZE))) {
    state = 0;
  }
  if (show != was_visible) {
    window_call(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!(w = window_get(window))) return was_visible;
  }
  RECT target = w->rect;
  if (state != 0) {
    // Asked before change_state, which can send messages and so let the active window change.
    const bool was_active = GetActiveWindow() == window;
    target = change_state(window, state);
    if (!(w = window_get(window))) return was_visible;
    // A change of state brings its own rectangle, so position and size must be applied.
    // SWP_FRAMECHANGED makes SetWindowPos work out the client area even if the size happens to be
    // equal.
    swp &= ~(SWP_NOSIZE | SWP_NOMOVE);
    swp |= SWP_FRAMECHANGED | kSwpStateChanged;
    // SetWindowPos moves the activation away only when hiding, and a minimised window keeps
    // WS_VISIBLE, so it is done here.
    if (state == SW_MINIMIZE && command == SW_MINIMIZE && was_active) focus_window_leaving(window);
    if (!(w = window_get(window))) return was_visible;
  }
  swp |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  if (!activate) swp |= SWP_NOACTIVATE;
  // A window that is activated also comes to the front, through the HWND_TOP passed below.
  // Children and the commands that do not activate keep their place in the z-order.
  if (activate) swp &= ~SWP_NOZORDER;
  // kSwpStateChanged rides past SetWindowPos's mask through the WINDOWPOS flags.
  const bool state_changed = (swp & kSwpStateChanged) != 0;
  swp &= ~kSwpStateChanged;
  // Cleared so that the test after SetWindowPos shows whether that call changed the client
  // rectangle.
  if (state_changed) w->size_sent = false;
  SetWindowPos(window, HWND_TOP, target.left, target.top, width_of(target), height_of(target), swp);
  if (state_changed && (w = window_get(window)) && !w->size_sent) {
    // The client size did not change but the state did: say so.
    const WPARAM kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                        : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                   : SIZE_RESTORED;
    window_call(window, WM_SIZE, kind, MAKELPARAM(width_of(w->client), height_of(w->client)));
  }
  return was_visible;
}

BOOL IsWindowVisible(HWND window) {
  // A window whose own WS_VISIBLE bit is set still counts as hidden while an ancestor is.
  Window* w = window_get(window);
  return w && window_really_visible(w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
  Window* w = window_get(window);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
  Window* w = window_get(window);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL ShowOwnedPopups(HWND owner, BOOL show) {
  if (!window_get(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The loop runs over a copy of the list, so handlers may reorder or destroy windows; each handle
  // is looked up again. Only pop-ups owned directly are told, not those further down the chain.
  for (HWND h : window_top_levels()) {
    Window* w = window_get(h);
    if (!w || w->owner != owner || !(w->style & WS_POPUP)) continue;
    const bool visible = (w->style & WS_VISIBLE) != 0;
    if (visible != (show != FALSE)) {
      // No style bit changes here: the last parameter says that the owner is the cause, and the
      // showing or hiding is left to the handling of the message.
      window_call(h, WM_SHOWWINDOW, show, show ? SW_PARENTOPENING : SW_PARENTCLOSING);
    }
  }
  return TRUE;
}

BOOL CloseWindow(HWND window) {
  if (!checked(window)) return FALSE;
  // Despite its name the call minimises the window and does not destroy it.
  ShowWindow(window, SW_MINIMIZE);
  return TRUE;
}

BOOL OpenIcon(HWND window) {
  if (!checked(window)) return FALSE;
  ShowWindow(window, SW_RESTORE);
  return TRUE;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  Window* w = checked(window);
  if (!w || placement == nullptr) return FALSE;
  placement->length = sizeof *placement;
  placement->flags = w->restore_maximized ? 2 : 0;  // WPF_RESTORETOMAXIMIZED
  // Hidden is tested first, so a hidden window reports SW_HIDE even when it is also minimised or
  // maximised.
  placement->showCmd = !(w->style & WS_VISIBLE)   ? SW_HIDE
                       : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                       : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                  : SW_SHOWNORMAL;
  const bool normal = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
  // In the normal state normal_rect may be left over from an earlier change, so the live rectangle
  // is used.
  placement->rcNormalPosition = normal ? w->rect : w->normal_rect;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  return TRUE;
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
  Window* w = checked(window);
  if (!w || placement == nullptr) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  // A minimised or maximised window stays where it is and only remembers the rectangle for its
  // next restore; a normal one moves at once. If showCmd then maximises it, change_state saves the
  // rectangle just applied.
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    w->normal_rect = r;
  } else {
    SetWindowPos(window, nullptr, r.left, r.top, width_of(r), height_of(r),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!window_get(window)) return FALSE;
  ShowWindow(window, static_cast<int>(placement->showCmd));
  return TRUE;
}

// ---- Rectangles and coordinates ----

POINT window_client_origin(const Window* w) {
  POINT p{0, 0};
  // Adds up the client offsets as far as the desktop, whose parent is null. A child's client area
  // at 10, 20 in a window whose client area is at 104, 123 starts at 114, 143 on the screen. A
  // null window gives 0, 0.
  for (; w != nullptr; w = window_get(w->parent)) {
    p.x += w->client.left;
    p.y += w->client.top;
  }
  return p;
}

POINT window_origin(const Window* w) {
  // The window rectangle is measured from the parent's client area, so the sum starts at the
  // parent. For the desktop, which has none, it starts at 0, 0.
  POINT p = window_client_origin(window_get(w->parent));
  p.x += w->rect.left;
  p.y += w->rect.top;
  return p;
}

RECT window_screen_rect(const Window* w) {
  const POINT o = window_origin(w);
  return RECT{o.x, o.y, o.x + width_of(w->rect), o.y + height_of(w->rect)};
}

RECT window_client_screen_rect(const Window* w) {
  const POINT o = window_client_origin(w);
  return RECT{o.x, o.y, o.x + width_of(w->client), o.y + height_of(w->client)};
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  Window* w = window_get(window);
  if (!w || rect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = window_screen_rect(w);
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  Window* w = window_get(window);
  if (!w || rect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = RECT{0, 0, width_of(w->client), height_of(w->client)};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  Window* w = window_get(window);
  if (!w || point == nullptr) return FALSE;
  const POINT o = window_client_origin(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  Window* w = window_get(window);
  if (!w || point == nullptr) return FALSE;
  const POINT o = window_client_origin(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0};
  POINT b{0, 0};
  // A null window stands for the screen, whose origin is 0, 0.
  if (from != nullptr) {
    Window* w = window_get(from);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    a = window_client_origin(w);
  }
  if (to != nullptr) {
    Window* w = window_get(to);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    b = window_client_origin(w);
  }
  // From an origin of 100, 50 to one of 30, 20 each point moves by 70, 30. The result packs the
  // same offsets, 70 in the low word and 30 in the high word.
  const int dx = a.x - b.x;
  const int dy = a.y - b.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Zero is also a valid result, when both origins coincide. Clearing the error lets a caller tell
  // that from a failure.
  SetLastError(0);
  return static_cast<int>(MAKELONG(dx, dy));
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  Window* p = window_get(parent);
  if (!p) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The point is in the parent's client coordinates; outside the parent's window there is none.
  RECT bounds = p->rect;
  // A window at 100, 100 with its client area at 104, 123 gets bounds that start at -4, -23. A
  // point on the caption is therefore inside and, if no child covers it, yields the parent itself.
  OffsetRect(&bounds, -p->client.left, -p->client.top);
  if (!PtInRect(&bounds, point)) return nullptr;
  // Looks at direct children only, front to back, and sends no messages, unlike find_at.
  for (HWND h : p->children) {
    Window* c = window_get(h);
    if (!c) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->ex_style & WS_EX_TRANSPARENT)) continue;
    if (PtInRect(&c->rect, point)) return h;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

namespace {

// The deepest visible window of `list` (children of one parent, front to back) under a screen
// point, asking each candidate with WM_NCHITTEST; null when none claims the point.
HWND find_at(const std::vector<HWND>& list, POINT screen, LRESULT* hit) {
  for (HWND h : list) {
    Window* w = window_get(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r = window_screen_rect(w);
    if (!PtInRect(&r, screen)) continue;
    // Ends the search among all siblings, so nothing behind the disabled child is tried. The
    // caller one level up then goes on to ask the parent itself.
    if ((w->style & WS_CHILD) && (w->style & WS_DISABLED)) return nullptr;  // parent takes it
    if (!(w->style & WS_CHILD) && (w->style & WS_DISABLED)) {
      *hit = HTERROR;
      return h;
    }
    // Children lie inside the client area.
    const RECT client = window_client_screen_rect(w);
    if (PtInRect(&client, screen) && !(w->style & WS_MINIMIZE)) {
      // Copied because the hit tests further down run window procedures, which may change the list
      // of children.
      const std::vector<HWND> children = w->children;
      if (HWND deeper = find_at(children, screen, hit)) return deeper;
      // The window was destroyed during the nested search, so it can no longer be asked.
      if (!window_get(h)) return nullptr;
    }
    const LRESULT code = window_call(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (!window_get(h)) return nullptr;
    // The window lets the point through to the siblings behind it; if none of them takes it, the
    // parent is asked.
    if (code == HTTRANSPARENT) continue;
    *hit = code;
    return h;
  }
  return nullptr;
}

}  // namespace

HWND window_from_point_hit(POINT screen, LRESULT* hit) {
  *hit = HTNOWHERE;
  // The search starts below the desktop, so a point that no top-level window claims gives null and
  // HTNOWHERE.
  const std::vector<HWND> tops = window_top_levels();
  HWND h = find_at(tops, screen, hit);
  if (h == nullptr) return nullptr;
  return h;
}

HWND WindowFromPoint(POINT point) {
  LRESULT hit;
  HWND h = window_from_point_hit(point, &hit);
  // A disabled top-level window comes back with its handle and HTERROR, which mouse input can use;
  // here it counts as no window.
  return hit == HTERROR ? nullptr : h;
}

/*
 * Keeps the range, page and position of scroll bars, derives the bar's rectangles from them, and
 * follows a held click in a modal loop. The state lives in two records inside Window, one per
 * direction, and changes to range or position go through SetScrollInfo, which clamps them and
 * redraws on a difference. Tracking hit-tests the press against the computed parts, then sends
 * scroll messages but leaves the stored position to the receiver. Handlers may destroy the window
 * during a send, so the code looks it up again before going on.
 */
#include "platform/win/scroll_bar.h"

#include <algorithm>

#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/process.h"
#include "platform/win/rect.h"
#include "platform/win/system_metrics.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

// The timer that repeats a held arrow or page click, on the scrolled window.
constexpr std::uintptr_t kRepeatTimer = 0xFFFA;
// Milliseconds. The longer first wait lets a short click scroll a single step before the repeat
// begins.
constexpr UINT kFirstRepeatDelay = 400;
constexpr UINT kRepeatInterval = 50;
constexpr int kMinThumb = 8;

// A control uses just one of the two records, picked by SBS_VERT. SB_BOTH and unknown values give
// null. The pointer leads into the Window, so it must not be kept across a call that may destroy
// it.
ScrollBarState* state_of(Window* w, int bar) {
  switch (bar) {
    case SB_HORZ:
      return &w->hscroll;
    case SB_VERT:
      return &w->vscroll;
    case SB_CTL:
      return (w->style & SBS_VERT) ? &w->vscroll : &w->hscroll;
    default:
      return nullptr;
  }
}

int max_pos(const ScrollBarState& s) {
  // The last page ends at max: 0..99 with page 10 stops at 90. Pages 0 and 1 both leave max itself
  // reachable.
  return std::max(s.min, s.max - std::max(static_cast<int>(s.page) - 1, 0));
}

bool can_scroll(const ScrollBarState& s) {
  // True when the page is smaller than the count of positions: 0..9 scrolls with page 9 but not
  // with page 10. The 64-bit difference holds even when min and max lie at opposite ends of int.
  return s.max > s.min && static_cast<long long>(s.page) <= static_cast<long long>(s.max) - s.min;
}

void clamp(ScrollBarState& s) {
  // The page is limited before the position, since max_pos depends on it. With the page at most
  // the span, max_pos cannot fall below min, which std::clamp requires.
  const long long span = static_cast<long long>(s.max) - s.min + 1;
  if (s.page < 0) s.page = 0;
  if (s.page > span) s.page = static_cast<int>(std::max(span, 0LL));
  s.pos = std::clamp(s.pos, s.min, max_pos(s));
}

DWORD style_bit(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

void redraw_bar(HWND window, int bar) {
  if (bar == SB_CTL) {
    // A control draws its bar in its client area, while a window's bar belongs to the frame.
    InvalidateRect(window, nullptr, TRUE);
  } else {
    paint_frame_changed(window);
  }
}

// Shows or hides a window's bar by its style bit; the client area changes with it.
bool set_visible(HWND window, int bar, bool show) {
  Window* w = window_get(window);
  if (!w) return false;
  DWORD bits = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
  const DWORD old = w->style;
  if (show) {
    w->style |= bits;
  } else {
    w->style &= ~bits;
  }
  // Set when hiding as well, and not cleared here: GetScrollInfo keeps answering for a bar that is
  // merely hidden.
  if (bits & WS_HSCROLL) w->hscroll.present = true;
  if (bits & WS_VSCROLL) w->vscroll.present = true;
  if (w->style == old) return true;
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

}  // namespace

// ---- Geometry ----

ScrollBarParts scroll_bar_parts(const Window* w, int bar) {
  ScrollBarParts p{};
  const ScrollBarState* s = nullptr;
  if (bar == SB_CTL) {
    p.vertical = (w->style & SBS_VERT) != 0;
    p.bar = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    s = p.vertical ? &w->vscroll : &w->hscroll;
  } else {
    const NcLayout l = nc_layout(w);
    p.vertical = bar == SB_VERT;
    p.bar = p.vertical ? l.vscroll : l.hscroll;
    s = p.vertical ? &w->vscroll : &w->hscroll;
  }
  const int length = p.vertical ? p.bar.bottom - p.bar.top : p.bar.right - p.bar.left;
  const int start = p.vertical ? p.bar.top : p.bar.left;
  int arrow = p.vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
  // On a bar too short for both arrows they share its length: 20 pixels with 17-pixel arrows gives
  // two of 10 and an empty track.
  if (2 * arrow > length) arrow = length / 2;
  p.track_start = start + arrow;
  p.track_length = length - 2 * arrow;
  if (p.vertical) {
    p.arrow1 = RECT{p.bar.left, start, p.bar.right, start + arrow};
    p.arrow2 = RECT{p.bar.left, start + length - arrow, p.bar.right, start + length};
  } else {
    p.arrow1 = RECT{start, p.bar.top, start + arrow, p.bar.bottom};
    p.arrow2 = RECT{start + length - arrow, p.bar.top, start + length, p.bar.bottom};
  }
  const bool disabled = s->disabled_arrows == ESB_DISABLE_BOTH || (w->style & WS_DISABLED);
  // Arrows and track are already filled in at this point; has_thumb stays false, so a click on the
  // track hits nothing.
  if (!can_scroll(*s) || disabled) return p;
  const long long span = static_cast<long long>(s->max) - s->min + 1;
  // The thumb's share of the track is the page's share of the range. A 200-pixel track with range
  // 0..99 and page 10 gives 200 * 10 / 100 = 20 pixels.
  int thumb = s->page > 0
                  ? static_cast<int>(p.track_length * static_cast<long long>(s->page) / span)
                  : (p.vertical ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB));
  thumb = std::max(thumb, kMinThumb);
  if (thumb >= p.track_length) return p;  // no room for a thumb
  // During a drag the thumb follows the pointer's position, even if the receiver has not moved the
  // stored one.
  const int pos = s->tracking ? s->track_pos : s->pos;
  const long long room = max_pos(*s) - s->min;
  // Maps min..max_pos onto the free part of the track. In the example above, position 45 of 90
  // puts the thumb 180 * 45 / 90 = 90 pixels in, and position 90 makes it touch the second arrow.
  const int offset =
      room > 0
          ? static_cast<int>((p.track_length - thumb) * static_cast<long long>(pos - s->min) / room)
          : 0;
  p.thumb_length = thumb;
  p.has_thumb = true;
  const int t0 = p.track_start + offset;
  p.thumb = p.vertical ? RECT{p.bar.left, t0, p.bar.right, t0 + thumb}
                       : RECT{t0, p.bar.top, t0 + thumb, p.bar.bottom};
  return p;
}

void scroll_bar_init(HWND window) {
  Window* w = window_get(window);
  if (!w) return;
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (!(w->style & style_bit(bar))) continue;
    ScrollBarState* s = state_of(w, bar);
    *s = ScrollBarState{};
    s->max = 100;
    s->present = true;
  }
}

// ---- The calls ----

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
  Window* w = window_get(window);
  ScrollBarState* s = w ? state_of(w, bar) : nullptr;
  if (!s || info == nullptr) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  s->present = true;
  const ScrollBarState before = *s;
  if (info->fMask & SIF_RANGE) {
    s->min = info->nMin;
    // An inverted range collapses to the single position min.
    s->max = std::max(info->nMax, info->nMin);
  }
  if (info->fMask & SIF_PAGE) s->page = static_cast<int>(std::min<UINT>(info->nPage, 0x7FFFFFFF));
  if (info->fMask & SIF_POS) s->pos = info->nPos;
  // Done after range, page and position are all stored, so the old position is also fitted to a
  // new range: 80 becomes 50 when the range shrinks to 0..50 without a page.
  clamp(*s);
  // Taken now because set_visible changes the frame, which may run the window's own code; the
  // answer is the position this call set.
  const int pos = s->pos;
  // A change of position alone does not show or hide the bar, and a control's visibility is left
  // to ShowScrollBar.
  if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
    if (can_scroll(*s)) {
      if (s->disabled_arrows == ESB_DISABLE_BOTH && (info->fMask & SIF_DISABLENOSCROLL)) {
        s->disabled_arrows = ESB_ENABLE_BOTH;
      }
      set_visible(window, bar, true);
    } else if (info->fMask & SIF_DISABLENOSCROLL) {
      s->disabled_arrows = ESB_DISABLE_BOTH;
      set_visible(window, bar, true);
    } else {
      set_visible(window, bar, false);
    }
  }
  // The window is looked up afresh, since changing the frame may have ended it. Comparing with the
  // copy taken earlier avoids a redraw when the values come out the same.
  if (redraw && (w = window_get(window))) {
    ScrollBarState* after = state_of(w, bar);
    if (after->min != before.min || after->max != before.max || after->page != before.page ||
        after->pos != before.pos || after->disabled_arrows != before.disabled_arrows) {
      redraw_bar(window, bar);
    }
  }
  return pos;
}

BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
  Window* w = window_get(window);
  ScrollBarState* s = w ? state_of(w, bar) : nullptr;
  if (!s || info == nullptr || (info->fMask & SIF_ALL) == 0) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!s->present && bar != SB_CTL) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->min;
    info->nMax = s->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(s->page);
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  // Outside a drag the tracking position reads as the ordinary one.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->tracking ? s->track_pos : s->pos;
  return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  const int old = GetScrollPos(window, bar);
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(window, bar, &info, redraw);
  return old;
}

int GetScrollPos(HWND window, int bar) {
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw) {
  // The width is taken in 64 bits: -2000000000..2000000000 would not fit an int and is refused.
  if (static_cast<long long>(max) - min > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SCROLLINFO info{sizeof info, SIF_RANGE, min, max, 0, 0, 0};
  if (!window_get(window)) return FALSE;
  SetScrollInfo(window, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* min, int* max) {
  SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(window, bar, &info)) {
    // Failure zeroes the outputs, and either pointer may be null.
    if (min) *min = 0;
    if (max) *max = 0;
    return FALSE;
  }
  if (min) *min = info.nMin;
  if (max) *max = info.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  Window* w = window_get(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (bar == SB_CTL) {
    // A control is a window of its own, so it is shown or hidden whole instead of by a style bit.
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) return FALSE;
  return set_visible(window, bar, show != FALSE) ? TRUE : FALSE;
}

BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows) {
  Window* w = window_get(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool changed = false;
  for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
    // SB_BOTH means the window's two bars and leaves the control out.
    const bool selected = static_cast<int>(bar) == b || (bar == SB_BOTH && b != SB_CTL);
    if (!selected) continue;
    ScrollBarState* s = state_of(w, b);
    if (s->disabled_arrows != (arrows & ESB_DISABLE_BOTH)) {
      s->disabled_arrows = arrows & ESB_DISABLE_BOTH;
      changed = true;
      redraw_bar(window, b);
    }
  }
  return changed ? TRUE : FALSE;
}

// ---- Tracking a click ----

namespace {

enum class Part { kNone, kArrow1, kPage1, kThumb, kPage2, kArrow2 };

Part part_at(const ScrollBarParts& p, POINT pt) {
  if (!PtInRect(&p.bar, pt)) return Part::kNone;
  if (PtInRect(&p.arrow1, pt)) return Part::kArrow1;
  if (PtInRect(&p.arrow2, pt)) return Part::kArrow2;
  // Without a thumb there is no before or after to page towards, so the bare track counts as no
  // part.
  if (!p.has_thumb) return Part::kNone;
  if (PtInRect(&p.thumb, pt)) return Part::kThumb;
  const int along = p.vertical ? pt.y : pt.x;
  const int thumb_start = p.vertical ? p.thumb.top : p.thumb.left;
  return along < thumb_start ? Part::kPage1 : Part::kPage2;
}

// The same codes serve both directions; the message itself, WM_HSCROLL or WM_VSCROLL, tells them
// apart.
WORD command_of(Part part) {
  switch (part) {
    case Part::kArrow1:
      return SB_LINEUP;
    case Part::kArrow2:
      return SB_LINEDOWN;
    case Part::kPage1:
      return SB_PAGEUP;
    case Part::kPage2:
      return SB_PAGEDOWN;
    default:
      return SB_ENDSCROLL;
  }
}

// Where a point lies for the bar: window coordinates for a window's bars, client coordinates
// for a control.
POINT bar_point(const Window* w, int bar, POINT screen) {
  if (bar == SB_CTL) {
    const POINT o = window_client_origin(w);
    return POINT{screen.x - o.x, screen.y - o.y};
  }
  const POINT o = window_origin(w);
  return POINT{screen.x - o.x, screen.y - o.y};
}

// What one held click needs from press to release. The part is fixed at the press: moving over
// another part does not change the command, it only affects whether the repeat goes on.
struct Tracking {
  HWND window;   // the window that has the bar
  HWND notify;   // who hears WM_HSCROLL / WM_VSCROLL
  HWND control;  // lParam of the messages: the control, or null for a window's bar
  int bar;
  UINT message;
  Part part;
  int grab = 0;      // the pointer's distance from the thumb's start
  POINT last{0, 0};  // screen
  bool done = false;
};

void send_scroll(const Tracking& t, WORD command, int pos) {
  // MAKEWPARAM keeps the low 16 bits of the position, so 70000 arrives as 4464. Receivers with
  // larger ranges read the full value through SIF_TRACKPOS.
  SendMessage(t.notify, t.message, MAKEWPARAM(command, pos), reinterpret_cast<LPARAM>(t.control));
}

// The repeat stops where the click would change nothing: past the thumb for a page, at the
// range's end for an arrow.
bool keeps_repeating(const Tracking& t) {
  Window* w = window_get(t.window);
  if (!w) return false;
  // Computed anew on each tick, because the receiver may have moved the thumb since the last one.
  // Paging ends once the thumb reaches the pointer.
  const ScrollBarParts p = scroll_bar_parts(w, t.bar);
  const ScrollBarState* s = state_of(w, t.bar);
  const POINT pt = bar_point(w, t.bar, t.last);
  switch (t.part) {
    case Part::kArrow1:
      return s->pos > s->min && part_at(p, pt) == Part::kArrow1;
    case Part::kArrow2:
      return s->pos < max_pos(*s) && part_at(p, pt) == Part::kArrow2;
    case Part::kPage1:
    case Part::kPage2:
      return part_at(p, pt) == t.part;
    default:
      return false;
  }
}

void drag_thumb(Tracking& t, POINT screen) {
  Window* w = window_get(t.window);
  if (!w) return;
  ScrollBarState* s = state_of(w, t.bar);
  const ScrollBarParts p = scroll_bar_parts(w, t.bar);
  const POINT pt = bar_point(w, t.bar, screen);
  const int along = (p.vertical ? pt.y : pt.x) - t.grab - p.track_start;
  const int room = p.track_length - p.thumb_length;
  const long long span = static_cast<long long>(max_pos(*s)) - s->min;
  int pos = s->min;
  if (room > 0) {
    // The reverse of the thumb offset in scroll_bar_parts, rounded to the nearest position. With
    // 180 free pixels and positions 0..90, pixel 91 gives (90 * 91 + 90) / 180 = 46. Pointers
    // beyond the track are held to its ends.
    pos = s->min + static_cast<int>((span * std::clamp(along, 0, room) + room / 2) / room);
  }
  if (pos == s->track_pos) return;
  // Stored before the message goes out, so a handler that asks for SIF_TRACKPOS gets the new
  // value.
  s->track_pos = pos;
  redraw_bar(t.window, t.bar);
  send_scroll(t, SB_THUMBTRACK, pos);
}

}  // namespace

void scroll_bar_track(HWND window, int bar, POINT screen) {
  Window* w = window_get(window);
  if (!w || (w->style & WS_DISABLED)) return;
  ScrollBarState* s = state_of(w, bar);
  if (!s || s->disabled_arrows == ESB_DISABLE_BOTH) return;
  const ScrollBarParts parts = scroll_bar_parts(w, bar);
  Tracking t{};
  t.window = window;
  t.bar = bar;
  t.part = part_at(parts, bar_point(w, bar, screen));
  t.last = screen;
  if (t.part == Part::kNone) return;
  if ((t.part == Part::kArrow1 && (s->disabled_arrows & ESB_DISABLE_LTUP)) ||
      (t.part == Part::kArrow2 && (s->disabled_arrows & ESB_DISABLE_RTDN))) {
    return;
  }
  const bool vertical = parts.vertical;
  t.message = vertical ? WM_VSCROLL : WM_HSCROLL;
  if (bar == SB_CTL) {
    t.notify = GetParent(window);
    t.control = window;
  } else {
    t.notify = window;
  }
  // A control without a parent has nobody to tell, so no tracking starts.
  if (t.notify == nullptr) return;

  if (t.part == Part::kThumb) {
    const POINT pt = bar_point(w, bar, screen);
    // Remembering where on the thumb the pointer took hold keeps the thumb from jumping to it on
    // the first move.
    t.grab = (vertical ? pt.y - parts.thumb.top : pt.x - parts.thumb.left);
    s->tracking = true;
    s->track_pos = s->pos;
  } else {
    // The first step goes out at once, before any timer. Its handler may destroy the window, hence
    // the check before the timer and capture are set.
    send_scroll(t, command_of(t.part), 0);
    if (!window_get(window)) return;
    SetTimer(window, kRepeatTimer, kFirstRepeatDelay, nullptr);
  }
  SetCapture(window);

  // The loop ends when the button goes up, or when someone else takes the capture.
  ModalLoopOptions loop;
  loop.filter_code = MSGF_SCROLLBAR;
  loop.done = [&] { return t.done || !window_get(window) || GetCapture() != window; };
  loop.pre_dispatch = [&](MSG& msg) {
    if (msg.hwnd != window) return false;
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      POINT p = point_from_lparam(msg.lParam);
      // Mouse messages carry client coordinates, while bar_point expects a screen point.
      ClientToScreen(window, &p);
      t.last = p;
      // The release also updates the drag, so the final position counts even when no move came
      // just before it.
      if (t.part == Part::kThumb) drag_thumb(t, p);
      if (msg.message == WM_LBUTTONUP) t.done = true;
      return true;
    }
    if (msg.message == WM_TIMER && msg.wParam == kRepeatTimer) {
      if (keeps_repeating(t)) {
        send_scroll(t, command_of(t.part), 0);
        // Setting the same timer id again replaces its interval, turning the first wait of 400
        // into 50.
        if (window_get(window)) SetTimer(window, kRepeatTimer, kRepeatInterval, nullptr);
      } else if (window_get(window)) {
        // The timer is not started again during this hold, even if the pointer returns to the
        // part.
        KillTimer(window, kRepeatTimer);
      }
      return true;
    }
    return false;
  };
  // Runs when the function returns, thus after the closing messages below, and on the early
  // returns too. It releases the capture only if this window still holds it, so another window's
  // capture is left alone.
  struct Cleanup {
    HWND window;
    int bar;
    ~Cleanup() {
      if (Window* w = window_get(window)) {
        KillTimer(window, kRepeatTimer);
        state_of(w, bar)->tracking = false;
        if (GetCapture() == window) ReleaseCapture();
      }
    }
  } cleanup{window, bar};
  run_modal_loop(loop);

  // The state pointer from before the loop may be stale by now, so everything below fetches it
  // again.
  if (!(w = window_get(window)) || !window_get(t.notify)) return;
  if (t.part == Part::kThumb) {
    // The tracking position stays readable while SB_THUMBPOSITION is handled.
    state_of(w, bar)->tracking = true;
    send_scroll(t, SB_THUMBPOSITION, state_of(w, bar)->track_pos);
    if ((w = window_get(window))) state_of(w, bar)->tracking = false;
  }
  // Closes a click on any part, also when the loop ended because the capture went elsewhere.
  if (window_get(window) && window_get(t.notify)) send_scroll(t, SB_ENDSCROLL, 0);
}

void scroll_bar_control_click(HWND control, POINT screen) {
  // Returns only when tracking is over; by then the control may be gone, so the caller must check
  // its handle before using it further.
  scroll_bar_track(control, SB_CTL, screen);
}

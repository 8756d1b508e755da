/*
 * Tracks which window has the focus, which is active and which has the mouse capture, in three
 * handles shared by the functions here. Setting the focus may first activate the top-level window
 * around the target, and disabling or removing a window gives up what it holds. The handles change
 * before the messages that announce the change to their new or former holder, except that a window
 * losing activation hears while it is still active. Handlers can call back in here, so after a
 * message the code looks windows up again and compares the handles before going on.
 */
#include "platform/win/focus.h"

#include "platform/win/display.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

// These may name a window that no longer exists, which is why the getters pass them through
// window_get and answer null for a stale one.
HWND focus = nullptr;
HWND active = nullptr;
HWND capture = nullptr;

bool within(HWND ancestor, HWND window) {
  return window != nullptr && (window == ancestor || IsChild(ancestor, window));
}

// Takes null and answers false, so callers can pass the result of window_get unchecked.
bool can_activate(const Window* w) {
  return w && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
         !(w->style & WS_MINIMIZE);
}

void kill_focus() {
  const HWND old = focus;
  // Cleared before the message, so GetFocus answers null inside the handler and a focus the
  // handler sets is not overwritten afterwards.
  focus = nullptr;
  if (old && window_get(old)) SendMessage(old, WM_KILLFOCUS, 0, 0);
}

// Makes `next` (a top-level window or null) the active window. The old window hears first; if
// its handlers activate another window meanwhile, that choice stands.
void activate(HWND next, WORD how) {
  const HWND old = active;
  if (old == next) return;
  if (old && window_get(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(next));
    if (active != old) return;
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                reinterpret_cast<LPARAM>(next));
    if (active != old) return;
  }
  active = next;
  Window* w = window_get(next);
  // Reached with next null, or with next destroyed by a handler of the old window; either way
  // nothing is active and the focus goes as well.
  if (!w) {
    active = nullptr;
    kill_focus();
    return;
  }
  // The root owner remembers which of its pop-ups was active last.
  for (Window* o = w; o != nullptr; o = window_get(o->owner)) o->last_active_popup = next;
  // Moves the window to the top of the order only; SWP_NOACTIVATE keeps this call from asking for
  // activation again.
  SetWindowPos(next, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!window_get(next) || active != next) return;
  display().window_raise(next);
  SendMessage(next, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
  if (!window_get(next) || active != next) return;
  SendMessage(next, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(next) ? 1 : 0),
              reinterpret_cast<LPARAM>(old));
  // The focus belongs to the active window; a handler that left it elsewhere loses it.
  if (active == next && focus != nullptr && !within(next, focus)) kill_focus();
}

// Another window takes over from a top-level window that is going: its owner when it can, else
// the frontmost window that can.
void activate_other(HWND leaving) {
  Window* w = window_get(leaving);
  if (w && can_activate(window_get(w->owner))) {
    activate(w->owner, WA_ACTIVE);
    return;
  }
  // The loop ends with the first activation, so it does not walk on through the list after
  // handlers have run.
  for (HWND h : window_top_levels()) {
    if (h == leaving || within(leaving, h)) continue;
    Window* t = window_get(h);
    if (can_activate(t) && !(t->ex_style & WS_EX_NOACTIVATE)) {
      activate(h, WA_ACTIVE);
      return;
    }
  }
  activate(nullptr, WA_INACTIVE);
}

}  // namespace

// Answers the focus held on entry, even if activation moves it in between. With A focused and B in
// inactive T, activating T may focus T itself; B then gets WM_SETFOCUS naming T, while the caller
// gets A.
HWND SetFocus(HWND window) {
  const HWND old = focus;
  if (window == nullptr) {
    kill_focus();
    return old;
  }
  if (!window_get(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const HWND top = window_top_level(window);
  if (top != active) {
    // A disabled window is not activated: a modal box has it, and raising it would bury the box.
    const Window* t = window_get(top);
    if (t != nullptr && (t->style & WS_DISABLED)) return nullptr;
    activate(top, WA_ACTIVE);
    if (!window_get(window) || active != top) return nullptr;
    if (focus == window) return old;
  }
  const HWND previous = focus;
  if (previous == window) return old;
  focus = window;
  if (previous && window_get(previous)) {
    SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  }
  // The WM_KILLFOCUS handler may have moved the focus or destroyed the window; then the message
  // would be untrue and is not sent.
  if (focus == window && window_get(window)) {
    SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return old;
}

HWND GetFocus() { return window_get(focus) ? focus : nullptr; }

HWND SetActiveWindow(HWND window) {
  const HWND old = GetActiveWindow();
  if (window != nullptr) {
    if (!window_get(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    window = window_top_level(window);
  }
  activate(window, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return window_get(active) ? active : nullptr; }

BOOL SetForegroundWindow(HWND window) {
  if (!window_get(window)) return FALSE;
  const HWND top = window_top_level(window);
  activate(top, WA_ACTIVE);
  // activate returns early for a window that is already active, so the raise is repeated here for
  // that case.
  if (window_get(top)) display().window_raise(top);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND GetLastActivePopup(HWND owner) {
  Window* w = window_get(owner);
  if (!w) return nullptr;
  const HWND popup = w->last_active_popup;
  Window* p = window_get(popup);
  if (popup == owner || !p || !(p->style & WS_VISIBLE) || (p->style & WS_DISABLED)) return owner;
  // Confirms that the remembered pop-up is still owned, directly or through others. If A owns B
  // and B owns C, activating C records C in all three, and asking for A walks from C over B to A
  // and answers C.
  for (Window* o = window_get(p->owner); o != nullptr; o = window_get(o->owner)) {
    if (o == w) return popup;
  }
  return owner;
}

HWND SetCapture(HWND window) {
  const HWND old = GetCapture();
  if (window != nullptr && !window_get(window)) return old;
  // Set before the old holder is told, so GetCapture in its handler already answers the new
  // window.
  capture = window;
  if (old && old != window) {
    SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  }
  return old;
}

BOOL ReleaseCapture() {
  const HWND old = GetCapture();
  capture = nullptr;
  if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return window_get(capture) ? capture : nullptr; }

BOOL EnableWindow(HWND window, BOOL enable) {
  Window* w = window_get(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool was_disabled = (w->style & WS_DISABLED) != 0;
  if (enable && was_disabled) {
    w->style &= ~WS_DISABLED;
    SendMessage(window, WM_ENABLE, TRUE, 0);
  } else if (!enable && !was_disabled) {
    // Sent while the window still counts as enabled. Its handler may destroy the window, so w has
    // to be looked up again before the style is touched.
    SendMessage(window, WM_CANCELMODE, 0, 0);
    if (!(w = window_get(window))) return FALSE;
    w->style |= WS_DISABLED;
    if (within(window, GetFocus())) SetFocus(nullptr);
    if (within(window, GetCapture())) ReleaseCapture();
    if (window_get(window)) SendMessage(window, WM_ENABLE, FALSE, 0);
  }
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  Window* w = window_get(window);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---- For the window system ----

void focus_window_leaving(HWND window) {
  Window* w = window_get(window);
  if (!w) return;
  // The focus goes to the parent of a child window when that parent is staying and visible,
  // otherwise to nobody. Messages sent here may destroy the window, so w is not used after this
  // block.
  if (within(window, GetFocus())) {
    Window* parent = window_get(w->parent);
    if ((w->style & WS_CHILD) && parent && !parent->destroying && window_really_visible(parent)) {
      SetFocus(w->parent);
    } else {
      kill_focus();
    }
  }
  if (GetActiveWindow() == window) activate_other(window);
  if (within(window, GetCapture())) ReleaseCapture();
}

// Sends no messages and matches only this exact handle; a descendant that holds the focus needs a
// call of its own.
void focus_forget_window(HWND window) {
  if (focus == window) focus = nullptr;
  if (active == window) active = nullptr;
  if (capture == window) capture = nullptr;
}

void focus_reset() {
  focus = nullptr;
  active = nullptr;
  capture = nullptr;
}

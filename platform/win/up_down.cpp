/*
 * Keeps a number inside a range and moves it step by step in answer to clicks on two drawn arrows,
 * a held mouse button, or arrow keys typed in a companion window. Messages enter through dispatch,
 * which works on the UpDownState kept for the control's window; clicks, timer ticks and the
 * companion's keys end in step. Notifying the parent, moving the focus and writing the buddy's
 * text can run other window procedures, so state is fetched again or the window checked after
 * them. A map shared by the controls remembers the procedure each hooked buddy had before.
 */
#include "platform/win/up_down.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/win/chrome.h"
#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window_class.h"

namespace {

constexpr std::uintptr_t kRepeatTimer = 1;
constexpr UINT kFirstRepeat = 500;  // ms before a held arrow starts repeating
constexpr UINT kRepeat = 100;

enum class Arrow { kNone, kUp, kDown };

struct UpDownState {
  int lower = 100;  // a new control counts from 100 down to 0
  int upper = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  // Seconds held and step size, in rising order of seconds: by default 1 at once, 5 after two
  // seconds and 20 after five.
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  Arrow held = Arrow::kNone;
  DWORD held_since = 0;
};

UpDownState* state(HWND window) { return control_state<UpDownState>(window); }
DWORD style_of(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }

// std::clamp needs its bounds in ascending order, so the ends are sorted first: with lower 100 and
// upper 0, 130 becomes 100.
int clamp(const UpDownState& s, int pos) {
  return std::clamp(pos, std::min(s.lower, s.upper), std::max(s.lower, s.upper));
}

// ---- The buddy's text ----

std::string number_text(int pos, int base, bool thousands) {
  // Hexadecimal shows the low 16 bits only: 10 gives 0x000A and -1 gives 0xFFFF.
  if (base == 16) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(pos) & 0xFFFFu);
    return hex;
  }
  std::string digits = std::to_string(std::abs(static_cast<long long>(pos)));
  if (thousands) {
    // Works from the right so that an insertion does not shift the places still to come: 1234567
    // gets a comma at 4, then at 1, giving 1,234,567.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
      digits.insert(static_cast<std::size_t>(at), ",");
    }
  }
  return pos < 0 ? "-" + digits : digits;
}

// The buddy's number, or false when its text is not one.
bool parse_number(std::string text, int base, int* out) {
  std::erase(text, ',');
  std::erase(text, ' ');
  if (text.empty()) return false;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, base == 16 ? 16 : 10);
  // The whole text must be used up, so "12a" is refused, and the limits make the cast to int below
  // exact.
  if (end == nullptr || *end != '\0' || value < -2147483647L || value > 2147483647L) return false;
  *out = static_cast<int>(value);
  return true;
}

void show_in_buddy(HWND window) {
  UpDownState* s = state(window);
  if (s == nullptr || s->buddy == nullptr || !IsWindow(s->buddy)) return;
  if (!(style_of(window) & UDS_SETBUDDYINT)) return;
  const std::string text = number_text(s->pos, s->base, !(style_of(window) & UDS_NOTHOUSANDS));
  // This sends WM_SETTEXT to the buddy's procedure, so a caller must not go on using a state
  // pointer it fetched earlier.
  SetWindowText(s->buddy, text.c_str());
}

// Takes the buddy's number as the position when it is one inside the range; false otherwise.
bool read_buddy(HWND window) {
  UpDownState* s = state(window);
  if (s == nullptr || s->buddy == nullptr || !IsWindow(s->buddy) ||
      !(style_of(window) & UDS_SETBUDDYINT)) {
    return true;
  }
  int value = 0;
  // A number outside the range is refused, not pulled in: with a range of 0 to 10, the text 12
  // leaves pos alone.
  if (!parse_number(control_text(s->buddy), s->base, &value) || value != clamp(*s, value)) {
    return false;
  }
  s->pos = value;
  return true;
}

// ---- Buddies that pass their arrow keys on (UDS_ARROWKEYS) ----

struct Subclassed {
  WNDPROC old;
  HWND up_down;
};

std::map<HWND, Subclassed>& subclassed() {
  static std::map<HWND, Subclassed> all;
  return all;
}

void step(HWND window, Arrow arrow);

LRESULT buddy_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto it = subclassed().find(window);
  if (it == subclassed().end()) return DefWindowProc(window, message, wparam, lparam);
  // A copy, because the map entry may be erased below before the old procedure is called.
  const Subclassed sub = it->second;
  if (message == WM_KEYDOWN && (wparam == VK_UP || wparam == VK_DOWN) && IsWindow(sub.up_down) &&
      IsWindowEnabled(sub.up_down)) {
    step(sub.up_down, wparam == VK_UP ? Arrow::kUp : Arrow::kDown);
    return 0;
  }
  if (message == WM_NCDESTROY) subclassed().erase(window);
  return CallWindowProc(sub.old, window, message, wparam, lparam);
}

void unhook_buddy(HWND buddy) {
  auto it = subclassed().find(buddy);
  if (it == subclassed().end()) return;
  // Put the buddy's procedure back unless someone subclassed it after us.
  if (IsWindow(buddy) &&
      GetWindowLongPtr(buddy, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&buddy_proc)) {
    SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.old));
    subclassed().erase(it);
  } else {
    // A later subclass may still call buddy_proc, so the entry stays to supply the old procedure;
    // the null up_down turns the key handling off.
    it->second.up_down = nullptr;
  }
}

void hook_buddy(HWND window, HWND buddy) {
  // buddy_proc is still in this buddy's chain. Installing it a second time could record a
  // procedure that leads back to it, and messages would then go round without end.
  if (subclassed().count(buddy)) {
    subclassed()[buddy].up_down = window;
    return;
  }
  const auto old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&buddy_proc)));
  subclassed()[buddy] = Subclassed{old, window};
}

// Sits on the buddy's right (or left) edge, taking its own width from the buddy.
void align_to_buddy(HWND window, HWND buddy) {
  const DWORD style = style_of(window);
  if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  RECT b{}, own{};
  GetWindowRect(buddy, &b);
  GetWindowRect(window, &own);
  HWND parent = GetParent(window);
  POINT corners[2] = {{b.left, b.top}, {b.right, b.bottom}};
  MapWindowPoints(nullptr, parent, corners, 2);
  const int width = own.right - own.left;
  const int height = corners[1].y - corners[0].y;
  // With a buddy from 100 to 200 and a control 16 wide this is 84: right alignment puts the buddy
  // at 100 to 184 and the control at 184 to 200.
  const int buddy_width = std::max(0, corners[1].x - corners[0].x - width);
  if (style & UDS_ALIGNRIGHT) {
    MoveWindow(buddy, corners[0].x, corners[0].y, buddy_width, height, TRUE);
    MoveWindow(window, corners[0].x + buddy_width, corners[0].y, width, height, TRUE);
  } else {
    MoveWindow(window, corners[0].x, corners[0].y, width, height, TRUE);
    MoveWindow(buddy, corners[0].x + width, corners[0].y, buddy_width, height, TRUE);
  }
}

HWND set_buddy(HWND window, HWND buddy) {
  UpDownState* s = state(window);
  HWND old = s->buddy;
  if (old != nullptr) unhook_buddy(old);
  s->buddy = buddy != nullptr && IsWindow(buddy) ? buddy : nullptr;
  if (s->buddy == nullptr) return old;
  if (style_of(window) & UDS_ARROWKEYS) hook_buddy(window, s->buddy);
  align_to_buddy(window, s->buddy);
  return old;
}

// ---- Stepping ----

int current_step(const UpDownState& s) {
  // The unsigned subtraction stays right when the tick count wraps round. The last entry whose
  // time has passed wins, so 3 seconds with the default table give a step of 5.
  const DWORD held_for = (GetTickCount() - s.held_since) / 1000;
  UINT inc = 1;
  for (const UDACCEL& a : s.accel) {
    if (held_for >= a.nSec) inc = a.nInc;
  }
  return static_cast<int>(inc);
}

// One step towards an arrow: asked of the parent, moved, shown, told.
void step(HWND window, Arrow arrow) {
  UpDownState* s = state(window);
  if (s == nullptr) return;
  // Picks up a number typed since the last step. The result is ignored: with unusable text the
  // step starts from the stored position.
  read_buddy(window);
  const int size = s->held != Arrow::kNone ? current_step(*s) : 1;
  // The up arrow moves towards the upper end of the range, whichever way round the range runs.
  const bool towards_upper = arrow == Arrow::kUp;
  // With lower 0 and upper 10 the up arrow gives +size; with lower 100 and upper 0 the comparison
  // is false and the same arrow gives -size.
  const int delta = (s->upper >= s->lower) == towards_upper ? size : -size;
  NMUPDOWN nm{};
  nm.iPos = s->pos;
  nm.iDelta = delta;
  if (control_notify_parent(window, UDN_DELTAPOS, &nm.hdr) != 0) return;
  // The parent's handler may have destroyed the control or set another range or position, so these
  // are read only now.
  s = state(window);
  if (s == nullptr) return;
  const int low = std::min(s->lower, s->upper);
  const int high = std::max(s->lower, s->upper);
  int pos = s->pos + nm.iDelta;
  if (pos < low || pos > high) {
    if (style_of(window) & UDS_WRAP) {
      // Wrapping lands on the opposite end and drops the excess: in a range of 0 to 10, 9 plus 5
      // gives 0.
      pos = pos < low ? high : low;
    } else {
      pos = std::clamp(pos, low, high);
    }
  }
  if (pos == s->pos && !(style_of(window) & UDS_WRAP)) return;
  s->pos = pos;
  show_in_buddy(window);
  if (!IsWindow(window)) return;
  const UINT message = (style_of(window) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  // The high word has room for 16 bits only; a position beyond that has to be read with
  // UDM_GETPOS32.
  SendMessage(GetParent(window), message, MAKEWPARAM(SB_THUMBPOSITION, pos & 0xFFFF),
              reinterpret_cast<LPARAM>(window));
}

// ---- Mouse and painting ----

RECT arrow_rect(HWND window, Arrow arrow) {
  RECT r{};
  GetClientRect(window, &r);
  const bool horizontal = (style_of(window) & UDS_HORZ) != 0;
  if (horizontal) {
    const int mid = (r.left + r.right) / 2;
    // Left arrow counts down, right arrow up.
    if (arrow == Arrow::kDown)
      r.right = mid;
    else
      r.left = mid;
  } else {
    const int mid = (r.top + r.bottom) / 2;
    if (arrow == Arrow::kUp)
      r.bottom = mid;
    else
      r.top = mid;
  }
  return r;
}

Arrow arrow_at(HWND window, POINT p) {
  for (Arrow a : {Arrow::kUp, Arrow::kDown}) {
    const RECT r = arrow_rect(window, a);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return a;
  }
  return Arrow::kNone;
}

void paint(HWND window, WPARAM wparam) {
  ControlPaint p(window, wparam);
  UpDownState* s = state(window);
  if (s == nullptr) return;
  const bool horizontal = (style_of(window) & UDS_HORZ) != 0;
  const UINT disabled = IsWindowEnabled(window) ? 0 : DFCS_INACTIVE;
  for (Arrow a : {Arrow::kUp, Arrow::kDown}) {
    RECT r = arrow_rect(window, a);
    UINT kind = horizontal ? (a == Arrow::kUp ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT)
                           : (a == Arrow::kUp ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
    if (s->held == a) kind |= DFCS_PUSHED;
    DrawFrameControl(p.dc(), &r, DFC_SCROLL, kind | disabled);
  }
}

LRESULT on_button_down(HWND window, LPARAM lparam) {
  const Arrow a = arrow_at(window, point_from_lparam(lparam));
  if (a == Arrow::kNone) return 0;
  UpDownState* s = state(window);
  if (HWND buddy = s->buddy; buddy != nullptr && IsWindow(buddy) && GetFocus() != buddy) {
    SetFocus(buddy);
    if ((s = state(window)) == nullptr) return 0;
  }
  // Set before the first step, which therefore already takes its size from the table's entry for
  // zero seconds.
  s->held = a;
  s->held_since = GetTickCount();
  SetCapture(window);
  InvalidateRect(window, nullptr, FALSE);
  step(window, a);
  if (IsWindow(window)) SetTimer(window, kRepeatTimer, kFirstRepeat, nullptr);
  return 0;
}

void let_go(HWND window) {
  UpDownState* s = state(window);
  if (s == nullptr || s->held == Arrow::kNone) return;
  // Cleared before the capture is released: the WM_CAPTURECHANGED this causes comes back here and
  // must find nothing held, or SB_ENDSCROLL would go out twice.
  s->held = Arrow::kNone;
  KillTimer(window, kRepeatTimer);
  InvalidateRect(window, nullptr, FALSE);
  if (GetCapture() == window) ReleaseCapture();
  const UINT message = (style_of(window) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  if (IsWindow(window)) {
    SendMessage(GetParent(window), message, MAKEWPARAM(SB_ENDSCROLL, state(window)->pos & 0xFFFF),
                reinterpret_cast<LPARAM>(window));
  }
}

LRESULT on_timer(HWND window, UpDownState* s) {
  if (s->held == Arrow::kNone) return 0;
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  // The same timer id replaces the first 500 ms wait by 100 ms. This comes before step, which may
  // destroy the window.
  SetTimer(window, kRepeatTimer, kRepeat, nullptr);
  // Held but moved off the arrow: no step until it comes back.
  if (arrow_at(window, p) == s->held) step(window, s->held);
  return 0;
}

LRESULT on_set_range(UpDownState* s, HWND window, int lower, int upper) {
  s->lower = lower;
  s->upper = upper;
  s->pos = clamp(*s, s->pos);
  InvalidateRect(window, nullptr, FALSE);
  return 0;
}

LRESULT on_set_pos(HWND window, UpDownState* s, int pos) {
  const int old = s->pos;
  s->pos = clamp(*s, pos);
  show_in_buddy(window);
  return old;
}

LRESULT dispatch(HWND window, UpDownState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      if (style_of(window) & UDS_AUTOBUDDY) set_buddy(window, GetWindow(window, GW_HWNDPREV));
      return 0;
    case WM_DESTROY:
      if (s->buddy != nullptr) unhook_buddy(s->buddy);
      return 0;
    case WM_PAINT:
      paint(window, wparam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; it must step like
    // the first.
    case WM_LBUTTONDBLCLK:
      return on_button_down(window, lparam);
    case WM_LBUTTONUP:
      let_go(window);
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lparam) != window) let_go(window);
      return 0;
    case WM_TIMER:
      return wparam == kRepeatTimer ? on_timer(window, s) : 0;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case UDM_SETRANGE:
      // The casts to short keep the sign: a word of 0xFFFB means -5.
      return on_set_range(s, window, static_cast<short>(HIWORD(lparam)),
                          static_cast<short>(LOWORD(lparam)));
    case UDM_GETRANGE:
      return MAKELONG(s->upper, s->lower);
    case UDM_SETRANGE32:
      return on_set_range(s, window, static_cast<int>(wparam), static_cast<int>(lparam));
    case UDM_GETRANGE32:
      if (wparam) *reinterpret_cast<int*>(wparam) = s->lower;
      if (lparam) *reinterpret_cast<int*>(lparam) = s->upper;
      return 0;
    case UDM_SETPOS:
      return on_set_pos(window, s, static_cast<short>(LOWORD(lparam)));
    case UDM_SETPOS32:
      return on_set_pos(window, s, static_cast<int>(lparam));
    case UDM_GETPOS: {
      const bool ok = read_buddy(window);
      return MAKELONG(state(window)->pos, ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      const bool ok = read_buddy(window);
      if (lparam) *reinterpret_cast<BOOL*>(lparam) = ok ? FALSE : TRUE;
      return state(window)->pos;
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(set_buddy(window, reinterpret_cast<HWND>(wparam)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETBASE: {
      if (wparam != 10 && wparam != 16) return 0;
      const int old = s->base;
      s->base = static_cast<int>(wparam);
      show_in_buddy(window);
      return old;
    }
    case UDM_GETBASE:
      return s->base;
    case UDM_SETACCEL: {
      const auto* table = reinterpret_cast<const UDACCEL*>(lparam);
      if (table == nullptr || wparam == 0) return FALSE;
      s->accel.assign(table, table + wparam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* table = reinterpret_cast<UDACCEL*>(lparam);
      // Copies no more than the caller has room for but answers the full table size, so a caller
      // can ask for the count first.
      const std::size_t n = std::min<std::size_t>(wparam, s->accel.size());
      if (table != nullptr) std::copy_n(s->accel.begin(), n, table);
      return static_cast<LRESULT>(s->accel.size());
    }
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

ATOM register_up_down_class() {
  return control_register(UPDOWN_CLASS, control_proc<UpDownState, dispatch>, CS_DBLCLKS, IDC_ARROW);
}

/*
 * Queues keyboard and mouse input as it arrives and turns an event into a window message only when
 * one is asked for, so the target follows the focus, capture and windows of that later moment. The
 * feeding functions update the async key table at once and append to the queue; input_take walks
 * the queue, builds a message, offers it to the hooks and, when removing, moves the sync key table
 * to match. Window procedures and hooks run in the middle of that walk and may change the queue,
 * so an event is found again by its serial, not by position. What the last taken click and
 * key-down left behind decides later double clicks and characters.
 */
#include "platform/win/input.h"

#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_metrics.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_internal.h"

namespace {

enum class RawKind { kKey, kMove, kButton, kWheel };

// Input as it arrived, before it is known which window gets it.
struct RawInput {
  // Names the event while the queue changes around it; push gives it out.
  unsigned serial;
  RawKind kind;
  DWORD time;
  POINT pt;     // screen
  // Taken when the event is queued, so a late message still tells which buttons were down at that
  // time.
  WPARAM keys;  // MK_* after this event
  UINT vk = 0;  // keys; the button's VK_ for buttons
  bool down = false;
  char character = 0;
  LPARAM key_data = 0;  // the key message's lParam
  bool alt = false;
  bool ctrl = false;
  int delta = 0;
};

std::deque<RawInput>& events() {
  static std::deque<RawInput> queue;
  return queue;
}
// Starts at 1, so that input_take can use 0 for "no event looked at yet". input_reset leaves it
// running, so old serials do not come back.
unsigned next_serial = 1;

// Key state as of the newest input fed in. In both tables 0x80 means down and 0x01 is the toggle
// (Caps Lock, Num Lock).
BYTE async_state[256];
// Key state as of the input taken off the queue, so a window procedure sees the keys as they were
// for its message, even with more input waiting.
BYTE sync_state[256];
// Newest pointer position in screen coordinates; it may be ahead of the mouse messages taken so
// far.
POINT cursor{0, 0};

// The last click, for telling double clicks.
struct Click {
  HWND window = nullptr;
  UINT message = 0;
  DWORD time = 0;
  POINT pt{0, 0};
  bool valid = false;
};
// Written only when a button press is removed from the queue, not on a peek.
Click last_click;

// The last key-down taken from the queue and the character it gives, for TranslateMessage.
struct KeyDown {
  UINT vk = 0;
  UINT scan = 0;
  char character = 0;
  bool valid = false;
};
KeyDown last_key_down;

constexpr UINT VK_PACKET = 0xE7;  // a character without a key of its own

void set_down(BYTE* state, UINT vk, bool down) {
  vk &= 0xFF;
  if (down) {
    // Only a change from up to down flips it: auto-repeat sends further downs, and a held Caps
    // Lock would otherwise switch back and forth.
    if (!(state[vk] & 0x80)) state[vk] ^= 0x01;  // each press flips the toggle
    state[vk] |= 0x80;
  } else {
    state[vk] &= static_cast<BYTE>(~0x80);
  }
  // The left and right keys also move the key that stands for both.
  UINT both = 0;
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) both = VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) both = VK_CONTROL;
  if (vk == VK_LMENU || vk == VK_RMENU) both = VK_MENU;
  // One level deep: VK_SHIFT, VK_CONTROL and VK_MENU have no common key of their own, so the inner
  // call ends here.
  if (both != 0) set_down(state, both, down);
}

WPARAM mouse_keys(const BYTE* state) {
  WPARAM keys = 0;
  if (state[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
  if (state[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
  if (state[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
  if (state[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
  if (state[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
  return keys;
}

// Stamps serial and time, whatever the caller put there, so events go in by way of this function.
void push(RawInput e) {
  e.serial = next_serial++;
  e.time = GetTickCount();
  events().push_back(e);
  queue_note_activity();
}

// ---- The US layout, for characters the display did not give ----

const char kShiftedDigits[] = ")!@#$%^&*(";

struct OemKey {
  UINT vk;
  char plain;
  char shifted;
};
constexpr OemKey kOemKeys[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
};

// The character a key gives under the state table passed in, or 0 for none. input_key passes the
// async table, input_char_for the sync one.
char us_layout_char(UINT vk, const BYTE* state) {
  const bool shift = (state[VK_SHIFT] & 0x80) != 0;
  const bool ctrl = (state[VK_CONTROL] & 0x80) != 0;
  const bool alt = (state[VK_MENU] & 0x80) != 0;
  const bool caps = (state[VK_CAPITAL] & 0x01) != 0;
  const bool num_lock = (state[VK_NUMLOCK] & 0x01) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl+C is 67 - 65 + 1 = 3. Ctrl together with Alt is left out, so that pair types the
    // ordinary character.
    if (ctrl && !alt) return static_cast<char>(vk - 'A' + 1);
    // Shift and Caps Lock cancel out: with both on, the letter is small.
    return static_cast<char>((shift != caps) ? vk : vk - 'A' + 'a');
  }
  if (ctrl && !alt) {
    // Control characters of the keys that have them.
    if (vk == VK_OEM_4) return 27;
    if (vk == VK_OEM_5) return 28;
    if (vk == VK_OEM_6) return 29;
    if (vk == VK_RETURN) return 10;
    if (vk == VK_BACK) return 127;
    // Escape, Tab and Space go on to their ordinary characters below; other keys, such as the
    // digits, give nothing with Ctrl.
    if (vk != VK_ESCAPE && vk != VK_TAB && vk != VK_SPACE) return 0;
  }
  // The shifted table is indexed by digit: Shift+2 gives entry 2, '@'.
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<char>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    return num_lock ? static_cast<char>('0' + (vk - VK_NUMPAD0)) : 0;
  }
  switch (vk) {
    case VK_BACK:
      return 8;
    case VK_TAB:
      return 9;
    case VK_RETURN:
      return 13;
    case VK_ESCAPE:
      return 27;
    case VK_SPACE:
      return ' ';
    case VK_MULTIPLY:
      return '*';
    case VK_ADD:
      return '+';
    case VK_SUBTRACT:
      return '-';
    case VK_DIVIDE:
      return '/';
    case VK_DECIMAL:
      return num_lock ? '.' : 0;
    default:
      break;
  }
  for (const OemKey& k : kOemKeys) {
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  }
  return 0;
}

// The key and Shift state that type a character on the US layout; false for characters that
// have no key there.
bool us_layout_key(char c, UINT* vk, bool* shift) {
  *shift = false;
  if (c >= 'a' && c <= 'z') {
    *vk = static_cast<UINT>(c - 'a' + 'A');
    return true;
  }
  if (c >= 'A' && c <= 'Z') {
    *vk = static_cast<UINT>(c);
    *shift = true;
    return true;
  }
  if (c >= '0' && c <= '9') {
    *vk = static_cast<UINT>(c);
    return true;
  }
  for (int d = 0; d < 10; ++d) {
    if (kShiftedDigits[d] == c) {
      *vk = static_cast<UINT>('0' + d);
      *shift = true;
      return true;
    }
  }
  switch (c) {
    case ' ':
      *vk = VK_SPACE;
      return true;
    case '\t':
      *vk = VK_TAB;
      return true;
    case '\r':
    case '\n':
      *vk = VK_RETURN;
      return true;
    case '\b':
      *vk = VK_BACK;
      return true;
    case 27:
      *vk = VK_ESCAPE;
      return true;
    default:
      break;
  }
  for (const OemKey& k : kOemKeys) {
    if (k.plain == c) {
      *vk = k.vk;
      return true;
    }
    if (k.shifted == c) {
      *vk = k.vk;
      *shift = true;
      return true;
    }
  }
  return false;
}

// ---- Turning raw input into messages ----

std::deque<RawInput>::iterator find_serial(unsigned serial) {
  // A linear search from the oldest event; the end iterator means that someone has already taken
  // it.
  auto& q = events();
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (it->serial == serial) return it;
  }
  return q.end();
}

void erase_serial(unsigned serial) {
  auto it = find_serial(serial);
  if (it != events().end()) events().erase(it);
}

bool key_message(const RawInput& e, MSG* msg) {
  HWND target = GetFocus();
  // Alt alone makes a system key, Ctrl+Alt does not. VK_MENU is named because input_key reads the
  // Alt state after the change, so its own release arrives with alt false.
  bool sys = (e.alt && !e.ctrl) || e.vk == VK_F10 || e.vk == VK_MENU;
  // Without a focus window the active window gets the key, and then as a system key whatever the
  // modifiers.
  if (target == nullptr) {
    target = GetActiveWindow();
    sys = true;
  }
  if (target == nullptr) return false;
  msg->hwnd = target;
  msg->message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  msg->wParam = e.vk == VK_PACKET ? VK_PACKET : e.vk;
  msg->lParam = e.key_data;
  return true;
}

// The DOWN message of a button. Callers rely on the order DOWN, UP, DBLCLK: adding 1 gives the
// release, 2 the double click.
UINT button_base(UINT vk) {
  switch (vk) {
    case VK_RBUTTON:
      return WM_RBUTTONDOWN;
    case VK_MBUTTON:
      return WM_MBUTTONDOWN;
    default:
      return WM_LBUTTONDOWN;
  }
}

bool is_double_click(HWND window, UINT message, const RawInput& e) {
  // The message compared is the plain DOWN one, so a left click followed by a right click is not a
  // pair.
  if (!last_click.valid || last_click.window != window || last_click.message != message) {
    return false;
  }
  // The unsigned difference stays right when the tick count wraps to 0 between the clicks.
  if (e.time - last_click.time > GetDoubleClickTime()) return false;
  // The metrics are the full width and height of the area around the first click, so half of each
  // is allowed either way: a width of 4 allows 2 pixels left or right.
  return std::abs(e.pt.x - last_click.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
         std::abs(e.pt.y - last_click.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

// Builds the message for mouse input; may send WM_NCHITTEST. *hit gets the hit-test code.
bool mouse_message(const RawInput& e, MSG* msg, LRESULT* hit, bool* double_click) {
  *double_click = false;
  HWND target = GetCapture();
  if (e.kind == RawKind::kWheel) {
    // The wheel goes to the focus window, not to the capture window or the one under the pointer,
    // and keeps screen coordinates.
    target = GetFocus();
    if (target == nullptr) return false;
    msg->hwnd = target;
    msg->message = WM_MOUSEWHEEL;
    msg->wParam = MAKEWPARAM(static_cast<int>(e.keys), e.delta);
    msg->lParam = MAKELPARAM(e.pt.x, e.pt.y);
    *hit = HTCLIENT;
    return true;
  }
  // A captured mouse skips the hit test: its window gets client messages even for points outside
  // it.
  if (target != nullptr) {
    *hit = HTCLIENT;
  } else {
    target = window_from_point_hit(e.pt, hit);
    if (target == nullptr) return false;
  }
  UINT message = WM_MOUSEMOVE;
  if (e.kind == RawKind::kButton) message = button_base(e.vk) + (e.down ? 0 : 1);
  if (e.kind == RawKind::kButton && e.down) {
    Window* w = window_get(target);
    const bool client = *hit == HTCLIENT;
    // Outside the client area double clicks need no CS_DBLCLKS; inside, the class has to ask for
    // them.
    if (w && (!client || (w->cls->style & CS_DBLCLKS)) && is_double_click(target, message, e)) {
      message += 2;  // the DBLCLK message follows the UP message
      *double_click = true;
    }
  }
  msg->hwnd = target;
  if (*hit == HTCLIENT) {
    POINT p = e.pt;
    ScreenToClient(target, &p);
    msg->message = message;
    msg->wParam = e.keys;
    msg->lParam = MAKELPARAM(p.x, p.y);
  } else {
    // Non-client messages run in the same order as the client ones: WM_LBUTTONDOWN is
    // WM_MOUSEFIRST + 1 and becomes WM_NCMOUSEMOVE + 1, WM_NCLBUTTONDOWN. They carry the hit code
    // and screen coordinates instead of keys and client ones.
    msg->message = message - WM_MOUSEFIRST + WM_NCMOUSEMOVE;
    msg->wParam = static_cast<WPARAM>(*hit);
    msg->lParam = MAKELPARAM(e.pt.x, e.pt.y);
  }
  return true;
}

// Clicking a window of an inactive top-level window activates it, as WM_MOUSEACTIVATE says;
// answers true when the click is to be thrown away.
bool mouse_activate(HWND target, LRESULT hit, UINT message) {
  const HWND top = window_top_level(target);
  if (top == nullptr || top == GetActiveWindow()) return false;
  const LRESULT answer = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                     MAKELPARAM(static_cast<int>(hit), static_cast<int>(message)));
  // The window asked may have destroyed the top-level window while answering, so it is looked up
  // again.
  if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && window_get(top)) {
    SetForegroundWindow(top);
  }
  return answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
}

// A click on a disabled window (one that a modal dialog disabled) brings the dialog forward.
void refused_click(HWND target, UINT message) {
  SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
              MAKELPARAM(static_cast<int>(HTERROR), static_cast<int>(message)));
  const HWND top = window_top_level(target);
  if (top) {
    // Only a popup other than the window itself is brought forward; without one the click has no
    // further effect.
    const HWND popup = GetLastActivePopup(top);
    if (popup && popup != top) SetForegroundWindow(popup);
  }
}

// Runs when a key leaves the queue, also when a hook swallows it or no window wants it; otherwise
// a release lost that way would leave the key down in the sync table. Releases leave last_key_down
// alone.
void commit_key(const RawInput& e) {
  set_down(sync_state, e.vk, e.down);
  if (e.down) {
    last_key_down.vk = e.vk;
    last_key_down.scan = static_cast<UINT>((e.key_data >> 16) & 0xFF);
    last_key_down.character = e.character;
    last_key_down.valid = true;
  }
}

}  // namespace

// ---- Feeding ----

void input_key(UINT virtual_key, bool down, char character, UINT scan_code, bool extended) {
  virtual_key &= 0xFF;
  // Read before the table changes: it becomes bit 30, which marks auto-repeat on a key-down.
  const bool was_down = (async_state[virtual_key] & 0x80) != 0;
  set_down(async_state, virtual_key, down);
  if (scan_code == 0) scan_code = virtual_key;
  RawInput e{};
  e.kind = RawKind::kKey;
  e.vk = virtual_key;
  e.down = down;
  e.alt = (async_state[VK_MENU] & 0x80) != 0;
  e.ctrl = (async_state[VK_CONTROL] & 0x80) != 0;
  // The display's own character wins; the US layout only fills in when none was given.
  e.character = character != 0 ? character : us_layout_char(virtual_key, async_state);
  e.pt = cursor;
  e.keys = mouse_keys(async_state);
  // Repeat count 1 in the low word, scan code in bits 16 to 23. Scan code 30 pressed afresh gives
  // 0x001E0001, and its release, with bits 30 and 31 added, 0xC01E0001.
  DWORD data = 1 | ((scan_code & 0xFF) << 16);
  if (extended) data |= 1u << 24;
  if (e.alt) data |= 1u << 29;
  if (was_down) data |= 1u << 30;
  if (!down) data |= 1u << 31;
  e.key_data = static_cast<LPARAM>(data);
  push(e);
}

void input_set_toggle(UINT virtual_key, bool on) {
  virtual_key &= 0xFF;
  // Both tables change at once, without an event, and the down bit stays as it was.
  for (BYTE* state : {async_state, sync_state}) {
    state[virtual_key] = static_cast<BYTE>((state[virtual_key] & 0x80) | (on ? 1 : 0));
  }
}

void input_mouse_move(POINT screen) {
  cursor = screen;
  auto& q = events();
  // A run of moves shrinks to its latest position, so a fast pointer does not fill the queue. Only
  // the last event is merged into; a move from before a click keeps its place.
  if (!q.empty() && q.back().kind == RawKind::kMove) {
    q.back().pt = screen;
    q.back().time = GetTickCount();
    queue_note_activity();
    return;
  }
  RawInput e{};
  e.kind = RawKind::kMove;
  e.pt = screen;
  e.keys = mouse_keys(async_state);
  push(e);
}

void input_mouse_button(UINT button, bool down, POINT screen) {
  cursor = screen;
  set_down(async_state, button, down);
  RawInput e{};
  e.kind = RawKind::kButton;
  e.vk = button;
  e.down = down;
  e.pt = screen;
  e.keys = mouse_keys(async_state);
  push(e);
}

void input_mouse_wheel(int delta, POINT screen) {
  cursor = screen;
  RawInput e{};
  e.kind = RawKind::kWheel;
  e.delta = delta;
  e.pt = screen;
  e.keys = mouse_keys(async_state);
  push(e);
}

// Feeds each character as a press and a release, with Shift around them where needed. Null types
// nothing.
void input_type_text(const char* text) {
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    UINT vk = 0;
    bool shift = false;
    if (!us_layout_key(*p, &vk, &shift)) {
      // No US key types this byte, so it travels as VK_PACKET with the character attached.
      input_key(VK_PACKET, true, *p);
      input_key(VK_PACKET, false, *p);
      continue;
    }
    const bool caps = (async_state[VK_CAPITAL] & 0x01) != 0;
    // Caps Lock turns letters round, so Shift is turned too: for 'a' with Caps Lock on, Shift is
    // held and the two cancel out to a small letter.
    if (vk >= 'A' && vk <= 'Z' && caps) shift = !shift;
    if (shift) input_key(VK_SHIFT, true);
    input_key(vk, true);
    input_key(vk, false);
    if (shift) input_key(VK_SHIFT, false);
  }
}

void input_reset() {
  events().clear();
  std::memset(async_state, 0, sizeof async_state);
  std::memset(sync_state, 0, sizeof sync_state);
  last_click = Click{};
  last_key_down = KeyDown{};
  cursor = POINT{0, 0};
}

// ---- Taking input off the queue ----

bool input_pending() { return !events().empty(); }

namespace {

bool take_input(HWND filter, UINT first, UINT last, bool remove, MSG* msg, unsigned* serial);

}  // namespace

bool input_take(HWND filter, UINT first, UINT last, bool remove, MSG* msg) {
  // Turning input into a message runs window procedures (hit tests, cursors, activation) and
  // hooks; an exception out of them takes the event off the queue, so that it is not met again.
  unsigned serial = 0;
  try {
    return take_input(filter, first, last, remove, msg, &serial);
  } catch (...) {
    // The serial was set by take_input before it ran any foreign code; 0 matches nothing.
    erase_serial(serial);
    throw;
  }
}

namespace {

bool take_input(HWND filter, UINT first, UINT last, bool remove, MSG* msg, unsigned* serial) {
  // Gives the first event that passes the filters. Those that do not pass stay queued, so a
  // filtered call can take a later event before an earlier one.
  for (std::size_t i = 0; i < events().size(); ++i) {
    const RawInput e = events()[i];  // a copy: sending messages may change the queue
    *serial = e.serial;
    MSG m{};
    m.time = e.time;
    m.pt = e.pt;
    if (e.kind == RawKind::kKey) {
      if (!key_message(e, &m)) {
        if (remove) {
          commit_key(e);
          erase_serial(e.serial);
          // Steps back because the next event has moved into this place. At 0 the unsigned index
          // wraps, and the loop's ++i brings it back to 0.
          --i;
        }
        continue;
      }
      if (!filter_takes_window(filter, m.hwnd) || !filter_takes_message(m.message, first, last))
        continue;
      if (hook_call(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, m.wParam, m.lParam) != 0) {
        // A hook that takes a key takes it off the queue, peeked or not.
        commit_key(e);
        erase_serial(e.serial);
        // The hook may have changed the queue, so the search restarts: ++i turns this value into
        // 0.
        i = static_cast<std::size_t>(-1);
        continue;
      }
      if (remove) {
        commit_key(e);
        erase_serial(e.serial);
      }
      *msg = m;
      return true;
    }

    LRESULT hit = HTNOWHERE;
    bool double_click = false;
    const bool built = mouse_message(e, &m, &hit, &double_click);
    if (find_serial(e.serial) == events().end()) {
      i = static_cast<std::size_t>(-1);  // a hit test took it; look again from the start
      continue;
    }
    // HTERROR marks a disabled window. A peek passes over the event; a removing call drops it, and
    // a press goes on to refused_click.
    if (built && hit == HTERROR) {
      if (remove) {
        if (e.kind == RawKind::kButton) set_down(sync_state, e.vk, e.down);
        // Off the queue before refused_click sends messages, so a nested message loop does not
        // meet the same click again.
        erase_serial(e.serial);
        if (e.kind == RawKind::kButton && e.down) refused_click(m.hwnd, button_base(e.vk));
        i = static_cast<std::size_t>(-1);
      }
      continue;
    }
    if (!built) {
      if (remove) {
        // The button state moves even when no window gets the event, so a release over nothing
        // does not leave the button down.
        if (e.kind == RawKind::kButton) set_down(sync_state, e.vk, e.down);
        erase_serial(e.serial);
        --i;
      }
      continue;
    }
    if (!filter_takes_window(filter, m.hwnd) || !filter_takes_message(m.message, first, last))
      continue;
    MOUSEHOOKSTRUCT info{e.pt, m.hwnd, static_cast<UINT>(hit), 0};
    if (hook_call(WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, m.message,
                  reinterpret_cast<LPARAM>(&info)) != 0) {
      if (e.kind == RawKind::kButton) set_down(sync_state, e.vk, e.down);
      erase_serial(e.serial);
      i = static_cast<std::size_t>(-1);
      continue;
    }
    // A peek ends here: the click memory, the button state, activation and the cursor wait for the
    // call that removes the event.
    if (!remove) {
      *msg = m;
      return true;
    }
    erase_serial(e.serial);
    if (e.kind == RawKind::kButton) {
      set_down(sync_state, e.vk, e.down);
      if (e.down) {
        if (double_click) {
          // Without this, clicks two and three would make a second double click.
          last_click.valid = false;  // a third click starts again
        } else {
          last_click = Click{m.hwnd, button_base(e.vk), e.time, e.pt, true};
        }
      }
    }
    // Turns a non-client message back into its client twin, the form that WM_MOUSEACTIVATE and
    // WM_SETCURSOR carry beside the hit code.
    const UINT plain = hit == HTCLIENT ? m.message : m.message - WM_NCMOUSEMOVE + WM_MOUSEFIRST;
    bool eat = false;
    if (e.kind == RawKind::kButton && e.down) eat = mouse_activate(m.hwnd, hit, plain);
    // Activation ran foreign code, so the window and the capture are checked afresh. While the
    // mouse is captured the cursor is left alone.
    if (e.kind != RawKind::kWheel && window_get(m.hwnd) && GetCapture() == nullptr) {
      SendMessage(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd),
                  MAKELPARAM(static_cast<int>(hit), static_cast<int>(plain)));
    }
    // The event is already off the queue: when the click was eaten or its window is gone, the
    // search goes on with what is left.
    if (eat || !window_get(m.hwnd)) {
      i = static_cast<std::size_t>(-1);
      continue;
    }
    *msg = m;
    return true;
  }
  return false;
}

}  // namespace

// The character for a key-down message. If key and scan code match the last key-down taken, its
// stored character is used; any other message is worked out from the US layout and the sync table.
// Characters sent as VK_PACKET share one key and scan code, so each must be translated before the
// next key-down is taken.
char input_char_for(const MSG& msg) {
  const UINT vk = static_cast<UINT>(msg.wParam) & 0xFF;
  const UINT scan = static_cast<UINT>((msg.lParam >> 16) & 0xFF);
  if (last_key_down.valid && last_key_down.vk == vk && last_key_down.scan == scan) {
    return last_key_down.character;
  }
  return us_layout_char(vk, sync_state);
}

// ---- Key state ----

SHORT GetKeyState(int virtual_key) {
  const BYTE s = sync_state[virtual_key & 0xFF];
  // 0x8000 is the sign bit of a SHORT, so a key that is down reads as negative; the low bit is the
  // toggle.
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

// Answers from the newest input, even if its message is still queued. The low bit is the toggle
// here too.
SHORT GetAsyncKeyState(int virtual_key) {
  const BYTE s = async_state[virtual_key & 0xFF];
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

BOOL GetKeyboardState(BYTE* state256) {
  if (state256 == nullptr) return FALSE;
  // Copies 256 bytes, so the caller's buffer must hold that many.
  std::memcpy(state256, sync_state, sizeof sync_state);
  return TRUE;
}

// Replaces the sync table only; GetAsyncKeyState and the keys of later mouse input do not see the
// change.
BOOL SetKeyboardState(const BYTE* state256) {
  if (state256 == nullptr) return FALSE;
  std::memcpy(sync_state, state256, sizeof sync_state);
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  *point = cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Queued like a real move, so the window at the new place gets its mouse messages.
  input_mouse_move(POINT{x, y});
  return TRUE;
}

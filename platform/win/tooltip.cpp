/*
 * Keeps a list of tools for each tooltip window and decides from relayed mouse moves when a note
 * appears, where it goes and when it leaves. Mouse messages arrive by TTM_RELAYEVENT, sent by the
 * owner or by a procedure placed in front of the tool window's own. on_relay picks the tool and
 * starts a timer, on_timer calls show, and pop takes the note away. Much of this sends messages to
 * the tool's window, whose handler may change the tools or destroy the tooltip, so code after such
 * a call fetches the state again. The list of watched windows is shared by all tooltips.
 */
#include "platform/win/tooltip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/resources.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/text.h"
#include "platform/win/timer.h"
#include "platform/win/window_class.h"

namespace {

// Timer ids belong to the tooltip window they are set on, so several tooltips can use the same two
// numbers. Setting one that already runs restarts its interval.
constexpr std::uintptr_t kShowTimer = 1;
constexpr std::uintptr_t kPopTimer = 2;
// The note sits this far below the pointer, clear of the arrow.
constexpr int kBelowPointer = 20;
constexpr int kPadding = 2;
// Upper limit for text copied from a caller's pointer, and the buffer size for string resources,
// where the terminator takes one of the 1024 bytes.
constexpr std::size_t kMaxText = 1024;

// The tooltip's own copy of a TOOLINFO. The pair (hwnd, id) is the key. The text comes from one
// source: the callback, a string id, or `text`; with none of them it is empty and no note shows.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  std::uintptr_t id = 0;
  RECT rect{};
  HINSTANCE instance = nullptr;
  bool callback = false;
  UINT string_id = 0;  // a string of `instance`, when the text was given by number
  std::string text;
  LPARAM lparam = 0;
};

// `current` and `shown` are indexes into `tools`, or -1. They can differ: a click hides the note
// while the mouse stays on the tool, and tracking shows a tool the mouse never entered. Whatever
// removes or reorders tools must correct both.
struct TipState {
  std::vector<Tool> tools;
  bool active = true;
  // These three delays are in milliseconds and are replaced from the double-click time when the
  // window is created.
  UINT initial = 500;
  UINT autopop = 5000;
  UINT reshow = 100;
  int current = -1;         // the tool under the mouse
  int shown = -1;           // the tool whose note shows
  bool suppressed = false;  // a click or the auto-pop put the note away: not again on this tool
  std::string text;         // what shows
  HFONT font = nullptr;
  COLORREF background = CLR_INVALID;  // the system's colours unless set
  COLORREF foreground = CLR_INVALID;
  // Zero or less means one unwrapped line; a positive value is the width in pixels at which words
  // wrap.
  int max_width = -1;
  RECT margin{};
  POINT track{0, 0};
};

// Answers null once the tooltip's state is gone, which callers test for after sending messages.
TipState* state(HWND window) { return control_state<TipState>(window); }

// The window whose mouse messages concern the tool: the tool itself with TTF_IDISHWND, otherwise
// the window that contains its rectangle.
HWND tool_window(const Tool& t) {
  return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd;
}

int find_tool(const TipState* s, HWND hwnd, std::uintptr_t id) {
  for (std::size_t i = 0; i < s->tools.size(); ++i) {
    if (s->tools[i].hwnd == hwnd && s->tools[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// Accepts a structure that ends just before lParam as well as the full one, and answers null for a
// null pointer or a smaller size. Code that touches lParam must therefore check cbSize against the
// full size first.
const TOOLINFO* info_of(LPARAM lparam) {
  const auto* ti = reinterpret_cast<const TOOLINFO*>(lparam);
  return (ti && ti->cbSize >= offsetof(TOOLINFO, lParam)) ? ti : nullptr;
}

void set_text(Tool* t, const TOOLINFO& ti) {
  t->callback = ti.lpszText == LPSTR_TEXTCALLBACK;
  t->string_id = 0;
  t->text.clear();
  // The callback marker is the pointer value -1, which IS_INTRESOURCE does not recognise. Without
  // leaving here it would be read as the address of a string.
  if (t->callback || ti.lpszText == nullptr) return;
  if (IS_INTRESOURCE(ti.lpszText)) {
    t->string_id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(ti.lpszText));
  } else {
    // The text is copied, so the caller may release its own afterwards.
    t->text.assign(ti.lpszText, strnlen(ti.lpszText, kMaxText));
  }
}

Tool tool_from(const TOOLINFO& ti) {
  Tool t;
  t.flags = ti.uFlags;
  t.hwnd = ti.hwnd;
  t.id = ti.uId;
  t.rect = ti.rect;
  t.instance = ti.hinst;
  if (ti.cbSize >= sizeof(TOOLINFO)) t.lparam = ti.lParam;
  set_text(&t, ti);
  return t;
}

void fill_info(const Tool& t, TOOLINFO* ti) {
  ti->uFlags = t.flags;
  ti->hwnd = t.hwnd;
  ti->uId = t.id;
  ti->rect = t.rect;
  ti->hinst = t.instance;
  if (ti->cbSize >= sizeof(TOOLINFO)) ti->lParam = t.lparam;
  // A callback tool is reported by its marker and a resource by its number; the window is not
  // asked for the text here, unlike in text_of.
  if (t.callback) {
    ti->lpszText = LPSTR_TEXTCALLBACK;
  } else if (t.string_id) {
    ti->lpszText = const_cast<LPSTR>(MAKEINTRESOURCE(t.string_id));
  } else if (ti->lpszText != nullptr && !IS_INTRESOURCE(ti->lpszText) &&
             ti->lpszText != LPSTR_TEXTCALLBACK) {
    std::memcpy(ti->lpszText, t.text.c_str(), t.text.size() + 1);  // the caller's buffer
  }
}

std::string load_string(HINSTANCE instance, UINT id) {
  char buffer[kMaxText];
  const int n = LoadString(instance, id, buffer, sizeof buffer);
  // A failed load gives a count of zero, and therefore an empty text, which show treats as nothing
  // to display.
  return std::string(buffer, static_cast<std::size_t>(std::max(n, 0)));
}

// ---- Tool windows watched by a tooltip (TTF_SUBCLASS) ----

struct Watched {
  HWND window;
  WNDPROC old;
  std::vector<HWND> tips;
};

std::vector<Watched>& watched() {
  static std::vector<Watched> all;
  return all;
}

// The pointer goes into the vector and is good only until an entry is added or erased.
Watched* watched_of(HWND window) {
  for (Watched& w : watched()) {
    if (w.window == window) return &w;
  }
  return nullptr;
}

bool is_mouse_message(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return true;
    default:
      return false;
  }
}

LRESULT watch_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void unwatch(HWND window, HWND tip) {
  auto& all = watched();
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (it->window != window) continue;
    std::erase(it->tips, tip);
    // Other tooltips still rely on the subclassing, so it stays until the last one leaves.
    if (!it->tips.empty()) return;
    // Put the window's procedure back unless someone subclassed it after us.
    if (IsWindow(window) &&
        GetWindowLongPtr(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&watch_proc)) {
      SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->old));
      all.erase(it);
    }
    // When a later subclass sits on top, the entry stays with no tips. That procedure still calls
    // watch_proc, which needs the entry to find `old`.
    return;
  }
}

void watch(HWND window, HWND tip) {
  if (!IsWindow(window)) return;
  // Already subclassed: only add the tip. Installing watch_proc a second time would record it as
  // its own `old` and make it call itself without end.
  if (Watched* w = watched_of(window)) {
    if (std::find(w->tips.begin(), w->tips.end(), tip) == w->tips.end()) w->tips.push_back(tip);
    return;
  }
  const auto old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watch_proc)));
  watched().push_back(Watched{window, old, {tip}});
}

// Passes mouse messages to each watching tooltip first, then every message to the window's former
// procedure, whose answer is returned.
LRESULT watch_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Watched* w = watched_of(window);
  if (w == nullptr) return DefWindowProc(window, message, wparam, lparam);
  const WNDPROC old = w->old;
  if (is_mouse_message(message)) {
    // Relaying can run handlers that add or remove watched windows, which would invalidate `w`.
    // The list of tips and the old procedure are copied beforehand for that reason.
    const std::vector<HWND> tips = w->tips;
    const DWORD pos = GetMessagePos();
    MSG msg{
        window,           message,
        wparam,           lparam,
        GetMessageTime(), POINT{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))}};
    for (HWND tip : tips) {
      if (IsWindow(tip)) SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
  }
  // This is the last message a window gets. The entry must go now, because the handle value may
  // later be given to another window.
  if (message == WM_NCDESTROY) {
    auto& all = watched();
    std::erase_if(all, [&](const Watched& x) { return x.window == window; });
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return CallWindowProc(old, window, message, wparam, lparam);
}

// ---- Showing and hiding the note ----

LRESULT notify_tool(HWND tip, const Tool& t, UINT code) {
  NMHDR header{tip, t.id, code};
  return SendMessage(t.hwnd, WM_NOTIFY, static_cast<WPARAM>(t.id),
                     reinterpret_cast<LPARAM>(&header));
}

// The tool's text: its own, or asked of its window.
std::string text_of(HWND tip, int index) {
  TipState* s = state(tip);
  // A copy, since the handler of the notification below may change the list of tools.
  const Tool t = s->tools[static_cast<std::size_t>(index)];
  if (!t.callback) return t.string_id ? load_string(t.instance, t.string_id) : t.text;
  NMTTDISPINFO info{};
  info.hdr = NMHDR{tip, t.id, TTN_GETDISPINFO};
  // The handler may either fill szText or point lpszText elsewhere. As `info` starts zeroed, a
  // handler that does nothing yields an empty text.
  info.lpszText = info.szText;
  info.hinst = nullptr;
  info.uFlags = t.flags;
  info.lParam = t.lparam;
  SendMessage(t.hwnd, WM_NOTIFY, static_cast<WPARAM>(t.id), reinterpret_cast<LPARAM>(&info));
  if (info.lpszText == nullptr || info.lpszText == LPSTR_TEXTCALLBACK) return "";
  if (IS_INTRESOURCE(info.lpszText)) {
    const UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(info.lpszText));
    return info.hinst ? load_string(info.hinst, id) : "";
  }
  if (info.lpszText == info.szText)
    return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
  return std::string(info.lpszText, strnlen(info.lpszText, kMaxText));
}

// Asked only for notes started by the mouse. Tracking, TTM_UPDATE and text changes call show
// directly and do not pass through here.
bool may_show(HWND tip, const Tool& t) {
  const TipState* s = state(tip);
  if (!s->active) return false;
  if (GetWindowLong(tip, GWL_STYLE) & TTS_ALWAYSTIP) return true;
  return GetActiveWindow() == GetAncestor(tool_window(t), GA_ROOT);
}

// Used for both measuring and painting, so that the lines break at the same places in each.
UINT text_format(HWND tip) {
  const TipState* s = state(tip);
  UINT format = s->max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE;
  if (GetWindowLong(tip, GWL_STYLE) & TTS_NOPREFIX) format |= DT_NOPREFIX;
  return format;
}

HFONT font_of(const TipState* s) {
  return s->font ? s->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Answers the outer size of the note. Each side adds the padding of 2 and 1 for the frame, so a
// text of 50 by 13 with no margins gives 56 by 19. paint shrinks its rectangle by the same
// amounts, and the two must stay in step.
SIZE measure(HWND tip, const std::string& text) {
  TipState* s = state(tip);
  HDC dc = GetDC(tip);
  HGDIOBJ old = SelectObject(dc, font_of(s));
  RECT r{0, 0, s->max_width > 0 ? s->max_width : 0, 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, text_format(tip) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  return SIZE{r.right + 2 * (kPadding + 1) + s->margin.left + s->margin.right,
              r.bottom + 2 * (kPadding + 1) + s->margin.top + s->margin.bottom};
}

// Does nothing when no note shows. `shown` is cleared before the window is hidden and the owner
// told, so a TTN_POP handler that pops again returns at once. The tool is copied because that
// handler may alter the list.
void pop(HWND tip) {
  TipState* s = state(tip);
  if (!s || s->shown < 0) return;
  const Tool t = s->tools[static_cast<std::size_t>(s->shown)];
  s->shown = -1;
  KillTimer(tip, kPopTimer);
  ShowWindow(tip, SW_HIDE);
  notify_tool(tip, t, TTN_POP);
}

// Shows the note for a tool, or refreshes it if it already shows. The text is fetched first, as an
// empty one means the note goes away. Without `at` the place is below the tool for TTF_CENTERTIP
// and below the pointer otherwise.
void show(HWND tip, int index, const POINT* at = nullptr) {
  const std::string text = text_of(tip, index);
  TipState* s = state(tip);
  if (!s || index >= static_cast<int>(s->tools.size())) return;
  if (text.empty()) {
    pop(tip);
    return;
  }
  const Tool t = s->tools[static_cast<std::size_t>(index)];
  if (s->shown >= 0 && s->shown != index) pop(tip);
  if ((s = state(tip)) == nullptr) return;
  // Set before TTN_SHOW is sent, so that the check after it can tell whether the handler popped
  // the note or switched tools.
  s->shown = index;
  s->text = text;
  const SIZE size = measure(tip, text);
  POINT place{0, 0};
  if (at) {
    place = *at;
  } else if (t.flags & TTF_CENTERTIP) {
    RECT r = t.rect;
    if (t.flags & TTF_IDISHWND) GetClientRect(tool_window(t), &r);
    // A null target converts to screen coordinates. For a tool from 100 to 200 and a note 60 wide,
    // the left edge is then (100 + 200 - 60) / 2 = 120.
    MapWindowPoints(tool_window(t), nullptr, reinterpret_cast<POINT*>(&r), 2);
    place = POINT{(r.left + r.right - size.cx) / 2, r.bottom};
  } else {
    GetCursorPos(&place);
    place.y += kBelowPointer;
  }
  // Wholly on the screen.
  place.x = std::clamp<LONG>(place.x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - size.cx));
  // On a screen 600 high, a note 40 high wanted at 590 moves up to 560. The inner max keeps the
  // upper bound from going below 0 for a note larger than the screen, which std::clamp does not
  // allow; such a note starts at 0.
  place.y = std::clamp<LONG>(place.y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - size.cy));
  const bool placed_by_owner = notify_tool(tip, t, TTN_SHOW) != 0;
  if ((s = state(tip)) == nullptr || s->shown != index) return;
  UINT flags = SWP_SHOWWINDOW | SWP_NOACTIVATE;
  // An owner that placed the note keeps its position, but the measured size still applies.
  if (placed_by_owner) flags |= SWP_NOMOVE;
  SetWindowPos(tip, HWND_TOPMOST, place.x, place.y, size.cx, size.cy, flags);
  InvalidateRect(tip, nullptr, TRUE);
  // Refreshing a note restarts its full auto-pop time. Tracked notes get no timer and stay until
  // they are popped.
  if (!(t.flags & TTF_TRACK)) SetTimer(tip, kPopTimer, s->autopop, nullptr);
}

// ---- The mouse ----

int tool_at(const TipState* s, HWND window, POINT p) {
  for (std::size_t i = 0; i < s->tools.size(); ++i) {
    const Tool& t = s->tools[i];
    if (t.flags & TTF_TRACK) continue;
    if (t.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(t.id) == window) return static_cast<int>(i);
    } else if (t.hwnd == window && PtInRect(&t.rect, p)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

LRESULT on_relay(HWND tip, const MSG* msg) {
  TipState* s = state(tip);
  if (msg == nullptr) return 0;
  if (msg->message != WM_MOUSEMOVE) {
    if (is_mouse_message(msg->message)) {
      // A click puts the note away until the mouse leaves the tool.
      KillTimer(tip, kShowTimer);
      s->suppressed = true;
      pop(tip);
    }
    return 0;
  }
  const int tool = tool_at(s, msg->hwnd, point_from_lparam(msg->lParam));
  // Moves within one tool end here, so the show delay counts from entering the tool, and a note
  // put away by a click stays away until `current` changes.
  if (tool == s->current) return 0;
  s->current = tool;
  s->suppressed = false;
  KillTimer(tip, kShowTimer);
  // Remembered before pop clears it: coming straight from a visible note uses the shorter reshow
  // delay. With a base of 500 that is 100 ms instead of 500.
  const bool showing = s->shown >= 0;
  if (showing) pop(tip);
  if ((s = state(tip)) == nullptr || tool < 0) return 0;
  const UINT delay = showing ? s->reshow : s->initial;
  if (delay == 0) {
    if (may_show(tip, s->tools[static_cast<std::size_t>(tool)])) show(tip, tool);
  } else {
    SetTimer(tip, kShowTimer, delay, nullptr);
  }
  return 0;
}

LRESULT on_timer(HWND tip, WPARAM id) {
  TipState* s = state(tip);
  // Timers repeat until killed, and both of these are meant to fire once.
  KillTimer(tip, id);
  if (id == kShowTimer) {
    if (s->current >= 0 && !s->suppressed && s->shown != s->current &&
        may_show(tip, s->tools[static_cast<std::size_t>(s->current)])) {
      show(tip, s->current);
    }
  } else if (id == kPopTimer) {
    // The mouse may still rest on the tool, so it is marked to keep the note from returning there.
    s->suppressed = true;
    pop(tip);
  }
  return 0;
}

// ---- Tools ----

LRESULT add_tool(HWND tip, LPARAM lparam) {
  TipState* s = state(tip);
  const TOOLINFO* ti = info_of(lparam);
  if (!ti) return FALSE;
  const int existing = find_tool(s, ti->hwnd, ti->uId);
  if (existing >= 0) {
    // Replacing in place keeps the order, so `current` and `shown` still point at the right tools.
    s->tools[static_cast<std::size_t>(existing)] = tool_from(*ti);
  } else {
    s->tools.push_back(tool_from(*ti));
  }
  if (ti->uFlags & TTF_SUBCLASS) watch(tool_window(tool_from(*ti)), tip);
  return TRUE;
}

// Removes one tool. The note is popped while the tool is still in the list, because pop reads it
// to notify the owner.
void forget_tool(HWND tip, int index) {
  TipState* s = state(tip);
  if (s->shown == index) pop(tip);
  if ((s = state(tip)) == nullptr) return;
  const Tool t = s->tools[static_cast<std::size_t>(index)];
  s->tools.erase(s->tools.begin() + index);
  // Tools behind the removed one move down by one. Removing index 1 turns a `current` of 3 into 2,
  // while a `current` of 1 becomes -1.
  for (int* i : {&s->current, &s->shown}) {
    if (*i == index) {
      *i = -1;
    } else if (*i > index) {
      --*i;
    }
  }
  if (t.flags & TTF_SUBCLASS) {
    // Several rectangles of one window can share the subclassing, so it ends only with the last of
    // them.
    bool still = false;
    for (const Tool& other : s->tools) {
      still |= (other.flags & TTF_SUBCLASS) && tool_window(other) == tool_window(t);
    }
    if (!still) unwatch(tool_window(t), tip);
  }
}

LRESULT del_tool(HWND tip, LPARAM lparam) {
  const TOOLINFO* ti = info_of(lparam);
  if (!ti) return 0;
  const int index = find_tool(state(tip), ti->hwnd, ti->uId);
  if (index >= 0) forget_tool(tip, index);
  return 0;
}

LRESULT get_tool_info(HWND tip, LPARAM lparam) {
  auto* ti = reinterpret_cast<TOOLINFO*>(lparam);
  if (!info_of(lparam)) return FALSE;
  const TipState* s = state(tip);
  const int index = find_tool(s, ti->hwnd, ti->uId);
  if (index < 0) return FALSE;
  fill_info(s->tools[static_cast<std::size_t>(index)], ti);
  return TRUE;
}

LRESULT set_tool_info(HWND tip, LPARAM lparam, bool text_only) {
  TipState* s = state(tip);
  const TOOLINFO* ti = info_of(lparam);
  if (!ti) return 0;
  const int index = find_tool(s, ti->hwnd, ti->uId);
  if (index < 0) return 0;
  Tool& t = s->tools[static_cast<std::size_t>(index)];
  if (text_only) {
    // A text update without an instance keeps the earlier one.
    if (ti->hinst) t.instance = ti->hinst;
    set_text(&t, *ti);
  } else {
    const bool watched_before = (t.flags & TTF_SUBCLASS) != 0;
    t = tool_from(*ti);
    if ((ti->uFlags & TTF_SUBCLASS) && !watched_before) watch(tool_window(t), tip);
  }
  if (s->shown == index) show(tip, index);  // the note shows the new text at once
  return 0;
}

LRESULT hit_test(HWND tip, LPARAM lparam) {
  auto* hit = reinterpret_cast<TTHITTESTINFO*>(lparam);
  if (!hit) return FALSE;
  const TipState* s = state(tip);
  const int index = tool_at(s, hit->hwnd, hit->pt);
  if (index < 0) return FALSE;
  // A caller that left the size at zero gets the full structure filled, lParam included.
  if (hit->ti.cbSize == 0) hit->ti.cbSize = sizeof(TOOLINFO);
  fill_info(s->tools[static_cast<std::size_t>(index)], &hit->ti);
  return TRUE;
}

LRESULT set_delay(HWND tip, WPARAM which, LPARAM time) {
  TipState* s = state(tip);
  // The time is the signed low word, so -1 restores the default. TTDT_AUTOMATIC with 400 gives 400
  // initial, 4000 auto-pop and 80 reshow.
  const int ms = static_cast<SHORT>(LOWORD(time));
  const UINT base = GetDoubleClickTime();
  switch (which) {
    case TTDT_AUTOMATIC: {
      const UINT initial = ms < 0 ? base : static_cast<UINT>(ms);
      s->initial = initial;
      s->autopop = initial * 10;
      s->reshow = initial / 5;
      break;
    }
    case TTDT_INITIAL:
      s->initial = ms < 0 ? base : static_cast<UINT>(ms);
      break;
    case TTDT_AUTOPOP:
      s->autopop = ms < 0 ? base * 10 : static_cast<UINT>(ms);
      break;
    case TTDT_RESHOW:
      s->reshow = ms < 0 ? base / 5 : static_cast<UINT>(ms);
      break;
    default:
      break;
  }
  return 0;
}

LRESULT get_delay(const TipState* s, WPARAM which) {
  switch (which) {
    case TTDT_INITIAL:
    case TTDT_AUTOMATIC:
      return s->initial;
    case TTDT_AUTOPOP:
      return s->autopop;
    case TTDT_RESHOW:
      return s->reshow;
    default:
      return 0;
  }
}

LRESULT track_activate(HWND tip, WPARAM on, LPARAM lparam) {
  TipState* s = state(tip);
  const TOOLINFO* ti = info_of(lparam);
  if (!ti) return 0;
  const int index = find_tool(s, ti->hwnd, ti->uId);
  if (index < 0) return 0;
  if (on) {
    // Copied because show keeps the pointer while it sends messages that may destroy the state.
    // The point is the last one given by TTM_TRACKPOSITION, or (0, 0) if there was none.
    const POINT at = s->track;
    show(tip, index, &at);
  } else if (s->shown == index) {
    pop(tip);
  }
  return 0;
}

// ---- Painting ----

void paint(HWND tip, WPARAM wparam) {
  ControlPaint p(tip, wparam);
  TipState* s = state(tip);
  if (!s) return;
  HDC dc = p.dc();
  RECT r = p.client();
  // CLR_INVALID is looked up at each painting, so the note follows changes of the system colours.
  if (s->background == CLR_INVALID) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
  } else {
    HBRUSH brush = CreateSolidBrush(s->background);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  SelectObject(dc, font_of(s));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, s->foreground == CLR_INVALID ? GetSysColor(COLOR_INFOTEXT) : s->foreground);
  InflateRect(&r, -(kPadding + 1), -(kPadding + 1));
  r.left += s->margin.left;
  r.top += s->margin.top;
  r.right -= s->margin.right;
  r.bottom -= s->margin.bottom;
  DrawText(dc, s->text.c_str(), static_cast<int>(s->text.size()), &r, text_format(tip));
}

LRESULT tooltip_dispatch(HWND tip, TipState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      const UINT base = GetDoubleClickTime();
      s->initial = base;
      s->autopop = base * 10;
      s->reshow = base / 5;
      // A tooltip is a borderless pop-up that shows only when it has something to say.
      const auto style = static_cast<DWORD>(GetWindowLong(tip, GWL_STYLE));
      SetWindowLong(
          tip, GWL_STYLE,
          static_cast<LONG>(style & ~(WS_VISIBLE | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)));
      return DefWindowProc(tip, message, wparam, lparam);
    }
    case WM_DESTROY:
      // Removing the tools one by one pops the note and takes this tooltip out of the shared watch
      // list, which outlives the window. Going from the end avoids shifting the rest.
      while (!s->tools.empty()) {
        forget_tool(tip, static_cast<int>(s->tools.size()) - 1);
        if ((s = state(tip)) == nullptr) return 0;
      }
      return 0;
    case WM_PAINT:
      paint(tip, wparam);
      return 0;
    case WM_ERASEBKGND:
      // paint fills the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_NCHITTEST:
      // Lets the mouse through to the window below, so a note under the pointer does not cut the
      // tool off from its mouse moves.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wparam);
      if (LOWORD(lparam)) InvalidateRect(tip, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_TIMER:
      return on_timer(tip, wparam);
    case TTM_ACTIVATE:
      s->active = wparam != 0;
      if (!s->active) {
        KillTimer(tip, kShowTimer);
        pop(tip);
      }
      return 0;
    case TTM_SETDELAYTIME:
      return set_delay(tip, wparam, lparam);
    case TTM_GETDELAYTIME:
      return get_delay(s, wparam);
    case TTM_ADDTOOL:
      return add_tool(tip, lparam);
    case TTM_DELTOOL:
      return del_tool(tip, lparam);
    case TTM_NEWTOOLRECT: {
      const TOOLINFO* ti = info_of(lparam);
      const int index = ti ? find_tool(s, ti->hwnd, ti->uId) : -1;
      // Only later hit tests use the new rectangle; a note already showing stays where it is.
      if (index >= 0) s->tools[static_cast<std::size_t>(index)].rect = ti->rect;
      return 0;
    }
    case TTM_RELAYEVENT:
      return on_relay(tip, reinterpret_cast<const MSG*>(lparam));
    case TTM_GETTOOLINFO:
      return get_tool_info(tip, lparam);
    case TTM_SETTOOLINFO:
      return set_tool_info(tip, lparam, false);
    case TTM_UPDATETIPTEXT:
      return set_tool_info(tip, lparam, true);
    case TTM_GETTEXT: {
      auto* ti = reinterpret_cast<TOOLINFO*>(lparam);
      const int index = info_of(lparam) ? find_tool(s, ti->hwnd, ti->uId) : -1;
      if (index < 0 || ti->lpszText == nullptr) return 0;
      const std::string text = text_of(tip, index);
      std::memcpy(ti->lpszText, text.c_str(), text.size() + 1);
      return 0;
    }
    case TTM_HITTEST:
      return hit_test(tip, lparam);
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(s->tools.size());
    case TTM_ENUMTOOLS: {
      auto* ti = reinterpret_cast<TOOLINFO*>(lparam);
      if (wparam >= s->tools.size() || !info_of(lparam)) return FALSE;
      fill_info(s->tools[wparam], ti);
      return TRUE;
    }
    case TTM_GETCURRENTTOOL: {
      // Reports the tool whose note shows, not the one under the mouse.
      if (s->shown < 0) return FALSE;
      if (info_of(lparam))
        fill_info(s->tools[static_cast<std::size_t>(s->shown)],
                  reinterpret_cast<TOOLINFO*>(lparam));
      return TRUE;
    }
    case TTM_TRACKACTIVATE:
      return track_activate(tip, wparam, lparam);
    case TTM_TRACKPOSITION:
      s->track = POINT{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
      if (s->shown >= 0 && (s->tools[static_cast<std::size_t>(s->shown)].flags & TTF_TRACK)) {
        SetWindowPos(tip, HWND_TOPMOST, s->track.x, s->track.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
      }
      return 0;
    case TTM_SETTIPBKCOLOR:
      s->background = static_cast<COLORREF>(wparam);
      InvalidateRect(tip, nullptr, TRUE);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      s->foreground = static_cast<COLORREF>(wparam);
      InvalidateRect(tip, nullptr, TRUE);
      return 0;
    case TTM_GETTIPBKCOLOR:
      return s->background == CLR_INVALID ? GetSysColor(COLOR_INFOBK) : s->background;
    case TTM_GETTIPTEXTCOLOR:
      return s->foreground == CLR_INVALID ? GetSysColor(COLOR_INFOTEXT) : s->foreground;
    case TTM_SETMAXTIPWIDTH: {
      const int old = s->max_width;
      // Takes effect the next time show measures the note; a visible one keeps its size.
      s->max_width = static_cast<int>(lparam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return s->max_width;
    case TTM_SETMARGIN:
      if (lparam) s->margin = *reinterpret_cast<const RECT*>(lparam);
      return 0;
    case TTM_GETMARGIN:
      if (lparam) *reinterpret_cast<RECT*>(lparam) = s->margin;
      return 0;
    case TTM_POP:
      pop(tip);
      return 0;
    case TTM_UPDATE:
      if (s->shown >= 0) show(tip, s->shown);
      return 0;
    case TTM_WINDOWFROMPOINT:
      return reinterpret_cast<LRESULT>(
          lparam ? WindowFromPoint(*reinterpret_cast<const POINT*>(lparam)) : nullptr);
    default:
      return DefWindowProc(tip, message, wparam, lparam);
  }
}

}  // namespace

// Must run before a window of this class is created, since creation finds the class by its name.
ATOM register_tooltip_class() {
  return control_register(TOOLTIPS_CLASS, control_proc<TipState, tooltip_dispatch>,
                          CS_SAVEBITS | CS_DBLCLKS, IDC_ARROW);
}

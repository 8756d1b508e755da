// Windows: the handle table, creation, destruction, the window tree, extra bytes and text.
// Position, size, z-order and show states are in window_pos.cpp; DefWindowProc in
// def_window_proc.cpp.
#include "platform/win/window.h"

#include <strings.h>

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "platform/win/drag_drop.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"
#include "platform/win/process.h"
#include "platform/win/rect.h"
#include "platform/win/system_metrics.h"
#include "platform/win/timer.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

// ---- Handle table ----
//
// A handle is (generation << 16) | slot. A slot's generation changes each time it is reused, so a
// stale handle never reaches a newer window; values stay below 2^32 like the system's.

struct Slot {
  // Held by pointer, so a Window stays at its address when the table grows; a Window* goes bad
  // only when its window is freed.
  std::unique_ptr<Window> window;
  std::uint16_t generation = 0;
};

std::vector<Slot>& slots() {
  static std::vector<Slot> table(1);  // slot 0 is never used: no handle is null
  return table;
}
std::vector<std::uint32_t>& free_slots() {
  static std::vector<std::uint32_t> list;
  return list;
}
constexpr std::uint32_t kMaxSlots = 0xFFFF;

HWND handle_of(std::uint32_t slot, std::uint16_t generation) {
  // Slot 5 in its second generation gives 0x20005.
  return reinterpret_cast<HWND>(
      static_cast<std::uintptr_t>((std::uint32_t{generation} << 16) | slot));
}

HWND table_add(std::unique_ptr<Window> w) {
  auto& table = slots();
  std::uint32_t slot;
  if (!free_slots().empty()) {
    slot = free_slots().back();
    free_slots().pop_back();
  } else {
    // The slot must fit the handle's low 16 bits, so 0xFFFF is the last one given out.
    if (table.size() > kMaxSlots) return nullptr;
    slot = static_cast<std::uint32_t>(table.size());
    table.emplace_back();
  }
  Slot& s = table[slot];
  // Generation 0 is skipped when the counter wraps; it marks a slot that has not been used yet.
  if (++s.generation == 0) s.generation = 1;
  const HWND handle = handle_of(slot, s.generation);
  w->handle = handle;
  s.window = std::move(w);
  return handle;
}

// The handle must be live, since nothing is checked here. The slot keeps its generation: until it
// is reused window_get finds an empty pointer, and afterwards a different generation.
void table_remove(HWND handle) {
  const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
  const std::uint32_t slot = value & 0xFFFF;
  slots()[slot].window.reset();
  free_slots().push_back(slot);
}

// ---- The desktop ----

LRESULT desktop_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
      return 0;  // the desktop is never closed
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

HWND desktop_handle = nullptr;

// The desktop is put together by hand and gets no creation messages. Its parent stays unset, which
// is what ends the upward walks through the tree and keeps window_is_top_level false for it.
void ensure_desktop() {
  if (desktop_handle != nullptr) return;
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = desktop_proc;
  wc.lpszClassName = "#32769";
  register_system_class(wc);
  auto w = std::make_unique<Window>();
  w->cls = class_find("#32769", nullptr);
  w->cls->window_count++;
  w->proc = w->cls->proc;
  w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  const int width = display().screen_width();
  const int height = display().screen_height();
  w->rect = RECT{0, 0, width, height};
  w->client = w->rect;
  desktop_handle = table_add(std::move(w));
}

// ---- Exceptions during teardown ----

// Runs the steps of a teardown, keeping the first exception a window procedure throws so that
// the teardown completes before it is rethrown.
class HeldException {
 public:
  template <typename Step>
  void run(Step&& step) {
    try {
      step();
    } catch (...) {
      if (!first_) first_ = std::current_exception();
    }
  }
  void rethrow() {
    // The exchange empties first_, so a second call does nothing. Exceptions after the first are
    // dropped.
    if (first_) std::rethrow_exception(std::exchange(first_, nullptr));
  }

 private:
  std::exception_ptr first_;
};

void unlink_child(Window* parent, HWND child) {
  if (parent == nullptr) return;
  auto& list = parent->children;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == child) {
      list.erase(it);
      return;
    }
  }
}

// Windows a top-level window owns directly.
std::vector<HWND> owned_windows(HWND owner) {
  std::vector<HWND> owned;
  for (HWND h : window_top_levels()) {
    Window* w = window_get(h);
    if (w && w->owner == owner) owned.push_back(h);
  }
  return owned;
}

// WM_DESTROY goes to the window before its children, the reverse of the order for WM_NCDESTROY.
// Nothing is freed here; free_window does that in a second pass.
void send_destroy(HWND window, HeldException& held) {
  held.run([&] { window_call(window, WM_DESTROY, 0, 0); });
  Window* w = window_get(window);
  if (!w) return;
  // A copy, because a handler may add or remove children while the loop runs.
  const std::vector<HWND> children = w->children;
  for (HWND child : children) {
    Window* c = window_get(child);
    if (!c) continue;
    // With the flag set, a handler that calls DestroyWindow on this child gets TRUE at once and
    // does not start a second teardown.
    c->destroying = true;
    send_destroy(child, held);
  }
}

void free_window(HWND window, HeldException& held);

void free_children(HWND window, HeldException& held) {
  for (;;) {
    // Looks the window up afresh each round and takes the front child until none is left, so
    // children added by a handler are caught too. The loop ends only because each round removes an
    // entry.
    Window* w = window_get(window);
    if (!w || w->children.empty()) return;
    const HWND child = w->children.front();
    Window* c = window_get(child);
    if (!c) {
      w->children.erase(w->children.begin());
      continue;
    }
    c->destroying = true;
    free_window(child, held);  // unlinks the child from w
  }
}

// WM_NCDESTROY children first, then the window is freed.
void free_window(HWND window, HeldException& held) {
  // Children go first, so a parent's WM_NCDESTROY finds its child windows already freed.
  free_children(window, held);
  if (!window_get(window)) return;
  held.run([&] { window_call(window, WM_NCDESTROY, 0, 0); });
  free_children(window, held);  // any made during WM_NCDESTROY go with it
  Window* w = window_get(window);
  if (!w) return;
  // The handle is still valid while the other parts of the window system drop what they hold for
  // it; table_remove must therefore stay last.
  queue_forget_window(window);
  timer_forget_window(window);
  caret_forget_window(window);
  clipboard_forget_window(window);
  drop_target_forget_window(window);
  focus_forget_window(window);
  paint_forget_window(w);
  // A window's menu bar goes with it.
  if (window_is_top_level(w) && w->menu != nullptr) {
    const HMENU menu = w->menu;
    // Cleared first, so that the window no longer points to a menu that is going away.
    w->menu = nullptr;
    menu_bar_window_destroyed(menu);
  }
  if (window_is_top_level(w)) display().window_destroy(window);
  unlink_child(window_get(w->parent), window);
  w->cls->window_count--;
  table_remove(window);
}

// With held null, as during creation, an exception from an ancestor goes straight to the caller;
// during destruction it is held so that the teardown goes on.
void notify_parent(HWND window, UINT event, HeldException* held) {
  Window* w = window_get(window);
  if (!w || !(w->style & WS_CHILD) || (w->ex_style & WS_EX_NOPARENTNOTIFY)) return;
  // The event is in the low word and the child's id in the high word; ancestors further up get the
  // same values, not those of the window in between.
  const WPARAM wparam = MAKEWPARAM(static_cast<int>(event), static_cast<int>(w->id));
  const LPARAM lparam = reinterpret_cast<LPARAM>(window);
  // Each ancestor hears of it until one that is not itself a child or asked not to be told.
  HWND h = w->parent;
  while (Window* p = window_get(h)) {
    if (p == window_desktop()) break;
    if (held) {
      held->run([&] { window_call(h, WM_PARENTNOTIFY, wparam, lparam); });
    } else {
      window_call(h, WM_PARENTNOTIFY, wparam, lparam);
    }
    // The ancestor's handler may have destroyed it, so it is looked up again before its style and
    // parent are read.
    p = window_get(h);
    if (!p || !(p->style & WS_CHILD) || (p->ex_style & WS_EX_NOPARENTNOTIFY)) break;
    h = p->parent;
  }
}

// Default placement of overlapped windows made with CW_USEDEFAULT: staggered down the screen.
int default_position_count = 0;

void apply_default_position(CREATESTRUCT& cs) {
  const bool overlapped = !(cs.style & (WS_POPUP | WS_CHILD));
  const int screen_w = GetSystemMetrics(SM_CXSCREEN);
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  if (cs.x == CW_USEDEFAULT) {
    if (overlapped) {
      const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
      // With a caption of 20 and a frame of 4 the windows start at 0, 24, 48 and so on to 168; the
      // ninth starts at 0 again. A default x also replaces y, and a default width below also
      // replaces the height.
      const int n = default_position_count++ % 8;
      cs.x = step * n;
      cs.y = step * n;
    } else {
      cs.x = 0;
      cs.y = 0;
    }
  }
  if (cs.cx == CW_USEDEFAULT) {
    if (overlapped) {
      cs.cx = screen_w * 3 / 4;
      cs.cy = screen_h * 3 / 4;
    } else {
      cs.cx = 0;
      cs.cy = 0;
    }
  }
}

// WM_GETMINMAXINFO limits the size of windows that have a sizing frame or are overlapped.
void apply_min_max(HWND window, CREATESTRUCT& cs) {
  // Applies to windows with a sizing frame, and to those that are neither pop-up nor child.
  if (!((cs.style & WS_THICKFRAME) || !(cs.style & (WS_POPUP | WS_CHILD)))) return;
  MINMAXINFO info = window_min_max_info(window);
  window_call(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  if (cs.cx > info.ptMaxTrackSize.x) cs.cx = info.ptMaxTrackSize.x;
  if (cs.cy > info.ptMaxTrackSize.y) cs.cy = info.ptMaxTrackSize.y;
  // The minimum is applied after the maximum, so it wins if a handler sets the two in conflict.
  if (cs.cx < info.ptMinTrackSize.x) cs.cx = info.ptMinTrackSize.x;
  if (cs.cy < info.ptMinTrackSize.y) cs.cy = info.ptMinTrackSize.y;
}

// The creation messages in order. `created` tells whether WM_NCCREATE accepted the window (its
// teardown then also gets WM_DESTROY).
bool run_creation(HWND handle, CREATESTRUCT& cs, DWORD requested_style, bool* created) {
  Window* w = window_get(handle);
  apply_min_max(handle, cs);
  // From here on each message may destroy the window, so w is fetched again before every further
  // use, and a window that is gone counts as a failed creation.
  if (!(w = window_get(handle))) return false;
  if (cs.cx < 0) cs.cx = 0;
  if (cs.cy < 0) cs.cy = 0;
  // For x 10, y 20, width 300 and height 200 this is {10, 20, 310, 220}. Later changes to cs by a
  // window procedure do not reach it.
  w->rect = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
  w->client = w->rect;
  w->normal_rect = w->rect;

  if (!window_call(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return false;
  *created = true;
  if (!(w = window_get(handle))) return false;

  // With wParam FALSE the message carries a single RECT: the window rectangle goes in, and the
  // procedure shrinks it in place to the client area.
  RECT client = w->rect;
  window_call(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  if (!(w = window_get(handle))) return false;
  w->client = client;

  if (window_call(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return false;
  if (!(w = window_get(handle))) return false;

  if (!w->size_sent) {
    // Set before the calls, so that code run from within WM_SIZE already sees the first size as
    // sent.
    w->size_sent = true;
    const int cw = w->client.right - w->client.left;
    const int ch = w->client.bottom - w->client.top;
    window_call(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
    if (!(w = window_get(handle))) return false;
    window_call(handle, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
    if (!(w = window_get(handle))) return false;
  }
  notify_parent(handle, WM_CREATE, nullptr);
  if (!(w = window_get(handle))) return false;

  // Minimize wins when both states are asked for.
  if (requested_style & WS_MINIMIZE) {
    ShowWindow(handle, SW_MINIMIZE);
  } else if (requested_style & WS_MAXIMIZE) {
    ShowWindow(handle, (requested_style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
  }
  if (!window_get(handle)) return false;
  if (requested_style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return window_get(handle) != nullptr;
}

void destroy_unfinished(HWND handle, bool created, HeldException& held) {
  Window* w = window_get(handle);
  if (!w) return;
  w->destroying = true;
  held.run([&] { focus_window_leaving(handle); });
  // A window that refused WM_NCCREATE skips this pass and gets only the WM_NCDESTROY that
  // free_window sends.
  if (created) send_destroy(handle, held);
  free_window(handle, held);
}

}  // namespace

// ---- Lookups shared by the window system ----

Window* window_get(HWND window) {
  // Takes any value, including null and stale handles, and answers null for those that name no
  // live window. Values above 32 bits are refused rather than cut down to a handle that might
  // exist.
  const auto value = reinterpret_cast<std::uintptr_t>(window);
  if (value == 0 || value > 0xFFFFFFFFu) return nullptr;
  const std::uint32_t slot = value & 0xFFFF;
  const auto generation = static_cast<std::uint16_t>(value >> 16);
  auto& table = slots();
  if (slot >= table.size() || table[slot].generation != generation) return nullptr;
  return table[slot].window.get();
}

Window* window_desktop() {
  ensure_desktop();
  return window_get(desktop_handle);
}

bool window_is_top_level(const Window* w) {
  // The null test matters before the desktop exists, when desktop_handle is null as well, and for
  // the desktop itself.
  return w != nullptr && w->parent != nullptr && w->parent == desktop_handle;
}

HWND window_top_level(HWND window) {
  Window* w = window_get(window);
  while (w != nullptr && !window_is_top_level(w)) w = window_get(w->parent);
  return w ? w->handle : nullptr;
}

// Returns a copy, so callers can go through it while windows are created and destroyed, provided
// they check each handle.
std::vector<HWND> window_top_levels() { return window_desktop()->children; }

bool window_really_visible(const Window* w) {
  // The window and all its ancestors must have WS_VISIBLE, and the walk has to arrive at the
  // desktop.
  for (; w != nullptr; w = window_get(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (w->handle == desktop_handle) return true;
  }
  return false;
}

bool window_really_enabled(const Window* w) {
  for (; w != nullptr && w->handle != desktop_handle; w = window_get(w->parent)) {
    if (w->style & WS_DISABLED) return false;
    // The walk ends at the first window that is not a child: a disabled owner does not disable the
    // windows it owns.
    if (!(w->style & WS_CHILD)) break;
  }
  return w != nullptr;
}

LRESULT window_call(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = window_get(window);
  // A dead handle answers 0, which run_creation takes as a refusal when it comes from WM_NCCREATE.
  if (!w) return 0;
  return w->proc(window, message, wparam, lparam);
}

// ---- Creation and destruction ----

HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* param) {
  ensure_desktop();
  WindowClass* cls = class_find(class_name, instance);
  if (cls == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Window* parent_window = nullptr;
  // HWND_MESSAGE is not looked up: such a window is placed under the desktop without an owner, and
  // together with WS_CHILD it is refused below.
  if (parent != nullptr && parent != HWND_MESSAGE) {
    parent_window = window_get(parent);
    if (!parent_window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  if ((style & WS_CHILD) && parent_window == nullptr) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }

  auto w = std::make_unique<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->ex_style = ex_style;
  w->instance = instance;
  w->extra.assign(static_cast<std::size_t>(cls->wnd_extra), 0);
  // The window is made invisible and in its normal state while it is created; ShowWindow gives
  // it the requested state at the end, as it does for any later change.
  const DWORD requested_style = style;
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child the menu argument carries its control id, not a menu.
    w->id = reinterpret_cast<std::uintptr_t>(menu);
  } else {
    w->parent = desktop_handle;
    // The owner is always a top-level window: if a child is given as the parent, the top-level
    // window above it is taken.
    w->owner = parent_window ? window_top_level(parent) : nullptr;
    // Without a menu of its own a window takes its class's menu.
    if (menu == nullptr && cls->menu_name != nullptr)
      menu = LoadMenu(cls->instance, cls->menu_name);
    w->menu = menu;
    // Overlapped windows always have a caption and never overlap their siblings' drawing.
    if (!(style & WS_POPUP)) w->style |= WS_CAPTION | WS_CLIPSIBLINGS;
  }
  CREATESTRUCT cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  // Taken from w->style, so the procedures see the added caption bits and not the visible,
  // minimized or maximized bits held back above.
  cs.style = static_cast<LONG>(w->style);
  cs.lpszName = window_name;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  apply_default_position(cs);

  // The window goes into the table before any message is sent, since window_call finds its
  // procedure through the handle.
  const HWND handle = table_add(std::move(w));
  if (handle == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Counted only once the window has a handle; free_window takes the count back.
  cls->window_count++;
  // Children go to the bottom of their siblings (so that the first created comes first, as
  // dialog controls expect); top-level windows to the top.
  if (style & WS_CHILD) {
    window_get(parent)->children.push_back(handle);
  } else {
    window_insert_top_level(handle);
  }

  bool ok = false;
  bool created = false;
  try {
    ok = run_creation(handle, cs, requested_style, &created);
  } catch (...) {
    HeldException held;
    destroy_unfinished(handle, created, held);
    // The exception that stopped the creation goes on to the caller; those thrown during this
    // teardown stay in held and are dropped.
    throw;
  }
  if (!ok) {
    HeldException held;
    destroy_unfinished(handle, created, held);
    held.rethrow();
    return nullptr;
  }
  return handle;
}

BOOL DestroyWindow(HWND window) {
  Window* w = window_get(window);
  if (!w || window == desktop_handle) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A nested call, for instance from a WM_DESTROY handler, reports success and leaves the work to
  // the teardown already running.
  if (w->destroying) return TRUE;
  w->destroying = true;
  HeldException held;

  // Parents hear of it while the window is still whole. After this and the later steps the window
  // is looked up again, since a handler may have got rid of it.
  notify_parent(window, WM_DESTROY, &held);
  if (!(w = window_get(window))) return TRUE;

  held.run([&] {
    if (w->style & WS_VISIBLE) {
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    }
  });
  // The focus is dealt with before WM_DESTROY, while the window and its tree are still there.
  held.run([&] { focus_window_leaving(window); });
  if (!(w = window_get(window))) return TRUE;

  if (window_is_top_level(w)) {
    // Each owned window goes through a complete DestroyWindow of its own before its owner gets
    // WM_DESTROY; what it throws is held here.
    for (HWND owned : owned_windows(window)) {
      held.run([&] { DestroyWindow(owned); });
    }
  }
  if (!window_get(window)) return TRUE;

  send_destroy(window, held);
  free_window(window, held);
  held.rethrow();
  return TRUE;
}

// ---- The tree ----

BOOL IsWindow(HWND window) { return window_get(window) != nullptr ? TRUE : FALSE; }

BOOL IsChild(HWND parent, HWND window) {
  Window* w = window_get(window);
  // Follows parents only as long as the window is a child, so a top-level window is not reported
  // as a child of the desktop.
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = window_get(w->parent);
  }
  return FALSE;
}

HWND GetDesktopWindow() {
  ensure_desktop();
  return desktop_handle;
}

HWND GetParent(HWND window) {
  Window* w = window_get(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  // An overlapped window answers null even if it has an owner; GetWindow with GW_OWNER gives that.
  return nullptr;
}

HWND SetParent(HWND child, HWND new_parent) {
  Window* w = window_get(child);
  if (!w || child == desktop_handle) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (new_parent == nullptr) new_parent = desktop_handle;
  Window* p = window_get(new_parent);
  if (!p) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A window cannot become its own descendant.
  for (Window* a = p; a != nullptr; a = window_get(a->parent)) {
    if (a == w) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  const HWND old_parent = w->parent;
  const bool was_visible = (w->style & WS_VISIBLE) != 0;
  if (was_visible) ShowWindow(child, SW_HIDE);
  // Hiding runs window procedures, so both windows are looked up again.
  if (!(w = window_get(child)) || !(p = window_get(new_parent))) return nullptr;
  // Keep the window's place on the screen relative to its new parent's client area.
  const POINT old_origin = window_client_origin(window_get(old_parent));
  const POINT new_origin = window_client_origin(p);
  // With the old client origin at 100 and the new one at 30, dx is 70: a window at 10 moves to 80
  // and stays at 110 on the screen.
  const int dx = old_origin.x - new_origin.x;
  const int dy = old_origin.y - new_origin.y;
  const bool was_top_level = window_is_top_level(w);
  unlink_child(window_get(old_parent), child);
  if (was_top_level) display().window_destroy(child);
  w->parent = new_parent;
  OffsetRect(&w->rect, dx, dy);
  OffsetRect(&w->client, dx, dy);
  OffsetRect(&w->normal_rect, dx, dy);
  if (new_parent == desktop_handle) {
    window_insert_top_level(child);
  } else {
    // The front of the list is the top of the z-order, so the window comes above its new siblings.
    p->children.insert(p->children.begin(), child);
  }
  paint_forget_window(w);  // the old surface no longer fits
  if (was_visible) ShowWindow(child, SW_SHOWNA);
  // Null is also the answer after a successful move away from the desktop, so it does not by
  // itself mean failure.
  return old_parent == desktop_handle ? nullptr : old_parent;
}

HWND GetAncestor(HWND window, UINT flags) {
  Window* w = window_get(window);
  if (!w || window == desktop_handle) return nullptr;
  switch (flags) {
    case GA_PARENT:
      // Gives the desktop for a top-level window, where GetParent gives the owner or null.
      return w->parent;
    case GA_ROOT:
      return window_top_level(window);
    case GA_ROOTOWNER: {
      HWND h = window_top_level(window);
      // Climbs from owner to owner: for a dialog owned by a dialog owned by a frame, the result is
      // the frame.
      for (Window* t = window_get(h); t && t->owner; t = window_get(t->owner)) h = t->owner;
      return h;
    }
    default:
      return nullptr;
  }
}

HWND GetWindow(HWND window, UINT relation) {
  Window* w = window_get(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return window_is_top_level(w) ? w->owner : nullptr;
  if (relation == GW_ENABLEDPOPUP) {
    for (HWND h : window_top_levels()) {
      Window* t = window_get(h);
      if (t && t->owner == window && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) {
        return h;
      }
    }
    return nullptr;
  }
  Window* p = window_get(w->parent);
  if (!p) return nullptr;
  // Siblings are ordered from the top of the z-order down, so GW_HWNDPREV is the window just above
  // and GW_HWNDNEXT the one just below.
  const auto& list = p->children;
  std::size_t i = 0;
  while (i < list.size() && list[i] != window) ++i;
  switch (relation) {
    case GW_HWNDFIRST:
      return list.front();
    case GW_HWNDLAST:
      return list.back();
    case GW_HWNDNEXT:
      return i + 1 < list.size() ? list[i + 1] : nullptr;
    case GW_HWNDPREV:
      return (i > 0 && i < list.size()) ? list[i - 1] : nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetTopWindow(HWND window) {
  if (window == nullptr) window = GetDesktopWindow();
  return GetWindow(window, GW_CHILD);
}

namespace {

// The children of a window as they are now; the callback may change the tree, so each handle is
// checked before it is used.
bool enum_children(HWND parent, WNDENUMPROC callback, LPARAM lparam) {
  Window* p = window_get(parent);
  if (!p) return true;
  const std::vector<HWND> children = p->children;
  for (HWND child : children) {
    if (!window_get(child)) continue;
    // Depth first: a child is reported before its own children, and one false answer ends the
    // whole walk.
    if (!callback(child, lparam)) return false;
    if (!enum_children(child, callback, lparam)) return false;
  }
  return true;
}

bool text_matches(const Window* w, LPCSTR class_name, LPCSTR window_name) {
  if (class_name != nullptr) {
    // A class may be named by its atom in place of a string; the pointer then holds a small number
    // and must not be read as text.
    if (IS_INTRESOURCE(class_name)) {
      if (w->cls->atom != static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(class_name))) {
        return false;
      }
    } else if (strcasecmp(w->cls->name.c_str(), class_name) != 0) {
      return false;
    }
  }
  // Compares the stored text directly and sends no WM_GETTEXT; a null name or class matches every
  // window.
  return window_name == nullptr || w->text == window_name;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lparam) {
  if (callback == nullptr) return FALSE;
  if (parent == nullptr) parent = GetDesktopWindow();
  return enum_children(parent, callback, lparam) ? TRUE : FALSE;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lparam) {
  if (callback == nullptr) return FALSE;
  for (HWND h : window_top_levels()) {
    if (window_get(h) && !callback(h, lparam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC callback, LPARAM lparam) {
  // The window system runs on one thread as far as this call goes: any other thread id has no
  // windows.
  if (thread_id != GetCurrentThreadId()) return FALSE;
  return EnumWindows(callback, lparam);
}

HWND FindWindowEx(HWND parent, HWND child_after, LPCSTR class_name, LPCSTR window_name) {
  Window* p = window_get(parent == nullptr ? GetDesktopWindow() : parent);
  if (!p) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const auto& list = p->children;
  std::size_t i = 0;
  if (child_after != nullptr) {
    while (i < list.size() && list[i] != child_after) ++i;
    // Starts behind child_after. If that is not among the children, i is already past the end and
    // the search finds nothing.
    ++i;
  }
  for (; i < list.size(); ++i) {
    Window* w = window_get(list[i]);
    if (w && text_matches(w, class_name, window_name)) return list[i];
  }
  return nullptr;
}

HWND FindWindow(LPCSTR class_name, LPCSTR window_name) {
  return FindWindowEx(nullptr, nullptr, class_name, window_name);
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* process_id) {
  if (!window_get(window)) {
    if (process_id) *process_id = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (process_id) *process_id = GetCurrentProcessId();
  return GetCurrentThreadId();
}

// ---- Extra bytes and attributes ----

bool extra_in_range(const std::vector<unsigned char>& bytes, int index, int size) {
  // With 8 extra bytes, index 4 is good for a LONG but not for a LONG_PTR. The index need not be
  // aligned, since the bytes are moved with memcpy.
  if (index < 0 || index + size > static_cast<int>(bytes.size())) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  return true;
}

std::uint64_t extra_read(const std::vector<unsigned char>& bytes, int index, int size) {
  // Starting from zero leaves the upper bytes clear for short reads; the callers' casts to LONG or
  // WORD give the value its type.
  std::uint64_t v = 0;  // the host is little-endian, as the stored values are
  std::memcpy(&v, bytes.data() + index, static_cast<std::size_t>(size));
  return v;
}

std::uint64_t extra_exchange(std::vector<unsigned char>& bytes, int index, int size,
                             std::uint64_t value) {
  const std::uint64_t old = extra_read(bytes, index, size);
  std::memcpy(bytes.data() + index, &value, static_cast<std::size_t>(size));
  return old;
}

namespace {

Window* checked(HWND window) {
  Window* w = window_get(window);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

bool is_pointer_attribute(int index) {
  return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT;
}

// Styles changed through SetWindowLong are announced before and after; the frame is not
// recomputed until SetWindowPos with SWP_FRAMECHANGED, as callers expect.
LONG_PTR set_style(HWND window, int index, DWORD value) {
  STYLESTRUCT change{};
  Window* w = window_get(window);
  change.styleOld = index == GWL_STYLE ? w->style : w->ex_style;
  // The window may edit styleNew during WM_STYLECHANGING, and what it leaves there is what gets
  // stored.
  change.styleNew = value;
  window_call(window, WM_STYLECHANGING, static_cast<WPARAM>(index),
              reinterpret_cast<LPARAM>(&change));
  if (!(w = window_get(window))) return 0;
  // Read again, since the handler may itself have changed the style in the meantime.
  const DWORD old = index == GWL_STYLE ? w->style : w->ex_style;
  if (index == GWL_STYLE) {
    w->style = change.styleNew;
  } else {
    w->ex_style = change.styleNew;
  }
  change.styleOld = old;
  window_call(window, WM_STYLECHANGED, static_cast<WPARAM>(index),
              reinterpret_cast<LPARAM>(&change));
  return static_cast<LONG_PTR>(static_cast<LONG>(old));
}

}  // namespace

LONG_PTR GetWindowLongPtr(HWND window, int index) {
  Window* w = checked(window);
  if (!w) return 0;
  if (index >= 0) {
    return extra_in_range(w->extra, index, sizeof(LONG_PTR))
               ? static_cast<LONG_PTR>(extra_read(w->extra, index, sizeof(LONG_PTR)))
               : 0;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID:
      return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE:
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->ex_style);
    case GWLP_USERDATA:
      return w->user_data;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
  Window* w = checked(window);
  if (!w) return 0;
  if (index >= 0) {
    if (!extra_in_range(w->extra, index, sizeof(LONG_PTR))) return 0;
    return static_cast<LONG_PTR>(
        extra_exchange(w->extra, index, sizeof(LONG_PTR), static_cast<std::uint64_t>(value)));
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      // A null procedure is refused, because window_call calls w->proc without a test.
      if (value == 0) break;
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      // Changes a top-level window's owner (a child's parent is changed with SetParent).
      if (w->style & WS_CHILD) break;
      old = reinterpret_cast<LONG_PTR>(w->owner);
      // As at creation, a child given as the owner is replaced by its top-level window.
      w->owner = value ? window_top_level(reinterpret_cast<HWND>(value)) : nullptr;
      return old;
    case GWLP_ID:
      old = static_cast<LONG_PTR>(w->id);
      w->id = static_cast<std::uintptr_t>(value);
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE:
      return set_style(window, index, static_cast<DWORD>(value));
    case GWLP_USERDATA:
      old = w->user_data;
      w->user_data = value;
      return old;
    default:
      break;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG GetWindowLong(HWND window, int index) {
  Window* w = checked(window);
  if (!w) return 0;
  if (index >= 0) {
    return extra_in_range(w->extra, index, 4) ? static_cast<LONG>(extra_read(w->extra, index, 4))
                                              : 0;
  }
  // These hold 64-bit pointers or handles, which a LONG would cut in half, so only the Ptr calls
  // serve them.
  if (is_pointer_attribute(index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<LONG>(GetWindowLongPtr(window, index));
}

LONG SetWindowLong(HWND window, int index, LONG value) {
  Window* w = checked(window);
  if (!w) return 0;
  if (index >= 0) {
    if (!extra_in_range(w->extra, index, 4)) return 0;
    return static_cast<LONG>(extra_exchange(w->extra, index, 4, static_cast<std::uint32_t>(value)));
  }
  if (is_pointer_attribute(index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    // The cast through DWORD keeps a style with its top bit set, such as WS_POPUP, from being
    // sign-extended.
    return static_cast<LONG>(SetWindowLongPtr(window, index, static_cast<DWORD>(value)));
  }
  return static_cast<LONG>(SetWindowLongPtr(window, index, value));
}

WORD GetWindowWord(HWND window, int index) {
  Window* w = checked(window);
  if (!w) return 0;
  return extra_in_range(w->extra, index, 2) ? static_cast<WORD>(extra_read(w->extra, index, 2)) : 0;
}

WORD SetWindowWord(HWND window, int index, WORD value) {
  Window* w = checked(window);
  if (!w || !extra_in_range(w->extra, index, 2)) return 0;
  return static_cast<WORD>(extra_exchange(w->extra, index, 2, value));
}

int GetDlgCtrlID(HWND window) {
  Window* w = checked(window);
  if (!w || !(w->style & WS_CHILD)) return 0;
  return static_cast<int>(w->id);
}

HWND GetDlgItem(HWND parent, int id) {
  Window* p = checked(parent);
  if (!p) return nullptr;
  // Looks at direct children only; if two share an id, the one higher in the z-order is found.
  for (HWND child : p->children) {
    Window* c = window_get(child);
    if (c && static_cast<int>(c->id) == id) return child;
  }
  return nullptr;
}

LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (proc == nullptr) return 0;
  return proc(window, message, wparam, lparam);
}

// ---- Text ----

BOOL SetWindowText(HWND window, LPCSTR text) {
  if (!checked(window)) return FALSE;
  // Sent as a message, so a control or a subclass can handle the text in its own way.
  return window_call(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Emptied first, so the caller has a valid string even if the window is gone or copies nothing.
  buffer[0] = '\0';
  if (!checked(window)) return 0;
  return static_cast<int>(
      window_call(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window) {
  if (!checked(window)) return 0;
  return static_cast<int>(window_call(window, WM_GETTEXTLENGTH, 0, 0));
}

void window_system_reset() {
  // Handlers may create new windows while others are destroyed, so the sweep is repeated, but at
  // most eight times in case they never stop.
  for (int round = 0; round < 8 && !window_top_levels().empty(); ++round) {
    for (HWND h : window_top_levels()) {
      // An owner takes its owned windows with it, so a handle in this copy may already be dead.
      if (window_get(h)) DestroyWindow(h);
    }
  }
  // These come after the windows, whose teardown still uses the queue, timers, focus and
  // clipboard.
  queue_reset();
  timer_reset();
  hook_reset();
  input_reset();
  focus_reset();
  clipboard_reset();
  headless_set_idle_handler(nullptr);
}

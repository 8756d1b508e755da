// Following the mouse while a window is moved or sized by its frame, or a caption button is
// pressed: each is a modal loop that ends when the button goes up (or the capture is lost).
#include <algorithm>
#include <functional>

#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_internal.h"

namespace {

// Runs the loop with the capture on `window`; `on_mouse` sees each mouse move and the release
// (screen point) and `on_key` each key-down. The capture is given back however the loop ends.
void follow_mouse(HWND window, const std::function<void(POINT, bool released)>& on_mouse,
                  const std::function<bool(WPARAM key)>& on_key) {
  SetCapture(window);
  struct Release {
    HWND window;
    ~Release() {
      if (GetCapture() == window) ReleaseCapture();
    }
  } release{window};
  bool done = false;
  ModalLoopOptions loop;
  loop.filter_code = MSGF_USER;
  loop.done = [&] { return done || !IsWindow(window) || GetCapture() != window; };
  loop.pre_dispatch = [&](MSG& msg) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      POINT p = point_from_lparam(msg.lParam);
      ClientToScreen(msg.hwnd, &p);
      const bool released = msg.message == WM_LBUTTONUP;
      on_mouse(p, released);
      if (released) done = true;
      return true;
    }
    if (msg.message == WM_KEYDOWN && on_key && on_key(msg.wParam)) {
      done = true;
      return true;
    }
    return msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
  };
  run_modal_loop(loop);
}

}  // namespace

bool track_button_press(HWND window, LRESULT hit) {
  if (!(GetKeyState(VK_LBUTTON) & 0x8000)) return true;  // not a mouse press: act at once
  bool over = true;
  follow_mouse(
      window, [&](POINT p, bool) { over = IsWindow(window) && nc_hit_test(window, p) == hit; },
      nullptr);
  return over && IsWindow(window);
}

void window_track_move_size(HWND window, WPARAM command, POINT start) {
  Window* w = window_get(window);
  if (!w || !(GetKeyState(VK_LBUTTON) & 0x8000)) return;
  const bool sizing = (command & 0xFFF0) == SC_SIZE;
  const int edge = static_cast<int>(command & 0x000F);  // 1 left .. 8 bottom right
  if (sizing && edge == 0) return;
  if (IsZoomed(window) || IsIconic(window)) return;
  const RECT original = w->rect;
  const bool left = edge == 1 || edge == 4 || edge == 7;
  const bool right = edge == 2 || edge == 5 || edge == 8;
  const bool top = edge == 3 || edge == 4 || edge == 5;
  const bool bottom = edge == 6 || edge == 7 || edge == 8;
  SendMessage(window, WM_ENTERSIZEMOVE, 0, 0);
  auto place = [&](const RECT& r) {
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (sizing ? 0 : SWP_NOSIZE));
  };
  follow_mouse(
      window,
      [&](POINT p, bool) {
        const int dx = p.x - start.x;
        const int dy = p.y - start.y;
        RECT r = original;
        if (!sizing) {
          r.left += dx;
          r.right += dx;
          r.top += dy;
          r.bottom += dy;
        } else {
          if (left) r.left = std::min(r.left + dx, r.right);
          if (right) r.right = std::max(r.right + dx, r.left);
          if (top) r.top = std::min(r.top + dy, r.bottom);
          if (bottom) r.bottom = std::max(r.bottom + dy, r.top);
        }
        if (IsWindow(window)) place(r);
      },
      [&](WPARAM key) {
        if (key != VK_ESCAPE) return false;
        if (IsWindow(window)) place(original);  // Escape puts it back
        return true;
      });
  if (IsWindow(window)) SendMessage(window, WM_EXITSIZEMOVE, 0, 0);
}

/*
 * Keeps a single caret in one shared record and draws it by inverting pixels, so the code must
 * track whether the inversion is on the window now. Changes to the hide count or position end in
 * sync_drawing, which compares the wanted state with the drawn flag and inverts only when they
 * differ. Painting is bracketed: caret_before_paint takes the caret off, and caret_after_paint
 * puts it back if it should still show.
 */
#include "platform/win/caret.h"

#include "platform/win/process.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

struct Caret {
  HWND window = nullptr;
  HBITMAP bitmap = nullptr;
  int width = 0;
  int height = 0;
  POINT pos{0, 0};
  int hidden = 1;      // hide count: shown at 0
  bool drawn = false;  // inverted on the window now
};
Caret caret;
UINT blink_time = 530;

bool exists() { return caret.window != nullptr && window_get(caret.window) != nullptr; }

bool owned_by(HWND window) {
  if (!exists()) return false;
  return window == nullptr || window == caret.window;
}

RECT caret_rect() {
  return RECT{caret.pos.x, caret.pos.y, caret.pos.x + caret.width, caret.pos.y + caret.height};
}

// Draws or takes off the caret so that the screen matches the state.
void sync_drawing() {
  if (!exists()) return;
  Window* w = window_get(caret.window);
  // During a paint the caret counts as unwanted, so a ShowCaret made then only changes the count
  // and a later sync draws it.
  const bool want =
      caret.hidden == 0 && window_really_visible(w) && !paint_in_progress(caret.window);
  if (want != caret.drawn) {
    paint_invert_caret(caret.window, caret_rect(), caret.bitmap);
    caret.drawn = want;
  }
}

// Must run before the position, size or owner changes: the second inversion erases the first only
// if it covers the same rectangle.
void take_off() {
  if (caret.drawn && exists()) {
    paint_invert_caret(caret.window, caret_rect(), caret.bitmap);
  }
  caret.drawn = false;
}

}  // namespace

BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height) {
  if (!window_get(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DestroyCaret();
  caret = Caret{};
  caret.window = window;
  caret.bitmap = bitmap;
  caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  return TRUE;
}

BOOL DestroyCaret() {
  if (caret.window == nullptr) return FALSE;
  take_off();
  caret = Caret{};
  return TRUE;
}

BOOL ShowCaret(HWND window) {
  if (!owned_by(window)) return FALSE;
  // Stops at 0, so extra shows are not saved up: from 1, two shows and one hide leave the count at
  // 1, hidden.
  if (caret.hidden > 0) --caret.hidden;
  sync_drawing();
  return TRUE;
}

BOOL HideCaret(HWND window) {
  if (!owned_by(window)) return FALSE;
  ++caret.hidden;
  sync_drawing();
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!exists()) return FALSE;
  if (caret.pos.x == x && caret.pos.y == y) return TRUE;
  take_off();
  caret.pos = POINT{x, y};
  sync_drawing();
  return TRUE;
}

BOOL GetCaretPos(POINT* point) {
  if (point == nullptr || !exists()) return FALSE;
  *point = caret.pos;
  return TRUE;
}

BOOL SetCaretBlinkTime(UINT milliseconds) {
  blink_time = milliseconds;
  return TRUE;
}

UINT GetCaretBlinkTime() { return blink_time; }

bool caret_showing() { return exists() && caret.drawn; }

void caret_forget_window(HWND window) {
  if (caret.window == window) caret = Caret{};
}

void caret_before_paint(HWND window) {
  if (caret.window == window) take_off();
}

void caret_after_paint(HWND window) {
  if (caret.window == window) sync_drawing();
}

void caret_surface_lost(HWND top) {
  // The inverted pixels went with the surface, so only the flag is cleared; inverting here would
  // draw a caret, not remove one.
  if (caret.window != nullptr && window_top_level(caret.window) == top) caret.drawn = false;
}

// Update regions: invalidating and validating, which window needs WM_PAINT next, and painting
// now. The contexts and the pixels are in paint_dc.cpp; the frame is drawn by nc_paint.cpp.
#include "platform/win/paint.h"

#include <cairo.h>

#include <vector>

#include "platform/win/dc.h"
#include "platform/win/dc_internal.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint_internal.h"
#include "platform/win/process.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

RECT client_bounds(const Window* w) {
  return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

bool needs_paint(const Window* w) {
  return (w->update && !cairo_region_is_empty(w->update)) || w->internal_paint || w->frame_pending;
}

// Paints only go to windows that can show: visible with all their ancestors, not minimised, and
// drawing allowed (WM_SETREDRAW).
bool paintable(const Window* w) {
  for (const Window* a = w; a != nullptr; a = window_get(a->parent)) {
    if (a == window_desktop()) return true;
    if (!(a->style & WS_VISIBLE) || (a->style & WS_MINIMIZE) || !a->redraw) return false;
  }
  return false;
}

void add_update(Window* w, const cairo_region_t* area, bool erase) {
  if (cairo_region_is_empty(area)) return;
  if (w->update == nullptr) w->update = cairo_region_create();
  cairo_region_union(w->update, area);
  if (erase) w->erase_pending = true;
  queue_note_activity();
}

void remove_update(Window* w, const cairo_region_t* area) {
  if (w->update == nullptr) return;
  cairo_region_subtract(w->update, area);
  if (cairo_region_is_empty(w->update)) w->erase_pending = false;
}

// The area of a client-coordinate region that falls on the child's window rectangle, in the
// child's client coordinates; whether it touches the child's frame is reported too.
cairo_region_t* share_of_child(const Window* parent, const Window* child,
                               const cairo_region_t* area, bool* touches_frame) {
  (void)parent;
  const cairo_rectangle_int_t child_rect = to_cairo(child->rect);
  cairo_region_t* part = cairo_region_copy(area);
  cairo_region_intersect_rectangle(part, &child_rect);
  cairo_region_t* frame = cairo_region_copy(part);
  const cairo_rectangle_int_t child_client = to_cairo(child->client);
  cairo_region_subtract_rectangle(frame, &child_client);
  *touches_frame = !cairo_region_is_empty(frame);
  cairo_region_destroy(frame);
  cairo_region_translate(part, -child->client.left, -child->client.top);
  return part;
}

// RedrawWindow's work on one window and, as the flags and styles say, its children. `area` is in
// the window's client coordinates (null: the whole client area).
void redraw(HWND window, const cairo_region_t* area, UINT flags) {
  Window* w = window_get(window);
  if (!w || !paintable(w)) return;
  const cairo_rectangle_int_t bounds = to_cairo(client_bounds(w));
  cairo_region_t* region = area ? cairo_region_copy(area) : cairo_region_create_rectangle(&bounds);
  cairo_region_intersect_rectangle(region, &bounds);
  if (flags & RDW_INVALIDATE) {
    add_update(w, region, (flags & RDW_ERASE) != 0);
    if ((flags & RDW_FRAME) && !EqualRect(&w->rect, &w->client)) {
      w->frame_pending = true;
      queue_note_activity();
    }
    if (flags & RDW_INTERNALPAINT) w->internal_paint = true;
  } else if (flags & RDW_VALIDATE) {
    remove_update(w, region);
    if (flags & RDW_NOERASE) w->erase_pending = false;
    if (flags & RDW_NOFRAME) w->frame_pending = false;
    if (flags & RDW_NOINTERNALPAINT) w->internal_paint = false;
  }
  const bool children =
      (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (children) {
    // The area given for this window, widened to the children's frames.
    cairo_region_t* wide = area ? cairo_region_copy(area) : cairo_region_create_rectangle(&bounds);
    const std::vector<HWND> list = w->children;
    for (HWND h : list) {
      Window* c = window_get(h);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      bool touches_frame = false;
      cairo_region_t* part = share_of_child(w, c, wide, &touches_frame);
      if (!cairo_region_is_empty(part) || touches_frame) {
        UINT child_flags = flags & ~(RDW_UPDATENOW | RDW_ERASENOW);
        if ((flags & RDW_INVALIDATE) && touches_frame) child_flags |= RDW_FRAME;
        redraw(h, part, child_flags);
      }
      cairo_region_destroy(part);
    }
    cairo_region_destroy(wide);
  }
  cairo_region_destroy(region);
}

// Sends WM_PAINT to the window (and its children, parents first) while they need it.
void update_now(HWND window, bool children) {
  Window* w = window_get(window);
  if (!w || !paintable(w)) return;
  if (needs_paint(w)) {
    w->internal_paint = false;
    paint_deliver(window, w->proc, 0, 0);
  }
  if (!children || !(w = window_get(window))) return;
  // Back to front, so that the front child paints last.
  const std::vector<HWND> list = w->children;
  for (auto it = list.rbegin(); it != list.rend(); ++it) update_now(*it, true);
}

HWND find_needing_paint(HWND window) {
  Window* w = window_get(window);
  if (!w || !paintable(w)) return nullptr;
  if (needs_paint(w)) return window;
  for (HWND child : w->children) {
    if (HWND h = find_needing_paint(child)) return h;
  }
  return nullptr;
}

cairo_region_t* region_of(HRGN region) {
  cairo_region_t* r = region_cairo(region);
  if (r == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
  return r;
}

}  // namespace

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
  if (window == nullptr) {
    for (HWND h : window_top_levels()) RedrawWindow(h, rect, region, flags);
    return TRUE;
  }
  Window* w = window_get(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  cairo_region_t* area = nullptr;
  if (region != nullptr) {
    cairo_region_t* r = region_of(region);
    if (r == nullptr) return FALSE;
    area = cairo_region_copy(r);
  } else if (rect != nullptr) {
    const cairo_rectangle_int_t c = to_cairo(*rect);
    area = cairo_region_create_rectangle(&c);
  }
  if (flags & (RDW_INVALIDATE | RDW_VALIDATE)) redraw(window, area, flags);
  if (area) cairo_region_destroy(area);
  if (flags & RDW_ERASENOW) paint_erase_now(window, (flags & RDW_ALLCHILDREN) != 0);
  if (flags & RDW_UPDATENOW) update_now(window, !(flags & RDW_NOCHILDREN));
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  return RedrawWindow(window, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase) {
  return RedrawWindow(window, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  return RedrawWindow(window, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND window, HRGN region) {
  return RedrawWindow(window, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) {
  Window* w = window_get(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT r{0, 0, 0, 0};
  if (w->update && !cairo_region_is_empty(w->update)) r = region_bounds(w->update);
  if (erase && w->erase_pending && !IsRectEmpty(&r)) paint_erase_now(window, false);
  if (rect) *rect = r;
  return IsRectEmpty(&r) ? FALSE : TRUE;
}

int GetUpdateRgn(HWND window, HRGN region, BOOL erase) {
  Window* w = window_get(window);
  cairo_region_t* out = region_of(region);
  if (!w || out == nullptr) return ERROR;
  // Empty the handle's region, then copy the update region into it.
  cairo_region_t* empty = cairo_region_copy(out);
  cairo_region_subtract(out, empty);
  cairo_region_destroy(empty);
  if (w->update) cairo_region_union(out, w->update);
  if (erase && w->erase_pending) paint_erase_now(window, false);
  return region_complexity(out);
}

BOOL UpdateWindow(HWND window) {
  if (!window_get(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  update_now(window, true);
  return TRUE;
}

// ---- For the window system ----

bool paint_take(HWND filter, MSG* msg) {
  // A window whose only due painting is its frame gets WM_NCPAINT here and now, and the search
  // goes on (each frame is drawn once, so this ends).
  for (int round = 0; round < 1000; ++round) {
    std::vector<HWND> roots;
    if (filter != nullptr) {
      if (!window_get(filter)) return false;
      roots.push_back(filter);
    } else {
      roots = window_top_levels();
    }
    HWND found = nullptr;
    for (HWND root : roots) {
      if ((found = find_needing_paint(root))) break;
    }
    if (found == nullptr) return false;
    Window* w = window_get(found);
    if (w->frame_pending && !w->internal_paint &&
        (w->update == nullptr || cairo_region_is_empty(w->update))) {
      w->frame_pending = false;
      SendMessage(found, WM_NCPAINT, 1, 0);
      continue;
    }
    // An internal paint comes once; a real update region until it is validated.
    w->internal_paint = false;
    *msg = MSG{found, WM_PAINT, 0, 0, 0, POINT{0, 0}};
    return true;
  }
  return false;
}

cairo_region_t* paint_take_update(Window* w) {
  cairo_region_t* region = w->update ? w->update : cairo_region_create();
  w->update = nullptr;
  w->erase_pending = false;
  w->internal_paint = false;
  return region;
}

void paint_frame_changed(HWND window) {
  Window* w = window_get(window);
  if (!w || EqualRect(&w->rect, &w->client)) return;  // no frame to draw
  if (!paintable(w)) return;
  w->frame_pending = true;
  queue_note_activity();
}

void paint_window_changed(HWND window, const RECT& old_rect, const RECT& old_client, UINT flags,
                          bool was_visible) {
  Window* w = window_get(window);
  if (!w) return;
  const bool sized = (old_rect.right - old_rect.left != w->rect.right - w->rect.left) ||
                     (old_rect.bottom - old_rect.top != w->rect.bottom - w->rect.top);
  const bool moved = old_rect.left != w->rect.left || old_rect.top != w->rect.top;
  const bool client_changed = !EqualRect(&old_client, &w->client);
  const bool visible = (w->style & WS_VISIBLE) != 0;
  if (window_is_top_level(w)) {
    if (sized) paint_drop_surface(w);
    if (visible && (sized || !was_visible || (flags & SWP_FRAMECHANGED))) {
      RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    return;
  }
  if (flags & SWP_NOREDRAW) return;
  // What the window uncovered in its parent, and the window itself where it now stands.
  if (was_visible && (!visible || moved || sized)) {
    RedrawWindow(w->parent, &old_rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  if (!(w = window_get(window))) return;
  if (visible && (!was_visible || moved || sized || client_changed || (flags & SWP_FRAMECHANGED))) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    // Windows above it that overlap its new place draw again over it.
    if (Window* p = window_get(w->parent)) {
      for (HWND sibling : p->children) {
        if (sibling == window) break;
        Window* s = window_get(sibling);
        RECT overlap;
        if (s && (s->style & WS_VISIBLE) && IntersectRect(&overlap, &s->rect, &w->rect)) {
          RedrawWindow(sibling, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
      }
    }
  }
}

void paint_forget_window(Window* w) {
  if (w->update) cairo_region_destroy(w->update);
  w->update = nullptr;
  w->erase_pending = false;
  w->frame_pending = false;
  w->internal_paint = false;
  paint_drop_surface(w);
}

LRESULT paint_deliver(HWND window, WNDPROC proc, WPARAM wparam, LPARAM lparam) {
  try {
    return proc(window, WM_PAINT, wparam, lparam);
  } catch (...) {
    paint_abandon(window);
    throw;
  }
}

// The pixels of windows: each top-level window draws on an image surface of its size, its
// children on their part of it. Contexts of windows (GetDC, GetWindowDC, BeginPaint) are made
// over those surfaces by the drawing layer, clipped to what of the window can be seen (inside its
// ancestors' client areas, outside the siblings in front when WS_CLIPSIBLINGS, outside its
// children when WS_CLIPCHILDREN). What was drawn is shown on the display before the queue waits.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/win/dc.h"
#include "platform/win/dc_internal.h"
#include "platform/win/display.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/paint_internal.h"
#include "platform/win/process.h"
#include "platform/win/rect.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

// A context made over a window: which top-level surface it draws on and where it may draw
// (top-level window coordinates), so that releasing it marks that area for showing.
struct WindowDc {
  // Kept as a handle, not a pointer: release_dc looks it up again, so a top-level window destroyed
  // while the context was out is skipped. It is null for the desktop's context.
  HWND top;
  // Owned by this record from make_dc until release_dc destroys it; null for the desktop's
  // context, which has nothing to show.
  cairo_region_t* area;
  HWND painting = nullptr;  // the window whose BeginPaint made it
};
// Holds the contexts from make_dc until release_dc. A handle missing here is refused by
// release_dc, so releasing one twice fails the second time instead of destroying it again.
std::unordered_map<HDC, WindowDc>& live_dcs() {
  static std::unordered_map<HDC, WindowDc> dcs;
  return dcs;
}
// Counts the BeginPaint calls still open per window. EndPaint removes the entry when the count
// reaches zero, because paint_in_progress tests for the entry and not for its value.
std::unordered_map<HWND, int>& painting() {
  static std::unordered_map<HWND, int> depth;
  return depth;
}

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// The screen (the desktop's context): an image nobody sees.
cairo_surface_t* screen_surface() {
  // Made on first use at the size the display reports then, and shared by the contexts that
  // dc_create_screen makes.
  static cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, display().screen_width(), display().screen_height());
  return surface;
}

// Returns the top-level window's surface, replacing it when the size no longer fits. A 300x200
// window widened to 320x200 loses its old pixels and its dirty region and starts on a cleared
// image, so its content must be drawn again. An empty window still gets one pixel, which keeps the
// surface valid.
cairo_surface_t* surface_of(Window* top) {
  const int w = std::max(1, width_of(top->rect));
  const int h = std::max(1, height_of(top->rect));
  if (top->surface && (cairo_image_surface_get_width(top->surface) != w ||
                       cairo_image_surface_get_height(top->surface) != h)) {
    paint_drop_surface(top);
  }
  if (top->surface == nullptr) {
    top->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  }
  return top->surface;
}

// Where a window's client area (or whole window) starts on its top-level window's surface.
POINT offset_in_top(const Window* w, const Window* top, bool client) {
  // Both origins are in the same coordinates, so their difference is the place on the surface: a
  // client area at (110,140) in a top-level window at (100,100) starts at (10,40).
  const POINT o = client ? window_client_origin(w) : window_origin(w);
  const POINT t = window_origin(top);
  return POINT{o.x - t.x, o.y - t.y};
}

// Converts a rectangle such as w->rect or w->client, both of which are kept in the parent's client
// coordinates. The parent must still exist, since the lookup is used unchecked.
RECT rect_in_top(const Window* w, const Window* top, const RECT& parent_rect) {
  // parent_rect is in w's parent's client coordinates.
  const POINT p = window_client_origin(window_get(w->parent));
  const POINT t = window_origin(top);
  RECT r = parent_rect;
  OffsetRect(&r, p.x - t.x, p.y - t.y);
  return r;
}

void subtract_siblings_in_front(cairo_region_t* region, const Window* w, const Window* top) {
  Window* parent = window_get(w->parent);
  if (!parent || !(w->style & WS_CLIPSIBLINGS)) return;
  // The list runs from front to back, so the walk stops at the window itself: what comes before it
  // covers it, what comes after lies behind. Hidden siblings cover nothing.
  for (HWND h : parent->children) {
    if (h == w->handle) break;
    Window* s = window_get(h);
    if (!s || !(s->style & WS_VISIBLE)) continue;
    const cairo_rectangle_int_t r = to_cairo(rect_in_top(s, top, s->rect));
    cairo_region_subtract_rectangle(region, &r);
  }
}

// What of a window can be drawn on, in its top-level window's coordinates.
cairo_region_t* visible_area(const Window* w, const Window* top, bool client) {
  // A hidden window or a minimized top-level one yields an empty region, not null, so callers can
  // combine and destroy the result without a test.
  if (!window_really_visible(w) || (top->style & WS_MINIMIZE)) return cairo_region_create();
  const cairo_rectangle_int_t own = to_cairo(rect_in_top(w, top, client ? w->client : w->rect));
  cairo_region_t* region = cairo_region_create_rectangle(&own);
  // Nothing may reach past the surface, which has the size of the top-level window.
  const cairo_rectangle_int_t whole{0, 0, width_of(top->rect), height_of(top->rect)};
  cairo_region_intersect_rectangle(region, &whole);
  // Climbs from the window to its top-level window. At each step the area is cut to the parent's
  // client area and loses the siblings in front of the window reached so far, since what covers an
  // ancestor covers its descendants too. For the top-level window itself the loop does not run.
  for (const Window* a = w; a != top; a = window_get(a->parent)) {
    const Window* parent = window_get(a->parent);
    const cairo_rectangle_int_t inside = to_cairo(rect_in_top(parent, top, parent->client));
    cairo_region_intersect_rectangle(region, &inside);
    subtract_siblings_in_front(region, a, top);
  }
  if (w->style & WS_CLIPCHILDREN) {
    for (HWND h : w->children) {
      Window* c = window_get(h);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      const cairo_rectangle_int_t r = to_cairo(rect_in_top(c, top, c->rect));
      cairo_region_subtract_rectangle(region, &r);
    }
  }
  return region;
}

// Adds to what paint_flush will show. The region is created on first need, so a null one means
// nothing is waiting. The caller keeps its own area.
void mark_dirty(Window* top, const cairo_region_t* area) {
  if (cairo_region_is_empty(area)) return;
  if (top->dirty == nullptr) top->dirty = cairo_region_create();
  cairo_region_union(top->dirty, area);
}

// A context over a window's client area or whole window; `clip` (client or window coordinates)
// narrows it further.
HDC make_dc(HWND window, bool client, const cairo_region_t* clip) {
  Window* w = window_get(window);
  if (!w) return nullptr;
  Window* top = window_get(window_top_level(window));
  if (!top) {
    // The desktop: the screen.
    HDC dc = dc_create_screen();
    // Recorded without a window or area so that release_dc accepts the handle but marks nothing.
    if (dc) live_dcs()[dc] = WindowDc{nullptr, nullptr};
    return dc;
  }
  cairo_surface_t* surface = surface_of(top);
  const POINT origin = offset_in_top(w, top, client);
  const RECT& area = client ? w->client : w->rect;
  cairo_region_t* visible = visible_area(w, top, client);
  if (clip != nullptr) {
    // The caller still owns its clip, so a copy is moved to surface coordinates before it is
    // intersected.
    cairo_region_t* c = cairo_region_copy(clip);
    cairo_region_translate(c, origin.x, origin.y);
    cairo_region_intersect(visible, c);
    cairo_region_destroy(c);
  }
  // Two forms of the same area are needed: `visible` stays in surface coordinates for marking it
  // dirty later, while the context takes one relative to its own origin. With an origin of
  // (10,40), the area (10,40)-(110,90) becomes (0,0)-(100,50).
  cairo_region_t* device = cairo_region_copy(visible);
  cairo_region_translate(device, -origin.x, -origin.y);
  HDC dc = dc_create_on_surface(surface, origin, width_of(area), height_of(area), device, window);
  cairo_region_destroy(device);
  if (dc) dc->dpi_x = dc->dpi_y = display().dpi();  // the screen's resolution
  if (dc == nullptr) {
    cairo_region_destroy(visible);
    return nullptr;
  }
  // From here the record owns `visible`; on the failure path above it had to be destroyed by hand.
  live_dcs()[dc] = WindowDc{top->handle, visible};
  return dc;
}

// Ends a context made by make_dc. Its entire drawable area is marked for showing, whether or not
// something was drawn there. The record is copied first because erasing it invalidates the
// iterator.
bool release_dc(HDC dc) {
  auto it = live_dcs().find(dc);
  if (it == live_dcs().end()) return false;
  WindowDc record = it->second;
  live_dcs().erase(it);
  if (Window* top = window_get(record.top); top && record.area) mark_dirty(top, record.area);
  if (record.area) cairo_region_destroy(record.area);
  dc_destroy(dc);
  return true;
}

// Moves pixels within one surface: `dest` holds the target places in surface coordinates, and each
// pixel is read from (dx,dy) before its target. Cairo requires the flush before its memory is
// touched directly and the dirty mark afterwards.
void copy_pixels(cairo_surface_t* surface, const cairo_region_t* dest, int dx, int dy) {
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int n = cairo_region_num_rectangles(dest);
  // Rectangles are copied in an order that never reads a pixel already written: against the
  // direction of the move.
  std::vector<cairo_rectangle_int_t> rects(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    cairo_region_get_rectangle(dest, i, &rects[static_cast<std::size_t>(i)]);
  // With dy = 10, row 50 reads row 40, so lower rectangles go first and row 40 is read before it
  // is overwritten. Rectangles starting on the same row are ordered by dx in the same way.
  std::sort(rects.begin(), rects.end(), [&](const auto& a, const auto& b) {
    if (a.y != b.y) return dy > 0 ? a.y > b.y : a.y < b.y;
    return dx > 0 ? a.x > b.x : a.x < b.x;
  });
  for (const auto& r : rects) {
    const std::size_t bytes = static_cast<std::size_t>(r.width) * 4;
    for (int k = 0; k < r.height; ++k) {
      // Inside a rectangle the rows follow the same rule: bottom up when moving down, top down
      // otherwise.
      const int row = dy > 0 ? r.y + r.height - 1 - k : r.y + k;
      unsigned char* to = data + static_cast<std::ptrdiff_t>(row) * stride + r.x * 4;
      const unsigned char* from =
          data + static_cast<std::ptrdiff_t>(row - dy) * stride + (r.x - dx) * 4;
      // In a sideways move, source and target share a row and may overlap, which memcpy does not
      // allow.
      std::memmove(to, from, bytes);
    }
  }
  cairo_surface_mark_dirty(surface);
}

}  // namespace

// ---- Contexts ----

namespace {

// GetDC and GetWindowDC: a null window is the screen.
HDC window_dc(HWND window, bool client) {
  // The desktop has no top-level window, so make_dc then takes its screen branch.
  if (window == nullptr) window = GetDesktopWindow();
  if (!window_get(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return make_dc(window, client, nullptr);
}

}  // namespace

HDC GetDC(HWND window) { return window_dc(window, true); }
HDC GetWindowDC(HWND window) { return window_dc(window, false); }

// The window argument is ignored; the context's record already knows where it was drawn.
int ReleaseDC(HWND, HDC dc) { return release_dc(dc) ? 1 : 0; }

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  Window* w = window_get(window);
  if (!w || paint == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  *paint = PAINTSTRUCT{};
  caret_before_paint(window);
  // Raised before any message is sent, so handlers run from here on find paint_in_progress true.
  ++painting()[window];
  if (w->frame_pending) {
    // Cleared before sending, or a handler that paints again would start the frame message over.
    w->frame_pending = false;
    SendMessage(window, WM_NCPAINT, 1, 0);
    // The handler may have destroyed the window, so the pointer is looked up again before use.
    if (!(w = window_get(window))) return nullptr;
  }
  const bool erase = w->erase_pending;
  cairo_region_t* update = paint_take_update(w);
  // These are the bounds of the entire update region, taken before make_dc cuts it to the visible
  // part, so rcPaint can be larger than what the context lets through.
  paint->rcPaint = region_bounds(update);
  paint->hdc = make_dc(window, true, update);
  cairo_region_destroy(update);
  // Marks the context as belonging to a paint, which is how paint_abandon finds it.
  if (paint->hdc) live_dcs()[paint->hdc].painting = window;
  if (erase && paint->hdc) {
    // The answer is turned round: a handler that erased returns nonzero and fErase becomes FALSE;
    // TRUE tells the caller that the background is still its to draw.
    paint->fErase =
        SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
  }
  return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  // Releasing the context is what marks the painted area for showing. A paint whose BeginPaint
  // gave no context still has its count lowered below.
  if (paint && paint->hdc) release_dc(paint->hdc);
  auto it = painting().find(window);
  if (it != painting().end() && --it->second <= 0) painting().erase(it);
  caret_after_paint(window);
  return TRUE;
}

void screen_size(int* width, int* height) {
  *width = display().screen_width();
  *height = display().screen_height();
}

HDC dc_create_screen() {
  // A context taken straight from here is not in live_dcs, so ReleaseDC returns 0 for it; make_dc
  // adds the record for the desktop's own.
  HDC dc = dc_create_on_surface(screen_surface(), POINT{0, 0}, display().screen_width(),
                                display().screen_height(), nullptr, nullptr);
  if (dc) dc->dpi_x = dc->dpi_y = display().dpi();
  return dc;
}

// ---- Scrolling pixels ----

int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN update_region, RECT* update_rect, UINT flags) {
  Window* w = window_get(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return ERROR;
  }
  // w->client is placed in the parent's coordinates; scrolling works from the client area's own
  // corner, (0,0).
  const RECT client{0, 0, width_of(w->client), height_of(w->client)};
  RECT source = client;
  if (scroll) IntersectRect(&source, scroll, &client);
  RECT limit = client;
  if (clip) IntersectRect(&limit, clip, &client);
  caret_before_paint(window);

  // The pixels that move: from visible places to visible places inside the scrolled area.
  cairo_region_t* moved = cairo_region_create();
  Window* top = window_get(window_top_level(window));
  const POINT origin = top ? offset_in_top(w, top, true) : POINT{0, 0};
  if (top && (dx != 0 || dy != 0)) {
    cairo_region_t* visible = visible_area(w, top, true);
    cairo_region_translate(visible, -origin.x, -origin.y);  // client coordinates
    const cairo_rectangle_int_t src = to_cairo(source);
    const cairo_rectangle_int_t lim = to_cairo(limit);
    cairo_region_intersect_rectangle(visible, &src);
    // A target counts only if its source was visible and it is itself visible, inside the scrolled
    // area and inside the clip. In an 80-row client area scrolled by dy = -10, rows 0 to 80 shift
    // to -10 to 70, so rows 0 to 70 receive pixels and 70 to 80 are left uncovered.
    cairo_region_t* dest = cairo_region_copy(visible);
    cairo_region_translate(dest, dx, dy);
    cairo_region_intersect(dest, visible);
    cairo_region_intersect_rectangle(dest, &lim);
    cairo_region_t* on_surface = cairo_region_copy(dest);
    cairo_region_translate(on_surface, origin.x, origin.y);
    // surface_of comes before mark_dirty because replacing the surface would throw the dirty
    // region away.
    copy_pixels(surface_of(top), on_surface, dx, dy);
    mark_dirty(top, on_surface);
    cairo_region_destroy(on_surface);
    cairo_region_union(moved, dest);
    cairo_region_destroy(dest);
    cairo_region_destroy(visible);
  }
  // Whatever of the scrolled area did not receive moved pixels must be drawn again.
  const cairo_rectangle_int_t dest_area = to_cairo(limit);
  cairo_region_t* uncovered = cairo_region_create_rectangle(&dest_area);
  const cairo_rectangle_int_t src_area = to_cairo(source);
  cairo_region_intersect_rectangle(uncovered, &src_area);
  // This also keeps places whose source was hidden behind another window, since those pixels were
  // not there to move.
  cairo_region_subtract(uncovered, moved);
  cairo_region_destroy(moved);

  // A pending update region moves with the pixels it covers.
  if (w->update && !cairo_region_is_empty(w->update)) {
    cairo_region_t* part = cairo_region_copy(w->update);
    cairo_region_intersect_rectangle(part, &src_area);
    // Taken out before the shifted part is joined in, so overlap between its old and new place is
    // not lost. An update of rows 30 to 40 scrolled by -10 waits at 20 to 30; what leaves the clip
    // is dropped.
    cairo_region_subtract(w->update, part);
    cairo_region_translate(part, dx, dy);
    cairo_region_intersect_rectangle(part, &dest_area);
    cairo_region_union(w->update, part);
    cairo_region_destroy(part);
  }
  if (flags & SW_SCROLLCHILDREN) {
    // Moving a child can run handlers that change the list, so a copy is walked and each handle is
    // looked up again.
    const std::vector<HWND> children = w->children;
    for (HWND h : children) {
      Window* c = window_get(h);
      if (!c) continue;
      SetWindowPos(h, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  const int result = region_complexity(uncovered);
  if (update_rect) *update_rect = region_bounds(uncovered);
  if (update_region) {
    // A temporary object: its shape is copied into the caller's region, then it is deleted.
    HRGN copy = region_from_cairo(uncovered);
    CombineRgn(update_region, copy, nullptr, RGN_COPY);
    DeleteObject(copy);
  }
  // Moving the children may have destroyed this window, hence the second lookup.
  if ((flags & SW_INVALIDATE) && window_get(window)) {
    HRGN invalid = region_from_cairo(uncovered);
    RedrawWindow(window, nullptr, invalid,
                 RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) |
                     ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : 0));
    DeleteObject(invalid);
  }
  cairo_region_destroy(uncovered);
  caret_after_paint(window);
  return result;
}

BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // Children move along only when the entire client area scrolls; with a given rectangle they stay
  // in place.
  const UINT flags = SW_INVALIDATE | SW_ERASE | (scroll == nullptr ? SW_SCROLLCHILDREN : 0);
  return ScrollWindowEx(window, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}

// ---- For the window system ----

bool paint_in_progress(HWND window) { return painting().count(window) != 0; }

void paint_abandon(HWND window) {
  // Handles are gathered first because release_dc erases from the table being walked.
  std::vector<HDC> open;
  for (const auto& [dc, record] : live_dcs()) {
    if (record.painting == window) open.push_back(dc);
  }
  for (HDC dc : open) release_dc(dc);
  // Drops the count at once, however deeply paints were nested.
  if (painting().erase(window) != 0) caret_after_paint(window);
}

// Sends the pending frame and background messages without waiting for WM_PAINT, then does the same
// for the children on request. The update region is left in place, so the content is still due.
void paint_erase_now(HWND window, bool children) {
  Window* w = window_get(window);
  if (!w) return;
  if (w->frame_pending) {
    w->frame_pending = false;
    SendMessage(window, WM_NCPAINT, 1, 0);
    if (!(w = window_get(window))) return;
  }
  if (w->erase_pending && w->update) {
    // Cleared before the message goes out, so the next BeginPaint does not erase the same
    // background again unless a new request comes in between.
    w->erase_pending = false;
    cairo_region_t* area = cairo_region_copy(w->update);
    HDC dc = make_dc(window, true, area);
    cairo_region_destroy(area);
    if (dc) {
      SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
      release_dc(dc);
    }
  }
  // The handlers above may have destroyed the window, and those of one child may change the list,
  // hence the fresh lookup and the copy.
  if (!children || !(w = window_get(window))) return;
  const std::vector<HWND> list = w->children;
  for (HWND h : list) paint_erase_now(h, true);
}

void paint_flush() {
  for (HWND h : window_top_levels()) {
    Window* w = window_get(h);
    if (!w || !w->dirty || !w->surface) continue;
    if (!cairo_region_is_empty(w->dirty) && (w->style & WS_VISIBLE)) {
      cairo_surface_flush(w->surface);
      // The bounding box is presented, so two small changes in opposite corners send the full
      // window.
      display().present(h, w->surface, region_bounds(w->dirty));
    }
    // Discarded for hidden windows as well, without being presented.
    cairo_region_destroy(w->dirty);
    w->dirty = nullptr;
  }
}

// The dirty region goes with the surface, as it describes pixels that no longer exist. The next
// surface_of makes a new image.
void paint_drop_surface(Window* w) {
  if (w->surface) cairo_surface_destroy(w->surface);
  w->surface = nullptr;
  if (w->dirty) cairo_region_destroy(w->dirty);
  w->dirty = nullptr;
  caret_surface_lost(w->handle);
}

// Inverting twice restores the pixels, so the same call shows and hides the caret. Going through
// GetDC clips it to the visible area and marks it for showing.
void paint_invert_caret(HWND window, const RECT& rect, HBITMAP shape) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  if (shape == reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(1))) {
    // The grey caret: every other pixel.
    for (int y = rect.top; y < rect.bottom; ++y) {
      // Odd rows start one pixel later: from left = 10, the first row inverts 10, 12, 14 and the
      // next 11, 13, 15.
      for (int x = rect.left + ((y - rect.top) & 1); x < rect.right; x += 2) {
        const RECT pixel{x, y, x + 1, y + 1};
        InvertRect(dc, &pixel);
      }
    }
  } else {
    InvertRect(dc, &rect);
  }
  ReleaseDC(window, dc);
}

void clipboard_free_gdi_object(void* object) { DeleteObject(static_cast<HGDIOBJ>(object)); }

LRESULT paint_default(HWND window, UINT message, WPARAM wparam, LPARAM) {
  const auto dc = reinterpret_cast<HDC>(wparam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Even without drawing, this pair takes the update region and has the background erased, so
      // the window stops asking to be painted.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      Window* w = window_get(window);
      // Without a class brush nothing is erased, and the 0 makes BeginPaint report fErase as TRUE.
      if (!w || w->cls->background == nullptr) return 0;
      RECT client;
      GetClientRect(window, &client);
      FillRect(dc, &client, w->cls->background);
      return 1;
    }
    case WM_NCPAINT:
      nc_paint(window);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORSCROLLBAR:
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    // A message not listed above also lands here and has its wparam used as a context, so callers
    // must pass none that carries something else.
    default:  // buttons, statics, dialogs and message boxes stand on the 3-D face
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
  }
}

BOOL window_save_png(HWND window, const char* path) {
  Window* w = window_get(window);
  Window* top = w ? window_get(window_top_level(window)) : nullptr;
  if (!top || path == nullptr) return FALSE;
  cairo_surface_t* surface = surface_of(top);
  cairo_surface_flush(surface);
  // A top-level window is the surface itself; a child is cut out of it below, along with whatever
  // was drawn over it there.
  if (w == top) return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
  const POINT o = offset_in_top(w, top, false);
  cairo_surface_t* part = cairo_surface_create_for_rectangle(
      surface, o.x, o.y, std::max(1, width_of(w->rect)), std::max(1, height_of(w->rect)));
  const bool ok = cairo_surface_write_to_png(part, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(part);
  return ok ? TRUE : FALSE;
}

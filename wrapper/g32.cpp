/*
 * Draws through a GDI device context using a coordinate mapping kept in its own 32-bit record.
 * Callers pass logical coordinates; the code scales them by the record's window and viewport
 * origins and extents and hands device coordinates to GDI, in many calls cut to 16 bits. A copy of
 * the clip box in device units lets lines, fills and text be shortened or dropped before GDI sees
 * them. Pens and fonts hold logical sizes and become GDI objects when selected, so they are
 * selected after the extents are set. A process-wide offset is added to lines, arcs and text, but
 * not to polygons, rectangles or bitmaps.
 */
#include "wrapper/g32.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/metafile.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"

namespace {

constexpr std::int32_t kMax = 2147483647;
constexpr double kTwoPi = 6.283185307179586;
constexpr std::int32_t kWiden = 51;  // lines are clipped to the clip box widened by this much

// The process-wide offset: logical and in device units.
double offset_x = 0, offset_y = 0;
double device_offset_x = 0, device_offset_y = 0;

// Records live in locked moveable blocks of global memory; null when memory is short.
template <typename T>
T* allocate() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(T));
  if (!block) return nullptr;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return nullptr;
  }
  // The object is built inside the global block, and release() frees that block without running a
  // destructor, so T must stay a type that needs none.
  return new (bytes) T{};
}

// Finds the block from the address, so it needs exactly the pointer allocate() returned. Null is
// accepted, which lets callers pass optional records unchecked. GDI objects named in the record
// are not deleted here.
void release(void* record) {
  if (!record) return;
  HGLOBAL block = GlobalHandle(record);
  if (!block) return;
  GlobalUnlock(block);
  GlobalFree(block);
}

std::int32_t to32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::int32_t clamp16(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// R(a, b): the quotient rounded half away from zero.
std::int64_t round_div(std::int64_t a, std::int64_t b) {
  // Division truncates towards zero and the remainder takes the sign of a, so a remainder of at
  // least half of b moves q one further from zero. For 7 / 2, q = 3 and r = 1 give 4; for -7 / 2,
  // q = -3 gives -4. b must not be zero.
  std::int64_t q = a / b;
  const std::int64_t r = a % b;
  if (2 * std::llabs(r) >= std::llabs(b)) q += ((a < 0) != (b < 0)) ? -1 : 1;
  return q;
}

// F(v): rounded half away from zero, saturated to 32 bits.
std::int32_t round_float(double v) {
  // The cast truncates, so half is added first: 2.5 gives 3 and -2.5 gives -3. The range tests
  // must come before the cast, because converting a double outside the 32-bit range is undefined.
  const double r = v >= 0 ? v + 0.5 : v - 0.5;
  if (r >= 2147483647.0) return kMax;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(r);
}

// The largest distance whose product with extent still fits 32 bits: an extent of 600 gives
// 3579139, an extent of 1 gives kMax. A zero extent would divide by zero, which is why set_extent
// refuses it first.
std::int32_t limit_for(std::int32_t extent) {
  return static_cast<std::int32_t>(std::int64_t{kMax} / std::llabs(std::int64_t{extent}));
}

// One axis: v scaled by num / den about the origins, exactly while the product fits.
std::int32_t scale_axis(std::int64_t d, std::int32_t num, std::int32_t den, std::int32_t limit,
                        std::int32_t to_origin) {
  // The limit must be the one made from num. With num 96 and den 1440, a distance of 100 gives
  // 9600 / 1440 = 6.67, rounded to 7, and then the target origin is added.
  if (std::llabs(d) <= limit) return to32(round_div(num * d, den) + to_origin);
  return to32(static_cast<std::int64_t>(round_float(static_cast<double>(num) * d / den)) +
              to_origin);
}

// Sizes scale without origins, so a converted size can differ by one from the distance between its
// converted edges. At 96 / 1440 the edges 8 and 37 become 1 and 2, while the size 29 becomes 2.
std::int32_t scale_size(std::int32_t size, std::int32_t num, std::int32_t den, std::int32_t limit) {
  if (std::llabs(std::int64_t{size}) <= limit) {
    return to32(round_div(std::int64_t{num} * size, den));
  }
  return round_float(static_cast<double>(num) * size / den);
}

// x and y are 64-bit so that subtracting the window origin cannot overflow, even for coordinates
// near the ends of the 32-bit range.
POINT to_device(G32Device* d, std::int64_t x, std::int64_t y) {
  return {scale_axis(x - d->window_org_x, d->viewport_ext_x, d->window_ext_x, d->ltod_limit_x,
                     d->viewport_org_x),
          scale_axis(y - d->window_org_y, d->viewport_ext_y, d->window_ext_y, d->ltod_limit_y,
                     d->viewport_org_y)};
}

// Converts two opposite corners and leaves their order alone: where the window and viewport
// extents differ in sign, the left edge can come out greater than the right. Callers that need
// ordered edges sort them.
RECT device_rect(G32Device* d, const RECT& r, bool clamp) {
  POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  G32_LPtoDP32(d, p, 2, clamp ? 1 : 0);
  return {p[0].x, p[0].y, p[1].x, p[1].y};
}

// Starts with a one-to-one mapping; the limits of kMax are what limit_for gives for an extent of
// 1. The text height of 32767 holds until a font is selected, and in the meantime it keeps text
// that starts above the clip box from being dropped too early.
void init_device(G32Device* d, HDC dc) {
  d->dc = dc;
  d->window_ext_x = d->window_ext_y = 1;
  d->viewport_ext_x = d->viewport_ext_y = 1;
  d->dtol_limit_x = d->dtol_limit_y = kMax;
  d->ltod_limit_x = d->ltod_limit_y = kMax;
  d->map_mode = MM_TEXT;
  d->text_chunk = 600;
  d->text_height = 32767;
}

// Walks from the newest saved copy to the oldest; the link is read before the release because it
// lives in the block being freed.
void free_chain(G32Device* d) {
  while (d) {
    G32Device* next = d->saved;
    release(d);
    d = next;
  }
}

// ---- Lines ----

int region_code(std::int64_t x, std::int64_t y, const RECT& box) {
  // One bit for each side the point lies beyond, with y growing downwards. The edges themselves
  // count as inside, so an end that has been moved onto an edge no longer has that bit.
  int code = 0;
  if (x < box.left) code |= 1;
  if (x > box.right) code |= 2;
  if (y > box.bottom) code |= 4;
  if (y < box.top) code |= 8;
  return code;
}

// Cohen-Sutherland against the clip box widened on every side; false when the segment lies
// wholly outside.
bool clip_segment(const RECT& clip, double* x0, double* y0, double* x1, double* y1) {
  const RECT box{clip.left - kWiden, clip.top - kWiden, clip.right + kWiden, clip.bottom + kWiden};
  // Each pass moves one end onto one edge of the box, and the count bounds the loop whatever
  // rounding does. With a clip box from 0 to 100, the box starts at -51: a line from (-251, 0) to
  // (149, 100) has y raised by 200 × 100 / 400 and then starts at (-51, 50).
  for (int guard = 0; guard < 8; ++guard) {
    const int c0 = region_code(static_cast<std::int64_t>(*x0), static_cast<std::int64_t>(*y0), box);
    const int c1 = region_code(static_cast<std::int64_t>(*x1), static_cast<std::int64_t>(*y1), box);
    if (!(c0 | c1)) return true;
    // Both ends lie beyond the same side, so no part of the line can cross the box.
    if (c0 & c1) return false;
    const int code = c0 ? c0 : c1;
    double* x = c0 ? x0 : x1;
    double* y = c0 ? y0 : y1;
    const double dx = *x1 - *x0, dy = *y1 - *y0;
    if (code & 1) {
      if (dx != 0) *y += (box.left - *x) * dy / dx;
      *x = box.left;
    } else if (code & 2) {
      if (dx != 0) *y += (box.right - *x) * dy / dx;
      *x = box.right;
    } else if (code & 4) {
      if (dy != 0) *x += (box.bottom - *y) * dx / dy;
      *y = box.bottom;
    } else {
      if (dy != 0) *x += (box.top - *y) * dx / dy;
      *y = box.top;
    }
  }
  return true;
}

// A dotted or dashed pen's pattern starts at the line's first pixel. When the clip moved the
// start (a band of a window painted again), it moves back out to the nearest place a whole number
// of patterns from the line's own start, counted along the axis the line runs most along, so the
// dots stand where a drawing of the whole line puts them. The pixels added lie outside the clip.
void keep_dash_phase(HDC dc, POINT a, POINT b, double* x0, double* y0) {
  LOGPEN pen{};
  if (GetObject(GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen) == 0) return;
  const std::int64_t period = pen_style_period(static_cast<int>(pen.lopnStyle));
  // With a period of 1 or less there is no pattern to line up, and the remainder below needs a
  // positive divisor.
  if (period <= 1) return;
  const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t major_d = x_major ? dx : dy;
  if (major_d == 0) return;
  const std::int64_t start = x_major ? a.x : a.y;
  const std::int64_t at = std::llround(x_major ? *x0 : *y0);
  // For a line running right from 0 with a period of 8 and a start clipped to 50, back is 2 and
  // the start returns to 48, six whole periods along. For a line running left from 100 it is also
  // 2, and the start returns to 52.
  const std::int64_t back = std::llabs(at - start) % period;
  if (back == 0) return;
  const std::int64_t major = at - (major_d > 0 ? back : -back);
  // The other coordinate is worked out from the unclipped ends, so the start that was moved back
  // still lies on the original line.
  const double minor = (x_major ? a.y : a.x) + static_cast<double>(major - start) *
                                                   static_cast<double>(x_major ? dy : dx) /
                                                   static_cast<double>(major_d);
  *x0 = x_major ? static_cast<double>(major) : minor;
  *y0 = x_major ? minor : static_cast<double>(major);
}

// A line between logical points that already hold the global offset.
int line_between(G32Device* d, POINT a, POINT b) {
  // Converts without the 16-bit cut, because cutting a far end would change the slope;
  // clip_segment then brings both ends near the clip box. The result is 0 when nothing lies near
  // the box, and G32_Polyline and G32_LineTo pass that on.
  POINT p[2] = {a, b};
  G32_LPtoDP32(d, p, 2, 0);
  double x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y;
  if (!clip_segment(d->clip, &x0, &y0, &x1, &y1)) return 0;
  // Only a moved start needs correcting, since the pen's pattern is counted from there; a moved
  // end leaves the dots where they were.
  if (x0 != p[0].x || y0 != p[0].y) keep_dash_phase(d->dc, p[0], p[1], &x0, &y0);
  MoveToEx(d->dc, static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), nullptr);
  // GDI leaves out the last pixel of a line, so where segments are joined end to end the shared
  // point is drawn once, by the segment that starts there.
  LineTo(d->dc, static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)));
  return 1;
}

// The offset is added before truncating towards zero: with an offset of 2.7, 10 becomes 12 and -10
// becomes -7. The result already holds the offset, so it must not be passed through here again.
POINT shifted(std::int32_t x, std::int32_t y) {
  return {to32(static_cast<std::int64_t>(std::trunc(x + offset_x))),
          to32(static_cast<std::int64_t>(std::trunc(y + offset_y)))};
}

// ---- Arcs ----

POINT arc_point(double radius, double angle) {
  // The arc's centre is the process-wide offset, and the sine is negated so that growing angles
  // turn anticlockwise where y grows downwards. With radius 100 and offset (300, 300), a quarter
  // turn gives (300, 200).
  return {to32(static_cast<std::int64_t>(std::trunc(radius * std::cos(angle) + offset_x))),
          to32(static_cast<std::int64_t>(std::trunc(-radius * std::sin(angle) + offset_y)))};
}

// n segments give n + 1 points, the last exactly at the end angle.
void arc_points(std::vector<POINT>* out, double radius, double start, double end, int n) {
  // start may be greater than end, in which case the points run backwards. The ring shapes rely on
  // this to come back along their second arc.
  for (int i = 0; i <= n; ++i) {
    const double a = i == n ? end : start + i * (end - start) / n;
    out->push_back(arc_point(radius, a));
  }
}

int arc_steps(double start, double end) {
  // Fifty segments per radian with a floor of 20: an arc of 1 radian gets 50, an arc of 0.2 would
  // get 10 and gets 20, and a full circle gets 314.
  return std::max(20, static_cast<int>(std::trunc((end - start) * 50)));
}

// pts is taken by value because it is converted in place while the caller may still need the
// logical points. move is in device units and is added after the conversion. The caller owns the
// returned region and deletes it.
HRGN polygon_region(G32Device* d, std::vector<POINT> pts, POINT move) {
  for (POINT& p : pts) {
    G32_LPtoDP32(d, &p, 1, 0);
    p.x = to32(std::int64_t{p.x} + move.x);
    p.y = to32(std::int64_t{p.y} + move.y);
  }
  return CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), ALTERNATE);
}

// Draws the sides one at a time through line_between, so each is clipped by itself, and then
// closes the shape from the last point to the first. The points must already hold the offset.
void outline(G32Device* d, const std::vector<POINT>& pts) {
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) line_between(d, pts[i], pts[i + 1]);
  if (pts.size() > 1) line_between(d, pts.back(), pts.front());
}

// ---- Stock records ----

G32Pen* stock_pens[3] = {};
G32Font* stock_fonts[8] = {};

}  // namespace

// ---- Conversions ----

int G32_LPtoDP32(G32Device* d, POINT* points, int count, int clamp) {
  for (int i = 0; i < count; ++i) {
    POINT p = to_device(d, points[i].x, points[i].y);
    // Cutting to 16 bits moves a far point and so bends any line that ends there; code that clips
    // for itself asks for the uncut values.
    if (clamp) p = {clamp16(p.x), clamp16(p.y)};
    points[i] = p;
  }
  return 1;
}

int G32_LPtoDP(G32Device* d, POINT* points, int count) { return G32_LPtoDP32(d, points, count, 1); }

// The inverse of G32_LPtoDP32: the extents change places, the origins too, and the limits come
// from the window extents, which are now the multiplier. Rounding means that a trip there and back
// need not return the same logical point.
int G32_DPtoLP(G32Device* d, POINT* points, int count) {
  for (int i = 0; i < count; ++i) {
    points[i] = {scale_axis(std::int64_t{points[i].x} - d->viewport_org_x, d->window_ext_x,
                            d->viewport_ext_x, d->dtol_limit_x, d->window_org_x),
                 scale_axis(std::int64_t{points[i].y} - d->viewport_org_y, d->window_ext_y,
                            d->viewport_ext_y, d->dtol_limit_y, d->window_org_y)};
  }
  return 1;
}

// Sizes on their way to GDI are cut to 16 bits; the opposite conversions below keep the 32-bit
// range.
std::int32_t G32_DeviceWid(G32Device* d, std::int32_t size) {
  return clamp16(scale_size(size, d->viewport_ext_x, d->window_ext_x, d->ltod_limit_x));
}
std::int32_t G32_DeviceHgt(G32Device* d, std::int32_t size) {
  return clamp16(scale_size(size, d->viewport_ext_y, d->window_ext_y, d->ltod_limit_y));
}
std::int32_t G32_LogicalWid(G32Device* d, std::int32_t size) {
  return scale_size(size, d->window_ext_x, d->viewport_ext_x, d->dtol_limit_x);
}
std::int32_t G32_LogicalHgt(G32Device* d, std::int32_t size) {
  return scale_size(size, d->window_ext_y, d->viewport_ext_y, d->dtol_limit_y);
}

// ---- Mapping state ----

int G32_SetWindowOrgEx(G32Device* d, int x, int y, POINT* old) {
  // Only the record changes, GDI is not told. Unlike the extents and the viewport origin, the
  // window origin can also be moved on a locked surface.
  if (old) *old = {d->window_org_x, d->window_org_y};
  d->window_org_x = x;
  d->window_org_y = y;
  return 1;
}

int G32_GetWindowOrgEx(G32Device* d, POINT* org) {
  if (org) *org = {d->window_org_x, d->window_org_y};
  return 1;
}

int G32_OffsetWindowOrgEx(G32Device* d, int dx, int dy, POINT* old) {
  return G32_SetWindowOrgEx(d, to32(std::int64_t{d->window_org_x} + dx),
                            to32(std::int64_t{d->window_org_y} + dy), old);
}

namespace {

// An extent and the limits that go with it; refused on a locked surface and for a zero extent.
int set_extent(G32Device* d, std::int32_t* ext_x, std::int32_t* ext_y, std::int32_t* limit_x,
               std::int32_t* limit_y, int x, int y, SIZE* old) {
  // A zero extent would divide by zero in limit_for and in later conversions. The refusal comes
  // before any write, so a failed call leaves both the mapping and *old as they were.
  if (d->locked || x == 0 || y == 0) return 0;
  if (old) *old = {*ext_x, *ext_y};
  *ext_x = x;
  *ext_y = y;
  *limit_x = limit_for(x);
  *limit_y = limit_for(y);
  return 1;
}

}  // namespace

// The window extents multiply when device units turn into logical ones, so they set the
// device-to-logical limits; the viewport extents likewise set the logical-to-device ones. Pens and
// fonts already selected keep their size until they are selected again.
int G32_SetWindowExtEx(G32Device* d, int x, int y, SIZE* old) {
  return set_extent(d, &d->window_ext_x, &d->window_ext_y, &d->dtol_limit_x, &d->dtol_limit_y, x, y,
                    old);
}

int G32_GetWindowExtEx(G32Device* d, SIZE* ext) {
  if (d->locked) return 0;
  if (ext) *ext = {d->window_ext_x, d->window_ext_y};
  return 1;
}

int G32_SetViewportExtEx(G32Device* d, int x, int y, SIZE* old) {
  return set_extent(d, &d->viewport_ext_x, &d->viewport_ext_y, &d->ltod_limit_x, &d->ltod_limit_y,
                    x, y, old);
}

int G32_GetViewportExtEx(G32Device* d, SIZE* ext) {
  if (d->locked) return 0;
  if (ext) *ext = {d->viewport_ext_x, d->viewport_ext_y};
  return 1;
}

int G32_SetViewportOrgEx(G32Device* d, int x, int y, POINT* old) {
  if (d->locked) return 0;
  if (old) *old = {d->viewport_org_x, d->viewport_org_y};
  d->viewport_org_x = x;
  d->viewport_org_y = y;
  return 1;
}

// Answers through the pointer: org itself on success, null when org is null or the surface is
// locked.
POINT* G32_GetViewportOrgEx(G32Device* d, POINT* org) {
  if (d->locked || !org) return nullptr;
  *org = {d->viewport_org_x, d->viewport_org_y};
  return org;
}

int G32_SetMapMode(G32Device* d, int mode) {
  // The mode is only recorded. The conversions go by the origins and extents alone, whatever mode
  // is stored.
  const int old = d->map_mode;
  d->map_mode = mode;
  return old;
}

int G32_GetMax100thInches(G32Device* d, SIZE* size) {
  // The products can pass 32 bits (a window extent of 1 at 96 dots per inch); they stop at the
  // largest value instead of wrapping.
  auto axis = [](std::int32_t wext, std::int32_t vext, int dpi) {
    // The divisions come first and drop their remainders. With a window extent of 1440, a viewport
    // extent of 96 and 96 dots per inch: 2147483647 / 1440 = 1491308, / 96 = 15534, × 96 × 100 =
    // 149126400. A reported resolution of 0 is taken as 1.
    const std::int64_t v = (std::int64_t{kMax} / std::llabs(std::int64_t{wext})) /
                           std::max(1, dpi) * std::llabs(std::int64_t{vext}) * 100;
    return static_cast<LONG>(std::min<std::int64_t>(v, kMax));
  };
  size->cx = axis(d->window_ext_x, d->viewport_ext_x, GetDeviceCaps(d->dc, LOGPIXELSX));
  size->cy = axis(d->window_ext_y, d->viewport_ext_y, GetDeviceCaps(d->dc, LOGPIXELSY));
  return 1;
}

// ---- Surface records ----

G32Device* G32_AllocateDC(HDC dc) {
  auto* d = allocate<G32Device>();
  if (!d) return nullptr;
  init_device(d, dc);
  // The clip box is a copy taken now. A clip region changed directly on the context afterwards is
  // not noticed by the culling and cutting done here.
  GetClipBox(dc, &d->clip);
  return d;
}

// Frees the records only. The device context stays with the caller, and the handles in the
// previous-pen and previous-font records are not deleted, since they name objects this record
// merely replaced.
void G32_FreeDC(G32Device* d) {
  if (!d) return;
  release(d->previous_font);
  release(d->previous_pen);
  free_chain(d->saved);
  release(d);
}

HDC G32_HDC(G32Device* d) { return d->dc; }

HGDIOBJ G32_SelectBitmap(G32Device* d, HBITMAP bitmap) {
  HGDIOBJ old = SelectObject(d->dc, bitmap);
  // The new bitmap can have another size, so the clip box is read again.
  GetClipBox(d->dc, &d->clip);
  return old;
}

// The copy takes over the link to the older copies and becomes the new head of the chain. It
// carries the id GDI gave its own saved state, which keeps the two stacks in step.
int G32_SaveDC(G32Device* d) {
  auto* copy = allocate<G32Device>();
  if (!copy) return 0;
  *copy = *d;
  // The records of the replaced objects stay with the live record alone, so that they have a
  // single owner.
  copy->previous_font = nullptr;
  copy->previous_pen = nullptr;
  const int id = SaveDC(d->dc);
  // The copy is allocated before GDI saves and dropped if GDI fails, so a failed save leaves
  // neither stack longer.
  if (!id) {
    release(copy);
    return 0;
  }
  copy->save_id = id;
  d->saved = copy;
  return id;
}

// An id of -1 means the newest save; an unknown id returns 0 with nothing changed. With saves 1, 2
// and 3, restoring 2 frees the copies 3 and 2 and leaves 1 as the newest.
int G32_RestoreDC(G32Device* d, int id) {
  G32Device* found = d->saved;
  if (id != -1) {
    while (found && found->save_id != id) found = found->saved;
  }
  if (!found) return 0;
  // Every copy from the newest through the one restored goes.
  G32Device* newer = d->saved;
  // Held aside because the saved copy has null in both places; copying it back would otherwise
  // lose the live records.
  G32Font* font = d->previous_font;
  G32Pen* pen = d->previous_pen;
  *d = *found;
  d->previous_font = font;
  d->previous_pen = pen;
  while (newer != found) {
    G32Device* next = newer->saved;
    release(newer);
    newer = next;
  }
  release(found);
  return RestoreDC(d->dc, id);
}

G32Device* G32_CreateMetaFile(LPCSTR file) {
  HDC dc = CreateMetaFile(file);
  if (!dc) return nullptr;
  auto* d = allocate<G32Device>();
  if (!d) {
    // Closing the context is what yields the metafile handle, and both must go when there is no
    // record to hold them.
    DeleteMetaFile(CloseMetaFile(dc));
    return nullptr;
  }
  init_device(d, dc);
  // The lock makes the calls that set extents or the viewport origin refuse, and it marks the
  // record as one that G32_CloseMetaFile accepts.
  d->locked = 1;
  d->clip = {0, 0, 32767, 32767};
  return d;
}

// Consumes the record: d is invalid after a successful call, and the metafile handle belongs to
// the caller. An ordinary surface is refused and left untouched.
HMETAFILE G32_CloseMetaFile(G32Device* d) {
  if (!d || !d->locked) return nullptr;
  HMETAFILE mf = CloseMetaFile(d->dc);
  d->dc = nullptr;
  G32_FreeDC(d);
  return mf;
}

void G32_SetMetaFileSize(G32Device* d, std::int32_t cx, std::int32_t cy) {
  if (!d || !d->locked) return;
  const std::int32_t larger = std::max(cx, cy);
  if (larger > 32767) {
    // Rounds up to the smallest whole divisor that brings the larger side within 32767. For 100000
    // × 50000, s = 132766 / 32767 = 4 and the recorded size is 25000 × 12500. Both axes share s,
    // which keeps the proportions. It must be set before drawing, since later coordinates are
    // scaled by it.
    const std::int32_t s = (larger + 32766) / 32767;
    d->window_ext_x = d->window_ext_y = s;
    d->viewport_ext_x = d->viewport_ext_y = 1;
  }
  SetWindowExtEx(d->dc, cx / d->window_ext_x, cy / d->window_ext_y, nullptr);
}

// Drops the pointers without freeing anything, so it belongs before the first request for a stock
// pen or font.
void G32_Initialize() {
  std::fill(std::begin(stock_pens), std::end(stock_pens), nullptr);
  std::fill(std::begin(stock_fonts), std::end(stock_fonts), nullptr);
}

// Frees the records but leaves the GDI stock objects alone. The pointers are cleared, so a later
// request makes a new record.
void G32_Uninitialize() {
  for (G32Pen*& p : stock_pens) {
    release(p);
    p = nullptr;
  }
  for (G32Font*& f : stock_fonts) {
    release(f);
    f = nullptr;
  }
}

// ---- Clip box ----

void G32_SetClipBox(G32Device* d, const RECT* rect) {
  const RECT r = device_rect(d, *rect, true);
  d->clip = r;
  HRGN region = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  SelectClipRgn(d->dc, region);
  // SelectClipRgn works on a copy of the region, so this one can be deleted at once.
  DeleteObject(region);
}

void G32_IntersectClipRect(G32Device* d, int left, int top, int right, int bottom) {
  const RECT r = device_rect(d, {left, top, right, bottom}, true);
  d->clip = r;
  IntersectClipRect(d->dc, r.left, r.top, r.right, r.bottom);
}

// The record's clip box stays as it was. It may then cover more than GDI still paints, which costs
// only some drawing that GDI cuts away.
void G32_ExcludeClipRect(G32Device* d, int left, int top, int right, int bottom) {
  const RECT r = device_rect(d, {left, top, right, bottom}, true);
  ExcludeClipRect(d->dc, r.left, r.top, r.right, r.bottom);
}

int G32_GetClipBox(G32Device* d, RECT* rect) {
  // The box is kept in device units and converted with the present mapping, so after a change of
  // extents, or through rounding, it can differ from the rectangle that was set.
  POINT p[2] = {{d->clip.left, d->clip.top}, {d->clip.right, d->clip.bottom}};
  G32_DPtoLP(d, p, 2);
  *rect = {p[0].x, p[0].y, p[1].x, p[1].y};
  return 2;
}

// ---- Pens and fonts ----

G32Pen* G32_CreatePen(int style, std::int32_t width, COLORREF color) {
  auto* pen = allocate<G32Pen>();
  if (!pen) return nullptr;
  // Flag 1 marks a pen that makes its GDI objects on selection and owns them. Stock pens and the
  // records of replaced pens do not set it and hold one borrowed handle in device[0].
  pen->flags = 1;
  pen->style = style;
  pen->width = width;
  pen->color = color;
  return pen;
}

// The pen should no longer be selected in a context, because GDI does not delete a pen that is in
// use.
void G32_DeletePen(G32Pen* pen) {
  if (!pen) return;
  if (pen->flags & 1) {
    for (HPEN p : pen->device) {
      if (p) DeleteObject(p);
    }
  }
  release(pen);
}

G32Font* G32_CreateFontIndirect(const LOGFONT* lf) {
  auto* font = allocate<G32Font>();
  if (!font) return nullptr;
  font->flags = 1;
  // The sizes in this copy stay logical; G32_SelectFont converts them for the surface it selects
  // into.
  font->lf = *lf;
  return font;
}

void G32_DeleteFont(G32Font* font) {
  if (!font) return;
  if (font->flags & 1) {
    for (HFONT f : font->device) {
      if (f) DeleteObject(f);
    }
  }
  release(font);
}

namespace {

// The slot of an object made at `key`: reused when one matches, else made in the first empty
// slot or, with all four full, in the last after dropping the oldest.
template <typename Handle, typename Key, typename Make>
Handle cached(Handle (&slots)[4], Key (&keys)[4], const Key& key, Make make,
              bool (*same)(const Key&, const Key&)) {
  for (int i = 0; i < 4; ++i) {
    if (slots[i] && same(keys[i], key)) return slots[i];
  }
  // The new object is made before a slot is given up, so a failure leaves the cache as it was.
  Handle made = make();
  if (!made) return nullptr;
  for (int i = 0; i < 4; ++i) {
    if (!slots[i]) {
      slots[i] = made;
      keys[i] = key;
      return made;
    }
  }
  // Slots fill from the front, so slot 0 holds the one made first; reuse does not change the
  // order. With widths 1, 2, 3, 4 stored, a request for 5 leaves 2, 3, 4, 5.
  DeleteObject(slots[0]);
  for (int i = 0; i < 3; ++i) {
    slots[i] = slots[i + 1];
    keys[i] = keys[i + 1];
  }
  slots[3] = made;
  keys[3] = key;
  return made;
}

bool same_width(const std::int32_t& a, const std::int32_t& b) { return a == b; }
bool same_size(const SIZE& a, const SIZE& b) { return a.cx == b.cx && a.cy == b.cy; }

// Whether the font selected into the context draws its text turned.
bool rotated_font(HDC dc) {
  // The escapement counts tenths of a degree, so a multiple of 3600 is a whole turn and the text
  // is level. A font that cannot be read counts as level too.
  LOGFONT lf{};
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  return font != nullptr && GetObject(font, sizeof lf, &lf) == sizeof lf &&
         lf.lfEscapement % 3600 != 0;
}

}  // namespace

// Returns a record of the pen that was replaced; passing it back restores that pen. Each surface
// has one such record and every selection overwrites it: after selecting A and then B it names A,
// no longer the pen before A.
G32Pen* G32_SelectPen(G32Device* d, G32Pen* pen) {
  if (!d || !pen) return nullptr;
  // Read before anything is selected, because pen can be the very record that gets overwritten at
  // the end.
  HPEN object = pen->device[0];
  if (pen->flags & 1) {
    const std::int32_t width = std::max<std::int32_t>(1, G32_DeviceWid(d, pen->width));
    object = cached(
        pen->device, pen->device_width, width,
        [&] { return CreatePen(pen->style, width, pen->color); }, same_width);
  }
  if (!object) return nullptr;
  // Made before the selection, so that a shortage of memory leaves the context's pen unchanged.
  if (!d->previous_pen) {
    d->previous_pen = allocate<G32Pen>();
    if (!d->previous_pen) return nullptr;
  }
  HGDIOBJ replaced = SelectObject(d->dc, object);
  if (!replaced) return nullptr;
  d->previous_pen->device[0] = static_cast<HPEN>(replaced);
  return d->previous_pen;
}

G32Font* G32_SelectFont(G32Device* d, G32Font* font) {
  if (!d || !font) return nullptr;
  HFONT object = font->device[0];
  if (font->flags & 1) {
    SIZE size{G32_DeviceWid(d, font->lf.lfWidth), G32_DeviceHgt(d, font->lf.lfHeight)};
    // In a LOGFONT a size of 0 asks for a default, so a small size must not round to it. At 96 /
    // 1440 a height of 5 scales to 0.33, rounds to 0 and is raised to 1.
    if (size.cx == 0 && font->lf.lfWidth != 0) size.cx = 1;
    if (size.cy == 0 && font->lf.lfHeight != 0) size.cy = 1;
    object = cached(
        font->device, font->device_size, size,
        [&] {
          LOGFONT lf = font->lf;
          lf.lfWidth = size.cx;
          lf.lfHeight = size.cy;
          return CreateFontIndirect(&lf);
        },
        same_size);
  }
  if (!object) return nullptr;
  if (!d->previous_font) {
    d->previous_font = allocate<G32Font>();
    if (!d->previous_font) return nullptr;
  }
  HGDIOBJ replaced = SelectObject(d->dc, object);
  if (!replaced) return nullptr;
  // A locked surface is not measured: one chunk takes up to 32767 characters, and the height of 0
  // makes the vertical test go by the text's point alone.
  if (d->locked) {
    d->text_chunk = 32767;
    d->text_height = 0;
  } else {
    TEXTMETRIC tm{};
    GetTextMetrics(d->dc, &tm);
    // Keeps a chunk of the widest characters within 32767 device units: a width of 100 gives 327
    // characters, a width of 20 would allow 1638 and gets 600. Failed metrics leave a width of 0,
    // which is raised to 1 for the division.
    d->text_chunk = std::min(600, 32767 / std::max<LONG>(1, tm.tmMaxCharWidth));
    d->text_height = tm.tmHeight;
  }
  d->previous_font->device[0] = static_cast<HFONT>(replaced);
  return d->previous_font;
}

G32Pen* G32_GetStockPen(int type) {
  if (type != BLACK_PEN && type != NULL_PEN && type != WHITE_PEN) return nullptr;
  // The three types have consecutive numbers starting at WHITE_PEN. The table keeps the record for
  // later requests, so callers must not give it to G32_DeletePen.
  G32Pen*& pen = stock_pens[type - WHITE_PEN];
  if (!pen) {
    pen = allocate<G32Pen>();
    if (pen) pen->device[0] = static_cast<HPEN>(GetStockObject(type));
  }
  return pen;
}

G32Font* G32_GetStockFont(int type) {
  // DEFAULT_PALETTE lies among the font numbers but is no font. As with the stock pens, the record
  // returned stays in the table and is not the caller's to delete.
  if (type < OEM_FIXED_FONT || type > SYSTEM_FIXED_FONT || type == DEFAULT_PALETTE) {
    return nullptr;
  }
  G32Font*& font = stock_fonts[type - OEM_FIXED_FONT];
  if (!font) {
    font = allocate<G32Font>();
    if (font) font->device[0] = static_cast<HFONT>(GetStockObject(type));
  }
  return font;
}

// ---- Text ----

int G32_ExtTextOut(G32Device* d, std::int32_t x, std::int32_t y, UINT options, RECT* rect,
                   LPCSTR text, int length, const int*) {
  // The last parameter, the character spacing, is accepted but not used; GDI gets null for it.
  if (!d || length < 0 || (length > 0 && !text)) return 0;
  POINT at = shifted(x, y);
  G32_LPtoDP32(d, &at, 1, 0);
  RECT device{};
  if (rect) {
    // The offset is added to the caller's own rectangle, so one that is kept for another call
    // comes back moved.
    const auto ox = static_cast<std::int32_t>(std::trunc(offset_x));
    const auto oy = static_cast<std::int32_t>(std::trunc(offset_y));
    *rect = {to32(std::int64_t{rect->left} + ox), to32(std::int64_t{rect->top} + oy),
             to32(std::int64_t{rect->right} + ox), to32(std::int64_t{rect->bottom} + oy)};
    device = device_rect(d, *rect, true);
    // A box reduced to less than a device unit keeps one: rounded to nothing, it would clip its
    // whole text away.
    if (rect->right > rect->left && device.right == device.left) ++device.right;
    if (rect->bottom > rect->top && device.bottom == device.top) ++device.bottom;
  }
  const RECT* r = rect ? &device : nullptr;
  // Only level text is culled by the clip box: a text turned by its font's escapement (a fan's
  // lines along the radius) runs across the box from a point far outside it.
  const bool level = !rotated_font(d->dc);
  auto outside_vertically = [&] {
    // Takes the text to reach one text height down from its point. Text found outside is reported
    // as drawn, with the result 1.
    return level &&
           (at.y > d->clip.bottom || std::int64_t{at.y} + d->text_height < d->clip.top);
  };
  if (outside_vertically()) return 1;
  // The usual case: one call, with the alignment left to GDI.
  if (length <= d->text_chunk) {
    return ExtTextOut(d->dc, clamp16(at.x), clamp16(at.y), options, r, text,
                      static_cast<UINT>(length), nullptr)
               ? 1
               : 0;
  }
  const int chunk = std::max(1, d->text_chunk);
  const UINT align = d->text_align;
  // TA_CENTER includes the bit of TA_RIGHT, so the whole value is compared and right alignment is
  // tested only when the text is not centred.
  const bool centred = (align & TA_CENTER) == TA_CENTER;
  const bool right = !centred && (align & TA_RIGHT);
  std::int64_t pos = at.x;
  if (centred) {
    std::int64_t total = 0;
    // Centring needs the full width first. With the point at 500 and a total of 800, the first
    // chunk starts at 100.
    for (int start = 0; start < length; start += chunk) {
      SIZE s{};
      GetTextExtentPoint32(d->dc, text + start, std::min(chunk, length - start), &s);
      total += s.cx;
    }
    pos -= total / 2;
  }
  // The chunks are placed by their left edges, so the horizontal flags are taken off while the
  // vertical ones stay. The loop leaves by break even on failure, so that the alignment is put
  // back below.
  SetTextAlign(d->dc, align & ~(TA_CENTER | TA_RIGHT));
  int result = 1;
  // Chunks go from the start moving right, or from the end moving left for right alignment.
  const int count = (length + chunk - 1) / chunk;
  for (int k = 0; k < count; ++k) {
    const int index = right ? count - 1 - k : k;
    const int start = index * chunk;
    const int n = std::min(chunk, length - start);
    SIZE s{};
    GetTextExtentPoint32(d->dc, text + start, n, &s);
    // pos has to be the chunk's left edge before it is drawn, so right alignment subtracts the
    // width first and the other case adds it afterwards. With 1500 characters in chunks of 600,
    // right alignment starts with the last 300.
    if (right) pos -= s.cx;
    if (outside_vertically()) break;
    // A chunk that has not reached the clip box yet is skipped but still moves pos; one past the
    // far side ends the loop, since the chunks after it lie further out.
    const bool before = level && (right ? pos > d->clip.right : pos + s.cx < d->clip.left);
    const bool beyond = level && (right ? pos + s.cx < d->clip.left : pos > d->clip.right);
    if (beyond) break;
    if (!before) {
      if (!ExtTextOut(d->dc, clamp16(pos), clamp16(at.y), options, r, text + start,
                      static_cast<UINT>(n), nullptr)) {
        result = 0;
        break;
      }
    }
    if (!right) pos += s.cx;
  }
  SetTextAlign(d->dc, align);
  return result;
}

int G32_GetTextExtentPoint(G32Device* d, LPCSTR text, int length, SIZE* size) {
  if (!d || !size || length < 0) return 0;
  const int chunk = std::max(1, d->text_chunk);
  std::int64_t width = 0;
  LONG height = 0;
  int start = 0;
  // Runs once even for an empty text, so GDI is still asked for its size.
  do {
    SIZE s{};
    const int n = std::min(chunk, length - start);
    if (!GetTextExtentPoint32(d->dc, text + start, n, &s)) return 0;
    width += s.cx;
    height = s.cy;
    start += n;
  } while (start < length);
  // The device widths are added first and converted once, so rounding does not build up from chunk
  // to chunk.
  size->cx = G32_LogicalWid(d, to32(width));
  size->cy = G32_LogicalHgt(d, height);
  return 1;
}

namespace {

// Measures chunk by chunk as G32_GetTextExtentPoint does, so that a prefix's width is the one it
// gives: the device widths of the earlier chunks, then the prefix within the current one.
// `each(i, device_width)` is told every prefix; the device total and height come back.
template <typename Each>
bool device_extents(G32Device* d, LPCSTR text, int length, Each each, std::int64_t* total,
                    LONG* height) {
  const int chunk = std::max(1, d->text_chunk);
  std::int64_t before = 0;
  int start = 0;
  // Kept between calls: the layout measures every line this way.
  thread_local std::vector<int> device;
  // Room for one chunk and at least one entry. The buffer is shared by all calls on the thread, so
  // the callback must not measure text itself.
  const auto need = static_cast<std::size_t>(std::min(chunk, std::max(1, length)));
  if (device.size() < need) device.resize(need);
  do {
    const int n = std::min(chunk, length - start);
    SIZE s{};
    if (!GetTextExtentExPoint(d->dc, text + start, n, 0, nullptr, device.data(), &s)) return false;
    // Each position counts from the start of the whole text. If the first 600 characters are 4200
    // wide and the next one is 7, index 600 is told 4207.
    for (int i = 0; i < n; ++i) each(start + i, before + device[static_cast<std::size_t>(i)]);
    before += s.cx;
    *height = s.cy;
    start += n;
  } while (start < length);
  *total = before;
  return true;
}

}  // namespace

int G32_GetTextExtentExPoint(G32Device* d, LPCSTR text, int length, std::int32_t max_extent,
                             int* fit, int* dx, SIZE* size) {
  if (!d || !size || length < 0 || (length > 0 && !text)) return 0;
  int fitting = 0;
  std::int64_t total = 0;
  LONG height = 0;
  auto each = [&](int i, std::int64_t device_width) {
    const std::int32_t w = G32_LogicalWid(d, to32(device_width));
    if (dx) dx[i] = w;
    // fitting advances only when all shorter prefixes fitted, so it counts an unbroken run from
    // the start. With max_extent 100 and widths 40, 80 and 120 it ends at 2.
    if (w <= max_extent && fitting == i) fitting = i + 1;
  };
  if (!device_extents(d, text, length, each, &total, &height)) return 0;
  if (fit) *fit = fitting;
  size->cx = G32_LogicalWid(d, to32(total));
  size->cy = G32_LogicalHgt(d, height);
  return 1;
}

int G32_GetTextDeviceExtents(G32Device* d, LPCSTR text, int length, std::int32_t* device_dx,
                             SIZE* size) {
  // The prefix widths come back in device units, while *size is logical. device_dx needs room for
  // length entries.
  if (!d || !size || !device_dx || length < 0 || (length > 0 && !text)) return 0;
  if (length <= std::max(1, d->text_chunk)) {
    // One chunk, the layouts' usual line: its prefixes are the device's own, written in place.
    SIZE s{};
    if (!GetTextExtentExPoint(d->dc, text, length, 0, nullptr, device_dx, &s)) return 0;
    size->cx = G32_LogicalWid(d, s.cx);
    size->cy = G32_LogicalHgt(d, s.cy);
    return 1;
  }
  std::int64_t total = 0;
  LONG height = 0;
  auto each = [&](int i, std::int64_t device_width) { device_dx[i] = to32(device_width); };
  if (!device_extents(d, text, length, each, &total, &height)) return 0;
  size->cx = G32_LogicalWid(d, to32(total));
  size->cy = G32_LogicalHgt(d, height);
  return 1;
}

int G32_GetTextDeviceSums(G32Device* d, LPCSTR text, int length, double* sums, SIZE* size) {
  if (!d || !size || !sums || length < 0 || (length > 0 && !text)) return 0;
  // A text longer than one chunk is refused rather than split, so the caller needs another
  // measuring call, such as G32_GetTextDeviceExtents.
  if (length > std::max(1, d->text_chunk)) return 0;
  SIZE s{};
  if (!GetTextExtentSums(d->dc, text, length, sums, &s)) return 0;
  size->cx = G32_LogicalWid(d, s.cx);
  size->cy = G32_LogicalHgt(d, s.cy);
  return 1;
}

int G32_GetCharWidth(G32Device* d, UINT first, UINT last, int* widths) {
  const BOOL ok = GetCharWidth(d->dc, first, last, widths);
  if (ok) {
    // Each width is rounded separately, so their sum can differ from what G32_GetTextExtentPoint
    // gives for the same characters. The array needs last - first + 1 entries.
    for (UINT c = first; c <= last; ++c) widths[c - first] = G32_LogicalWid(d, widths[c - first]);
  }
  return ok;
}

int G32_GetTextCharacterExtra(G32Device* d) { return GetTextCharacterExtra(d->dc); }

int G32_GetTextMetrics(G32Device* d, TEXTMETRIC* tm) {
  if (!GetTextMetrics(d->dc, tm)) return 0;
  // The values are converted one by one, so ascent and descent need not add up to the height
  // exactly. Fields that are not listed below stay as GDI gave them.
  auto h = [d](LONG v) { return std::min<LONG>(32767, G32_LogicalHgt(d, v)); };
  auto w = [d](LONG v) { return std::min<LONG>(32767, G32_LogicalWid(d, v)); };
  tm->tmHeight = h(tm->tmHeight);
  tm->tmAscent = h(tm->tmAscent);
  tm->tmDescent = h(tm->tmDescent);
  tm->tmInternalLeading = h(tm->tmInternalLeading);
  tm->tmExternalLeading = h(tm->tmExternalLeading);
  tm->tmAveCharWidth = w(tm->tmAveCharWidth);
  tm->tmMaxCharWidth = w(tm->tmMaxCharWidth);
  tm->tmOverhang = w(tm->tmOverhang);
  return 1;
}

UINT G32_SetTextAlign(G32Device* d, UINT flags) {
  const UINT old = d->text_align;
  // Kept in the record as well, because G32_ExtTextOut places long texts by this copy and puts it
  // back afterwards; an alignment set directly on the context would be lost there.
  d->text_align = flags;
  SetTextAlign(d->dc, flags);
  return old;
}

int G32_SetTextJustification(G32Device* d, std::int32_t extra, int count) {
  return SetTextJustification(d->dc, G32_DeviceWid(d, extra), count);
}

// ---- Drawing ----

int G32_MoveToEx(G32Device* d, std::int32_t x, std::int32_t y, POINT* old) {
  // The position is logical and already holds the offset of the move that set it, so changing the
  // offset before the next line does not move the line's start. GDI is told only when a line is
  // drawn.
  if (old) *old = {d->current_x, d->current_y};
  const POINT p = shifted(x, y);
  d->current_x = p.x;
  d->current_y = p.y;
  return 1;
}

int G32_LineTo(G32Device* d, std::int32_t x, std::int32_t y) {
  const POINT from{d->current_x, d->current_y};
  const POINT to = shifted(x, y);
  // The position advances even when the line is clipped away and the result is 0, so the next line
  // still starts at the right place.
  d->current_x = to.x;
  d->current_y = to.y;
  return line_between(d, from, to);
}

// The result is 0 as soon as one segment lies outside the clip box, but the others are still
// drawn. The current position is neither used nor changed.
int G32_Polyline(G32Device* d, const POINT* points, int count) {
  int all = 1;
  for (int i = 0; i + 1 < count; ++i) {
    if (!line_between(d, shifted(points[i].x, points[i].y),
                      shifted(points[i + 1].x, points[i + 1].y))) {
      all = 0;
    }
  }
  return all;
}

int G32_Polygon(G32Device* d, const POINT* points, int count) {
  if (count <= 0) return 1;
  // Up to five points are converted in a local copy, more in an allocated one.
  POINT local[5];
  POINT* copy = local;
  HGLOBAL block = nullptr;
  if (count > 5) {
    block = GlobalAlloc(GMEM_MOVEABLE, sizeof(POINT) * static_cast<std::size_t>(count));
    copy = block ? static_cast<POINT*>(GlobalLock(block)) : nullptr;
    if (!copy) {
      if (block) GlobalFree(block);
      return 0;
    }
  }
  std::copy(points, points + count, copy);
  // These points do not get the process-wide offset, which the line and arc calls add.
  G32_LPtoDP(d, copy, count);
  const int result = Polygon(d->dc, copy, count);
  if (block) {
    GlobalUnlock(block);
    GlobalFree(block);
  }
  return result;
}

int G32_Rectangle(G32Device* d, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) {
  // Converted without the 16-bit cut, so that the code below can tell how far the rectangle really
  // extends.
  RECT r = device_rect(d, {left, top, right, bottom}, false);
  const RECT& c = d->clip;
  // The limit is at least the clip box's larger side, so a span longer than the limit cannot have
  // both edges in the box.
  std::int64_t limit = c.right - c.left;
  if (limit < 16384) limit = 16383;
  if (c.bottom - c.top > limit) limit = c.bottom - c.top;
  // One axis: a span longer than the limit keeps its edge that lies in the clip box, or is
  // centred on the clip box; a span wholly outside is dropped.
  auto fit = [limit](LONG* lo, LONG* hi, LONG clip_lo, LONG clip_hi) {
    std::int64_t a = std::min(*lo, *hi), b = std::max(*lo, *hi);
    if (b - a <= limit) return true;
    if (b < clip_lo || a > clip_hi) return false;
    // With a clip box from 0 to 1000 and a span from 500 to 100000, the visible edge stays at 500
    // and the other moves to 16883, still beyond the box.
    if (a >= clip_lo && a <= clip_hi) {
      b = a + limit;
    } else if (b >= clip_lo && b <= clip_hi) {
      a = b - limit;
    } else {
      // Neither edge is visible. A span from -50000 to 50000 over a box from 0 to 1000 becomes
      // -7691 to 8692, so both edges stay out of sight.
      a = (std::int64_t{clip_lo} + clip_hi) / 2 - limit / 2;
      b = a + limit;
    }
    *lo = to32(a);
    *hi = to32(b);
    return true;
  };
  if (!fit(&r.left, &r.right, c.left, c.right) || !fit(&r.top, &r.bottom, c.top, c.bottom)) {
    return 1;
  }
  return Rectangle(d->dc, clamp16(r.left), clamp16(r.top), clamp16(r.right), clamp16(r.bottom));
}

int G32_RoundRect(G32Device* d, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom, std::int32_t ew, std::int32_t eh) {
  const RECT r = device_rect(d, {left, top, right, bottom}, true);
  return RoundRect(d->dc, r.left, r.top, r.right, r.bottom, G32_DeviceWid(d, ew),
                   G32_DeviceHgt(d, eh));
}

namespace {

// The converted rectangle cut to the clip box (a clip box of zeros cuts nothing); false when
// nothing is left.
bool cut_to_clip(G32Device* d, RECT* r) {
  const RECT& c = d->clip;
  // The cut below assumes ordered edges; a mapping that flips an axis would otherwise leave an
  // empty rectangle and nothing would be painted.
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) return true;
  *r = {std::max(r->left, c.left), std::max(r->top, c.top), std::min(r->right, c.right),
        std::min(r->bottom, c.bottom)};
  return r->left < r->right && r->top < r->bottom;
}

}  // namespace

int G32_FillRect(G32Device* d, const RECT* rect, HBRUSH brush) {
  RECT r = device_rect(d, *rect, true);
  if (!cut_to_clip(d, &r)) return 1;
  return FillRect(d->dc, &r, brush);
}

int G32_PatBlt(G32Device* d, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, DWORD rop) {
  // Both edges are converted rather than a point and a size, so blocks that share a logical edge
  // round it to the same pixel and meet without a gap or an overlap.
  RECT r =
      device_rect(d, {x, y, to32(std::int64_t{x} + width), to32(std::int64_t{y} + height)}, true);
  if (!cut_to_clip(d, &r)) return 1;
  return PatBlt(d->dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
}

int G32_InvertRect(G32Device* d, const RECT* rect) {
  const RECT r = device_rect(d, *rect, true);
  return InvertRect(d->dc, &r);
}

int G32_SetDIBitsToDevice(G32Device* d, std::int32_t x, std::int32_t y, DWORD width, DWORD height,
                          int source_x, int source_y, UINT start, UINT lines, const void* bits,
                          const BITMAPINFO* info, UINT usage) {
  // Only the destination point is converted; width and height go to GDI as given, so the image
  // does not scale with the mapping.
  POINT p{x, y};
  G32_LPtoDP(d, &p, 1);
  return SetDIBitsToDevice(d->dc, p.x, p.y, width, height, source_x, source_y, start, lines, bits,
                           info, usage);
}

int G32_StretchBlt(G32Device* d, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, G32Device* source, std::int32_t source_x,
                   std::int32_t source_y, std::int32_t source_width, std::int32_t source_height,
                   DWORD rop) {
  POINT p{x, y}, s{source_x, source_y};
  G32_LPtoDP(d, &p, 1);
  // The source rectangle is in the source surface's own logical units, so its record's mapping
  // applies, which can differ from the destination's.
  G32_LPtoDP(source, &s, 1);
  return StretchBlt(d->dc, p.x, p.y, G32_DeviceWid(d, width), G32_DeviceHgt(d, height), source->dc,
                    s.x, s.y, G32_DeviceWid(source, source_width),
                    G32_DeviceHgt(source, source_height), rop);
}

int G32_StretchDIBits(G32Device* d, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, int source_x, int source_y, int source_width,
                      int source_height, const void* bits, const BITMAPINFO* info, UINT usage,
                      DWORD rop) {
  POINT p[2] = {{x, y}, {x, to32(std::int64_t{y} + height)}};
  G32_LPtoDP(d, p, 2);
  // Uses the larger of the scaled height and the distance between the scaled edges, so that
  // stacked bands leave no row uncovered. At 96 / 1440, y = 7 and height 16 scale to a height of
  // 1, but the edges fall on 0 and 2, so 2 is used.
  const std::int32_t h = std::max(G32_DeviceHgt(d, height), p[1].y - p[0].y);
  return StretchDIBits(d->dc, p[0].x, p[0].y, G32_DeviceWid(d, width), h, source_x, source_y,
                       source_width, source_height, bits, info, usage, rop);
}

int G32_ArcSegment(G32Device* d, double radius, double start, double end) {
  if (end < start) return 0;
  POINT from = arc_point(radius, start);
  // Whole steps of 0.02 radians, then a closing line to the exact end, which also takes up the
  // error of the repeated addition. From 0 to 1.01 there are 50 steps to 1.0 and one short line.
  const int steps = static_cast<int>(std::trunc((end - start) * 50));
  double angle = start;
  for (int i = 0; i < steps; ++i) {
    angle += 0.02;
    const POINT to = arc_point(radius, angle);
    line_between(d, from, to);
    from = to;
  }
  const POINT last = arc_point(radius, end);
  line_between(d, from, last);
  // The arc's end becomes the current position, so a following G32_LineTo continues from it.
  d->current_x = last.x;
  d->current_y = last.y;
  return 1;
}

int G32_FilledArc(G32Device* d, double inner, double outer, double start, double end, G32Pen* pen,
                  HBRUSH brush, HBRUSH shadow, double inset, int style) {
  // The low three bits choose the drawing: 2 and 4 draw nothing, 0 fills without an outline, 3
  // draws the outline inset and 5 can add a shadow. Shadow, fill and outline go in that order,
  // each over the one before.
  const int kind = style & 7;
  if (kind == 2 || kind == 4) return 1;
  const int n = arc_steps(start, end);
  const bool full = end - start >= kTwoPi;
  std::vector<POINT> shape;
  arc_points(&shape, outer, start, end, n);
  // The second arc runs backwards, so the jumps between the arcs become the straight sides. A full
  // turn leaves the inner arc out and is filled as a whole disc.
  if (!full) arc_points(&shape, inner, end, start, n);
  std::vector<POINT> line = shape;
  if (kind == 3) {
    const double w = inset;
    const double in = inner + w, out = outer - w;
    // Both radii are divisors below, so zero is refused before anything is drawn.
    if (in == 0 || out == 0) return 0;
    line.clear();
    if (full) {
      arc_points(&line, out, start, end, n);
    } else {
      // Turning by asin(w / radius) keeps the inset sides at distance w from the original ones at
      // both radii. With w = 10 and in = 20 the angle is asin(0.5) = 0.524 radians, and 20 ×
      // sin(0.524) is 10 again. The clamp keeps asin defined when w exceeds the radius.
      const double di = std::asin(std::clamp(w / in, -1.0, 1.0));
      const double dout = std::asin(std::clamp(w / out, -1.0, 1.0));
      arc_points(&line, in, start + di, end - di, n);
      arc_points(&line, out, end - dout, start + dout, n);
    }
  }
  if (kind == 5 && (style & 0x08) && (style & 0x70) && shadow) {
    double sx = 240, sy = 240;
    if (style & 0x20) sx = 0;
    if (style & 0x40) {
      // The shadow moves 240 logical units in the direction of the arc's middle less about an
      // eighth of a turn. A middle of 0.7853975 gives m = 0 and a shift of (240, 0). This replaces
      // the shift chosen by 0x20.
      const double m = (start + end) / 2 - 0.7853975;
      sx = std::trunc(240 * std::cos(m));
      sy = std::trunc(-240 * std::sin(m));
    }
    HRGN moved = polygon_region(d, shape,
                                {G32_DeviceWid(d, static_cast<std::int32_t>(sx)),
                                 G32_DeviceHgt(d, static_cast<std::int32_t>(sy))});
    FillRgn(d->dc, moved, shadow);
    DeleteObject(moved);
  }
  if (brush) {
    HRGN region = polygon_region(d, shape, {0, 0});
    FillRgn(d->dc, region, brush);
    DeleteObject(region);
  }
  if (kind != 0 && pen) {
    G32Pen* old = G32_SelectPen(d, pen);
    outline(d, line);
    // The record returned by the first selection brings the surface's earlier pen back.
    if (old) G32_SelectPen(d, old);
  }
  return 1;
}

// Inverting the same pixels twice restores them, so a second call with the same arguments, mapping
// and offset takes the first one back.
int G32_InvertFilledArc(G32Device* d, double first_radius, double second_radius, double start,
                        double end) {
  const int n = arc_steps(start, end);
  std::vector<POINT> shape;
  arc_points(&shape, first_radius, start, end, n);
  arc_points(&shape, second_radius, end, start, n);
  HRGN region = polygon_region(d, shape, {0, 0});
  InvertRgn(d->dc, region);
  DeleteObject(region);
  return 1;
}

// ---- Rectangles ----

int G32_SetRect(RECT* r, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom) {
  *r = {left, top, right, bottom};
  return 1;
}

int G32_SetRectEmpty(RECT* r) {
  *r = {0, 0, 0, 0};
  return 1;
}

int G32_PtInRect(const RECT* r, POINT p) {
  // The left and top edges belong to the rectangle and the right and bottom ones do not, so a
  // point on the border of two adjoining rectangles falls in just one.
  return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom ? 1 : 0;
}

// Negative amounts shrink the rectangle, and the edges are not kept from passing each other. Sums
// stop at the ends of the 32-bit range.
int G32_InflateRect(RECT* r, std::int32_t dx, std::int32_t dy) {
  *r = {to32(std::int64_t{r->left} - dx), to32(std::int64_t{r->top} - dy),
        to32(std::int64_t{r->right} + dx), to32(std::int64_t{r->bottom} + dy)};
  return 1;
}

// Empty rectangles get no special treatment: joining {50, 50, 80, 80} with {0, 0, 0, 0} gives {0,
// 0, 80, 80}. out may be a or b, since the result is computed before it is stored.
int G32_UnionRect(RECT* out, const RECT* a, const RECT* b) {
  *out = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom)};
  return 1;
}

// The logical offset is not tied to d: it shifts lines, arcs and text on all surfaces until it is
// set again or G32_ClearOffset is called.
void G32_SetOffset(G32Device* d, double x, double y) {
  offset_x = x;
  offset_y = y;
  POINT p{to32(static_cast<std::int64_t>(std::trunc(x))),
          to32(static_cast<std::int64_t>(std::trunc(y)))};
  G32_LPtoDP32(d, &p, 1, 0);
  device_offset_x = p.x;
  device_offset_y = p.y;
}

void G32_ClearOffset() { offset_x = offset_y = device_offset_x = device_offset_y = 0; }

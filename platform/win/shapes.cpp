/*
 * Draws lines, figures, fills and single pixels on a device context. A public call looks up the
 * DC, records its logical arguments if a metafile is being made, converts to device coordinates
 * and then draws. Outlines go through draw_outline or draw_curve_outline, which read the selected
 * pen through device_pen; fills go through draw_fill_path or draw_fill_rect. The outline and path
 * helpers split on dc_is_raster: a raster DC gets pixels on its surface, another DC gets vector
 * paths. Figures are filled first and outlined second, so the pen lies on top of the brush.
 */
#include "platform/win/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/win/dc_internal.h"
#include "platform/win/metafile_internal.h"
#include "platform/win/raster_internal.h"
#include "platform/win/shapes_internal.h"
#include "platform/win/sys_color.h"

namespace {

// The selected pen as the device sees it.
struct DevicePen {
  // Stays true for a missing or PS_NULL pen; the other fields then keep their defaults and callers
  // must draw no outline.
  bool none = true;
  int width = 1;  // device pixels
  int style = PS_SOLID;
  std::uint32_t color = 0;
  // Set for a PS_INSIDEFRAME pen wider than one device pixel, whose whole stroke has to stay
  // within the figure's box.
  bool inside_frame = false;
};

DevicePen device_pen(HDC dc) {
  DevicePen p;
  const GdiPen* pen = dc->st.pen.get();
  if (!pen || pen->style == PS_NULL) return p;
  p.none = false;
  p.style = pen->style;
  p.color = dc_pixel(dc, pen->color);
  if (pen->width > 0) {
    // The width follows the horizontal scale and never falls below one pixel: width 3 at scale 2
    // gives 6, width 1 at scale 0.25 rounds to 0 and becomes 1. A pen of width 0 skips this and
    // stays one pixel wide at any scale.
    p.width = std::max(1, static_cast<int>(std::lround(std::fabs(pen->width * dc_scale_x(dc)))));
  }
  p.inside_frame = pen->style == PS_INSIDEFRAME && p.width > 1;
  // Dash styles survive only on one-pixel pens; wider ones are drawn solid. PS_INSIDEFRAME is no
  // dash pattern, so it becomes solid too, after inside_frame has been worked out.
  if (p.width > 1 || p.style == PS_INSIDEFRAME) p.style = PS_SOLID;
  return p;
}

// Alternating drawn and skipped lengths for a vector stroke; an empty list means an unbroken line.
std::vector<double> vector_dashes(int style) {
  switch (style) {
    case PS_DASH:
      return {18, 6};
    case PS_DOT:
      return {3, 3};
    case PS_DASHDOT:
      return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
      return {9, 3, 3, 3, 3, 3};
    default:
      return {};
  }
}

// The points must not be empty, as the first one seeds the box. Right and bottom are exclusive, so
// the single point (3, 4) gives {3, 4, 4, 5}.
RECT bounds_of(const std::vector<POINT>& pts) {
  RECT b{pts[0].x, pts[0].y, pts[0].x + 1, pts[0].y + 1};
  for (const POINT& p : pts) {
    b.left = std::min(b.left, p.x);
    b.top = std::min(b.top, p.y);
    b.right = std::max<LONG>(b.right, p.x + 1);
    b.bottom = std::max<LONG>(b.bottom, p.y + 1);
  }
  return b;
}

std::vector<POINT> to_device(HDC dc, const POINT* points, int count) {
  // A negative count would turn into a huge size here, so callers must rule it out beforehand.
  std::vector<POINT> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = dc_lp_to_dp(dc, points[i]);
  return out;
}

// True when every segment of the outline is level or upright (connectors, box borders). Only
// these are gathered: a reader rasterising a page aligns thin level and upright lines to its
// pixels, and some do so only in a path without slanted segments.
bool level_and_upright(const std::vector<POINT>& pts, bool closed) {
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The last point wraps to index 0. That pair is the closing segment, which counts for a closed
    // outline and ends the loop for an open one.
    const std::size_t next = i + 1 < pts.size() ? i + 1 : 0;
    if (next == 0 && !closed) break;
    if (pts[i].x != pts[next].x && pts[i].y != pts[next].y) return false;
  }
  return true;
}

// A path through pixel centres, for outlines.
PathBuilder centre_path(const std::vector<POINT>& pts, bool closed) {
  // The points are captured by value, so the returned path does not depend on the caller's vector
  // staying alive.
  return [pts, closed](cairo_t* cr) { vector_centre_subpath(cr, pts.data(), pts.size(), closed); };
}

GdiBrush* brush_of(HBRUSH handle) {
  // A real handle is tried first; only a value that is no brush is read as a system colour number.
  // A null handle is value 0, fails the range test and gives nullptr.
  if (GdiBrush* brush = gdi_brush(handle)) return brush;
  // Brush values 1 to 25 stand for the system colour (value - 1).
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value >= 1 && value <= static_cast<std::uintptr_t>(kSysColorCount)) {
    return gdi_brush(GetSysColorBrush(static_cast<int>(value) - 1));
  }
  return nullptr;
}

}  // namespace

void draw_outline(HDC dc, const std::vector<POINT>& pts, bool closed) {
  if (pts.size() < 2) return;
  const DevicePen pen = device_pen(dc);
  if (pen.none) return;
  if (!dc_is_raster(dc)) {
    // A one-pixel pen draws nothing along an outline of no length, as on the screen.
    if (pen.width <= 1 && std::all_of(pts.begin(), pts.end(), [&](const POINT& p) {
          return p.x == pts[0].x && p.y == pts[0].y;
        })) {
      return;
    }
    // Dashed pens, other mix modes and outlines with a slanted segment cannot be gathered and take
    // the general stroke instead.
    if (pen.style == PS_SOLID && dc->st.rop2 == R2_COPYPEN && level_and_upright(pts, closed)) {
      vector_gather_outline(dc, pts, closed, pen.width, pen.color);
      return;
    }
    vector_stroke_path(dc, centre_path(pts, closed), pen.width, pen.color,
                       vector_dashes(pen.style));
    return;
  }
  // Wide pens are stroked as a path through pixel centres; one-pixel pens are stepped pixel by
  // pixel below, which is where dash styles and gap colours apply.
  if (pen.width > 1) {
    raster_stroke_path(dc, bounds_of(pts), centre_path(pts, closed), pen.width,
                       paint_for_color(pen.color), dc->st.rop2);
    return;
  }
  CosmeticPen cosmetic;
  cosmetic.style = pen.style;
  cosmetic.color = pen.color;
  cosmetic.gap_color = dc_pixel(dc, dc->st.bk_color);
  // Gaps of a dashed pen get the background colour in OPAQUE mode; otherwise the destination shows
  // through them.
  cosmetic.fill_gaps = dc->st.bk_mode == OPAQUE && pen.style != PS_SOLID;
  cosmetic.rop2 = dc->st.rop2;
  PixelAccess px(dc->surface);
  // Each segment leaves out its end point, which the next one starts with, so a shared corner is
  // drawn once. Under an inverting mix mode a second pass would undo it.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    raster_line(dc, px, pts[i], pts[i + 1], cosmetic);
  // The closing segment supplies the last point, which the loop leaves undrawn.
  if (closed) raster_line(dc, px, pts.back(), pts.front(), cosmetic);
}

void draw_fill_path(HDC dc, const RECT& bounds, const PathBuilder& path, cairo_fill_rule_t rule,
                    const GdiBrush* brush) {
  const Paint paint = paint_for_brush(dc, brush);
  // A brush that yields no paint leaves the interior untouched, and the caller still draws its
  // outline.
  if (paint.kind == Paint::kNone) return;
  if (dc_is_raster(dc)) {
    raster_fill_path(dc, bounds, path, rule, paint, dc->st.rop2);
  } else {
    vector_fill_path(dc, path, rule, paint);
  }
}

namespace {

// Strokes a curved outline (ellipses, rounded corners, arcs) with the selected pen.
void draw_curve_outline(HDC dc, const RECT& bounds, const PathBuilder& path, int width) {
  const DevicePen pen = device_pen(dc);
  if (pen.none) return;
  if (dc_is_raster(dc)) {
    raster_stroke_path(dc, bounds, path, width, paint_for_color(pen.color), dc->st.rop2);
  } else {
    vector_stroke_path(dc, path, width, pen.color, vector_dashes(pen.style));
  }
}

// The device box of a figure, and how far its outline path lies inside the box's edge pixels.
struct Figure {
  RECT box;      // device, normalised
  double inset;  // from the outer pixel edge to the outline path
  int pen_width;
  bool pen_none;
};

Figure figure(HDC dc, int left, int top, int right, int bottom) {
  Figure f;
  f.box = dc_lrect_to_drect(dc, {left, top, right, bottom});
  const DevicePen pen = device_pen(dc);
  f.pen_none = pen.none;
  f.pen_width = pen.width;
  // An inset of 0.5 runs the path through the centres of the edge pixels, so a pen 6 wide reaches
  // 2.5 pixels beyond the box. With an inside-frame pen the inset is 3, and the stroke's outer
  // edge meets the box edge.
  f.inset = pen.inside_frame ? pen.width / 2.0 : 0.5;
  return f;
}

void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry, double a0, double a1,
                  bool whole) {
  // A box one pixel wide with the usual inset has rx = 0.5 - 0.5 = 0. Scaling by zero would put
  // the cairo context into an error state, so a flat ellipse becomes a straight line from corner
  // to corner.
  if (rx <= 0 || ry <= 0) {
    cairo_move_to(cr, cx - rx, cy - ry);
    cairo_line_to(cr, cx + rx, cy + ry);
    return;
  }
  // The unit circle is stretched to the radii for building the path only; restoring before the
  // stroke keeps the pen width from being stretched along with it.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  if (whole) {
    // Starts afresh, so that no line runs from an earlier current point to the circle. The partial
    // arc below omits this, because a pie needs just such a line from its centre.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  } else {
    // Angles decrease from a0 to a1. As y grows downwards, this runs counter-clockwise on the
    // screen.
    cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  }
  cairo_restore(cr);
}

void round_rect_path(cairo_t* cr, double l, double t, double r, double b, double rx, double ry) {
  // Radii are held to half the sides, so opposite corners meet at most in the middle: in a box 10
  // wide, rx = 15 becomes 5.
  rx = std::min(rx, (r - l) / 2);
  ry = std::min(ry, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  cairo_new_sub_path(cr);
  const double pi = std::numbers::pi;
  auto corner = [&](double cx, double cy, double from) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + pi / 2);
    cairo_restore(cr);
  };
  // The order of the corners matters: cairo_arc joins the current point to its own start, and
  // these joins form the straight sides. Going clockwise from the top right, each quarter begins
  // where the side before it ends.
  corner(r - rx, t + ry, -pi / 2);
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, pi / 2);
  corner(l + rx, t + ry, pi);
  cairo_close_path(cr);
}

enum class ArcKind { kArc, kPie, kChord };

BOOL arc_figure(HDC handle, int left, int top, int right, int bottom, int x3, int y3, int x4,
                int y4, ArcKind kind) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  meta_record(dc,
              kind == ArcKind::kArc   ? MetaFn::kArc
              : kind == ArcKind::kPie ? MetaFn::kPie
                                      : MetaFn::kChord,
              {left, top, right, bottom, x3, y3, x4, y4});
  const Figure f = figure(dc, left, top, right, bottom);
  const double cx = (f.box.left + f.box.right) / 2.0;
  const double cy = (f.box.top + f.box.bottom) / 2.0;
  const double rx = (f.box.right - f.box.left) / 2.0 - f.inset;
  const double ry = (f.box.bottom - f.box.top) / 2.0 - f.inset;
  const POINT s = dc_lp_to_dp(dc, {x3, y3});
  const POINT e = dc_lp_to_dp(dc, {x4, y4});
  // Angles on the unit circle the ellipse is scaled from.
  const double a0 = std::atan2((s.y - cy) / std::max(ry, 1e-9), (s.x - cx) / std::max(rx, 1e-9));
  double a1 = std::atan2((e.y - cy) / std::max(ry, 1e-9), (e.x - cx) / std::max(rx, 1e-9));
  // The end must lie below the start for a decreasing sweep. From a0 = 0 (right) to a1 = pi/2
  // (bottom) the end becomes -3pi/2, three quarters of a turn by way of the top. Equal radials
  // give a full turn.
  if (a1 >= a0) a1 -= 2 * std::numbers::pi;
  auto outline = [=](cairo_t* cr) {
    cairo_new_sub_path(cr);
    // With the centre as current point, the arc adds the first radial and closing the path adds
    // the second. A chord has no centre point, so closing it joins the two ends of the arc.
    if (kind == ArcKind::kPie) cairo_move_to(cr, cx, cy);
    ellipse_path(cr, cx, cy, rx, ry, a0, a1, false);
    if (kind != ArcKind::kArc) cairo_close_path(cr);
  };
  // A plain arc encloses nothing and takes no brush.
  if (kind != ArcKind::kArc) {
    draw_fill_path(dc, f.box, outline, CAIRO_FILL_RULE_WINDING, dc->st.brush.get());
  }
  draw_curve_outline(dc, f.box, outline, f.pen_width);
  return TRUE;
}

}  // namespace

BOOL MoveToEx(HDC handle, int x, int y, POINT* old) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  meta_record(dc, MetaFn::kMoveTo, {x, y});
  if (old) *old = dc->st.current;
  // The current position is kept in logical units and converted when a line is drawn, so a mapping
  // change in between moves the start of that line.
  dc->st.current = {x, y};
  return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  meta_record(dc, MetaFn::kLineTo, {x, y});
  draw_outline(dc, {dc_lp_to_dp(dc, dc->st.current), dc_lp_to_dp(dc, {x, y})}, false);
  // The position advances even when a null pen has drawn nothing.
  dc->st.current = {x, y};
  return TRUE;
}

// Draws from its own points alone: the current position is neither used nor moved.
BOOL Polyline(HDC handle, const POINT* points, int count) {
  HDC dc = dc_lookup(handle);
  if (!dc || !points || count < 2) return FALSE;
  meta_record_points(dc, MetaFn::kPolyline, {}, points, count);
  draw_outline(dc, to_device(dc, points, count), false);
  return TRUE;
}

BOOL PolyPolyline(HDC handle, const POINT* points, const DWORD* counts, DWORD polylines) {
  HDC dc = dc_lookup(handle);
  if (!dc || !points || !counts) return FALSE;
  if (dc->meta) {
    // The record's head is the number of polylines followed by the length of each; the points of
    // all of them follow in one run.
    std::vector<std::int32_t> head{static_cast<std::int32_t>(polylines)};
    DWORD total = 0;
    for (DWORD i = 0; i < polylines; ++i) {
      head.push_back(static_cast<std::int32_t>(counts[i]));
      total += counts[i];
    }
    meta_record_points(dc, MetaFn::kPolyPolyline, head, points, static_cast<int>(total));
  }
  for (DWORD i = 0; i < polylines; ++i) {
    draw_outline(dc, to_device(dc, points, static_cast<int>(counts[i])), false);
    // The pointer advances past a polyline with fewer than two points as well, which draw_outline
    // skips, so the next one still starts at its own points.
    points += counts[i];
  }
  return TRUE;
}

BOOL PolyPolygon(HDC handle, const POINT* points, const int* counts, int polygons) {
  HDC dc = dc_lookup(handle);
  if (!dc || !points || !counts || polygons < 0) return FALSE;
  if (dc->meta) {
    std::vector<std::int32_t> head{polygons};
    int total = 0;
    for (int i = 0; i < polygons; ++i) {
      head.push_back(counts[i]);
      total += counts[i];
    }
    meta_record_points(dc, MetaFn::kPolyPolygon, head, points, total);
  }
  std::vector<std::vector<POINT>> shapes;
  RECT bounds{0, 0, 0, 0};
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    // The whole list is converted and checked before anything is painted, so a bad count leaves no
    // half-drawn figure on the surface.
    if (counts[i] < 2) return FALSE;
    shapes.push_back(to_device(dc, p, counts[i]));
    const RECT b = bounds_of(shapes.back());
    // The first shape replaces the empty starting box; merging with it would pull the point (0, 0)
    // into the bounds.
    bounds = i == 0 ? b
                    : RECT{std::min(bounds.left, b.left), std::min(bounds.top, b.top),
                           std::max(bounds.right, b.right), std::max(bounds.bottom, b.bottom)};
    p += counts[i];
  }
  if (shapes.empty()) return TRUE;
  const cairo_fill_rule_t rule =
      dc->st.poly_fill_mode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
  // The shapes form one path, so the fill rule works across them: with the even-odd rule a polygon
  // inside another leaves a hole. The lambda holds shapes by reference and must be run within this
  // call.
  draw_fill_path(
      dc, bounds,
      [&shapes](cairo_t* cr) {
        for (const auto& s : shapes) {
          cairo_move_to(cr, s[0].x, s[0].y);
          for (std::size_t i = 1; i < s.size(); ++i) cairo_line_to(cr, s[i].x, s[i].y);
          cairo_close_path(cr);
        }
      },
      rule, dc->st.brush.get());
  for (const auto& s : shapes) draw_outline(dc, s, true);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) { return PolyPolygon(dc, points, &count, 1); }

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  meta_record(dc, MetaFn::kRectangle, {left, top, right, bottom});
  const Figure f = figure(dc, left, top, right, bottom);
  const RECT& b = f.box;
  // A box with no width or height has nothing to draw, and that counts as success.
  if (b.right - b.left < 1 || b.bottom - b.top < 1) return TRUE;
  const Paint fill = paint_for_brush(dc, dc->st.brush.get());
  if (f.pen_none) {
    // Without a pen the figure is one pixel smaller, as its outline would have taken the right
    // and bottom edges.
    draw_fill_rect(dc, {b.left, b.top, b.right - 1, b.bottom - 1}, fill, dc->st.rop2);
    return TRUE;
  }
  // The fill stops one pixel short on every side, where a thin pen's border goes, so with a mix
  // mode such as XOR no pixel is combined twice.
  draw_fill_rect(dc, {b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, fill, dc->st.rop2);
  if (f.pen_width <= 1) {
    // The corners are pixels inside the box, hence the -1: a box from 10 to 20 has its outline on
    // columns 10 and 19.
    draw_outline(dc,
                 {{b.left, b.top},
                  {b.right - 1, b.top},
                  {b.right - 1, b.bottom - 1},
                  {b.left, b.bottom - 1}},
                 true);
    return TRUE;
  }
  // A wide pen strokes a rectangle moved in by the inset on all sides, so its width and height
  // shrink by twice that amount.
  const double in = f.inset;
  draw_curve_outline(
      dc, b,
      [=](cairo_t* cr) {
        cairo_rectangle(cr, b.left + in, b.top + in, (b.right - b.left) - 2 * in,
                        (b.bottom - b.top) - 2 * in);
      },
      f.pen_width);
  return TRUE;
}

BOOL RoundRect(HDC handle, int left, int top, int right, int bottom, int ew, int eh) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  meta_record(dc, MetaFn::kRoundRect, {left, top, right, bottom, ew, eh});
  const Figure f = figure(dc, left, top, right, bottom);
  const RECT& b = f.box;
  // ew and eh are the full width and height of the corner ellipse, so they are halved into radii;
  // the absolute value allows for a mirrored mapping.
  const double rx = std::abs(dc_lx_to_dx(dc, ew)) / 2.0;
  const double ry = std::abs(dc_ly_to_dy(dc, eh)) / 2.0;
  const double in = f.inset;
  auto path = [=](cairo_t* cr) {
    round_rect_path(cr, b.left + in, b.top + in, b.right - in, b.bottom - in, rx, ry);
  };
  // Fill and stroke share one path, so the brush reaches to the middle of the pen line and leaves
  // no seam between them.
  draw_fill_path(dc, b, path, CAIRO_FILL_RULE_WINDING, dc->st.brush.get());
  draw_curve_outline(dc, b, path, f.pen_width);
  return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  meta_record(dc, MetaFn::kEllipse, {left, top, right, bottom});
  const Figure f = figure(dc, left, top, right, bottom);
  const RECT& b = f.box;
  const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
  // For a box from 0 to 10 the centre is 5 and rx is 4.5, so the outline touches 0.5 and 9.5, the
  // centres of the outermost pixels.
  const double rx = (b.right - b.left) / 2.0 - f.inset, ry = (b.bottom - b.top) / 2.0 - f.inset;
  auto path = [=](cairo_t* cr) { ellipse_path(cr, cx, cy, rx, ry, 0, 0, true); };
  draw_fill_path(dc, b, path, CAIRO_FILL_RULE_WINDING, dc->st.brush.get());
  draw_curve_outline(dc, b, path, f.pen_width);
  return TRUE;
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
  return arc_figure(dc, l, t, r, b, x3, y3, x4, y4, ArcKind::kArc);
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
  return arc_figure(dc, l, t, r, b, x3, y3, x4, y4, ArcKind::kPie);
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
  return arc_figure(dc, l, t, r, b, x3, y3, x4, y4, ArcKind::kChord);
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush_handle) {
  HDC dc = dc_lookup(handle);
  GdiBrush* brush = brush_of(brush_handle);
  if (!dc || !rect || !brush) return 0;
  // The test stands here, outside meta_record, because meta_object is evaluated as an argument and
  // should run only while recording.
  if (dc->meta) {
    meta_record(dc, MetaFn::kFillRect,
                {rect->left, rect->top, rect->right, rect->bottom, meta_object(dc, brush)});
  }
  // R2_COPYPEN is fixed: the DC's mix mode does not affect this call.
  draw_fill_rect(dc, dc_lrect_to_drect(dc, *rect), paint_for_brush(dc, brush), R2_COPYPEN);
  return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush_handle) {
  HDC dc = dc_lookup(handle);
  GdiBrush* brush = brush_of(brush_handle);
  if (!dc || !rect || !brush) return 0;
  if (dc->meta) {
    meta_record(dc, MetaFn::kFrameRect,
                {rect->left, rect->top, rect->right, rect->bottom, meta_object(dc, brush)});
  }
  const RECT b = dc_lrect_to_drect(dc, *rect);
  if (b.right <= b.left || b.bottom <= b.top) return 1;
  // The frame is one logical unit thick, measured separately for each axis, and at least one
  // device pixel.
  const int w = std::max(1, std::abs(dc_lx_to_dx(dc, 1)));
  const int h = std::max(1, std::abs(dc_ly_to_dy(dc, 1)));
  const Paint paint = paint_for_brush(dc, brush);
  // Top and bottom strips take the full width and the sides fit between them. The min and max keep
  // strips apart in a thin box: at height 1 the top strip covers it and the bottom strip has no
  // height.
  draw_fill_rect(dc, {b.left, b.top, b.right, std::min(b.bottom, b.top + h)}, paint, R2_COPYPEN);
  draw_fill_rect(dc, {b.left, std::max(b.top + h, b.bottom - h), b.right, b.bottom}, paint,
                 R2_COPYPEN);
  draw_fill_rect(dc, {b.left, b.top + h, std::min(b.right, b.left + w), b.bottom - h}, paint,
                 R2_COPYPEN);
  draw_fill_rect(dc, {std::max(b.left + w, b.right - w), b.top + h, b.right, b.bottom - h}, paint,
                 R2_COPYPEN);
  return 1;
}

BOOL InvertRect(HDC handle, const RECT* rect) {
  HDC dc = dc_lookup(handle);
  if (!dc || !rect) return FALSE;
  meta_record(dc, MetaFn::kInvertRect, {rect->left, rect->top, rect->right, rect->bottom});
  // R2_NOT works on the destination alone, so the paint colour passed here has no effect.
  draw_fill_rect(dc, dc_lrect_to_drect(dc, *rect), paint_for_color(0), R2_NOT);
  return TRUE;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect) {
  HDC dc = dc_lookup(handle);
  if (!dc || !rect) return FALSE;
  meta_record(dc, MetaFn::kDrawFocusRect, {rect->left, rect->top, rect->right, rect->bottom});
  // The frame depends on inverting existing pixels, so a DC without a raster surface reports
  // success and draws nothing.
  if (!dc_is_raster(dc)) return TRUE;
  const RECT b = dc_lrect_to_drect(dc, *rect);
  if (b.right <= b.left || b.bottom <= b.top) return TRUE;
  // Every other pixel of the border, inverted, so that drawing it again takes it away.
  PixelAccess px(dc->surface);
  auto dot = [&](int x, int y) {
    // The pattern hangs on the device coordinates and not on the rectangle's corner, so the same
    // rectangle hits the same pixels again.
    if ((x + y) & 1) return;
    const int sx = x + dc->origin.x, sy = y + dc->origin.y;
    if (!raster_in_clip(dc, sx, sy)) return;
    // The inversion that follows is held to the 24 colour bits, so it reverses exactly: 0xFF8000
    // becomes 0x007FFF and then 0xFF8000 again.
    std::uint32_t* p = px.Row(sy) + sx;
    *p = ~*p & 0xFFFFFF;
  };
  for (int x = b.left; x < b.right; ++x) {
    dot(x, b.top);
    // In a frame one pixel high both edges are the same row, and a second inversion would erase
    // the first.
    if (b.bottom - 1 > b.top) dot(x, b.bottom - 1);
  }
  // The corner rows are left out, as the horizontal edges have already inverted them.
  for (int y = b.top + 1; y < b.bottom - 1; ++y) {
    dot(b.left, y);
    if (b.right - 1 > b.left) dot(b.right - 1, y);
  }
  return TRUE;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
  HDC dc = dc_lookup(handle);
  if (!dc) return CLR_INVALID;
  meta_record(dc, MetaFn::kSetPixel, {x, y, static_cast<std::int32_t>(color)});
  const POINT d = dc_lp_to_dp(dc, {x, y});
  const std::uint32_t pixel = dc_pixel(dc, color);
  if (!dc_is_raster(dc)) {
    draw_fill_rect(dc, {d.x, d.y, d.x + 1, d.y + 1}, paint_for_color(pixel), R2_COPYPEN);
    // The answer is the colour as converted for the device, which may differ from the one asked
    // for.
    return rgb_from_pixel(pixel);
  }
  const int sx = d.x + dc->origin.x, sy = d.y + dc->origin.y;
  // The clip test comes before the surface row is touched; a pixel outside it is not written and
  // answers CLR_INVALID.
  if (!raster_in_clip(dc, sx, sy)) return CLR_INVALID;
  PixelAccess px(dc->surface);
  px.Row(sy)[sx] = pixel;
  return rgb_from_pixel(pixel);
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) {
  return SetPixel(dc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF GetPixel(HDC handle, int x, int y) {
  HDC dc = dc_lookup(handle);
  // Only a raster DC has pixels to read back.
  if (!dc || !dc_is_raster(dc)) return CLR_INVALID;
  const POINT d = dc_lp_to_dp(dc, {x, y});
  const int sx = d.x + dc->origin.x, sy = d.y + dc->origin.y;
  if (!raster_in_clip(dc, sx, sy)) return CLR_INVALID;
  PixelAccess px(dc->surface);
  return rgb_from_pixel(px.Row(sy)[sx] & 0xFFFFFF);
}

/*
 * Keeps regions as sets of rectangles in cairo and builds a drawing context's clip from them.
 * Ellipses, rounded rectangles and polygons are scanned row by row into spans, which a builder
 * joins into rectangles. Painting takes a region from logical to device units and fills its
 * rectangles one by one, while on a metafile context the fill and frame calls are recorded
 * instead. The clip calls edit the clip held in the context's state, announce the change, and then
 * classify the area that drawing can still reach.
 */
#include "platform/win/region.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/win/dc_internal.h"
#include "platform/win/metafile_internal.h"
#include "platform/win/raster_internal.h"

namespace {

// Scan conversion covers at most this many rows on either side of 0: regions exist to clip and
// paint surfaces, which are far smaller.
constexpr int kScanLimit = 1 << 17;

using Span = std::pair<int, int>;  // [x0, x1)

// Builds a region from spans row by row, merging runs of identical rows into tall rectangles.
class RowBuilder {
 public:
  // Takes the spans of one row in any order, overlapping or empty. Rows should come from top to
  // bottom, since a row joins the open band only when it lies directly below it.
  void Row(int y, std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& s : spans) {
      if (s.first >= s.second) continue;
      // After the sort only the last merged span can touch the next one. Touching counts as
      // overlap, so [0, 3) and [3, 5) become [0, 5), and equal rows compare equal however they
      // were cut.
      if (!merged.empty() && s.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, s.second);
      } else {
        merged.push_back(s);
      }
    }
    // Twenty equal rows in succession only move band_end_, and come out as rectangles 20 rows
    // high.
    if (!band_.empty() && merged == band_ && y == band_end_) {
      ++band_end_;
      return;
    }
    Flush();
    band_ = std::move(merged);
    band_top_ = y;
    band_end_ = y + 1;
  }
  Region Finish() {
    // The last band is still open at this point; without the flush its rows would be lost.
    Flush();
    return Region(cairo_region_create_rectangles(rects_.data(), static_cast<int>(rects_.size())));
  }

 private:
  void Flush() {
    for (const Span& s : band_) {
      rects_.push_back({s.first, band_top_, s.second - s.first, band_end_ - band_top_});
    }
    band_.clear();
  }
  std::vector<Span> band_;
  int band_top_ = 0;
  int band_end_ = 0;
  std::vector<cairo_rectangle_int_t> rects_;
};

Region polygon_region(const POINT* points, int count, int mode) {
  RowBuilder rows;
  // Fewer than three corners enclose nothing, so the result is an empty region.
  if (count < 3) return rows.Finish();
  int y_min = points[0].y, y_max = points[0].y;
  for (int i = 1; i < count; ++i) {
    y_min = std::min<int>(y_min, points[i].y);
    y_max = std::max<int>(y_max, points[i].y);
  }
  // Rows outside the scan limit are dropped, so the cost of a polygon with huge coordinates stays
  // bounded.
  y_min = std::max(y_min, -kScanLimit);
  y_max = std::min(y_max, kScanLimit);
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> crossings;
  for (int y = y_min; y < y_max; ++y) {
    // Rows are sampled at their centres. Corners have whole coordinates, so a centre never passes
    // through one, and no crossing is counted twice there.
    const double yc = y + 0.5;
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      const POINT& a = points[i];
      const POINT& b = points[(i + 1) % count];
      // Level edges never cross a row centre, and they would divide by zero below.
      if (a.y == b.y) continue;
      const bool down = a.y < b.y;
      const double lo = down ? a.y : b.y, hi = down ? b.y : a.y;
      if (yc < lo || yc >= hi) continue;
      // The subtraction is done in double, since the difference of two int coordinates may
      // overflow.
      const double x = a.x + (yc - a.y) * (static_cast<double>(b.x) - a.x) / (b.y - a.y);
      crossings.push_back({x, down ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    std::vector<Span> spans;
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].dir;
      // Decides on the stretch between crossing i and the next. For two nested squares drawn the
      // same way round the directions run 1, 1, -1, -1: the winding sums 1, 2, 1 fill all three
      // stretches, while the alternate rule fills stretches 0 and 2 and leaves a hole.
      const bool inside = mode == WINDING ? winding != 0 : (i % 2 == 0);
      if (!inside) continue;
      // Pixels whose centres lie in [x_a, x_b).
      spans.push_back({static_cast<int>(std::ceil(crossings[i].x - 0.5)),
                       static_cast<int>(std::ceil(crossings[i + 1].x - 0.5))});
    }
    rows.Row(y, std::move(spans));
  }
  return rows.Finish();
}

// The pixels of a rectangle with elliptic corners of the given diameters (the full rectangle
// for an ellipse).
Region round_rect_region(int left, int top, int right, int bottom, int ew, int eh) {
  // Corners may be given in either order; the scan below needs top < bottom.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Limits the corners to the rectangle's size, so that opposite arcs can meet but not overlap.
  ew = std::min(std::abs(ew), right - left);
  eh = std::min(std::abs(eh), bottom - top);
  RowBuilder rows;
  const double rx = ew / 2.0, ry = eh / 2.0;
  top = std::max(top, -kScanLimit);
  bottom = std::min(bottom, kScanLimit);
  for (int y = top; y < bottom; ++y) {
    const double yc = y + 0.5;
    double inset = 0;
    if (ry > 0) {
      double dy = 0;
      // dy is how far the row centre lies beyond the centre line of the corner arcs; rows between
      // the upper and lower arcs keep 0 and run the full width.
      if (yc < top + ry) dy = top + ry - yc;
      if (yc > bottom - ry) dy = yc - (bottom - ry);
      if (dy > 0) {
        const double t = std::min(1.0, dy / ry);
        // The ellipse equation gives the half width at this height, and the inset is what it lacks
        // of rx. For a 10 by 10 ellipse row 0 has dy = 4.5, t = 0.9 and an inset of about 2.82, so
        // the span is [3, 7). The cap on t keeps the root's argument from going below 0.
        inset = rx - rx * std::sqrt(1 - t * t);
      }
    }
    rows.Row(y, {{static_cast<int>(std::ceil(left + inset - 0.5)),
                  static_cast<int>(std::ceil(right - inset - 0.5))}});
  }
  return rows.Finish();
}

// The object itself serves as the handle, and it is registered before being returned so that later
// lookups can find it.
HRGN new_region(Region r) {
  auto* region = new GdiRegion;
  region->region = std::move(r);
  gdi_register(region, static_cast<HRGN>(region));
  return region;
}

// A region given in logical units of dc, in device units.
Region to_device(HDC dc, const Region& logical) {
  // With no offsets and equal extents logical and device units are the same, and the rectangles
  // need no mapping.
  const DcState& s = dc->st;
  if (s.window_org.x == 0 && s.window_org.y == 0 && s.viewport_org.x == 0 &&
      s.viewport_org.y == 0 && s.window_ext.x == s.viewport_ext.x &&
      s.window_ext.y == s.viewport_ext.y) {
    return logical;
  }
  std::vector<cairo_rectangle_int_t> rects;
  const int n = cairo_region_num_rectangles(logical.get());
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(logical.get(), i, &r);
    // Sizes are taken as differences, so the mapped rectangle must come back with left <= right
    // and top <= bottom, under a mirrored mapping as well.
    RECT d = dc_lrect_to_drect(dc, {r.x, r.y, r.x + r.width, r.y + r.height});
    rects.push_back({d.left, d.top, d.right - d.left, d.bottom - d.top});
  }
  // Rounding may make mapped neighbours overlap; building a region from them joins the overlaps,
  // so that no pixel is painted twice.
  return Region(cairo_region_create_rectangles(rects.data(), static_cast<int>(rects.size())));
}

// The rectangles of a cairo region don't overlap, so modes such as R2_NOT touch each pixel once.
void fill_device_region(HDC dc, const Region& device, const Paint& paint, int rop2) {
  const int n = cairo_region_num_rectangles(device.get());
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(device.get(), i, &r);
    draw_fill_rect(dc, {r.x, r.y, r.x + r.width, r.y + r.height}, paint, rop2);
  }
}

// The area of dc that drawing can reach, in device units (the visible area and the clip).
Region reachable(HDC dc) {
  // Without a visible region the whole surface counts, and without a clip nothing more is taken
  // away.
  Region area = dc->visible ? dc->visible : Region::FromRect(0, 0, dc->width, dc->height);
  if (dc->st.clip) cairo_region_intersect(area.get(), dc->st.clip.get());
  return area;
}

int clip_result(HDC dc) { return reachable(dc).Complexity(); }

}  // namespace

// The pointer still belongs to the region object: the caller must not destroy it, nor keep it once
// the region is replaced or deleted.
cairo_region_t* region_cairo(HRGN handle) {
  GdiRegion* region = gdi_region(handle);
  return region ? region->region.get() : nullptr;
}

// Works on a copy, so r remains the caller's to destroy.
HRGN region_from_cairo(const cairo_region_t* r) { return new_region(Region(cairo_region_copy(r))); }

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return new_region(Region::FromRect(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return new_region(
      round_rect_region(left, top, right, bottom, std::abs(right - left), std::abs(bottom - top)));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ew, int eh) {
  return new_region(round_rect_region(left, top, right, bottom, ew, eh));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int mode) {
  if (!points || count < 0 || (mode != ALTERNATE && mode != WINDING)) return nullptr;
  return new_region(polygon_region(points, count, mode));
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  GdiRegion* region = gdi_region(handle);
  if (!region) return FALSE;
  // Replaces the contents and keeps the object, so the handle stays valid for its other users.
  region->region = Region::FromRect(left, top, right, bottom);
  return TRUE;
}

int CombineRgn(HRGN dest_handle, HRGN a_handle, HRGN b_handle, int mode) {
  GdiRegion* dest = gdi_region(dest_handle);
  GdiRegion* a = gdi_region(a_handle);
  GdiRegion* b = gdi_region(b_handle);
  // b is needed for every mode but RGN_COPY, which may be called without it.
  if (!dest || !a || (mode != RGN_COPY && !b)) return ERROR;
  // The result is built apart from dest, which may be the same region as a or b, and an unknown
  // mode leaves dest as it was. This relies on a copied Region not sharing its cairo region with
  // the original.
  Region result = a->region;
  switch (mode) {
    case RGN_COPY:
      break;
    case RGN_AND:
      cairo_region_intersect(result.get(), b->region.get());
      break;
    case RGN_OR:
      cairo_region_union(result.get(), b->region.get());
      break;
    case RGN_XOR:
      cairo_region_xor(result.get(), b->region.get());
      break;
    case RGN_DIFF:
      cairo_region_subtract(result.get(), b->region.get());
      break;
    default:
      return ERROR;
  }
  dest->region = std::move(result);
  return dest->region.Complexity();
}

int OffsetRgn(HRGN handle, int dx, int dy) {
  GdiRegion* region = gdi_region(handle);
  if (!region) return ERROR;
  cairo_region_translate(region->region.get(), dx, dy);
  return region->region.Complexity();
}

BOOL EqualRgn(HRGN a, HRGN b) {
  GdiRegion* ra = gdi_region(a);
  GdiRegion* rb = gdi_region(b);
  if (!ra || !rb) return ERROR;
  return cairo_region_equal(ra->region.get(), rb->region.get()) ? TRUE : FALSE;
}

BOOL PtInRegion(HRGN handle, int x, int y) {
  GdiRegion* region = gdi_region(handle);
  return region && cairo_region_contains_point(region->region.get(), x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN handle, const RECT* r) {
  GdiRegion* region = gdi_region(handle);
  if (!region || !r) return FALSE;
  // The rectangle is intersected with the region itself, not with its bounding box, so one lying
  // wholly in a hole gives FALSE.
  Region box = Region::FromRect(r->left, r->top, r->right, r->bottom);
  cairo_region_intersect(box.get(), region->region.get());
  return box.Complexity() != NULLREGION ? TRUE : FALSE;
}

int GetRgnBox(HRGN handle, RECT* box) {
  GdiRegion* region = gdi_region(handle);
  if (!region || !box) return ERROR;
  cairo_rectangle_int_t e;
  cairo_region_get_extents(region->region.get(), &e);
  *box = {e.x, e.y, e.x + e.width, e.y + e.height};
  // An empty region may still have a position in its extents; callers get plain zeros instead.
  if (e.width == 0 || e.height == 0) *box = {0, 0, 0, 0};
  return region->region.Complexity();
}

BOOL PaintRgn(HDC handle, HRGN region) {
  HDC dc = dc_lookup(handle);
  // Recorded as a call of its own, without a brush. Passing it on to FillRgn would write the brush
  // selected now into the metafile.
  if (dc && dc->meta && gdi_region(region)) {
    meta_record_region(dc, MetaFn::kPaintRgn, {}, &gdi_region(region)->region);
    return TRUE;
  }
  return dc ? FillRgn(handle, region, static_cast<HBRUSH>(dc->st.brush.get())) : FALSE;
}

BOOL FillRgn(HDC handle, HRGN region_handle, HBRUSH brush_handle) {
  HDC dc = dc_lookup(handle);
  GdiRegion* region = gdi_region(region_handle);
  GdiBrush* brush = gdi_brush(brush_handle);
  if (!dc || !region || !brush) return FALSE;
  if (dc->meta) {
    // The region is recorded in logical units, before any mapping, and nothing is painted.
    meta_record_region(dc, MetaFn::kFillRgn, {meta_object(dc, brush)}, &region->region);
    return TRUE;
  }
  fill_device_region(dc, to_device(dc, region->region), paint_for_brush(dc, brush), dc->st.rop2);
  return TRUE;
}

BOOL InvertRgn(HDC handle, HRGN region_handle) {
  HDC dc = dc_lookup(handle);
  GdiRegion* region = gdi_region(region_handle);
  if (!dc || !region) return FALSE;
  meta_record_region(dc, MetaFn::kInvertRgn, {}, &region->region);
  // R2_NOT looks only at the destination, so the colour 0 has no effect; it is there to make the
  // paint solid, as a kNone paint would be skipped.
  fill_device_region(dc, to_device(dc, region->region), paint_for_color(0), R2_NOT);
  return TRUE;
}

BOOL FrameRgn(HDC handle, HRGN region_handle, HBRUSH brush_handle, int width, int height) {
  HDC dc = dc_lookup(handle);
  GdiRegion* region = gdi_region(region_handle);
  GdiBrush* brush = gdi_brush(brush_handle);
  if (!dc || !region || !brush || width < 0 || height < 0) return FALSE;
  if (dc->meta) {
    meta_record_region(dc, MetaFn::kFrameRgn, {meta_object(dc, brush), width, height},
                       &region->region);
    return TRUE;
  }
  Region outer = to_device(dc, region->region);
  // At least one device pixel, so a frame doesn't vanish when its width is 0 or is scaled down;
  // the absolute value allows for mirrored axes.
  const int w = std::max(1, std::abs(dc_lx_to_dx(dc, width)));
  const int h = std::max(1, std::abs(dc_ly_to_dy(dc, height)));
  // What stays of the region when every pixel must keep w and h pixels of it around itself.
  Region inner = outer;
  // A pixel survives all four shifts only if its neighbours w to either side and h above and below
  // are in the region too. For a 10 by 10 square with w = h = 1 the inner part is [1, 9) both
  // ways, which leaves a ring one pixel wide.
  const int shifts[4][2] = {{w, 0}, {-w, 0}, {0, h}, {0, -h}};
  for (const auto& s : shifts) {
    Region moved = outer;
    cairo_region_translate(moved.get(), s[0], s[1]);
    cairo_region_intersect(inner.get(), moved.get());
  }
  cairo_region_subtract(outer.get(), inner.get());
  fill_device_region(dc, outer, paint_for_brush(dc, brush), dc->st.rop2);
  return TRUE;
}

// ---- The clip region ----

int SelectClipRgn(HDC handle, HRGN region) { return ExtSelectClipRgn(handle, region, RGN_COPY); }

// The region is used as it stands, in device units, with no mapping through to_device. The error
// returns leave the clip as it was and skip dc_clip_changed.
int ExtSelectClipRgn(HDC handle, HRGN region_handle, int mode) {
  HDC dc = dc_lookup(handle);
  if (!dc) return ERROR;
  GdiRegion* region = gdi_region(region_handle);
  meta_record_region(dc, MetaFn::kSelectClipRgn, {mode}, region ? &region->region : nullptr);
  if (!region) {
    // Only a truly null handle with RGN_COPY removes the clip; a handle that isn't a region, or a
    // null one with another mode, is an error.
    if (mode != RGN_COPY || region_handle) return ERROR;
    dc->st.clip = Region();
  } else if (mode == RGN_COPY || !dc->st.clip) {
    // Without a clip there is nothing to combine with. RGN_DIFF then starts from the whole surface
    // and cuts the region out, while the other modes take the region itself as the clip.
    if (mode == RGN_DIFF) {
      dc->st.clip = Region::FromRect(0, 0, dc->width, dc->height);
      cairo_region_subtract(dc->st.clip.get(), region->region.get());
    } else {
      dc->st.clip = region->region;
    }
  } else {
    cairo_region_t* clip = dc->st.clip.get();
    switch (mode) {
      case RGN_AND:
        cairo_region_intersect(clip, region->region.get());
        break;
      case RGN_OR:
        cairo_region_union(clip, region->region.get());
        break;
      case RGN_XOR:
        cairo_region_xor(clip, region->region.get());
        break;
      case RGN_DIFF:
        cairo_region_subtract(clip, region->region.get());
        break;
      default:
        return ERROR;
    }
  }
  // Has to come after the edit, so that whatever depends on the clip is told about its final
  // shape.
  dc_clip_changed(dc);
  return clip_result(dc);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  HDC dc = dc_lookup(handle);
  if (!dc) return ERROR;
  meta_record(dc, MetaFn::kIntersectClipRect, {left, top, right, bottom});
  // Unlike the region calls, this one takes logical units, so the box is mapped before it meets
  // the clip.
  const RECT d = dc_lrect_to_drect(dc, {left, top, right, bottom});
  Region box = Region::FromRect(d.left, d.top, d.right, d.bottom);
  if (dc->st.clip) {
    cairo_region_intersect(dc->st.clip.get(), box.get());
  } else {
    dc->st.clip = std::move(box);
  }
  dc_clip_changed(dc);
  return clip_result(dc);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
  HDC dc = dc_lookup(handle);
  if (!dc) return ERROR;
  meta_record(dc, MetaFn::kExcludeClipRect, {left, top, right, bottom});
  const RECT d = dc_lrect_to_drect(dc, {left, top, right, bottom});
  // A subtraction needs something to start from, so a missing clip first becomes the visible box.
  if (!dc->st.clip) {
    const RECT v = dc_visible_box(dc);
    dc->st.clip = Region::FromRect(v.left, v.top, v.right, v.bottom);
  }
  Region box = Region::FromRect(d.left, d.top, d.right, d.bottom);
  cairo_region_subtract(dc->st.clip.get(), box.get());
  dc_clip_changed(dc);
  return clip_result(dc);
}

int OffsetClipRgn(HDC handle, int dx, int dy) {
  HDC dc = dc_lookup(handle);
  if (!dc) return ERROR;
  meta_record(dc, MetaFn::kOffsetClipRgn, {dx, dy});
  // With no clip there is nothing to move, and the call only reports the present state.
  if (dc->st.clip) {
    cairo_region_translate(dc->st.clip.get(), dc_lx_to_dx(dc, dx), dc_ly_to_dy(dc, dy));
    dc_clip_changed(dc);
  }
  return clip_result(dc);
}

int GetClipBox(HDC handle, RECT* box) {
  HDC dc = dc_lookup(handle);
  if (!dc || !box) return ERROR;
  Region area = reachable(dc);
  cairo_rectangle_int_t e;
  cairo_region_get_extents(area.get(), &e);
  if (area.Complexity() == NULLREGION) {
    *box = {0, 0, 0, 0};
    return NULLREGION;
  }
  // Both corners are mapped back to logical units, and an axis that runs the other way swaps them,
  // hence the minimum and maximum below.
  POINT a = dc_dp_to_lp(dc, {e.x, e.y});
  POINT b = dc_dp_to_lp(dc, {e.x + e.width, e.y + e.height});
  *box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return area.Complexity();
}

int GetClipRgn(HDC handle, HRGN region_handle) {
  HDC dc = dc_lookup(handle);
  GdiRegion* region = gdi_region(region_handle);
  // Three answers: -1 for a bad handle, 0 when no clip is set, with the caller's region left
  // alone, and 1 when the clip was handed over. The visible area plays no part in it.
  if (!dc || !region) return -1;
  if (!dc->st.clip) return 0;
  region->region = dc->st.clip;
  return 1;
}

BOOL PtVisible(HDC handle, int x, int y) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  const POINT d = dc_lp_to_dp(dc, {x, y});
  // The temporary region lives until the end of this statement, so the pointer taken from it is
  // still good during the test.
  return cairo_region_contains_point(reachable(dc).get(), d.x, d.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC handle, const RECT* r) {
  HDC dc = dc_lookup(handle);
  if (!dc || !r) return FALSE;
  const RECT d = dc_lrect_to_drect(dc, *r);
  Region box = Region::FromRect(d.left, d.top, d.right, d.bottom);
  // One shared pixel is enough for TRUE; the rectangle need not be wholly visible.
  cairo_region_intersect(box.get(), reachable(dc).get());
  return box.Complexity() != NULLREGION ? TRUE : FALSE;
}

/*
 * Paints shapes by writing pixels on image surfaces and by calling cairo elsewhere. A brush or
 * colour first becomes a Paint, which span, mask and rectangle fills read pixel by pixel; filled
 * paths and wide strokes reach the pixels through a mask that cairo draws. Device coordinates gain
 * the context's origin on the way to pixels, and the clip rectangles then cut them. Cosmetic lines
 * carry their dash phase from one segment to the next in the pen. Outlines bound for cairo wait in
 * a batch on the context until one with other settings arrives or the batch is flushed.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/win/pen_brush.h"
#include "platform/win/raster_internal.h"

namespace {

// Remainder that stays in [0, m) for a negative a, so a tile repeats evenly on both sides of its
// origin: floor_mod(-3, 8) has r = -3 and gives 5, where % alone would give a negative index. m
// must be positive.
int floor_mod(int a, int m) {
  const int r = a % m;
  return r < 0 ? r + m : r;
}

// Eight-by-eight hatch patterns, one byte a row, bit 7 the leftmost pixel.
constexpr std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Dash patterns of cosmetic pens, in pixels, on and off alternately.
const std::vector<int>& dash_pattern(int style) {
  // The empty pattern stands for an unbroken line: dash_on and raster_line both test for it, and
  // the default case hands it out for styles not listed here.
  static const std::vector<int> kSolid;
  static const std::vector<int> kDash{18, 6};
  static const std::vector<int> kDot{3, 3};
  static const std::vector<int> kDashDot{9, 6, 3, 6};
  static const std::vector<int> kDashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH:
      return kDash;
    case PS_DOT:
      return kDot;
    case PS_DASHDOT:
      return kDashDot;
    case PS_DASHDOTDOT:
      return kDashDotDot;
    default:
      return kSolid;
  }
}

int pattern_length(const std::vector<int>& pattern) {
  int total = 0;
  for (int n : pattern) total += n;
  return total;
}

// Finds the dash or gap that holds the phase by taking lengths off it in turn. With {18, 6} and
// phase 20, p starts at 20, drops to 2 after the dash and falls in entry 1, an odd one, so the
// pixel is off. The empty pattern must be answered first, as its length of 0 can't divide. The
// phase must not be negative.
bool dash_on(const std::vector<int>& pattern, int phase) {
  if (pattern.empty()) return true;
  int p = phase % pattern_length(pattern);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (p < pattern[i]) return i % 2 == 0;
    p -= pattern[i];
  }
  return true;
}

// The destination's top byte is no part of the colour, so it is cut off before the mix reads it; a
// plain copy needs no read at all.
inline void mix_into(std::uint32_t* pixel, std::uint32_t color, int rop2) {
  *pixel = rop2 == R2_COPYPEN ? color : rop2_mix(rop2, color, *pixel & 0xFFFFFF);
}

// Writes one clipped row span [x0, x1) at y.
void fill_span(std::uint32_t* row, int y, int x0, int x1, const Paint& paint, int rop2) {
  // One colour needs no lookup per pixel, and with a plain copy the whole span is a single fill.
  if (paint.kind == Paint::kSolid) {
    if (rop2 == R2_COPYPEN) {
      std::fill(row + x0, row + x1, paint.color);
    } else {
      for (int x = x0; x < x1; ++x) mix_into(row + x, paint.color, rop2);
    }
    return;
  }
  std::uint32_t color;
  for (int x = x0; x < x1; ++x) {
    // In a hole At answers false and leaves color unset, so the pixel must be skipped, not mixed.
    if (paint.At(x, y, &color)) mix_into(row + x, color, rop2);
  }
}

}  // namespace

// Pixels after which the dashes of a style repeat: 18 + 6 = 24 for PS_DASH, 3 + 3 = 6 for PS_DOT.
// A solid line gives 0, so a caller must check before dividing by it.
int pen_style_period(int style) { return pattern_length(dash_pattern(style)); }

bool Paint::At(int x, int y, std::uint32_t* out) const {
  if (kind == kSolid) {
    *out = color;
    return true;
  }
  if (kind != kTile) return false;
  // Row and column wrap on their own. For an 8 by 8 tile at origin (10, 20), the point (9, 21) is
  // row 1 and column floor_mod(-1, 8) = 7, which is index 15. A kTile paint therefore needs a
  // width and height above 0.
  const std::size_t i = static_cast<std::size_t>(floor_mod(y - org_y, tile_h)) * tile_w +
                        static_cast<std::size_t>(floor_mod(x - org_x, tile_w));
  if (!holes.empty() && holes[i]) return false;
  *out = tile[i];
  return true;
}

// The value is stored as given, so it must already be in the surface's pixel form; paint_for_brush
// puts its colours through dc_pixel first.
Paint paint_for_color(std::uint32_t pixel) {
  Paint p;
  p.kind = Paint::kSolid;
  p.color = pixel;
  return p;
}

// Hatches and patterns are copied into a tile, so the Paint doesn't refer to the brush afterwards.
// Text colour, background colour, background mode and brush origin are read now, and later changes
// to the context don't reach the result. A null brush or BS_NULL leaves the kind at kNone, which
// the fill functions skip.
Paint paint_for_brush(HDC dc, const GdiBrush* brush) {
  Paint p;
  if (!brush || brush->style == BS_NULL) return p;
  const bool mono = dc_is_mono(dc);
  // The tile hangs from the context, not from the shape, so shapes filled one after another show
  // one unbroken pattern where they meet.
  p.org_x = dc->origin.x + dc->st.brush_org.x;
  p.org_y = dc->origin.y + dc->st.brush_org.y;
  // The range check guards the index into kHatches; a hatch outside it falls through to the plain
  // brush colour at the end.
  if (brush->style == BS_HATCHED && brush->hatch >= 0 && brush->hatch <= HS_DIAGCROSS) {
    p.kind = Paint::kTile;
    p.tile_w = p.tile_h = 8;
    // Starts with all 64 pixels in the brush colour, so the loop only has to change those whose
    // hatch bit is clear.
    p.tile.assign(64, dc_pixel(dc, brush->color));
    const std::uint32_t background = dc_pixel(dc, dc->st.bk_color);
    const bool transparent = dc->st.bk_mode == TRANSPARENT;
    // Holes are allocated for a transparent background only; for an opaque one the list stays
    // empty, which At takes to mean no holes.
    if (transparent) p.holes.assign(64, 0);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // 0x80 >> x tests the leftmost pixel first: row 0 of the forward diagonal is 0x80, so only
        // x = 0 keeps the brush colour.
        if (kHatches[brush->hatch][y] & (0x80 >> x)) continue;
        if (transparent) {
          p.holes[y * 8 + x] = 1;
        } else {
          p.tile[y * 8 + x] = background;
        }
      }
    }
    return p;
  }
  if (brush->style == BS_PATTERN && brush->pattern) {
    p.kind = Paint::kTile;
    p.tile_w = cairo_image_surface_get_width(brush->pattern);
    p.tile_h = cairo_image_surface_get_height(brush->pattern);
    // cairo counts the stride in bytes and may pad its rows, so the source is indexed by this
    // pixel stride while the tile is packed to its width.
    const int stride = cairo_image_surface_get_stride(brush->pattern) / 4;
    const auto* data =
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(brush->pattern));
    const std::uint32_t fore = dc_pixel(dc, dc->st.text_color);
    const std::uint32_t back = dc_pixel(dc, dc->st.bk_color);
    p.tile.resize(static_cast<std::size_t>(p.tile_w) * p.tile_h);
    for (int y = 0; y < p.tile_h; ++y) {
      for (int x = 0; x < p.tile_w; ++x) {
        std::uint32_t v = data[y * stride + x] & 0xFFFFFF;
        // A monochrome pattern has no colours of its own: its set pixels take the context's
        // background colour and its clear ones the text colour.
        if (brush->mono_pattern) {
          v = v ? back : fore;
        } else if (mono) {
          v = mono_pixel(v);
        }
        p.tile[static_cast<std::size_t>(y) * p.tile_w + x] = v;
      }
    }
    return p;
  }
  // Reached by solid brushes, and also by a pattern brush without a surface or a hatched one with
  // an unknown hatch.
  return paint_for_color(dc_pixel(dc, brush->color));
}

std::uint32_t rop2_mix(int rop2, std::uint32_t p, std::uint32_t d) {
  // These modes give what the table below would for 24-bit inputs, without working out its terms.
  switch (rop2) {
    case R2_COPYPEN:
      return p;
    case R2_XORPEN:
      return (p ^ d) & 0xFFFFFF;
    case R2_NOT:
      return ~d & 0xFFFFFF;
    case R2_NOP:
      return d;
    default:
      break;
  }
  // The mode codes start at 1, so the code less 1 is a truth table of four bits: bit 0 for pixels
  // bits clear in both, bit 1 for D alone, bit 2 for P alone, bit 3 for both. R2_MASKPEN is 9, so
  // t = 8 and only p & d remains.
  const unsigned t = static_cast<unsigned>(rop2 - 1);
  std::uint32_t r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  // The complements above set the top byte, which must not get into a 24-bit pixel.
  return r & 0xFFFFFF;
}

std::uint32_t rop3_mix(unsigned t, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (t & 0xFF) {
    case 0xCC:
      return s;
    case 0xEE:
      return (s | d) & 0xFFFFFF;
    case 0x88:
      return s & d;
    case 0x22:
      return d & ~s & 0xFFFFFF;
    case 0x66:
      return (s ^ d) & 0xFFFFFF;
    case 0xF0:
      return p;
    default:
      break;
  }
  // Bit i of the table is the result for P = bit 2, S = bit 1 and D = bit 0 of i. For 0x5A bits 1,
  // 3, 4 and 6 are set, the cases where P and D differ whatever S is, so the sum of the terms is p
  // ^ d.
  std::uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(t & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

// The flush makes cairo finish its pending drawing before the memory is touched. The surface must
// be an image with 32-bit pixels and must outlive this object, which holds no reference to it.
PixelAccess::PixelAccess(cairo_surface_t* surface) : surface_(surface) {
  cairo_surface_flush(surface);
  data_ = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
  stride_ = cairo_image_surface_get_stride(surface) / 4;
  width_ = cairo_image_surface_get_width(surface);
  height_ = cairo_image_surface_get_height(surface);
}

// Tells cairo that the pixels changed behind its back, so that it doesn't go on using anything it
// has cached from them.
PixelAccess::~PixelAccess() { cairo_surface_mark_dirty(surface_); }

bool raster_in_clip(HDC dc, int x, int y) {
  for (const auto& r : dc_clip_rects(dc)) {
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  }
  return false;
}

void raster_fill_rect(HDC dc, int x0, int y0, int x1, int y1, const Paint& paint, int rop2) {
  if (paint.kind == Paint::kNone || !dc_is_raster(dc) || x0 >= x1 || y0 >= y1) return;
  // Leaves before the surface is opened, so a fill that changes nothing doesn't mark it changed.
  if (rop2 == R2_NOP) return;
  PixelAccess px(dc->surface);
  // Each clip rectangle is painted by itself. This needs rectangles that don't overlap: under
  // R2_XORPEN a pixel met twice would flip back.
  for (const auto& r : dc_clip_rects(dc)) {
    const int ax = std::max(x0, r.x), bx = std::min(x1, r.x + r.width);
    const int ay = std::max(y0, r.y), by = std::min(y1, r.y + r.height);
    for (int y = ay; y < by; ++y) {
      // When the fill misses this clip rectangle sideways ax is not below bx, and a reversed range
      // must not reach std::fill.
      if (ax < bx) fill_span(px.Row(y), y, ax, bx, paint, rop2);
    }
  }
}

void raster_fill_mask(HDC dc, cairo_surface_t* mask, int mx, int my, const Paint& paint, int rop2) {
  if (paint.kind == Paint::kNone || !dc_is_raster(dc) || rop2 == R2_NOP) return;
  cairo_surface_flush(mask);
  const unsigned char* bits = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  const int mw = cairo_image_surface_get_width(mask);
  const int mh = cairo_image_surface_get_height(mask);
  PixelAccess px(dc->surface);
  std::uint32_t color;
  for (const auto& r : dc_clip_rects(dc)) {
    const int ax = std::max(mx, r.x), bx = std::min(mx + mw, r.x + r.width);
    const int ay = std::max(my, r.y), by = std::min(my + mh, r.y + r.height);
    for (int y = ay; y < by; ++y) {
      // Shifted back by mx so that m can be indexed with the pixel-space x: with mx = 100, x = 103
      // reads byte 3 of the mask row. The stride stays in bytes here, as an A8 pixel is one byte.
      const unsigned char* m = bits + static_cast<std::ptrdiff_t>(y - my) * stride - mx;
      std::uint32_t* row = px.Row(y);
      for (int x = ax; x < bx; ++x) {
        // Coverage of half or more counts as inside; a mask drawn without smoothing holds only 0
        // and 255.
        if (m[x] < 128) continue;
        if (paint.At(x, y, &color)) mix_into(row + x, color, rop2);
      }
    }
  }
}

// The caller opens px, so many segments can share one flush and one change mark. The walk takes as
// many steps as the longer of the two distances and stops before b, so joined segments touch their
// common point once, which XOR pens depend on. The phase left in the pen is where the next
// segment's dashes go on.
void raster_line(HDC dc, PixelAccess& px, POINT a, POINT b, CosmeticPen& pen) {
  // Taken in 64 bits, since the difference of two int coordinates may not fit in an int.
  const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
  const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
  const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
  if (steps == 0) return;
  const int start_phase = pen.phase;
  const auto& pattern = dash_pattern(pen.style);
  if (pattern.empty() && (dx == 0 || dy == 0)) {
    // Solid level and upright lines (the borders of every box) are spans.
    const std::int64_t ax = a.x + std::int64_t{dc->origin.x}, ay = a.y + std::int64_t{dc->origin.y};
    // The start pixel is in and the end pixel out, in either direction. From ax = 10 with dx = -4
    // the span is [7, 11), pixels 10 down to 7, without 6. A distance of 0 still gives a thickness
    // of one pixel.
    const std::int64_t x0 = dx >= 0 ? ax : ax + dx + 1,
                       x1 = dx >= 0 ? ax + std::max<std::int64_t>(dx, 1) : ax + 1;
    const std::int64_t y0 = dy >= 0 ? ay : ay + dy + 1,
                       y1 = dy >= 0 ? ay + std::max<std::int64_t>(dy, 1) : ay + 1;
    for (const auto& r : dc_clip_rects(dc)) {
      const std::int64_t cx0 = std::max<std::int64_t>(x0, r.x),
                         cx1 = std::min<std::int64_t>(x1, r.x + r.width);
      const std::int64_t cy0 = std::max<std::int64_t>(y0, r.y),
                         cy1 = std::min<std::int64_t>(y1, r.y + r.height);
      for (std::int64_t y = cy0; y < cy1; ++y) {
        std::uint32_t* row = px.Row(static_cast<int>(y));
        for (std::int64_t x = cx0; x < cx1; ++x) mix_into(row + x, pen.color, pen.rop2);
      }
    }
    pen.phase = start_phase + static_cast<int>(steps % 0x40000000);
    return;
  }
  const cairo_rectangle_int_t& bounds = dc_clip_bounds(dc);
  // With a single clip rectangle the bounds test in the loop is the whole clip test, so
  // raster_in_clip can be left out.
  const bool one_rect = dc_clip_rects(dc).size() == 1;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t major_d = x_major ? dx : dy;
  const std::int64_t minor_d = x_major ? dy : dx;
  // The major distance can't be 0 here, since steps is its magnitude and is above 0.
  const int major_sign = major_d > 0 ? 1 : -1;
  const std::int64_t ox = a.x + static_cast<std::int64_t>(dc->origin.x);
  const std::int64_t oy = a.y + static_cast<std::int64_t>(dc->origin.y);
  // Each step moves one pixel along the major axis; the minor axis is the exact position rounded
  // (halves away from the start), which is what a midpoint line walk gives.
  auto minor = [steps, minor_d](std::int64_t i) {
    // Doubling keeps the half within integers: with steps = 4 and minor_d = 2, i = 1 gives (4 + 4)
    // / 8 = 1, i = 2 gives 12 / 8 = 1 and i = 3 gives 16 / 8 = 2. Rounding the magnitude and then
    // restoring the sign makes opposite slopes mirror images.
    const std::int64_t n = 2 * i * minor_d;
    const std::int64_t q = (std::llabs(n) + steps) / (2 * steps);
    return n < 0 ? -q : q;
  };
  // Only the steps whose major coordinate lies within the clip bounds can show, so a line far
  // longer than the surface costs no more than one across it.
  const std::int64_t major_o = x_major ? ox : oy;
  const std::int64_t lo = x_major ? bounds.x : bounds.y;
  const std::int64_t hi = lo + (x_major ? bounds.width : bounds.height);
  // Solves lo <= major_o + major_sign * i < hi for i. Going left from 150 with bounds [0, 100),
  // first is 150 - 99 = 51, which lands on 99, and last is 151, so step 150 lands on 0.
  std::int64_t first = major_sign > 0 ? lo - major_o : major_o - (hi - 1);
  std::int64_t last = major_sign > 0 ? hi - major_o : major_o - lo + 1;
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, steps);
  for (std::int64_t i = first; i < last; ++i) {
    // The phase follows the step number, not the pixels drawn, so a line cut by the clip keeps its
    // dashes in place.
    const int phase = start_phase + static_cast<int>(i % 0x40000000);
    const bool on = dash_on(pattern, phase);
    if (!on && !pen.fill_gaps) continue;
    const std::int64_t along = major_o + major_sign * i;
    const std::int64_t across = (x_major ? oy : ox) + minor(i);
    const std::int64_t x = x_major ? along : across;
    const std::int64_t y = x_major ? across : along;
    // Only the major coordinate is known to be within the bounds; the minor one can still leave
    // them.
    if (x < bounds.x || y < bounds.y || x >= bounds.x + bounds.width ||
        y >= bounds.y + bounds.height) {
      continue;
    }
    if (!one_rect && !raster_in_clip(dc, static_cast<int>(x), static_cast<int>(y))) continue;
    mix_into(px.Row(static_cast<int>(y)) + x, on ? pen.color : pen.gap_color, pen.rop2);
  }
  pen.phase = start_phase + static_cast<int>(steps % 0x40000000);
}

namespace {

// An A8 mask of the pixels the shape covers inside the clip bounds; null when nothing can show.
cairo_surface_t* cover(HDC dc, const RECT& device_bounds, const PathBuilder& path,
                       cairo_fill_rule_t rule, bool stroke, double width, int* mx, int* my) {
  // The mask is no larger than the overlap of shape and clip. The caller owns the returned surface
  // and must destroy it; mx and my are set only when there is one.
  const cairo_rectangle_int_t& clip = dc_clip_bounds(dc);
  const int x0 = std::max<int>(clip.x, device_bounds.left + dc->origin.x);
  const int y0 = std::max<int>(clip.y, device_bounds.top + dc->origin.y);
  const int x1 = std::min<int>(clip.x + clip.width, device_bounds.right + dc->origin.x);
  const int y1 = std::min<int>(clip.y + clip.height, device_bounds.bottom + dc->origin.y);
  if (x0 >= x1 || y0 >= y1) return nullptr;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0);
  cairo_t* cr = cairo_create(mask);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Adding the origin takes the path to pixel space, and taking off x0 and y0 puts it on the mask:
  // with origin 20 and x0 = 50, device x = 30 lands in column 0.
  cairo_translate(cr, dc->origin.x - x0, dc->origin.y - y0);
  path(cr);
  if (stroke) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, rule);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  *mx = x0;
  *my = y0;
  return mask;
}

}  // namespace

void raster_fill_path(HDC dc, const RECT& device_bounds, const PathBuilder& path,
                      cairo_fill_rule_t rule, const Paint& paint, int rop2) {
  if (paint.kind == Paint::kNone || !dc_is_raster(dc)) return;
  int mx = 0, my = 0;
  cairo_surface_t* mask = cover(dc, device_bounds, path, rule, false, 0, &mx, &my);
  if (!mask) return;
  raster_fill_mask(dc, mask, mx, my, paint, rop2);
  cairo_surface_destroy(mask);
}

void raster_stroke_path(HDC dc, const RECT& device_bounds, const PathBuilder& path, double width,
                        const Paint& paint, int rop2) {
  if (paint.kind == Paint::kNone || !dc_is_raster(dc)) return;
  // A stroke reaches half its width past the path, and cover would cut that off at the given
  // bounds. A width of 5 gives ceil(2.5) + 1 = 4 pixels more on each side.
  const int grow = static_cast<int>(std::ceil(width / 2)) + 1;
  const RECT bounds{device_bounds.left - grow, device_bounds.top - grow, device_bounds.right + grow,
                    device_bounds.bottom + grow};
  int mx = 0, my = 0;
  cairo_surface_t* mask = cover(dc, bounds, path, CAIRO_FILL_RULE_WINDING, true, width, &mx, &my);
  if (!mask) return;
  raster_fill_mask(dc, mask, mx, my, paint, rop2);
  cairo_surface_destroy(mask);
}

void vector_set_source(cairo_t* cr, const Paint& paint) {
  auto rgb = [cr](std::uint32_t c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         (c & 0xFF) / 255.0);
  };
  // A kNone paint would come out in its stored colour, so callers drop it beforehand, as
  // vector_fill_path does.
  if (paint.kind != Paint::kTile) {
    rgb(paint.color);
    return;
  }
  cairo_surface_t* tile =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, paint.tile_w, paint.tile_h);
  cairo_surface_flush(tile);
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(tile));
  const int stride = cairo_image_surface_get_stride(tile) / 4;
  for (int y = 0; y < paint.tile_h; ++y) {
    for (int x = 0; x < paint.tile_w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * paint.tile_w + x;
      const bool hole = !paint.holes.empty() && paint.holes[i];
      // Tile pixels carry no alpha, so it is set to opaque here; a hole becomes fully transparent
      // and lets the page show through.
      data[y * stride + x] = hole ? 0 : (0xFF000000u | paint.tile[i]);
    }
  }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  // Keeps the tile's pixels sharp when the page scale enlarges them.
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  // A pattern matrix maps user space to the pattern, hence the minus signs: with org_x = 10, user
  // x = 10 reads tile column 0.
  cairo_matrix_init_translate(&m, -paint.org_x, -paint.org_y);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(cr, pattern);
  // cairo_set_source took its own reference, so both local ones can be given up.
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(tile);
}

void vector_fill_path(HDC dc, const PathBuilder& path, cairo_fill_rule_t rule, const Paint& paint) {
  cairo_t* cr = dc_cairo(dc);
  if (!cr || paint.kind == Paint::kNone) return;
  cairo_save(cr);
  vector_set_source(cr, paint);
  // cairo_save doesn't keep the path, so one left over from earlier drawing would be filled along
  // with this one.
  cairo_new_path(cr);
  path(cr);
  cairo_set_fill_rule(cr, rule);
  cairo_fill(cr);
  cairo_restore(cr);
}

namespace {

// Uses the matrix and clip that cr has at the moment. Single paths and the line batch both come
// through here, so an outline looks the same either way.
void stroke_on(cairo_t* cr, const PathBuilder& path, double width, std::uint32_t color,
               const std::vector<double>& dashes) {
  cairo_save(cr);
  vector_set_source(cr, paint_for_color(color));
  cairo_new_path(cr);
  path(cr);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (!dashes.empty()) cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace

void vector_stroke_path(HDC dc, const PathBuilder& path, double width, std::uint32_t color,
                        const std::vector<double>& dashes) {
  if (cairo_t* cr = dc_cairo(dc)) stroke_on(cr, path, width, color, dashes);
}

void vector_centre_subpath(cairo_t* cr, const POINT* points, std::size_t count, bool closed) {
  if (count == 0) return;
  // Whole coordinates are pixel corners to cairo; without the half, a line one unit wide would lie
  // across two rows of pixels. The move starts the new subpath and needs at least one point.
  cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
  for (std::size_t i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
  if (closed) cairo_close_path(cr);
}

void vector_gather_outline(HDC dc, const std::vector<POINT>& points, bool closed, int width,
                           std::uint32_t color) {
  LineBatch& batch = dc->lines;
  // A batch has one width, colour, origin and scale for all its outlines, so a difference in any
  // of them strokes what has been gathered first.
  if (!batch.empty() && (batch.width != width || batch.color != color ||
                         batch.origin.x != dc->origin.x || batch.origin.y != dc->origin.y ||
                         batch.scale != dc->scale)) {
    dc_flush_lines(dc);
  }
  // The clip of the outlines is the one cairo holds when they are stroked: set it now.
  if (!dc_cairo_gathering(dc)) return;
  batch.width = width;
  batch.color = color;
  batch.origin = dc->origin;
  batch.scale = dc->scale;
  batch.points.insert(batch.points.end(), points.begin(), points.end());
  // Must follow the insert: an outline is known by the index just past its last point, and it
  // begins where the one before it ends. Outlines of 4 and 3 points record 4 and 7.
  batch.outlines.push_back({static_cast<std::uint32_t>(batch.points.size()), closed});
}

void dc_flush_lines(HDC dc) {
  LineBatch& batch = dc->lines;
  if (batch.empty()) return;
  if (cairo_t* cr = dc->cr) {
    // Built from the values kept in the batch, because the context's own may have changed since
    // the outlines came in. The origin is scaled too: with scale 2 and origin 10, device x = 5
    // goes to 30.
    cairo_identity_matrix(cr);
    cairo_scale(cr, batch.scale, batch.scale);
    cairo_translate(cr, batch.origin.x, batch.origin.y);
    // Each outline a subpath of its own, through pixel centres as when drawn alone.
    const auto outlines = [&batch](cairo_t* c) {
      std::uint32_t begin = 0;
      for (const LineBatch::Outline& outline : batch.outlines) {
        vector_centre_subpath(c, batch.points.data() + begin, outline.end - begin, outline.closed);
        begin = outline.end;
      }
    };
    stroke_on(cr, outlines, batch.width, batch.color, {});
  }
  // Emptied only after the stroke, which reads both lists. This happens without a cairo context
  // too, so the outlines are then dropped.
  batch.points.clear();
  batch.outlines.clear();
}

void draw_fill_rect(HDC dc, const RECT& r, const Paint& paint, int rop2) {
  if (paint.kind == Paint::kNone || r.left >= r.right || r.top >= r.bottom) return;
  if (dc_is_raster(dc)) {
    // raster_fill_rect works in pixel space, so the origin is added here; the cairo branch below
    // passes device coordinates on unchanged.
    raster_fill_rect(dc, r.left + dc->origin.x, r.top + dc->origin.y, r.right + dc->origin.x,
                     r.bottom + dc->origin.y, paint, rop2);
    return;
  }
  // R2_NOP is the one mode the cairo branch heeds; in the others it simply paints over.
  if (rop2 == R2_NOP) return;
  vector_fill_path(
      dc,
      [&](cairo_t* cr) { cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top); },
      CAIRO_FILL_RULE_WINDING, paint);
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/win/glyph_cache_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win/raster_internal.h"

namespace {

// One glyph's coverage: `width` x `height` bytes placed `left`, `top` pixels from the pixel its
// origin rounds to. A glyph without ink (a space) has no bytes.
struct Glyph {
  // The outline's box about the origin in 1/256 pixels, as cairo keeps it to tell whether the
  // glyphs of a run overlap.
  std::int32_t box_x1 = 0;
  std::int32_t box_y1 = 0;
  std::int32_t box_x2 = 0;
  std::int32_t box_y2 = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> mask;
};

// Glyphs by glyph index (the fonts' indexes are 16-bit).
using GlyphTable = std::vector<std::unique_ptr<Glyph>>;
constexpr unsigned long kGlyphIndexes = 0x10000;

// What a mask costs beyond its bytes: the glyph and its allocation.
constexpr std::size_t kGlyphOverhead = 64;

// Surface coordinates beyond this are left to cairo, so that pixel arithmetic stays in range.
constexpr double kFarOff = 1 << 28;

// The most sizes one font object keeps glyphs of.
constexpr std::size_t kStrikes = 6;

// Spare bytes at the end of every mask, for reading and writing it sixteen bytes at a time.
constexpr std::size_t kMaskSlack = 16;

// Larger text is rare (titles) and its masks would crowd out the rest: cairo draws it.
constexpr double kLargestCachedEm = 256;

// The glyphs of one face at one size and widening.
struct Strike {
  const FontFace* face = nullptr;
  double ppem = 0;
  double x_scale = 0;
  GlyphTable glyphs;
  std::size_t bytes = 0;  // the masks and the table's slots
};

bool g_enabled = true;

struct Placed {
  const Glyph* glyph;
  int x;  // surface pixel of the mask's top-left corner
  int y;
};

}  // namespace

// The sizes a font object has been drawn at, the most recently drawn first, and room for
// drawing a run.
struct GlyphCache {
  std::vector<std::unique_ptr<Strike>> strikes;
  std::size_t bytes = 0;
  // Glyphs let go of while the run being drawn still places them: freed when it is drawn.
  std::vector<std::unique_ptr<Glyph>> retired;
  std::vector<Placed> placed;
  std::vector<std::uint8_t> sum;  // the run's added coverage
};

namespace {

Strike& strike_for(GdiFont* object, const RealFont* font) {
  if (!object->glyphs) object->glyphs = new GlyphCache;
  auto& strikes = object->glyphs->strikes;
  for (std::size_t i = 0; i < strikes.size(); ++i) {
    const Strike& s = *strikes[i];
    if (s.face == font->face && s.ppem == font->ppem && s.x_scale == font->x_scale) {
      if (i > 0)
        std::rotate(strikes.begin(), strikes.begin() + static_cast<std::ptrdiff_t>(i),
                    strikes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return *strikes.front();
    }
  }
  // A font zoomed through many sizes keeps the latest few.
  if (strikes.size() >= kStrikes) {
    GlyphCache* cache = object->glyphs;
    for (std::unique_ptr<Glyph>& g : strikes.back()->glyphs) {
      if (g) cache->retired.push_back(std::move(g));
    }
    cache->bytes -= strikes.back()->bytes;
    strikes.pop_back();
  }
  auto made = std::make_unique<Strike>();
  made->face = font->face;
  made->ppem = font->ppem;
  made->x_scale = font->x_scale;
  strikes.insert(strikes.begin(), std::move(made));
  return *strikes.front();
}

// Keeps the font object within its budget before `adding` more bytes go to its newest strike:
// older sizes go first, then the newest size's own glyphs.
void make_room(GlyphCache* cache, std::size_t adding) {
  auto& strikes = cache->strikes;
  auto retire = [cache](Strike& s) {
    for (std::unique_ptr<Glyph>& g : s.glyphs) {
      if (!g) continue;
      const std::size_t cost = g->mask.size() + kGlyphOverhead;
      s.bytes -= cost;
      cache->bytes -= cost;
      cache->retired.push_back(std::move(g));
    }
  };
  while (cache->bytes + adding > kGlyphCacheBudget && strikes.size() > 1) {
    retire(*strikes.back());
    cache->bytes -= strikes.back()->bytes;
    strikes.pop_back();
  }
  if (cache->bytes + adding > kGlyphCacheBudget) retire(*strikes.front());
}

// The glyph's coverage as cairo draws it: the glyph shown once on an empty 8-bit surface at a
// whole-pixel origin, cut down to its inked pixels. cairo places every glyph image at the pixel
// its origin rounds to, so the mask fits any position.
Glyph rasterise(const RealFont* font, unsigned long index) {
  Glyph out;
  cairo_glyph_t g{index, 0, 0};
  cairo_text_extents_t e{};
  {
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(probe);
    font_apply(cr, font, true);
    cairo_glyph_extents(cr, &g, 1, &e);
    cairo_destroy(cr);
    cairo_surface_destroy(probe);
  }
  auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 256)); };
  out.box_x1 = fixed(e.x_bearing);
  out.box_y1 = fixed(e.y_bearing);
  out.box_x2 = fixed(e.x_bearing + e.width);
  out.box_y2 = fixed(e.y_bearing + e.height);
  if (e.width <= 0 || e.height <= 0) return out;
  // A margin for the rasteriser rounding the outline's box out to whole pixels.
  constexpr int kPad = 3;
  const int x0 = static_cast<int>(std::floor(e.x_bearing)) - kPad;
  const int y0 = static_cast<int>(std::floor(e.y_bearing)) - kPad;
  const int x1 = static_cast<int>(std::ceil(e.x_bearing + e.width)) + kPad;
  const int y1 = static_cast<int>(std::ceil(e.y_bearing + e.height)) + kPad;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0);
  cairo_t* cr = cairo_create(surface);
  font_apply(cr, font, true);
  cairo_set_source_rgb(cr, 0, 0, 0);
  g.x = -x0;
  g.y = -y0;
  cairo_show_glyphs(cr, &g, 1);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int w = x1 - x0, h = y1 - y0;
  int bx0 = w, by0 = h, bx1 = 0, by1 = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!data[y * stride + x]) continue;
      bx0 = std::min(bx0, x);
      by0 = std::min(by0, y);
      bx1 = std::max(bx1, x + 1);
      by1 = std::max(by1, y + 1);
    }
  }
  if (bx0 < bx1) {
    out.left = x0 + bx0;
    out.top = y0 + by0;
    out.width = bx1 - bx0;
    out.height = by1 - by0;
    out.mask.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) +
                    kMaskSlack);
    for (int y = 0; y < out.height; ++y) {
      std::copy_n(data + (by0 + y) * stride + bx0, out.width,
                  out.mask.data() + static_cast<std::size_t>(y) * out.width);
    }
  }
  cairo_surface_destroy(surface);
  return out;
}

const Glyph& glyph_of(GlyphCache* cache, Strike& strike, const RealFont* font,
                      unsigned long index) {
  if (index < strike.glyphs.size() && strike.glyphs[index]) return *strike.glyphs[index];
  auto g = std::make_unique<Glyph>(rasterise(font, index));
  const std::size_t slots =
      index < strike.glyphs.size() ? strike.glyphs.size() : (index | 0xFF) + 1;
  const std::size_t cost = g->mask.size() + kGlyphOverhead +
                           (slots - strike.glyphs.size()) * sizeof(std::unique_ptr<Glyph>);
  make_room(cache, cost);
  strike.glyphs.resize(slots);
  strike.bytes += cost;
  cache->bytes += cost;
  strike.glyphs[index] = std::move(g);
  return *strike.glyphs[index];
}

#if !defined(__SSE2__)
// The scalar road, for processors without SSE2; the vector road below gives the same pixels.
// The compositor's arithmetic on four 8-bit channels at once: x * a / 255, rounded.
inline std::uint32_t mul_un8x4(std::uint32_t x, std::uint32_t a) {
  std::uint32_t rb = (x & 0xFF00FFu) * a + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  std::uint32_t ag = ((x >> 8) & 0xFF00FFu) * a + 0x800080u;
  ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// An opaque colour over a pixel through coverage m. The compositor adds the two products with
// saturation, but src * m / 255 + dst * (255 - m) / 255 never passes 255 in a channel (the sum
// can only reach 255 exactly when both products are exact), so a plain add gives the same.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst, std::uint32_t m) {
  return mul_un8x4(src, m) + mul_un8x4(dst, 0xFFu - m);
}
#endif

#if defined(__SSE2__)
// x * a / 255 rounded, on eight 16-bit lanes holding 8-bit values: with t = x * a + 0x80,
// (t * 257) >> 16 is the same as ((t >> 8) + t) >> 8.
inline __m128i mul_un8x8(__m128i x, __m128i a) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80));
  return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}

// Four pixels through the four coverage bytes of `four` (not all 0), lane by lane as over().
inline __m128i over4(__m128i src4, __m128i src16, __m128i dst, std::uint32_t four) {
  if (four == 0xFFFFFFFFu) return src4;
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(0xFF);
  __m128i cover = _mm_cvtsi32_si128(static_cast<int>(four));
  cover = _mm_unpacklo_epi8(cover, cover);
  cover = _mm_unpacklo_epi16(cover, cover);  // each coverage byte four times
  const __m128i cover_lo = _mm_unpacklo_epi8(cover, zero);
  const __m128i cover_hi = _mm_unpackhi_epi8(cover, zero);
  const __m128i lo =
      _mm_add_epi16(mul_un8x8(src16, cover_lo),
                    mul_un8x8(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(full, cover_lo)));
  const __m128i hi =
      _mm_add_epi16(mul_un8x8(src16, cover_hi),
                    mul_un8x8(_mm_unpackhi_epi8(dst, zero), _mm_sub_epi16(full, cover_hi)));
  return _mm_packus_epi16(lo, hi);
}
#endif

// One row of `count` pixels: src over each through its coverage, four at a time where the
// processor allows (a row's last one to three pixels read and written one or two at a time, so
// nothing past the row is touched).
void over_row(std::uint32_t src, std::uint32_t* row, const std::uint8_t* m, int count) {
#if defined(__SSE2__)
  const __m128i src4 = _mm_set1_epi32(static_cast<int>(src));
  const __m128i src16 = _mm_unpacklo_epi8(src4, _mm_setzero_si128());
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    std::uint32_t four;
    std::memcpy(&four, m + k, 4);
    if (four == 0) continue;
    auto* at = reinterpret_cast<__m128i*>(row + k);
    _mm_storeu_si128(at, over4(src4, src16, _mm_loadu_si128(at), four));
  }
  const int rest = count - k;
  if (rest <= 0) return;
  std::uint32_t four = m[k];
  if (rest > 1) four |= std::uint32_t{m[k + 1]} << 8;
  if (rest > 2) four |= std::uint32_t{m[k + 2]} << 16;
  if (four == 0) return;
  std::uint32_t* at = row + k;
  if (rest == 1) {
    const __m128i v = over4(src4, src16, _mm_cvtsi32_si128(static_cast<int>(*at)), four);
    *at = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    return;
  }
  __m128i dst = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
  if (rest == 3) dst = _mm_unpacklo_epi64(dst, _mm_cvtsi32_si128(static_cast<int>(at[2])));
  const __m128i v = over4(src4, src16, dst, four);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(at), v);
  if (rest == 3) at[2] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
#else
  for (int k = 0; k < count; ++k) {
    if (m[k]) row[k] = over(src, row[k], m[k]);
  }
#endif
}

// Adds `count` coverage bytes into a run's mask, saturating. Sixteen at a time where the
// processor allows: both buffers end in kMaskSlack spare bytes for the last block's reads and
// writes, and the bytes past `count` are added as zero, so they keep their value.
void add_row(std::uint8_t* to, const std::uint8_t* from, int count) {
  int k = 0;
#if defined(__SSE2__)
  alignas(16) static constexpr std::uint8_t kFirst[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF};
  for (; k < count; k += 16) {
    __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    if (count - k < 16) {
      add = _mm_and_si128(
          add, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirst + 16 - (count - k))));
    }
    __m128i* at = reinterpret_cast<__m128i*>(to + k);
    _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), add));
  }
#endif
  for (; k < count; ++k) {
    const unsigned total = unsigned{to[k]} + from[k];
    to[k] = static_cast<std::uint8_t>(total > 0xFF ? 0xFF : total);
  }
}

struct Box {
  int x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  Box Meet(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

}  // namespace

bool glyph_cache_draw(HDC dc, const RealFont* font, double ref_x, double ref_y, double start,
                      double baseline, const GlyphRun& run, const RECT* clip) {
  if (!g_enabled || font->escapement != 0 || !dc_is_raster(dc) || dc_is_mono(dc) ||
      dc->scale != 1.0) {
    return false;
  }
  const cairo_format_t format = cairo_image_surface_get_format(dc->surface);
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return false;
  if (font->ppem > kLargestCachedEm || font->ppem * font->x_scale > kLargestCachedEm) return false;
  GdiFont* object = dc->st.font.get();
  if (!object) return false;

  Strike& strike = strike_for(object, font);
  GlyphCache* cache = object->glyphs;
  // Where cairo puts each glyph: the device point moved to the surface and rounded half up to a
  // whole pixel. Its glyphs' boxes there, as cairo tells overlapping glyphs: when none overlaps
  // an earlier one, each glyph is blended on its own; otherwise their coverage is added up into
  // one mask first (where two images share a pixel the results differ, so both are followed).
  const double tx = dc->origin.x + ref_x;
  const double ty = dc->origin.y + ref_y;
  std::vector<Placed>& placed = cache->placed;
  placed.clear();
  Box ink{0, 0, 0, 0};
  std::int64_t ux1 = INT64_MAX, uy1 = INT64_MAX, ux2 = INT64_MIN, uy2 = INT64_MIN;
  bool overlap = false;
  double x = start;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    if (run.chars[i] >= 0x20) {
      // Glyph indexes past the table's and points far outside any surface go to cairo (nothing
      // has been drawn yet).
      const double gx = x + tx;
      const double gy = baseline + ty;
      if (run.glyphs[i] >= kGlyphIndexes || !(std::fabs(gx) < kFarOff) ||
          !(std::fabs(gy) < kFarOff)) {
        cache->retired.clear();
        return false;
      }
      const Glyph& g = glyph_of(cache, strike, font, run.glyphs[i]);
      const int ox = static_cast<int>(std::floor(gx + 0.5));
      const int oy = static_cast<int>(std::floor(gy + 0.5));
      const std::int64_t x1 = std::int64_t{ox} * 256 + g.box_x1;
      const std::int64_t x2 = std::int64_t{ox} * 256 + g.box_x2;
      const std::int64_t y1 = std::int64_t{oy} * 256 + g.box_y1;
      const std::int64_t y2 = std::int64_t{oy} * 256 + g.box_y2;
      if (!overlap && x1 != x2 && y1 != y2) {
        overlap = x2 > ux1 && x1 < ux2 && y2 > uy1 && y1 < uy2;
      }
      ux1 = std::min(ux1, x1);
      uy1 = std::min(uy1, y1);
      ux2 = std::max(ux2, x2);
      uy2 = std::max(uy2, y2);
      if (!g.mask.empty()) {
        const Box b{ox + g.left, oy + g.top, ox + g.left + g.width, oy + g.top + g.height};
        ink = placed.empty() ? b
                             : Box{std::min(ink.x0, b.x0), std::min(ink.y0, b.y0),
                                   std::max(ink.x1, b.x1), std::max(ink.y1, b.y1)};
        placed.push_back({&g, b.x0, b.y0});
      }
    }
    x += run.advances[i];
  }
  const cairo_rectangle_int_t& bounds = dc_clip_bounds(dc);
  Box area = ink.Meet({bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height});
  if (clip) {
    area = area.Meet({static_cast<int>(clip->left + dc->origin.x),
                      static_cast<int>(clip->top + dc->origin.y),
                      static_cast<int>(clip->right + dc->origin.x),
                      static_cast<int>(clip->bottom + dc->origin.y)});
  }
  if (placed.empty() || area.Empty()) {
    cache->retired.clear();
    return true;
  }

  const std::uint32_t src = 0xFF000000u | dc_pixel(dc, dc->st.text_color);
  PixelAccess px(dc->surface);
  // Blends coverage laid out from surface point (mx, my), `stride` bytes a row, over the part of
  // `target` inside the clip.
  auto blend = [&](const Box& target, const std::uint8_t* coverage, int mx, int my, int stride) {
    for (const cairo_rectangle_int_t& r : dc_clip_rects(dc)) {
      const Box b = target.Meet({r.x, r.y, r.x + r.width, r.y + r.height});
      if (b.Empty()) continue;
      for (int y = b.y0; y < b.y1; ++y) {
        const std::uint8_t* m = coverage + static_cast<std::size_t>(y - my) * stride + (b.x0 - mx);
        over_row(src, px.Row(y) + b.x0, m, b.x1 - b.x0);
      }
    }
  };
  if (!overlap) {
    for (const Placed& p : placed) {
      const Box b = area.Meet({p.x, p.y, p.x + p.glyph->width, p.y + p.glyph->height});
      if (!b.Empty()) blend(b, p.glyph->mask.data(), p.x, p.y, p.glyph->width);
    }
    cache->retired.clear();
    return true;
  }
  const int w = area.x1 - area.x0;
  const int h = area.y1 - area.y0;
  std::vector<std::uint8_t>& sum = cache->sum;
  sum.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + kMaskSlack, 0);
  for (const Placed& p : placed) {
    const Box b = area.Meet({p.x, p.y, p.x + p.glyph->width, p.y + p.glyph->height});
    if (b.Empty()) continue;
    for (int y = b.y0; y < b.y1; ++y) {
      add_row(
          sum.data() + static_cast<std::size_t>(y - area.y0) * w + (b.x0 - area.x0),
          p.glyph->mask.data() + static_cast<std::size_t>(y - p.y) * p.glyph->width + (b.x0 - p.x),
          b.x1 - b.x0);
    }
  }
  cache->retired.clear();
  blend(area, sum.data(), area.x0, area.y0, w);
  // A very long or very large run's room is not kept.
  if (sum.capacity() > kGlyphCacheBudget / 4) std::vector<std::uint8_t>().swap(sum);
  return true;
}

void glyph_cache_free(GlyphCache* cache) { delete cache; }

std::size_t glyph_cache_bytes(const GdiFont* font) {
  return font && font->glyphs ? font->glyphs->bytes : 0;
}

void glyph_cache_enable(bool on) { g_enabled = on; }

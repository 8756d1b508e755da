/*
 * Creates bitmaps, copies their bits in and out, and mixes source, pattern and destination pixels
 * by a ternary raster operation. BitBlt and StretchBlt turn logical rectangles into device ones,
 * read the source context through blit_source_of and hand both to blit; PatBlt is a StretchBlt
 * without a source. For a raster destination blit writes the surface's pixels directly, one clip
 * rectangle after another, and for another kind it leaves the work to blit_vector, which paints
 * through cairo. A metafile destination gets a record instead. Bits 16 to 23 of the operation, its
 * truth table, decide whether source and pattern take part.
 */
#include "platform/win/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/large_pages.h"
#include "platform/le_bytes.h"
#include "platform/win/blit_internal.h"
#include "platform/win/dc_internal.h"
#include "platform/win/jpeg_encode.h"
#include "platform/win/metafile_internal.h"
#include "platform/win/raster_internal.h"

namespace {

// Rounds a row up to whole 16-bit words: 17 monochrome pixels give (17 + 15) / 16 = 2 words, 4
// bytes; 3 colour pixels give 96 bits, 12 bytes.
LONG row_bytes(const GdiBitmap* b) { return ((b->width * b->bits_pixel + 15) / 16) * 2; }

}  // namespace

// A format other than one bit in total becomes 32 bits a pixel, so bits must then hold four bytes
// a pixel whatever depth was asked for. A size of 0 answers the stock bitmap and ignores bits;
// negative sizes count by their absolute value.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void* bits) {
  if (width == 0 || height == 0) return static_cast<HBITMAP>(stock_bitmap());
  GdiBitmap* bitmap =
      bitmap_new(std::abs(width), std::abs(height), planes * bits_pixel == 1 ? 1 : 32);
  if (!bitmap) return nullptr;
  if (bits) {
    // The count passed is the full size of the bitmap, so the caller's buffer must hold row_bytes
    // times height bytes.
    SetBitmapBits(bitmap, static_cast<DWORD>(row_bytes(bitmap) * bitmap->height), bits);
  }
  return bitmap;
}

HBITMAP CreateBitmapIndirect(const BITMAP* b) {
  if (!b) return nullptr;
  return CreateBitmap(b->bmWidth, b->bmHeight, b->bmPlanes, b->bmBitsPixel, b->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
  HDC dc = dc_lookup(handle);
  // A null handle is accepted and gives a colour bitmap; only a handle that is not a known context
  // fails.
  if (handle && !dc) return nullptr;
  if (width == 0 || height == 0) return static_cast<HBITMAP>(stock_bitmap());
  GdiBitmap* bitmap = bitmap_new(std::abs(width), std::abs(height), dc && dc_is_mono(dc) ? 1 : 32);
  return bitmap;
}

// Each row is built in a zeroed buffer, which leaves the padding 0, and then copied as far as
// count allows, so a count may end inside a row. With a stride of 4, 3 rows and a count of 10, two
// whole rows and 2 bytes of the third are copied.
LONG GetBitmapBits(HBITMAP handle, LONG count, void* bits) {
  GdiBitmap* b = gdi_bitmap(handle);
  if (!b || !bits || count <= 0) return 0;
  const LONG stride = row_bytes(b);
  const LONG total = std::min<LONG>(count, stride * b->height);
  std::vector<unsigned char> row_out(static_cast<std::size_t>(stride));
  auto* out = static_cast<unsigned char*>(bits);
  PixelAccess px(b->surface);
  for (int y = 0; y * stride < total; ++y) {
    std::fill(row_out.begin(), row_out.end(), 0);
    const std::uint32_t* row = px.Row(y);
    for (int x = 0; x < b->width; ++x) {
      if (b->bits_pixel == 1) {
        // Any colour other than black sets the bit. Pixel 10 goes to byte 1 with 0x80 >> 2 = 0x20.
        if (row[x] & 0xFFFFFF) row_out[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
      } else {
        Le_Put32(row_out.data(), 4 * x, row[x] & 0xFFFFFF);
      }
    }
    const LONG n = std::min<LONG>(stride, total - y * stride);
    std::memcpy(out + y * stride, row_out.data(), static_cast<std::size_t>(n));
  }
  return total;
}

// Fills pixels in row order and stops at the first one whose bytes count does not cover; that
// pixel and the later ones keep their old values.
LONG SetBitmapBits(HBITMAP handle, DWORD count, const void* bits) {
  GdiBitmap* b = gdi_bitmap(handle);
  if (!b || !bits) return 0;
  const LONG stride = row_bytes(b);
  const LONG total =
      static_cast<LONG>(std::min<DWORD>(count, static_cast<DWORD>(stride * b->height)));
  const auto* in = static_cast<const unsigned char*>(bits);
  PixelAccess px(b->surface);
  for (int y = 0; y < b->height; ++y) {
    std::uint32_t* row = px.Row(y);
    for (int x = 0; x < b->width; ++x) {
      if (b->bits_pixel == 1) {
        const LONG offset = y * stride + x / 8;
        if (offset >= total) return total;
        row[x] = (in[offset] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
      } else {
        const LONG offset = y * stride + x * 4;
        // A colour pixel needs only its three colour bytes: with 7 bytes given, the pixel at
        // offset 4 is still written, although its unused fourth byte is absent.
        if (offset + 3 > total) return total;
        row[x] = Le_Get24(in, offset);  // blue, green, red, unused
      }
    }
  }
  return total;
}

// ---- Blits ----

namespace {

// The table has one result bit for each combination of pattern (index bit 2), source (bit 1) and
// destination (bit 0). Shifting by 2 lines up entries that differ only in the source, and 0x33
// keeps one of each pair. For 0xCC, (0x33 ^ 0xCC) & 0x33 is not 0, so the source matters; for
// 0xF0, (0x3C ^ 0xF0) & 0x33 is 0.
bool rop_uses_source(unsigned t) { return (((t >> 2) ^ t) & 0x33) != 0; }
// The same test for the pattern: entries that differ only in it lie 4 bits apart, and 0x0F keeps
// one of each pair.
bool rop_uses_pattern(unsigned t) { return (((t >> 4) ^ t) & 0x0F) != 0; }

// For each destination pixel of one axis, the first and past-last source pixel it takes.
void axis_map(int dest, int source, bool mirror, bool combine, std::vector<int>* lo,
              std::vector<int>* hi) {
  lo->resize(static_cast<std::size_t>(dest));
  hi->resize(static_cast<std::size_t>(dest));
  for (int i = 0; i < dest; ++i) {
    int a, b;
    if (combine) {
      // Splits the source into adjoining ranges so that no pixel is dropped: 5 source pixels on 2
      // destination pixels give [0, 2) and [2, 5). The product is taken in 64 bits so that large
      // sizes do not overflow.
      a = static_cast<int>(static_cast<std::int64_t>(i) * source / dest);
      b = std::max(a + 1, static_cast<int>(static_cast<std::int64_t>(i + 1) * source / dest));
    } else {
      // Takes the source pixel under the centre of the destination pixel: 2 source pixels on 4
      // give 0, 0, 1, 1.
      a = static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * source / (2 * dest));
      b = a + 1;
    }
    if (mirror) {
      // Reflects the half-open range, so its ends change places: [0, 2) of 5 becomes [3, 5).
      const int ma = source - b, mb = source - a;
      a = ma;
      b = mb;
    }
    (*lo)[static_cast<std::size_t>(i)] = a;
    (*hi)[static_cast<std::size_t>(i)] = b;
  }
}

// Sizes arrive positive, with mirroring given as flags. The table is looked at only to choose the
// fill of an operation without a source; one that uses a source is painted as a copy of it.
void blit_vector(HDC dest, int x0, int y0, int w, int h, const BlitSource* src, int sx, int sy,
                 int sw, int sh, bool mirror_x, bool mirror_y, unsigned table) {
  if (!rop_uses_source(table)) {
    Paint paint;
    if (table == 0x00) paint = paint_for_color(0);
    if (table == 0xFF) paint = paint_for_color(0xFFFFFF);
    if (table == 0xF0) paint = paint_for_brush(dest, dest->st.brush.get());
    draw_fill_rect(dest, {x0, y0, x0 + w, y0 + h}, paint, R2_COPYPEN);
    return;
  }
  cairo_t* cr = dc_cairo(dest);
  if (!cr || !src || !src->data || sw <= 0 || sh <= 0) return;
  const std::uint32_t fore = dc_pixel(dest, dest->st.text_color);
  const std::uint32_t back = dc_pixel(dest, dest->st.bk_color);
  // The source rectangle is first gathered into an image of its own, so that cairo scales exactly
  // those pixels and the clipping against the source happens here.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
  cairo_surface_flush(image);
  auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image));
  const int stride = cairo_image_surface_get_stride(image) / 4;
  LargePages_Advise(out, static_cast<std::size_t>(stride) * 4 * static_cast<std::size_t>(sh));
  // The column test is the same for every row, so it is made once; the loop adds the row test.
  const bool columns_inside = sx >= 0 && sx + sw <= src->width;
  for (int j = 0; j < sh; ++j) {
    const int py = sy + j;
    if (!src->mono && columns_inside && py >= 0 && py < src->height) {
      // A row wholly inside the source (a picture printed whole): its pixels as they are.
      const std::uint32_t* in = src->data + static_cast<std::size_t>(py) * src->stride + sx;
      std::uint32_t* row = out + static_cast<std::size_t>(j) * stride;
      for (int i = 0; i < sw; ++i) row[i] = in[i] & 0xFFFFFF;
      continue;
    }
    for (int i = 0; i < sw; ++i) {
      const int px = sx + i;
      // Pixels outside the source read white, which for a monochrome source then becomes the
      // background colour.
      std::uint32_t v = 0xFFFFFF;
      if (px >= 0 && py >= 0 && px < src->width && py < src->height) {
        v = src->data[py * src->stride + px] & 0xFFFFFF;
      }
      if (src->mono) v = v ? back : fore;
      out[j * stride + i] = v;
    }
  }
  // The pixels were written behind cairo's back, so it must be told before it uses the image.
  cairo_surface_mark_dirty(image);
  // On the PDF export printer a colour picture goes into the file as its JPEG stream.
  if (const int quality = printer_jpeg_quality(dest); quality > 0 && !src->mono) {
    const std::vector<unsigned char> jpeg = jpeg_encode_xrgb(out, sw, sh, stride, quality);
    if (!jpeg.empty()) {
      // The encoded bytes need a block that can outlive this call, which the local vector cannot.
      // Once cairo accepts the data it frees the block itself through std::free; if it refuses,
      // the block is still ours to free.
      auto* kept = static_cast<unsigned char*>(std::malloc(jpeg.size()));
      if (kept != nullptr) {
        std::memcpy(kept, jpeg.data(), jpeg.size());
        if (cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_JPEG, kept, jpeg.size(), std::free,
                                        kept) != CAIRO_STATUS_SUCCESS) {
          std::free(kept);
        }
      }
    }
  }
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, w, h);
  cairo_clip(cr);
  // A mirrored axis starts at the far edge and runs back with a negative scale. With x0 = 10, w =
  // 20 and sw = 5 the origin is 30 and the scale -4, so source column 0 covers 26 to 30.
  cairo_translate(cr, mirror_x ? x0 + w : x0, mirror_y ? y0 + h : y0);
  cairo_scale(cr, (mirror_x ? -1.0 : 1.0) * w / sw, (mirror_y ? -1.0 : 1.0) * h / sh);
  cairo_set_source_surface(cr, image, 0, 0);
  // The filter belongs to the source pattern, so it can only be set after cairo_set_source_surface
  // has made that pattern.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

}  // namespace

// The result borrows the context's pixels and leaves owned empty, so it is good only while that
// surface lives. A context that is not raster gives null data.
BlitSource blit_source_of(HDC dc) {
  BlitSource s;
  if (!dc_is_raster(dc)) return s;
  // Drawing cairo still holds back must reach memory before the pixels are read directly.
  cairo_surface_flush(dc->surface);
  s.data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(dc->surface));
  s.stride = cairo_image_surface_get_stride(dc->surface) / 4;
  s.width = cairo_image_surface_get_width(dc->surface);
  s.height = cairo_image_surface_get_height(dc->surface);
  s.mono = dc_is_mono(dc);
  s.background = dc_pixel(dc, dc->st.bk_color);
  return s;
}

// Turns both rectangles into positive sizes with a mirror flag for each axis, then takes the
// cheapest path that gives the right pixels: a constant fill, a copy of rows, a copy pixel by
// pixel, or the general mix.
BOOL blit(HDC dest, int x, int y, int w, int h, const BlitSource* source, int sx, int sy, int sw,
          int sh, DWORD rop) {
  const unsigned table = (rop >> 16) & 0xFF;
  const bool use_s = rop_uses_source(table);
  const bool use_p = rop_uses_pattern(table);
  if (use_s && (sw == 0 || sh == 0)) return FALSE;
  if (w == 0 || h == 0) return TRUE;
  // Two negative sizes cancel out: w = -10 with sw = -10 is not mirrored. The source's sign counts
  // only when the operation reads a source.
  const bool mirror_x = (w < 0) != (use_s && sw < 0);
  const bool mirror_y = (h < 0) != (use_s && sh < 0);
  const int x0 = w < 0 ? x + w : x, y0 = h < 0 ? y + h : y;
  const int W = std::abs(w), H = std::abs(h);
  const int sx0 = sw < 0 ? sx + sw : sx, sy0 = sh < 0 ? sy + sh : sy;
  const int SW = std::abs(sw), SH = std::abs(sh);
  if (!dc_is_raster(dest)) {
    blit_vector(dest, x0, y0, W, H, source, sx0, sy0, SW, SH, mirror_x, mirror_y, table);
    return TRUE;
  }
  const Paint pattern = use_p ? paint_for_brush(dest, dest->st.brush.get()) : Paint{};
  const std::uint32_t fore = dc_pixel(dest, dest->st.text_color);
  const std::uint32_t back = dc_pixel(dest, dest->st.bk_color);
  const bool dest_mono = dc_is_mono(dest);
  const int mode = dest->st.stretch_mode;
  std::vector<int> col_lo, col_hi, row_lo, row_hi;
  if (use_s) {
    // Pixels are combined only on an axis that shrinks; an axis that grows or keeps its size takes
    // the nearest pixel even in these modes.
    const bool combine_x = SW > W && (mode == BLACKONWHITE || mode == WHITEONBLACK);
    const bool combine_y = SH > H && (mode == BLACKONWHITE || mode == WHITEONBLACK);
    axis_map(W, SW, mirror_x, combine_x, &col_lo, &col_hi);
    axis_map(H, SH, mirror_y, combine_y, &row_lo, &row_hi);
  }
  // Reading and writing one surface (scrolling within a context): read from a copy.
  BlitSource copy;
  const BlitSource* src = source && source->data ? source : nullptr;
  PixelAccess px(dest->surface);
  // Equal first-row addresses mean one surface. Without the copy, moving a picture one pixel to
  // the right would read columns already overwritten and spread the first one along the row.
  if (src && src->data == px.Row(0)) {
    copy = *src;
    copy.owned.assign(src->data, src->data + static_cast<std::size_t>(src->stride) * src->height);
    // The struct copy above still points at the surface; the pointer must move to the owned pixels
    // once they are filled.
    copy.data = copy.owned.data();
    src = &copy;
  }
  // How a source pixel reads in the destination's terms.
  auto convert = [&](std::uint32_t v) -> std::uint32_t {
    v &= 0xFFFFFF;
    // A monochrome source is coloured from the destination context, while a colour source going to
    // monochrome is compared with its own context's background: only an exact match gives white.
    if (src->mono && !dest_mono) return v ? back : fore;
    if (!src->mono && dest_mono) return v == src->background ? 0xFFFFFF : 0;
    return v;
  };
  // Clip rectangles are in pixels of the surface, so the context's origin is added to the
  // destination before the two are intersected.
  const int ox = dest->origin.x, oy = dest->origin.y;
  // A plain copy between colour surfaces (every picture painted) takes each pixel as it is:
  // the general mix below costs several times as much a pixel.
  const bool plain_copy = table == 0xCC && src != nullptr && !src->mono && !dest_mono;
  // Unscaled and unmirrored, a plain copy moves whole rows (a view's back buffer to its
  // window on every paint).
  const bool row_copy = plain_copy && W == SW && H == SH && !mirror_x && !mirror_y;
  // A solid pattern is the same at every pixel: read it once, not pixel by pixel.
  const bool solid_pattern = use_p && pattern.kind == Paint::kSolid;
  std::uint32_t p = solid_pattern ? pattern.color : 0;
  // Without a source, and with a pattern that is solid or absent, an operation that ignores the
  // destination (PATCOPY, BLACKNESS, WHITENESS) writes one value everywhere: fill rows with it.
  // Each bit of the result depends only on the bits of its own position, so an all-zero and an
  // all-one destination giving the same value shows the destination is not read.
  bool constant = false;
  std::uint32_t fill = 0;
  if (!use_s && (solid_pattern || !use_p)) {
    // PATCOPY gives p for both trial destinations and is constant; PATINVERT gives p and its
    // inverse and is not. The white passed as source has no effect, as the table ignores it here.
    fill = rop3_mix(table, p, 0xFFFFFF, 0);
    constant = fill == rop3_mix(table, p, 0xFFFFFF, 0xFFFFFF);
    // Reduced to black or white only after the comparison, which needs the unreduced bits.
    if (dest_mono) fill = mono_pixel(fill);
  }
  for (const auto& clip : dc_clip_rects(dest)) {
    int ax = std::max(x0 + ox, clip.x), bx = std::min(x0 + ox + W, clip.x + clip.width);
    int ay = std::max(y0 + oy, clip.y), by = std::min(y0 + oy + H, clip.y + clip.height);
    if (constant) {
      // An empty column range has to be skipped: std::fill needs its start no later than its end.
      if (ax >= bx) continue;
      for (int py = ay; py < by; ++py) std::fill(px.Row(py) + ax, px.Row(py) + bx, fill);
      continue;
    }
    if (row_copy) {
      // Source pixels outside the source are left alone in the destination, as below.
      const int dx = sx0 - (x0 + ox), dy = sy0 - (y0 + oy);
      // Destination column q reads source column q + dx. With sx0 = 5 and a destination start of
      // 20, dx is -15, so columns below 15 would read before the source and are cut off.
      ax = std::max(ax, -dx);
      bx = std::min(bx, src->width - dx);
      ay = std::max(ay, -dy);
      by = std::min(by, src->height - dy);
      for (int py = ay; py < by; ++py) {
        std::uint32_t* row = px.Row(py);
        const std::uint32_t* from = src->data + static_cast<std::ptrdiff_t>(py + dy) * src->stride;
        for (int qx = ax; qx < bx; ++qx) row[qx] = from[qx + dx] & 0xFFFFFF;
      }
      continue;
    }
    for (int py = ay; py < by; ++py) {
      std::uint32_t* row = px.Row(py);
      // The maps are indexed from the unclipped start of the rectangle, so clipping does not shift
      // the picture; ay is never less than that start, so the index cannot be negative.
      const std::size_t j = static_cast<std::size_t>(py - (y0 + oy));
      for (int qx = ax; qx < bx; ++qx) {
        const std::size_t i = static_cast<std::size_t>(qx - (x0 + ox));
        // A range of several pixels, from a combining stretch mode, is not a plain copy and falls
        // through to the general mix.
        if (plain_copy && row_hi[j] - row_lo[j] == 1 && col_hi[i] - col_lo[i] == 1) {
          const int ra = sy0 + row_lo[j], ca = sx0 + col_lo[i];
          if (ra < 0 || ca < 0 || ra >= src->height || ca >= src->width) continue;
          row[qx] = src->data[static_cast<std::ptrdiff_t>(ra) * src->stride + ca] & 0xFFFFFF;
          continue;
        }
        std::uint32_t s = 0xFFFFFF;
        if (use_s && src) {
          const int ra = sy0 + row_lo[j], rb = sy0 + row_hi[j];
          const int ca = sx0 + col_lo[i], cb = sx0 + col_hi[i];
          // The whole source range must lie inside the source; otherwise the destination pixel
          // stays as it is.
          if (ra < 0 || ca < 0 || rb > src->height || cb > src->width) continue;
          if (rb - ra == 1 && cb - ca == 1) {
            s = convert(src->data[static_cast<std::ptrdiff_t>(ra) * src->stride + ca]);
          } else {
            // Shrinking by BLACKONWHITE keeps any black (AND), WHITEONBLACK any white (OR).
            s = mode == BLACKONWHITE ? 0xFFFFFF : 0;
            for (int r = ra; r < rb; ++r) {
              for (int c = ca; c < cb; ++c) {
                const std::uint32_t v =
                    convert(src->data[static_cast<std::ptrdiff_t>(r) * src->stride + c]);
                // The combination works bit by bit, after conversion to the destination's terms:
                // red 0xFF0000 and green 0x00FF00 give black with AND, yellow with OR.
                s = mode == BLACKONWHITE ? (s & v) : (s | v);
              }
            }
          }
        }
        // Where the pattern gives no value at this position, 0 takes part in the mix.
        if (use_p && !solid_pattern && !pattern.At(qx, py, &p)) p = 0;
        std::uint32_t v = rop3_mix(table, p, s, row[qx] & 0xFFFFFF);
        if (dest_mono) v = mono_pixel(v);
        row[qx] = v;
      }
    }
  }
  return TRUE;
}

namespace {

// Logical rectangle of a context to device corners (sign kept, so mirroring mappings mirror).
void device_box(HDC dc, int x, int y, int w, int h, int* dx, int* dy, int* dw, int* dh) {
  // Mapping both corners rather than the size keeps neighbouring rectangles touching, since a
  // shared edge maps to the same device coordinate.
  const POINT a = dc_lp_to_dp(dc, {x, y});
  const POINT b = dc_lp_to_dp(dc, {x + w, y + h});
  *dx = a.x;
  *dy = a.y;
  *dw = b.x - a.x;
  *dh = b.y - a.y;
}

}  // namespace

BOOL StretchBlt(HDC dest_handle, int x, int y, int width, int height, HDC source_handle,
                int source_x, int source_y, int source_width, int source_height, DWORD rop) {
  HDC dest = dc_lookup(dest_handle);
  if (!dest) return FALSE;
  const unsigned table = (rop >> 16) & 0xFF;
  if (dest->meta) {
    // The source pixels go into the metafile, as a DIB, with the logical rectangle they fill.
    HDC source = dc_lookup(source_handle);
    if (!rop_uses_source(table)) {
      meta_record(dest, MetaFn::kPatBlt, {x, y, width, height, static_cast<std::int32_t>(rop)});
    } else if (source) {
      int sx, sy, sw, sh;
      device_box(source, source_x, source_y, source_width, source_height, &sx, &sy, &sw, &sh);
      const int left = sw < 0 ? sx + sw : sx, top = sh < 0 ? sy + sh : sy;
      const int w = std::abs(sw), h = std::abs(sh);
      // Captures are limited to 2^24 pixels, such as 4096 x 4096; a larger one adds no record. The
      // 64-bit product keeps the test itself from overflowing.
      if (w > 0 && h > 0 && static_cast<std::int64_t>(w) * h <= (1 << 24)) {
        // The capture is stored unmirrored, and mirroring goes into the source rectangle: for sw =
        // -40 it starts at 40 with a width of -40.
        meta_record_dib(
            dest, MetaFn::kStretchDib,
            {x, y, width, height, sw < 0 ? w : 0, sh < 0 ? h : 0, sw < 0 ? -w : w, sh < 0 ? -h : h,
             static_cast<std::int32_t>(DIB_RGB_COLORS), static_cast<std::int32_t>(rop)},
            dib_capture(source, left, top, w, h, dest));
      }
    }
    return TRUE;
  }
  int dx, dy, dw, dh;
  device_box(dest, x, y, width, height, &dx, &dy, &dw, &dh);
  if (!rop_uses_source(table)) return blit(dest, dx, dy, dw, dh, nullptr, 0, 0, 0, 0, rop);
  HDC source = dc_lookup(source_handle);
  if (!source) return FALSE;
  int sx, sy, sw, sh;
  device_box(source, source_x, source_y, source_width, source_height, &sx, &sy, &sw, &sh);
  const BlitSource pixels = blit_source_of(source);
  // The source pixels span the whole surface, so the context's origin is added here; blit adds the
  // destination's own.
  return blit(dest, dx, dy, dw, dh, &pixels, sx + source->origin.x, sy + source->origin.y, sw, sh,
              rop);
}

BOOL BitBlt(HDC dest_handle, int x, int y, int width, int height, HDC source_handle, int source_x,
            int source_y, DWORD rop) {
  HDC dest = dc_lookup(dest_handle);
  HDC source = dc_lookup(source_handle);
  if (!dest) return FALSE;
  if (!source) return StretchBlt(dest_handle, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
  if (dest->meta) {
    // A metafile record needs a logical source size, so the destination's device size is mapped
    // back through the source. If 100 logical units cover 200 pixels and the source maps one to
    // one, the source width becomes 200.
    const POINT a = dc_lp_to_dp(dest, {x, y}), b = dc_lp_to_dp(dest, {x + width, y + height});
    const POINT s = dc_lp_to_dp(source, {source_x, source_y});
    const POINT e = dc_dp_to_lp(source, {s.x + std::abs(b.x - a.x), s.y + std::abs(b.y - a.y)});
    return StretchBlt(dest_handle, x, y, width, height, source_handle, source_x, source_y,
                      e.x - source_x, e.y - source_y, rop);
  }
  // The source keeps the destination's size in device units, whatever its own mapping.
  int dx, dy, dw, dh;
  device_box(dest, x, y, width, height, &dx, &dy, &dw, &dh);
  const POINT s = dc_lp_to_dp(source, {source_x, source_y});
  const unsigned table = (rop >> 16) & 0xFF;
  if (!rop_uses_source(table)) return blit(dest, dx, dy, dw, dh, nullptr, 0, 0, 0, 0, rop);
  const BlitSource pixels = blit_source_of(source);
  // Source sizes go in positive, so a destination mapping that mirrors still flips the picture.
  return blit(dest, dx, dy, dw, dh, &pixels, s.x + source->origin.x, s.y + source->origin.y,
              std::abs(dw), std::abs(dh), rop);
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
  return StretchBlt(handle, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

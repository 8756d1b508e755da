// Private to the drawing layer: the pixel engine. cairo fills and strokes shapes but knows nothing
// of the system's mix modes (XOR pens, inverting, masked blits), of one-pixel lines that leave out
// their end point, or of monochrome bitmaps; so on image surfaces the layer writes pixels itself,
// using cairo only to tell which pixels a shape covers. Pixel space is device space moved by the
// context's origin (the surface's own coordinates).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/win/dc_internal.h"

// A source of colour for fills: one colour, or a tile repeated from an origin. A tile may have
// holes (a hatched brush drawn with a transparent background) where the destination stays.
struct Paint {
  enum Kind { kNone, kSolid, kTile } kind = kNone;
  std::uint32_t color = 0;
  std::vector<std::uint32_t> tile;
  std::vector<std::uint8_t> holes;  // empty, or one byte per tile pixel: 1 leaves the destination
  int tile_w = 0;
  int tile_h = 0;
  int org_x = 0;  // pixel-space position of the tile's top-left pixel
  int org_y = 0;

  // The colour at a pixel-space point, false in a hole.
  bool At(int x, int y, std::uint32_t* out) const;
};

Paint paint_for_brush(HDC dc, const GdiBrush* brush);
Paint paint_for_color(std::uint32_t pixel);

// The mixes on 24-bit pixels: SetROP2 modes of pen (P) and destination (D), and the blits' ternary
// operations of pattern (P), source (S) and destination (D), by truth table.
std::uint32_t rop2_mix(int rop2, std::uint32_t pen, std::uint32_t dst);
std::uint32_t rop3_mix(unsigned table, std::uint32_t pattern, std::uint32_t source,
                       std::uint32_t dst);

// Direct access to the pixels of an image surface; marks the surface changed when it goes.
class PixelAccess {
 public:
  explicit PixelAccess(cairo_surface_t* surface);
  ~PixelAccess();
  PixelAccess(const PixelAccess&) = delete;
  PixelAccess& operator=(const PixelAccess&) = delete;
  std::uint32_t* Row(int y) const { return data_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  cairo_surface_t* surface_;
  std::uint32_t* data_;
  int stride_;  // in pixels
  int width_;
  int height_;
};

// Pixel-space rectangle [x0, x1) x [y0, y1), clipped, filled with the paint mixed by rop2.
void raster_fill_rect(HDC dc, int x0, int y0, int x1, int y1, const Paint& paint, int rop2);
// Fills, clipped, the pixels where an A8 mask placed at pixel-space (mx, my) is set.
void raster_fill_mask(HDC dc, cairo_surface_t* mask, int mx, int my, const Paint& paint, int rop2);
// True when the pixel-space point is inside the effective clip.
bool raster_in_clip(HDC dc, int x, int y);

// A cosmetic (one-pixel) pen on its way along a line: the style's dash pattern runs on across
// the segments of one call.
struct CosmeticPen {
  int style = PS_SOLID;
  std::uint32_t color = 0;
  std::uint32_t gap_color = 0;
  bool fill_gaps = false;  // OPAQUE background: gaps take the background colour
  int rop2 = R2_COPYPEN;
  int phase = 0;
};
// Device-space line from a up to but not including b.
void raster_line(HDC dc, PixelAccess& px, POINT a, POINT b, CosmeticPen& pen);

// Which pixels a shape covers is found by cairo without antialiasing; `path` builds it in device
// coordinates. `device_bounds` is a rectangle holding the shape (any larger box works).
using PathBuilder = std::function<void(cairo_t*)>;
void raster_fill_path(HDC dc, const RECT& device_bounds, const PathBuilder& path,
                      cairo_fill_rule_t rule, const Paint& paint, int rop2);
void raster_stroke_path(HDC dc, const RECT& device_bounds, const PathBuilder& path, double width,
                        const Paint& paint, int rop2);

// The same on surfaces without pixels (PDF pages): cairo draws, mix modes aside.
void vector_fill_path(HDC dc, const PathBuilder& path, cairo_fill_rule_t rule, const Paint& paint);
void vector_stroke_path(HDC dc, const PathBuilder& path, double width, std::uint32_t color,
                        const std::vector<double>& dashes);
void vector_set_source(cairo_t* cr, const Paint& paint);
// A solid outline through the device points' pixel centres, gathered into the context's batch
// (dc_internal.h) with the others of the same width and colour, stroked when the batch is.
void vector_gather_outline(HDC dc, const std::vector<POINT>& points, bool closed, int width,
                           std::uint32_t color);
// One outline through the device points' pixel centres, added to the current path as a subpath
// of its own.
void vector_centre_subpath(cairo_t* cr, const POINT* points, std::size_t count, bool closed);

// Device-space rectangle filled on any surface: pixels where there are pixels, else cairo.
void draw_fill_rect(HDC dc, const RECT& device, const Paint& paint, int rop2);

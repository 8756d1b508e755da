/*
 * Gives drawing tests an off-screen bitmap selected into a memory context and reads its pixels
 * back. The constructor fills it with the background, and tests then draw through the context.
 * Count and Picture go through At, which reads the Cairo surface's memory, and SavePng writes out
 * that same surface.
 */
#include "canvas.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_internal.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"

Canvas::Canvas(int width, int height, COLORREF background)
    : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
  HDC screen = GetDC(nullptr);
  // Made to match the screen and not dc_: a new memory context holds a monochrome bitmap, and one
  // made to match that would have no colours.
  bitmap_ = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  old_bitmap_ = SelectObject(dc_, bitmap_);
  HBRUSH brush = CreateSolidBrush(background);
  RECT all{0, 0, width, height};
  FillRect(dc_, &all, brush);
  DeleteObject(brush);
}

Canvas::~Canvas() {
  // The old bitmap goes back first, because a bitmap should not be deleted while a context has it
  // selected.
  SelectObject(dc_, old_bitmap_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

COLORREF Canvas::At(int x, int y) const {
  // Straight from the bitmap: probes ignore the context's mapping and clip.
  cairo_surface_t* surface = gdi_bitmap(bitmap_)->surface;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  // Cairo may hold back drawing, so it must be flushed before the memory is read.
  cairo_surface_flush(surface);
  const unsigned char* row =
      cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  std::uint32_t p;
  std::memcpy(&p, row + 4 * x, 4);
  return rgb_from_pixel(p & 0xFFFFFF);
}

int Canvas::Count(COLORREF color, int x0, int y0, int x1, int y1) const {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    // Points outside the canvas read as CLR_INVALID, so a rectangle may overhang the edges without
    // adding to the count of a real colour.
    for (int x = x0; x < x1; ++x) n += At(x, y) == color;
  }
  return n;
}

std::string Canvas::Picture(COLORREF ink) const {
  std::string s;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) s += At(x, y) == ink ? '#' : '.';
    s += '\n';
  }
  return s;
}

std::string Canvas::SavePng(const std::string& name) const {
  const char* home = std::getenv("GENVORA_HOME");
  std::filesystem::path dir = home ? home : "/tmp";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / (name + ".png")).string();
  cairo_surface_write_to_png(gdi_bitmap(bitmap_)->surface, path.c_str());
  return path;
}

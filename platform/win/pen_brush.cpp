/*
 * Creates pens and brushes as registered drawing objects. Arguments are checked before an object
 * is allocated, so a refused call returns null and leaves nothing behind. The two Indirect
 * functions unpack a structure and mostly pass its fields to the plain ones.
 */
#include "platform/win/pen_brush.h"

#include <cstring>

#include "platform/win/gdi_internal.h"

HPEN CreatePen(int style, int width, COLORREF color) {
  // Drops the other bits of a combined style, so the range test sees just the line style.
  const int base = style & PS_STYLE_MASK;
  if (base < PS_SOLID || base > PS_INSIDEFRAME) return nullptr;
  auto* pen = new GdiPen;
  pen->style = base;
  pen->width = width < 0 ? 0 : width;
  pen->color = color;
  gdi_register(pen, static_cast<HPEN>(pen));
  return pen;
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  // Only x of the width point counts.
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* brush = new GdiBrush;
  brush->style = BS_SOLID;
  brush->color = color;
  gdi_register(brush, static_cast<HBRUSH>(brush));
  return brush;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto* brush = new GdiBrush;
  brush->style = BS_HATCHED;
  brush->color = color;
  brush->hatch = hatch;
  gdi_register(brush, static_cast<HBRUSH>(brush));
  return brush;
}

HBRUSH CreatePatternBrush(HBITMAP handle) {
  GdiBitmap* bitmap = gdi_bitmap(handle);
  if (!bitmap) return nullptr;
  // The brush gets its own pixels, so drawing on the bitmap later does not change the pattern.
  cairo_surface_t* copy =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap->width, bitmap->height);
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    return nullptr;
  }
  cairo_surface_flush(bitmap->surface);
  cairo_surface_flush(copy);
  const int from = cairo_image_surface_get_stride(bitmap->surface);
  const int to = cairo_image_surface_get_stride(copy);
  // Copied row by row, since the two surfaces may pad their rows differently; both use four bytes
  // per pixel, even for a monochrome bitmap.
  for (int y = 0; y < bitmap->height; ++y) {
    std::memcpy(
        cairo_image_surface_get_data(copy) + static_cast<std::ptrdiff_t>(y) * to,
        cairo_image_surface_get_data(bitmap->surface) + static_cast<std::ptrdiff_t>(y) * from,
        static_cast<std::size_t>(bitmap->width) * 4);
  }
  cairo_surface_mark_dirty(copy);
  auto* brush = new GdiBrush;
  brush->style = BS_PATTERN;
  brush->pattern = copy;
  // Remembered because the copy is in colour and no longer tells that its source was monochrome.
  brush->mono_pattern = bitmap->bits_pixel == 1;
  brush->pattern_source = handle;
  gdi_register(brush, static_cast<HBRUSH>(brush));
  return brush;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  switch (brush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN:
      // For this style the hatch field carries a bitmap handle.
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    // A real object that paints nothing, unlike the null returned for an unknown style.
    case BS_NULL: {
      auto* b = new GdiBrush;
      b->style = BS_NULL;
      gdi_register(b, static_cast<HBRUSH>(b));
      return b;
    }
    default:
      return nullptr;
  }
}

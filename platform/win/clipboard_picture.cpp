// The clipboard's pictures for other programs: a metafile picture is played on a white bitmap at
// the screen's resolution and the bitmap written as PNG; a packed DIB is written as a BMP file
// as it is, or drawn on a bitmap of its own size and written as PNG.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/le_bytes.h"
#include "platform/win/bitmap.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/gdi_internal.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/metafile.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"

namespace {

// Other programs get at most this many pixels a side; larger pictures are scaled down whole.
constexpr long kMaxSide = 4096;

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool metafile_picture_png(const METAFILEPICT& picture, int dpi, std::string* png) {
  if (picture.hMF == nullptr || dpi <= 0) return false;
  if (picture.mm != MM_ANISOTROPIC && picture.mm != MM_ISOTROPIC) return false;
  if (picture.xExt <= 0 || picture.yExt <= 0) return false;
  // Hundredths of a millimetre to pixels.
  double width = static_cast<double>(picture.xExt) * dpi / 2540.0;
  double height = static_cast<double>(picture.yExt) * dpi / 2540.0;
  const double shrink = std::min(1.0, static_cast<double>(kMaxSide) / std::max(width, height));
  const int w = std::max(1, static_cast<int>(width * shrink + 0.5));
  const int h = std::max(1, static_cast<int>(height * shrink + 0.5));

  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  if (bitmap == nullptr) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The recording sets its own window; the viewport is the whole bitmap.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, w, h, nullptr);
  SetViewportExtEx(dc, w, h, nullptr);
  const bool played = PlayMetaFile(dc, picture.hMF) != FALSE;
  SelectObject(dc, old);
  DeleteDC(dc);
  bool ok = false;
  if (played) {
    cairo_surface_t* surface = gdi_bitmap(bitmap)->surface;
    cairo_surface_flush(surface);
    png->clear();
    ok = cairo_surface_write_to_png_stream(surface, append_bytes, png) == CAIRO_STATUS_SUCCESS;
  }
  DeleteObject(bitmap);
  return ok;
}

namespace {

// The packed DIB's header, fitting the block's size; null when it does not.
const BITMAPINFO* checked_dib(const unsigned char* dib, std::size_t size) {
  if (dib == nullptr || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  const std::uint32_t header = Le_Get32(dib, 0);
  if (header < sizeof(BITMAPINFOHEADER) || header > size) return nullptr;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib);
  const std::size_t need = dib_packed_size(info, DIB_RGB_COLORS);
  if (need == 0 || need > size) return nullptr;
  return info;
}

}  // namespace

bool dib_bmp(const unsigned char* dib, std::size_t size, std::string* bmp) {
  const BITMAPINFO* info = checked_dib(dib, size);
  if (info == nullptr) return false;
  const auto offset = static_cast<std::uint32_t>(
      static_cast<const unsigned char*>(dib_packed_bits(info, DIB_RGB_COLORS)) - dib);
  unsigned char file_header[14] = {'B', 'M'};
  Le_Put32(file_header, 2, static_cast<std::uint32_t>(size + sizeof file_header));
  Le_Put32(file_header, 10, static_cast<std::uint32_t>(offset + sizeof file_header));
  bmp->assign(reinterpret_cast<const char*>(file_header), sizeof file_header);
  bmp->append(reinterpret_cast<const char*>(dib), size);
  return true;
}

bool dib_png(const unsigned char* dib, std::size_t size, std::string* png) {
  const BITMAPINFO* info = checked_dib(dib, size);
  if (info == nullptr) return false;
  const long width = info->bmiHeader.biWidth;
  const long height = std::labs(static_cast<long>(info->bmiHeader.biHeight));
  if (width <= 0 || height <= 0 || width > 32000 || height > 32000) return false;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap =
      CreateCompatibleBitmap(screen, static_cast<int>(width), static_cast<int>(height));
  ReleaseDC(nullptr, screen);
  if (bitmap == nullptr) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const int drawn =
      StretchDIBits(dc, 0, 0, static_cast<int>(width), static_cast<int>(height), 0, 0,
                    static_cast<int>(width), static_cast<int>(height),
                    dib_packed_bits(info, DIB_RGB_COLORS), info, DIB_RGB_COLORS, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  bool ok = false;
  if (drawn != static_cast<int>(GDI_ERROR)) {
    cairo_surface_t* surface = gdi_bitmap(bitmap)->surface;
    cairo_surface_flush(surface);
    png->clear();
    ok = cairo_surface_write_to_png_stream(surface, append_bytes, png) == CAIRO_STATUS_SUCCESS;
  }
  DeleteObject(bitmap);
  return ok;
}

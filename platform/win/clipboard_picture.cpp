// The clipboard's metafile picture as PNG for other programs: the recording is played on a white
// bitmap at the screen's resolution and the bitmap written as PNG.
#include <cairo.h>

#include <algorithm>
#include <string>

#include "platform/win/bitmap.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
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

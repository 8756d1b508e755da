// Contexts of windows, until the window system answers them: only the screen (the null window)
// exists, as an offscreen image the size of the screen.
#include <cairo.h>

#include "platform/win/dc.h"
#include "platform/win/dc_internal.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

cairo_surface_t* screen_surface() {
  static cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenWidth, kScreenHeight);
  return surface;
}

}  // namespace

void screen_size(int* width, int* height) {
  *width = kScreenWidth;
  *height = kScreenHeight;
}

HDC dc_create_screen() {
  return dc_create_on_surface(screen_surface(), {0, 0}, kScreenWidth, kScreenHeight, nullptr,
                              nullptr);
}

HDC GetDC(HWND window) { return window ? nullptr : dc_create_screen(); }

HDC GetWindowDC(HWND window) { return GetDC(window); }

int ReleaseDC(HWND, HDC dc) { return dc_destroy(dc) ? 1 : 0; }

HDC BeginPaint(HWND, PAINTSTRUCT* paint) {
  if (paint) *paint = PAINTSTRUCT{};
  return nullptr;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (paint && paint->hdc) dc_destroy(paint->hdc);
  return TRUE;
}

/*
 * Makes icons as premultiplied cairo images and paints them on device contexts. System icons are
 * drawn by code on first request and then shared; others are built from the caller's pixels and
 * live until DestroyIcon. Both sorts are entered in one set of live handles, and drawing,
 * measuring and destroying look a handle up there before reading it.
 */
#include "platform/win/icon.h"

#include <cmath>
#include <numbers>
#include <unordered_set>

#include "platform/win/dc_internal.h"
#include "platform/win/raster_internal.h"

struct HICON__ {
  cairo_surface_t* image = nullptr;  // ARGB32, premultiplied
  int width = 0;
  int height = 0;
  bool shared = false;
};

namespace {

constexpr int kSize = 32;

// The set is allocated once and never deleted, so it can still be used by code that runs during
// static destruction at exit.
std::unordered_set<HICON>& live_icons() {
  static auto* icons = new std::unordered_set<HICON>();
  return *icons;
}

// Searches for the pointer without following it, so a handle that is not in the set gives null
// instead of a bad read.
HICON valid(HICON icon) { return icon && live_icons().count(icon) ? icon : nullptr; }

void glyph(cairo_t* cr, const char* text, double r, double g, double b) {
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 22);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  cairo_set_source_rgb(cr, r, g, b);
  // Centres the ink, not the advance box, on (16, 16). With a width of 10 and an x bearing of 1
  // the origin is at 10, so the ink runs from 11 to 21.
  cairo_move_to(cr, 16 - e.width / 2 - e.x_bearing, 16 - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text);
}

void disc(cairo_t* cr, double r, double g, double b) {
  cairo_arc(cr, 16, 16, 14, 0, 2 * std::numbers::pi);
  cairo_set_source_rgb(cr, r, g, b);
  // The path is kept so that the outline below follows the same circle.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// The system icons are pictures of our own: a window, a stop sign, a question, a warning
// triangle and an information sign.
HICON make_system_icon(unsigned id) {
  auto* icon = new HICON__;
  icon->width = icon->height = kSize;
  icon->shared = true;
  icon->image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(icon->image);
  switch (id) {
    case 32513:  // hand
      disc(cr, 0.85, 0.1, 0.1);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 4);
      cairo_move_to(cr, 10, 10);
      cairo_line_to(cr, 22, 22);
      cairo_move_to(cr, 22, 10);
      cairo_line_to(cr, 10, 22);
      cairo_stroke(cr);
      break;
    case 32514:  // question
      disc(cr, 0.15, 0.35, 0.85);
      glyph(cr, "?", 1, 1, 1);
      break;
    case 32515:  // exclamation
      cairo_move_to(cr, 16, 2);
      cairo_line_to(cr, 30, 29);
      cairo_line_to(cr, 2, 29);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 1, 0.85, 0.1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      glyph(cr, "!", 0, 0, 0);
      break;
    case 32516:  // asterisk (information)
      disc(cr, 0.15, 0.35, 0.85);
      glyph(cr, "i", 1, 1, 1);
      break;
    default:  // application and the logo
      // The half-unit offset makes the one-unit outline cover whole pixels: the left edge at 3.5
      // fills the column from 3 to 4. The bar drawn next starts at 4 and so lies inside the
      // outline.
      cairo_rectangle(cr, 3.5, 5.5, 25, 21);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      cairo_rectangle(cr, 4, 6, 24, 5);
      cairo_set_source_rgb(cr, 0, 0, 0.5);
      cairo_fill(cr);
      break;
  }
  cairo_destroy(cr);
  live_icons().insert(icon);
  return icon;
}

}  // namespace

HICON LoadIcon(HINSTANCE module, LPCSTR name) {
  if (module || !IS_INTRESOURCE(name)) return nullptr;
  const auto id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
  if (id < 32512 || id > 32517) return nullptr;
  static HICON icons[6] = {};
  // One slot for each id, so 32514 uses slot 2. The slot stays valid because DestroyIcon leaves
  // shared icons alone.
  HICON& icon = icons[id - 32512];
  if (!icon) icon = make_system_icon(id);
  return icon;
}

HICON icon_from_pixels(int width, int height, const std::uint32_t* argb) {
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || !argb) return nullptr;
  auto* icon = new HICON__;
  icon->width = width;
  icon->height = height;
  icon->image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(icon->image);
  auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(icon->image));
  // Stride in 32-bit words, since out is indexed by pixel; cairo decides the row length, so it is
  // not taken from the width.
  const int stride = cairo_image_surface_get_stride(icon->image) / 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
      const std::uint32_t a = p >> 24;
      // Cairo's ARGB32 wants colours already multiplied by alpha. Adding 127 rounds to nearest:
      // 200 at alpha 128 gives 25727 / 255 = 100.
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      out[y * stride + x] =
          (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
    }
  }
  // Tells cairo that the pixels were changed behind its back, as the flush above readied them for
  // direct writing.
  cairo_surface_mark_dirty(icon->image);
  live_icons().insert(icon);
  return icon;
}

bool icon_size(HICON handle, int* width, int* height) {
  HICON icon = valid(handle);
  if (!icon) return false;
  *width = icon->width;
  *height = icon->height;
  return true;
}

BOOL DrawIconEx(HDC handle, int x, int y, HICON icon_handle, int width, int height, UINT,
                HBRUSH background, UINT) {
  HDC dc = dc_lookup(handle);
  HICON icon = valid(icon_handle);
  if (!dc || !icon) return FALSE;
  const POINT a = dc_lp_to_dp(dc, {x, y});
  // A given size is logical and goes through the context's mapping; the icon's own size is taken
  // as device pixels.
  const int w = width > 0 ? dc_lx_to_dx(dc, width) : icon->width;
  const int h = height > 0 ? dc_ly_to_dy(dc, height) : icon->height;
  // The brush fills the rectangle before the icon is painted, so it shows through the transparent
  // pixels.
  if (GdiBrush* brush = gdi_brush(background)) {
    draw_fill_rect(dc, {a.x, a.y, a.x + w, a.y + h}, paint_for_brush(dc, brush), R2_COPYPEN);
  }
  cairo_t* cr = dc_cairo(dc);
  if (!cr) return TRUE;
  cairo_save(cr);
  // Moving before scaling keeps the corner in device units; a 32-pixel icon drawn 64 wide is then
  // scaled by 2 from that corner.
  cairo_translate(cr, a.x, a.y);
  cairo_scale(cr, static_cast<double>(w) / icon->width, static_cast<double>(h) / icon->height);
  cairo_set_source_surface(cr, icon->image, 0, 0);
  // The filter belongs to the pattern that the call above has just set, so it must follow it.
  // Nearest keeps pixel edges hard when scaled.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL DestroyIcon(HICON handle) {
  HICON icon = valid(handle);
  if (!icon) return FALSE;
  if (icon->shared) return TRUE;
  // Leaves the set before the memory goes, so that later lookups do not find it.
  live_icons().erase(icon);
  cairo_surface_destroy(icon->image);
  delete icon;
  return TRUE;
}

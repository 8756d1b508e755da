// Private to the drawing layer: the objects behind the drawing handles, the handle table that
// tells live handles from stale ones, and the region value type. Includes cairo; nothing outside
// platform/win includes this file.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/gdi_types.h"

enum class GdiKind : std::uint8_t { kPen, kBrush, kFont, kBitmap, kRegion, kPalette };

// What every drawing object has besides its own data. `selections` counts the device contexts
// (and their saved states) that hold the object; an object deleted while held is deleted when the
// last one lets it go.
struct GdiCommon {
  explicit GdiCommon(GdiKind k) : kind(k) {}
  virtual ~GdiCommon() = default;
  GdiCommon(const GdiCommon&) = delete;
  GdiCommon& operator=(const GdiCommon&) = delete;

  GdiKind kind;
  bool stock = false;
  bool delete_pending = false;
  int selections = 0;
};

// A region as a set of pixel rectangles (an owned cairo region, copied with the value).
class Region {
 public:
  Region() = default;
  explicit Region(cairo_region_t* owned) : r_(owned) {}
  static Region FromRect(int left, int top, int right, int bottom);
  Region(const Region& other) : r_(other.r_ ? cairo_region_copy(other.r_) : nullptr) {}
  Region(Region&& other) noexcept : r_(std::exchange(other.r_, nullptr)) {}
  Region& operator=(Region other) {
    std::swap(r_, other.r_);
    return *this;
  }
  ~Region() {
    if (r_) cairo_region_destroy(r_);
  }
  explicit operator bool() const { return r_ != nullptr; }
  cairo_region_t* get() const { return r_; }
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;

 private:
  cairo_region_t* r_ = nullptr;
};

struct GdiPen final : HPEN__, GdiCommon {
  GdiPen() : GdiCommon(GdiKind::kPen) {}
  int style = PS_SOLID;
  int width = 0;  // logical units; 0 is one device pixel whatever the mapping
  COLORREF color = 0;
};

struct GdiBitmap;

struct GdiBrush final : HBRUSH__, GdiCommon {
  GdiBrush() : GdiCommon(GdiKind::kBrush) {}
  ~GdiBrush() override;
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  // BS_PATTERN: a private copy of the pattern bitmap's pixels; a monochrome pattern takes the
  // text and background colours of the context it is drawn on.
  cairo_surface_t* pattern = nullptr;
  bool mono_pattern = false;
  HBITMAP pattern_source = nullptr;  // as given, reported by GetObject
};

struct GlyphCache;

struct GdiFont final : HFONT__, GdiCommon {
  GdiFont() : GdiCommon(GdiKind::kFont) {}
  ~GdiFont() override;
  LOGFONT lf{};
  // Glyph masks of the font at the sizes it has been drawn at (glyph_cache.h), made on first use.
  GlyphCache* glyphs = nullptr;
};

struct GdiBitmap final : HBITMAP__, GdiCommon {
  GdiBitmap() : GdiCommon(GdiKind::kBitmap) {}
  ~GdiBitmap() override;
  // Pixels as cairo RGB24 (0x00RRGGBB words). A monochrome bitmap holds only black and white.
  cairo_surface_t* surface = nullptr;
  int width = 0;
  int height = 0;
  int bits_pixel = 32;  // 1 for monochrome, else 32 (the display's format)
  HDC selected_into = nullptr;
};

struct GdiRegion final : HRGN__, GdiCommon {
  GdiRegion() : GdiCommon(GdiKind::kRegion) {}
  Region region;
};

struct GdiPalette final : HPALETTE__, GdiCommon {
  GdiPalette() : GdiCommon(GdiKind::kPalette) {}
  std::vector<PALETTEENTRY> entries;
};

// ---- The handle table ----

// Registers a new object and returns its handle.
HGDIOBJ gdi_register(GdiCommon* object, HGDIOBJ handle);
// The live object of a handle, or null for null, stale or foreign handles.
GdiCommon* gdi_lookup(HGDIOBJ handle);
GdiPen* gdi_pen(HGDIOBJ handle);
GdiBrush* gdi_brush(HGDIOBJ handle);
GdiFont* gdi_font(HGDIOBJ handle);
GdiBitmap* gdi_bitmap(HGDIOBJ handle);
GdiRegion* gdi_region(HGDIOBJ handle);
GdiPalette* gdi_palette(HGDIOBJ handle);
HGDIOBJ gdi_handle(GdiCommon* object);

// Holding and letting go of an object; letting go of the last hold deletes a pending object.
void gdi_hold(GdiCommon* object);
void gdi_release(GdiCommon* object);

// A counted hold on an object, copied with the saved states of a device context.
template <typename T>
class GdiRef {
 public:
  GdiRef() = default;
  explicit GdiRef(T* object) : p_(object) {
    if (p_) gdi_hold(p_);
  }
  GdiRef(const GdiRef& other) : GdiRef(other.p_) {}
  GdiRef& operator=(const GdiRef& other) {
    GdiRef copy(other);
    std::swap(p_, copy.p_);
    return *this;
  }
  ~GdiRef() {
    if (p_) gdi_release(p_);
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Stock objects, made on first use and never deleted.
GdiPen* stock_pen(int index);
GdiBrush* stock_brush(int index);
GdiFont* stock_font(int index);
GdiPalette* stock_palette();
GdiBitmap* stock_bitmap();  // the 1x1 monochrome bitmap a new memory context holds

// Makes a bitmap with a fresh white (colour) or white (monochrome) surface; null when the
// surface cannot be had.
GdiBitmap* bitmap_new(int width, int height, int bits_pixel);

// Pixels of the system's RGB24 surfaces and COLORREF values are ordered differently.
inline std::uint32_t pixel_from_rgb(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF rgb_from_pixel(std::uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
// Monochrome surfaces keep black and white only: the nearer of the two by brightness.
inline std::uint32_t mono_pixel(std::uint32_t p) {
  const unsigned sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
  return sum >= 384 ? 0xFFFFFFu : 0u;
}

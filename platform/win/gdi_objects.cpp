/*
 * Keeps the register of drawing objects and decides how long each one lives. Two maps mirror each
 * other, handle to object and object to handle; gdi_register fills both and destroy empties both.
 * Every call that takes a handle goes through gdi_lookup first. An object's hold count and its
 * pending flag work together: DeleteObject frees an object at once or marks it, and gdi_release
 * frees a marked one when its last hold goes. Stock objects are built on first request, kept in
 * function statics and flagged so that neither path frees them.
 */
#include "platform/win/gdi_objects.h"

#include <array>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "platform/win/dc_internal.h"
#include "platform/win/glyph_cache_internal.h"

namespace {

// Allocated once and left allocated, so the map is still usable while other static objects are
// being destroyed at exit.
std::unordered_map<const HGDIOBJ__*, GdiCommon*>& table() {
  static auto* objects = new std::unordered_map<const HGDIOBJ__*, GdiCommon*>();
  return *objects;
}
std::unordered_map<const GdiCommon*, HGDIOBJ>& handles() {
  static auto* by_object = new std::unordered_map<const GdiCommon*, HGDIOBJ>();
  return *by_object;
}

// The metafile layer is told first, while the object is still whole and registered. The table
// entry must go before the by-object entry, because the handle is read through the iterator that
// the second erase invalidates.
void destroy(GdiCommon* object) {
  metafile_object_deleted(object);
  auto it = handles().find(object);
  if (it != handles().end()) {
    table().erase(it->second);
    handles().erase(it);
  }
  delete object;
}

// The kind tag is compared before the downcast, so a live handle of another kind gives null rather
// than a wrongly typed pointer.
template <typename T>
T* as(HGDIOBJ handle, GdiKind kind) {
  GdiCommon* object = gdi_lookup(handle);
  return object && object->kind == kind ? static_cast<T*>(object) : nullptr;
}

// Handle has to be named by the caller: GdiCommon and HGDIOBJ__ are unrelated bases, so only the
// concrete type converts to both.
template <typename T, typename Handle>
T* make_stock(T* object) {
  object->stock = true;
  gdi_register(object, static_cast<Handle>(object));
  return object;
}

}  // namespace

// The brush owns its pattern surface, but pattern_source is merely a remembered handle and is left
// alone.
GdiBrush::~GdiBrush() {
  if (pattern) cairo_surface_destroy(pattern);
}

GdiFont::~GdiFont() { glyph_cache_free(glyphs); }

GdiBitmap::~GdiBitmap() {
  if (surface) cairo_surface_destroy(surface);
}

// Corners may come in either order: left 10 and right 2 become x 2, width 8. The right and bottom
// edges lie outside the region, so equal edges give an empty one.
Region Region::FromRect(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  cairo_rectangle_int_t r{left, top, right - left, bottom - top};
  return Region(cairo_region_create_rectangle(&r));
}

// A value without a cairo region counts as empty. An L shape needs two rectangles and so is
// complex.
int Region::Complexity() const {
  if (!r_ || cairo_region_is_empty(r_)) return NULLREGION;
  return cairo_region_num_rectangles(r_) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HGDIOBJ gdi_register(GdiCommon* object, HGDIOBJ handle) {
  table()[handle] = object;
  handles()[object] = handle;
  return handle;
}

// The handle serves only as a key and is not dereferenced, so one whose object has been destroyed
// can still be asked about.
GdiCommon* gdi_lookup(HGDIOBJ handle) {
  if (!handle) return nullptr;
  auto it = table().find(handle);
  return it == table().end() ? nullptr : it->second;
}

HGDIOBJ gdi_handle(GdiCommon* object) {
  if (!object) return nullptr;
  auto it = handles().find(object);
  return it == handles().end() ? nullptr : it->second;
}

GdiPen* gdi_pen(HGDIOBJ h) { return as<GdiPen>(h, GdiKind::kPen); }
GdiBrush* gdi_brush(HGDIOBJ h) { return as<GdiBrush>(h, GdiKind::kBrush); }
GdiFont* gdi_font(HGDIOBJ h) { return as<GdiFont>(h, GdiKind::kFont); }
GdiBitmap* gdi_bitmap(HGDIOBJ h) { return as<GdiBitmap>(h, GdiKind::kBitmap); }
GdiRegion* gdi_region(HGDIOBJ h) { return as<GdiRegion>(h, GdiKind::kRegion); }
GdiPalette* gdi_palette(HGDIOBJ h) { return as<GdiPalette>(h, GdiKind::kPalette); }

void gdi_hold(GdiCommon* object) { ++object->selections; }

// The object may be gone on return, so a caller must not touch it afterwards. Each call must match
// one earlier gdi_hold.
void gdi_release(GdiCommon* object) {
  if (--object->selections <= 0 && object->delete_pending && !object->stock) destroy(object);
}

GdiBitmap* bitmap_new(int width, int height, int bits_pixel) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // Cairo reports failure through an error surface rather than a null pointer, hence the status
  // test.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // New bitmaps are white where the system leaves them undefined; tests and callers then see
  // the same pixels every time.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // The product is taken in size_t because the largest bitmap, 32767 by 32767 at four bytes a
  // pixel, exceeds a 32-bit int.
  std::memset(data, 0xFF,
              static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * height);
  cairo_surface_mark_dirty(surface);
  auto* bitmap = new GdiBitmap;
  bitmap->surface = surface;
  bitmap->width = width;
  bitmap->height = height;
  // Any depth other than 1 is recorded as 32; the surface is RGB24 in both cases.
  bitmap->bits_pixel = bits_pixel == 1 ? 1 : 32;
  gdi_register(bitmap, static_cast<HBITMAP>(bitmap));
  return bitmap;
}

// ---- Stock objects ----

GdiPen* stock_pen(int index) {
  static std::array<GdiPen*, 3> pens{};
  // Pen indices start at 6, so BLACK_PEN (7) takes slot 1.
  const int slot = index - WHITE_PEN;
  if (slot < 0 || slot > 2) return nullptr;
  if (!pens[slot]) {
    auto* pen = new GdiPen;
    pen->style = index == NULL_PEN ? PS_NULL : PS_SOLID;
    pen->color = index == WHITE_PEN ? 0xFFFFFF : 0x000000;
    pens[slot] = make_stock<GdiPen, HPEN>(pen);
  }
  return pens[slot];
}

GdiBrush* stock_brush(int index) {
  static std::array<GdiBrush*, 6> brushes{};
  if (index < WHITE_BRUSH || index > NULL_BRUSH) return nullptr;
  if (!brushes[index]) {
    static constexpr COLORREF kColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000, 0};
    auto* brush = new GdiBrush;
    brush->style = index == NULL_BRUSH ? BS_NULL : BS_SOLID;
    brush->color = kColors[index];
    brushes[index] = make_stock<GdiBrush, HBRUSH>(brush);
  }
  return brushes[index];
}

GdiFont* stock_font(int index) {
  // The faces and sizes the system's stock fonts have always had (heights are cell heights).
  static constexpr struct {
    int index;
    const char* face;
    LONG height;
    LONG weight;
    BYTE char_set;
    BYTE pitch_and_family;
  } kStock[] = {
      {OEM_FIXED_FONT, "Terminal", 12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN},
      {ANSI_FIXED_FONT, "Courier", 12, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN},
      {ANSI_VAR_FONT, "MS Sans Serif", 13, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS},
      {SYSTEM_FONT, "System", 16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS},
      {DEVICE_DEFAULT_FONT, "System", 16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS},
      {SYSTEM_FIXED_FONT, "Fixedsys", 15, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN},
      {DEFAULT_GUI_FONT, "MS Shell Dlg", -11, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS},
  };
  // Runs parallel to kStock by row, since the font indices have a gap at 15, where the default
  // palette sits.
  static std::array<GdiFont*, std::size(kStock)> fonts{};
  for (std::size_t i = 0; i < std::size(kStock); ++i) {
    if (kStock[i].index != index) continue;
    if (!fonts[i]) {
      auto* font = new GdiFont;
      LOGFONT& lf = font->lf;
      lf.lfHeight = kStock[i].height;
      lf.lfWeight = kStock[i].weight;
      lf.lfCharSet = kStock[i].char_set;
      lf.lfPitchAndFamily = kStock[i].pitch_and_family;
      // Copying one character less than the field holds leaves the zero already in lf as the
      // terminator.
      std::strncpy(lf.lfFaceName, kStock[i].face, LF_FACESIZE - 1);
      fonts[i] = make_stock<GdiFont, HFONT>(font);
    }
    return fonts[i];
  }
  return nullptr;
}

GdiPalette* stock_palette() {
  static GdiPalette* palette = nullptr;
  if (!palette) {
    // The twenty colours the system reserves: the first and last ten of its palette.
    static constexpr COLORREF kColors[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                             0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
                                             0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00,
                                             0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    palette = new GdiPalette;
    // COLORREF keeps red in the low byte: 0xF0CAA6 becomes red A6, green CA, blue F0.
    for (COLORREF c : kColors)
      palette->entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
    make_stock<GdiPalette, HPALETTE>(palette);
  }
  return palette;
}

GdiBitmap* stock_bitmap() {
  static GdiBitmap* bitmap = nullptr;
  if (!bitmap) {
    bitmap = bitmap_new(1, 1, 1);
    // bitmap_new has already registered the bitmap, so only the flag is set here instead of going
    // through make_stock.
    bitmap->stock = true;
  }
  return bitmap;
}

// ---- The calls ----

HGDIOBJ GetStockObject(int index) {
  // Each helper returns null for an index outside its own range, and the ranges do not overlap, so
  // the first match is the only one.
  if (GdiPen* pen = stock_pen(index)) return static_cast<HPEN>(pen);
  if (GdiBrush* brush = stock_brush(index)) return static_cast<HBRUSH>(brush);
  if (GdiFont* font = stock_font(index)) return static_cast<HFONT>(font);
  if (index == DEFAULT_PALETTE) return static_cast<HPALETTE>(stock_palette());
  return nullptr;
}

DWORD GetObjectType(HGDIOBJ handle) {
  GdiCommon* object = gdi_lookup(handle);
  if (!object) return 0;
  switch (object->kind) {
    case GdiKind::kPen:
      return OBJ_PEN;
    case GdiKind::kBrush:
      return OBJ_BRUSH;
    case GdiKind::kFont:
      return OBJ_FONT;
    case GdiKind::kBitmap:
      return OBJ_BITMAP;
    case GdiKind::kRegion:
      return OBJ_REGION;
    case GdiKind::kPalette:
      return OBJ_PAL;
  }
  return 0;
}

BOOL DeleteObject(HGDIOBJ handle) {
  GdiCommon* object = gdi_lookup(handle);
  if (!object) return FALSE;
  if (object->stock) return TRUE;
  // A held object stays registered, so its handle keeps working until the last hold is released.
  if (object->selections > 0) {
    object->delete_pending = true;
    return TRUE;
  }
  destroy(object);
  return TRUE;
}

int GetObject(HGDIOBJ handle, int size, void* buffer) {
  GdiCommon* object = gdi_lookup(handle);
  if (!object || size < 0) return 0;
  auto copy_out = [&](const auto& value) -> int {
    const int full = static_cast<int>(sizeof(value));
    if (!buffer) return full;
    // A short buffer gets the leading bytes only: with size 28, a LOGFONT is cut off just before
    // its face name.
    const int n = size < full ? size : full;
    std::memcpy(buffer, &value, static_cast<std::size_t>(n));
    return n;
  };
  switch (object->kind) {
    case GdiKind::kPen: {
      auto* pen = static_cast<GdiPen*>(object);
      return copy_out(LOGPEN{static_cast<UINT>(pen->style), {pen->width, 0}, pen->color});
    }
    case GdiKind::kBrush: {
      auto* brush = static_cast<GdiBrush*>(object);
      // For a pattern brush this field carries the source bitmap's handle in place of a hatch
      // style.
      ULONG_PTR hatch = brush->style == BS_PATTERN
                            ? reinterpret_cast<ULONG_PTR>(brush->pattern_source)
                            : static_cast<ULONG_PTR>(brush->hatch);
      return copy_out(LOGBRUSH{brush->style, brush->color, hatch});
    }
    case GdiKind::kFont:
      return copy_out(static_cast<GdiFont*>(object)->lf);
    case GdiKind::kBitmap: {
      auto* bitmap = static_cast<GdiBitmap*>(object);
      const int row_bits = bitmap->width * bitmap->bits_pixel;
      // Rows round up to whole 16-bit words: 17 monochrome pixels give (17 + 15) / 16 = 2 words,
      // or 4 bytes.
      const LONG width_bytes = ((row_bits + 15) / 16) * 2;
      return copy_out(BITMAP{0, bitmap->width, bitmap->height, width_bytes, 1,
                             static_cast<WORD>(bitmap->bits_pixel), nullptr});
    }
    case GdiKind::kPalette: {
      WORD count = static_cast<WORD>(static_cast<GdiPalette*>(object)->entries.size());
      return copy_out(count);
    }
    case GdiKind::kRegion:
      return 0;
  }
  return 0;
}

// Returns the handle without taking a hold, so it stays valid only as long as the object does. A
// region type falls to the default and gives null.
HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
  HDC dc = dc_lookup(handle);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
      return gdi_handle(dc->st.pen.get());
    case OBJ_BRUSH:
      return gdi_handle(dc->st.brush.get());
    case OBJ_FONT:
      return gdi_handle(dc->st.font.get());
    case OBJ_BITMAP:
      return gdi_handle(dc->st.bitmap.get());
    case OBJ_PAL:
      return gdi_handle(dc->st.palette.get());
    default:
      return nullptr;
  }
}

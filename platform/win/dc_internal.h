// Private to platform/win: the device context behind an HDC, and the entry through which the
// window system makes contexts over its display surfaces.
//
// Coordinates: the program draws in logical units; the context's mapping turns them into device
// units (pixels of the window or bitmap, dots of the printer page); `origin` places device point
// (0, 0) on the surface, and `scale` turns device units into surface units (1 for image surfaces,
// points per dot for a PDF page).
//
// Invariants: (1) `surface` is null only for information and metafile contexts; (2) a memory
// context's surface is the surface of the bitmap selected in `st.bitmap`; (3) `clip_rects` is the
// visible area intersected with the clip region, in surface coordinates, whenever `clip_dirty` is
// false; (4) `cr`, when not null, draws on `surface`.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/win/gdi_internal.h"

struct PrintJob;
struct MetaRecorder;
struct RealFont;

enum class DcKind : std::uint8_t { kDisplay, kMemory, kPrinter, kInfo, kMetafile };

// Outlines drawn with one solid pen on a surface without pixels (a PDF page), gathered into one
// path and stroked once when anything else is drawn, the clip changes or the page ends. The PDF
// surface weighs every drawing operation of a page against all the ones before it when the page
// ends, so a chart's thousands of connectors cost one operation instead of thousands. Each
// outline stays a subpath of its own: its joins and caps are those of a separate line.
struct LineBatch {
  struct Outline {
    std::uint32_t end;  // one past its last point in `points`
    bool closed;
  };
  std::vector<POINT> points;  // device points of every outline, one after another
  std::vector<Outline> outlines;
  double width = 0;  // device units
  std::uint32_t color = 0;
  POINT origin{0, 0};  // the context's origin and scale when they were gathered
  double scale = 1.0;
  bool empty() const { return outlines.empty(); }
};

// What SaveDC keeps and RestoreDC brings back.
struct DcState {
  int map_mode = MM_TEXT;
  POINT window_org{0, 0};
  POINT window_ext{1, 1};
  POINT viewport_org{0, 0};
  POINT viewport_ext{1, 1};
  GdiRef<GdiPen> pen;
  GdiRef<GdiBrush> brush;
  GdiRef<GdiFont> font;
  GdiRef<GdiBitmap> bitmap;
  GdiRef<GdiPalette> palette;
  COLORREF text_color = 0x000000;
  COLORREF bk_color = 0xFFFFFF;
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretch_mode = BLACKONWHITE;
  int poly_fill_mode = ALTERNATE;
  UINT text_align = TA_LEFT | TA_TOP;
  POINT current{0, 0};
  POINT brush_org{0, 0};
  int char_extra = 0;
  int break_extra = 0;  // SetTextJustification, device units
  int break_count = 0;
  Region clip;  // device coordinates; none means no clip region
};

struct HDC__ {
  DcKind kind = DcKind::kDisplay;
  cairo_surface_t* surface = nullptr;
  bool owns_surface = false;
  cairo_t* cr = nullptr;
  POINT origin{0, 0};
  int width = 0;  // device extent
  int height = 0;
  Region visible;  // device coordinates; none means 0, 0, width, height
  int dpi_x = 96;
  int dpi_y = 96;
  double scale = 1.0;
  DcState st;
  std::vector<DcState> saved;
  HWND window = nullptr;

  bool clip_dirty = true;
  bool cairo_clip_dirty = true;
  std::vector<cairo_rectangle_int_t> clip_rects;
  cairo_rectangle_int_t clip_bounds{0, 0, 0, 0};

  // The fonts last realised on this context (the selected font at the current mapping), the
  // most recent first: a chart's boxes switch between a few fonts for every box.
  static constexpr int kRealFonts = 4;
  RealFont* real_fonts[kRealFonts] = {};

  PrintJob* print = nullptr;
  MetaRecorder* meta = nullptr;
  LineBatch lines;
};

// ---- For the window system ----

// A context drawing on a cairo image surface that the caller keeps alive while the context
// lives. Device point (0, 0) is at `origin` on the surface; `visible` (device coordinates, copied;
// null for the whole width x height) bounds every drawing, as a window's visible client area or
// its update region would.
HDC dc_create_on_surface(cairo_surface_t* surface, POINT origin, int width, int height,
                         const cairo_region_t* visible, HWND window);
// Moves an existing context (the window moved, or painting narrowed to an update region).
void dc_set_visible(HDC dc, POINT origin, int width, int height, const cairo_region_t* visible);
// Ends a context made by dc_create_on_surface (what ReleaseDC and EndPaint come to).
BOOL dc_destroy(HDC dc);
HWND dc_window(HDC dc);
// The region behind a region handle (device coordinates), or null; and a new region handle holding
// a copy of a cairo region.
cairo_region_t* region_cairo(HRGN region);
HRGN region_from_cairo(const cairo_region_t* region);

// ---- Within the drawing layer ----

// The JPEG quality pictures drawn on a printer context are kept at (the PDF export printer's
// setting); 0 for raw pixels and for every other context.
int printer_jpeg_quality(HDC dc);

// The live context of a handle, or null.
HDC dc_lookup(HDC dc);
HDC dc_new(DcKind kind);
// Attaches the surface to draw on (and drops the cairo context made for the old one).
void dc_set_surface(HDC dc, cairo_surface_t* surface, int width, int height);
// Selecting a bitmap into a memory context.
void dc_select_bitmap(HDC dc, GdiBitmap* bitmap);

// True when the surface is an image whose pixels the layer may touch directly.
bool dc_is_raster(HDC dc);
bool dc_is_mono(HDC dc);

POINT dc_lp_to_dp(HDC dc, POINT p);
POINT dc_dp_to_lp(HDC dc, POINT p);
// Sizes along one axis (signs kept): logical to device and back.
double dc_scale_x(HDC dc);
double dc_scale_y(HDC dc);
int dc_lx_to_dx(HDC dc, int size);
int dc_ly_to_dy(HDC dc, int size);
int dc_dx_to_lx(HDC dc, double size);
int dc_dy_to_ly(HDC dc, double size);
// A device size in logical units at a scale from dc_scale_x or dc_scale_y, for loops that
// convert many sizes at one mapping (rounded half away from zero, held to 32 bits).
inline int dc_to_logical(double size, double scale) {
  const long long v = std::llround(size / scale);
  if (v > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (v < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return static_cast<int>(v);
}
// Logical rectangle to a device rectangle with left <= right and top <= bottom.
RECT dc_lrect_to_drect(HDC dc, const RECT& r);
// The screen's size in pixels (what display and memory contexts report).
void screen_size(int* width, int* height);

void dc_clip_changed(HDC dc);
// The effective clip in surface coordinates and its bounds.
const std::vector<cairo_rectangle_int_t>& dc_clip_rects(HDC dc);
const cairo_rectangle_int_t& dc_clip_bounds(HDC dc);
// The device rectangle of the visible area (before the clip region).
RECT dc_visible_box(HDC dc);

// The cairo context over the surface, its clip set to the effective clip and its matrix mapping
// device units to surface units. Null for contexts without a surface. Gathered outlines are
// stroked first, so that whatever the caller draws lands above them.
cairo_t* dc_cairo(HDC dc);
// The same for the outline gatherer itself: the gathered outlines stay pending.
cairo_t* dc_cairo_gathering(HDC dc);
// Strokes the gathered outlines (under the clip they were gathered with) and empties the batch.
void dc_flush_lines(HDC dc);

// A COLORREF (palette indexes resolved through the selected palette) as a surface pixel.
std::uint32_t dc_pixel(HDC dc, COLORREF color);
COLORREF dc_resolve_color(HDC dc, COLORREF color);

void printer_release(HDC dc);
// A drawing object is going: metafiles that made it record its deletion.
void metafile_object_deleted(GdiCommon* object);
// A display context over the screen (CreateDC("DISPLAY")).
HDC dc_create_screen();
void metafile_release(HDC dc);
void font_release_real(RealFont* font);

// The drawing context every view draws through, on the screen, on printer pages and into
// metafiles alike, and the caches that make a repeated selection free.
//
// A drawing pass fills a DrawCtx with DrawCtx_Begin and ends with DrawCtx_End. Between the two,
// pens, brushes, text colours and fonts are selected through the caches below: an object is
// created and selected only when it differs from the last one asked for on the same device.
// DrawCtx_End puts stock objects back into the devices that held cached ones, so that no cached
// object stays selected into a device that may go away.
//
// Invariants (process-wide, single user-interface thread):
//   (1) The pen cache's pen, when not null, is selected into the cache's device; likewise the
//       brush cache's brush. The hollow stock brush is never deleted.
//   (2) A cached colour of kNoCachedColor never matches, so the first request always selects.
//   (3) Each font-selection cache names a font handle that is alive (font_table.h drops the
//       caches of a font before deleting it).
//
// Coordinates are logical units of the 32-bit drawing layer (wrapper/g32.h); in views one unit is
// 1/2400 inch at 100 % zoom.
//
// Text is measured as on the screen at 100 %, where the charts lay their boxes out, on every
// device mapped in the views' units: a box composed again to be drawn on paper, in a PDF file, in
// a recording or at another zoom breaks, shortens and cuts its lines as it did when it was sized,
// and only the glyphs are set at the target's own resolution.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "wrapper/g32.h"

// The colour that means "no fill": selecting it selects the hollow stock brush.
constexpr COLORREF kNoBrushColor = 0xFF010203;
constexpr COLORREF kNoCachedColor = 0xFFFFFFFF;

struct DrawCtx {
  G32Device* ref_dc;          // measuring device: text extents and font metrics come from it
                              // (screen_ref_dc for a metafile, a printer or another zoom)
  G32Device* dc;              // the device that receives the drawing
  std::uint32_t color;        // 0: lines, texts and shadows black, fills replaced (box_format.h)
  std::uint32_t can_fill;     // raster capabilities have RC_BITBLT (always 1 for a metafile)
  std::uint32_t is_metafile;  // the device handed in as reference records a metafile
  std::uint32_t is_display;   // the reference device is a raster display
  G32Device* screen_ref_dc;   // a screen device for measuring at 100 %, when the reference
                              // handed in measures otherwise
  RECT band;                  // metafile only: the rectangle the caller handed in
  std::int16_t color_depth;   // bits per pixel of the output (24 for a metafile)
  SIZE window_ext;            // of the target device; 1,1 for a metafile
  SIZE viewport_ext;
  std::int32_t brightness;  // picture brightness of this pass (-100..100), for the callers
};

// ---- Module ----

// Starts the 32-bit drawing layer, marks every font-table entry free and rebuilds the font pool.
void Draw_Init();
// Drops every live font object and the empty-object picture, then stops the 32-bit layer.
void Draw_Term();

// ---- Context ----

// REQUIRES: ref_dc and dc are live devices; band may be null except for a metafile.
void DrawCtx_Begin(DrawCtx* ctx, G32Device* ref_dc, G32Device* dc, std::uint32_t color,
                   const RECT* band, std::int32_t brightness);
void DrawCtx_End(DrawCtx* ctx);
// Bits per pixel of a device's output: how often its colour count halves before it is 1 or
// less; a printer or plotter with more than one bit (or with the always-print-colour setting,
// or with more than two colours) gives 24, and the always-print-black-and-white setting gives 1.
std::int16_t DrawCtx_ColorDepth(HDC hdc, std::uint32_t is_display);
// The same rule on the device's answers, for devices the platform cannot show (a monochrome
// printer): colours from SysInfo_GetNumColors, num_colors from NUMCOLORS.
std::int16_t DrawCtx_ColorDepthOf(unsigned long colors, int num_colors, std::uint32_t is_display,
                                  bool always_color, bool always_black_and_white);

// The imaging library's two printing settings, kept in GVX.INI [Options] ("AlwaysPrintColor",
// "AlwaysPrintBW"; both off unless set).
bool OTImg_AlwaysPrintColor();
bool OTImg_AlwaysPrintBW();

// ---- Pens, brushes and colours ----

void Draw_SelectPen(G32Device* dc, int style, std::int32_t width, COLORREF color);
// The brush now selected (the hollow stock brush for kNoBrushColor).
HBRUSH Draw_SelectBrush(G32Device* dc, COLORREF color);
void Draw_SetTextColor(G32Device* dc, COLORREF color);
// Nothing for kNoBrushColor, a context without colour or one that cannot fill.
void Draw_FillRect(DrawCtx* ctx, POINT origin, std::int32_t width, std::int32_t height,
                   COLORREF color);

// Counters of the objects the caches made, for the tests of the caches.
struct DrawCacheStats {
  int pens_created = 0;
  int brushes_created = 0;
  int text_colors_set = 0;
  int fonts_created = 0;  // font objects made from table entries (measuring counts too)
};
const DrawCacheStats& Draw_CacheStats();

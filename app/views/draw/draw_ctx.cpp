#include "app/views/draw/draw_ctx.h"

#include "app/views/draw/draw_text.h"
#include "app/views/draw/font_table.h"
#include "platform/win/dc.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/system_info.h"

namespace {

struct PenCache {
  G32Device* dc = nullptr;
  int style = 0;
  std::int32_t width = 0;
  COLORREF color = kNoCachedColor;
  G32Pen* pen = nullptr;
};

struct BrushCache {
  G32Device* dc = nullptr;
  COLORREF color = kNoCachedColor;
  HBRUSH brush = nullptr;
};

struct TextColorCache {
  G32Device* dc = nullptr;
  COLORREF color = kNoCachedColor;
};

PenCache pen_cache;
BrushCache brush_cache;
TextColorCache text_color_cache;
DrawCacheStats stats;

// Units of 1/2400 inch at 100 %, as views map their devices.
constexpr int kUnitsPerInch = 2400;

// The screen at 100 %, as View_SetMapMode(screen, 10000) maps it.
void map_at_full_size(G32Device* device) {
  const int dpi_x = GetDeviceCaps(G32_HDC(device), LOGPIXELSX);
  const int dpi_y = GetDeviceCaps(G32_HDC(device), LOGPIXELSY);
  G32_SetMapMode(device, MM_ANISOTROPIC);
  G32_SetWindowExtEx(device, kUnitsPerInch, kUnitsPerInch, nullptr);
  G32_SetViewportExtEx(device, dpi_x > 0 ? dpi_x : 96, dpi_y > 0 ? dpi_y : 96, nullptr);
  G32_SetWindowOrgEx(device, 0, 0, nullptr);
  G32_SetViewportOrgEx(device, 0, 0, nullptr);
}

// Whether a device in the views' units measures text otherwise than the screen at 100 %: a
// printer, or a display at another zoom. Devices mapped any other way keep their own units.
bool measures_off_full_size(G32Device* device) {
  HDC hdc = G32_HDC(device);
  SIZE window{}, viewport{};
  G32_GetWindowExtEx(device, &window);
  G32_GetViewportExtEx(device, &viewport);
  if (window.cx != kUnitsPerInch || window.cy != kUnitsPerInch) return false;
  if (GetDeviceCaps(hdc, TECHNOLOGY) != DT_RASDISPLAY) return true;
  const int dpi_x = GetDeviceCaps(hdc, LOGPIXELSX);
  const int dpi_y = GetDeviceCaps(hdc, LOGPIXELSY);
  return viewport.cx != (dpi_x > 0 ? dpi_x : 96) || viewport.cy != (dpi_y > 0 ? dpi_y : 96);
}

void reset_pen() {
  if (pen_cache.pen) {
    if (pen_cache.dc) DC32_SelectPen(pen_cache.dc, Pen32_Stock(BLACK_PEN));
    Pen32_Delete(&pen_cache.pen);
  }
  pen_cache = PenCache{};
}

void reset_brush() {
  if (brush_cache.brush) {
    HBRUSH hollow = Brush_Stock(HOLLOW_BRUSH);
    if (brush_cache.dc) DC_SelectBrush(G32_HDC(brush_cache.dc), hollow);
    if (brush_cache.color != kNoBrushColor) Brush_Delete(&brush_cache.brush);
  }
  brush_cache = BrushCache{};
}

}  // namespace

// ---- Module ----

void Draw_Init() {
  G32_Initialize();
  FontTable_Init();
  pen_cache = PenCache{};
  brush_cache = BrushCache{};
  text_color_cache = TextColorCache{};
}

void Draw_Term() {
  reset_pen();
  reset_brush();
  text_color_cache = TextColorCache{};
  FontTable_Term();
  Draw_FreeEmptyObjBitmap();
  G32_Uninitialize();
}

const DrawCacheStats& Draw_CacheStats() { return stats; }

// ---- Context ----

std::int16_t DrawCtx_ColorDepthOf(unsigned long colors, int num_colors, std::uint32_t is_display,
                                  bool always_color, bool always_black_and_white) {
  std::int16_t bits = 0;
  while (colors > 1) {
    colors >>= 1;
    ++bits;
  }
  if (!is_display) {
    if (bits > 1 || always_color || num_colors > 2) bits = 24;
    if (always_black_and_white) bits = 1;
  }
  return bits;
}

bool OTImg_AlwaysPrintColor() { return Ini_GetBool(Label(401), "AlwaysPrintColor", 0) != 0; }
bool OTImg_AlwaysPrintBW() { return Ini_GetBool(Label(401), "AlwaysPrintBW", 0) != 0; }

std::int16_t DrawCtx_ColorDepth(HDC hdc, std::uint32_t is_display) {
  const bool printer = !is_display;
  return DrawCtx_ColorDepthOf(SysInfo_GetNumColors(hdc), GetDeviceCaps(hdc, NUMCOLORS), is_display,
                              printer && OTImg_AlwaysPrintColor(),
                              printer && OTImg_AlwaysPrintBW());
}

void DrawCtx_Begin(DrawCtx* ctx, G32Device* ref_dc, G32Device* dc, std::uint32_t color,
                   const RECT* band, std::int32_t brightness) {
  *ctx = DrawCtx{};
  ctx->ref_dc = ref_dc;
  ctx->dc = dc;
  ctx->color = color;
  ctx->brightness = brightness;
  HDC ref = G32_HDC(ref_dc);
  SetBkMode(ref, TRANSPARENT);
  // Text is written over box fills: the device drawn on leaves the colour behind the letters too,
  // also when it measures with another device (the screen with the printer's).
  if (dc != nullptr && dc != ref_dc) SetBkMode(G32_HDC(dc), TRANSPARENT);
  ctx->can_fill = (GetDeviceCaps(ref, RASTERCAPS) & RC_BITBLT) != 0;
  const int technology = GetDeviceCaps(ref, TECHNOLOGY);
  if (technology == DT_RASDISPLAY) {
    ctx->is_display = 1;
  } else if (technology == DT_METAFILE) {
    ctx->is_metafile = 1;
    ctx->can_fill = 1;
    if (band) ctx->band = *band;
  }
  if (!ctx->is_metafile) {
    ctx->color_depth = DrawCtx_ColorDepth(ref, ctx->is_display);
    G32_GetWindowExtEx(dc, &ctx->window_ext);
    G32_GetViewportExtEx(dc, &ctx->viewport_ext);
  } else {
    ctx->color_depth = 24;
    ctx->window_ext = {1, 1};
    ctx->viewport_ext = {1, 1};
  }
  if (ctx->is_metafile || measures_off_full_size(ref_dc)) {
    // Text is laid out in the units of the screen at 100 %, where the charts size their boxes.
    // Measured at another scale (a zoom, a printer, a recording) fonts round to other pixel
    // sizes, lines come out taller or wider, and the boxes cut their last lines or every line.
    ctx->screen_ref_dc = DC32_Get(nullptr);
    map_at_full_size(ctx->screen_ref_dc);
    ctx->ref_dc = ctx->screen_ref_dc;
  }
}

void DrawCtx_End(DrawCtx* ctx) {
  reset_pen();
  reset_brush();
  text_color_cache = TextColorCache{};
  FontTable_ForgetSelections(nullptr);
  // The devices go back to their default font, so that none holds a font of the pool.
  G32Font* system = Font32_Stock(DEVICE_DEFAULT_FONT);
  if (ctx->ref_dc) DC32_SelectFont(ctx->ref_dc, system);
  if (ctx->dc && ctx->dc != ctx->ref_dc) DC32_SelectFont(ctx->dc, system);
  if (ctx->screen_ref_dc) DC32_Release(&ctx->screen_ref_dc, nullptr);
}

// ---- Pens, brushes and colours ----

void Draw_SelectPen(G32Device* dc, int style, std::int32_t width, COLORREF color) {
  if (pen_cache.pen && pen_cache.dc == dc && pen_cache.style == style && pen_cache.width == width &&
      pen_cache.color == color) {
    return;
  }
  G32Pen* pen = Pen32_Create(style, width, color);
  ++stats.pens_created;
  DC32_SelectPen(dc, pen);
  if (pen_cache.pen) {
    // The old pen may be selected into another device: that one gets the stock pen first.
    if (pen_cache.dc != dc && pen_cache.dc) DC32_SelectPen(pen_cache.dc, Pen32_Stock(BLACK_PEN));
    Pen32_Delete(&pen_cache.pen);
  }
  pen_cache = PenCache{dc, style, width, color, pen};
}

HBRUSH Draw_SelectBrush(G32Device* dc, COLORREF color) {
  if (brush_cache.brush && brush_cache.dc == dc && brush_cache.color == color) {
    return brush_cache.brush;
  }
  HBRUSH brush = nullptr;
  if (color == kNoBrushColor) {
    brush = Brush_Stock(HOLLOW_BRUSH);
  } else {
    brush = Brush_CreateSolid(color);
    ++stats.brushes_created;
  }
  DC_SelectBrush(G32_HDC(dc), brush);
  if (brush_cache.brush) {
    if (brush_cache.dc != dc && brush_cache.dc) {
      DC_SelectBrush(G32_HDC(brush_cache.dc), Brush_Stock(HOLLOW_BRUSH));
    }
    if (brush_cache.color != kNoBrushColor) Brush_Delete(&brush_cache.brush);
  }
  brush_cache = BrushCache{dc, color, brush};
  return brush;
}

void Draw_SetTextColor(G32Device* dc, COLORREF color) {
  if (text_color_cache.dc == dc && text_color_cache.color == color) return;
  DC_SetTextColor(G32_HDC(dc), color);
  ++stats.text_colors_set;
  text_color_cache = TextColorCache{dc, color};
}

void Draw_FillRect(DrawCtx* ctx, POINT origin, std::int32_t width, std::int32_t height,
                   COLORREF color) {
  if (color == kNoBrushColor || !ctx->color || !ctx->can_fill) return;
  Draw_SelectBrush(ctx->dc, color);
  G32_PatBlt(ctx->dc, origin.x, origin.y, width, height, PATCOPY);
}

void Draw_CountFontCreated() { ++stats.fonts_created; }

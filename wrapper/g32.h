// The 32-bit coordinate drawing layer. Charts and printed pages are laid out in logical
// coordinates far beyond the 16 bits the drawing calls were once limited to; every surface is
// wrapped in a G32Device that does its own window/viewport mapping with overflow-safe arithmetic,
// clamps or cuts what reaches the device to 16 bits, culls and chunks long text, clips lines, and
// maps pen widths and font sizes through small per-object caches. The device context itself stays
// in MM_TEXT: it only ever sees device coordinates.
//
// The layer never raises: a failed allocation or drawing call gives 0 or null. The wrappers of
// dc_wrappers.h (DC32_, Pen32_, Font32_, MetaFile32_) raise the numbered errors.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"

// A pen whose width is logical (flags bit 0) is made at each device width it is selected at; the
// last four device pens are kept.
struct G32Pen {
  std::uint16_t flags;
  int style;
  std::int32_t width;
  std::int32_t reserved;
  COLORREF color;
  HPEN device[4];
  std::int32_t device_width[4];
};

// Likewise for fonts: kept at four (device width, device height) pairs.
struct G32Font {
  std::uint16_t flags;
  LOGFONT lf;
  HFONT device[4];
  SIZE device_size[4];
};

struct G32Device {
  HDC dc;
  std::int32_t window_org_x, window_org_y;
  std::int32_t window_ext_x, window_ext_y;
  std::int32_t viewport_org_x, viewport_org_y;
  std::int32_t viewport_ext_x, viewport_ext_y;
  // The largest distances converted with integer arithmetic: 2147483647 / the extent.
  std::int32_t dtol_limit_x, dtol_limit_y;  // device to logical (window extent)
  std::int32_t ltod_limit_x, ltod_limit_y;  // logical to device (viewport extent)
  RECT clip;                                // device units
  std::int32_t locked;                      // 1 for a metafile surface
  std::int32_t map_mode;                    // stored and returned only
  std::int32_t current_x, current_y;        // logical, with the global offset
  std::int32_t text_chunk;                  // most characters in one text call
  std::int32_t text_height;                 // of the selected font, device units
  std::int32_t save_id;
  UINT text_align;
  G32Font* previous_font;
  G32Pen* previous_pen;
  G32Device* saved;
};

// ---- Conversions ----

int G32_LPtoDP32(G32Device* device, POINT* points, int count, int clamp);
int G32_LPtoDP(G32Device* device, POINT* points, int count);
int G32_DPtoLP(G32Device* device, POINT* points, int count);
std::int32_t G32_DeviceWid(G32Device* device, std::int32_t size);
std::int32_t G32_DeviceHgt(G32Device* device, std::int32_t size);
std::int32_t G32_LogicalWid(G32Device* device, std::int32_t size);
std::int32_t G32_LogicalHgt(G32Device* device, std::int32_t size);

// ---- Mapping state ----
// Extents of 0 are refused (0). On a locked (metafile) surface the extent and viewport calls do
// nothing and return 0 (null).

int G32_SetWindowOrgEx(G32Device* device, int x, int y, POINT* old);
int G32_GetWindowOrgEx(G32Device* device, POINT* org);
int G32_OffsetWindowOrgEx(G32Device* device, int dx, int dy, POINT* old);
int G32_SetWindowExtEx(G32Device* device, int x, int y, SIZE* old);
int G32_GetWindowExtEx(G32Device* device, SIZE* ext);
int G32_SetViewportExtEx(G32Device* device, int x, int y, SIZE* old);
int G32_GetViewportExtEx(G32Device* device, SIZE* ext);
int G32_SetViewportOrgEx(G32Device* device, int x, int y, POINT* old);
POINT* G32_GetViewportOrgEx(G32Device* device, POINT* org);
int G32_SetMapMode(G32Device* device, int mode);
// The largest extent in hundredths of an inch (limited to 2147483647).
int G32_GetMax100thInches(G32Device* device, SIZE* size);

// ---- Surface records ----

G32Device* G32_AllocateDC(HDC dc);
void G32_FreeDC(G32Device* device);
HDC G32_HDC(G32Device* device);
HGDIOBJ G32_SelectBitmap(G32Device* device, HBITMAP bitmap);
int G32_SaveDC(G32Device* device);
int G32_RestoreDC(G32Device* device, int id);
G32Device* G32_CreateMetaFile(LPCSTR file);
HMETAFILE G32_CloseMetaFile(G32Device* device);
void G32_SetMetaFileSize(G32Device* device, std::int32_t cx, std::int32_t cy);
void G32_Initialize();
void G32_Uninitialize();

// ---- Clip box ----

void G32_SetClipBox(G32Device* device, const RECT* rect);
void G32_IntersectClipRect(G32Device* device, int left, int top, int right, int bottom);
void G32_ExcludeClipRect(G32Device* device, int left, int top, int right, int bottom);
int G32_GetClipBox(G32Device* device, RECT* rect);

// ---- Pens and fonts ----

G32Pen* G32_CreatePen(int style, std::int32_t width, COLORREF color);
void G32_DeletePen(G32Pen* pen);
G32Font* G32_CreateFontIndirect(const LOGFONT* font);
void G32_DeleteFont(G32Font* font);
G32Pen* G32_SelectPen(G32Device* device, G32Pen* pen);
G32Font* G32_SelectFont(G32Device* device, G32Font* font);
// BLACK_PEN, NULL_PEN or WHITE_PEN; null for anything else.
G32Pen* G32_GetStockPen(int type);
// The shared record of a stock font (OEM_FIXED_FONT ... SYSTEM_FIXED_FONT, not DEFAULT_PALETTE);
// null for other types.
G32Font* G32_GetStockFont(int type);

// ---- Text ----

int G32_ExtTextOut(G32Device* device, std::int32_t x, std::int32_t y, UINT options, RECT* rect,
                   LPCSTR text, int length, const int* spacing);
int G32_GetTextExtentPoint(G32Device* device, LPCSTR text, int length, SIZE* size);
int G32_GetCharWidth(G32Device* device, UINT first, UINT last, int* widths);
// The widths of every prefix of a text in one pass (dx[i]: the first i + 1 characters, logical
// units, each equal to G32_GetTextExtentPoint of that prefix) and how many leading characters
// fit max_extent. dx and fit may be null.
int G32_GetTextExtentExPoint(G32Device* device, LPCSTR text, int length, std::int32_t max_extent,
                             int* fit, int* dx, SIZE* size);
// The same prefixes in device units (device_dx[i]: the first i + 1 characters, before the
// mapping): G32_LogicalWid(device, device_dx[i]) is G32_GetTextExtentExPoint's dx[i]. For a
// caller that needs only a few of them, such as a line breaker: each conversion is a division.
int G32_GetTextDeviceExtents(G32Device* device, LPCSTR text, int length, std::int32_t* device_dx,
                             SIZE* size);
// The same prefixes unrounded from one pass (sums[i]: the first i + 1 characters; the
// device_dx[i] above is it rounded half up while it lies in 0..2^31-1), so that a line breaker
// finds the prefixes of any run of the text from them. 0, measuring nothing, where the surface
// cannot give them (other than one unit to the pixel, justification set) or the text takes more
// than one text call.
int G32_GetTextDeviceSums(G32Device* device, LPCSTR text, int length, double* sums, SIZE* size);
// The character extra of the context (logical units of its surface; 0 unless set).
int G32_GetTextCharacterExtra(G32Device* device);
int G32_GetTextMetrics(G32Device* device, TEXTMETRIC* metrics);
UINT G32_SetTextAlign(G32Device* device, UINT flags);
int G32_SetTextJustification(G32Device* device, std::int32_t extra, int count);

// ---- Drawing ----

int G32_MoveToEx(G32Device* device, std::int32_t x, std::int32_t y, POINT* old);
int G32_LineTo(G32Device* device, std::int32_t x, std::int32_t y);
int G32_Polyline(G32Device* device, const POINT* points, int count);
int G32_Polygon(G32Device* device, const POINT* points, int count);
int G32_Rectangle(G32Device* device, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom);
int G32_RoundRect(G32Device* device, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom, std::int32_t ellipse_width, std::int32_t ellipse_height);
int G32_FillRect(G32Device* device, const RECT* rect, HBRUSH brush);
int G32_PatBlt(G32Device* device, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, DWORD rop);
int G32_InvertRect(G32Device* device, const RECT* rect);
int G32_SetDIBitsToDevice(G32Device* device, std::int32_t x, std::int32_t y, DWORD width,
                          DWORD height, int source_x, int source_y, UINT start, UINT lines,
                          const void* bits, const BITMAPINFO* info, UINT usage);
int G32_StretchBlt(G32Device* device, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, G32Device* source, std::int32_t source_x,
                   std::int32_t source_y, std::int32_t source_width, std::int32_t source_height,
                   DWORD rop);
int G32_StretchDIBits(G32Device* device, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, int source_x, int source_y, int source_width,
                      int source_height, const void* bits, const BITMAPINFO* info, UINT usage,
                      DWORD rop);
// Angles in radians, counter-clockwise from the positive x axis; radii logical.
int G32_ArcSegment(G32Device* device, double radius, double start, double end);
int G32_FilledArc(G32Device* device, double inner, double outer, double start, double end,
                  G32Pen* pen, HBRUSH brush, HBRUSH shadow, double inset, int style);
int G32_InvertFilledArc(G32Device* device, double first_radius, double second_radius, double start,
                        double end);

// Rectangles of four signed 32-bit values.
int G32_SetRect(RECT* rect, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom);
int G32_SetRectEmpty(RECT* rect);
int G32_PtInRect(const RECT* rect, POINT point);
int G32_InflateRect(RECT* rect, std::int32_t dx, std::int32_t dy);
int G32_UnionRect(RECT* out, const RECT* a, const RECT* b);

// The process-wide offset added to text positions, moves, line ends and arc points.
void G32_SetOffset(G32Device* device, double x, double y);
void G32_ClearOffset();

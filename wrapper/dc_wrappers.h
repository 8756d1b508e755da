// The wrapper's calls for device contexts, regions, icons, fonts, pens, palettes and metafiles.
//
// Acquire with retry: a call that fails raises its numbered error as retryable; the user's Retry
// repeats the call, Cancel unwinds to the innermost error frame. These return only valid handles.
// Release through a variable: given the address of the caller's handle variable, they release a
// held handle and clear the variable; a null variable is left alone. Forwarders make the system
// call with the same arguments and raise nothing.
#pragma once

#include "platform/win/gdi_types.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"

constexpr ErrorCode kErrMetaFileCreate = 123;
constexpr ErrorCode kErrMetaFileClose = 124;
constexpr ErrorCode kErrMetaFileDelete = 125;
constexpr ErrorCode kErrDCGet = 413;
constexpr ErrorCode kErrDCCreateCompatible = 414;
constexpr ErrorCode kErrDCBeginPaint = 415;
constexpr ErrorCode kErrDCSave = 416;
constexpr ErrorCode kErrDCRestore = 417;
constexpr ErrorCode kErrPenCreate = 421;
constexpr ErrorCode kErrPenStock = 422;
constexpr ErrorCode kErrFontCreate = 423;
constexpr ErrorCode kErrFontStock = 424;
constexpr ErrorCode kErrPaletteEntries = 443;
constexpr ErrorCode kErrPaletteCreate = 450;

// ---- Device contexts ----

HDC DC_Get(HWND window);
G32Device* DC32_Get(HWND window);
int DC_Release(HDC* dc, HWND window);
G32Device** DC32_Release(G32Device** device, HWND window);
HDC DC_CreateCompatible(HDC dc);
G32Device* DC32_CreateCompatible(G32Device* device);
// One attempt; null on failure.
G32Device* DC32_CreateCompatibleOnce(G32Device* device);
// With the source's mapping, limits, lock, map mode, text alignment, chunk and height and clip box.
G32Device* DC32_CreateCompatibleClone(G32Device* device);
HDC* DC_Delete(HDC* dc);
G32Device** DC32_Delete(G32Device** device);
HDC DC_BeginPaint(HWND window, PAINTSTRUCT* paint);
// Null when the record cannot be had.
G32Device* DC32_BeginPaint(HWND window, PAINTSTRUCT* paint);
HDC* DC_EndPaint(HDC* dc, HWND window, const PAINTSTRUCT* paint);
BOOL DC32_EndPaint(G32Device** device, HWND window, const PAINTSTRUCT* paint);
int DC_Save(HDC dc);
// A failing restore raises 417 (retryable) once, when the system reports a memory shortage.
BOOL DC_Restore(HDC dc, int saved);
// A failing output raises 406 (retryable) once, when the system reports a memory shortage.
int DC32_ExtTextOut(G32Device* device, std::int32_t x, std::int32_t y, UINT options, RECT* rect,
                    LPCSTR text, int length, const int* spacing);
G32Pen* DC32_SelectPen(G32Device* device, G32Pen* pen);
G32Font* DC32_SelectFont(G32Device* device, G32Font* font);
HDC DC_Create(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode);
HDC IC_Create(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode);
HDC DC_Reset(HDC dc, const DEVMODE* mode);
BOOL DC_MoveTo(HDC dc, int x, int y);

// Forwarders.
UINT DC_SetTextAlign(HDC dc, UINT align);
HGDIOBJ DC_SelectObject(HDC dc, HGDIOBJ object);
HBRUSH DC_SelectBrush(HDC dc, HBRUSH brush);
HPEN DC_SelectPen(HDC dc, HPEN pen);
HBITMAP DC_SelectBitmap(HDC dc, HBITMAP bitmap);
HFONT DC_SelectFont(HDC dc, HFONT font);
int DC_SelectRegion(HDC dc, HRGN region);
HPALETTE DC_SelectPalette(HDC dc, HPALETTE palette, BOOL background);
BOOL DC_Polygon(HDC dc, const POINT* points, int count);
int DC_AbortDoc(HDC dc);
int DC_StartDoc(HDC dc, const DOCINFO* doc);
int DC_EndDoc(HDC dc);
int DC_StartPage(HDC dc);
int DC_EndPage(HDC dc);
int DC_Escape(HDC dc, int escape, int in_size, LPCSTR in, void* out);
int DC_SetAbortProc(HDC dc, ABORTPROC proc);
int DC_IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int DC_ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
UINT DC_RealizePalette(HDC dc);
BOOL DC_RectVisible(HDC dc, const RECT* rect);
BOOL DC_DeleteObject(HGDIOBJ object);
BOOL DC_DeleteRegion(HRGN region);
int DC_SetMapMode(HDC dc, int mode);
int DC_GetMapMode(HDC dc);
BOOL DC_SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
BOOL DC_GetWindowExtEx(HDC dc, SIZE* ext);
BOOL DC_SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL DC_GetWindowOrgEx(HDC dc, POINT* org);
BOOL DC_SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
BOOL DC_GetViewportExtEx(HDC dc, SIZE* ext);
BOOL DC_SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL DC_GetViewportOrgEx(HDC dc, POINT* org);
int DC_SetStretchBltMode(HDC dc, int mode);
BOOL DC_StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x,
                   int source_y, int source_width, int source_height, DWORD rop);
COLORREF DC_SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF DC_GetPixel(HDC dc, int x, int y);
int DC_GetClipBox(HDC dc, RECT* box);
BOOL DC_DPtoLP(HDC dc, POINT* points, int count);
BOOL DC_LPtoDP(HDC dc, POINT* points, int count);
HGDIOBJ DC_GetStockObject(int index);
COLORREF DC_SetBkColor(HDC dc, COLORREF color);
COLORREF DC_GetBkColor(HDC dc);
int DC_SetBkMode(HDC dc, int mode);
int DC_SetROP2(HDC dc, int mode);
COLORREF DC_SetTextColor(HDC dc, COLORREF color);
BOOL DC_GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
int DC_FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int DC_DrawText(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);
BOOL DC_PaintRgn(HDC dc, HRGN region);
int DC_Capabilities(HDC dc, int index);
BOOL DC_TextOut(HDC dc, int x, int y, LPCSTR text, int length);
BOOL DC_ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                   const int* spacing);
BOOL DC_GetTextExtentPoint(HDC dc, LPCSTR text, int length, SIZE* size);
BOOL DC_Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL DC_MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL DC_LineTo(HDC dc, int x, int y);
BOOL DC_Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL DC_RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipse_width,
                  int ellipse_height);
BOOL DC_BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x,
               int source_y, DWORD rop);
BOOL DC_PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL DC_DrawFocusRect(HDC dc, const RECT* rect);
int DC_FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
int DC_EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data);
HBITMAP DC_CreateCompatibleBitmap(HDC dc, int width, int height);

// Text clipped to a rectangle's width with "..." at the end: only when options is exactly
// ETO_CLIPPED and the text is wider than the rectangle, it is shortened one character at a time
// until it fits followed by "...", cut back to a blank when only one or two letters of a word
// would remain, and never below "..." alone. Texts of any length are taken (length 0: up to the
// terminator).
BOOL DC_ExtTextOutClipWithEllipsis(HDC dc, int x, int y, UINT options, const RECT* rect,
                                   LPCSTR text, int length, const int* spacing);

// ---- Regions and icons ----

HRGN Rgn_CreateRect(int left, int top, int right, int bottom);
int Rgn_Combine(HRGN dest, HRGN a, HRGN b, int mode);
BOOL Rgn_PointIn(HRGN region, int x, int y);
HICON Icon_Load(HINSTANCE module, LPCSTR name);
BOOL Icon_Destroy(HICON icon);

// ---- Fonts ----

HFONT Font_Create(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face);
HFONT Font_CreateIndirect(const LOGFONT* font);
G32Font* Font32_CreateIndirect(const LOGFONT* font);
HFONT* Font_Delete(HFONT* font);
G32Font** Font32_Delete(G32Font** font);
HFONT Font_Stock(int index);
// OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT or
// SYSTEM_FIXED_FONT; any other type fails every time.
G32Font* Font32_Stock(int index);
int Font_Object(HFONT font, LOGFONT* out);
int Font_EnumFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data);

// ---- Pens and palettes ----

HPEN Pen_Create(int style, int width, COLORREF color);
G32Pen* Pen32_Create(int style, std::int32_t width, COLORREF color);
HPEN* Pen_Delete(HPEN* pen);
G32Pen** Pen32_Delete(G32Pen** pen);
G32Pen* Pen32_Stock(int index);
HPALETTE Palette_Create(const LOGPALETTE* palette);
HPALETTE* Palette_Delete(HPALETTE* palette);
// Raises 443 (not retryable) when the palette has more entries than count.
UINT Palette_GetEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT Palette_Realize(HDC dc);
BOOL Palette_Unrealize(HPALETTE palette);

// ---- Metafiles ----

HDC MetaFile_Create(LPCSTR file);
G32Device* MetaFile32_Create(LPCSTR file);
HMETAFILE MetaFile_Close(HDC dc);
HMETAFILE MetaFile32_Close(G32Device* device);
// Clears the variable first; a failing delete goes to ErrorCheck(125, not retryable).
HMETAFILE* MetaFile_Delete(HMETAFILE* metafile);
// Mapping mode MM_ANISOTROPIC and the size in hundredths of a millimetre.
METAFILEPICT* MetaFile_SetPict(METAFILEPICT* picture, std::int32_t width, std::int32_t height,
                               int dpi_x, int dpi_y, HMETAFILE metafile);
BOOL MetaFile_Enum(HDC dc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data);
BOOL MetaFile_Play(HDC dc, HMETAFILE metafile);
BOOL MetaFile_PlayRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects);
HMETAFILE MetaFile_SetBitsEx(UINT size, const BYTE* bytes);
UINT MetaFile_GetBitsEx(HMETAFILE metafile, UINT size, void* buffer);

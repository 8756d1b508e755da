// Device contexts: making and ending them, their saved states, their drawing state (colours,
// modes), their mapping from logical to device units, and what the device can do.
#pragma once

#include "platform/win/gdi_types.h"

// Contexts of windows. The window system answers these; until a window exists only the screen
// (a null window) has a context.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// A memory context compatible with dc (the screen for null), holding a 1x1 monochrome bitmap
// until a bitmap is selected.
HDC CreateCompatibleDC(HDC dc);
// "DISPLAY" gives a screen context; any other driver a printer context that writes a PDF file
// (see printer.h). mode may be null.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode);
// An information context: measures like CreateDC's but draws nothing.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode);
HDC ResetDC(HDC dc, const DEVMODE* mode);
BOOL DeleteDC(HDC dc);

// SaveDC returns the new depth (the id to restore), 0 on failure. RestoreDC takes that id, or a
// negative count back from the newest (-1: the newest); the states above it are dropped.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);

int GetDeviceCaps(HDC dc, int index);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC dc, POINT* org);

// Mapping. Extents apply in MM_ISOTROPIC and MM_ANISOTROPIC only (elsewhere the calls succeed and
// change nothing); MM_ISOTROPIC keeps one unit equally long on both axes by shrinking the
// viewport extent of the longer axis. An extent of 0 is refused.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* org);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
BOOL GetWindowExtEx(HDC dc, SIZE* ext);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* org);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
BOOL GetViewportExtEx(HDC dc, SIZE* ext);
// Converted in place, each coordinate rounded to the nearest unit (halves away from zero).
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// The logical position where the next LineTo starts.
BOOL GetCurrentPositionEx(HDC dc, POINT* position);

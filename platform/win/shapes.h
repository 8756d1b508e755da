// Lines, figures, fills and pixels. Coordinates are logical. Lines leave out their end point;
// figures take their bounding rectangle from left, top up to but not including right, bottom; the
// selected pen draws outlines and the selected brush fills, both mixed with the destination by the
// SetROP2 mode.
#pragma once

#include "platform/win/gdi_types.h"

BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipse_width,
               int ellipse_height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Arcs run counter-clockwise from the radial through (x3, y3) to the radial through (x4, y4).
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);

// Fills with a brush (no outline; COLOR_* + 1 values stand for system colour brushes).
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Inverts the pixels of the rectangle; twice restores them.
BOOL InvertRect(HDC dc, const RECT* rect);
// The dotted frame of keyboard focus, drawn by inverting: twice removes it.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the clip area.
COLORREF GetPixel(HDC dc, int x, int y);

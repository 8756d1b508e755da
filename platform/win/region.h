// Regions (sets of pixels in device coordinates) and the clip region of a context.
#pragma once

#include "platform/win/gdi_types.h"

// The rectangle's pixels from left, top up to but not including right, bottom; corners in
// either order.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipse_width,
                        int ellipse_height);
// The pixels whose centres lie inside the polygon, by ALTERNATE (even-odd) or WINDING rule.
HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// dest = a op b (b is not read for RGN_COPY); dest may be a or b. Returns the complexity of the
// result (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
int GetRgnBox(HRGN region, RECT* box);

// Painting regions given in logical units of dc.
BOOL PaintRgn(HDC dc, HRGN region);  // with the selected brush
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN region);

// The clip region, in device coordinates. SelectClipRgn copies the region (null removes the
// clip); the rectangle calls take logical coordinates. Results are the new clip's complexity.
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
// The smallest rectangle around the visible and clipped area, in logical units.
int GetClipBox(HDC dc, RECT* box);
// 1 and a copy of the clip region in region (which must exist), 0 when there is none, -1 on error.
int GetClipRgn(HDC dc, HRGN region);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

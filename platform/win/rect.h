// Rectangle and point arithmetic. A rectangle holds the points from left, top up to but not
// including right, bottom; it is empty when right <= left or bottom <= top.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* dest, const RECT* source);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
// The overlap of a and b; an empty result is 0, 0, 0, 0 and answers FALSE.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
// The smallest rectangle around both (empty rectangles are left out).
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
// a less b when b covers a whole side of a; otherwise a itself.
BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b);

// Pens and brushes.
#pragma once

#include "platform/win/gdi_types.h"

// A width of 0 draws one device pixel wide whatever the mapping; wider pens scale with the
// mapping, have round ends and joins, and draw solid whatever their style. PS_INSIDEFRAME keeps
// the line of a closed figure inside its bounding rectangle.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
// How many pixels along a line a one-pixel pen of the style draws before its dashes repeat (0 for
// a solid pen). The pattern starts at a line's first pixel, so a line begun a whole number of
// these further back shows its dots in the same places.
int pen_style_period(int style);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The brush copies the bitmap's pixels (tiled from the brush origin); a monochrome bitmap takes
// the text colour for its black and the background colour for its white pixels.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

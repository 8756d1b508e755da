// Pens and brushes.
#pragma once

#include "platform/win/gdi_types.h"

// A width of 0 draws one device pixel wide whatever the mapping; wider pens scale with the
// mapping, have round ends and joins, and draw solid whatever their style. PS_INSIDEFRAME keeps
// the line of a closed figure inside its bounding rectangle.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The brush copies the bitmap's pixels (tiled from the brush origin); a monochrome bitmap takes
// the text colour for its black and the background colour for its white pixels.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// Logical palettes. The display has true colour, so realising maps nothing: palettes serve as
// colour lists (PALETTEINDEX colours and DIB_PAL_COLORS tables read them).
#pragma once

#include "platform/win/gdi_types.h"

// Version 0x300 and 1 to 1024 entries.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Returns the palette selected before (null on failure).
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// The number of entries of the selected palette, GDI_ERROR on failure.
UINT RealizePalette(HDC dc);
// With null entries, the palette's size; otherwise the entries copied (at most count).
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
BOOL UnrealizeObject(HGDIOBJ object);

// Device-dependent bitmaps: colour (the display's 32 bits a pixel) or monochrome, and the blits
// between contexts.
#pragma once

#include "platform/win/gdi_types.h"

// planes x bits 1 makes a monochrome bitmap, anything else a colour one. bits, when given, are
// rows of the bitmap's own layout (see GetBitmapBits).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// A bitmap of dc's format: monochrome when dc is a memory context holding a monochrome bitmap,
// colour otherwise. A size of 0 gives the 1x1 monochrome stock bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Rows top-down, each padded to 16 bits: 1 bit a pixel (1 white, most significant bit first) for
// monochrome bitmaps, 4 bytes a pixel (blue, green, red, 0) for colour ones. Returns the bytes
// copied (at most count).
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);

// Blits: the destination, source and pattern (the destination's brush) mixed by the ternary
// raster operation. Coordinates are logical in each context. A monochrome source takes the
// destination's text colour for black and its background colour for white; a colour source
// copied to a monochrome destination gives white where it has the source's background colour.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y,
            DWORD rop);
// Shrinking combines the source pixels that fall on one destination pixel by the stretch mode
// (BLACKONWHITE keeps black, WHITEONBLACK keeps white); otherwise the nearest pixel is taken.
// Negative sizes mirror.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x,
                int source_y, int source_width, int source_height, DWORD rop);
// The destination and the selected brush only (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS...).
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

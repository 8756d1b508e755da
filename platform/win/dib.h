// Device-independent bitmaps: a BITMAPINFO header (40 bytes or longer), its colour table, and
// rows of 1, 4, 8, 16, 24 or 32 bits a pixel, each padded to 32 bits, bottom-up unless the
// height is negative. Uncompressed (BI_RGB) and bit-field (BI_BITFIELDS) DIBs are read;
// run-length compressed ones are refused.
#pragma once

#include <cstddef>

#include "platform/win/gdi_types.h"

// A bitmap compatible with dc (see CreateCompatibleBitmap) of the header's size, filled from
// bits when init holds CBM_INIT.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// Reads scan lines start .. start + lines - 1 (counted from the bottom for a bottom-up header)
// of a bitmap in the header's format. With a bit count of 0 only the header is filled; with null
// bits the header, size and colour table are. Returns the lines copied (the bitmap's height when
// no bits were asked for), 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
// Copies a DIB's rectangle (x_src, y_src counted from the DIB's lower left corner for a bottom-up
// DIB) unscaled to dc; bits hold only scan lines start .. start + lines - 1. Returns the lines
// set.
int SetDIBitsToDevice(HDC dc, int x_dest, int y_dest, DWORD width, DWORD height, int x_src,
                      int y_src, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage);
// Stretches a DIB's rectangle into dc's rectangle by rop; returns the source lines, or
// GDI_ERROR (as an int, -1) on failure.
int StretchDIBits(HDC dc, int x_dest, int y_dest, int dest_width, int dest_height, int x_src,
                  int y_src, int src_width, int src_height, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop);

// Bytes of a packed DIB (header, masks, colour table and every row), 0 when the header is not
// one the layer reads: what a reader checks a DIB's buffer against before using it.
std::size_t dib_packed_size(const BITMAPINFO* info, UINT usage);
// Where the pixel rows of a packed DIB begin (null when the header is not one the layer reads).
const void* dib_packed_bits(const BITMAPINFO* info, UINT usage);

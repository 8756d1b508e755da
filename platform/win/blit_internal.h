// Private to the drawing layer: the one blit every bitmap, DIB and icon call comes down to.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/dc_internal.h"

// Source pixels in their own pixel space (0x00RRGGBB words).
struct BlitSource {
  const std::uint32_t* data = nullptr;
  int stride = 0;  // in pixels
  int width = 0;
  int height = 0;
  bool mono = false;  // black and white, coloured by the destination's text/background
  std::uint32_t background = 0xFFFFFF;  // the source context's background, for colour-to-mono
  std::vector<std::uint32_t> owned;     // when the pixels were decoded for the blit
};

// Mixes the source rectangle [sx, sx + sw) x [sy, sy + sh) (pixel space; negative sizes mirror)
// into the device rectangle at (x, y) of size (w, h) (negative sizes mirror) by rop. source may
// be null for operations without a source.
BOOL blit(HDC dest, int x, int y, int w, int h, const BlitSource* source, int sx, int sy, int sw,
          int sh, DWORD rop);
// The pixels a context can be read from (none for printers, metafiles and information contexts:
// an empty source reads white).
BlitSource blit_source_of(HDC dc);

// Bytes of a DIB's header, bit masks and colour table (0 when the header is not one the layer
// reads), and of one of its rows.
std::size_t dib_info_size(const BITMAPINFO* info, UINT usage);
std::size_t dib_row_size(const BITMAPINFO* info);
// The pixels of a context's device rectangle as a packed top-down 32-bit DIB (a monochrome
// source coloured by `colours`' text and background colours).
std::vector<std::uint8_t> dib_capture(HDC source, int x, int y, int width, int height, HDC colours);

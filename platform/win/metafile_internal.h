// Private to the drawing layer: what the drawing calls tell a metafile context so that it
// records them. Each call that changes state or draws checks `dc->meta` and records its logical
// arguments; the metafile plays them back through the same public calls.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/win/dc_internal.h"

// Function numbers of the records. Stored in metafile bytes: never reuse or renumber.
enum class MetaFn : WORD {
  kEnd = 0,
  kSaveDC = 1,
  kRestoreDC = 2,
  kSetMapMode = 3,
  kSetWindowOrg = 4,
  kSetWindowExt = 5,
  kSetViewportOrg = 6,
  kSetViewportExt = 7,
  kOffsetWindowOrg = 8,
  kOffsetViewportOrg = 9,
  kSetTextColor = 10,
  kSetBkColor = 11,
  kSetBkMode = 12,
  kSetROP2 = 13,
  kSetStretchBltMode = 14,
  kSetPolyFillMode = 15,
  kSetTextAlign = 16,
  kSetTextJustification = 17,
  kSetTextCharacterExtra = 18,
  kSetBrushOrg = 19,
  kMoveTo = 20,
  kLineTo = 21,
  kPolyline = 22,
  kPolygon = 23,
  kPolyPolygon = 24,
  kRectangle = 25,
  kRoundRect = 26,
  kEllipse = 27,
  kArc = 28,
  kPie = 29,
  kChord = 30,
  kSetPixel = 31,
  kExtTextOut = 32,  // x, y, options, rect flag and rect, dx flag, count, code points, dx
  kDrawText = 33,    // rect, format, count, code points
  kFillRect = 34,    // rect, brush object
  kFrameRect = 35,
  kInvertRect = 36,
  kDrawFocusRect = 37,
  kPatBlt = 38,
  kStretchDib = 39,      // dest x, y, w, h, source x, y, w, h, usage, rop, packed DIB
  kSetDibToDevice = 40,  // x, y, w, h, source x, y, start, lines, usage, packed DIB
  kIntersectClipRect = 41,
  kExcludeClipRect = 42,
  kSelectClipRgn = 43,  // mode, rectangle count (-1: no region), rectangles
  kOffsetClipRgn = 44,
  kSelectObject = 45,
  kDeleteObject = 46,
  kCreatePen = 47,      // object index, style, width, colour
  kCreateBrush = 48,    // object index, style, colour, hatch, pattern (w, h, mono, pixels)
  kCreateFont = 49,     // object index, LOGFONT
  kCreatePalette = 50,  // object index, count, entries
  kSelectPalette = 51,
  kRealizePalette = 52,
  kFillRgn = 53,   // brush object, rectangle count, rectangles
  kPaintRgn = 54,  // rectangle count, rectangles
  kInvertRgn = 55,
  kFrameRgn = 56,  // brush object, width, height, rectangle count, rectangles
  kPolyPolyline = 57,
  kLast = kPolyPolyline,
};

// Records fn with 32-bit arguments.
void meta_record(HDC dc, MetaFn fn, std::initializer_list<std::int32_t> args);
// Records fn with leading arguments, then a count and points.
void meta_record_points(HDC dc, MetaFn fn, const std::vector<std::int32_t>& head,
                        const POINT* points, int count);
// Text as code points, after leading arguments; dx (count values) when given.
void meta_record_text(HDC dc, MetaFn fn, const std::vector<std::int32_t>& head,
                      const std::vector<char32_t>& text, const int* dx);
// A region's rectangles after leading arguments (count -1 for no region).
void meta_record_region(HDC dc, MetaFn fn, const std::vector<std::int32_t>& head,
                        const Region* region);
// A packed DIB after leading arguments.
void meta_record_dib(HDC dc, MetaFn fn, const std::vector<std::int32_t>& head,
                     const std::vector<std::uint8_t>& packed_dib);
// The metafile's object index of a drawing object, recording its creation on first use.
std::int32_t meta_object(HDC dc, GdiCommon* object);
// Selecting an object into a metafile context.
void meta_select(HDC dc, GdiCommon* object);

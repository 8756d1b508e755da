// Private to the drawing layer: text drawn on image surfaces from glyph masks kept by the font.
//
// Drawing a line of text through cairo costs far more than its pixels: every run goes through a
// temporary mask and the compositor's set-up, which is most of the time of drawing a chart of
// thousands of boxes. Here each glyph of a font at one size is rasterised once, by cairo itself,
// into an 8-bit coverage mask kept with the font object, and a run is drawn by adding its glyphs'
// masks and blending the sum straight into the destination pixels with the same arithmetic the
// compositor uses, so the pixels come out as cairo would have made them.
//
// Only the plain case takes this path: an RGB image surface at one surface unit a device unit,
// antialiased (colour) text, not rotated. Everything else (metafiles, printers, monochrome
// bitmaps, turned text) is drawn by cairo as before.
#pragma once

#include <cstddef>

#include "platform/win/font_internal.h"

struct GdiFont;
struct GlyphCache;

// The most bytes of glyph masks one font object keeps (over all the sizes it is drawn at).
inline constexpr std::size_t kGlyphCacheBudget = std::size_t{2} << 20;

// Draws the glyphs of run (not its underlines) as text_paint places them: device reference point
// (ref_x, ref_y), run start and baseline relative to it, clipped to the context's clip and, when
// given, to the device rectangle clip. False, having drawn nothing, when the context or font is
// not one this path draws on; the caller then draws through cairo.
bool glyph_cache_draw(HDC dc, const RealFont* font, double ref_x, double ref_y, double start,
                      double baseline, const GlyphRun& run, const RECT* clip);

// Frees the masks a font object holds (its destructor calls this).
void glyph_cache_free(GlyphCache* cache);

// For tests: the bytes of masks a font object holds, and turning the path off (on by default)
// so that the same text can be drawn through cairo to compare.
std::size_t glyph_cache_bytes(const GdiFont* font);
void glyph_cache_enable(bool on);

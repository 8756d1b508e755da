// Private to the drawing layer: painting a run of glyphs, shared by text output and DrawText.
#pragma once

#include <vector>

#include "platform/win/font_internal.h"

// Paints run with its baseline start at (start, baseline) relative to the device reference
// point (ref_x, ref_y), turned by the font's escapement about that point; clip (device) bounds
// it; opaque_cell first fills the text's cell with the background colour; `underlined` lists
// characters to underline (mnemonics).
void text_paint(HDC dc, const RealFont* font, double ref_x, double ref_y, double start,
                double baseline, const GlyphRun& run, const RECT* clip, bool opaque_cell,
                const std::vector<int>& underlined);
// ExtTextOut on decoded text.
BOOL text_out(HDC dc, int x, int y, UINT options, const RECT* rect,
              const std::vector<char32_t>& text, const int* dx);

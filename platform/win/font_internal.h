// Private to the drawing layer: a logical font realised for one context at its mapping, with the
// glyphs and advance widths that text output and measuring share.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/win/dc_internal.h"

struct FontFace;

struct RealFont {
  const FontFace* face = nullptr;
  LOGFONT lf{};      // as selected
  double map_x = 1;  // the mapping it was realised for
  double map_y = 1;
  // Extents of a mapping whose scales are map_x and map_y: the one it was last found for, and
  // the height of a line in its logical units (every measure gives it).
  POINT window_ext{0, 0};
  POINT viewport_ext{0, 0};
  LONG logical_height = 0;
  double ppem = 1;              // device pixels to the em
  double x_scale = 1;           // widening asked for by lfWidth
  double escapement = 0;        // radians, counter-clockwise
  TEXTMETRIC tm{};              // device units
  double underline_offset = 0;  // below the baseline
  double underline_size = 1;
  double strikeout_offset = 0;  // above the baseline
  double strikeout_size = 1;
  cairo_font_face_t* cairo_face = nullptr;
  // Advances (device units, -1 until first asked) and glyphs of the 8-bit code page's characters:
  // measuring short texts is mostly looking these up.
  mutable std::array<double, 256> ansi_advance{};
  mutable std::array<unsigned long, 256> ansi_glyph{};
  // Every one of ansi_advance known (a line breaker's measure then looks them up without
  // testing each): found all at once after the font's first few thousand characters measured
  // that way, so that a font realised for a few texts finds only their characters.
  mutable bool ansi_complete = false;
  mutable int ansi_measured = 0;
  // The same for the first 256 code points, as drawing meets them once decoded.
  mutable std::array<double, 256> low_advance{};
  mutable std::array<unsigned long, 256> low_glyph{};
  // The metrics in logical units as GetTextMetrics last gave them, and the signed scales of the
  // mapping they were converted with: selecting a font asks for them every time.
  mutable TEXTMETRIC logical_tm{};
  mutable bool logical_known = false;
  mutable double logical_scale_x = 0;
  mutable double logical_scale_y = 0;
};

// One run of text ready to draw: glyphs and device advances (spacing and justification included).
struct GlyphRun {
  std::vector<unsigned long> glyphs;
  std::vector<double> advances;
  std::vector<char32_t> chars;
  double width = 0;
};

// The selected font of dc at its current mapping (kept by the context until either changes).
const RealFont* font_realize(HDC dc);
// Unicode of the program's 8-bit code page.
char32_t font_ansi_to_unicode(unsigned char c);
// Glyph and advance (device units) of one character.
void font_glyph(const RealFont* font, char32_t c, unsigned long* glyph, double* advance);
// Glyphs of a text with the context's character spacing and justification, or with explicit
// logical advances (dx) when given.
GlyphRun font_shape(HDC dc, const RealFont* font, const char32_t* text, int length, const int* dx);
// The same into a run whose storage is reused (text output keeps one for every call).
void font_shape_into(HDC dc, const RealFont* font, const char32_t* text, int length, const int* dx,
                     GlyphRun* run);
std::vector<char32_t> font_decode(const char* text, int length);
void font_decode_into(const char* text, int length, std::vector<char32_t>* out);
std::vector<char32_t> font_decode_w(const WCHAR* text, int length);
// Sets cr's font to the realised font (matrix, face and options).
void font_apply(cairo_t* cr, const RealFont* font, bool antialias);

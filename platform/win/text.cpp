/*
 * Places and paints text on a device context. The text output calls decode their characters and
 * hand them to text_out, which shapes them into a glyph run and turns the alignment into offsets
 * from a reference point. DrawText breaks its text into lines and places each one itself. Both end
 * in text_paint, which puts the cell background, the glyphs and the bars on the surface. The
 * setters only change state in the device context, so they must come before the text they are to
 * affect. While dc->meta is set, drawing calls are recorded and then still carried out.
 */
#include "platform/win/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/win/font_internal.h"
#include "platform/win/glyph_cache_internal.h"
#include "platform/win/metafile_internal.h"
#include "platform/win/raster_internal.h"
#include "platform/win/text_internal.h"

namespace {

// Takes the pixel as 0xRRGGBB and scales each byte to cairo's 0 to 1 range: 0xFF8000 gives 1,
// about 0.502 and 0.
void set_rgb(cairo_t* cr, std::uint32_t pixel) {
  cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0,
                       (pixel & 0xFF) / 255.0);
}

// Rectangles that do not meet give an inverted result, not an empty one: 0..10 with 20..30 gives
// left 20 and right 10.
RECT intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

}  // namespace

// The layers go down in a fixed order, background, glyphs, bars, since each covers the one before.
// The unrotated fill and the glyph masks work in absolute device coordinates; the cairo path moves
// its origin to the reference point and then uses start and baseline as they are.
void text_paint(HDC dc, const RealFont* font, double ref_x, double ref_y, double start,
                double baseline, const GlyphRun& run, const RECT* clip, bool opaque_cell,
                const std::vector<int>& underlined) {
  const double ascent = font->tm.tmAscent;
  const bool rotated = font->escapement != 0;
  if (opaque_cell && !rotated) {
    // Left and right are rounded separately, so a run ending at 15.4 and the next one starting
    // there share the edge 15. The bottom is the rounded top plus tmHeight, which keeps the cell's
    // height the same wherever the baseline falls.
    RECT cell{static_cast<LONG>(std::lround(ref_x + start)),
              static_cast<LONG>(std::lround(ref_y + baseline - ascent)),
              static_cast<LONG>(std::lround(ref_x + start + run.width)),
              static_cast<LONG>(std::lround(ref_y + baseline - ascent)) + font->tm.tmHeight};
    if (clip) cell = intersect(cell, *clip);
    draw_fill_rect(dc, cell, paint_for_color(dc_pixel(dc, dc->st.bk_color)), R2_COPYPEN);
  }
  if (run.glyphs.empty()) return;
  // The glyph masks bring no bars, so any bar sends the call on to cairo even when the glyphs are
  // already drawn.
  const bool bars = font->lf.lfUnderline || font->lf.lfStrikeOut || !underlined.empty();
  // Plain text on an image goes from the font's glyph masks; cairo draws the rest, and the bars.
  const bool glyphs_drawn =
      !rotated && glyph_cache_draw(dc, font, ref_x, ref_y, start, baseline, run, clip);
  if (glyphs_drawn && !bars) return;
  cairo_t* cr = dc_cairo(dc);
  if (!cr) return;
  cairo_save(cr);
  // The clip is in device coordinates, so it must be set before the translation and rotation;
  // after them it would move and turn with the text.
  if (clip) {
    cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
    cairo_clip(cr);
  }
  cairo_translate(cr, ref_x, ref_y);
  // The escapement is used as radians. Cairo's positive angles turn clockwise on a surface whose y
  // grows downwards, so the sign is reversed to turn the text counterclockwise.
  if (rotated) cairo_rotate(cr, -font->escapement);
  const bool mono = dc_is_mono(dc);
  if (opaque_cell && rotated) {
    set_rgb(cr, dc_pixel(dc, dc->st.bk_color));
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, start, baseline - ascent, run.width, font->tm.tmHeight);
    cairo_fill(cr);
  }
  set_rgb(cr, dc_pixel(dc, dc->st.text_color));
  if (!glyphs_drawn) {
    font_apply(cr, font, !mono);
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(run.glyphs.size());
    double x = start;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      // Control characters show no glyph but still move the pen, which is how a tab widened by
      // layout_advances becomes a gap.
      if (run.chars[i] >= 0x20) glyphs.push_back({run.glyphs[i], x, baseline});
      x += run.advances[i];
    }
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
  // Underline, strike-out and the underlined mnemonic letters as solid bars.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The bars gather in one path and are filled together at the end. Since y grows downwards, the
  // underline adds its offset to the baseline and the strike-out subtracts it.
  if (font->lf.lfUnderline) {
    cairo_rectangle(cr, start, baseline + font->underline_offset, run.width, font->underline_size);
  }
  if (font->lf.lfStrikeOut) {
    cairo_rectangle(cr, start, baseline - font->strikeout_offset, run.width, font->strikeout_size);
  }
  for (int index : underlined) {
    if (index < 0 || static_cast<std::size_t>(index) >= run.advances.size()) continue;
    double at = start;
    // A mark starts after the advances before it: with advances 7, 5 and 6, index 2 starts 12 past
    // start and is 6 wide.
    for (int i = 0; i < index; ++i) at += run.advances[static_cast<std::size_t>(i)];
    cairo_rectangle(cr, at, baseline + 1, run.advances[static_cast<std::size_t>(index)], 1);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

BOOL text_out(HDC dc, int x, int y, UINT options, const RECT* rect,
              const std::vector<char32_t>& text, const int* dx) {
  if (dc->meta) {
    // A missing rectangle is recorded as zeros, and the flag before it tells this from a real
    // rectangle of zeros.
    const RECT r = rect ? *rect : RECT{0, 0, 0, 0};
    meta_record_text(dc, MetaFn::kExtTextOut,
                     {x, y, static_cast<std::int32_t>(options), rect ? 1 : 0, r.left, r.top,
                      r.right, r.bottom, dx ? 1 : 0},
                     text, dx);
  }
  const RealFont* font = font_realize(dc);
  // One run's storage serves every call: a chart draws thousands of short texts.
  thread_local GlyphRun run;
  font_shape_into(dc, font, text.data(), static_cast<int>(text.size()), dx, &run);
  const UINT align = dc->st.text_align;
  // With TA_UPDATECP the caller's x and y are ignored and the text starts at the current position.
  const POINT logical = (align & TA_UPDATECP) ? dc->st.current : POINT{x, y};
  const POINT ref = dc_lp_to_dp(dc, logical);
  double start = 0;
  // TA_CENTER contains the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit, so the wider value is
  // compared in full first. A run 50 wide starts at -25 centred and at -50 right-aligned.
  if ((align & TA_CENTER) == TA_CENTER) {
    start = -run.width / 2;
  } else if (align & TA_RIGHT) {
    start = -run.width;
  }
  // How far the baseline lies below the reference point: with ascent 12 and descent 3 it is 12 for
  // top alignment, 0 for baseline and -3 for bottom.
  double baseline = font->tm.tmAscent;
  if ((align & TA_BASELINE) == TA_BASELINE) {
    baseline = 0;
  } else if (align & TA_BOTTOM) {
    baseline = -font->tm.tmDescent;
  }
  RECT device_rect{};
  if (rect) device_rect = dc_lrect_to_drect(dc, *rect);
  if ((options & ETO_OPAQUE) && rect) {
    draw_fill_rect(dc, device_rect, paint_for_color(dc_pixel(dc, dc->st.bk_color)), R2_COPYPEN);
  }
  const bool clipped = (options & ETO_CLIPPED) && rect;
  // With ETO_OPAQUE the background is the rectangle filled above, so the text's own cell is not
  // filled as well.
  text_paint(dc, font, ref.x, ref.y, start, baseline, run, clipped ? &device_rect : nullptr,
             dc->st.bk_mode == OPAQUE && !(options & ETO_OPAQUE), {});
  // The current position is logical, so the device width is converted back first. Left-aligned
  // text moves it forward, right-aligned text moves it back, and centred text leaves it in place.
  if (align & TA_UPDATECP) {
    const int moved = std::abs(dc_dx_to_lx(dc, std::round(run.width)));
    if ((align & TA_CENTER) != TA_CENTER) {
      dc->st.current.x += (align & TA_RIGHT) ? -moved : moved;
    }
  }
  return TRUE;
}

// Stores the bits unchecked, as text_out interprets them, and returns the old ones so that a
// caller can restore them.
UINT SetTextAlign(HDC handle, UINT align) {
  HDC dc = dc_lookup(handle);
  if (!dc) return GDI_ERROR;
  meta_record(dc, MetaFn::kSetTextAlign, {static_cast<std::int32_t>(align)});
  const UINT old = dc->st.text_align;
  dc->st.text_align = align;
  return old;
}

UINT GetTextAlign(HDC handle) {
  HDC dc = dc_lookup(handle);
  return dc ? dc->st.text_align : GDI_ERROR;
}

BOOL SetTextJustification(HDC handle, int extra, int breaks) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  meta_record(dc, MetaFn::kSetTextJustification, {extra, breaks});
  // The extra space is converted to device units now, so a later change of mapping does not alter
  // it. A break count of zero or less clears both values.
  dc->st.break_extra = breaks > 0 ? dc_lx_to_dx(dc, extra) : 0;
  dc->st.break_count = breaks > 0 ? breaks : 0;
  return TRUE;
}

int SetTextCharacterExtra(HDC handle, int extra) {
  HDC dc = dc_lookup(handle);
  // The failure value is the lowest int, because 0 and small negative numbers are ordinary
  // spacings.
  if (!dc) return static_cast<int>(0x80000000);
  meta_record(dc, MetaFn::kSetTextCharacterExtra, {extra});
  const int old = dc->st.char_extra;
  // Kept in the caller's units, unlike the justification's extra, which is converted when set.
  dc->st.char_extra = extra;
  return old;
}

int GetTextCharacterExtra(HDC handle) {
  HDC dc = dc_lookup(handle);
  return dc ? dc->st.char_extra : static_cast<int>(0x80000000);
}

BOOL ExtTextOut(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                const int* dx) {
  HDC dc = dc_lookup(handle);
  // Null text is accepted with length 0, so a call can fill an ETO_OPAQUE rectangle without
  // drawing any characters.
  if (!dc || (length > 0 && !text)) return FALSE;
  // Reused by later calls on the same thread, so its contents last only until the next one.
  thread_local std::vector<char32_t> chars;
  font_decode_into(text, static_cast<int>(length), &chars);
  return text_out(dc, x, y, options, rect, chars, dx);
}

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rect, const WCHAR* text,
                 UINT length, const int* dx) {
  HDC dc = dc_lookup(handle);
  if (!dc || (length > 0 && !text)) return FALSE;
  return text_out(dc, x, y, options, rect, font_decode_w(text, static_cast<int>(length)), dx);
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  // Without this check the cast would turn -1 into 4294967295 characters.
  if (length < 0) return FALSE;
  return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

// ---- DrawText ----

namespace {

// One output line as indexes into DrawText's characters after the prefixes are removed, not into
// the caller's bytes. The width is in device units with tabs expanded.
struct Line {
  std::size_t begin;
  std::size_t end;  // past the last character shown
  double width;
};

// Advances of the text laid out from x = 0, tabs expanded to their stops.
std::vector<double> layout_advances(const GlyphRun& run, std::size_t begin, std::size_t end,
                                    double tab_stop) {
  std::vector<double> adv;
  double x = 0;
  for (std::size_t i = begin; i < end; ++i) {
    double a = run.advances[i];
    // A tab goes to the next stop strictly past x: with stops every 40, it advances 30 from x = 50
    // and a full 40 from x = 80. With tab_stop 0 it keeps its shaped advance.
    if (run.chars[i] == '\t' && tab_stop > 0) a = (std::floor(x / tab_stop) + 1) * tab_stop - x;
    adv.push_back(a);
    x += a;
  }
  return adv;
}

// Measured afresh from begin each time, because a tab's width depends on where it falls in the
// line.
double width_of(const GlyphRun& run, std::size_t begin, std::size_t end, double tab_stop) {
  double w = 0;
  for (double a : layout_advances(run, begin, end, tab_stop)) w += a;
  return w;
}

bool is_space(char32_t c) { return c == ' ' || c == '\t'; }

// Splits one paragraph [begin, end) into lines no wider than `limit` (a word wider than the
// limit stands alone on its line).
void wrap(const GlyphRun& run, std::size_t begin, std::size_t end, double limit, double tab_stop,
          std::vector<Line>* lines) {
  // Greedy filling, one line per round. With limit 50, words 20 wide and spaces 5 wide, "aa bb cc"
  // measures 20, 45, then 70, so the first line is [0, 5) and the next starts at 6.
  std::size_t line_start = begin;
  while (true) {
    std::size_t i = line_start;
    std::size_t last_fit = line_start;  // end of the last word that fits
    std::size_t next_start = end;
    bool broke = false;
    while (i < end) {
      std::size_t word_end = i;
      while (word_end < end && !is_space(run.chars[word_end])) ++word_end;
      // The second condition accepts a line's first word however wide it is. Without it next_start
      // could equal line_start and the loop would never end.
      if (width_of(run, line_start, word_end, tab_stop) > limit && last_fit > line_start) {
        next_start = i;
        broke = true;
        break;
      }
      last_fit = word_end;
      std::size_t spaces = word_end;
      while (spaces < end && is_space(run.chars[spaces])) ++spaces;
      i = spaces;
    }
    const std::size_t shown = broke ? last_fit : std::max(last_fit, line_start);
    // A broken line leaves out the spaces at the break, and the last one runs to the paragraph's
    // end with its trailing spaces. An empty paragraph still yields one line, so blank lines take
    // up height.
    lines->push_back({line_start, broke ? shown : end, 0});
    if (!broke) break;
    line_start = next_start;
  }
  for (Line& l : *lines) l.width = width_of(run, l.begin, l.end, tab_stop);
}

}  // namespace

// Lays out in device units and converts back to logical ones only for the measured corner and the
// returned height. Shaping happens once for the whole text; the lines are slices of that run.
int DrawText(HDC handle, LPCSTR text, int length, RECT* rect, UINT format) {
  HDC dc = dc_lookup(handle);
  if (!dc || !rect || (length != 0 && !text)) return 0;
  // Any negative length counts as terminated text; the null check above must come first.
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // Measuring draws nothing, so it is not recorded. The recorded text still holds its prefixes.
  if (dc->meta && !(format & DT_CALCRECT)) {
    std::vector<char32_t> bytes(text, text + length);
    // Where char is signed, 0xE9 widens to 0xFFFFFFE9; the mask brings back the byte.
    for (char32_t& c : bytes) c &= 0xFF;
    meta_record_text(
        dc, MetaFn::kDrawText,
        {rect->left, rect->top, rect->right, rect->bottom, static_cast<std::int32_t>(format)},
        bytes, nullptr);
  }
  // Mnemonic prefixes: "&x" underlines x, "&&" is one "&".
  std::vector<char32_t> chars;
  std::vector<int> underlined;
  const std::vector<char32_t> raw = font_decode(text, length);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Marks index the output, so "A&&B&C" becomes "A&BC" with mark 3. A single "&" at the end is
    // dropped, and DT_HIDEPREFIX drops the "&" without leaving a mark.
    if (!(format & DT_NOPREFIX) && raw[i] == '&') {
      if (i + 1 < raw.size() && raw[i + 1] == '&') {
        chars.push_back('&');
        ++i;
      } else if (i + 1 < raw.size() && !(format & DT_HIDEPREFIX)) {
        underlined.push_back(static_cast<int>(chars.size()));
      }
      continue;
    }
    chars.push_back(raw[i]);
  }
  const RealFont* font = font_realize(dc);
  const GlyphRun run = font_shape(dc, font, chars.data(), static_cast<int>(chars.size()), nullptr);
  const RECT box = dc_lrect_to_drect(dc, *rect);
  const double limit = box.right - box.left;
  double tab_stop = 0;
  if (format & DT_EXPANDTABS) {
    // DT_TABSTOP takes the stop from bits 8 to 15 of format, in average character widths, with 0
    // meaning 8: a 4 at width 6 puts stops every 24 pixels.
    const int tab_chars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
    tab_stop = static_cast<double>(tab_chars ? tab_chars : 8) * font->tm.tmAveCharWidth;
  }

  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    // Line breaks stay in the run here; text_paint shows no glyph for them.
    lines.push_back({0, chars.size(), width_of(run, 0, chars.size(), tab_stop)});
  } else {
    std::size_t start = 0;
    // Runs one step past the last character so that the final paragraph is added too. "\r\n"
    // counts as one break: "a\r\nb" gives [0, 1) and [3, 4).
    for (std::size_t i = 0; i <= chars.size(); ++i) {
      const bool end = i == chars.size();
      if (!end && chars[i] != '\n' && chars[i] != '\r') continue;
      if (format & DT_WORDBREAK) {
        wrap(run, start, i, limit, tab_stop, &lines);
      } else {
        lines.push_back({start, i, width_of(run, start, i, tab_stop)});
      }
      if (end) break;
      if (chars[i] == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  const int line_height =
      font->tm.tmHeight + ((format & DT_EXTERNALLEADING) ? font->tm.tmExternalLeading : 0);
  const int total = line_height * static_cast<int>(lines.size());

  if (format & DT_CALCRECT) {
    double widest = 0;
    // The widest line is rounded up below, so a width of 40.2 gets 41 pixels and its last column
    // is not cut off.
    for (const Line& l : lines) widest = std::max(widest, l.width);
    const POINT corner =
        dc_dp_to_lp(dc, {box.left + static_cast<LONG>(std::ceil(widest)), box.top + total});
    rect->right = corner.x;
    rect->bottom = corner.y;
    return std::abs(dc_dy_to_ly(dc, total));
  }

  int top = box.top;
  // Vertical placement applies to single lines only. A 16 pixel line centred in a 30 pixel box
  // starts 7 down; in a 10 pixel box it starts 3 above the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      top = box.top + (box.bottom - box.top - line_height) / 2;
    } else if (format & DT_BOTTOM) {
      top = box.bottom - line_height;
    }
  }
  const bool clip = !(format & DT_NOCLIP);
  const bool ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS);
  const std::vector<char32_t> dots(3, '.');
  const GlyphRun dots_run = font_shape(dc, font, dots.data(), 3, nullptr);
  int y = top;
  for (const Line& line : lines) {
    std::size_t end = line.end;
    double width = line.width;
    bool add_dots = false;
    if (ellipsis && width > limit) {
      // Drops characters until the rest and the dots fit: eight characters of 10 with dots of 9
      // and limit 60 keep five, 59 wide. In a very narrow box only the dots remain, even if they
      // are too wide.
      while (end > line.begin &&
             width_of(run, line.begin, end, tab_stop) + dots_run.width > limit) {
        --end;
      }
      width = width_of(run, line.begin, end, tab_stop) + dots_run.width;
      add_dots = true;
    }
    GlyphRun piece;
    // The piece carries the expanded tab advances, since text_paint knows nothing of tab stops.
    const std::vector<double> adv = layout_advances(run, line.begin, end, tab_stop);
    for (std::size_t i = line.begin; i < end; ++i) {
      piece.glyphs.push_back(run.glyphs[i]);
      piece.chars.push_back(run.chars[i]);
      piece.advances.push_back(adv[i - line.begin]);
    }
    if (add_dots) {
      for (int k = 0; k < 3; ++k) {
        piece.glyphs.push_back(dots_run.glyphs[static_cast<std::size_t>(k)]);
        piece.chars.push_back('.');
        piece.advances.push_back(dots_run.advances[static_cast<std::size_t>(k)]);
      }
    }
    // text_paint takes the background cell and the full-length bars from this width, so it must
    // include the dots.
    piece.width = width;
    double x = box.left;
    if (format & DT_CENTER) {
      // Rounding down keeps the line on a whole pixel: width 45 in 100 starts at 27. A line wider
      // than the box overhangs on both sides.
      x = box.left + std::floor((limit - width) / 2);
    } else if (format & DT_RIGHT) {
      x = box.right - width;
    }
    std::vector<int> marks;
    // Turns text indexes into piece indexes: mark 7 in a line from 5 becomes 2. Marks on other
    // lines or cut off by the dots are left out.
    for (int u : underlined) {
      if (u >= static_cast<int>(line.begin) && u < static_cast<int>(end)) {
        marks.push_back(u - static_cast<int>(line.begin));
      }
    }
    // The reference point is the line's top left corner, so the baseline lies one ascent below it.
    // The context's text_align plays no part here.
    text_paint(dc, font, x, y, 0, font->tm.tmAscent, piece, clip ? &box : nullptr,
               dc->st.bk_mode == OPAQUE, marks);
    y += line_height;
  }
  // Counts the gap above a centred or bottom-aligned line: a 16 pixel line starting 7 down gives
  // 23.
  const int drawn = (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE)
                        ? top - box.top + total
                        : total;
  return std::abs(dc_dy_to_ly(dc, drawn));
}

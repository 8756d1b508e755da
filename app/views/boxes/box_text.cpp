#include "app/views/boxes/box_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/views/boxes/box_text_internal.h"
#include "app/views/draw/draw_text.h"
#include "app/views/draw/font_table.h"
#include "wrapper/string_res.h"

const BreakSet kBoxTextBreaks = {"-", " ", 0};

namespace {

BoxLineSet work_set;
bool tab_rule = false;
BoxPictureHooks picture_hooks;

// The widths of the prefixes of the piece measured last: prefix[i] is the device width of the
// first i + 1 characters, made logical by width_of when a line breaker asks for it (it asks for
// a few of them: at break characters and by bisection). Kept between calls, as every line is
// measured this way.
std::vector<std::int32_t> prefix;
G32Device* prefix_device = nullptr;
// A piece measured whole only, whose prefix widths are measured when first asked for: a layout
// that widens its box instead of wrapping seldom asks. The text stays unchanged meanwhile (the
// layout's own run).
const char* unmeasured_text = nullptr;
int unmeasured_length = 0;

// What a failed layout puts back.
struct Header {
  std::uint16_t count;
  std::int32_t column_height[3];
  std::int32_t total_height;
  std::int32_t indent;
  std::int32_t cut;
  std::int32_t spanning;
};

Header save(const BoxLineSet* s) {
  return {s->count,        {s->column_height[0], s->column_height[1], s->column_height[2]},
          s->total_height, s->indent,
          s->cut,          s->spanning};
}

void restore(BoxLineSet* s, const Header& h) {
  s->count = h.count;
  std::copy(h.column_height, h.column_height + 3, s->column_height);
  s->total_height = h.total_height;
  s->indent = h.indent;
  s->cut = h.cut;
  s->spanning = h.spanning;
}

// The characters of a break set as two bit tables, made once a layout: every character of a
// line is looked up in them.
class BreakChars {
 public:
  explicit BreakChars(const BreakSet* breaks) {
    if (!breaks) return;
    add(hard_, breaks->hard);
    add(soft_, breaks->soft);
  }
  bool hard(char c) const { return has(hard_, c); }
  bool soft(char c) const { return has(soft_, c); }

 private:
  static void add(std::uint64_t* bits, const char* set) {
    if (!set) return;
    for (; *set; ++set) {
      const auto c = static_cast<unsigned char>(*set);
      bits[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
  }
  static bool has(const std::uint64_t* bits, char c) {
    const auto u = static_cast<unsigned char>(c);
    return ((bits[u >> 6] >> (u & 63)) & 1) != 0;
  }
  std::uint64_t hard_[4] = {};
  std::uint64_t soft_[4] = {};
};

// A piece of text: up to the first CR LF pair, or all of it. Only `length` characters are read.
struct Piece {
  int length = 0;
  int crlf = -1;  // where the CR LF is, -1 for none
  std::int32_t width = 0;
  std::int32_t height = 0;
};

int find_crlf(const char* text, int length) {
  if (length < 2) return -1;
  // A CR with a character after it: the last character cannot start the pair.
  const char* at = text;
  const char* const last = text + length - 1;
  while (at < last) {
    const auto* cr =
        static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(last - at)));
    if (cr == nullptr) return -1;
    if (cr[1] == '\n') return static_cast<int>(cr - text);
    at = cr + 1;
  }
  return -1;
}

// The width of the first n characters of the piece measured last.
std::int32_t width_of(int n) {
  if (n <= 0) return 0;
  if (unmeasured_text != nullptr) {
    // The prefixes of a piece agree with its whole width to the unit (the text measuring's own
    // rule), so measuring them late changes no line.
    if (prefix.size() < static_cast<std::size_t>(unmeasured_length))
      prefix.resize(unmeasured_length);
    SIZE size{};
    G32_GetTextDeviceExtents(prefix_device, unmeasured_text, unmeasured_length, prefix.data(),
                             &size);
    unmeasured_text = nullptr;
  }
  return G32_LogicalWid(prefix_device, prefix[static_cast<std::size_t>(n - 1)]);
}

// The most leading characters of the piece measured last whose width is at most `width`:
// bisection over the prefix widths, which never decrease.
int fit_count(int length, std::int32_t width) {
  int low = 0, high = length;
  while (low < high) {
    const int mid = low + (high - low + 1) / 2;
    if (width_of(mid) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

void measure_into_prefix(G32Device* ref, const char* text, int length, SIZE* size) {
  if (prefix.size() < static_cast<std::size_t>(length)) prefix.resize(length);
  prefix_device = ref;
  unmeasured_text = nullptr;
  G32_GetTextDeviceExtents(ref, text, length, prefix.data(), size);
}

// The whole width now, the prefixes when width_of first needs them.
void measure_whole(G32Device* ref, const char* text, int length, SIZE* size) {
  prefix_device = ref;
  unmeasured_text = text;
  unmeasured_length = length;
  G32_GetTextExtentPoint(ref, text, length, size);
}

Piece measure(DrawCtx* ctx, const char* text, int length, bool prefixes_late = false) {
  Piece p;
  p.crlf = find_crlf(text, length);
  p.length = p.crlf >= 0 ? p.crlf : length;
  SIZE size{};
  if (p.length == 0) {
    // An empty piece still takes a line of the font's height.
    G32_GetTextExtentPoint(ctx->ref_dc, "Q", 1, &size);
    p.height = size.cy;
    return p;
  }
  if (prefixes_late) {
    measure_whole(ctx->ref_dc, text, p.length, &size);
  } else {
    measure_into_prefix(ctx->ref_dc, text, p.length, &size);
  }
  p.width = size.cx;
  p.height = size.cy;
  return p;
}

void add_height(BoxLineSet* set, int column, std::int32_t height) {
  set->column_height[column] += height;
  set->total_height = std::max(
      {set->total_height, set->column_height[0], set->column_height[1], set->column_height[2]});
}

void add_text_line(BoxLineSet* set, const TextRun* run, const char* text, int length,
                   std::int32_t width, std::int32_t height, bool continuation) {
  BoxLine& l = set->lines[set->count++];
  l = BoxLine{};
  l.kind = kBoxLineText;
  l.column = kBoxColumnCentre;
  l.continuation = continuation ? 1 : 0;
  l.text = text;
  l.length = static_cast<std::uint16_t>(length);
  l.color = run->color;
  l.align = run->align;
  l.font = run->font;
  l.item = run->item;
  l.width = width;
  l.height = height;
  add_height(set, 0, height);
}

struct Break {
  int kept;  // characters on the line
  int next;  // where the remainder starts
  std::int32_t width;
};

// Where a line of the piece measured last ends: after the last hard-break character or before
// the last soft-break character that fits; a word without one is kept whole when it fits the
// full width, else cut where it stops fitting.
Break break_line(const char* text, const Piece& p, std::int32_t available, std::int32_t full,
                 const BreakChars& breaks, int font) {
  const int limit = std::min(p.length, Font_MaxCharsInWidth(font, full));
  int candidate = -1, end = -1;
  bool candidate_hard = false, end_hard = false;
  for (int i = 0; i < limit; ++i) {
    const char c = text[i];
    if (breaks.hard(c)) {
      if (width_of(i + 1) > available) {
        end = i;
        end_hard = true;
        break;
      }
      candidate = i;
      candidate_hard = true;
    } else if (breaks.soft(c)) {
      if (width_of(i) > available) {
        end = i;
        break;
      }
      candidate = i;
      candidate_hard = false;
    }
  }
  Break b{};
  if (candidate >= 0) {
    b.kept = candidate_hard ? candidate + 1 : std::max(candidate, 1);
    b.next = candidate + 1;
    b.width = width_of(b.kept);
    return b;
  }
  std::int32_t judged = p.width;
  int keep_whole = limit;
  if (end >= 0) {
    judged = width_of(end_hard ? end + 1 : end);
    keep_whole = end + 1;
  }
  b.kept = judged > full ? fit_count(p.length, full) : keep_whole;
  b.next = b.kept;
  b.width = width_of(b.kept);
  return b;
}

// The characters a remainder starts with that no line shows: a CR LF pair, then soft breaks.
void skip_breaks(const char*& text, int& remaining, const BreakChars& breaks, bool* blank_next) {
  if (remaining >= 2 && text[0] == '\r' && text[1] == '\n') {
    text += 2;
    remaining -= 2;
  }
  while (remaining > 0 && breaks.soft(text[0])) {
    ++text;
    --remaining;
  }
  static constexpr char kTabLines[] = "\t\r\t\r\n";
  constexpr int kTabLinesLength = 5;
  if (tab_rule && remaining >= kTabLinesLength &&
      std::memcmp(text, kTabLines, kTabLinesLength) == 0) {
    text += 2;
    remaining -= 2;
    *blank_next = true;
  }
}

int layout(DrawCtx* ctx, BoxFormat* fmt, BoxLineSet* set, const TextRun* run,
           const BreakSet* breaks, int equal_split, int n, unsigned flags, std::uint16_t* used) {
  *used = 0;
  if (run->length == 0 && (flags & kBoxOneLine)) return kBoxTextOk;
  const Header saved = save(set);
  const char* const start = run->text;
  const char* text = run->text;
  int remaining = run->length;
  auto done = [&](int result) {
    if (result != kBoxTextOk) {
      restore(set, saved);
    } else {
      *used = static_cast<std::uint16_t>(text - start);
    }
    return result;
  };
  if (set->total_height > fmt->inner_height || set->count >= kBoxLinesMax) {
    return done(kBoxTextNoRoom);
  }
  if (n < 1) n = 1;
  const BreakChars break_chars(breaks);
  std::int32_t width = fmt->column[0];
  std::int32_t available = width;
  bool continuation = false;
  bool first = true;
  bool blank_next = false;
  static constexpr char kBlank[] = " ";
  Piece p;
  const char* piece_text = text;
  while (n > 0) {
    if (set->count >= kBoxLinesMax) return done(kBoxTextNoRoom);
    if (first) {
      Draw_SelectFont(ctx, run->font);
      first = false;
    }
    // A box that widens rather than wraps breaks a line only after a CR LF's indented
    // continuation: its prefixes are measured only then.
    p = measure(ctx, text, remaining, (flags & kBoxWiden) != 0 && !equal_split);
    piece_text = text;
    if (blank_next && p.length == 1) {
      // The TAB rule: the tab left of "TAB CR LF" shows as a blank.
      SIZE size{};
      measure_into_prefix(ctx->ref_dc, kBlank, 1, &size);
      p.width = size.cx;
      piece_text = kBlank;
    }
    blank_next = false;
    if (set->column_height[0] + p.height > fmt->inner_height) {
      if (flags & kBoxGrow) {
        BoxFmt_SetInnerHeight(fmt, set->column_height[0] + p.height);
      } else if (flags & kBoxCut) {
        set->cut = 1;
        return done(kBoxTextOk);
      } else {
        return done(kBoxTextNoRoom);
      }
    }
    if (continuation) available = std::max(0, fmt->column[0] - breaks->indent);
    if (equal_split) {
      const std::int32_t share = p.width / n;
      if (share <= width) {
        available = share;
      } else if (flags & kBoxWiden) {
        BoxFmt_SetColumnWidth(fmt, 0, share);
        width = available = share;
      } else {
        available = width;
      }
    }
    if (p.width <= available && p.crlf < 0) {
      add_text_line(set, run, piece_text, p.length, p.width, p.height, continuation);
      text += remaining;
      remaining = 0;
      if ((flags & kBoxOneLine) || n == 1) return done(kBoxTextOk);
      --n;
      continue;
    }
    if (p.crlf >= 0 && (flags & kBoxWiden) && p.width > available) {
      BoxFmt_SetColumnWidth(fmt, 0, p.width);
      width = available = p.width;
    }
    if (n == 1 || ((flags & kBoxWiden) && !equal_split && p.crlf < 0)) break;
    Break b{};
    if (p.crlf >= 0 && p.width <= available) {
      b = Break{p.crlf, p.crlf, p.width};
    } else {
      b = break_line(piece_text, p, available, width, break_chars, run->font);
      if (b.kept == 0) {
        if (!(flags & kBoxCut)) return done(kBoxTextUnbreakable);
        set->cut = 1;
        add_text_line(set, run, piece_text, p.length, p.width, p.height, continuation);
        text += p.length;
        return done(kBoxTextOk);
      }
    }
    add_text_line(set, run, piece_text, b.kept, b.width, p.height, continuation);
    continuation = true;
    set->indent = breaks->indent;
    text += b.next;
    remaining -= b.next;
    skip_breaks(text, remaining, break_chars, &blank_next);
    if (remaining == 0) return done(kBoxTextOk);
    --n;
  }
  // The text needs more lines than allowed, or wrapping was not asked for. A CR LF ends what
  // can be shown.
  const int shown = p.crlf >= 0 ? p.crlf : p.length;
  if (flags & kBoxWiden) {
    if (p.width > fmt->column[0]) {
      BoxFmt_SetColumnWidth(fmt, 0, p.width);
    } else {
      BoxFmt_SetColumnWidth(fmt, 0, static_cast<std::int32_t>(fmt->column[0] * 1.1));
    }
    add_text_line(set, run, piece_text, shown, p.width, p.height, continuation);
    text += shown;
    return done(kBoxTextOk);
  }
  if (flags & kBoxCut) {
    int kept = shown;
    std::int32_t kept_width = p.width;
    if (p.width > available || p.crlf < 0) {
      kept = fit_count(shown, available);
      kept_width = width_of(kept);
    }
    add_text_line(set, run, piece_text, kept, kept_width, p.height, continuation);
    set->cut = 1;
    text += kept;
    return done(kBoxTextOk);
  }
  return done(kBoxTextMoreLines);
}

// A picture's natural size fitted into a box keeping its proportions, at the box's top-left.
SIZE fit_keep_aspect(SIZE natural, std::int32_t box_width, std::int32_t box_height,
                     bool no_enlarge) {
  if (natural.cx <= 0 || natural.cy <= 0) return SIZE{0, 0};
  double scale = std::min(static_cast<double>(box_width) / natural.cx,
                          static_cast<double>(box_height) / natural.cy);
  if (no_enlarge) scale = std::min(scale, 1.0);
  scale = std::max(scale, 0.0);
  return SIZE{static_cast<LONG>(natural.cx * scale), static_cast<LONG>(natural.cy * scale)};
}

SIZE empty_object_size() {
  DibRecord dib{};
  if (Draw_GetEmptyObjBitmap(&dib) && dib.dib) {
    return SIZE{dib.dib->bmiHeader.biWidth, std::abs(dib.dib->bmiHeader.biHeight)};
  }
  return SIZE{1, 1};
}

}  // namespace

BoxLineSet* BoxText_GetWork() { return &work_set; }

void BoxText_InitMetrics() {
  const int first = std::atoi(std::string(String_Load(15750)).c_str());
  const int second = std::atoi(std::string(String_Load(15754)).c_str());
  tab_rule = first == second;
}

bool BoxText_TabRuleApplies() { return tab_rule; }

void BoxText_Reset(DrawCtx*, BoxLineSet* set) {
  set->count = 0;
  set->column_height[0] = set->column_height[1] = set->column_height[2] = 0;
  set->total_height = 0;
  set->indent = 0;
  set->cut = 0;
  set->spanning = 0;
}

int BoxText_Layout(DrawCtx* ctx, BoxFormat* fmt, BoxLineSet* set, const TextRun* run,
                   const BreakSet* breaks, int equal_split, int n, unsigned flags, int) {
  std::uint16_t used = 0;
  return layout(ctx, fmt, set, run, breaks, equal_split, n, flags, &used);
}

int BoxText_LayoutMeasure(DrawCtx* ctx, BoxFormat* fmt, BoxLineSet* set, const TextRun* run,
                          const BreakSet* breaks, int equal_split, int n, unsigned flags, int,
                          BoxTextMeasure* result) {
  const std::uint16_t before = set->count;
  std::uint16_t used = 0;
  const int r = layout(ctx, fmt, set, run, breaks, equal_split, n, flags, &used);
  *result = BoxTextMeasure{};
  if (r != kBoxTextOk) return r;
  std::int32_t widest = 0;
  for (int i = before; i < set->count; ++i) {
    const BoxLine& l = set->lines[i];
    if (l.kind != kBoxLineText) continue;
    widest = std::max(widest, l.width);
    if (l.length > 0) ++result->lines;
  }
  result->width = widest > fmt->inner_width ? fmt->width : widest + (fmt->width - fmt->inner_width);
  result->consumed = used;
  return r;
}

int BoxText_LayoutItems(DrawCtx* ctx, BoxTextCell* cells, int count, const BreakSet* breaks,
                        int equal_split, int n, unsigned flags) {
  for (int i = 0; i < count; ++i) {
    BoxTextCell& cell = cells[i];
    BoxText_Reset(ctx, &cell.lines);
    cell.run.align = kAlignLeft;
    const int r =
        BoxText_Layout(ctx, &cell.format, &cell.lines, &cell.run, breaks, equal_split, n, flags, 0);
    if (r != kBoxTextOk) return r;
  }
  return kBoxTextOk;
}

int BoxText_AddRule(DrawCtx*, BoxFormat* fmt, BoxLineSet* set, unsigned flags,
                    std::int32_t space_above, std::int32_t thickness, std::int32_t space_below,
                    COLORREF color, int column) {
  if (set->count >= kBoxLinesMax) return kBoxTextNoRoom;
  const std::int32_t amount = space_above + thickness + space_below;
  const bool spanning = column == kBoxRuleSpanning;
  const std::int32_t base = spanning ? set->total_height : set->column_height[0];
  if (base + amount > fmt->inner_height) {
    if (!(flags & kBoxGrow)) return kBoxTextNoRoom;
    BoxFmt_SetInnerHeight(fmt, base + amount);
  }
  BoxLine& l = set->lines[set->count++];
  l = BoxLine{};
  l.kind = kBoxLineRule;
  l.column = kBoxColumnCentre;
  l.spanning = spanning ? 1 : 0;
  l.space_above = space_above;
  l.thickness = thickness;
  l.space_below = space_below;
  l.color = color;
  if (spanning) {
    l.top = set->total_height;
    set->total_height += amount;
    set->column_height[0] = set->column_height[1] = set->column_height[2] = set->total_height;
    set->spanning = 1;
  } else {
    add_height(set, 0, amount);
  }
  return kBoxTextOk;
}

int BoxText_AddPictureLine(DrawCtx*, BoxFormat* fmt, BoxLineSet* set, FamilyFile* file,
                           std::uint32_t attachment, std::int32_t box_width,
                           std::int32_t box_height, std::uint16_t draw_flags, unsigned flags,
                           std::int32_t* fitted_width, std::int32_t* fitted_height,
                           std::uint16_t placeholder, int column) {
  if (column < 0 || column > 2) column = 0;
  if (set->count >= kBoxLinesMax) return kBoxTextNoRoom;
  SIZE natural{};
  const bool picture =
      attachment != 0 && file != nullptr && Attch_GetType(file, attachment, ATTCH_TYPE) != 0 &&
      picture_hooks.get_extent && picture_hooks.get_extent(file, attachment, &natural);
  if (!picture) {
    if ((flags & kPictureFitHeight) && placeholder == 1 && fmt->column[1] == 0 &&
        fmt->column[2] == 0) {
      return kBoxTextOk;
    }
    natural = placeholder == 1 ? SIZE{1, 1} : empty_object_size();
  }
  const SIZE fitted =
      fit_keep_aspect(natural, box_width, box_height, (draw_flags & kPictureNoEnlarge) != 0);
  if (fitted_width) *fitted_width = fitted.cx;
  if (fitted_height) *fitted_height = fitted.cy;
  const std::int32_t height = (flags & kPictureFitHeight) ? fitted.cy : box_height;
  if (set->column_height[column] + height > fmt->inner_height) {
    if (!(flags & kBoxGrow)) return kBoxTextNoRoom;
    BoxFmt_SetInnerHeight(fmt, set->column_height[column] + height);
  }
  if (fmt->column[column] < fitted.cx) {
    if (!(flags & kBoxWiden)) return kBoxTextMoreLines;
    BoxFmt_SetColumnWidth(fmt, column, fitted.cx);
  }
  BoxLine& l = set->lines[set->count++];
  l = BoxLine{};
  l.kind = picture ? kBoxLinePicture : kBoxLinePlaceholder;
  l.column = static_cast<std::uint16_t>(column);
  l.box_width = box_width;
  l.box_height = box_height;
  l.height = height;
  l.draw_flags = draw_flags;
  l.file = file;
  l.attachment = picture ? attachment : 0;
  l.placeholder = picture ? 0 : placeholder;
  add_height(set, column, height);
  return kBoxTextOk;
}

void BoxText_LineExtent(DrawCtx* ctx, const TextRun* run, std::int32_t* height,
                        std::int32_t* width) {
  *height = *width = 0;
  if (run->length == 0) return;
  Draw_SelectFont(ctx, run->font);
  SIZE size{};
  G32_GetTextExtentPoint(ctx->ref_dc, run->text, run->length, &size);
  *height = size.cy;
  *width = size.cx;
}

int BoxText_FitChars(DrawCtx* ctx, const char* text, std::uint16_t length, std::int32_t width,
                     std::int32_t* fitted_width) {
  *fitted_width = 0;
  if (length == 0) return 0;
  SIZE size{};
  measure_into_prefix(ctx->ref_dc, text, length, &size);
  const int n = fit_count(length, width);
  *fitted_width = width_of(n);
  return n;
}

BoxPictureHooks BoxText_SetPictureHooks(const BoxPictureHooks& hooks) {
  const BoxPictureHooks old = picture_hooks;
  picture_hooks = hooks;
  return old;
}

// ---- Shared with the drawing (box_text_draw.cpp) ----

const BoxPictureHooks& BoxText_PictureHooks() { return picture_hooks; }

SIZE BoxText_FitKeepAspect(SIZE natural, std::int32_t box_width, std::int32_t box_height,
                           bool no_enlarge) {
  return fit_keep_aspect(natural, box_width, box_height, no_enlarge);
}

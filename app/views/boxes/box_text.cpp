#include "app/views/boxes/box_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/shell/controls/fit_rect.h"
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
// measured this way. Only the first `known` prefixes may be measured yet: a prefix's width
// depends on its own characters alone, so the rest are measured when first asked for and come
// out as they would have in one pass.
std::vector<std::int32_t> prefix;

// A layout's whole text measured once where the surface gives the unrounded prefix widths: the
// prefixes of every line's rest are found from them, not measured again line by line.
struct WholeText {
  bool valid = false;
  const char* text = nullptr;
  int length = 0;
  std::int32_t height = 0;
  std::vector<double> sums;  // device widths of its prefixes, unrounded
  // The first CR LF at or after `crlf_from` (-1 for none): the rest of each line starts there
  // or after it, so the text is searched once rather than line by line.
  int crlf_from = 0;
  int crlf = -1;
  // How far a difference of two sums may lie from a measure of its run alone, made ample: at
  // least `margin` plus `margin_per_unit` of the later sum. A prefix compared with a limit
  // nearer than that is judged the exact way (derive, then a measure of its own).
  double margin = 0;
  double margin_per_unit = 0;
};
WholeText whole_text;

struct Measured {
  G32Device* device = nullptr;
  const char* text = nullptr;
  int length = 0;
  // Found from whole_text, starting `offset` characters into it, while `derived`; `base` is
  // the sum before the offset (0 at the text's start).
  bool derived = false;
  int offset = 0;
  double base = 0;
  int known = 0;
  // Every prefix measured at once when the first one past `known` is asked for (a layout that
  // widens its box instead of wrapping seldom asks), rather than twice as many as before.
  bool all_at_once = false;
  bool whole_known = false;
  std::int32_t whole = 0;  // the whole piece's width, once known
  std::int32_t height = 0;
};
Measured measured;

// Measures the first `count` prefixes of the piece measured last (at least one more than known).
void measure_prefixes(int count) {
  if (!measured.all_at_once && count < measured.length) {
    count = std::min(measured.length, std::max(count, 2 * measured.known));
  } else {
    count = measured.length;
  }
  if (prefix.size() < static_cast<std::size_t>(count)) prefix.resize(count);
  SIZE size{};
  G32_GetTextDeviceExtents(measured.device, measured.text, count, prefix.data(), &size);
  measured.known = count;
  measured.height = size.cy;
  if (count == measured.length && !measured.whole_known) {
    measured.whole = size.cx;
    measured.whole_known = true;
  }
}
// What a failed layout puts back.
struct Header {
  std::uint16_t count;
  std::int32_t column_height[3];
  std::int32_t total_height;
  std::int32_t indent;
  std::int32_t cut;
  std::int32_t spanning;
};

// A layout's lines only counted (BoxTextFitter): the header of a line set without its lines.
struct LineCount {
  std::uint16_t count = 0;
  std::int32_t column_height[3] = {0, 0, 0};
  std::int32_t total_height = 0;
  std::int32_t indent = 0;
  std::int32_t cut = 0;
  std::int32_t spanning = 0;
};

// Whether a layout records its lines (and so needs their widths).
template <class Set>
constexpr bool kRecordsLines = std::is_same_v<Set, BoxLineSet>;

template <class Set>
Header save(const Set* s) {
  return {s->count,        {s->column_height[0], s->column_height[1], s->column_height[2]},
          s->total_height, s->indent,
          s->cut,          s->spanning};
}

template <class Set>
void restore(Set* s, const Header& h) {
  s->count = h.count;
  std::copy(h.column_height, h.column_height + 3, s->column_height);
  s->total_height = h.total_height;
  s->indent = h.indent;
  s->cut = h.cut;
  s->spanning = h.spanning;
}

// The characters of a break set as one table: every character of a line is looked up in it. A
// character in both sets is a hard break.
class BreakChars {
 public:
  enum Kind : unsigned char { kNone = 0, kHard = 1, kSoft = 2 };
  explicit BreakChars(const BreakSet* breaks) {
    if (!breaks) return;
    add(breaks->soft, kSoft);
    add(breaks->hard, kHard);
  }
  Kind kind(char c) const { return static_cast<Kind>(kind_[static_cast<unsigned char>(c)]); }
  bool soft(char c) const { return kind(c) == kSoft; }

 private:
  void add(const char* set, Kind k) {
    if (!set) return;
    for (; *set; ++set) kind_[static_cast<unsigned char>(*set)] = k;
  }
  unsigned char kind_[256] = {};
};

// The table of a layout's break set: the composers' own set (constant) is made once, any other
// for its layout.
class LayoutBreaks {
 public:
  explicit LayoutBreaks(const BreakSet* breaks) {
    static const BreakChars standard(&kBoxTextBreaks);
    if (breaks == &kBoxTextBreaks) {
      chars_ = &standard;
    } else {
      chars_ = &own_.emplace(breaks);
    }
  }
  const BreakChars& chars() const { return *chars_; }

 private:
  std::optional<BreakChars> own_;
  const BreakChars* chars_;
};

// A piece of text: up to the first CR LF pair, or all of it. Only `length` characters are read.
// Its width is the piece measured last's (whole_width, wider_than).
struct Piece {
  int length = 0;
  int crlf = -1;  // where the CR LF is, -1 for none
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

// The device width of the first n characters of a piece found from the whole text, as a
// measure of them alone gives it: the difference of two unrounded sums rounded half up. False
// where the difference lies too near a half (or outside the usual range) for its rounding to be
// sure: the sums were added from the text's start, a measure of the piece adds from its own.
bool derive(int n, std::int32_t* device_width) {
  const auto end = static_cast<std::size_t>(measured.offset + n - 1);
  const double to = whole_text.sums[end];
  // From the text's start the sum is the measure's own; rounded as the measure rounds it.
  const double w =
      measured.offset == 0 ? to : to - whole_text.sums[static_cast<std::size_t>(measured.offset - 1)];
  if (!(w >= 0.0 && w < 2147483647.0)) return false;
  const auto whole = static_cast<std::int32_t>(w);
  const double fraction = w - whole;
  // Each of the two sums is off by at most a few units in the last place per character added.
  const double noise = 1e-9 + std::fabs(to) * 1e-13 * static_cast<double>(end + 2);
  if (measured.offset != 0 && std::fabs(fraction - 0.5) <= noise) return false;
  *device_width = whole + static_cast<std::int32_t>(fraction >= 0.5);
  return true;
}

// The device width of the first n (>= 1) characters of the piece measured last.
std::int32_t device_width_of(int n) {
  if (measured.derived) {
    std::int32_t w = 0;
    if (derive(n, &w)) return w;
    // Measured for itself from here on.
    measured.derived = false;
    measured.known = 0;
  }
  if (n > measured.known) measure_prefixes(n);
  return prefix[static_cast<std::size_t>(n - 1)];
}

// The width of the first n characters of the piece measured last.
std::int32_t width_of(int n) {
  if (n <= 0) return 0;
  return G32_LogicalWid(measured.device, device_width_of(n));
}

// The widest device width that is at most `limit` wide in logical units, among those a context
// converts in whole numbers (up to `range`); -1 for none. Found by bisection once per context,
// mapping and limit: a layout compares its prefixes with one or two limits, line after line.
struct DeviceLimit {
  std::int32_t window = 0, viewport = 0, range = 0, limit = 0, most = -1;
  // Whether the device widths are compared: the mapping keeps the direction of widths.
  bool direct = true;
  // Where an unrounded device width starts to round above `most`, and above `range`.
  double edge = -0.5, top = 0.5;
};

DeviceLimit device_limit(G32Device* d, std::int32_t limit) {
  if ((d->window_ext_x > 0) != (d->viewport_ext_x > 0)) {
    DeviceLimit l{};
    l.limit = limit;
    l.direct = false;
    return l;
  }
  // Kept by what the conversion depends on: the extents and the range converted exactly.
  static DeviceLimit kept[4] = {{0, 0, 0, 0, -1, false}, {0, 0, 0, 0, -1, false},
                                {0, 0, 0, 0, -1, false}, {0, 0, 0, 0, -1, false}};
  static unsigned next = 0;
  for (const DeviceLimit& l : kept) {
    if (l.window == d->window_ext_x && l.viewport == d->viewport_ext_x &&
        l.range == std::max(0, d->dtol_limit_x) && l.limit == limit) {
      return l;
    }
  }
  DeviceLimit& l = kept[next++ % 4];
  l = DeviceLimit{d->window_ext_x, d->viewport_ext_x, std::max(0, d->dtol_limit_x), limit, -1};
  l.top = l.range + 0.5;
  if (G32_LogicalWid(d, 0) > limit) return l;
  std::int64_t low = 0, high = l.range;
  while (low < high) {
    const std::int64_t mid = low + (high - low + 1) / 2;
    if (G32_LogicalWid(d, static_cast<std::int32_t>(mid)) <= limit) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  l.most = static_cast<std::int32_t>(low);
  l.edge = l.most + 0.5;
  return l;
}

// The device limit of one layout's width, found once: a layout compares with one width line
// after line (or two, the column's and the one beside a hanging indent, which device_limit
// keeps too).
class Limits {
 public:
  explicit Limits(G32Device* device) : device_(device) {}
  const DeviceLimit& of(std::int32_t limit) {
    if (!known_ || kept_.limit != limit) {
      kept_ = device_limit(device_, limit);
      known_ = true;
    }
    return kept_;
  }

 private:
  G32Device* device_;
  bool known_ = false;
  DeviceLimit kept_;
};

// Whether the first n characters of the piece measured last are wider than the limit: their
// device width against the device limit where the mapping keeps the direction of widths, so
// that most comparisons convert nothing.
[[gnu::noinline]] bool exceeds_exactly(int n, const DeviceLimit& l) {
  if (!l.direct) return width_of(n) > l.limit;
  const std::int32_t w = device_width_of(n);
  if (w >= 0 && w <= l.most) return false;
  if (w >= 0 && w <= l.range) return true;
  return width_of(n) > l.limit;
}

// A prefix found from the whole text's sums is judged on its unrounded width where that lies
// clear of the limit's rounding edges: a measure of the run alone, which differs from it by
// less than the margin, rounds to the same side. Only a width within the margin of an edge is
// rounded (and perhaps measured) for itself.
// The unrounded width of the first n (>= 1) characters of a piece found from the whole text's
// sums, and the margin it is judged with.
struct SumWidth {
  double w, margin;
};
SumWidth sum_width(int n) {
  const double to = whole_text.sums[static_cast<std::size_t>(measured.offset + n - 1)];
  return {to - measured.base, whole_text.margin + std::fabs(to) * whole_text.margin_per_unit};
}

// Whether such a prefix is surely no wider than the limit, on its sums alone.
bool clear_of(const SumWidth& s, const DeviceLimit& l) {
  return s.w >= 0.0 && s.w < l.edge - s.margin;
}

bool exceeds(int n, const DeviceLimit& l) {
  if (n <= 0) return 0 > l.limit;
  if (measured.derived && l.direct) {
    const SumWidth s = sum_width(n);
    if (clear_of(s, l)) return false;
    if (s.w > l.edge + s.margin && s.w < l.top - s.margin) return true;
  }
  return exceeds_exactly(n, l);
}

// The most leading characters (up to `most`) of a piece found from the whole text's sums that
// its sums put clear of the limit, with every shorter prefix, judged with the margin of the
// text's largest sum: no prefix's margin is wider, so each of them is clear of the limit as
// exceeds judges it too; and as the sums never decrease, once a prefix is not clear no longer
// one is. 0 when not derived.
int clear_count(int most, const DeviceLimit& l) {
  if (!measured.derived || !l.direct || 0 > l.limit) return 0;
  const double* const sums = whole_text.sums.data() + measured.offset;
  const double largest = whole_text.sums[static_cast<std::size_t>(whole_text.length - 1)];
  const double below =
      l.edge - (whole_text.margin + std::fabs(largest) * whole_text.margin_per_unit);
  const double base = measured.base;
  int low = 0, high = most;
  while (low < high) {
    const int mid = low + (high - low + 1) / 2;
    const double w = sums[mid - 1] - base;
    if (w >= 0.0 && w < below) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

// Whether the piece measured last is wider than `width`. Prefix widths never decrease: once a
// measured prefix is wider, so is the whole piece, and its rest is not measured.
[[gnu::noinline]] bool measured_wider_than(const DeviceLimit& l) {
  while (!measured.whole_known) {
    if (measured.known > 0 && exceeds(measured.known, l)) return true;
    measure_prefixes(measured.known + 1);
  }
  return measured.whole > l.limit;
}

bool wider_than(const DeviceLimit& l) {
  if (measured.derived) {
    const bool wider = exceeds(measured.length, l);
    if (measured.derived) return wider;
  }
  return measured_wider_than(l);
}

// The most leading characters of the piece measured last whose width is at most `width`:
// bisection over the prefix widths, which never decrease, within those measured once one of
// them is too wide.
int fit_count(int length, const DeviceLimit& l) {
  int low = 0, high = length;
  // Within the prefixes measured, once one of them is too wide: those after it are wider still.
  if (length == measured.length && wider_than(l) && !measured.derived && measured.known > 0 &&
      exceeds(measured.known, l)) {
    high = std::min(high, measured.known);
  }
  while (low < high) {
    const int mid = low + (high - low + 1) / 2;
    if (!exceeds(mid, l)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

void start_piece(G32Device* ref, const char* text, int length, bool all_at_once) {
  Measured& m = measured;
  m.device = ref;
  m.text = text;
  m.length = length;
  m.derived = false;
  m.offset = 0;
  m.base = 0;
  m.known = 0;
  m.all_at_once = all_at_once;
  m.whole_known = length == 0;
  m.whole = 0;
  m.height = 0;
}

// The whole width of the piece measured last.
std::int32_t whole_width() {
  if (measured.derived) {
    const std::int32_t w = width_of(measured.length);
    if (measured.derived) return w;
  }
  if (!measured.whole_known) measure_prefixes(measured.length);
  return measured.whole;
}

void measure_into_prefix(G32Device* ref, const char* text, int length, SIZE* size) {
  start_piece(ref, text, length, true);
  measure_prefixes(length);
  *size = SIZE{measured.whole, measured.height};
}

// Whether a longer prefix is never the narrower on this context: no negative character extra,
// and a mapping that keeps the direction of widths.
bool widths_never_decrease(G32Device* ref) {
  return G32_GetTextCharacterExtra(ref) >= 0 &&
         (ref->window_ext_x > 0) == (ref->viewport_ext_x > 0);
}

// The whole text's sums are in place: where a layout finds its prefixes from.
void whole_text_measured(const char* text, int length, std::int32_t height) {
  whole_text.valid = true;
  whole_text.text = text;
  whole_text.length = length;
  whole_text.height = height;
  whole_text.crlf_from = INT_MAX;
  whole_text.crlf = -1;
  // Twice derive's noise, which is the same for a sum and for its difference from an earlier one.
  whole_text.margin = 2e-9;
  whole_text.margin_per_unit = 2e-13 * static_cast<double>(length + 2);
}

// Measures a layout's whole text once, where the surface can give its unrounded prefixes.
void measure_whole_text(G32Device* ref, const char* text, int length) {
  whole_text.valid = false;
  if (length <= 0) return;
  const auto n = static_cast<std::size_t>(length);
  if (whole_text.sums.size() < n) whole_text.sums.resize(n);
  SIZE size{};
  if (!G32_GetTextDeviceSums(ref, text, length, whole_text.sums.data(), &size)) return;
  whole_text_measured(text, length, size.cy);
}

// Where the first CR LF of the whole text's rest from `offset` is, relative to it (-1 for none).
int whole_text_crlf(int offset) {
  WholeText& w = whole_text;
  if (offset < w.crlf_from || (w.crlf >= 0 && w.crlf < offset)) {
    const int found = find_crlf(w.text + offset, w.length - offset);
    w.crlf_from = offset;
    w.crlf = found < 0 ? -1 : offset + found;
  }
  return w.crlf < 0 ? -1 : w.crlf - offset;
}

// How a piece's prefixes are measured: all in one pass; its whole width now and its prefixes
// when first asked for; or a few lines' worth now and more when asked for, never again from
// the start of each line.
enum class Prefixes { kAll, kLate, kAsAsked };

// The first `count` characters of a piece measured at once when its prefixes are measured as
// they are asked for: about one and a half lines of the font's average characters (`most` is
// the font's bound on the characters of a line).
int first_count(std::int32_t most) { return most >= 65535 ? INT_MAX : most / 2 + 8; }

Piece measure(DrawCtx* ctx, const char* text, int length, Prefixes how, int first = INT_MAX) {
  Piece p;
  // The rest of a text measured whole: its prefixes are found from the whole text's sums.
  const bool derived = how == Prefixes::kAsAsked && whole_text.valid && text >= whole_text.text &&
                       text + length == whole_text.text + whole_text.length;
  const int offset = derived ? static_cast<int>(text - whole_text.text) : 0;
  p.crlf = derived ? whole_text_crlf(offset) : find_crlf(text, length);
  p.length = p.crlf >= 0 ? p.crlf : length;
  SIZE size{};
  if (p.length == 0) {
    // An empty piece still takes a line of the font's height.
    start_piece(ctx->ref_dc, text, 0, true);
    G32_GetTextExtentPoint(ctx->ref_dc, "Q", 1, &size);
    p.height = size.cy;
    return p;
  }
  if (how == Prefixes::kLate) {
    start_piece(ctx->ref_dc, text, p.length, true);
    G32_GetTextExtentPoint(ctx->ref_dc, text, p.length, &size);
    measured.whole = size.cx;
    measured.whole_known = true;
    p.height = size.cy;
    return p;
  }
  start_piece(ctx->ref_dc, text, p.length, how == Prefixes::kAll);
  if (derived) {
    measured.derived = true;
    measured.offset = offset;
    measured.base = offset == 0 ? 0.0 : whole_text.sums[static_cast<std::size_t>(offset - 1)];
    p.height = whole_text.height;
    return p;
  }
  measure_prefixes(std::max(1, std::min(first, p.length)));
  p.height = measured.height;
  return p;
}

template <class Set>
void add_height(Set* set, int column, std::int32_t height) {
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

void add_text_line(LineCount* set, const TextRun*, const char*, int, std::int32_t,
                   std::int32_t height, bool) {
  ++set->count;
  add_height(set, 0, height);
}

struct Break {
  int kept;  // characters on the line
  int next;  // where the remainder starts
  std::int32_t width;
};

// What a layout's lines are broken with: its break characters, its device limits and the
// font's bound on the characters of a line, found once for the line's full width.
struct Breaker {
  const BreakChars& chars;
  Limits limits;
  int font;
  std::int32_t bound_width = -1;
  int bound = 0;
  int char_bound(std::int32_t full) {
    if (full != bound_width) {
      bound = Font_MaxCharsInWidth(font, full);
      bound_width = full;
    }
    return bound;
  }
};

// Where a line of the piece measured last ends: after the last hard-break character or before
// the last soft-break character that fits; a word without one is kept whole when it fits the
// full width, else cut where it stops fitting.
// Without `widths` the line's width is left 0 (it is the last thing asked of the piece).
Break break_line(const char* text, const Piece& p, std::int32_t available, std::int32_t full,
                 Breaker& breaker, bool widths) {
  const int limit = std::min(p.length, breaker.char_bound(full));
  // Kept by the breaker until it is asked for another width (below, once the scan is done).
  const DeviceLimit& line = breaker.limits.of(available);
  int candidate = -1, end = -1;
  bool candidate_hard = false, end_hard = false;
  // No break among the prefixes the sums put clear of the limit ends the scan (each would be
  // judged narrower on its sums): the last of them is the one found looking back from where
  // the prefixes come near the limit, and the scan goes on from there.
  const int clear = clear_count(limit, line);
  for (int i = clear - 1; i >= 0; --i) {
    const BreakChars::Kind k = breaker.chars.kind(text[i]);
    if (k == BreakChars::kNone) continue;
    candidate = i;
    candidate_hard = k == BreakChars::kHard;
    break;
  }
  for (int i = clear; i < limit; ++i) {
    const BreakChars::Kind k = breaker.chars.kind(text[i]);
    if (k == BreakChars::kNone) continue;
    const bool hard = k == BreakChars::kHard;
    // A hard break stays on its line, a soft one is dropped.
    if (exceeds(hard ? i + 1 : i, line)) {
      end = i;
      end_hard = hard;
      break;
    }
    candidate = i;
    candidate_hard = hard;
  }
  Break b{};
  if (candidate >= 0) {
    b.kept = candidate_hard ? candidate + 1 : std::max(candidate, 1);
    b.next = candidate + 1;
    b.width = widths ? width_of(b.kept) : 0;
    return b;
  }
  const DeviceLimit whole = breaker.limits.of(full);
  const bool too_wide = end >= 0 ? exceeds(end_hard ? end + 1 : end, whole) : wider_than(whole);
  const int keep_whole = end >= 0 ? end + 1 : limit;
  b.kept = too_wide ? fit_count(p.length, whole) : keep_whole;
  b.next = b.kept;
  b.width = widths ? width_of(b.kept) : 0;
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

}  // namespace

// What the fits of one BoxTextFitter share: the break table, the breaker with its limits and
// bound, how the prefixes are measured, and the surface's sum of each single character, from
// which a text's sums are added up in the order the surface adds them (each sum is the one
// before plus that character's advance and extra), so that they come out as its own.
struct BoxTextFitter::Setup {
  Setup(const BreakSet* breaks, G32Device* device, int font)
      : chars(breaks), breaker{chars.chars(), Limits(device), font} {}
  LayoutBreaks chars;
  Breaker breaker;
  Prefixes how = Prefixes::kAll;
  int first_measured = INT_MAX;
  bool sums = false;  // the surface gives unrounded sums here: `term` holds them
  int chunk = 1;      // the longest text the surface sums at once
  std::int32_t height = 0;
  double term[256] = {};
};

namespace {

// A layout's whole text summed from a fitter's single characters, as measure_whole_text would
// have the surface sum it.
void sum_whole_text(const BoxTextFitter::Setup& f, const char* text, int length) {
  whole_text.valid = false;
  if (length <= 0 || !f.sums || length > f.chunk) return;
  const auto n = static_cast<std::size_t>(length);
  if (whole_text.sums.size() < n) whole_text.sums.resize(n);
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text);
  double* const sums = whole_text.sums.data();
  double width = 0;
  for (std::size_t i = 0; i < n; ++i) {
    width += f.term[bytes[i]];
    sums[i] = width;
  }
  whole_text_measured(text, length, f.height);
}

// Lays a run out into a line set, or (LineCount) only counts its lines, breaking them with
// `breaker` (made for the run's break set and font). A fitter's setup gives what its layouts
// share; without one it is found here.
template <class Set>
int layout_with(DrawCtx* ctx, BoxFormat* fmt, Set* set, const TextRun* run,
                const BreakSet* breaks, int equal_split, int n, unsigned flags,
                std::uint16_t* used, Breaker& breaker, BoxTextFitter::Setup* setup) {
  *used = 0;
  if (run->length == 0 && (flags & kBoxOneLine)) return kBoxTextOk;
  const Header saved = save(set);
  const char* const start = run->text;
  const char* text = run->text;
  int remaining = run->length;
  auto done = [&](int result) {
    whole_text.valid = false;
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
  std::int32_t width = fmt->column[0];
  std::int32_t available = width;
  bool continuation = false;
  bool first = true;
  bool blank_next = false;
  static constexpr char kBlank[] = " ";
  Piece p;
  const char* piece_text = text;
  // A box that widens rather than wraps breaks a line only after a CR LF's indented
  // continuation: its prefixes are measured only then. A box that wraps measures a line's rest
  // only as far as its breaker asks, which is about a line: each line would otherwise measure
  // all the text after it again. That needs prefix widths that never decrease, which a negative
  // character extra breaks (layouts measure with no justification set: the drawing sets it for
  // one line and ends it).
  Prefixes how = Prefixes::kAll;
  int first_measured = INT_MAX;
  while (n > 0) {
    if (set->count >= kBoxLinesMax) return done(kBoxTextNoRoom);
    if (first) {
      Draw_SelectFont(ctx, run->font);
      first = false;
      if (setup != nullptr) {
        how = setup->how;
        first_measured = setup->first_measured;
        if (how == Prefixes::kAsAsked) sum_whole_text(*setup, run->text, run->length);
      } else if ((flags & kBoxWiden) != 0 && !equal_split) {
        how = Prefixes::kLate;
      } else if ((flags & kBoxWiden) == 0 && !equal_split && widths_never_decrease(ctx->ref_dc)) {
        how = Prefixes::kAsAsked;
        first_measured = first_count(breaker.char_bound(width));
        measure_whole_text(ctx->ref_dc, run->text, run->length);
      }
    }
    p = measure(ctx, text, remaining, how, first_measured);
    piece_text = text;
    if (blank_next && p.length == 1) {
      // The TAB rule: the tab left of "TAB CR LF" shows as a blank.
      SIZE size{};
      measure_into_prefix(ctx->ref_dc, kBlank, 1, &size);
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
      const std::int32_t share = whole_width() / n;
      if (share <= width) {
        available = share;
      } else if (flags & kBoxWiden) {
        BoxFmt_SetColumnWidth(fmt, 0, share);
        width = available = share;
      } else {
        available = width;
      }
    }
    if (p.crlf < 0 && !wider_than(breaker.limits.of(available))) {
      add_text_line(set, run, piece_text, p.length, kRecordsLines<Set> ? whole_width() : 0,
                    p.height, continuation);
      text += remaining;
      remaining = 0;
      if ((flags & kBoxOneLine) || n == 1) return done(kBoxTextOk);
      --n;
      continue;
    }
    if (p.crlf >= 0 && (flags & kBoxWiden) && wider_than(breaker.limits.of(available))) {
      width = available = whole_width();
      BoxFmt_SetColumnWidth(fmt, 0, width);
    }
    if (n == 1 || ((flags & kBoxWiden) && !equal_split && p.crlf < 0)) break;
    Break b{};
    if (p.crlf >= 0 && !wider_than(breaker.limits.of(available))) {
      b = Break{p.crlf, p.crlf, whole_width()};
    } else {
      b = break_line(piece_text, p, available, width, breaker, kRecordsLines<Set>);
      if (b.kept == 0) {
        if (!(flags & kBoxCut)) return done(kBoxTextUnbreakable);
        set->cut = 1;
        add_text_line(set, run, piece_text, p.length, whole_width(), p.height, continuation);
        text += p.length;
        return done(kBoxTextOk);
      }
    }
    add_text_line(set, run, piece_text, b.kept, b.width, p.height, continuation);
    continuation = true;
    set->indent = breaks->indent;
    text += b.next;
    remaining -= b.next;
    skip_breaks(text, remaining, breaker.chars, &blank_next);
    if (remaining == 0) return done(kBoxTextOk);
    --n;
  }
  // The text needs more lines than allowed, or wrapping was not asked for. A CR LF ends what
  // can be shown.
  const int shown = p.crlf >= 0 ? p.crlf : p.length;
  if (flags & kBoxWiden) {
    const std::int32_t whole = whole_width();
    if (whole > fmt->column[0]) {
      BoxFmt_SetColumnWidth(fmt, 0, whole);
    } else {
      BoxFmt_SetColumnWidth(fmt, 0, static_cast<std::int32_t>(fmt->column[0] * 1.1));
    }
    add_text_line(set, run, piece_text, shown, whole, p.height, continuation);
    text += shown;
    return done(kBoxTextOk);
  }
  if (flags & kBoxCut) {
    int kept = shown;
    std::int32_t kept_width = 0;
    const DeviceLimit limit = breaker.limits.of(available);
    if (p.crlf < 0 || wider_than(limit)) {
      kept = fit_count(shown, limit);
      kept_width = width_of(kept);
    } else {
      kept_width = whole_width();
    }
    add_text_line(set, run, piece_text, kept, kept_width, p.height, continuation);
    set->cut = 1;
    text += kept;
    return done(kBoxTextOk);
  }
  return done(kBoxTextMoreLines);
}

int layout(DrawCtx* ctx, BoxFormat* fmt, BoxLineSet* set, const TextRun* run,
           const BreakSet* breaks, int equal_split, int n, unsigned flags, std::uint16_t* used) {
  const LayoutBreaks layout_breaks(breaks);
  Breaker breaker{layout_breaks.chars(), Limits(ctx->ref_dc), run->font};
  return layout_with(ctx, fmt, set, run, breaks, equal_split, n, flags, used, breaker, nullptr);
}

// A picture's natural size fitted into a box keeping its proportions, at the box's top-left.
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

BoxTextFitter::BoxTextFitter(DrawCtx* ctx, const BoxFormat& format, std::uint16_t font,
                             const BreakSet* breaks, int n, unsigned flags)
    : ctx_(ctx), format_(format), font_(font), breaks_(breaks), n_(n), flags_(flags) {
  Draw_SelectFont(ctx, font);
  G32Device* ref = ctx->ref_dc;
  setup_ = std::make_unique<Setup>(breaks, ref, font);
  Setup& f = *setup_;
  // As a layout decides at its first line (never an equal split here).
  if ((flags & kBoxWiden) != 0) {
    f.how = Prefixes::kLate;
  } else if (widths_never_decrease(ref)) {
    f.how = Prefixes::kAsAsked;
    f.first_measured = first_count(f.breaker.char_bound(format.column[0]));
  }
  f.chunk = std::max(1, ref->text_chunk);
  f.sums = true;
  for (unsigned b = 0; b < 256 && f.sums; ++b) {
    const char c = static_cast<char>(b);
    SIZE size{};
    f.sums = G32_GetTextDeviceSums(ref, &c, 1, &f.term[b], &size) != 0;
    f.height = size.cy;
  }
}

BoxTextFitter::~BoxTextFitter() = default;

int BoxTextFitter::Fit(const char* text, std::uint16_t length, std::uint16_t* lines,
                       std::int32_t* height) {
  BoxFormat fmt = format_;
  LineCount count;
  const TextRun run{text, length, 0, kAlignLeft, font_, 0};
  std::uint16_t used = 0;
  const int result =
      layout_with(ctx_, &fmt, &count, &run, breaks_, 0, n_, flags_, &used, setup_->breaker,
                  setup_.get());
  *lines = count.count;
  *height = count.column_height[0];
  return result;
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
      BoxText_FitKeepAspect(natural, box_width, box_height, (draw_flags & kPictureNoEnlarge) != 0);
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
  const int n = fit_count(length, device_limit(ctx->ref_dc, width));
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
  if (natural.cx <= 0 || natural.cy <= 0 || box_width <= 0 || box_height <= 0) return SIZE{0, 0};
  const RECT box{0, 0, box_width, box_height};
  RECT fitted{};
  Rect_FitKeepAspect(&box, natural.cx, natural.cy, &fitted,
                     kFitLeft | kFitTop | (no_enlarge ? kFitNoEnlarge : 0));
  return SIZE{fitted.right - fitted.left, fitted.bottom - fitted.top};
}

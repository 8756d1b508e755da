// Lines and pages of a document, and drawing a page.
//
// Everything is laid out in twips (1/1440 inch): fonts are measured at 20 pixels a point on a
// memory context, so widths come out in twips directly and do not depend on any device's
// hinting. Document units are converted on the way in and out.
#include "platform/richtext/page_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/imaging/wmf_play.h"
#include "platform/richtext/picture_file.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"

namespace {

constexpr int32_t kDefaultTabTwips = 720;
constexpr int32_t kCellGapTwips = 108;
// A table's border line unless its row gives a width: three quarters of a point.
constexpr int32_t kRuleTwips = 15;

std::string font_key(const std::string& face, const PgStyle& s) {
  std::string key = face;
  key += '\0';
  key += std::to_string(s.point_size);
  key += (s.flags & kPgBold) ? 'b' : '-';
  key += (s.flags & kPgItalic) ? 'i' : '-';
  return key;
}

HFONT make_font(const std::string& face, const PgStyle& s, int height) {
  return CreateFont(-std::max(height, 1), 0, 0, 0, (s.flags & kPgBold) ? FW_BOLD : 400,
                    (s.flags & kPgItalic) ? 1 : 0, (s.flags & kPgUnderline) ? 1 : 0,
                    (s.flags & kPgStrikeout) ? 1 : 0, 0, 0, 0, 0, 0, face.c_str());
}

bool invisible(char16_t c, const PgStyle& s) {
  return c < 32 || c == kPgEmbedChar || (s.flags & kPgHidden) || s.embed >= 0;
}

char16_t shown(char16_t c, const PgStyle& s) {
  if ((s.flags & (kPgAllCaps | kPgSmallCaps)) && c >= 'a' && c <= 'z') return char16_t(c - 32);
  return c;
}

}  // namespace

// One face at one size and weight, measured at 20 pixels a point: widths are twips.
struct PgFontMeasure {
  HFONT font = nullptr;
  int32_t ascent = 0, descent = 0;
  int32_t narrow[256];
  std::unordered_map<char16_t, int32_t> wide;
};

// A style's measure as the document names it: its font's index, its size, bold and italic.
struct PgFontId {
  int32_t font = 0;
  int32_t point_size = 0;
  uint32_t weight = 0;  // kPgBold and kPgItalic of the style's flags
  bool operator==(const PgFontId&) const = default;
};
struct PgFontIdHash {
  std::size_t operator()(const PgFontId& id) const {
    const uint64_t a = (uint64_t(uint32_t(id.font)) << 32) | uint32_t(id.point_size);
    return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ id.weight);
  }
};

struct PgLayout::Fonts {
  HDC dc = nullptr;
  std::unordered_map<std::string, PgFontMeasure> measures;
  pg_ref doc = nullptr;
  // The last style looked up, so that a run of characters costs one lookup.
  const PgStyle* last_style = nullptr;
  PgFontMeasure* last = nullptr;
  // The measures of the document's fonts by index, so that a run of another style finds its
  // measure without composing the face's key; emptied for every document laid out.
  std::unordered_map<PgFontId, PgFontMeasure*, PgFontIdHash> by_id;

  Fonts() { dc = CreateCompatibleDC(nullptr); }
  ~Fonts() {
    for (auto& [key, m] : measures) DeleteObject(m.font);
    DeleteDC(dc);
  }

  PgFontMeasure& For(const PgStyle& s) {
    if (&s == last_style) return *last;
    const PgFontId id{s.font, s.point_size, s.flags & (kPgBold | kPgItalic)};
    if (auto known = by_id.find(id); known != by_id.end()) {
      last_style = &s;
      last = known->second;
      return *last;
    }
    const std::string& face = doc->fonts[std::size_t(s.font)].name;
    auto [it, added] = measures.try_emplace(font_key(face, s));
    PgFontMeasure& m = it->second;
    if (added) {
      m.font = make_font(face, s, s.point_size * 20);
      SelectObject(dc, m.font);
      TEXTMETRIC tm{};
      GetTextMetrics(dc, &tm);
      m.ascent = tm.tmAscent;
      m.descent = tm.tmDescent + tm.tmExternalLeading;
      std::fill(std::begin(m.narrow), std::end(m.narrow), -1);
    }
    by_id.emplace(id, &m);
    last_style = &s;
    last = &m;
    return m;
  }

  int32_t Width(char16_t c, const PgStyle& s) {
    PgFontMeasure& m = For(s);
    c = shown(c, s);
    int32_t* slot = c < 256 ? &m.narrow[c] : nullptr;
    if (slot && *slot >= 0) return *slot;
    if (!slot) {
      auto it = m.wide.find(c);
      if (it != m.wide.end()) return it->second;
    }
    SelectObject(dc, m.font);
    SIZE size{};
    const WCHAR w = c;
    GetTextExtentPoint32W(dc, &w, 1, &size);
    if (slot)
      *slot = size.cx;
    else
      m.wide[c] = size.cx;
    return size.cx;
  }
};

namespace {

// Walks the style runs alongside increasing offsets.
class StyleCursor {
 public:
  explicit StyleCursor(pg_ref doc) : doc_(doc) {}
  const PgStyle& At(int32_t offset) {
    const auto& runs = doc_->style_runs;
    if (runs.empty()) return doc_->styles.front();
    if (runs[run_].offset > offset || (run_ + 2 < runs.size() && runs[run_ + 2].offset <= offset)) {
      // A jump: found by search rather than walked.
      auto it = std::upper_bound(runs.begin(), runs.end(), offset,
                                 [](int32_t o, const PgRun& r) { return o < r.offset; });
      run_ = it == runs.begin() ? 0 : std::size_t(it - runs.begin()) - 1;
    }
    while (run_ + 1 < runs.size() && runs[run_ + 1].offset <= offset) ++run_;
    return doc_->styles[std::size_t(runs[run_].index)];
  }
  bool RunStartsAt(int32_t offset) const {
    const auto& runs = doc_->style_runs;
    return !runs.empty() && runs[run_].offset == offset;
  }

 private:
  pg_ref doc_;
  std::size_t run_ = 0;
};

int32_t to_twips(int64_t units, int32_t resolution) {
  return int32_t(units * 1440 / std::max(resolution, 1));
}

}  // namespace

PgLayout::PgLayout() : fonts_(std::make_unique<Fonts>()) {}
PgLayout::~PgLayout() = default;

namespace {

struct Breaker {
  Breaker(pg_ref d, PgLayout::Fonts* f) : doc(d), fonts(f), cursor(d) {}
  pg_ref doc;
  PgLayout::Fonts* fonts;
  StyleCursor cursor;
  const PgParagraph* paragraph = nullptr;
  bool row = false;
  // The paragraph's tab stops in twips from the tab origin, in order of position, and its
  // hanging indent's place (the first line's implicit stop), or -1.
  std::vector<PgTab> stops;
  int32_t hanging = -1;

  void Use(const PgParagraph& p) {
    paragraph = &p;
    row = p.table.cell_count > 0;
    stops.clear();
    for (int i = 0; i < std::clamp(p.tab_count, 0, kPgMaxTabs); ++i) {
      PgTab t = p.tabs[i];
      t.position = to_twips(t.position, doc->resolution);
      stops.push_back(t);
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const PgTab& a, const PgTab& b) { return a.position < b.position; });
    hanging = p.first_indent < 0 ? to_twips(p.left_indent, doc->resolution) : -1;
  }

  bool HardBreak(char16_t c) const {
    return c == kPgLineBreak || c == kPgPageBreak || c == kPgParagraphEnd;
  }

  // The width of what follows the tab at `o` up to the next tab or line end (before `limit`)
  // that a right or centred stop aligns; for a decimal stop, up to its decimal point.
  int32_t Segment(int32_t o, int32_t limit, int32_t kind) {
    int32_t w = 0;
    for (int32_t k = o + 1; k < limit; ++k) {
      const char16_t c = doc->text[std::size_t(k)];
      if (c == kPgTab || HardBreak(c)) break;
      if (kind == kPgTabDecimal && c == u'.' && cursor.At(k).embed < 0) break;
      w += Advance(k, 0, limit, false);
    }
    cursor.At(o);
    return w;
  }

  // The advance of the tab at `o` that starts at `x` (twips from the tab origin), and the
  // leader it is drawn with (0 none).
  int32_t Tab(int32_t o, int32_t x, int32_t limit, bool first, char16_t* leader) {
    *leader = 0;
    PgTab stop;
    bool found = false;
    for (const PgTab& t : stops) {
      if (t.position > x) {
        stop = t;
        found = true;
        break;
      }
    }
    if (first && hanging > x && (!found || hanging < stop.position)) {
      stop = PgTab{hanging, kPgTabLeft, 0};
      found = true;
    }
    if (!found) return (std::max(x, 0) / kDefaultTabTwips + 1) * kDefaultTabTwips - x;
    *leader = char16_t(stop.leader == '.' || stop.leader == '-' ? stop.leader : 0);
    int32_t to = stop.position;
    if (stop.kind == kPgTabRight || stop.kind == kPgTabDecimal) {
      to -= Segment(o, limit, stop.kind);
    } else if (stop.kind == kPgTabCenter) {
      to -= Segment(o, limit, stop.kind) / 2;
    }
    // What does not fit before the stop starts where the tab is.
    return std::max(to - x, 0);
  }

  // The advance of the character at `o` that starts at `x` (twips from the tab origin); the
  // line it is in ends at `limit` at the latest.
  int32_t Advance(int32_t o, int32_t x, int32_t limit, bool first) {
    const char16_t c = doc->text[std::size_t(o)];
    const PgStyle& s = cursor.At(o);
    if (s.embed >= 0) {
      if (!cursor.RunStartsAt(o) || std::size_t(s.embed) >= doc->embeds.size()) return 0;
      return to_twips(doc->embeds[std::size_t(s.embed)].width, doc->resolution);
    }
    if (c == kPgTab) {
      if (row) return 0;
      char16_t leader = 0;
      return Tab(o, x, limit, first, &leader);
    }
    if (c < 32 || (s.flags & kPgHidden)) return 0;
    return fonts->Width(c, s);
  }

  struct Leader {
    int32_t offset, from, to;
    char16_t c;
  };

  // Where each character of `line` begins, from the tab origin (`xs`, one more entry for the
  // line's end), the leaders of its tabs, and the end of its last visible character.
  int32_t Place(const PgLine& line, std::vector<int32_t>* xs, std::vector<Leader>* leaders) {
    const int32_t n = line.end - line.begin;
    xs->resize(std::size_t(n) + 1);
    if (leaders) leaders->clear();
    // A justified line spreads its room over the spaces after its last tab, up to its last
    // visible character.
    int32_t after_tab = line.begin, last_visible = line.begin - 1, spaces = 0;
    if (line.stretch > 0) {
      for (int32_t o = line.begin; o < line.end; ++o) {
        const char16_t c = doc->text[std::size_t(o)];
        if (c == kPgTab) after_tab = o + 1;
        if (c > u' ') last_visible = o;
      }
      for (int32_t o = after_tab; o < last_visible; ++o)
        spaces += doc->text[std::size_t(o)] == u' ';
    }
    int32_t x = line.x - line.paragraph_left - line.shift, k = 0, visible = x;
    for (int32_t o = line.begin; o < line.end; ++o) {
      (*xs)[std::size_t(o - line.begin)] = x + line.shift;
      const char16_t c = doc->text[std::size_t(o)];
      int32_t w = 0;
      if (c == kPgTab && !row) {
        cursor.At(o);
        char16_t leader = 0;
        w = Tab(o, x, line.end, line.first, &leader);
        if (leader != 0 && leaders)
          leaders->push_back({o, x + line.shift, x + w + line.shift, leader});
      } else {
        w = Advance(o, x, line.end, line.first);
      }
      if (spaces > 0 && c == u' ' && o >= after_tab && o < last_visible) {
        w += int32_t(int64_t(line.stretch) * (k + 1) / spaces - int64_t(line.stretch) * k / spaces);
        ++k;
      }
      x += w;
      if (c != u' ' && (c >= 32 || cursor.At(o).embed >= 0)) visible = x;
    }
    (*xs)[std::size_t(n)] = x + line.shift;
    return visible;
  }

  void Extent(int32_t o, int32_t* ascent, int32_t* descent) {
    const PgStyle& s = cursor.At(o);
    if (s.embed >= 0 && std::size_t(s.embed) < doc->embeds.size() && cursor.RunStartsAt(o)) {
      *ascent =
          std::max(*ascent, to_twips(doc->embeds[std::size_t(s.embed)].height, doc->resolution));
      return;
    }
    const PgFontMeasure& m = fonts->For(s);
    const int32_t raise = s.super_amount * 20;
    *ascent = std::max(*ascent, m.ascent + raise);
    *descent = std::max(*descent, m.descent + s.sub_amount * 20);
  }

  struct Piece {
    PgLine line;
    int32_t width = 0;  // from the line's start to the end of its last visible character
    bool page_break = false;
    bool wrapped = false;  // the line ends where the text was broken to fit, not at a break
  };

  // Breaks [b, e) into lines that start `first_start` (the first) or `rest_start` (the others)
  // twips from the tab origin and end by `right`.
  void Break(int32_t b, int32_t e, int32_t first_start, int32_t rest_start, int32_t right,
             std::vector<Piece>* out) {
    std::vector<int32_t> xs;
    int32_t begin = b;
    while (true) {
      const bool first = out->empty();
      const int32_t start = first ? first_start : rest_start;
      const int32_t limit = std::max(right - start, 1);
      int32_t x = 0, end = begin, last_break = -1;
      bool forced = false, page = false, wrapped = false;
      for (int32_t o = begin; o < e; ++o) {
        const char16_t c = doc->text[std::size_t(o)];
        if (HardBreak(c)) {
          end = o + 1;
          forced = true;
          page = c == kPgPageBreak;
          break;
        }
        const int32_t w = Advance(o, start + x, e, first);
        if (x + w > limit && o > begin && c != u' ') {
          end = last_break > begin ? last_break : o;
          forced = wrapped = true;
          break;
        }
        x += w;
        if (c == u' ') last_break = o + 1;
        end = o + 1;
      }
      if (!forced) end = e;
      Piece piece;
      piece.line.begin = begin;
      piece.line.end = end;
      piece.line.x = start;
      piece.line.first = first;
      piece.page_break = page;
      piece.wrapped = wrapped && end < e;
      // The line's height, and its width without the spaces it ends in.
      for (int32_t o = begin; o < end; ++o) Extent(o, &piece.line.ascent, &piece.line.descent);
      if (begin == end)
        Extent(std::max(0, std::min(begin, int32_t(doc->text.size()) - 1)), &piece.line.ascent,
               &piece.line.descent);
      piece.width = Place(piece.line, &xs, nullptr) - start;
      out->push_back(piece);
      begin = end;
      if (begin >= e) break;
    }
  }
};

// The borders of a table row whose cells have `edges` (twips from `left`), from `top` to
// `bottom`: each cell's own sides and the row's outer ones.
void add_row_rules(const PgParagraph& p, int32_t resolution, int32_t left,
                   const std::vector<int32_t>& edges, int32_t top, int32_t bottom,
                   std::vector<PgRule>* rules) {
  const int32_t w =
      p.border_width > 0 ? std::max(to_twips(p.border_width, resolution), 1) : kRuleTwips;
  const uint32_t color = p.border_color & 0xFFFFFF;
  auto across = [&](int32_t x0, int32_t x1, int32_t at) {
    rules->push_back(
        {{left + x0 - w / 2, at - w / 2, left + x1 - w / 2 + w, at - w / 2 + w}, color});
  };
  auto down = [&](int32_t at) {
    rules->push_back(
        {{left + at - w / 2, top - w / 2, left + at - w / 2 + w, bottom - w / 2 + w}, color});
  };
  const std::size_t cells = edges.size() - 1;
  for (std::size_t i = 0; i < cells; ++i) {
    uint32_t b = p.table.cells[i].border;
    if (i == 0) b |= p.table.border & 0x1;
    if (i + 1 == cells) b |= p.table.border & 0x100;
    b |= p.table.border & 0x1010000;
    if (b & 0x1) down(edges[i]);
    if (b & 0x100) down(edges[i + 1]);
    if (b & 0x10000) across(edges[i], edges[i + 1], top);
    if (b & 0x1000000) across(edges[i], edges[i + 1], bottom);
  }
}

int32_t line_height(const Breaker::Piece& piece, const PgParagraph& p, int32_t res) {
  return std::max(piece.line.ascent + piece.line.descent, to_twips(p.line_spacing, res));
}

// The height a kept paragraph needs in its column, twips: its own lines, then every paragraph
// it is kept with in turn, up to the first line of the first that is not kept (a table row
// ends the run). `width` is the column's width.
int32_t kept_height(pg_ref doc, PgLayout::Fonts* fonts, int32_t pb,
                    const std::vector<Breaker::Piece>& lines, int32_t width) {
  constexpr int kMaxKept = 8;  // a run of headings longer than this is not held together
  const std::u16string& text = doc->text;
  const int32_t size = int32_t(text.size());
  const int32_t res = doc->resolution;
  const PgParagraph* p = &pgGetParInfoRec(doc, pb);
  int32_t height = 0;
  for (const Breaker::Piece& piece : lines) height += line_height(piece, *p, res);
  int32_t qb = pb;
  while (qb < size && text[std::size_t(qb)] != kPgParagraphEnd) ++qb;
  if (qb < size) ++qb;
  Breaker br(doc, fonts);
  std::vector<Breaker::Piece> pieces;
  for (int kept = 0; kept < kMaxKept && qb < size && p->keep_next; ++kept) {
    height += to_twips(p->space_after, res);
    int32_t qe = qb;
    while (qe < size && text[std::size_t(qe)] != kPgParagraphEnd) ++qe;
    if (qe < size) ++qe;
    p = &pgGetParInfoRec(doc, qb);
    br.Use(*p);
    if (br.row) break;
    pieces.clear();
    const int32_t li = to_twips(p->left_indent, res);
    br.Break(qb, qe, li + to_twips(p->first_indent, res), li,
             width - to_twips(p->right_indent, res), &pieces);
    if (pieces.empty()) break;
    height += to_twips(p->space_before, res);
    if (!p->keep_next) return height + line_height(pieces.front(), *p, res);
    for (const Breaker::Piece& piece : pieces) height += line_height(piece, *p, res);
    qb = qe;
  }
  return height;
}

}  // namespace

void PgLayout::Build(pg_ref doc, const PgRect& area, PgPageAreaHook hook, void* hook_data) {
  doc_ = doc;
  fonts_->doc = doc;
  fonts_->last_style = nullptr;
  fonts_->by_id.clear();
  pages_.clear();
  const int32_t res = doc->resolution;
  std::vector<PgRect> columns;
  auto areas = [&](int32_t page) {
    columns.clear();
    if (hook) hook(area, page, hook_data, &columns);
    if (columns.empty()) columns.push_back(area);
    for (PgRect& r : columns) {
      r = {to_twips(r.left, res), to_twips(r.top, res), to_twips(r.right, res),
           to_twips(r.bottom, res)};
    }
  };
  int32_t page_index = 0;
  std::size_t col = 0;
  int32_t y = 0;
  bool column_used = false;
  areas(0);
  pages_.push_back({});
  y = columns[0].top;
  auto next_column = [&](int32_t at, bool whole_page) {
    if (whole_page || ++col >= columns.size()) {
      areas(++page_index);
      col = 0;
      pages_.push_back({});
      pages_.back().begin = at;
    }
    y = columns[col].top;
    column_used = false;
  };

  Breaker br(doc, fonts_.get());
  const std::u16string& text = doc->text;
  const int32_t size = int32_t(text.size());
  std::vector<Breaker::Piece> pieces;
  for (int32_t pb = 0; pb < size;) {
    int32_t pe = pb;
    while (pe < size && text[std::size_t(pe)] != kPgParagraphEnd) ++pe;
    if (pe < size) ++pe;  // the paragraph end goes with the last line
    const PgParagraph& p = pgGetParInfoRec(doc, pb);
    br.Use(p);
    const int32_t li = to_twips(p.left_indent, res), ri = to_twips(p.right_indent, res);
    const int32_t fi = to_twips(p.first_indent, res);
    const int32_t leading = to_twips(p.line_spacing, res);
    y += to_twips(p.space_before, res);
    const PgRect* c = &columns[col];
    if (br.row) {
      // Cells side by side; the row moves on whole.
      std::vector<std::vector<Breaker::Piece>> cells;
      std::vector<int32_t> edges{0};  // the cells' edges from the row's left
      int32_t cb = pb;
      for (int i = 0; i < std::min(p.table.cell_count, kPgMaxCells) && cb < pe; ++i) {
        int32_t ce = cb;
        const bool last = i + 1 == p.table.cell_count;
        while (ce < pe && (last || text[std::size_t(ce)] != kPgTab)) ++ce;
        if (ce < pe) ++ce;
        const int32_t left = edges.back();
        const int32_t right = std::max(to_twips(p.table.cells[i].right, res), left);
        const int32_t width = std::max(right - left - 2 * kCellGapTwips, 1);
        cells.emplace_back();
        br.Break(cb, ce, 0, 0, width, &cells.back());
        edges.push_back(right);
        cb = ce;
      }
      int32_t height = 0;
      for (const auto& cell : cells) {
        int32_t h = 0;
        for (const auto& piece : cell)
          h += std::max(piece.line.ascent + piece.line.descent, leading);
        height = std::max(height, h);
      }
      if (y + height > c->bottom && column_used) {
        next_column(pb, false);
        c = &columns[col];
      }
      const int32_t row_left = c->left + li;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        int32_t cy = y;
        for (auto& piece : cells[i]) {
          piece.line.top = cy;
          piece.line.paragraph_left = row_left + edges[i] + kCellGapTwips;
          piece.line.x = piece.line.paragraph_left;
          cy += std::max(piece.line.ascent + piece.line.descent, leading);
          pages_.back().lines.push_back(piece.line);
        }
      }
      add_row_rules(p, res, row_left, edges, y, y + height, &pages_.back().rules);
      y += height;
      column_used = true;
    } else {
      pieces.clear();
      const int32_t right = c->right - c->left - ri;
      br.Break(pb, pe, li + fi, li, right, &pieces);
      // A heading kept with what follows moves on to the next column when it and the first
      // line after it do not both fit here, unless they would fit in no column at all.
      if (p.keep_next && column_used) {
        const int32_t need = kept_height(doc, fonts_.get(), pb, pieces, c->right - c->left);
        if (y + need > c->bottom && columns[col].top + need <= c->bottom) {
          next_column(pb, false);
          c = &columns[col];
        }
      }
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        Breaker::Piece& piece = pieces[i];
        const int32_t h = std::max(piece.line.ascent + piece.line.descent, leading);
        if (y + h > c->bottom && column_used) {
          next_column(piece.line.begin, false);
          c = &columns[col];
        }
        const int32_t start = piece.line.x;
        const int32_t room = c->right - c->left - ri - start;
        int32_t shift = 0;
        if (p.alignment == kPgAlignCenter) shift = std::max(0, (room - piece.width) / 2);
        if (p.alignment == kPgAlignRight) shift = std::max(0, room - piece.width);
        // A justified paragraph's lines end at its right edge, all but the last and those that
        // end in a break.
        if (p.alignment == kPgAlignJustify && piece.wrapped)
          piece.line.stretch = std::max(0, room - piece.width);
        piece.line.top = y;
        piece.line.paragraph_left = c->left;
        piece.line.shift = shift;
        piece.line.x = c->left + start + shift;
        pages_.back().lines.push_back(piece.line);
        y += h;
        column_used = true;
        if (piece.page_break) next_column(piece.line.end, true), c = &columns[col];
      }
    }
    y += to_twips(p.space_after, res);
    pb = pe;
  }
}

void PgLayout::DropBlankTrailingPages() {
  if (doc_ == nullptr) return;
  const std::u16string& text = doc_->text;
  auto blank = [&](const PgPage& page) {
    if (!page.rules.empty()) return false;
    for (const PgLine& line : page.lines) {
      for (int32_t i = std::max(line.begin, 0); i < line.end && std::size_t(i) < text.size(); ++i) {
        const char16_t ch = text[std::size_t(i)];
        if (ch != u' ' && ch != kPgTab && ch != kPgParagraphEnd && ch != kPgLineBreak &&
            ch != kPgPageBreak)
          return false;
      }
    }
    return true;
  };
  while (pages_.size() > 1 && blank(pages_.back())) pages_.pop_back();
}

int32_t PgLayout::PageOf(int32_t start) const {
  for (std::size_t i = pages_.size(); i-- > 0;) {
    if (pages_[i].begin <= start) return int32_t(i);
  }
  return 0;
}

const std::vector<int32_t>& PgLayout::Place(const PgLine& line) {
  Breaker br(doc_, fonts_.get());
  br.Use(pgGetParInfoRec(doc_, line.begin));
  std::vector<Breaker::Leader> leaders;
  br.Place(line, &placed_, &leaders);
  leaders_.clear();
  for (const auto& l : leaders) leaders_.push_back({l.offset, l.from, l.to, l.c});
  return placed_;
}

namespace {

// The embedded items drawn here rather than by the host: metafiles, PNG and JPEG pictures, and
// objects whose picture is one of them. True when it was drawn (or was one and could not be).
bool draw_own_embed(HDC dc, const PgEmbed& item, const RECT& box) {
  const bool picture = item.kind == kPgEmbedMetafile || item.kind == kPgEmbedPngPicture ||
                       item.kind == kPgEmbedJpegPicture;
  const bool shown = (item.kind == kPgEmbedObject || item.kind == kPgEmbedOleObject) &&
                     (item.flags & kPgEmbedIsResult);
  if (!picture && !shown) return false;
  if (item.data.empty()) return true;
  // An object's result and a picture say by their bytes whether they are a picture file.
  if (PictureFileKind(item.data) != 0)
    PictureFileDraw(dc, box, item.data);
  else if (item.kind != kPgEmbedPngPicture && item.kind != kPgEmbedJpegPicture)
    Wmf_Play(dc, box, item.data.data(), item.data.size());
  return true;
}

}  // namespace

void PgLayout::Draw(HDC dc, int32_t index, double scale) {
  if (index < 0 || std::size_t(index) >= pages_.size() || doc_ == nullptr) return;
  const double s = scale * doc_->resolution / 1440.0;
  auto at = [s](int32_t twips) { return int(std::lround(twips * s)); };
  const int saved = SaveDC(dc);
  const PgPage& page = pages_[std::size_t(index)];
  // Table borders first, each at least a pixel wide.
  for (const PgRule& rule : page.rules) {
    RECT r{at(rule.box.left), at(rule.box.top), at(rule.box.right), at(rule.box.bottom)};
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    HBRUSH brush = CreateSolidBrush(rule.color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  std::unordered_map<std::string, HFONT> drawing;
  StyleCursor cursor(doc_);
  std::u16string run;
  std::vector<int> dx;
  const PgStyle* segment = nullptr;  // the style of the stretch in `run`
  int32_t segment_x = 0, baseline = 0, left = 0;
  auto select = [&](const PgStyle& style) {
    const std::string& face = doc_->fonts[std::size_t(style.font)].name;
    const std::string key = font_key(face, style) + std::to_string(style.flags);
    auto [it, added] = drawing.try_emplace(key, nullptr);
    if (added) it->second = make_font(face, style, at(style.point_size * 20));
    SelectObject(dc, it->second);
    SetTextColor(dc, style.color & 0xFFFFFF);
  };
  auto flush = [&] {
    if (!run.empty()) {
      const PgStyle& style = *segment;
      select(style);
      const int32_t lift = (style.super_amount - style.sub_amount) * 20;
      ExtTextOutW(dc, at(left + segment_x), at(baseline - lift), 0, nullptr,
                  reinterpret_cast<const WCHAR*>(run.data()), UINT(run.size()), dx.data());
    }
    run.clear();
    dx.clear();
    segment = nullptr;
  };
  for (const PgLine& line : page.lines) {
    const std::vector<int32_t>& xs = Place(line);
    baseline = line.top + line.ascent;
    left = line.paragraph_left;  // tab stops count from the column's left
    for (int32_t o = line.begin; o < line.end; ++o) {
      const PgStyle& style = cursor.At(o);
      const char16_t c = doc_->text[std::size_t(o)];
      const int32_t x = xs[std::size_t(o - line.begin)];
      const int32_t w = xs[std::size_t(o - line.begin) + 1] - x;
      if (invisible(c, style)) {
        flush();
        if (style.embed >= 0 && w > 0 && cursor.RunStartsAt(o)) {
          const PgEmbed& item = doc_->embeds[std::size_t(style.embed)];
          const int32_t h = to_twips(item.height, doc_->resolution);
          const RECT box{at(left + x), at(baseline - h), at(left + x + w), at(baseline)};
          if (!draw_own_embed(dc, item, box) && embed_hook_ != nullptr)
            embed_hook_(embed_data_, dc, o, item, box);
        }
        continue;
      }
      if (&style != segment) {
        flush();
        segment = &style;
        segment_x = x;
      }
      run.push_back(shown(c, style));
      dx.push_back(at(left + x + w) - at(left + x));
    }
    flush();
    // Leaders fill their tabs with dots or hyphens on a grid of their own width, so that the
    // leaders of lines one below the other line up.
    for (const Leader& leader : leaders_) {
      const PgStyle& style = cursor.At(leader.offset);
      const int32_t w = std::max(fonts_->Width(leader.c, style), 1);
      for (int32_t x = (leader.from + w - 1) / w * w; x + 2 * w <= leader.to; x += w) {
        run.push_back(leader.c);
        dx.push_back(at(left + x + w) - at(left + x));
        if (run.size() == 1) segment_x = x;
      }
      if (!run.empty()) {
        segment = &style;
        flush();
      }
    }
  }
  RestoreDC(dc, saved);
  for (auto& [key, font] : drawing) DeleteObject(font);
}

int32_t PgLayout::CharX(const PgLine& line, int32_t offset) {
  if (doc_ == nullptr) return line.x;
  const std::vector<int32_t>& xs = Place(line);
  const int32_t at = std::clamp(offset, line.begin, line.end) - line.begin;
  return line.paragraph_left + xs[std::size_t(at)];
}

int32_t PgLayout::HitX(const PgLine& line, int32_t x) {
  if (doc_ == nullptr) return line.begin;
  const std::vector<int32_t>& xs = Place(line);
  const int32_t target = x - line.paragraph_left;
  // The line's closing break is no place for the caret: it stays before it.
  int32_t last = line.end;
  if (last > line.begin) {
    const char16_t c = doc_->text[std::size_t(last - 1)];
    if (c == kPgParagraphEnd || c == kPgLineBreak || c == kPgPageBreak) --last;
  }
  for (int32_t o = line.begin; o < last; ++o) {
    const std::size_t i = std::size_t(o - line.begin);
    if (target < xs[i] + (xs[i + 1] - xs[i]) / 2) return o;
  }
  return last;
}

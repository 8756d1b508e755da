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

#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/text.h"

namespace {

constexpr int32_t kDefaultTabTwips = 720;
constexpr int32_t kCellGapTwips = 108;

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

struct PgLayout::Fonts {
  HDC dc = nullptr;
  std::unordered_map<std::string, PgFontMeasure> measures;
  pg_ref doc = nullptr;
  // The last style looked up, so that a run of characters costs one lookup.
  const PgStyle* last_style = nullptr;
  PgFontMeasure* last = nullptr;

  Fonts() { dc = CreateCompatibleDC(nullptr); }
  ~Fonts() {
    for (auto& [key, m] : measures) DeleteObject(m.font);
    DeleteDC(dc);
  }

  PgFontMeasure& For(const PgStyle& s) {
    if (&s == last_style) return *last;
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
    while (run_ + 1 < runs.size() && runs[run_ + 1].offset <= offset) ++run_;
    while (run_ > 0 && runs[run_].offset > offset) --run_;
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
  pg_ref doc;
  PgLayout::Fonts* fonts;
  StyleCursor cursor;
  const PgParagraph* paragraph = nullptr;
  bool row = false;

  // The advance of the character at `o` that starts at `x` (twips from the paragraph's left).
  int32_t Advance(int32_t o, int32_t x) {
    const char16_t c = doc->text[std::size_t(o)];
    const PgStyle& s = cursor.At(o);
    if (s.embed >= 0) {
      if (!cursor.RunStartsAt(o) || std::size_t(s.embed) >= doc->embeds.size()) return 0;
      return to_twips(doc->embeds[std::size_t(s.embed)].width, doc->resolution);
    }
    if (c == kPgTab) {
      if (row) return 0;
      for (int i = 0; i < std::min(paragraph->tab_count, kPgMaxTabs); ++i) {
        const int32_t stop = to_twips(paragraph->tabs[i].position, doc->resolution);
        if (stop > x) return stop - x;
      }
      return (x / kDefaultTabTwips + 1) * kDefaultTabTwips - x;
    }
    if (c < 32 || (s.flags & kPgHidden)) return 0;
    return fonts->Width(c, s);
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
    int32_t width = 0;
    bool page_break = false;
  };

  // Breaks [b, e) into lines of at most `first` twips (the first) and `rest` (the others).
  void Break(int32_t b, int32_t e, int32_t first, int32_t rest, std::vector<Piece>* out) {
    int32_t begin = b;
    while (true) {
      const int32_t limit = out->empty() ? first : rest;
      int32_t x = 0, end = begin, last_break = -1;
      bool forced = false, page = false;
      for (int32_t o = begin; o < e; ++o) {
        const char16_t c = doc->text[std::size_t(o)];
        if (c == kPgLineBreak || c == kPgPageBreak || c == kPgParagraphEnd) {
          end = o + 1;
          forced = true;
          page = c == kPgPageBreak;
          break;
        }
        const int32_t w = Advance(o, x);
        if (x + w > limit && o > begin && c != u' ') {
          end = last_break > begin ? last_break : o;
          forced = true;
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
      piece.page_break = page;
      // The line's height, and its width without the spaces it ends in.
      int32_t w = 0, visible = 0;
      for (int32_t o = begin; o < end; ++o) {
        Extent(o, &piece.line.ascent, &piece.line.descent);
        w += Advance(o, w);
        const char16_t c = doc->text[std::size_t(o)];
        if (c != u' ' && c >= 32) visible = w;
      }
      if (begin == end)
        Extent(std::max(0, std::min(begin, int32_t(doc->text.size()) - 1)), &piece.line.ascent,
               &piece.line.descent);
      piece.width = visible;
      out->push_back(piece);
      begin = end;
      if (begin >= e) break;
    }
  }
};

}  // namespace

void PgLayout::Build(pg_ref doc, const PgRect& area, PgPageAreaHook hook, void* hook_data) {
  doc_ = doc;
  fonts_->doc = doc;
  fonts_->last_style = nullptr;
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

  Breaker br{doc, fonts_.get(), StyleCursor(doc)};
  const std::u16string& text = doc->text;
  const int32_t size = int32_t(text.size());
  std::vector<Breaker::Piece> pieces;
  for (int32_t pb = 0; pb < size;) {
    int32_t pe = pb;
    while (pe < size && text[std::size_t(pe)] != kPgParagraphEnd) ++pe;
    if (pe < size) ++pe;  // the paragraph end goes with the last line
    const PgParagraph& p = pgGetParInfoRec(doc, pb);
    br.paragraph = &p;
    br.row = p.table.cell_count > 0;
    const int32_t li = to_twips(p.left_indent, res), ri = to_twips(p.right_indent, res);
    const int32_t fi = to_twips(p.first_indent, res);
    const int32_t leading = to_twips(p.line_spacing, res);
    y += to_twips(p.space_before, res);
    const PgRect* c = &columns[col];
    if (br.row) {
      // Cells side by side; the row moves on whole.
      std::vector<std::vector<Breaker::Piece>> cells;
      std::vector<int32_t> lefts;
      int32_t cb = pb, left = 0;
      for (int i = 0; i < p.table.cell_count && cb < pe; ++i) {
        int32_t ce = cb;
        const bool last = i + 1 == p.table.cell_count;
        while (ce < pe && (last || text[std::size_t(ce)] != kPgTab)) ++ce;
        if (ce < pe) ++ce;
        const int32_t right = to_twips(p.table.cells[i].right, res);
        const int32_t width = std::max(right - left - 2 * kCellGapTwips, 1);
        cells.emplace_back();
        br.Break(cb, ce, width, width, &cells.back());
        lefts.push_back(left + kCellGapTwips);
        left = std::max(right, left);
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
      for (std::size_t i = 0; i < cells.size(); ++i) {
        int32_t cy = y;
        for (auto& piece : cells[i]) {
          piece.line.top = cy;
          piece.line.x = c->left + li + lefts[i];
          piece.line.paragraph_left = piece.line.x;
          cy += std::max(piece.line.ascent + piece.line.descent, leading);
          pages_.back().lines.push_back(piece.line);
        }
      }
      y += height;
      column_used = true;
    } else {
      pieces.clear();
      const int32_t width = c->right - c->left - li - ri;
      br.Break(pb, pe, std::max(width - fi, 1), std::max(width, 1), &pieces);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        Breaker::Piece& piece = pieces[i];
        const int32_t h = std::max(piece.line.ascent + piece.line.descent, leading);
        if (y + h > c->bottom && column_used) {
          next_column(piece.line.begin, false);
          c = &columns[col];
        }
        const int32_t indent = li + (i == 0 ? fi : 0);
        const int32_t room = c->right - c->left - ri - indent;
        int32_t shift = 0;
        if (p.alignment == kPgAlignCenter) shift = std::max(0, (room - piece.width) / 2);
        if (p.alignment == kPgAlignRight) shift = std::max(0, room - piece.width);
        piece.line.top = y;
        piece.line.paragraph_left = c->left + indent;
        piece.line.x = c->left + indent + shift;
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

int32_t PgLayout::PageOf(int32_t start) const {
  for (std::size_t i = pages_.size(); i-- > 0;) {
    if (pages_[i].begin <= start) return int32_t(i);
  }
  return 0;
}

void PgLayout::Draw(HDC dc, int32_t index, double scale) {
  if (index < 0 || std::size_t(index) >= pages_.size() || doc_ == nullptr) return;
  const double s = scale * doc_->resolution / 1440.0;
  auto at = [s](int32_t twips) { return int(std::lround(twips * s)); };
  const int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  std::unordered_map<std::string, HFONT> drawing;
  Breaker br{doc_, fonts_.get(), StyleCursor(doc_)};
  std::u16string run;
  std::vector<int> dx;
  const PgStyle* segment = nullptr;  // the style of the stretch in `run`
  int32_t segment_x = 0, baseline = 0, left = 0;
  auto flush = [&] {
    if (!run.empty()) {
      const PgStyle& style = *segment;
      const std::string& face = doc_->fonts[std::size_t(style.font)].name;
      const std::string key = font_key(face, style) + std::to_string(style.flags);
      auto [it, added] = drawing.try_emplace(key, nullptr);
      if (added) it->second = make_font(face, style, at(style.point_size * 20));
      SelectObject(dc, it->second);
      SetTextColor(dc, style.color & 0xFFFFFF);
      const int32_t lift = (style.super_amount - style.sub_amount) * 20;
      ExtTextOutW(dc, at(left + segment_x), at(baseline - lift), 0, nullptr,
                  reinterpret_cast<const WCHAR*>(run.data()), UINT(run.size()), dx.data());
    }
    run.clear();
    dx.clear();
    segment = nullptr;
  };
  for (const PgLine& line : pages_[std::size_t(index)].lines) {
    const PgParagraph& p = pgGetParInfoRec(doc_, line.begin);
    br.paragraph = &p;
    br.row = p.table.cell_count > 0;
    baseline = line.top + line.ascent;
    left = line.paragraph_left;  // tab stops count from the paragraph's left
    int32_t x = line.x - left;
    for (int32_t o = line.begin; o < line.end; ++o) {
      const PgStyle& style = br.cursor.At(o);
      const char16_t c = doc_->text[std::size_t(o)];
      const int32_t w = br.Advance(o, x);
      if (invisible(c, style)) {
        flush();
        if (embed_hook_ != nullptr && style.embed >= 0 && w > 0) {
          const PgEmbed& item = doc_->embeds[std::size_t(style.embed)];
          const int32_t h = to_twips(item.height, doc_->resolution);
          const RECT box{at(left + x), at(baseline - h), at(left + x + w), at(baseline)};
          embed_hook_(embed_data_, dc, o, item, box);
        }
        x += w;
        continue;
      }
      if (&style != segment) {
        flush();
        segment = &style;
        segment_x = x;
      }
      run.push_back(shown(c, style));
      dx.push_back(at(left + x + w) - at(left + x));
      x += w;
    }
    flush();
  }
  RestoreDC(dc, saved);
  for (auto& [key, font] : drawing) DeleteObject(font);
}

int32_t PgLayout::CharX(const PgLine& line, int32_t offset) {
  if (doc_ == nullptr) return line.x;
  Breaker br{doc_, fonts_.get(), StyleCursor(doc_)};
  br.paragraph = &pgGetParInfoRec(doc_, line.begin);
  br.row = br.paragraph->table.cell_count > 0;
  int32_t x = line.x - line.paragraph_left;
  const int32_t end = std::min(offset, line.end);
  for (int32_t o = line.begin; o < end; ++o) x += br.Advance(o, x);
  return line.paragraph_left + x;
}

int32_t PgLayout::HitX(const PgLine& line, int32_t x) {
  if (doc_ == nullptr) return line.begin;
  Breaker br{doc_, fonts_.get(), StyleCursor(doc_)};
  br.paragraph = &pgGetParInfoRec(doc_, line.begin);
  br.row = br.paragraph->table.cell_count > 0;
  int32_t at = line.x - line.paragraph_left;
  const int32_t target = x - line.paragraph_left;
  // The line's closing break is no place for the caret: it stays before it.
  int32_t last = line.end;
  if (last > line.begin) {
    const char16_t c = doc_->text[std::size_t(last - 1)];
    if (c == kPgParagraphEnd || c == kPgLineBreak || c == kPgPageBreak) --last;
  }
  for (int32_t o = line.begin; o < last; ++o) {
    const int32_t w = br.Advance(o, at);
    if (target < at + w / 2) return o;
    at += w;
  }
  return last;
}

// The document model: the text, its runs and records, and the pg* operations on them.
#include "platform/richtext/document.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "platform/win/dc.h"
#include "platform/win/font.h"

namespace {

// The key is the record's raw bytes, so two records count as equal only when every byte matches,
// any padding included. The assert keeps out types with pointers to owned data, such as strings,
// whose bytes don't represent their value.
template <typename Record>
std::string key_of(const Record& record) {
  static_assert(std::is_trivially_copyable_v<Record>);
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The record index a run list gives the character at `offset` (runs not empty).
int32_t index_at(const std::vector<PgRun>& runs, int32_t offset) {
  // Finds the first run that starts after the offset; the run before it covers the character. With
  // runs at 0 and 5, offset 4 belongs to the first and offset 5 to the second.
  auto it = std::upper_bound(runs.begin(), runs.end(), offset,
                             [](int32_t o, const PgRun& run) { return o < run.offset; });
  return it == runs.begin() ? runs.front().index : std::prev(it)->index;
}

// Joins a run at `i` with the run before it when both name the same record.
void merge_at(std::vector<PgRun>& runs, std::size_t i) {
  // An index of 0 or past the end does nothing, so callers may pass a neighbour's position without
  // checking that it exists.
  if (i > 0 && i < runs.size() && runs[i].index == runs[i - 1].index) runs.erase(runs.begin() + i);
}

// Opens room for `length` characters inserted at `position`: runs starting there or later move
// on, so the new characters continue the run before them (or the first run at offset 0).
void shift_for_insert(std::vector<PgRun>& runs, int32_t position, int32_t length) {
  // Walks from the back and stops at the first run before the position. The run at 0 never moves,
  // because a run list must start at 0. With runs at 0 and 5, inserting 3 characters at 5 gives 0
  // and 8.
  for (auto it = runs.rbegin(); it != runs.rend() && it->offset >= position; ++it)
    if (it->offset > 0) it->offset += length;
}

// Makes [begin, end) of a text of `size` characters name `index`.
void set_range(std::vector<PgRun>& runs, int32_t begin, int32_t end, int32_t size, int32_t index) {
  // Runs hold only their start, so the change also needs a run at `end` that restores what
  // followed. Setting [3, 6) to B in ten characters of A turns {0 A} into {0 A, 3 B, 6 A}. The
  // offsets must already fit the text of `size` characters.
  if (begin >= end) return;
  if (runs.empty()) {
    runs.push_back({0, index});
    return;
  }
  const bool has_after = end < size;
  // Read before the erase below, which may remove the run that covers the character at `end`.
  const int32_t after = has_after ? index_at(runs, end) : 0;
  auto first = std::lower_bound(runs.begin(), runs.end(), begin,
                                [](const PgRun& run, int32_t o) { return run.offset < o; });
  // The upper bound also takes in a run starting exactly at `end`; it is put back below with the
  // record saved in `after`.
  auto last = std::upper_bound(first, runs.end(), end,
                               [](int32_t o, const PgRun& run) { return o < run.offset; });
  // Kept as an index because the erase and inserts invalidate iterators.
  const std::size_t at = first - runs.begin();
  first = runs.erase(first, last);
  if (has_after) first = runs.insert(first, PgRun{end, after});
  runs.insert(first, PgRun{begin, index});
  // Merging goes from right to left, so that an erased run does not shift the positions still to
  // be checked.
  merge_at(runs, at + (has_after ? 1 : 0) + 1);
  merge_at(runs, at + 1);
  merge_at(runs, at);
}

// Stores each distinct style once: emplace leaves an existing key alone and hands back its number,
// so equal styles share one record and runs can be compared by number.
int32_t add_style(pg_ref doc, const PgStyle& style) {
  auto [it, added] = doc->style_index.emplace(key_of(style), int32_t(doc->styles.size()));
  if (added) doc->styles.push_back(style);
  return it->second;
}

// An offset just after a paragraph mark is already a start and comes back unchanged.
int32_t paragraph_start(const std::u16string& text, int32_t offset) {
  while (offset > 0 && text[offset - 1] != kPgParagraphEnd) --offset;
  return offset;
}

// The end lies just after the paragraph's mark, or at the end of the text. In a text of "ab", a
// mark and "cd", offset 1 gives 3, and offset 3 stays 3 because the character before it is the
// mark. The test for 0 avoids reading before the text.
int32_t paragraph_end(const std::u16string& text, int32_t offset) {
  const int32_t size = int32_t(text.size());
  while (offset < size && (offset == 0 || text[offset - 1] != kPgParagraphEnd)) ++offset;
  return offset;
}

// The limit counts bytes, not characters.
std::string cut_name(std::string name) {
  if (name.size() > 63) name.resize(63);
  return name;
}

}  // namespace

PgStyle pgDefaultStyle() { return PgStyle{}; }

// Record 0 of the fonts, styles and paragraphs is created here and must always exist: lookups in
// an empty text and text inserted without formatting fall back on it. The caller owns the document
// and frees it with pgDispose.
pg_ref pgNew(const PgRect& page_area) {
  auto* doc = new PgDocument;
  doc->area = page_area;
  doc->fonts.push_back(PgFont{"Times New Roman", "", 0, 0});
  add_style(doc, pgDefaultStyle());
  pgAddParInfo(doc, PgParagraph{});
  // One inch at top and bottom and a quarter more at the sides, as a new page has them.
  doc->info.margins = {90, 72, 90, 72};
  // In the margins' unit of 72 to the inch, 612 and 792 are 8.5 and 11 inches.
  doc->info.page = {0, 0, 612, 792};
  return doc;
}

void pgDispose(pg_ref doc) { delete doc; }

// Makes an empty document with the same setup: text, runs, links and embedded items are not
// copied. Fonts and named styles keep their order, so their numbers mean the same in both
// documents. The caller owns the result.
pg_ref pgNewShell(pg_ref doc) {
  pg_ref shell = pgNew(doc->area);
  shell->resolution = doc->resolution;
  shell->fonts = doc->fonts;
  shell->named_styles = doc->named_styles;
  shell->default_named_style = doc->default_named_style;
  shell->info = doc->info;
  shell->title = doc->title;
  shell->page_color = doc->page_color;
  // The record pgNew put in slot 0 is dropped, together with its key, so that the source's default
  // paragraph becomes number 0.
  shell->paragraphs.clear();
  shell->par_index.clear();
  pgAddParInfo(shell, doc->paragraphs.front());
  return shell;
}

// A zero or negative resolution is ignored and the old one stays.
void pgSetDeviceRes(pg_ref doc, int32_t dots_per_inch) {
  if (dots_per_inch > 0) doc->resolution = dots_per_inch;
}

int32_t pgTextSize(pg_ref doc) { return int32_t(doc->text.size()); }

// Shares records the way add_style does: a byte-identical paragraph returns the number it already
// has.
int32_t pgAddParInfo(pg_ref doc, const PgParagraph& paragraph) {
  auto [it, added] = doc->par_index.emplace(key_of(paragraph), int32_t(doc->paragraphs.size()));
  if (added) doc->paragraphs.push_back(paragraph);
  return it->second;
}

int32_t pgAddFontInfo(pg_ref doc, const PgFont& font) {
  // Names are cut before the search, so an overlong name matches the cut form stored earlier
  // instead of being added again.
  PgFont cut = font;
  cut.name = cut_name(cut.name);
  cut.alternate = cut_name(cut.alternate);
  for (std::size_t i = 0; i < doc->fonts.size(); ++i)
    if (doc->fonts[i] == cut) return int32_t(i);
  doc->fonts.push_back(cut);
  return int32_t(doc->fonts.size() - 1);
}

// Overwrites slot 0 in place, so existing styles that name font 0 change with it.
void pgSetDefaultFont(pg_ref doc, const PgFont& font) {
  doc->fonts.front() = font;
  doc->fonts.front().name = cut_name(font.name);
  doc->fonts.front().alternate = cut_name(font.alternate);
}

const PgParagraph& pgGetDefaultPar(pg_ref doc) { return doc->paragraphs.front(); }

// Replaces record 0 in place, so text whose runs name it takes the new formatting at once.
void pgSetDefaultPar(pg_ref doc, const PgParagraph& paragraph) {
  // The old key has to go first; otherwise a later pgAddParInfo with the old values would be given
  // record 0, which no longer holds them.
  doc->par_index.erase(key_of(doc->paragraphs.front()));
  doc->paragraphs.front() = paragraph;
  doc->par_index[key_of(paragraph)] = 0;
}

// A null style or paragraph lets the new text continue the run before it. A position outside the
// text means the end. `font`, used only along with a style, replaces the style's font number.
void pgInsertText(pg_ref doc, int32_t position, const char16_t* text, int32_t length,
                  const PgStyle* style, const PgFont* font, const PgParagraph* paragraph) {
  int32_t style_index = -1;
  if (style) {
    PgStyle s = *style;
    if (font) s.font = pgAddFontInfo(doc, *font);
    if (s.font < 0 || s.font >= int32_t(doc->fonts.size())) s.font = 0;
    if (s.embed >= int32_t(doc->embeds.size())) s.embed = -1;
    style_index = add_style(doc, s);
  }
  const int32_t par_index = paragraph ? pgAddParInfo(doc, *paragraph) : -1;
  // Checked after the records are added, so a call with no text still registers its font, style
  // and paragraph.
  if (length <= 0) return;
  const int32_t size = pgTextSize(doc);
  if (position < 0 || position > size) position = size;
  doc->text.insert(std::size_t(position), text, std::size_t(length));
  const int32_t new_size = size + length;
  // Runs move before any formatting is set, because set_range works with offsets in the lengthened
  // text.
  shift_for_insert(doc->style_runs, position, length);
  shift_for_insert(doc->par_runs, position, length);
  // Text added at the end moves no link (every link ends inside the text): an import appends
  // run after run to a document that may hold thousands of links.
  if (position < size) {
    for (auto* links : {&doc->source_links, &doc->target_links}) {
      for (PgLink& link : *links) {
        // Text inserted at a link's start pushes the link on, except at offset 0, where the link
        // grows; text at its end stays outside. For a link [4, 8), two characters at 4 give [6,
        // 10), at 6 give [4, 10), and at 8 change nothing.
        if (link.begin >= position && link.begin > 0) link.begin += length;
        if (link.end > position) link.end += length;
      }
    }
  }
  // The first text of an empty document has no run to continue, so it takes the default style.
  if (style_index < 0 && doc->style_runs.empty()) style_index = 0;
  if (style_index >= 0)
    set_range(doc->style_runs, position, position + length, new_size, style_index);
  if (par_index >= 0) {
    // Paragraph formatting covers whole paragraphs, so the range widens to the paragraph's start
    // and end. If the new text ends with a mark, the paragraph after it keeps its own formatting.
    const int32_t begin = paragraph_start(doc->text, position);
    const int32_t end = paragraph_end(doc->text, position + length);
    set_range(doc->par_runs, begin, end, new_size, par_index);
  } else if (doc->par_runs.empty()) {
    set_range(doc->par_runs, 0, new_size, new_size, 0);
  }
}

// Applies to every paragraph the range touches; an empty range means the paragraph holding that
// offset. An empty text is left alone.
void pgSetParInfo(pg_ref doc, int32_t begin, int32_t end, const PgParagraph& paragraph) {
  const int32_t size = pgTextSize(doc);
  begin = std::clamp(begin, 0, size);
  end = std::clamp(end, begin, size);
  if (size == 0) return;
  const int32_t index = pgAddParInfo(doc, paragraph);
  const int32_t from = paragraph_start(doc->text, begin);
  // Taking at least begin + 1 makes an empty range reach into its paragraph. With "ab", a mark and
  // "cd", a caret at 1 gives [0, 3) and a caret at 3 gives [3, 5). At the very end this can exceed
  // the text, hence the min below.
  const int32_t to = paragraph_end(doc->text, std::max(end, begin + 1) - 1 + 1);
  set_range(doc->par_runs, from, std::min(to, size), size, index);
}

void pgDelete(pg_ref doc, int32_t begin, int32_t end) {
  const int32_t size = pgTextSize(doc);
  begin = std::clamp(begin, 0, size);
  end = std::clamp(end, begin, size);
  if (begin == end) return;
  const int32_t length = end - begin;
  for (auto* runs : {&doc->style_runs, &doc->par_runs}) {
    const bool has_after = end < size;
    // The text after the cut must keep its record, which is read before the run naming it may be
    // erased.
    const int32_t after = has_after ? index_at(*runs, end) : 0;
    // With runs 0 A, 4 B, 8 C, deleting [2, 6) erases the run at 4, moves 8 to 4 and starts B
    // again at 2, giving 0 A, 2 B, 4 C.
    std::erase_if(*runs, [&](const PgRun& r) { return r.offset >= begin && r.offset <= end; });
    for (PgRun& r : *runs)
      if (r.offset > end) r.offset -= length;
    if (has_after) {
      auto at = std::lower_bound(runs->begin(), runs->end(), begin,
                                 [](const PgRun& run, int32_t o) { return run.offset < o; });
      const std::size_t i = runs->insert(at, PgRun{begin, after}) - runs->begin();
      merge_at(*runs, i);
    }
    if (runs->empty() && has_after) runs->push_back({0, after});
  }
  doc->text.erase(std::size_t(begin), std::size_t(length));
  // An empty text must have empty run lists, as pgCheckDocument demands.
  if (doc->text.empty()) {
    doc->style_runs.clear();
    doc->par_runs.clear();
  }
  for (auto* links : {&doc->source_links, &doc->target_links}) {
    for (PgLink& link : *links) {
      // Offsets inside the cut fall to its start. Deleting [2, 6) turns a link [4, 9) into [2, 5),
      // while a link [3, 5) becomes empty and is erased below.
      auto move = [&](int32_t o) { return o <= begin ? o : (o >= end ? o - length : begin); };
      link.begin = move(link.begin);
      link.end = move(link.end);
    }
    std::erase_if(*links, [](const PgLink& l) { return l.end <= l.begin; });
  }
  // The selection collapses to its old start; pgPaste then inserts there.
  doc->select_begin = doc->select_end = std::min(doc->select_begin, pgTextSize(doc));
}

// Replaces the selection with the contents of `from`, translating every number that refers to one
// of its lists. `from` must be another document, since its lists are read while those of `doc`
// grow.
void pgPaste(pg_ref doc, pg_ref from) {
  pgDelete(doc, doc->select_begin, doc->select_end);
  const int32_t at = std::clamp(doc->select_begin, 0, pgTextSize(doc));
  // Copied items follow the existing ones, so their numbers move by this base: item 1 pasted into
  // a document with three items becomes 4.
  const int32_t embed_base = int32_t(doc->embeds.size());
  for (const PgEmbed& e : from->embeds) doc->embeds.push_back(e);
  // Named styles the pasted text brought (an HTML page's) join the document's.
  for (const PgNamedStyle& named : from->named_styles)
    if (pgGetNamedStyle(doc, named.name) < 0) doc->named_styles.push_back(named);
  if (doc->title.empty()) doc->title = from->title;
  const int32_t size = pgTextSize(from);
  for (std::size_t i = 0; i < from->style_runs.size(); ++i) {
    const int32_t begin = from->style_runs[i].offset;
    const int32_t end = i + 1 < from->style_runs.size() ? from->style_runs[i + 1].offset : size;
    PgStyle style = from->styles[from->style_runs[i].index];
    if (style.embed >= 0) style.embed += embed_base;
    // Named styles are numbered by position, which differs between documents, so the number is
    // translated through the name. Where both have the name, the document's own definition stays.
    if (style.named_style >= 0) {
      const PgNamedStyle* named = pgGetNamedStyleInfo(from, style.named_style);
      style.named_style = named ? pgGetNamedStyle(doc, named->name) : -1;
    }
    // The font goes along as a record because its number in `from` means nothing here. Pieces go
    // in from left to right, so each offset already counts the pieces before it.
    pgInsertText(doc, at + begin, from->text.data() + begin, end - begin, &style,
                 &from->fonts[style.font], nullptr);
  }
  const int32_t new_size = pgTextSize(doc);
  for (std::size_t i = 0; i < from->par_runs.size(); ++i) {
    const int32_t begin = from->par_runs[i].offset;
    const int32_t end = i + 1 < from->par_runs.size() ? from->par_runs[i + 1].offset : size;
    const int32_t index = pgAddParInfo(doc, from->paragraphs[from->par_runs[i].index]);
    // Set on exactly the pasted range once all text is in, without the widening to whole
    // paragraphs that pgInsertText would do.
    set_range(doc->par_runs, at + begin, at + end, new_size, index);
  }
  // The first pass copies source links, the second target links. They come after the text so that
  // pgInsertURL clamps them against the full length and later insertions don't shift them.
  for (int target = 0; target < 2; ++target) {
    for (PgLink link : target ? from->target_links : from->source_links) {
      link.begin += at;
      link.end += at;
      if (link.style >= 0 && link.style < int32_t(from->hyperlink_styles.size())) {
        const PgHyperlinkStyle& h = from->hyperlink_styles[link.style];
        link.style = pgNewHyperlinkStyle(doc, h.normal, h.visited, h.active);
      }
      pgInsertURL(doc, link, target != 0);
    }
  }
  doc->select_begin = doc->select_end = at + size;
}

// Out-of-range offsets are clamped, and an end before the start gives an empty selection at the
// start, not a swapped one.
void pgSetSelection(pg_ref doc, int32_t begin, int32_t end) {
  const int32_t size = pgTextSize(doc);
  doc->select_begin = std::clamp(begin, 0, size);
  doc->select_end = std::clamp(end, doc->select_begin, size);
}

void pgGetSelection(pg_ref doc, int32_t* begin, int32_t* end) {
  *begin = doc->select_begin;
  *end = doc->select_end;
}

void pgGetDocInfo(pg_ref doc, PgDocInfo* info) { *info = doc->info; }
void pgSetDocInfo(pg_ref doc, const PgDocInfo& info) { doc->info = info; }
void pgSetAreaBounds(pg_ref doc, const PgRect& area) { doc->area = area; }

// An offset past the end gives the last character's style. The reference points into the styles
// list, so adding a style can invalidate it; copy the record before changing the document.
const PgStyle& pgGetStyleInfo(pg_ref doc, int32_t offset) {
  if (doc->style_runs.empty()) return doc->styles.front();
  offset = std::clamp(offset, 0, std::max(0, pgTextSize(doc) - 1));
  return doc->styles[index_at(doc->style_runs, offset)];
}

const PgParagraph& pgGetParInfoRec(pg_ref doc, int32_t offset) {
  if (doc->par_runs.empty()) return doc->paragraphs.front();
  offset = std::clamp(offset, 0, std::max(0, pgTextSize(doc) - 1));
  return doc->paragraphs[index_at(doc->par_runs, offset)];
}

const PgFont& pgGetFontInfo(pg_ref doc, int32_t offset) {
  return doc->fonts[pgGetStyleInfo(doc, offset).font];
}

// Redefining an existing name keeps its number, so styles that refer to it stay valid. A null font
// or paragraph leaves the matching flag unset.
int32_t pgNewNamedStyle(pg_ref doc, const std::string& name, const PgStyle& style,
                        const PgFont* font, const PgParagraph* paragraph) {
  PgNamedStyle named;
  named.name = cut_name(name);
  named.style = style;
  if (font) named.font = *font, named.has_font = true;
  if (paragraph) named.paragraph = *paragraph, named.has_paragraph = true;
  const int32_t existing = pgGetNamedStyle(doc, named.name);
  if (existing >= 0) {
    doc->named_styles[existing] = named;
    return existing;
  }
  doc->named_styles.push_back(std::move(named));
  return int32_t(doc->named_styles.size() - 1);
}

int32_t pgGetNamedStyle(pg_ref doc, const std::string& name) {
  for (std::size_t i = 0; i < doc->named_styles.size(); ++i)
    if (doc->named_styles[i].name == name) return int32_t(i);
  return -1;
}

// Accepts the -1 that pgGetNamedStyle returns for an unknown name and gives null. The pointer
// lasts only until the list of named styles changes.
const PgNamedStyle* pgGetNamedStyleInfo(pg_ref doc, int32_t number) {
  if (number < 0 || number >= int32_t(doc->named_styles.size())) return nullptr;
  return &doc->named_styles[number];
}

// Each pair restyles one character, and the pairs must be sorted by offset. One pass rebuilds the
// run list, instead of one set_range per character. Font and item numbers are stored as given, so
// they must already be valid in this document.
void pgSetCharStyles(pg_ref doc, const std::vector<std::pair<int32_t, PgStyle>>& chars) {
  const int32_t size = pgTextSize(doc);
  std::vector<PgRun>& runs = doc->style_runs;
  if (chars.empty() || runs.empty()) return;
  std::vector<PgRun> rebuilt;
  // Each character adds at most two runs: its own and the rest of the run it splits.
  rebuilt.reserve(runs.size() + 2 * chars.size());
  auto push = [&](int32_t offset, int32_t index) {
    // Skipping a repeated record keeps neighbours distinct. In six characters of A, setting 2 and
    // 3 to B yields 0 A, 2 B, 4 A.
    if (!rebuilt.empty() && rebuilt.back().index == index) return;
    rebuilt.push_back({offset, index});
  };
  std::size_t k = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const int32_t end = i + 1 < runs.size() ? runs[i + 1].offset : size;
    int32_t at = runs[i].offset;
    // `k` carries over from run to run, so each pair is looked at once; pairs at or past the
    // text's end are never reached.
    for (; k < chars.size() && chars[k].first < end; ++k) {
      const int32_t offset = chars[k].first;
      if (offset < at) continue;  // out of order or repeated: ignored
      if (offset > at) push(at, runs[i].index);
      push(offset, add_style(doc, chars[k].second));
      at = offset + 1;
    }
    if (at < end) push(at, runs[i].index);
  }
  runs = std::move(rebuilt);
}

int32_t pgNewEmbedRef(pg_ref doc, PgEmbed embed) {
  doc->embeds.push_back(std::move(embed));
  return int32_t(doc->embeds.size() - 1);
}

// An item sits in the text as one placeholder character whose style holds the item's number.
// Deleting that character leaves the item in the list, so other numbers don't change.
void pgInsertEmbedRef(pg_ref doc, int32_t embed, int32_t position) {
  if (embed < 0 || embed >= int32_t(doc->embeds.size())) return;
  const int32_t size = pgTextSize(doc);
  if (position < 0 || position > size) position = size;
  // Takes the look of the character before, or of the first one at offset 0. It is a copy, so the
  // shared record is not altered.
  PgStyle style = pgGetStyleInfo(doc, position > 0 ? position - 1 : 0);
  style.embed = embed;
  const char16_t c = kPgEmbedChar;
  pgInsertText(doc, position, &c, 1, &style, nullptr, nullptr);
}

int32_t pgNewHyperlinkStyle(pg_ref doc, uint32_t normal, uint32_t visited, uint32_t active) {
  doc->hyperlink_styles.push_back({normal, visited, active});
  return int32_t(doc->hyperlink_styles.size() - 1);
}

// A link that is empty after clamping is dropped without using up an id. The id always comes from
// this document, so a pasted link gets a new one.
void pgInsertURL(pg_ref doc, PgLink link, bool target) {
  const int32_t size = pgTextSize(doc);
  link.begin = std::clamp(link.begin, 0, size);
  link.end = std::clamp(link.end, link.begin, size);
  if (link.end <= link.begin) return;
  link.id = doc->next_link_id++;
  (target ? doc->target_links : doc->source_links).push_back(std::move(link));
}

namespace {

std::string lower_name(std::string name) {
  // The cast matters: tolower is undefined for negative values, which bytes above 127 can be where
  // char is signed.
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

int enum_family(const ENUMLOGFONT* font, const NEWTEXTMETRIC*, int, LPARAM data) {
  reinterpret_cast<std::set<std::string>*>(data)->insert(lower_name(font->elfLogFont.lfFaceName));
  // A nonzero result asks the font system to go on to the next family.
  return 1;
}

}  // namespace

bool pgIsRealFont(const std::string& name) {
  if (name.empty()) return false;
  // Which faces exist does not change while the program runs; asking the font system for each
  // name would cost more than a whole import of a short text.
  static const std::set<std::string> families = [] {
    std::set<std::string> all;
    // Without a device context the set stays empty and no name counts as real.
    if (HDC dc = CreateCompatibleDC(nullptr)) {
      EnumFontFamilies(dc, nullptr, reinterpret_cast<FONTENUMPROC>(&enum_family),
                       reinterpret_cast<LPARAM>(&all));
      DeleteDC(dc);
    }
    return all;
  }();
  return families.count(lower_name(name)) != 0;
}

// There are 1440 twips to the inch, so 720 twips at 96 dots per inch give 48. The product is taken
// in 64 bits to avoid overflow, and the division drops any fraction.
int32_t pgTwipsToUnits(pg_ref doc, int32_t twips) {
  return int32_t(int64_t(twips) * doc->resolution / 1440);
}

// With 72 points to the inch, 12 points at 96 dots per inch give 16.
int32_t pgPointsizeToScreen(pg_ref doc, int32_t points) {
  return int32_t(int64_t(points) * doc->resolution / 72);
}

std::string pgTextUtf8(pg_ref doc) {
  std::string out;
  out.reserve(doc->text.size());
  const std::u16string& t = doc->text;
  for (std::size_t i = 0; i < t.size(); ++i) {
    uint32_t c = t[i];
    // A high surrogate followed by a low one forms one character, and the extra ++i consumes the
    // second unit: D83D DE00 becomes 1F600, written as F0 9F 98 80. A surrogate without its
    // partner becomes the replacement character FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (t[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Needed after the record lists are changed other than through the add functions, since stale keys
// would return wrong numbers. Where two records are identical, emplace keeps the first one's
// number.
void pgRebuildIndex(pg_ref doc) {
  doc->style_index.clear();
  doc->par_index.clear();
  for (std::size_t i = 0; i < doc->styles.size(); ++i)
    doc->style_index.emplace(key_of(doc->styles[i]), int32_t(i));
  for (std::size_t i = 0; i < doc->paragraphs.size(); ++i)
    doc->par_index.emplace(key_of(doc->paragraphs[i]), int32_t(i));
}

// Returns an empty string for a consistent document, otherwise the first problem found. Runs must
// start at 0, rise strictly, stay inside the text and name existing records.
std::string pgCheckDocument(pg_ref doc) {
  const int32_t size = pgTextSize(doc);
  auto check_runs = [&](const std::vector<PgRun>& runs, std::size_t records,
                        const char* what) -> std::string {
    if (size == 0) return runs.empty() ? "" : std::string(what) + " runs in an empty text";
    if (runs.empty() || runs.front().offset != 0) return std::string(what) + " runs miss 0";
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].offset >= size) return std::string(what) + " run past the text";
      if (i > 0 && runs[i].offset <= runs[i - 1].offset)
        return std::string(what) + " runs out of order";
      if (runs[i].index < 0 || std::size_t(runs[i].index) >= records)
        return std::string(what) + " run names no record";
    }
    return "";
  };
  std::string problem = check_runs(doc->style_runs, doc->styles.size(), "style");
  if (problem.empty()) problem = check_runs(doc->par_runs, doc->paragraphs.size(), "paragraph");
  if (!problem.empty()) return problem;
  // Checks every stored style, even one no run uses; an item number of -1 means none.
  for (const PgStyle& s : doc->styles) {
    if (s.font < 0 || std::size_t(s.font) >= doc->fonts.size()) return "style names no font";
    if (s.embed < -1 || s.embed >= int32_t(doc->embeds.size())) return "style names no item";
  }
  for (const auto* links : {&doc->source_links, &doc->target_links})
    for (const PgLink& l : *links)
      if (l.begin < 0 || l.end > size || l.end <= l.begin) return "link outside the text";
  return "";
}

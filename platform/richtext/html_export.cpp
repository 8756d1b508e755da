// HTML export: the page head, the run writer with its class, font and inline tags, paragraphs,
// lists and table rows, escaping, links and pictures.
#include "platform/richtext/html_export.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "platform/richtext/html_import.h"

namespace {

// Turns the runs that ExportFilter::Export hands over into an HTML page. BeginDocument writes the
// head and the body tag and sets the starting state, WriteRun goes through each run character by
// character, and EndDocument closes what is left open. Inline tags and the link sit inside a class
// tag, so CloseClass closes them first. Tags are opened late, by the first character that needs
// them, and open_style_, open_class_, open_tags_ and inline_open_ record what is open, so that
// unchanged formatting writes nothing.
constexpr int32_t kListStep = 36;

// Characters that have an entity name, by their character. The soft hyphen's entry maps to the
// en dash in the import's table; written out it would hide the dash, so it is left to a number.
const std::unordered_map<char16_t, const char*>& entity_names() {
  // Built once, on the first call. When two codes give the same character, emplace keeps the name
  // of the lower code.
  static const std::unordered_map<char16_t, const char*> names = [] {
    std::unordered_map<char16_t, const char*> m;
    for (int code = 128; code < 256; ++code) {
      const char* name = HtmlEntityName(uint8_t(code));
      if (name == nullptr || std::string_view(name) == "shy") continue;
      m.emplace(MacRomanToUnicode(uint8_t(code)), name);
    }
    return m;
  }();
  return names;
}

// The low byte is red, the reverse of the order HTML writes: 0x0000FF becomes "#FF0000". The
// buffer holds exactly the seven characters and the NUL.
std::string colour_text(uint32_t bbggrr) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", bbggrr & 0xFF, bbggrr >> 8 & 0xFF,
                bbggrr >> 16 & 0xFF);
  return text;
}

bool ascii_prefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

HtmlExportFilter::HtmlExportFilter() {
  format_ = kPgFormatHtml;
  features_ = 0x1120050F;
  std::snprintf(file_type_, sizeof file_type_, "HTM");
}

HtmlExportFilter::~HtmlExportFilter() = default;

void HtmlExportFilter::Log(int code, std::string text) {
  // Events past the first 10000 are dropped, which bounds the log on a large document. The place
  // recorded is the start of the current run, not the character.
  if (events_.size() < 10000) events_.push_back({code, offset_, offset_, std::move(text)});
}

// Curly quotes are first made straight, so a double one ends as the quot entity. Characters
// outside ASCII take their entity name when they have one and a decimal reference otherwise;
// control characters write nothing.
void HtmlExportFilter::Escaped(char16_t c) {
  if (c == kPgLeftQuote || c == kPgRightQuote) c = u'\'';
  if (c == kPgLeftDoubleQuote || c == kPgRightDoubleQuote) c = u'"';
  switch (c) {
    case u'"':
      return Text("&quot;");
    case u'&':
      return Text("&amp;");
    case u'<':
      return Text("&lt;");
    case u'>':
      return Text("&gt;");
    // These leave the switch to be written as numbers, so a slash becomes "&#47;".
    case u'#':
    case u'/':
    case u':':
      break;
    default:
      if (c >= 32 && c < 128) return PutByte(uint8_t(c));
      if (c < 32) return;
      if (auto it = entity_names().find(c); it != entity_names().end()) {
        PutByte('&');
        Text(it->second);
        PutByte(';');
        return;
      }
      break;
  }
  // Each character outside ASCII that has no name is logged once for the whole export; the three
  // punctuation marks above are below 128 and are not logged.
  if (c >= 128 && logged_references_.insert(c).second) Log(kEventReference, std::to_string(c));
  char text[16];
  std::snprintf(text, sizeof text, "&#%u;", unsigned(c));
  Text(text);
}

void HtmlExportFilter::EscapedText(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Joins the two halves into one code point, since a reference to either half alone is not a
      // valid character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written "&#128512;".
      // The extra step of `i` passes the second half.
      const uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#%u;", cp);
      Text(reference);
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // half a pair
    Escaped(c);
  }
}

// Takes bytes in the Windows code page, not Unicode, so those from 128 up are converted before
// they are written as numbers. Control bytes and 127 are dropped.
std::string HtmlExportFilter::AttributeText(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        if (uint8_t(c) >= 32 && uint8_t(c) < 127) {
          out += c;
        } else if (uint8_t(c) >= 128) {
          char text[16];
          std::snprintf(text, sizeof text, "&#%u;", unsigned(WindowsToUnicode(uint8_t(c))));
          out += text;
        }
        break;
    }
  }
  return out;
}

// An address as an attribute: blanks, quotes and bytes outside ASCII as "%" and two digits.
std::string HtmlExportFilter::HrefText(std::string_view address) {
  std::string out;
  for (char c : address) {
    const uint8_t b = uint8_t(c);
    if (b <= 32 || b >= 127 || c == '"' || c == '<' || c == '>') {
      char text[8];
      std::snprintf(text, sizeof text, "%%%02X", b);
      out += text;
    } else {
      out += c;
    }
  }
  // Percent signs come first and entities second, so that an ampersand in the address still gets
  // its entity: "a b&c" becomes "a%20b&amp;c". A percent sign already there is left alone, so an
  // encoded address is not encoded twice.
  return AttributeText(out);
}

void HtmlExportFilter::EscapedAttribute(std::string_view value) { Text(AttributeText(value)); }

// The answer indexes the kTags tables: 0 is no tag, 1 is pre, 3 is blockquote and 9 to 14 are h1
// to h6. A missing named style, or one that HtmlStyleClass answers with a negative number, counts
// as 0.
int HtmlExportFilter::ClassOf(const PgStyle& style) const {
  const PgNamedStyle* named = pgGetNamedStyleInfo(doc_, style.named_style);
  if (named == nullptr) return 0;
  return std::max(0, HtmlStyleClass(named->name));
}

// An offset at or past the end of the text reads the last character's paragraph, and an empty text
// reads offset 0.
const PgParagraph& HtmlExportFilter::ParagraphAt(int32_t at) const {
  return pgGetParInfoRec(doc_, std::clamp(at, 0, std::max(0, pgTextSize(doc_) - 1)));
}

bool HtmlExportFilter::ConvertLinkTarget(std::string_view target, std::string* out) {
  out->clear();
  const std::size_t colon = target.find(':');
  const std::size_t stop = target.find_first_of("/?#");
  // A colon marks a scheme only when it comes before any slash, question mark or number sign:
  // "mailto:x" has one, "a/b:c" does not.
  if (colon != std::string_view::npos && (stop == std::string_view::npos || colon < stop)) {
    // A scheme: only those that open a page or a message are written.
    if (!ascii_prefix(target, "http:") && !ascii_prefix(target, "https:") &&
        !ascii_prefix(target, "mailto:"))
      return false;
    *out = std::string(target);
    return true;
  }
  const std::size_t hash = target.find('#');
  std::string file(target.substr(0, hash));
  // The extension is replaced, and link_extension_ must bring its own dot: with ".htm",
  // "dir/page.rtf#top" becomes "dir/page.htm#top". A dot before the last slash belongs to a
  // folder, so "dir.v1/page" becomes "dir.v1/page.htm". A bare "#top" has no file part and stays
  // as it is.
  if (!file.empty() && !link_extension_.empty()) {
    const std::size_t slash = file.find_last_of('/');
    const std::size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) file.erase(dot);
    file += link_extension_;
  }
  *out = file;
  if (hash != std::string_view::npos) *out += target.substr(hash);
  return true;
}

int HtmlExportFilter::BeginDocument() {
  // The body style is the yardstick for the whole page: OpenInline writes tags only for what
  // differs from it or from a class's named style. Without an "HTML Body" style the document's
  // first style and font stand in.
  body_named_ = pgGetNamedStyle(doc_, "HTML Body");
  if (const PgNamedStyle* body = pgGetNamedStyleInfo(doc_, body_named_)) {
    body_style_ = body->style;
    if (body->has_font) body_font_ = body->font.name;
  } else {
    body_style_ = doc_->styles.empty() ? pgDefaultStyle() : doc_->styles.front();
    body_font_ = doc_->fonts.empty() ? body_font_ : doc_->fonts.front().name;
  }
  if (const PgNamedStyle* pre = pgGetNamedStyleInfo(doc_, pgGetNamedStyle(doc_, "HTML Pre-tag"))) {
    pre_size_ = pre->style.point_size;
    if (pre->has_font) pre_font_ = pre->font.name;
  }
  // This changes the document itself: an untitled one keeps the new title after the export.
  if (doc_->title.empty()) doc_->title = u"Untitled";
  Text("<!DOCTYPE html>");
  LineEnd();
  Text("<html>");
  LineEnd();
  Text("<head>");
  LineEnd();
  Text("<title>");
  EscapedText(doc_->title);
  Text("</title>");
  LineEnd();
  Text("</head>");
  LineEnd();
  StyleChangeHook(style_, body_style_);
  ParagraphChangeHook(paragraph_, pgGetDefaultPar(doc_));
  Text("<body bgcolor=\"");
  Text(colour_text(doc_->page_color));
  PutByte('"');
  // The link colours of the first link's style, when there is one.
  for (const PgLink& link : doc_->source_links) {
    // A link whose style index is out of range is passed over, and the first one with a usable
    // style ends the search.
    if (link.style < 0 || link.style >= int32_t(doc_->hyperlink_styles.size())) continue;
    const PgHyperlinkStyle& h = doc_->hyperlink_styles[std::size_t(link.style)];
    Text(" link=\"" + colour_text(h.normal) + "\" alink=\"" + colour_text(h.active) + "\"");
    if (h.visited != 0) Text(" vlink=\"" + colour_text(h.visited) + "\"");
    break;
  }
  PutByte('>');
  LineEnd();
  // The first character of the text has to open its paragraph, and comparing it with the default
  // paragraph makes ParagraphTags call its hook only for a real difference.
  at_paragraph_start_ = true;
  open_style_ = body_style_;
  last_paragraph_ = pgGetDefaultPar(doc_);
  return failed() ? result_ : 0;
}

// Closes in the reverse of the order OpenInline opens: the link was written last, so it goes
// first. Clearing inline_open_ makes the next OpenInline write its tags anew.
void HtmlExportFilter::CloseInline() {
  if (link_open_) {
    Text("</a>");
    link_open_ = false;
  }
  for (auto it = open_inline_.rbegin(); it != open_inline_.rend(); ++it) Text("</" + *it + ">");
  open_inline_.clear();
  open_tags_.clear();
  inline_open_ = false;
}

void HtmlExportFilter::CloseClass() {
  // Inline tags stand inside the class tag and have to be closed before it.
  CloseInline();
  static const char* const kTags[15] = {"",     "pre",  "tt",  "blockquote", "address",
                                        "cite", "code", "dfn", "var",        "h1",
                                        "h2",   "h3",   "h4",  "h5",         "h6"};
  if (open_class_ > 0) {
    Text(std::string("</") + kTags[open_class_] + ">");
    if (open_class_ == 1 || open_class_ >= 9 || open_class_ == 3) LineEnd();
  }
  open_class_ = 0;
}

void HtmlExportFilter::OpenInline() {
  static const char* const kTags[15] = {"",     "pre",  "tt",  "blockquote", "address",
                                        "cite", "code", "dfn", "var",        "h1",
                                        "h2",   "h3",   "h4",  "h5",         "h6"};
  // The class sought by the current run's named style; every later step compares it with
  // open_class_, the one already written.
  const int wanted_class =
      in_table_ && (ClassOf(style_) == 1 || ClassOf(style_) >= 9 || ClassOf(style_) == 3)
          ? 0  // no block tags inside a cell
          : ClassOf(style_);
  // Only whether a link is open is compared, not which one. That is enough because WriteRun closes
  // the link at the end of each run, and Export can cut runs at link edges.
  const bool link_wanted = source_link_ != nullptr && !link_refused_;
  if (inline_open_ && wanted_class == open_class_ && open_style_ == style_ &&
      link_wanted == link_open_)
    return;

  // The tags the run's style asks for, measured against what its class's named style says.
  PgStyle reference = body_style_;
  std::string reference_font = body_font_;
  if (const PgNamedStyle* named = pgGetNamedStyleInfo(doc_, style_.named_style);
      named && wanted_class == ClassOf(style_)) {
    reference = named->style;
    if (named->has_font) reference_font = named->font.name;
  }
  // Text outside any class but already in the pre style's font and size is measured against those,
  // so neither causes a font tag.
  const bool preformatted = font_.name == pre_font_ && style_.point_size == pre_size_;
  if (wanted_class == 0 && preformatted)
    reference_font = pre_font_, reference.point_size = pre_size_;
  std::vector<std::pair<std::string, std::string>> wanted;  // opening tag, name to close
  std::string font_attributes;
  const bool face = font_.name != reference_font && font_.name != body_font_ && !font_.name.empty();
  if (face) font_attributes += " face=\"" + AttributeText(font_.name) + "\"";
  int best = 0;
  const bool size = style_.point_size != reference.point_size;
  if (size) {
    // Picks the nearest of the seven HTML sizes. The comparison is strict, so a tie keeps the
    // lower index; index 2 is written as size 3.
    for (int i = 1; i < 7; ++i)
      if (std::abs(HtmlFontSizes[i] - style_.point_size) <
          std::abs(HtmlFontSizes[best] - style_.point_size))
        best = i;
    font_attributes += " size=" + std::to_string(best + 1);
  }
  if (style_.color != reference.color)
    font_attributes += " color=\"" + colour_text(style_.color) + "\"";
  if (!font_attributes.empty()) wanted.emplace_back("<font" + font_attributes + ">", "font");
  static const struct {
    uint32_t flag;
    const char* tag;
  } kFlags[] = {{kPgBold, "b"},        {kPgItalic, "i"},        {kPgUnderline, "u"},
                {kPgSubscript, "sub"}, {kPgSuperscript, "sup"}, {kPgStrikeout, "s"}};
  for (const auto& f : kFlags) {
    // A header cell's bold is its tag's.
    if (f.flag == kPgBold && cell_tag_ == "th" && in_table_) continue;
    if ((style_.flags & f.flag) && !(reference.flags & f.flag))
      wanted.emplace_back(std::string("<") + f.tag + ">", f.tag);
  }
  // Recorded before the tags are compared, so the next character in this style takes the quick
  // return at the top.
  open_style_ = style_;
  // A change the tags do not show (small capitals, a colour of the background) keeps them open.
  if (inline_open_ && wanted_class == open_class_ && wanted == open_tags_ &&
      link_wanted == link_open_)
    return;

  if (wanted_class != open_class_) {
    CloseClass();
    // A block tag ends an open paragraph of its own accord; closed here, so nothing stray
    // follows.
    if (wanted_class == 1 || wanted_class == 3 || wanted_class == 4 || wanted_class >= 9)
      CloseAlign();
    if (wanted_class > 0) Text(std::string("<") + kTags[wanted_class] + ">");
    open_class_ = wanted_class;
  } else {
    // The whole set is closed and opened again even when one tag changes, which keeps the nesting
    // correct.
    CloseInline();
  }
  // Each face, and each size without an exact match, is logged only the first time it is written.
  if (face && logged_faces_.insert(font_.name).second) Log(kEventFace, font_.name);
  if (size && HtmlFontSizes[best] != style_.point_size &&
      logged_sizes_.insert(style_.point_size).second)
    Log(kEventSize, std::to_string(style_.point_size));
  for (const auto& [opening, name] : wanted) {
    Text(opening);
    open_inline_.push_back(name);
  }
  open_tags_ = std::move(wanted);
  inline_open_ = true;
  if (link_wanted) {
    std::string href;
    if (source_link_->address.empty()) {
      Log(kEventNoTarget);
      href = "??";
    } else if (!ConvertLinkTarget(source_link_->address, &href)) {
      // Once set, later characters of the run no longer want a link and take the quick return;
      // otherwise each would close and reopen the tags. WriteRun clears it for the next run.
      link_refused_ = true;  // a target of another scheme: the text stays, the link goes
      return;
    }
    Text("<a href=\"");
    Text(HrefText(href));
    Text("\">");
    link_open_ = true;
  }
}

void HtmlExportFilter::CloseAlign() {
  if (!align_open_) return;
  CloseClass();
  Text("</p>");
  LineEnd();
  align_open_ = false;
  // Back to left, so that a following centred or right-aligned paragraph counts as a change in
  // ParagraphTags and opens its own tag.
  alignment_ = kPgAlignLeft;
}

void HtmlExportFilter::CloseLists(int to_level) {
  // Closing a list ends the item that held it, so a list opened next inside the outer one first
  // gets a new item.
  if (int(lists_.size()) > to_level) item_written_ = false;
  while (int(lists_.size()) > to_level) {
    CloseClass();
    LineEnd();
    Text(std::string("</") + lists_.back().tag + ">");
    lists_.pop_back();
  }
}

// Opens what a paragraph needs before its first character. A table row closes lists and alignment,
// opens the table and its first row, and returns; any other paragraph gets its rule, list levels
// and alignment, in that order.
void HtmlExportFilter::ParagraphTags() {
  const PgParagraph& p = paragraph_;
  if (!(p == last_paragraph_)) ParagraphChangeHook(last_paragraph_, p);
  if (p.table.cell_count > 0) {
    CloseClass();
    CloseLists(0);
    if (align_open_) {
      Text("</p>");
      LineEnd();
      align_open_ = false;
    }
    uint32_t border = p.table.border;
    for (int i = 0; i < p.table.cell_count && i < kPgMaxCells; ++i)
      border |= p.table.cells[i].border;
    int32_t width = 0;
    // One width stands for the whole table: the low three bits of the first byte, in this order,
    // that are not zero. Values above 2 are lowered by 2, so 3 gives 1.
    for (int shift : {16, 24, 0, 8}) {
      width = int32_t(border >> shift & 0x07);
      if (width) break;
    }
    if (width > 2) width -= 2;
    Text("<table border=" + std::to_string(width));
    if (p.alignment == kPgAlignCenter) Text(" align=\"center\"");
    if (p.alignment == kPgAlignRight) Text(" align=\"right\"");
    PutByte('>');
    LineEnd();
    in_table_ = true;
    table_id_ = p.table.id;
    Text("<tr>");
    row_open_ = true;
    cell_index_ = 0;
    // The cell's tag waits for its first character, whose style decides between th and td in
    // OpenCell.
    cell_pending_ = true;
    return;
  }
  // BreakCount tests the same border value to leave out breaks the rule already makes; change the
  // two together.
  if ((p.borders >> 24 & 0xFF) == 0x82) {
    CloseAlign();
    Text("<hr>");
    LineEnd();
  }
  // One list level for each 36 units of indent. An indent with no list kind is written as a
  // definition list, kind 3, where two steps make one level: indents of 36, 72, 108 and 144 give
  // levels 1, 2, 2 and 3. Kind 3 with no indent still gives level 1.
  int level = p.left_indent / kListStep;
  int kind = p.list_kind;
  if (level > 0 && kind == 0) kind = 3;
  if (kind == 3) level = (level + 1 + 1) / 2;
  if (level < 0) level = 0;
  level = std::min(level, 16);
  if (int(lists_.size()) > level) CloseLists(level);
  // At the same depth but with another kind, only the innermost list is closed, and the loop below
  // opens its replacement.
  if (!lists_.empty() && lists_.back().kind != kind && kind != 0 && int(lists_.size()) == level)
    CloseLists(level - 1);
  // Missing levels are opened one at a time. From no list to a kind 2 paragraph at 72 units this
  // writes ul, then li, then the inner ul.
  while (int(lists_.size()) < level) {
    CloseAlign();
    // A list inside a list stands in an item of the outer one.
    if (!lists_.empty() && !item_written_) {
      LineEnd();
      Text(std::string_view(lists_.back().tag) == "dl" ? "<dd>" : "<li>");
    }
    const char* tag = kind == 1   ? "ol"
                      : kind == 2 ? "ul"
                      : kind == 5 ? "dir"
                      : kind == 6 ? "menu"
                                  : "dl";
    LineEnd();
    Text(std::string("<") + tag + ">");
    lists_.push_back({kind, tag});
    item_written_ = false;
  }
  if (p.alignment != alignment_) {
    if (align_open_) {
      CloseClass();
      Text("</p>");
      LineEnd();
      align_open_ = false;
    }
    if (p.alignment == kPgAlignCenter || p.alignment == kPgAlignRight) {
      CloseClass();
      Text(p.alignment == kPgAlignCenter ? "<p align=\"center\">" : "<p align=\"right\">");
      LineEnd();
      align_open_ = true;
    }
    alignment_ = p.alignment;
  }
}

// Called for paragraphs with text only, so item_written_ stays false for an empty one and WriteRun
// then writes no break for it.
void HtmlExportFilter::ListItem() {
  if (lists_.empty()) return;
  CloseClass();
  LineEnd();
  item_written_ = true;
  if (lists_.back().kind == 3 || std::string_view(lists_.back().tag) == "dl") {
    Text(paragraph_.list_item == 2 ? "<dt>" : "<dd>");
  } else {
    Text("<li>");
  }
}

void HtmlExportFilter::OpenCell() {
  if (!cell_pending_) return;
  cell_pending_ = false;
  const PgCell* cell = cell_index_ < kPgMaxCells ? &paragraph_.table.cells[cell_index_] : nullptr;
  // The style of the cell's first character decides for the whole cell. OpenInline reads cell_tag_
  // to leave out the b tag in a header cell, so this has to run before it.
  cell_tag_ = (style_.flags & kPgBold) ? "th" : "td";
  Text("<" + cell_tag_);
  if (cell != nullptr) {
    const int32_t align = cell->kind & 0xFF;
    if (align == 2) Text(" align=\"center\"");
    if (align == 3) Text(" align=\"right\"");
    const int32_t span = cell->kind >> 24 & 0xFF;
    if (span > 1) Text(" colspan=" + std::to_string(span));
    if (cell->color != 0) Text(" bgcolor=\"" + colour_text(cell->color) + "\"");
    // Cells store their right edges, and a width is the distance from the edge before: edges at
    // 100 and 250 give widths of 100 and 150.
    const int32_t left = cell_index_ > 0 ? paragraph_.table.cells[cell_index_ - 1].right : 0;
    const int32_t width = cell->right - left;
    if (width > 0) Text(" width=" + std::to_string(width));
    cell_index_ += std::max(span, 1);
  }
  PutByte('>');
  cell_open_ = true;
  // Inline formatting starts afresh in each cell, so the first OpenInline here writes its tags
  // again.
  open_style_ = body_style_;
  inline_open_ = false;
}

void HtmlExportFilter::CloseCell() {
  OpenCell();  // an empty cell is still a cell
  CloseInline();
  Text("</" + cell_tag_ + ">");
  cell_open_ = false;
}

void HtmlExportFilter::CloseTable() {
  if (!in_table_) return;
  // A range can end in the middle of a row, with its cell and row still open.
  if (cell_open_) CloseCell();
  if (row_open_) Text("</tr>");
  row_open_ = false;
  Text("</table>");
  LineEnd();
  in_table_ = false;
  table_id_ = 0;
}

// Weighs how much space a paragraph end needs beyond what the surrounding tags make: 0 writes
// nothing, 1 a br tag and more a p tag. An ordinary paragraph gives 1, and one followed by an
// empty paragraph gives 2 and sets *skip_next. A heading with 12 units after it, followed by body
// text, gives 1 + 1 - 2 = 0, since its closing tag already breaks.
int HtmlExportFilter::BreakCount(int32_t at, bool* skip_next) {
  // `at` is the document offset of the carriage return.
  *skip_next = false;
  const int32_t end = range_.end;
  int count = 1;
  if (at + 1 < end && doc_->text[std::size_t(at + 1)] == kPgParagraphEnd) {
    count = 2;
    *skip_next = true;
  }
  if (paragraph_.space_after > 5) count += std::max(1, paragraph_.space_after / 16);
  // The comparison is with the paragraph after the skipped one, and nothing past the end of the
  // exported range is looked at.
  const int32_t next_at = at + (*skip_next ? 2 : 1);
  if (next_at < end) {
    const PgParagraph& next = ParagraphAt(next_at);
    const PgStyle& next_style = pgGetStyleInfo(doc_, next_at);
    const int here = ClassOf(style_), there = ClassOf(next_style);
    if (here >= 9 && there < 9) count -= 2;
    if ((next.alignment == kPgAlignCenter || next.alignment == kPgAlignRight) &&
        next.alignment != paragraph_.alignment)
      count -= 2;
    if (here == 1 && there != 1) count -= 1;
    if (next.list_kind != paragraph_.list_kind) count -= next.list_kind == 0 ? 2 : 1;
    if (next.left_indent != paragraph_.left_indent) count -= 1;
    if (next.table.cell_count > 0) count = 0;
  }
  if ((paragraph_.borders >> 24 & 0xFF) == 0x82) count -= 2;
  if (!lists_.empty()) count -= 1;
  return std::max(count, 0);
}

// A PNG or JPEG picture the document holds, written beside the page; its file's name.
bool HtmlExportFilter::WriteHeldPicture(std::string* name) {
  // Without a page path there is no folder to write to, so the picture is left out. For
  // "report.htm" the first PNG is named "report_1.png"; an existing file of that name is
  // overwritten.
  if (page_path_.empty() || embed_->data.empty()) return false;
  const std::filesystem::path page(page_path_);
  const char* extension = embed_->kind == kPgEmbedJpegPicture ? ".jpg" : ".png";
  const std::string leaf =
      page.stem().string() + "_" + std::to_string(picture_number_ + 1) + extension;
  std::ofstream out(page.parent_path() / leaf, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(embed_->data.data()),
            std::streamsize(embed_->data.size()));
  // Closed before the check, so that an error in writing the last buffered bytes is seen as well.
  out.close();
  if (!out) return false;
  *name = leaf;
  return true;
}

void HtmlExportFilter::Picture() {
  if (embed_ == nullptr) return;
  std::string src, alt;
  if (embed_->kind == kPgEmbedPngPicture || embed_->kind == kPgEmbedJpegPicture) {
    if (!WriteHeldPicture(&src)) return;
  } else if (embed_->kind == kPgEmbedImageFile) {
    const std::vector<uint8_t>& data = embed_->data;
    // The data is a file name, a NUL and the alternative text. Without a NUL all of it is the
    // name, and the text stays empty rather than being read from past the end.
    const auto nul = std::find(data.begin(), data.end(), uint8_t(0));
    const std::string name(data.begin(), nul);
    alt = nul == data.end() ? std::string() : std::string(nul + 1, data.end());
    // ConvertLinkTarget serves here only to refuse other schemes; its result is replaced below
    // because it may have swapped the extension.
    if (name.empty() || !ConvertLinkTarget(name, &src)) return;
    // The picture's own name, not a page's.
    src = name;
  } else {
    return;
  }
  // A held picture's size is in document units; the page's are its pixels, 96 to the inch.
  const bool held = embed_->kind != kPgEmbedImageFile;
  const int32_t resolution = doc_->resolution > 0 ? doc_->resolution : kPgDefaultResolution;
  const auto pixels = [&](int32_t units) {
    // At 72 units to the inch a width of 72 becomes 96 pixels. The product is taken in 64 bits so
    // that a large size cannot overflow.
    return held ? int32_t(int64_t(units) * 96 / resolution) : units;
  };
  Text("<img src=\"");
  Text(HrefText(src));
  PutByte('"');
  if (pixels(embed_->width) > 0) Text(" width=" + std::to_string(pixels(embed_->width)));
  if (pixels(embed_->height) > 0) Text(" height=" + std::to_string(pixels(embed_->height)));
  if (!alt.empty()) {
    Text(" alt=\"");
    EscapedAttribute(alt.substr(0, 63));
    PutByte('"');
  }
  PutByte('>');
  // Raised only once a tag is written, so a picture that could not be saved leaves no gap in the
  // file numbers.
  ++picture_number_;
}

int HtmlExportFilter::WriteRun() {
  // A paragraph that is no longer a row of the open table ends it.
  if (at_paragraph_start_ && in_table_ &&
      (paragraph_.table.cell_count == 0 || paragraph_.table.id != table_id_)) {
    CloseTable();
  }
  // Only the run that starts exactly where the target starts writes the anchor, so a target spread
  // over several runs is named once. Open inline tags are closed first, which keeps the anchor out
  // of an open link.
  if (target_link_ != nullptr && target_link_->begin == offset_) {
    CloseInline();
    Text("<a name=\"");
    EscapedAttribute(target_link_->address);
    Text("\"></a>");
  }
  const bool pre = ClassOf(style_) == 1;
  link_refused_ = false;
  bool pictured = false;
  for (std::size_t i = 0; i < run_text_.size(); ++i) {
    const char16_t c = run_text_[i];
    const int32_t at = offset_ + int32_t(i);
    // Paragraph tags wait for a first character, so a final carriage return does not open an empty
    // paragraph. In an open table only a new row is started here.
    if (at_paragraph_start_) {
      if (in_table_) {
        if (!row_open_) {
          Text("<tr>");
          row_open_ = true;
          cell_index_ = 0;
          cell_pending_ = true;
        }
      } else {
        ParagraphTags();
        // Tested again because ParagraphTags may just have opened a table.
        if (!in_table_ && !lists_.empty() && c != kPgParagraphEnd) ListItem();
      }
      at_paragraph_start_ = false;
      last_paragraph_ = paragraph_;
    }
    // A tab ends a cell and a carriage return ends the row. The text "a", tab, carriage return
    // gives two cells, the second one empty, because CloseCell opens a cell that is still pending.
    if (c == kPgTab && in_table_) {
      CloseCell();
      cell_pending_ = true;
      continue;
    }
    if (c == kPgParagraphEnd) {
      at_paragraph_start_ = true;
      if (in_table_) {
        CloseCell();
        Text("</tr>");
        LineEnd();
        row_open_ = false;
        cell_index_ = 0;
        continue;
      }
      if (pre) {
        // An empty first line still has to open the pre tag, or its line end would fall outside
        // it. The line end itself is the break, so no br is written.
        if (!inline_open_) OpenInline();
        LineEnd();
        column_ = 0;
        continue;
      }
      bool skip = false;
      int count = BreakCount(at, &skip);
      // An empty paragraph inside a list has no item to break in: a list holds only items.
      if (!lists_.empty() && !item_written_) count = 0;
      // A heading ends with its paragraph. Other classes stay open across paragraphs unless the
      // current run belongs to another one.
      if (ClassOf(style_) >= 9 || open_class_ != ClassOf(style_)) CloseClass();
      CloseInline();
      if (count == 1) Text("<br>");
      if (count > 1 || (count > 0 && !lists_.empty())) Text("<p>");
      if (count > 0) LineEnd();
      if (skip) ++i;
      column_ = 0;
      continue;
    }
    // Before OpenInline, which writes tags that must stand inside the cell.
    if (in_table_) OpenCell();
    if (c == kPgLineBreak) {
      if (!inline_open_) OpenInline();
      Text("<br>");
      LineEnd();
      column_ = 0;
      continue;
    }
    // An embedded item's run (two characters) is one picture.
    if (c == kPgEmbedChar || (embed_ != nullptr && style_.embed >= 0)) {
      if (!pictured) {
        OpenInline();
        Picture();
        pictured = true;
      }
      continue;
    }
    OpenInline();
    if (c == kPgTab) {
      // In a Courier font a tab fills up to the next multiple of 8 columns: from column 3 it
      // writes 5 spaces, from column 8 a full 8. Other fonts get a single space.
      if (font_.name == "Courier" || font_.name == "Courier New") {
        const int32_t step = 8;
        do {
          PutByte(' ');
          ++column_;
        } while (column_ % step != 0);
      } else {
        PutByte(' ');
        ++column_;
      }
      continue;
    }
    // Dropped before the column is counted, since Escaped would write nothing for them.
    if (c < 32) continue;
    Escaped(c);
    ++column_;
    ++written_chars_;
  }
  // The next run may lie in a different link, so none is carried over.
  if (link_open_) {
    Text("</a>");
    link_open_ = false;
  }
  FlushOutput();
  // Answers 1 even after a write error: the error is kept in result_, later bytes are dropped, and
  // Export reports it at the end.
  return 1;
}

// ParagraphTags opens an aligned paragraph after the lists, so it is closed before them. The base
// class then flushes and makes the final call to the write procedure.
int HtmlExportFilter::EndDocument() {
  CloseTable();
  CloseClass();
  if (align_open_) {
    Text("</p>");
    align_open_ = false;
  }
  CloseLists(0);
  LineEnd();
  Text("</body>");
  LineEnd();
  Text("</html>");
  LineEnd();
  return ExportFilter::EndDocument();
}

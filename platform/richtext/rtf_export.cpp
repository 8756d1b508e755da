// The RTF writer.
#include "platform/richtext/rtf_export.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "platform/le_bytes.h"
#include "platform/richtext/picture_file.h"
#include "platform/win/code_page.h"

namespace {

// The pattern is the beginning of a font name, so "Times" covers "Times New Roman" too; the family
// is the RTF word without its backslash.
struct FontFamily {
  const char* pattern;
  const char* family;
};
// Ordered by first letter: the search stops at the first entry that sorts after the name's first
// letter.
constexpr FontFamily kRtfFontFamilyTable[] = {
    {"Arial", "fswiss"},          {"Avant Garde", "fswiss"},     {"Book Antiqua", "froman"},
    {"Bookman", "froman"},        {"Century", "froman"},         {"Chicago", "fswiss"},
    {"Courier", "fmodern"},       {"Garamond", "froman"},        {"Geneva", "fswiss"},
    {"Helvetica", "fswiss"},      {"Liberation Mono", "fmodern"}, {"Liberation Sans", "fswiss"},
    {"Liberation Serif", "froman"}, {"Lucida Console", "fmodern"}, {"MS Sans Serif", "fswiss"},
    {"MS Serif", "froman"},       {"Modern", "fmodern"},         {"Monaco", "fmodern"},
    {"New York", "froman"},       {"Palatino", "froman"},        {"Roman", "froman"},
    {"Script", "fscript"},        {"Symbol", "ftech"},           {"Tahoma", "fswiss"},
    {"Times", "froman"},          {"Verdana", "fswiss"},         {"Wingdings", "ftech"},
    {"Zapf Chancery", "fscript"}, {"Zapf Dingbats", "ftech"},
};

// Whether `pattern` begins `name`, letter case aside.
bool font_matches(std::string_view pattern, std::string_view name) {
  if (name.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The casts keep bytes above 127 from reaching tolower as negative values, for which it is
    // undefined.
    if (std::tolower(static_cast<unsigned char>(pattern[i])) !=
        std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  }
  return true;
}

// The attribute flags the writer knows, in the order their words are written.
struct Attribute {
  uint32_t flag;  // 0 for the raise and lowering amounts
  const char* word;
};
// The two rows without a flag are told apart by the first letter of their word:
// CharacterProperties takes "d" for lowering and the other for raising.
constexpr Attribute kAttributes[] = {
    {kPgBold, "b"},          {kPgAllCaps, "caps"},       {0, "dn"},
    {kPgItalic, "i"},        {kPgOutline, "outl"},       {kPgSmallCaps, "scaps"},
    {kPgStrikeout, "strike"}, {kPgShadow, "shad"},       {kPgUnderline, "ul"},
    {0, "up"},               {kPgWordUnderline, "ulw"},  {kPgDoubleUnderline, "uldb"},
    {kPgDottedUnderline, "uld"}, {kPgHidden, "v"},
};
// Must hold the same flags as the table above. A flag missing here would still be switched on, but
// its loss would not bring the \plain that switches it off.
constexpr uint32_t kAttributeFlags = kPgBold | kPgAllCaps | kPgItalic | kPgOutline | kPgSmallCaps |
                                     kPgStrikeout | kPgShadow | kPgUnderline | kPgWordUnderline |
                                     kPgDoubleUnderline | kPgDottedUnderline | kPgHidden;

// Whether `b` has an attribute that `s` lacks: RTF has no word that turns one off.
bool loses_attributes(const PgStyle& s, const PgStyle& b) {
  // From bold to italic, bold is left over and counts as lost. A raise that only changes its
  // amount does not, since the new amount is simply written.
  return (b.flags & kAttributeFlags & ~s.flags) != 0 || (b.super_amount && !s.super_amount) ||
         (b.sub_amount && !s.sub_amount);
}

// A base for comparison with point size 0, so that \fs is written for every style whose own size
// is not 0.
PgStyle zero_style() {
  PgStyle z;
  z.point_size = 0;
  return z;
}

// Keeps a parameter within the signed 16 bits RTF numbers have: 40000 becomes 32767 instead of
// wrapping to a negative number.
int16_t clamp16(int64_t v) {
  return int16_t(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                     std::numeric_limits<int16_t>::max()));
}

// The border bytes of a side: left, right, top, bottom.
uint8_t side(uint32_t word, int i) { return uint8_t(word >> (8 * i)); }

}  // namespace

std::string_view RtfFontFamily(std::string_view font_name) {
  const unsigned char first = font_name.empty() ? 0 : static_cast<unsigned char>(font_name[0]);
  for (const FontFamily& entry : kRtfFontFamilyTable) {
    // A lower-case first letter sorts after all the capitals of the table, so "arial" never stops
    // early and is still found by the caseless match. An empty name gives 0 and stops at the first
    // entry.
    if (static_cast<unsigned char>(entry.pattern[0]) > first) break;
    if (font_matches(entry.pattern, font_name)) return entry.family;
  }
  return "fnil";
}

RtfExportFilter::RtfExportFilter() {
  format_ = kPgFormatRtf;
  features_ = 0x0120010F;
  // Four characters: the three letters and the ending zero.
  std::copy_n("RTF", 4, file_type_);
}

int32_t RtfExportFilter::Twips(int32_t units) const {
  // Resolution is document units per inch, 72 when the document gives none. At 72, 36 units make
  // 36 * 1440 / 72 = 720 twips, while 2000 units make 40000 and are held at 32767. The product is
  // taken in 64 bits so that it cannot overflow first.
  const int64_t resolution = doc_ && doc_->resolution > 0 ? doc_->resolution : 72;
  return clamp16(int64_t(units) * 1440 / resolution);
}

// ---- Tokens ----

void RtfExportFilter::LineEnd() {
  PutByte('\r');
  PutByte('\n');
  line_mark_ = total_;
  // The line end ends a control word before it: a blank now would be text.
  delimiter_owed_ = false;
}

void RtfExportFilter::LineCheck() {
  // Checked only between tokens, so a line may run past the limit by the token that crosses it,
  // but no control word or pair of hexadecimal digits is split. TextChar makes no check, so
  // running text waits for the next word or brace.
  if (total_ - line_mark_ > kLineLength) LineEnd();
}

// A control word needs a blank after it only when text follows. With delimit the blank is written
// at once; otherwise it is owed, and TextChar pays it: \b before "x" gives "\b x", but \b before
// \i gives "\b\i".
void RtfExportFilter::Word(std::string_view word, const int32_t* parameter, bool delimit) {
  LineCheck();
  PutByte('\\');
  PutString(word);
  if (parameter) PutDecimal(clamp16(*parameter));
  if (delimit) PutByte(' ');
  delimiter_owed_ = !delimit;
}

void RtfExportFilter::OpenGroup(const PgStyle& style) {
  LineCheck();
  PutByte('{');
  // The stack holds the style each open group was started with; WriteRun reads its top to learn
  // what a reader already has in force.
  groups_.push_back(style);
  delimiter_owed_ = false;
}

void RtfExportFilter::CloseGroup() {
  // With no group open nothing is written, so closing braces cannot outnumber the opening ones.
  if (!groups_.empty()) {
    groups_.pop_back();
    PutByte('}');
    delimiter_owed_ = false;
  }
  LineCheck();
}

void RtfExportFilter::TextChar(char16_t c) {
  // A colon stays plain: "\\:" means an index subentry to other readers, which drop it from
  // running text, and the reader here takes either.
  if (c == '\\' || c == '{' || c == '}') {
    // The backslash ends a control word by itself, so an owed blank is dropped, not written.
    PutByte('\\');
    PutByte(uint8_t(c));
    delimiter_owed_ = false;
    return;
  }
  // Control characters have no text form here; WriteRun turns the ones it knows into words. An
  // owed blank stays owed.
  if (c < 32) return;
  if (delimiter_owed_) PutByte(' ');
  delimiter_owed_ = false;
  if (c < 128) {
    PutByte(uint8_t(c));
    return;
  }
  // Characters of the program's code page as a hexadecimal escape; any other as its Unicode
  // number with "?" for readers that know only the code page.
  const WCHAR wide = c;
  char byte = 0;
  BOOL lost = FALSE;
  // Anything but exactly one byte, or a substitute character reported in lost, sends the character
  // on to the Unicode form below.
  const int n = WideCharToMultiByte(CP_ACP, 0, &wide, 1, &byte, 1, nullptr, &lost);
  if (n == 1 && !lost) {
    PutString("\\'");
    PutHex(uint8_t(byte));
    return;
  }
  PutString("\\u");
  // RTF takes this number as signed 16 bits: U+FF01 is 65281 and goes out as -255, which readers
  // turn back.
  PutDecimal(int16_t(c));
  PutByte('?');
}

void RtfExportFilter::TextString(std::string_view ansi) {
  for (char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes above 127 are widened first, so that names pass through the same escapes as the
    // document's text, braces and backslashes included.
    TextChar(byte < 128 ? char16_t(byte) : ansi_to_wide(std::string_view(&c, 1))[0]);
  }
}

// Pays no owed blank, so the caller must have ended the last control word: digits right after
// \pichgoal720 would be read as part of its number.
void RtfExportFilter::WriteHex(const uint8_t* data, int32_t size) {
  for (int32_t i = 0; i < size; ++i) {
    PutHex(data[i]);
    LineCheck();
  }
}

// ---- Colours ----

void RtfExportFilter::AddColor(uint32_t color) {
  // The top byte is no part of the colour; without the mask, equal colours could take two entries.
  color &= 0xFFFFFF;
  if (std::find(colors_.begin(), colors_.end(), color) != colors_.end()) return;
  // The place in this list is the number \cf and \brdrcf refer to, so each colour pushed must
  // write exactly one table entry. No empty entry is written ahead of the first.
  colors_.push_back(color);
  // Colours are kept as 0x00BBGGRR, the byte order every reader of documents stores.
  Word("red", int32_t(color & 0xFF));
  // For 0x0080FF the three words are red 255, green 128 and blue 0.
  Word("green", int32_t(color >> 8 & 0xFF));
  Word("blue", int32_t(color >> 16 & 0xFF));
  PutByte(';');
  delimiter_owed_ = false;
}

int32_t RtfExportFilter::ColorIndex(uint32_t color) const {
  auto it = std::find(colors_.begin(), colors_.end(), color & 0xFFFFFF);
  // A colour that was not collected in the table falls back to entry 0.
  return it == colors_.end() ? 0 : int32_t(it - colors_.begin());
}

// ---- Properties ----

void RtfExportFilter::CharacterProperties(const PgStyle& s, PgStyle b) {
  // Here b is what the reader already has in force, and only differences from it are written. It
  // is a copy, so the reset below stays within this call.
  if (loses_attributes(s, b)) {
    // No word switches an attribute off: \plain returns to the plain style, and what differs
    // from that follows, so that the font, size and the attributes kept survive it.
    Word("plain");
    b = pgDefaultStyle();
  }
  if (s.font != b.font) Word("f", s.font);
  // RTF counts font sizes in half points: 12 points go out as \fs24. The raise and lowering
  // amounts below are doubled in the same way.
  if (s.point_size != b.point_size) Word("fs", s.point_size * 2);
  for (const Attribute& a : kAttributes) {
    if (a.flag != 0) {
      if ((s.flags & a.flag) && !(b.flags & a.flag)) Word(a.word);
    } else if (a.word[0] == 'd') {
      if (s.sub_amount != 0 && s.sub_amount != b.sub_amount) Word(a.word, s.sub_amount * 2);
    } else if (s.super_amount != 0 && s.super_amount != b.super_amount) {
      Word(a.word, s.super_amount * 2);
    }
  }
  if ((s.color & 0xFFFFFF) != (b.color & 0xFFFFFF)) Word("cf", ColorIndex(s.color));
  if (s.char_spacing != 0 && s.char_spacing != b.char_spacing) Word("expnd", s.char_spacing);
}

// Writes what differs from r, the state the reader is known to be in; callers that have just
// written \pard pass a plain paragraph.
void RtfExportFilter::ParagraphProperties(const PgParagraph& p, const PgParagraph& r) {
  if (p.borders != r.borders && p.borders != 0) {
    const uint32_t w = p.borders;
    // The low bit set in all four bytes means a border on every side, written as one \box; its
    // shadow is read from the right side's byte.
    if ((w & 0x01010101) == 0x01010101) {
      Word("box");
      if (side(w, 1) & 0x20) Word("brdrsh");
    } else {
      static constexpr const char* kSides[4] = {"brdrl", "brdrt", "brdrr", "brdrb"};
      // The words go left, top, right, bottom, but the bytes lie left, right, top, bottom. For
      // borders of 0x00010000 only i = 1 finds a byte, number 2, and writes \brdrt.
      static constexpr int kSideBytes[4] = {0, 2, 1, 3};
      for (int i = 0; i < 4; ++i) {
        const uint8_t byte = side(w, kSideBytes[i]);
        if (byte == 0) continue;
        Word(kSides[i]);
        if (byte & 0x40) Word("brdrdb");
        if (byte & 0x20) Word("brdrsh");
        // The low three bits are the width and the higher ones the style: 0x22 is a width of 2
        // with a shadow, giving \brdrsh and \brdrth.
        if ((byte & 7) > 1) Word("brdrth");
        if (byte & 0x10) Word("brdrdot");
      }
    }
    if (p.border_spacing != 0) Word("brsp", Twips(p.border_spacing));
    // A thin border stays thin: thickness is written only for widths above 1.
    const uint8_t left = side(w, 0);
    // One closing style word, taken from the left side: 0x02 gives \brdrth, 0x41 gives \brdrdb and
    // 0x01 gives \brdrs.
    Word((left & 7) > 1 ? "brdrth" : (left & 0x40) ? "brdrdb" : "brdrs", nullptr, true);
    if (p.border_color != 0) Word("brdrcf", ColorIndex(p.border_color));
  }
  if (p.alignment != r.alignment) {
    // RTF words exist for the first four alignments; values 4 and 5 go out as plain left and
    // right. A value outside the table writes nothing.
    static constexpr const char* kAlign[6] = {"ql", "qc", "qr", "qj", "ql", "qr"};
    if (p.alignment >= 0 && p.alignment < 6) Word(kAlign[p.alignment]);
  }
  if (p.left_indent != r.left_indent) Word("li", Twips(p.left_indent));
  if (p.right_indent != r.right_indent) Word("ri", Twips(p.right_indent));
  if (p.first_indent != r.first_indent) Word("fi", Twips(p.first_indent));
  if (p.space_before != r.space_before) Word("sb", Twips(p.space_before));
  if (p.space_after != r.space_after) Word("sa", Twips(p.space_after));
  if (p.line_spacing != r.line_spacing) Word("sl", Twips(p.line_spacing));
  if (p.keep_next && !r.keep_next) Word("keepn");
  // In a table row the \cellx words carry the positions, so tab stops are left out.
  if (p.tab_count > 0 && p.table.cell_count == 0) {
    for (int i = 0; i < std::min(p.tab_count, kPgMaxTabs); ++i) {
      const PgTab& tab = p.tabs[i];
      if (r.tab_count > i && r.tabs[i].position == tab.position) continue;
      // Kind and leader words apply to the next \tx, so they have to come before it. A stop with
      // neither is a left one without a leader.
      if (tab.kind == kPgTabCenter) Word("tqc");
      if (tab.kind == kPgTabRight) Word("tqr");
      if (tab.kind == kPgTabDecimal) Word("tqdec");
      if (tab.leader == '.') Word("tldot");
      else if (tab.leader != 0) Word("tlhyph");
      Word("tx", Twips(tab.position));
    }
  }
}

void RtfExportFilter::RowDefinition(const PgParagraph& p) {
  Word("trowd", nullptr, true);
  // WriteRun asks for a row definition while this flag is set; clearing it here keeps the second
  // character of the row from writing another.
  at_paragraph_start_ = false;
  constexpr int32_t kDefaultCellTwips = 1440;
  int32_t previous = 0;
  for (int i = 0; i < std::min(p.table.cell_count, kPgMaxCells); ++i) {
    const PgCell& cell = p.table.cells[i];
    // A cell without borders of its own takes those of the table.
    const uint32_t border = cell.border ? cell.border : p.table.border;
    if (side(border, 0)) Word("clbrdrl"), Word("brdrs", nullptr, true);
    if (side(border, 2)) Word("clbrdrt"), Word("brdrs", nullptr, true);
    if (side(border, 1)) Word("clbrdrr"), Word("brdrs", nullptr, true);
    if (side(border, 3)) Word("clbrdrb"), Word("brdrs", nullptr, true);
    if (border != 0 && p.border_color != 0) Word("brdrcf", ColorIndex(p.border_color));
    int32_t right = Twips(cell.right);
    // Right edges must grow from cell to cell, so one that does not is put an inch past the last.
    // At 72 units an inch, edges of 72, 72 and 100 give 1440, then 2880, then 4320, as 2000 is not
    // past 2880.
    if (right <= previous) right = clamp16(int64_t(previous) + kDefaultCellTwips);
    // This word closes the cell's description: the border words before it belong to this cell, and
    // those after it to the next.
    Word("cellx", right, true);
    previous = right;
  }
}

// ---- The document ----

int RtfExportFilter::BeginDocument() {
  // Refused before the first byte is written, so no partial header is left behind.
  if (doc_->version < 0x10015) return kRtfTooOld;
  const int status = Header();
  return status != 0 ? status : result_;
}

int RtfExportFilter::Header() {
  at_paragraph_start_ = in_table_ = false;
  line_mark_ = total_;
  groups_.clear();
  colors_.clear();
  // The style and paragraph at the start become the document's base, against which WriteRun later
  // decides whether a run needs a group.
  last_style_ = style_;
  ref_paragraph_ = paragraph_;

  // The outermost group; it stays open for the whole document and is closed by EndDocument.
  OpenGroup(last_style_);
  Word("rtf1");
  Word("ansi");
  Word("deff", last_style_.font, true);

  OpenGroup(last_style_);
  Word("fonttbl");
  for (std::size_t i = 0; i < doc_->fonts.size(); ++i) {
    const PgFont& font = doc_->fonts[i];
    OpenGroup(last_style_);
    // The number is the font's place in the document's list, the same number styles hold and
    // CharacterProperties writes after \f.
    Word("f", int32_t(i));
    Word(RtfFontFamily(font.name), nullptr, true);
    delimiter_owed_ = false;
    TextString(font.name);
    PutByte(';');
    CloseGroup();
  }
  CloseGroup();

  OpenGroup(last_style_);
  Word("colortbl");
  // The colour table must be filled before the stylesheet, whose entries already look up their
  // colours by number.
  for (const PgStyle& s : doc_->styles) AddColor(s.color);
  for (const PgParagraph& p : doc_->paragraphs) {
    // Other paragraphs never write a border colour, so theirs need no entry.
    if (p.table.cell_count > 0 || p.borders != 0) AddColor(p.border_color);
  }
  CloseGroup();

  OpenGroup(last_style_);
  Word("stylesheet");
  auto entry = [&](int32_t number, const PgStyle& style, const PgParagraph* paragraph,
                   std::string_view name) {
    OpenGroup(style);
    Word("s", number);
    // Measured from the zero style and a plain paragraph, so that an entry is complete in itself
    // and leans on no other.
    CharacterProperties(style, zero_style());
    if (paragraph) ParagraphProperties(*paragraph, PgParagraph{});
    PutByte(' ');
    delimiter_owed_ = false;
    TextString(name);
    PutByte(';');
    CloseGroup();
  };
  if (!doc_->named_styles.empty()) {
    // The default style is number 0 and each other one its index plus 1. With default 2 among four
    // styles, index 2 becomes 0, then 0, 1 and 3 become 1, 2 and 4, and 3 stays unused. With a
    // default out of range no entry gets 0.
    const int32_t def = doc_->default_named_style;
    if (def >= 0 && std::size_t(def) < doc_->named_styles.size()) {
      const PgNamedStyle& n = doc_->named_styles[std::size_t(def)];
      entry(0, n.style, n.has_paragraph ? &n.paragraph : nullptr, n.name);
    }
    for (std::size_t i = 0; i < doc_->named_styles.size(); ++i) {
      if (int32_t(i) == def) continue;
      const PgNamedStyle& n = doc_->named_styles[i];
      entry(int32_t(i) + 1, n.style, n.has_paragraph ? &n.paragraph : nullptr, n.name);
    }
  } else {
    entry(0, last_style_, &ref_paragraph_, default_style_name_);
  }
  CloseGroup();

  const PgRect& m = doc_->info.margins;
  if (m.left) Word("margl", Twips(m.left), true);
  if (m.right) Word("margr", Twips(m.right), true);
  if (m.top) Word("margt", Twips(m.top), true);
  if (m.bottom) Word("margb", Twips(m.bottom), true);

  // A status other than 0 from either hook ends the header, and BeginDocument returns it.
  if (int status = HeaderHookA(); status != 0) return status;
  if (int status = HeaderHookB(); status != 0) return status;

  Word("pard", nullptr, true);
  PgStyle base = zero_style();
  base.font = -2;  // so that \f is always written
  CharacterProperties(last_style_, base);
  ParagraphProperties(ref_paragraph_, PgParagraph{});
  // The depth to which WriteRun goes back between runs: whatever is open above it belongs to the
  // last run.
  base_depth_ = groups_.size();
  groups_.back() = last_style_;
  at_paragraph_start_ = true;
  return 0;
}

int RtfExportFilter::WriteRun() {
  // A run with nothing changed goes on in the group, or the base, that the last one left open.
  if (style_changed_ || paragraph_changed_ || font_changed_) {
    if (groups_.size() > base_depth_) CloseGroup();
    // Read after the last run's group is closed and before a new one opens; later the top would be
    // this run's own style and no difference would be found. In plain, bold, plain text only the
    // bold run gets a group, and its closing brace brings the plain style back.
    const PgStyle base = groups_.empty() ? last_style_ : groups_.back();
    if (!(base == style_) || !(paragraph_ == ref_paragraph_)) OpenGroup(style_);
    if (paragraph_changed_) {
      Word("pard", nullptr, true);
      // \pard also takes the reader out of the table, so \intbl has to be written again before the
      // next cell's text.
      in_table_ = false;
      // \pard returns a reader to the plain paragraph, so what follows it is measured from that.
      ParagraphProperties(paragraph_, PgParagraph{});
    }
    CharacterProperties(style_, base);
    if (int status = RunFormatHook(); status != 0) {
      ReportError(status);
      // Here 0 means stop and 1 go on, the reverse of the status numbers the hooks and WriteEmbed
      // return.
      return 0;
    }
  }
  // An embedded item makes up the run by itself; the run's text is not looked at.
  if (embed_ != nullptr) {
    const int status = WriteEmbed(*embed_);
    if (status != 0) ReportError(status);
    return failed() ? 0 : 1;
  }
  const bool row = paragraph_.table.cell_count > 0;
  auto intbl = [&] {
    if (row && !in_table_) {
      Word("intbl", nullptr, true);
      in_table_ = true;
    }
  };
  for (char16_t c : run_text_) {
    // A row's text holds its cells parted by tabs and closed by the paragraph end. "A", tab, "B",
    // end gives \trowd with its \cellx words, then \intbl, A, \cell, B, \cell, \row.
    if (at_paragraph_start_ && row) RowDefinition(paragraph_);
    if (c >= 32) {
      intbl();
      TextChar(c);
      continue;
    }
    at_paragraph_start_ = false;
    if (c == kPgTab) {
      if (row) {
        intbl();
        Word("cell", nullptr, true);
      } else {
        Word("tab", nullptr, true);
      }
    } else if (c == kPgParagraphEnd) {
      if (row) {
        intbl();
        Word("cell", nullptr, true);
        Word("row");
      } else {
        Word("par");
      }
      // The line end also serves as the delimiter of the \par or \row just written.
      LineEnd();
      at_paragraph_start_ = true;
      in_table_ = false;
    } else if (c == kPgLineBreak) {
      // Inside a cell a line of its own; elsewhere a line break within the paragraph.
      if (row) {
        // The start flag stays clear and in_table_ stays set, so the text goes on in the same cell
        // with no second row definition.
        Word("par");
        LineEnd();
      } else {
        Word("line", nullptr, true);
      }
    } else if (c == kPgPageBreak) {
      Word("page", nullptr, true);
    }
  }
  return failed() ? 0 : 1;
}

void RtfExportFilter::WritePictureFileWords(const std::vector<uint8_t>& data, int32_t width,
                                            int32_t height) {
  // The kind by the bytes, the sides in pixels from the file, and the size shown as the goal
  // (any scale is already in it).
  Word(PictureFileKind(data) == kPgEmbedJpegPicture ? "jpegblip" : "pngblip");
  uint32_t pixels_w = 0, pixels_h = 0;
  // Without a readable header the pixel sides are left out, and the goal size alone tells how
  // large to show the picture.
  if (PictureFilePixels(data, &pixels_w, &pixels_h)) {
    Word("picw", int32_t(pixels_w));
    Word("pich", int32_t(pixels_h));
  }
  Word("picwgoal", Twips(width));
  // The blank must be written at once, since hexadecimal digits follow.
  Word("pichgoal", Twips(height), true);
}

int RtfExportFilter::WriteEmbed(const PgEmbed& embed) {
  if (embed.kind == kPgEmbedPageMark && embed.data.size() == 4) {
    // The program's own page mark goes out as the word it was read from.
    Word("gvxpdf", int32_t(Le_Get32(embed.data.data(), 0)), true);
    return 0;
  }
  int32_t size = 0;
  void* handle = nullptr;
  // The bytes may depend on the handle, which is given back only after they have been written, at
  // the end.
  const uint8_t* data = GetPictureData(embed, &size, &handle);
  // Nothing to write, or a kind the writer does not know: no group at all.
  if (data == nullptr || size == 0) return 0;
  OpenGroup(style_);
  switch (embed.kind) {
    case kPgEmbedOleObject:
    case kPgEmbedObject:
      Word("object");
      // A raw size, where kept, goes out as it is, already in the file's own measure; 0 means
      // there is none and the size in document units is converted.
      Word("objw", embed.raw_width ? embed.raw_width : Twips(embed.width));
      Word("objh", embed.raw_height ? embed.raw_height : Twips(embed.height), true);
      break;
    case kPgEmbedMacPicture:
      Word("pict");
      Word("macpict");
      // Unlike the other kinds, this one gives its sides in document units, not in twips.
      Word("picw", embed.width);
      Word("pich", embed.height, true);
      break;
    case kPgEmbedPngPicture:
    case kPgEmbedJpegPicture:
      Word("pict");
      WritePictureFileWords(embed.data, embed.width, embed.height);
      break;
    default:  // kPgEmbedMetafile
      Word("pict");
      Word("wmetafile", embed.mapping_mode ? embed.mapping_mode : 8);
      Word("picw", embed.raw_width ? embed.raw_width : Twips(embed.width));
      Word("pich", embed.raw_height ? embed.raw_height : Twips(embed.height));
      Word("picwgoal", embed.raw_width_goal ? embed.raw_width_goal : Twips(embed.width));
      Word("pichgoal", embed.raw_height_goal ? embed.raw_height_goal : Twips(embed.height));
      // Scales are kept in 16.16; RTF counts them in percent.
      if (embed.scale_y) Word("picscaley", int32_t(int64_t(embed.scale_y) * 100 / 65536));
      // A scale of 32768 is half of 65536 and goes out as 50. A scale of 0 counts as none, and no
      // word is written.
      if (embed.scale_x) Word("picscalex", int32_t(int64_t(embed.scale_x) * 100 / 65536));
      // Either scale word may be missing, so the delimiter is written here, after whichever word
      // came last.
      PutByte(' ');
      delimiter_owed_ = false;
      break;
  }
  if (embed.kind == kPgEmbedObject) {
    // The object's stored bytes, then the picture it shows for itself as its result.
    OpenGroup(style_);
    // The mark tells readers that do not know the following word to skip its whole group, so it
    // must stand directly before it.
    PutString("\\*");
    Word("objdata", nullptr, true);
    WriteHex(data, size);
    CloseGroup();
    // An object without a picture of its own gets no result group.
    if (!embed.data.empty()) {
      OpenGroup(style_);
      Word("result", nullptr, true);
      OpenGroup(style_);
      Word("pict");
      // The picture may be a whole PNG or JPEG file; any other bytes are announced as a metafile.
      if (PictureFileKind(embed.data) != 0) {
        WritePictureFileWords(embed.data, embed.width, embed.height);
      } else {
        Word("wmetafile", 8);
        Word("picwgoal", Twips(embed.width));
        Word("pichgoal", Twips(embed.height), true);
      }
      // WriteHex counts in 32 bits, so a longer picture is cut at that limit.
      WriteHex(embed.data.data(), int32_t(std::min<std::size_t>(embed.data.size(), INT32_MAX)));
      CloseGroup();
      CloseGroup();
    }
  } else {
    WriteHex(data, size);
  }
  CloseGroup();
  ReleasePictureData(embed, handle);
  return 0;
}

// One brace goes out for each group still on the stack, the last run's and the outermost among
// them, before the base class ends the document.
int RtfExportFilter::EndDocument() {
  while (!groups_.empty()) CloseGroup();
  return ExportFilter::EndDocument();
}

// The RTF reader. One TranslateBlock call reads until a paragraph ends, a table row ends or the
// text buffer fills; a change of character format with text pending first sends that text with
// the format it was read under.
#include "platform/richtext/rtf_import.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/richtext/picture_file.h"

namespace {

// Being constexpr, it turns a word's place in its list into a constant, so the switches below can
// use words as case labels instead of bare numbers.
constexpr int Word(const char* list, std::string_view word) { return RtfWordNumber(list, word); }

bool is_letter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
// The sign is the test: callers take a negative answer as "no digit here", so 0 has to stay a
// valid value.
int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Paragraph fields a style-sheet entry may leave unset, to be taken from the style it is based on.
enum : uint32_t {
  kFieldLeft = 0x1,
  kFieldRight = 0x2,
  kFieldFirst = 0x4,
  kFieldAlign = 0x8,
  kFieldBefore = 0x10,
  kFieldAfter = 0x20,
  kFieldLine = 0x40,
  kFieldTabs = 0x80,
  kFieldBorders = 0x100,
  kFieldShading = 0x200,
  kFieldKeep = 0x400,
  // The eleven bits above together (0x1 to 0x400 add up to 0x7FF). A field added to the list must
  // be added here too, or a style that leaves it unset would not take it from its base.
  kAllFields = 0x7FF,
};

constexpr std::size_t kMaxTableEntries = 4096;  // fonts, colours or styles a table keeps
// Characters an index entry collects. Longer entries lose their end, while the same characters
// still go on to the document's text.
constexpr std::size_t kMaxEntryText = 1024;
constexpr int32_t kMaxPointSize = 1638;

// The text is wrapped in a throwaway document because the conversion works on documents. The
// scratch document lives on the stack and is gone on return.
std::string utf8_of(std::u16string_view text) {
  PgDocument scratch;
  scratch.text = std::u16string(text);
  return pgTextUtf8(&scratch);
}

}  // namespace

RtfImportFilter::RtfImportFilter() {
  format_ = kPgFormatRtf;
  features_ = 0x0100050F;
}

// Looks ahead with an index of its own and leaves read_index_ alone, so the import that follows
// still starts at the first byte. A source with fewer than five bytes buffered leaves head short
// and is refused.
int RtfImportFilter::VerifySource() {
  // A source is RTF when it opens with "{\rtf" (a byte-order mark may come first).
  std::string head;
  for (std::size_t i = read_index_; i < read_buffer_.size() && head.size() < 5; ++i)
    head += read_buffer_[i];
  return head == "{\\rtf" ? 1 : 0;
}

// Sets the working format (style_, font_, par_) and the last_ copies to the same defaults, so that
// NoteChanges reports just what the source changes. The document must have at least one font,
// since the first one is taken unasked.
int RtfImportFilter::PrepareImport() {
  if (doc_->version < 0x10015) return kPgVersionError;
  groups_.clear();
  font_table_.clear();
  colors_.clear();
  style_ = pgDefaultStyle();
  font_ = doc_->fonts.front();
  par_ = pgGetDefaultPar(doc_);
  last_style_ = style_;
  last_font_ = font_;
  last_paragraph_ = par_;
  paragraph_ = par_;
  row_template_ = PgParagraph{};
  // The page is the document's area grown by its margins; a document without margin words gets
  // one inch at top and bottom and a quarter more at the sides.
  const PgRect& m = doc_->info.margins;
  const PgRect& a = doc_->area;
  layout_.page = {0, 0, a.right - a.left + m.left + m.right, a.bottom - a.top + m.top + m.bottom};
  // A page already held by the document wins over the derived one. Its width is the test, so an
  // empty rectangle does not replace the sum above.
  if (doc_->info.page.right > doc_->info.page.left) layout_.page = doc_->info.page;
  layout_.margins = {pgPointsizeToScreen(doc_, 90), pgPointsizeToScreen(doc_, 72),
                     pgPointsizeToScreen(doc_, 90), pgPointsizeToScreen(doc_, 72)};
  // Compared before a word is read: a document whose margins differ from these defaults gets a new
  // layout even when the source names no margins.
  layout_changed_ = !(layout_.margins == doc_->info.margins);
  return kPgNoError;
}

int RtfImportFilter::FinishImport() {
  groups_.clear();
  font_table_.clear();
  colors_.clear();
  entry_text_.clear();
  return kPgNoError;
}

// Limits the value to 16,777,216 twips either way before narrowing to 32 bits, so callers can hand
// over a parameter of ten digits as it was read.
int32_t RtfImportFilter::Units(int64_t twips) const {
  return pgTwipsToUnits(doc_, int32_t(std::clamp<int64_t>(twips, -(1 << 24), 1 << 24)));
}

// The index is not checked here. Callers must compare it with colors_.size() first, as \cf and
// \brdrcf do.
uint32_t RtfImportFilter::Color(int64_t index) const { return colors_[std::size_t(index)]; }

// Counts what is unread in the buffer, what the source still holds between position_ and end_, and
// replayed bytes when a replay is running. It is the upper bound for counts named by the source,
// such as that of \bin.
int64_t RtfImportFilter::BytesLeft() const {
  int64_t left = int64_t(read_buffer_.size() - read_index_) + (end_ - position_);
  if (replaying_) left += int64_t(replay_.size() - replay_index_);
  return left;
}

// A negative count skips nothing, and one that is too large stops at the end of the source.
void RtfImportFilter::SkipBytes(int64_t n) {
  n = std::clamp<int64_t>(n, 0, BytesLeft());
  while (n-- > 0 && !AtEnd()) GetByte();
}

// Compares the working format with what was last reported, raises the changed flags and remembers
// the new state. It has to run before text is handed on, because the flags tell which format that
// text has.
void RtfImportFilter::NoteChanges() {
  if (!(style_ == last_style_)) style_changed_ = true, last_style_ = style_;
  if (!(font_ == last_font_)) font_changed_ = true, last_font_ = font_;
  if (!(par_ == last_paragraph_)) {
    paragraph_changed_ = true;
    // last_paragraph_ keeps par_ as read, while paragraph_ may be adjusted below. Comparing
    // against the adjusted copy would report a change for rows whose format stayed the same.
    last_paragraph_ = par_;
    paragraph_ = par_;
    // A row lays its cells out from the left indent, without a hanging first line.
    if (paragraph_.table.cell_count > 0) {
      // A left indent of 720 with a first line of -360 becomes a left indent of 360 and a first
      // line of 0, so the row starts where the hanging line would have.
      if (paragraph_.first_indent < 0) paragraph_.left_indent += paragraph_.first_indent;
      paragraph_.first_indent = 0;
      paragraph_.alignment = kPgAlignLeft;
    }
  }
}

// Sends pending text under the format in force now, so it must be called before that format is
// altered. With no text and no link waiting it does nothing, and a change of format then waits for
// the next text.
void RtfImportFilter::FlushPending() {
  if (text_.empty() && !link_pending_) return;
  NoteChanges();
  FlushText();
}

// Saves what a closing brace restores: character style, font and fallback count. Paragraph format
// is not among them and outlives the group. Past kMaxGroups groups are merely counted, so that
// braces still pair up, and format changes inside them stay in force.
void RtfImportFilter::Push() {
  if (groups_.size() < kMaxGroups)
    groups_.push_back({style_, font_, uc_});
  else
    ++lost_groups_;
}

// Uncounted groups are the innermost ones, so they are used up first. Popping the stack while
// lost_groups_ is above zero would restore the format of a group that is still open.
void RtfImportFilter::Pop() {
  if (lost_groups_) {
    --lost_groups_;
  } else if (!groups_.empty()) {
    style_ = groups_.back().style;
    font_ = groups_.back().font;
    uc_ = groups_.back().uc;
    groups_.pop_back();
  }
  // A "}" without its "{" is ignored.
}

// Expects the group's opening brace to be read and pushed already, which is why the count starts
// at 1 and one Pop follows. It then runs GroupClosed, as a normal closing brace does, so that
// marks set at this depth are settled. Formats are not touched by what is skipped.
void RtfImportFilter::SkipGroup() {
  int open = 1;
  while (!AtEnd()) {
    const uint8_t c = GetByte();
    if (c == '\\') {
      // The byte after a backslash is swallowed unseen: in "a\}b}" the first brace is passed over
      // and the second one ends the group.
      GetByte();  // an escaped brace does not count
    } else if (c == '{') {
      ++open;
    } else if (c == '}' && --open == 0) {
      break;
    }
  }
  Pop();
  GroupClosed();
}

// Must run after Pop. The depth marks hold the depth inside their group, so a smaller depth means
// that group has closed: an entry begun at depth 3 survives inner groups returning to 3 and ends
// when its own brace leaves 2. A mark of 0 means that nothing is open.
void RtfImportFilter::GroupClosed() {
  if (in_sheet_ && --sheet_braces_ <= 0) EndStyleSheet();
  if (entry_depth_ && Depth() < std::size_t(entry_depth_)) {
    entry_depth_ = 0;
    EndIndexEntry(std::move(entry_text_));
    entry_text_.clear();
    // The entry has just left a link waiting. Flushing here sends it even when the entry put no
    // visible text, before anything that follows the group.
    FlushPending();
  }
  if (object_depth_ && Depth() < std::size_t(object_depth_)) FinishObject();
  if (shppict_depth_ && Depth() < shppict_depth_) {
    shppict_depth_ = 0;
    // Stays true just until the next text or control word other than \nonshppict, so a copy is
    // passed over only when it directly follows a picture that was put.
    after_shppict_ = std::exchange(shppict_shown_, false);
  }
}

void RtfImportFilter::SkipInfoGroup() { SkipGroup(); }

// Called with the backslash already read. It consumes the whole control: symbol, or word with its
// number and one closing blank. What it does not know comes back as an untouched token, which
// callers pass over.
RtfImportFilter::Token RtfImportFilter::ReadControl() {
  Token t;
  const uint8_t c = GetByte();
  if (c == '\'') {
    const int high = hex_value(PeekByte());
    // The character was peeked at, not read, so it stays in the source: after \'z the z is read as
    // plain text.
    if (high < 0) return t;
    GetByte();
    const int low = hex_value(PeekByte());
    if (low < 0) return t;  // a pair cut short gives nothing
    GetByte();
    t.kind = Token::kChar;
    // \'e9 gives 14 and 9, so 14 * 16 + 9 = 233. It is marked as a source byte because its meaning
    // depends on the character set, which Text applies.
    t.ch = char16_t(high << 4 | low);
    t.source_byte = true;
    return t;
  }
  if (c == '*') {
    t.kind = Token::kSkipGroup;
    return t;
  }
  if (c == '\\' || c == '{' || c == '}' || c == ':') {
    t.kind = Token::kChar;
    t.ch = c;
    return t;
  }
  if (c == '~') {  // a space that does not break
    t.kind = Token::kChar;
    t.ch = 0xA0;
    return t;
  }
  if (!is_letter(c)) return t;
  t.kind = Token::kWord;
  t.word[t.length++] = char(c);
  while (is_letter(PeekByte())) {
    const uint8_t l = GetByte();
    if (t.length < kMaxWordLength)
      t.word[t.length++] = char(l);
    else
      t.too_long = true;  // an over-long word is read to its end and matches nothing
  }
  const bool negative = PeekByte() == '-';
  if (negative) GetByte();
  int digits = 0;
  while (is_digit(PeekByte())) {
    const uint8_t d = GetByte();
    // Digits after the tenth are read but not used, which keeps the value bounded: 123456789012
    // gives 1234567890.
    if (++digits <= 10) t.param = t.param * 10 + (d - '0');
  }
  if (digits > 0) {
    t.has_param = true;
    if (negative) t.param = -t.param;
  }
  if (PeekByte() == ' ') GetByte();  // the blank that ends a word is no text
  if (!t.too_long) t.ref = RtfFindWord(t.name());
  return t;
}

// The way in for one character of text. A source byte goes through the character set in force;
// otherwise ch is taken as Unicode and c is ignored. The answer is that of PutChar, and a nonzero
// one makes TranslateBlock stop.
int RtfImportFilter::Text(uint8_t c, bool source_byte, char16_t ch) {
  if (source_byte)
    ch = c < 0x80 ? char16_t(c)
                  : (char_set_ == kPgCharSetMac ? MacRomanToUnicode(c) : WindowsToUnicode(c));
  if (ch == 0) return 0;
  after_shppict_ = false;
  cell_tab_ = false;
  if (high_surrogate_) {
    // Some other character came where the second half of a pair was due, so a replacement
    // character stands for the lone half. The field is cleared before the call, or the call would
    // come back here without end.
    high_surrogate_ = 0;
    if (int r = Text(0, false, 0xFFFD)) return r;
  }
  // Collected before the test for hidden text, so an index entry keeps its words even when they do
  // not appear in the document.
  if (entry_depth_ && entry_text_.size() < kMaxEntryText) entry_text_ += ch;
  // \trowd reads this count to tell whether a row continues the table before it. Hidden text
  // counts as well.
  if (!InTable()) ++chars_since_row_;
  if ((style_.flags & kPgHidden) && !(options_ & kImportHiddenText)) return 0;
  return PutChar(ch);
}

int RtfImportFilter::PutUnicode(int64_t value) {
  // Values outside 16 bits are not characters; the fallback that follows then stands.
  if (value < -32768 || value > 65535) return 0;
  skip_fallback_ = uc_;
  const char16_t c = char16_t(value < 0 ? value + 65536 : value);
  if (c < 32) return 0;
  if (c >= 0xD800 && c < 0xDC00) {
    if (high_surrogate_) Text(0, false, 0xFFFD);
    high_surrogate_ = c;
    return 0;
  }
  if (c >= 0xDC00 && c < 0xE000) {
    if (!high_surrogate_) return Text(0, false, 0xFFFD);
    const char16_t high = high_surrogate_;
    high_surrogate_ = 0;
    if (entry_depth_ && entry_text_.size() + 1 < kMaxEntryText) entry_text_ += high;
    // The pair is put whole, so that a full buffer cannot split it.
    if (!((style_.flags & kPgHidden) && !(options_ & kImportHiddenText))) {
      text_.push_back(high);
      // The first half went into text_ without PutChar, so the count is kept by hand here.
      // FinishObject relies on it to see whether an object's result produced text.
      ++total_put_;
    }
    return Text(0, false, c);
  }
  return Text(0, false, c);
}

// Answers 1 while there is something to hand on and 0 when the source is used up with no text
// left. A nonzero result from a character or word ends the loop, as a paragraph end, a table row
// or a full buffer does; the working format carries over to the next call.
int RtfImportFilter::TranslateBlock() {
  if (style_.embed >= 0) style_.embed = -1;
  int result = 0;
  while (!AtEnd() && result == 0) {
    const uint8_t c = GetByte();
    if (c == '\\') {
      Token t = ReadControl();
      if (skip_fallback_ > 0 && (t.kind == Token::kChar || t.kind == Token::kWord)) {
        --skip_fallback_;
        continue;
      }
      if (t.kind == Token::kChar) {
        if (in_sheet_) {
          if (t.ch >= 32 && style_name_.size() < 63) style_name_ += char(t.ch);
        } else if (t.ch >= 32) {
          // Control characters escaped in the source are not text (17 would pass for a page
          // mark).
          result = Text(uint8_t(t.ch), t.source_byte, t.ch);
        }
      } else if (t.kind == Token::kSkipGroup) {
        // An asterisk marks a group that a reader may skip if it does not know the word that
        // follows. Two such words are known here; for others the word has been read already and
        // SkipGroup drops the rest.
        if (PeekByte() == '\\') {
          GetByte();
          const Token inner = ReadControl();
          if (object_depth_ && inner.name() == "objdata") {
            ReadObjectData();
            continue;
          }
          // A picture in the form newer writers read, read like any group; the \nonshppict copy
          // beside it is for readers that cannot, and is skipped when this one gave a picture.
          if (!object_depth_ && inner.name() == "shppict") {
            shppict_depth_ = Depth();
            shppict_shown_ = false;
            continue;
          }
        }
        SkipGroup();
      } else if (t.kind == Token::kWord) {
        result = HandleWord(t);
      }
    } else if (c == '{') {
      // Braces end the fallback. A count left over would otherwise eat text after the group.
      skip_fallback_ = 0;
      Push();
      if (in_sheet_) ++sheet_braces_;
    } else if (c == '}') {
      skip_fallback_ = 0;
      // Text read inside the group must go out before Pop brings the outer format back. When the
      // saved style and font equal the current ones the text is left to run on, which avoids
      // needless splits. In an uncounted group Pop restores nothing, so there is nothing to guard.
      if (!in_sheet_ && !text_.empty() && !groups_.empty() && !lost_groups_ &&
          !(groups_.back().style == style_ && groups_.back().font == font_))
        FlushPending();
      Pop();
      GroupClosed();
    } else if (in_sheet_) {
      if (c == ';')
        EndStyle();
      else if (c >= 32 && style_name_.size() < 63)
        style_name_ += char(c);
    } else if (c >= 32) {
      if (skip_fallback_ > 0) {
        --skip_fallback_;
        continue;
      }
      result = Text(c, true, 0);
    }
  }
  NoteChanges();
  // A last paragraph without \par still counts as a block: the end is reached but text_ is not
  // empty, so the answer is 1, and 0 comes with the next call.
  return (AtEnd() && text_.empty()) ? 0 : 1;
}

int RtfImportFilter::HandleWord(const Token& t) {
  const int64_t p = t.param;
  if (t.name() == "nonshppict") {
    // The flag is used up by the test. When no picture was put before it, the group is read like
    // any other and its copy is used.
    if (std::exchange(after_shppict_, false)) SkipGroup();
    return 0;
  }
  after_shppict_ = false;
  if (t.name() == "u") return t.has_param ? PutUnicode(p) : 0;
  if (t.name() == "uc") {
    if (t.has_param) uc_ = int32_t(std::clamp<int64_t>(p, 0, 255));
    return 0;
  }
  switch (t.ref.group) {
    case RtfGroup::kSpecial:
      return Special(t.ref.number);
    case RtfGroup::kDestination:
      // The word is shown to OtherWord before its group is dropped, so the private words known
      // there are still acted on.
      OtherWord(t.name(), int32_t(p));
      SkipGroup();
      return 0;
    case RtfGroup::kDocument:
      return Document(t);
    case RtfGroup::kPage:
      Page(t);
      return 0;
    case RtfGroup::kParagraph:
      Paragraph(t);
      return 0;
    case RtfGroup::kCharacter:
      Character(t);
      return 0;
    case RtfGroup::kTable:
      return Table(t);
    case RtfGroup::kInfo:
      SkipInfoGroup();
      return 0;
    case RtfGroup::kNone:
      break;
  }
  return OtherWord(t.too_long ? std::string_view() : t.name(), t.has_param ? int32_t(p) : 0);
}

int RtfImportFilter::Special(int number) {
  // Even an empty paragraph between two rows counts, and so makes them two tables.
  if (!InTable()) ++chars_since_row_;
  const bool mac = char_set_ == kPgCharSetMac;
  // Under the Mac character set the code takes the same path as a byte of the source; otherwise
  // the Unicode character is put directly. Both pass through Text, so hidden text and index
  // entries treat these marks like plain characters.
  auto typographic = [&](char16_t windows, uint8_t mac_code) {
    return mac ? Text(mac_code, true, 0) : Text(0, false, windows);
  };
  switch (number) {
    case Word(RtfSpecialWords, "bullet"):
      return typographic(kPgBullet, 165);
    case Word(RtfSpecialWords, "ldblquote"):
      return typographic(kPgLeftDoubleQuote, 210);
    case Word(RtfSpecialWords, "lquote"):
      return typographic(kPgLeftQuote, 212);
    case Word(RtfSpecialWords, "rdblquote"):
      return typographic(kPgRightDoubleQuote, 211);
    case Word(RtfSpecialWords, "rquote"):
      return typographic(kPgRightQuote, 213);
    case Word(RtfSpecialWords, "line"):
      return PutChar(kPgLineBreak);
    case Word(RtfSpecialWords, "page"):
      return PutChar(kPgPageBreak);
    case Word(RtfSpecialWords, "par"):
      cell_tab_ = false;
      // A row is one paragraph whose cells are parted by tabs, so a paragraph end inside a cell
      // cannot be kept. It becomes a line break when the row has several cells and is dropped when
      // it has one.
      if (InTable()) return par_.table.cell_count > 1 ? PutChar(kPgLineBreak) : 0;
      PutChar(kPgParagraphEnd);
      return 1;
    case Word(RtfSpecialWords, "tab"):
      // A tab in a row would be read as the end of a cell, as that is what \cell puts.
      return InTable() ? 0 : PutChar(kPgTab);
    default:  // \sect
      return 0;
  }
}

// Handles tables, pictures, objects, the style sheet and row starts. ReadPicture also calls it for
// the words of a picture header, so the size cases write through size_target_, which is the
// picture while its header is read and otherwise the open object.
int RtfImportFilter::Document(const Token& t) {
  const int64_t p = t.param;
  const int32_t n = int32_t(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
  PgEmbed& pic = *size_target_;
  const bool converted = pic.kind == kPgEmbedMetafile || pic.kind == kPgEmbedObject;
  // PNG and JPEG pictures count \picw and \pich in pixels, which their own file holds anyway.
  const bool picture_file = pic.kind == kPgEmbedPngPicture || pic.kind == kPgEmbedJpegPicture;
  switch (t.ref.number) {
    case Word(RtfDocumentWords, "ansi"):
      char_set_ = kPgCharSetWindows;
      break;
    case Word(RtfDocumentWords, "mac"):
      char_set_ = kPgCharSetMac;
      break;
    case Word(RtfDocumentWords, "bin"):
      // Raw bytes follow; their count is bounded by what the source still holds.
      bin_count_ = std::clamp<int64_t>(p, 0, BytesLeft());
      // The count is kept just for a picture whose kind is already known. Anywhere else the raw
      // bytes are passed over at once, since they may contain braces and backslashes; -1 means
      // that no data is waiting.
      if (size_target_ != &picture_ || picture_.kind == 0) {
        SkipBytes(bin_count_);
        bin_count_ = -1;
      }
      break;
    case Word(RtfDocumentWords, "colortbl"):
      ReadColorTable();
      break;
    case Word(RtfDocumentWords, "fonttbl"):
      ReadFontTable();
      break;
    case Word(RtfDocumentWords, "deff"):
      deff_ = n;
      break;
    case Word(RtfDocumentWords, "macpict"):
      picture_.kind = kPgEmbedMacPicture;
      break;
    case Word(RtfDocumentWords, "wmetafile"):
      picture_.kind = kPgEmbedMetafile;
      picture_.mapping_mode = n;
      break;
    case Word(RtfDocumentWords, "pngblip"):
      picture_.kind = kPgEmbedPngPicture;
      break;
    case Word(RtfDocumentWords, "jpegblip"):
      picture_.kind = kPgEmbedJpegPicture;
      break;
    case Word(RtfDocumentWords, "pict"):
      // The text before the picture goes out first, under its own format. PutEmbed later puts the
      // picture after it.
      FlushPending();
      ReadPicture();
      break;
    case Word(RtfDocumentWords, "object"):
      FlushPending();
      object_ = PgEmbed{};
      object_.kind = kPgEmbedObject;
      // GroupClosed compares this depth to notice the end of the object and then calls
      // FinishObject.
      object_depth_ = int(Depth());
      in_result_ = false;
      result_start_ = -1;
      picture_size_set_w_ = picture_size_set_h_ = false;
      size_target_ = &object_;
      break;
    case Word(RtfDocumentWords, "objh"):
    case Word(RtfDocumentWords, "pich"):
      if (picture_file) {
        pic.raw_height = n;
      } else if (converted) {
        // A goal size wins whatever the order: if it came first the flag keeps this line from
        // replacing it, and if it comes later it overwrites the value set here. The raw number is
        // kept in both cases.
        if (!picture_size_set_h_) pic.height = Units(n);
        pic.raw_height = n;
      } else {
        pic.height = n;
      }
      picture_size_set_h_ = true;
      break;
    case Word(RtfDocumentWords, "objw"):
    case Word(RtfDocumentWords, "picw"):
      if (picture_file) {
        pic.raw_width = n;
      } else if (converted) {
        if (!picture_size_set_w_) pic.width = Units(n);
        pic.raw_width = n;
      } else {
        pic.width = n;
      }
      picture_size_set_w_ = true;
      break;
    case Word(RtfDocumentWords, "pichgoal"):
      if (pic.kind == kPgEmbedMetafile || picture_file) pic.raw_height_goal = n;
      pic.height = Units(n);
      picture_size_set_h_ = true;
      break;
    case Word(RtfDocumentWords, "picwgoal"):
      if (pic.kind == kPgEmbedMetafile || picture_file) pic.raw_width_goal = n;
      pic.width = Units(n);
      picture_size_set_w_ = true;
      break;
    case Word(RtfDocumentWords, "picscalex"):
    case Word(RtfDocumentWords, "picscaley"): {
      // A percentage: 50 halves the side.
      const int64_t percent = std::clamp<int64_t>(p, 0, 100000);
      // The scale is in 16.16: 50 gives 32768, and a side of 200 becomes 200 * 32768 / 65536 =
      // 100. The limit of 100000 percent gives 65,536,000, which still fits 32 bits. Sides are
      // multiplied in 64 bits.
      const int32_t scale = int32_t(percent * 65536 / 100);
      if (t.ref.number == Word(RtfDocumentWords, "picscalex")) {
        pic.scale_x = scale;
        pic.width = int32_t(int64_t(pic.width) * scale / 65536);
      } else {
        pic.scale_y = scale;
        pic.height = int32_t(int64_t(pic.height) * scale / 65536);
      }
      break;
    }
    case Word(RtfDocumentWords, "result"):
      if (object_depth_) {
        in_result_ = true;
        // FinishObject compares this mark with the later count to learn whether the result brought
        // any text.
        result_start_ = total_put_;
      }
      break;
    case Word(RtfDocumentWords, "sbasedon"):
      // Copies from the base those paragraph fields that the entry has not set yet. After
      // "\li720\sbasedon1" the left indent stays 720 while the right one comes from style 1; words
      // after \sbasedon simply overwrite. Bases are looked up among the entries read so far, and
      // the first with a matching number is used.
      if (in_sheet_) {
        for (const StyleEntry& e : styles_) {
          const PgNamedStyle* base = pgGetNamedStyleInfo(doc_, e.named);
          if (e.rtf_number != n || !base) continue;
          const PgParagraph& b = base->paragraph;
          if (unset_fields_ & kFieldLeft) par_.left_indent = b.left_indent;
          if (unset_fields_ & kFieldRight) par_.right_indent = b.right_indent;
          if (unset_fields_ & kFieldFirst) par_.first_indent = b.first_indent;
          if (unset_fields_ & kFieldAlign) par_.alignment = b.alignment;
          if (unset_fields_ & kFieldBefore) par_.space_before = b.space_before;
          if (unset_fields_ & kFieldAfter) par_.space_after = b.space_after;
          if (unset_fields_ & kFieldLine) par_.line_spacing = b.line_spacing;
          if (unset_fields_ & kFieldTabs) {
            par_.tab_count = b.tab_count;
            std::copy(std::begin(b.tabs), std::end(b.tabs), std::begin(par_.tabs));
          }
          if (unset_fields_ & kFieldBorders) {
            par_.borders = b.borders;
            par_.border_color = b.border_color;
            par_.border_width = b.border_width;
            par_.border_spacing = b.border_spacing;
          }
          if (unset_fields_ & kFieldShading) par_.shading = b.shading;
          if (unset_fields_ & kFieldKeep) par_.keep_next = b.keep_next;
          break;
        }
      }
      break;
    case Word(RtfDocumentWords, "stylesheet"):
      if (!in_sheet_) {
        in_sheet_ = true;
        // The brace that opened this group was read before the word, so the count starts at 1.
        // GroupClosed ends the sheet when it reaches 0.
        sheet_braces_ = 1;
        // StartStyle overwrites the working format for each entry, so the format around the sheet
        // is set aside here and put back by EndStyleSheet.
        outside_style_ = style_;
        outside_font_ = font_;
        outside_paragraph_ = par_;
        StartStyle();
      }
      break;
    case Word(RtfDocumentWords, "trowd"): {
      PgParagraph row = pgGetDefaultPar(doc_);
      row.left_indent = par_.left_indent;
      row.right_indent = par_.right_indent;
      row.first_indent = par_.first_indent;
      // Rows that follow one another without text between them share an id and so form one table.
      // With table 7 just read, a paragraph in between makes the next row start a table with a new
      // id.
      if (chars_since_row_ > 0 || last_table_id_ == 0)
        last_table_id_ = uint32_t(doc_->next_table_id++);
      row.table = PgTable{};
      row.table.id = last_table_id_;
      row.table.field1 = 0x09090909;
      row.table.field2 = 2;
      row_template_ = row;
      pending_cell_border_ = 0;
      // Row definitions deeper than the model holds are read as rows of the deepest one.
      row_defs_ = std::min(row_defs_ + 1, kMaxTableDepth);
      // The definition alone does not put text into the row. That begins with \intbl, which copies
      // row_template_ into the working paragraph.
      in_table_ = 0;
      chars_since_row_ = 0;
      FlushPending();
      break;
    }
    // Read here just when it sits deeper than the object's own group, because the reading runs to
    // the closing brace and would otherwise swallow the one that ends the object.
    case Word(RtfDocumentWords, "objdata"):
      // An object's stored bytes, in a group of their own (without an asterisk here).
      if (object_depth_ && int(Depth()) > object_depth_) ReadObjectData();
      break;
    default:  // \rtf
      break;
  }
  return 0;
}

void RtfImportFilter::Page(const Token& t) {
  const int32_t v = Units(t.param);
  int32_t* field = nullptr;
  switch (t.ref.number) {
    case Word(RtfPageWords, "margb"):
      field = &layout_.margins.bottom;
      break;
    case Word(RtfPageWords, "margl"):
      field = &layout_.margins.left;
      break;
    case Word(RtfPageWords, "margr"):
      field = &layout_.margins.right;
      break;
    case Word(RtfPageWords, "margt"):
      field = &layout_.margins.top;
      break;
    case Word(RtfPageWords, "paperh"):
      field = &layout_.page.bottom;
      break;
    default:
      field = &layout_.page.right;
      break;
  }
  if (*field != v) layout_changed_ = true;
  *field = v;
}

void RtfImportFilter::Paragraph(const Token& t) {
  const int64_t p = t.param;
  const int number = t.ref.number;
  uint32_t field = 0;
  const int side = border_side_;
  // par_.borders has one byte a side: left at bit 0, right at 8, top at 16, bottom at 24. A style
  // word applies to the side named last, or to all four after \box. So \brdrt sets 0x10000, and
  // \brdrdb after it adds 0x40 << 16, which gives 0x410000.
  auto side_or = [&](uint32_t one, uint32_t all) {
    if (side < 0)
      par_.borders |= all;
    else
      par_.borders |= one << side;
  };
  switch (number) {
    case Word(RtfParagraphWords, "box"):
      par_.borders = 0x01010101;
      border_side_ = -1;
      field = kFieldBorders;
      break;
    case Word(RtfParagraphWords, "brdrl"):
    case Word(RtfParagraphWords, "brdrr"):
    case Word(RtfParagraphWords, "brdrt"):
    case Word(RtfParagraphWords, "brdrb"): {
      // Between a row definition and its \intbl these words belong to cells, so the paragraph's
      // borders must stay untouched.
      if (row_defs_ && !in_table_) return;  // a cell's border, kept with the cell
      border_side_ = number == Word(RtfParagraphWords, "brdrl")   ? 0
                     : number == Word(RtfParagraphWords, "brdrr") ? 8
                     : number == Word(RtfParagraphWords, "brdrt") ? 16
                                                                  : 24;
      par_.borders =
          (par_.borders & ~(0xFFu << border_side_)) | (uint32_t(thick_ ? 2 : 1) << border_side_);
      field = kFieldBorders;
      break;
    }
    case Word(RtfParagraphWords, "brdrcf"):
      if (p >= 0 && std::size_t(p) < colors_.size()) par_.border_color = Color(p);
      field = kFieldBorders;
      break;
    case Word(RtfParagraphWords, "brdrdb"):
      side_or(0x40, 0x40404040);
      field = kFieldBorders;
      break;
    case Word(RtfParagraphWords, "brdrdot"):
      side_or(0x10, 0x10101010);
      field = kFieldBorders;
      break;
    case Word(RtfParagraphWords, "brdrsh"):
      side_or(0x20, 0x21012101);
      field = kFieldBorders;
      break;
    case Word(RtfParagraphWords, "brdrth"):
      thick_ = true;
      break;
    case Word(RtfParagraphWords, "brdrw"): {
      // With \brdrth before it, a width of 15 gives (15 + 20) * 2 = 70 twips, and a width of 0
      // stays 0. Without it, 15 stays 15.
      const int64_t w = std::clamp<int64_t>(p, 0, 32767);
      // Thick borders: the width and 20 twips, doubled, unless the width is 0 in 16.16.
      const int64_t twips = thick_ ? ((w << 16) / 20 != 0 ? (w + 20) * 2 : w * 2) : w;
      par_.border_width = std::min(Units(twips), 7);
      field = kFieldBorders;
      break;
    }
    case Word(RtfParagraphWords, "brsp"):
      par_.border_spacing = Units(p);
      field = kFieldBorders;
      break;
    case Word(RtfParagraphWords, "fi"):
      par_.first_indent = Units(p);
      field = kFieldFirst;
      break;
    case Word(RtfParagraphWords, "li"):
      par_.left_indent = Units(p);
      field = kFieldLeft;
      break;
    case Word(RtfParagraphWords, "ri"):
      par_.right_indent = Units(p);
      field = kFieldRight;
      break;
    case Word(RtfParagraphWords, "sa"):
      // The sign is dropped for the spacing words, so -240 and 240 give the same distance.
      par_.space_after = std::abs(Units(p));
      field = kFieldAfter;
      break;
    case Word(RtfParagraphWords, "sb"):
      par_.space_before = std::abs(Units(p));
      field = kFieldBefore;
      break;
    case Word(RtfParagraphWords, "sl"):
      par_.line_spacing = std::abs(Units(p));
      field = kFieldLine;
      break;
    case Word(RtfParagraphWords, "qc"):
      par_.alignment = kPgAlignCenter;
      field = kFieldAlign;
      break;
    case Word(RtfParagraphWords, "qj"):
      par_.alignment = kPgAlignJustify;
      field = kFieldAlign;
      break;
    case Word(RtfParagraphWords, "ql"):
      par_.alignment = kPgAlignLeft;
      field = kFieldAlign;
      break;
    case Word(RtfParagraphWords, "qr"):
      par_.alignment = kPgAlignRight;
      field = kFieldAlign;
      break;
    case Word(RtfParagraphWords, "shading"): {
      // The parameter is in hundredths of a percent: 2500 gives 2500 * 255 / 10000 = 63, so each
      // colour byte becomes 255 - 63 = 192, or 0xC0C0C0. Values under 40 come out as 0 and leave
      // the shading as it was.
      const int64_t grey = std::clamp<int64_t>(p, 0, 10000) * 255 / 10000;
      if (grey != 0) {
        const uint32_t g = uint32_t(255 - grey);
        par_.shading = g | g << 8 | g << 16;
      }
      field = kFieldShading;
      break;
    }
    case Word(RtfParagraphWords, "tldot"):
      pending_leader_ = '.';
      break;
    case Word(RtfParagraphWords, "tlhyph"):
      pending_leader_ = '-';
      break;
    case Word(RtfParagraphWords, "tqc"):
      pending_tab_kind_ = kPgTabCenter;
      break;
    case Word(RtfParagraphWords, "tqr"):
      pending_tab_kind_ = kPgTabRight;
      break;
    case Word(RtfParagraphWords, "tqdec"):
      pending_tab_kind_ = kPgTabDecimal;
      break;
    case Word(RtfParagraphWords, "tx"):
      // The kind and leader words come before their \tx and hold for that one stop:
      // "\tqr\tldot\tx9000\tx9500" gives a right tab with dots and then a plain left tab. Stops
      // past kPgMaxTabs are dropped, but the pending kind and leader are cleared all the same.
      if (par_.tab_count < kPgMaxTabs)
        par_.tabs[par_.tab_count++] = {std::max(Units(p), 0), pending_tab_kind_, pending_leader_};
      pending_tab_kind_ = kPgTabLeft;
      pending_leader_ = 0;
      field = kFieldTabs;
      break;
    case Word(RtfParagraphWords, "pard"):
      par_ = pgGetDefaultPar(doc_);
      // Resetting the paragraph also leaves the table row, so cell text after \pard needs \intbl
      // again.
      in_table_ = 0;
      thick_ = false;
      // Everything set so far is void, so all fields may again come from the base style. The early
      // return matters: falling through would mark the style as having paragraph settings.
      if (in_sheet_) unset_fields_ = kAllFields;
      return;
    case Word(RtfParagraphWords, "keepn"):
      par_.keep_next = !(t.has_param && p == 0);
      field = kFieldKeep;
      break;
    default:  // \brdrs, \pagebb
      return;
  }
  // Inside the sheet a word marks its field as the style's own, which keeps \sbasedon from
  // replacing it. Outside, it marks the paragraph as departing from its named style.
  if (in_sheet_) {
    style_par_set_ = true;
    unset_fields_ &= ~field;
  } else {
    par_.changed_from_named = 1;
  }
}

void RtfImportFilter::Character(const Token& t) {
  const int64_t p = t.param;
  // A bare word such as \b turns its flag on, as does a nonzero number; \b0 turns it off.
  const bool off = t.has_param && p == 0;
  const int number = t.ref.number;
  // These words change no format here, so they leave before the flush below and do not split the
  // pending text.
  if (number == Word(RtfCharacterWords, "bk") || number == Word(RtfCharacterWords, "blue") ||
      number == Word(RtfCharacterWords, "green") || number == Word(RtfCharacterWords, "red") ||
      number == Word(RtfCharacterWords, "tcl"))
    return;
  // The text read so far keeps the format it was read under.
  if (!in_sheet_) FlushPending();
  auto flag = [&](uint32_t bit) {
    if (off)
      style_.flags &= ~bit;
    else
      style_.flags |= bit;
  };
  bool font_word = false;
  switch (number) {
    case Word(RtfCharacterWords, "b"):
      flag(kPgBold);
      break;
    case Word(RtfCharacterWords, "i"):
      flag(kPgItalic);
      break;
    case Word(RtfCharacterWords, "outl"):
      flag(kPgOutline);
      break;
    case Word(RtfCharacterWords, "shad"):
      flag(kPgShadow);
      break;
    case Word(RtfCharacterWords, "ul"):
      flag(kPgUnderline);
      break;
    case Word(RtfCharacterWords, "caps"):
      flag(kPgAllCaps);
      break;
    case Word(RtfCharacterWords, "scaps"):
      flag(kPgSmallCaps);
      break;
    case Word(RtfCharacterWords, "strike"):
      flag(kPgStrikeout);
      break;
    case Word(RtfCharacterWords, "uld"):
      flag(kPgDottedUnderline);
      break;
    case Word(RtfCharacterWords, "uldb"):
      flag(kPgDoubleUnderline);
      break;
    case Word(RtfCharacterWords, "ulw"):
      flag(kPgWordUnderline);
      break;
    case Word(RtfCharacterWords, "v"):
      flag(kPgHidden);
      break;
    case Word(RtfCharacterWords, "cf"):
      if (p >= 0 && std::size_t(p) < colors_.size()) style_.color = Color(p);
      break;
    case Word(RtfCharacterWords, "dn"):
      // The parameter is in half points and the field in points. A bare \dn stands for 6 and gives
      // 3.
      style_.sub_amount = int32_t(std::clamp<int64_t>(t.has_param ? p : 6, 0, 2000) / 2);
      break;
    case Word(RtfCharacterWords, "up"):
      style_.super_amount = int32_t(std::clamp<int64_t>(t.has_param ? p : 6, 0, 2000) / 2);
      break;
    case Word(RtfCharacterWords, "expnd"): {
      int64_t n = std::clamp<int64_t>(p, -4000, 4000);
      // Numbers from 57 to 63 stand for small negative ones: 61 becomes -3.
      if (n >= 57 && n <= 63) n -= 64;
      style_.char_spacing = int32_t(n);
      break;
    }
    case Word(RtfCharacterWords, "f"):
      // A number that the font table lacks leaves the current font as it is. The first entry with
      // the number wins.
      for (const PgFont& f : font_table_) {
        if (f.rtf_number == p) {
          font_ = f;
          break;
        }
      }
      font_word = true;
      break;
    case Word(RtfCharacterWords, "fcharset"):
    case Word(RtfCharacterWords, "cchs"):
      font_.char_set = int32_t(std::clamp<int64_t>(p, 0, 255));
      font_word = true;
      break;
    case Word(RtfCharacterWords, "fs"):
      // Half points; the half is dropped.
      if (p > 0) style_.point_size = int32_t(std::clamp<int64_t>(p / 2, 1, kMaxPointSize));
      break;
    case Word(RtfCharacterWords, "plain"):
      style_ = pgDefaultStyle();
      break;
    case Word(RtfCharacterWords, "s"):
      // The word has two meanings: within the sheet it gives the entry being read its number,
      // elsewhere it applies the style of that number. Both paths return early, so a style just
      // applied is not marked as changed by hand.
      if (in_sheet_) {
        if (!styles_.empty())
          styles_.back().rtf_number = int32_t(std::clamp<int64_t>(p, 0, INT32_MAX));
        return;
      }
      for (const StyleEntry& e : styles_) {
        const PgNamedStyle* named = pgGetNamedStyleInfo(doc_, e.named);
        if (e.rtf_number != p || !named) continue;
        style_ = named->style;
        style_.named_style = e.named;
        if (named->has_font) font_ = named->font;
        if (named->has_paragraph) par_ = named->paragraph;
        par_.named_style = e.named;
        break;
      }
      return;
    case Word(RtfCharacterWords, "sub"):
    case Word(RtfCharacterWords, "super"): {
      // About three quarters of the size, with both parts rounded down: 12 gives 6 + 3 = 9, and 7
      // gives 3 + 1 = 4.
      const int32_t size = style_.point_size / 2 + style_.point_size / 4;
      style_.point_size = std::max(size, 1);
      // The offset comes out in dots of the translation resolution; the document keeps points
      // (a printer's resolution would otherwise lift the text by lines).
      const int64_t dpi = std::max<int64_t>(doc_->resolution, 1);
      // At 72 dots an inch, size 9 gives 9 * 72 / 200 = 3 dots, made even as 4, and (4 * 72 + 36)
      // / 72 = 4 points. The shift by 16 keeps the fraction until the last step.
      int64_t dots = (int64_t(style_.point_size) << 16) * dpi / 200 >> 16;
      if (dots & 1) ++dots;
      const int32_t amount = int32_t(std::max<int64_t>((dots * 72 + dpi / 2) / dpi, 1));
      if (number == Word(RtfCharacterWords, "sub")) {
        style_.flags |= kPgSubscript;
        style_.sub_amount = amount;
      } else {
        style_.flags |= kPgSuperscript;
        style_.super_amount = amount;
      }
      break;
    }
    case Word(RtfCharacterWords, "tc"):
    case Word(RtfCharacterWords, "xe"):
      // From here Text copies characters to entry_text_ until GroupClosed sees this group end.
      // Without the option the word does nothing and the group's text is treated like any other.
      if (options_ & kImportIndexLinks) {
        entry_depth_ = int(Depth());
        entry_kind_ = number == Word(RtfCharacterWords, "tc") ? 4 : 2;
        entry_start_ = CurrentPosition();
        entry_text_.clear();
      }
      return;
    default:
      return;
  }
  if (in_sheet_) {
    (font_word ? style_font_set_ : style_char_set_) = true;
  } else if (!font_word) {
    style_.changed_from_named = 1;
  }
}

int RtfImportFilter::Table(const Token& t) {
  const int64_t p = t.param;
  PgTable& row = row_template_.table;
  switch (t.ref.number) {
    case Word(RtfTableWords, "cellx"):
      // A cell past kPgMaxCells is dropped. The borders gathered for it are cleared below in any
      // case, so they cannot slip to the next cell.
      if (row.cell_count < kPgMaxCells) {
        row.cells[row.cell_count] = {Units(p), pending_cell_border_};
        if (row.cell_count == 0) row.start = Units(p);
        ++row.cell_count;
      }
      pending_cell_border_ = 0;
      break;
    case Word(RtfTableWords, "clbrdrb"):
      // Same layout as paragraph borders, a byte a side. The words come before the \cellx of their
      // cell, so they are gathered here until it arrives.
      pending_cell_border_ |= 0x1000000;
      break;
    case Word(RtfTableWords, "clbrdrl"):
      pending_cell_border_ |= 0x1;
      break;
    case Word(RtfTableWords, "clbrdrr"):
      pending_cell_border_ |= 0x100;
      break;
    case Word(RtfTableWords, "clbrdrt"):
      pending_cell_border_ |= 0x10000;
      break;
    case Word(RtfTableWords, "trbrdrb"):
      row.border |= 0x1000000;
      break;
    case Word(RtfTableWords, "trbrdrl"):
      row.border |= 0x1;
      break;
    case Word(RtfTableWords, "trbrdrr"):
      row.border |= 0x100;
      break;
    case Word(RtfTableWords, "trbrdrt"):
      row.border |= 0x10000;
      break;
    case Word(RtfTableWords, "trbrdrh"):
      // Reaches the cells defined so far, so it takes effect for those whose \cellx came before
      // it.
      for (int i = 0; i < row.cell_count; ++i) row.cells[i].border |= 0x1000000;
      break;
    case Word(RtfTableWords, "trbrdrv"):
      for (int i = 0; i < row.cell_count; ++i) row.cells[i].border |= 0x100;
      break;
    case Word(RtfTableWords, "intbl"):
      // The whole working paragraph is replaced by the row's, indents and cells included.
      // Paragraph words after \intbl then change this copy and leave the template as it was.
      par_ = row_template_;
      in_table_ = std::min(in_table_ + 1, kMaxTableDepth);
      break;
    case Word(RtfTableWords, "cell"): {
      const int r = Text(0, false, kPgTab);
      // Set after the call, because Text clears it. It stays true just while the tab is the last
      // thing put, which \row checks.
      cell_tab_ = true;
      return r;
    }
    case Word(RtfTableWords, "row"):
      // The last cell's tab goes: a row ends with its paragraph end.
      if (cell_tab_) {
        // The tab is either still in text_ or was flushed to the document, and the two branches
        // handle one case each. The second deletes it and steps the counters back, and its test
        // against start_offset_ keeps text from before the import out of reach.
        if (!text_.empty() && text_.back() == kPgTab) {
          text_.pop_back();
          --total_put_;
        } else if (text_.empty() && insert_offset_ > start_offset_ &&
                   doc_->text[std::size_t(insert_offset_ - 1)] == kPgTab) {
          pgDelete(doc_, insert_offset_ - 1, insert_offset_);
          --insert_offset_;
          --inserted_;
        }
        cell_tab_ = false;
      }
      PutChar(kPgParagraphEnd);
      // Ending the outermost row leaves the table altogether. A nested row just steps back one
      // level.
      if (--row_defs_ < 1) row_defs_ = in_table_ = 0;
      return 1;
    case Word(RtfTableWords, "trql"):
      row.align = 0;
      break;
    default:
      break;
  }
  return 0;
}

// Reads to the end of the current group and gives visit either a token or a plain byte, with a
// null token for a byte. The group's opening brace must have been read already: a closing brace at
// the starting depth is its own and ends the walk. Groups with an asterisk are skipped, and inner
// ones are walked too.
void RtfImportFilter::WalkGroup(const std::function<void(const Token*, uint8_t)>& visit) {
  const std::size_t base = Depth();
  while (!AtEnd()) {
    const uint8_t c = GetByte();
    if (c == '{') {
      Push();
    } else if (c == '}') {
      const bool done = Depth() <= base;
      Pop();
      if (done) return;
    } else if (c == '\\') {
      const Token t = ReadControl();
      if (t.kind == Token::kSkipGroup)
        SkipGroup();
      else
        visit(&t, 0);
    } else {
      visit(nullptr, c);
    }
  }
}

void RtfImportFilter::ReadFontTable() {
  PgFont entry;
  std::string name;
  std::size_t name_depth = 0;
  // The name is the text at the depth of its first character: nested groups add nothing.
  auto name_char = [&](char16_t ch) {
    if (ch < 32) return;
    if (!name_depth) name_depth = Depth();
    // Just the low byte of the character is kept, with no mapping through the character set, and a
    // name stops growing at 62.
    if (Depth() == name_depth && name.size() < 62) name += char(ch);
  };
  WalkGroup([&](const Token* t, uint8_t c) {
    if (t && t->kind == Token::kWord) {
      if (t->name() == "f")
        entry.rtf_number = int32_t(std::clamp<int64_t>(t->param, -32768, 32767));
      if (t->name() == "fcharset" || t->name() == "cchs")
        entry.char_set = int32_t(std::clamp<int64_t>(t->param, 0, 255));
    } else if (t && t->kind == Token::kChar) {
      name_char(t->ch);
    } else if (!t && c == ';') {
      // The semicolon closes an entry at whatever depth it stands, and the next one starts from a
      // blank font, so a number or character set does not carry over.
      entry.name = name;
      if (font_table_.size() < kMaxTableEntries) font_table_.push_back(entry);
      entry = PgFont{};
      name.clear();
      name_depth = 0;
    } else if (!t) {
      name_char(c);
    }
  });
  // \deff can only be met once the table gives its number a font, so it is applied here. The
  // reader goes on with the font as named, while the document's default gets the substituted copy.
  // deff_applied_ keeps a second table from doing it again.
  if (deff_ >= 0 && deff_ != deff_applied_) {
    for (const PgFont& f : font_table_) {
      if (f.rtf_number != deff_) continue;
      font_ = f;
      PgFont first = f;
      SubstituteFont(first);
      pgSetDefaultFont(doc_, first);
      deff_applied_ = deff_;
      break;
    }
  }
}

void RtfImportFilter::ReadColorTable() {
  uint32_t red = 0, green = 0, blue = 0;
  WalkGroup([&](const Token* t, uint8_t c) {
    if (t && t->kind == Token::kWord) {
      const uint32_t v = uint32_t(std::clamp<int64_t>(t->param, 0, 255));
      if (t->name() == "red") red = v;
      if (t->name() == "green") green = v;
      if (t->name() == "blue") blue = v;
    } else if (!t && c == ';') {
      // Red is the low byte: 255, 128 and 0 give 0x0080FF. A lone ";" still adds an entry, black,
      // and must do so, because \cf counts entries by position and would otherwise be off by one.
      if (colors_.size() < kMaxTableEntries) colors_.push_back(red | green << 8 | blue << 16);
      red = green = blue = 0;
    }
  });
}

// Opens the next entry before its words are read, so \s has a place to store its number. The
// working format goes back to the defaults, or settings of one style would leak into the next.
void RtfImportFilter::StartStyle() {
  if (styles_.size() < kMaxTableEntries) styles_.push_back({});
  style_ = pgDefaultStyle();
  font_ = doc_->fonts.front();
  par_ = pgGetDefaultPar(doc_);
  style_name_.clear();
  unset_fields_ = kAllFields;
  style_char_set_ = style_font_set_ = style_par_set_ = false;
}

void RtfImportFilter::EndStyle() {
  // Names end without the blanks that come before the ";".
  while (!style_name_.empty() && style_name_.back() == ' ') style_name_.pop_back();
  if (!style_name_.empty() && !styles_.empty()) {
    // With the option a style keeps its font and paragraph format. Without it just the name and
    // character style are stored, and \s then leaves the paragraph as it is, apart from the style
    // number.
    const bool own = (options_ & kImportStyleSheet) != 0;
    PgFont font = font_;
    if (own) SubstituteFont(font);
    const int32_t number =
        pgNewNamedStyle(doc_, style_name_, style_, own ? &font : nullptr, own ? &par_ : nullptr);
    styles_.back().named = number;
    // Style 0 is the one text has by default, so its paragraph becomes the document's default as
    // well. This must precede StartStyle, which resets par_.
    if (styles_.back().rtf_number == 0) {
      pgSetDefaultPar(doc_, par_);
      doc_->default_named_style = number;
    }
  }
  StartStyle();
}

void RtfImportFilter::EndStyleSheet() {
  while (!style_name_.empty() && style_name_.back() == ' ') style_name_.pop_back();
  // The last style may lack its semicolon; a name still waiting shows that and the style is
  // finished here.
  if (!style_name_.empty()) EndStyle();
  // StartStyle opened one entry more than there were styles, and the unused one goes.
  if (!styles_.empty() && styles_.back().named < 0) styles_.pop_back();
  in_sheet_ = false;
  style_ = outside_style_;
  font_ = outside_font_;
  par_ = outside_paragraph_;
}

// The digit passed in is one already taken from the source, or negative for none. With 4 passed in
// and "1" read next, the first byte is 0x41. Control words arrive as tokens, so their letters are
// not mistaken for digits.
void RtfImportFilter::ReadPictureData(std::vector<uint8_t>& out, int high) {
  // Pairs of hexadecimal digits up to the group's end; other characters are ignored and a digit
  // without its pair is dropped.
  WalkGroup([&](const Token* t, uint8_t c) {
    const int v = t ? -1 : hex_value(c);
    if (v < 0) return;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(uint8_t(high << 4 | v));
      high = -1;
    }
  });
}

void RtfImportFilter::ReadObjectData() {
  // The object's stored bytes: its \objdata group, read here instead of being skipped.
  ReadPictureData(object_.object_data);
}

// Reads the header words, then the data, then sizes the picture and hands it to the open object or
// to PutEmbed. It consumes the group up to its closing brace on all paths. A picture that has no
// data, is of an unknown kind or is not wanted leaves nothing in the text.
void RtfImportFilter::ReadPicture() {
  picture_ = PgEmbed{};
  picture_size_set_w_ = picture_size_set_h_ = false;
  bin_count_ = -1;
  size_target_ = &picture_;
  const std::size_t base = Depth();
  int first_digit = -1;
  // The header: words up to the first hexadecimal digit or a \bin count.
  while (!AtEnd() && first_digit < 0 && bin_count_ < 0) {
    const uint8_t c = GetByte();
    if (c == '\\') {
      const Token t = ReadControl();
      if (t.kind == Token::kSkipGroup)
        SkipGroup();
      else if (t.kind == Token::kWord && t.ref.group == RtfGroup::kDocument)
        Document(t);
    } else if (c == '{') {
      Push();
    } else if (c == '}') {
      const bool done = Depth() <= base;
      Pop();
      if (done) {
        size_target_ = object_depth_ ? &object_ : &picture_;
        return;  // a picture without data
      }
    } else {
      // Blanks and line ends give -1 and keep the loop going. The first real digit ends the header
      // and is passed on, as it is half of the first byte.
      first_digit = hex_value(c);
    }
  }
  // Put back before the returns below, so that size words after the picture reach the object
  // again.
  size_target_ = object_depth_ ? &object_ : &picture_;
  std::vector<uint8_t>& data = picture_.data;
  if (!(options_ & kImportPictures)) {
    // Raw bytes are skipped by count before the group is, because a brace among them would end
    // SkipGroup too early.
    if (bin_count_ > 0) SkipBytes(bin_count_);
    SkipGroup();
    return;
  }
  if (bin_count_ >= 0) {
    const int64_t n = std::clamp<int64_t>(bin_count_, 0, BytesLeft());
    data.reserve(std::size_t(n));
    for (int64_t i = 0; i < n && !AtEnd(); ++i) data.push_back(GetByte());
    SkipGroup();
  } else {
    // The first digit was read with the header.
    ReadPictureData(data, first_digit);
  }
  bin_count_ = -1;
  const bool picture_file =
      picture_.kind == kPgEmbedPngPicture || picture_.kind == kPgEmbedJpegPicture;
  const bool known =
      picture_.kind == kPgEmbedMacPicture || picture_.kind == kPgEmbedMetafile || picture_file;
  if (data.empty() || !known) return;
  if (picture_file && !SizePictureFile(picture_)) return;  // damaged: the picture is left out
  picture_.width = std::abs(picture_.width);
  picture_.height = std::abs(picture_.height);
  if (picture_.kind == kPgEmbedMetafile) {
    // A metafile that named no size falls back on its raw one, taken as twips.
    if (picture_.width == 0) picture_.width = Units(picture_.raw_width);
    if (picture_.height == 0) picture_.height = Units(picture_.raw_height);
  }
  ConvertPicture(picture_);
  if (object_depth_ && in_result_) {
    // The picture an object shows for itself.
    object_.data = std::move(picture_.data);
    object_.flags |= kPgEmbedIsResult;
    // A picture without a size leaves the object's own in place.
    if (picture_.width) object_.width = picture_.width;
    if (picture_.height) object_.height = picture_.height;
    return;
  }
  // Set at the last moment, so a picture that was refused above does not cause its \nonshppict
  // copy to be skipped.
  if (shppict_depth_) shppict_shown_ = true;
  PutEmbed(std::move(picture_));
}

bool RtfImportFilter::SizePictureFile(PgEmbed& pic) {
  uint32_t pixels_w = 0, pixels_h = 0;
  if (!PictureFileCheck(pic.data, &pixels_w, &pixels_h)) return false;
  // The bytes say what the picture is, whichever of the two words came with them.
  pic.kind = PictureFileKind(pic.data);
  // The goal in twips, else the pixels at 96 a inch (15 twips each); then the scales, whatever
  // order the words came in.
  auto side = [this](int32_t goal, uint32_t pixels, int32_t scale) {
    // Without a goal, 96 pixels give 96 * 15 = 1440 twips, one inch. A goal is used for its size
    // alone, so its sign is dropped.
    const int64_t twips = goal != 0 ? std::abs(int64_t(goal)) : int64_t(pixels) * 15;
    int64_t units = Units(twips);
    // A scale of 0 counts as not given. The sides are worked out afresh from the goal or the
    // pixels, so a scale applied earlier by Document is not applied twice.
    if (scale > 0) units = units * scale / 65536;
    return int32_t(std::clamp<int64_t>(units, 1, INT32_MAX));
  };
  pic.width = side(pic.raw_width_goal, pixels_w, pic.scale_x);
  pic.height = side(pic.raw_height_goal, pixels_h, pic.scale_y);
  return true;
}

// The embedded item hangs on two placeholder characters through their style. The first flush keeps
// the text before it out of that style, and the second sends the pair before the embed is cleared,
// or the following text would carry it as well.
void RtfImportFilter::PutEmbed(PgEmbed embed) {
  FlushPending();
  style_.embed = pgNewEmbedRef(doc_, std::move(embed));
  PutChar(u'[');
  PutChar(u']');
  FlushPending();
  style_.embed = -1;
}

void RtfImportFilter::FinishObject() {
  // The object's state is cleared first, so the early return leaves none of it behind and later
  // size words go to the picture again.
  object_depth_ = 0;
  in_result_ = false;
  size_target_ = &picture_;
  const int32_t result_start = std::exchange(result_start_, -1);
  // Nothing was stored, so no item is put. Text from the object's result is already in the
  // document and stays.
  if (object_.object_data.empty() && object_.data.empty()) return;
  object_.width = std::abs(object_.width);
  object_.height = std::abs(object_.height);
  if (object_.data.empty() && result_start >= 0 && total_put_ > result_start) {
    // No picture of its own: the text of its result is what it shows, and the object (kept for
    // its stored bytes) takes no room beside it.
    object_.width = object_.height = 0;
  }
  PutEmbed(std::move(object_));
  object_ = PgEmbed{};
}

void RtfImportFilter::EndIndexEntry(std::u16string text) {
  if (!text.empty() && text.back() == u';') text.pop_back();
  // There is room for one waiting link, so an earlier one is sent before it would be overwritten.
  if (link_pending_) FlushText();
  PgLink link;
  link.begin = entry_start_;
  // An entry that put no text would give an empty range; starting at 10 and ending at 10, it is
  // widened to end at 11.
  link.end = std::max(CurrentPosition(), entry_start_ + 1);
  link.kind = entry_kind_;
  link.address = utf8_of(text);
  if (entry_kind_ == 4) link.style = pgNewHyperlinkStyle(doc_, 0x9D00, 0xFE00, 0xFE00);
  pending_link_ = link;
  // Lets FlushPending run even with no text, which is how a link from an entry without visible
  // text gets out.
  link_pending_ = true;
}

int RtfImportFilter::OtherWord(std::string_view word, int32_t parameter) {
  if (word == "gvxpdf") {
    RecordPageMark(uint32_t(parameter));
    return 0;
  }
  // Must be tested before the prefix below, which this word also matches. It sets the high part of
  // the key: 2 here and 5 from the next word give 2 * 32768 + 5 = 65541.
  if (word == "gvxindhi") {
    index_key_ = uint32_t(parameter) * 32768u;
    return 0;
  }
  if (word.substr(0, 6) == "gvxind") {
    index_key_ += uint32_t(parameter);
    // Flushed before the sink is called, so that inserted_ also counts the text read just before
    // the mark.
    FlushPending();
    if (index_sink_) index_sink_(index_sink_data_, index_key_, inserted_);
  }
  return 0;
}

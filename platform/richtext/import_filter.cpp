// The import filter base: buffered reading of the source, the text buffer and the run flush, the
// import's steps, page marks, and plain-text import.
#include "platform/richtext/import_filter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/le_bytes.h"
#include "platform/richtext/engine_doc.h"
#include "platform/richtext/html_import.h"
#include "platform/richtext/rtf_import.h"
#include "platform/win/code_page.h"

namespace {

// Macintosh Roman 0x80-0xFF. 0xDB is the currency sign, as the older systems that wrote these
// files had it.
constexpr char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// The table is built on the first call and kept. Each byte is converted on its own, and one that
// does not give exactly one character stands for its own number, so every index has an entry.
const std::array<char16_t, 256>& windows_table() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const char c = char(i);
      const std::u16string wide = ansi_to_wide(std::string_view(&c, 1));
      t[i] = wide.size() == 1 ? wide[0] : char16_t(i);
    }
    return t;
  }();
  return table;
}

// Replacement faces for names the system may lack: a name, its replacement in brackets; a "*"
// ends a name that matches any continuation. Sorted by first letter.
constexpr const char* kFontSubstitutions[] = {
    "Avant Garde[Arial]",    "Bookman[Times New Roman]", "Chicago[FixedSys]",
    "Courier[Courier New]",  "Geneva[MS Sans Serif]",    "Helvetica[Arial]",
    "Monaco[Courier New]",   "N Helvetic*[Arial]",       "New York[MS Serif]",
    "Palatino[Arial]",       "Symbol[WingDings]",        "Times[Times New Roman]",
    "Zapf Chancery[Script]", "Zapf Dingbats[WingDings]"};

bool same_letter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Whether `name` matches the entry's name (up to "["), letters compared without case.
bool entry_matches(std::string_view entry, std::string_view name) {
  // An entry without a bracket, as loosely_known passes, gives npos here, and substr then takes
  // the whole of it as the name.
  const std::size_t bracket = entry.find('[');
  std::string_view pattern = entry.substr(0, bracket);
  const bool prefix = !pattern.empty() && pattern.back() == '*';
  if (prefix) pattern.remove_suffix(1);
  // Without the "*" the lengths must agree, so "Times" does not match "Times New Roman". With it a
  // longer name passes: "N Helvetic*" takes "N Helvetica Narrow".
  if (prefix ? name.size() < pattern.size() : name.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (!same_letter(pattern[i], name[i])) return false;
  return true;
}

// The faces the drawing layer answers for under other names, which it accepts though it does
// not list them.
bool loosely_known(const std::string& name) {
  for (const char* known : {"Arial", "Courier New", "MS Sans Serif", "Times New Roman"})
    if (entry_matches(known, name)) return true;
  return false;
}

}  // namespace

char16_t MacRomanToUnicode(uint8_t code) {
  return code < 0x80 ? char16_t(code) : kMacRoman[code - 0x80];
}

// Goes by way of Unicode: the Macintosh code's character is looked for in the upper half of the
// Windows table. 0 means the code page lacks it, so a caller must tell that from a real code 0.
uint8_t MacRomanToWindows(uint8_t code) {
  if (code < 0x80) return code;
  const char16_t c = kMacRoman[code - 0x80];
  const auto& table = windows_table();
  for (int i = 0x80; i < 256; ++i)
    if (table[i] == c) return uint8_t(i);
  return 0;
}

char16_t WindowsToUnicode(uint8_t code) { return windows_table()[code]; }

std::string PageMarkEscape(int page) {
  char text[32];
  // The string keeps the ending NUL as part of its length: page 7 gives "#Page 7" and a NUL, 8
  // characters. The longest int needs 18 bytes, so the buffer is never cut short.
  const int n = std::snprintf(text, sizeof text, "#Page %d", page);
  return std::string(text, std::size_t(n) + 1);
}

// `source` is the file handle's number itself, not a pointer to it. `count` carries the wanted
// length in and the length read out; a short read is no error here, and ReadSourceBlock takes it
// as the end of the source.
int pgOSReadProc(void* buffer, int op, int32_t* position, int32_t* count, void* source) {
  const HFILE file = HFILE(reinterpret_cast<std::intptr_t>(source));
  if (op == kPgEndOp) {
    const LONG end = _llseek(file, 0, 2);
    if (end < 0) return kPgReadError;
    *position = end;
    return kPgNoError;
  }
  // Each read seeks first, because the end query leaves the file pointer at the end. `*position`
  // is not moved on here; ReadSourceBlock adds what it got.
  if (_llseek(file, *position, 0) != *position) return kPgReadError;
  const UINT read = _lread(file, buffer, UINT(*count));
  if (read == UINT(HFILE_ERROR)) return kPgReadError;
  *count = int32_t(read);
  return kPgNoError;
}

// Reads from a std::string that must outlive the import, since only its address is held.
int pgScrapMemoryRead(void* buffer, int op, int32_t* position, int32_t* count, void* source) {
  const auto* bytes = static_cast<const std::string*>(source);
  const int64_t size = int64_t(bytes->size());
  if (op == kPgEndOp) {
    *position = int32_t(std::min<int64_t>(size, INT32_MAX));
    return kPgNoError;
  }
  const int64_t at = std::clamp<int64_t>(*position, 0, size);
  // Both values are held inside the string: of 10 bytes, position 8 and count 4096 give 2 bytes.
  // At or past the end the answer is 0 bytes without an error.
  const int64_t n = std::clamp<int64_t>(*count, 0, size - at);
  std::memcpy(buffer, bytes->data() + at, std::size_t(n));
  *count = int32_t(n);
  return kPgNoError;
}

ImportFilter::ImportFilter() { text_.reserve(text_limit_); }

ImportFilter::~ImportFilter() = default;

// A negative `size` asks the read procedure where the source ends. The first block is read at
// once, since AtEnd judges by what is in the buffer; an empty source therefore opens without an
// error and is simply at its end.
int ImportFilter::Open(void* source, PgFileProc read_proc, int32_t start, int32_t size) {
  source_ = source;
  read_proc_ = read_proc;
  start_ = position_ = std::max(start, 0);
  if (size < 0) {
    int32_t end = 0;
    const int status = read_proc_(nullptr, kPgEndOp, &end, nullptr, source_);
    if (status != kPgNoError) return result_ = status;
    end_ = std::max(end, start_);
  } else {
    end_ = start_ + size;
  }
  // 1 means the start has not been looked at yet. The first block turns it into 0 for 8-bit text
  // or into the byte order mark found.
  byte_order_ = 1;
  read_buffer_.clear();
  read_index_ = 0;
  const int status = ReadSourceBlock();
  return status == kPgEndOfData ? kPgNoError : status;
}

// Fills the buffer with the next 4096 bytes at most. kPgEndOfData is only returned, while a failed
// read is also kept in result_, where Import finds it after the block.
int ImportFilter::ReadSourceBlock() {
  read_buffer_.clear();
  read_index_ = 0;
  const int32_t count = std::min<int32_t>(4096, end_ - position_);
  if (count <= 0) return kPgEndOfData;
  read_buffer_.resize(std::size_t(count));
  int32_t got = count;
  const int status = read_proc_(read_buffer_.data(), kPgReadOp, &position_, &got, source_);
  if (status != kPgNoError) {
    read_buffer_.clear();
    result_ = status;
    return status;
  }
  got = std::clamp(got, 0, count);
  read_buffer_.resize(std::size_t(got));
  position_ += got;
  if (got < count) end_ = position_;  // the source is shorter than it said
  if (byte_order_ == 1) {
    byte_order_ = 0;
    if (got >= 2) {
      // The mark is read low byte first, so the bytes FF FE give 0xFEFF (low byte first
      // throughout) and FE FF give 0xFFFE (high byte first). Other bytes are left in place as
      // text.
      const uint16_t mark = Le_Get16(reinterpret_cast<const uint8_t*>(read_buffer_.data()), 0);
      if (mark == 0xFEFF || mark == 0xFFFE) {
        byte_order_ = mark;
        read_buffer_.erase(0, 2);
      }
    }
  }
  if (byte_order_ != 0) {
    // 16-bit text: brought into 8-bit characters of the program's code page. Blocks are even
    // in length, so a character never straddles two of them.
    std::u16string wide;
    const auto* b = reinterpret_cast<const uint8_t*>(read_buffer_.data());
    for (std::size_t i = 0; i + 1 < read_buffer_.size(); i += 2)
      wide +=
          byte_order_ == 0xFEFF ? char16_t(b[i] | b[i + 1] << 8) : char16_t(b[i] << 8 | b[i + 1]);
    // From here on the buffer's length need not match the bytes read, so read_index_ cannot be
    // turned into a source position; position_ alone tells that.
    read_buffer_ = wide_to_ansi(wide);
  }
  return kPgNoError;
}

// An empty buffer can stand for the end because GetRawByteAtEdge fetches the next block as soon as
// it takes the last byte of one.
bool ImportFilter::AtEnd() const {
  return (!replaying_ || replay_index_ >= replay_.size()) && read_index_ >= read_buffer_.size();
}

// At the end it gives 0, which a source may also hold as a real byte, so callers ask AtEnd first.
// An error already in result_ is not overwritten by the end of data.
uint8_t ImportFilter::GetRawByteAtEdge() {
  if (read_index_ >= read_buffer_.size()) {
    if (result_ == kPgNoError) result_ = kPgEndOfData;
    return 0;
  }
  const uint8_t b = uint8_t(read_buffer_[read_index_++]);
  ++consumed_;
  if (capture_) capture_->push_back(char(b));
  if (read_index_ >= read_buffer_.size() && position_ < end_) {
    const int status = ReadSourceBlock();
    if (status != kPgNoError && status != kPgEndOfData) result_ = status;
  }
  return b;
}

// Gives back replayed bytes without counting them in consumed_ or adding them to the capture here.
// Once they are spent, replaying_ is cleared and the reading goes on in the source.
uint8_t ImportFilter::ReplayedByte() {
  if (replay_index_ < replay_.size()) return uint8_t(replay_[replay_index_++]);
  replaying_ = false;
  replay_.clear();
  replay_index_ = 0;
  return GetRawByte();
}

// Puts bytes in front of what is still to be read. They are moved out of `bytes`, or with null out
// of the capture, which ends by this; the caller's string should not be relied on afterwards.
void ImportFilter::Replay(std::string* bytes) {
  std::string taken;
  if (bytes) {
    taken = std::move(*bytes);
  } else if (capture_) {
    taken = std::move(*capture_);
    capture_ = nullptr;
  }
  // Whatever is left of an earlier replay comes after the new bytes.
  if (replaying_) taken.append(replay_, replay_index_);
  replay_ = std::move(taken);
  replay_index_ = 0;
  replaying_ = !replay_.empty();
}

int ImportFilter::PutChar(char16_t c) {
  // Any character up to 32 counts as space before, so a blank after a tab or line end is dropped
  // too. last_chars_ outlives a flush, so this also works across blocks. A blank that is the very
  // first character is kept.
  if ((features_ & kFeatureCollapseSpace) && c == u' ' && last_chars_[1] <= 32 && total_put_ > 0)
    return 0;
  text_.push_back(c);
  last_chars_[0] = last_chars_[1];
  last_chars_[1] = c;
  ++total_put_;
  // 1 tells the caller to stop and let the text be flushed. The character is already stored by
  // then, so it must not be put again. With kFeatureGrowBuffer the limit rises instead and 1 is
  // never returned.
  if (text_.size() >= text_limit_) {
    if (!(features_ & kFeatureGrowBuffer)) return 1;
    text_limit_ += 1024;
  }
  return 0;
}

int ImportFilter::PutSourceChar(uint8_t c) {
  // The two character sets agree below 0x80; only the upper half depends on char_set_.
  if (c < 0x80) return PutChar(c);
  return PutChar(char_set_ == kPgCharSetMac ? MacRomanToUnicode(c) : WindowsToUnicode(c));
}

int ImportFilter::PutString(std::u16string_view text) {
  for (char16_t c : text)
    if (int r = PutChar(c)) return r;
  return 0;
}

// Sends the gathered text to the document under the one style, font and paragraph format now in
// force. A filter must therefore flush before it changes any of these, or the text already
// gathered takes the new format.
void ImportFilter::FlushText() {
  if (!text_.empty()) {
    // The first run sends its style and font even if the filter changed neither.
    if (inserted_ == 0) style_changed_ = font_changed_ = true;
    const bool styles = (options_ & kImportStyles) != 0;
    const bool send_style = styles && (style_changed_ || font_changed_);
    // The substitution works on a copy, so font_ keeps the name the source gave.
    PgFont font = font_;
    if (send_style) SubstituteFont(font);
    style_.char_set = char_set_;
    const bool send_par = paragraph_changed_ && (options_ & kImportParagraphs) &&
                          !(features_ & kFeatureOwnParagraphs);
    // Without kImportText the length is 0: the text is dropped and the offsets stay where they
    // are.
    const int32_t length = (options_ & kImportText) ? int32_t(text_.size()) : 0;
    pgInsertText(doc_, insert_offset_, text_.data(), length, send_style ? &style_ : nullptr,
                 send_style ? &font : nullptr, send_par ? &paragraph_ : nullptr);
    style_changed_ = paragraph_changed_ = font_changed_ = false;
    insert_offset_ += length;
    inserted_ += length;
    text_.clear();
  }
  // Links come after the insertion, because their range may lie in the text just put in. A link
  // from 10 to 10 with the text now ending at 15 becomes 10 to 15, and an end beyond the text is
  // brought back to it.
  if (link_pending_) {
    PgLink link = pending_link_;
    if (link.end <= link.begin) link.end = std::max(insert_offset_, link.begin + 1);
    link.end = std::min(link.end, insert_offset_);
    pgInsertURL(doc_, link, true);
    link_pending_ = false;
  }
}

int ImportFilter::TranslateBlock() {
  // Plain text: the bytes as they come, a line feed after a carriage return dropped unless
  // line feeds are kept (a CR LF pair split between two blocks loses its LF too).
  bool any = false;
  for (int n = 0; n < 4096 && !AtEnd(); ++n) {
    const uint8_t b = GetByte();
    any = true;
    const bool drop = b == '\n' && after_cr_ && !keep_line_feeds_;
    // Set before the drop, so only one line feed goes with each carriage return: of CR LF LF the
    // second LF stays.
    after_cr_ = b == '\r';
    if (drop) continue;
    if (PutSourceChar(b)) break;
  }
  // 0 only when no byte was left to read; a block that dropped its only byte still returns 1 and
  // the import goes on.
  return any ? 1 : 0;
}

void ImportFilter::RecordPageMark(uint32_t id) {
  // The entry is made before the character is put, so it holds the mark's own place in the count.
  // The character only holds the place until PlacePageMarks replaces it.
  page_marks_.emplace_back(id, total_put_);
  PutChar(kPgPageMarkChar);
}

void ImportFilter::PlacePageMarks() {
  std::vector<std::pair<int32_t, PgStyle>> placed;
  // The search starts where the import began, so the same character in earlier text is not taken
  // for a mark. Marks and characters are paired by order: the first mark gets the first one found.
  std::size_t from = std::size_t(start_offset_);
  for (const auto& mark : page_marks_) {
    const std::size_t at = doc_->text.find(kPgPageMarkChar, from);
    if (at == std::u16string::npos) break;  // this and the later marks have no character
    PgEmbed item;
    item.kind = kPgEmbedPageMark;
    item.data.resize(4);
    Le_Put32(item.data.data(), 0, mark.first);
    PgStyle style = pgGetStyleInfo(doc_, int32_t(at));
    style.embed = pgNewEmbedRef(doc_, std::move(item));
    // One character replaces another, so the text keeps its length and the offsets gathered in
    // `placed` stay true.
    doc_->text[at] = kPgEmbedChar;
    placed.emplace_back(int32_t(at), style);
    from = at + 1;
  }
  // One pass over the runs for all of them: a long report has a mark on every page.
  pgSetCharStyles(doc_, placed);
  page_marks_.clear();
}

// Tries in turn the name itself, the table's replacement, the loosely known names, and at last the
// document's first font. An empty name is left alone.
void ImportFilter::SubstituteFont(PgFont& font) {
  if (font.name.empty() || pgIsRealFont(font.name)) return;
  const char first = font.name.front();
  const std::string sought = font.name;
  for (const char* entry : kFontSubstitutions) {
    // The list is sorted by first letter, so the search can end early: "Georgia" stops at the
    // entry for "Helvetica".
    if (std::tolower(static_cast<unsigned char>(entry[0])) >
        std::tolower(static_cast<unsigned char>(first)))
      break;
    if (!entry_matches(entry, font.name)) continue;
    const std::string_view e(entry);
    const std::size_t open = e.find('[');
    const std::size_t close = e.find(']', open);
    font.alternate = font.name;
    // For "Helvetica[Arial]" the brackets are at 9 and 15, so 5 characters from 10 on are taken:
    // "Arial".
    font.name = std::string(e.substr(open + 1, close - open - 1)).substr(0, 63);
    break;
  }
  if (pgIsRealFont(font.name)) return;
  if (loosely_known(font.name)) {
    font.alternate = font.name;
    return;
  }
  // The whole record is about to be overwritten, so the number and character set from the source
  // are carried over, and the name first sought becomes the alternate.
  const int32_t number = font.rtf_number, char_set = font.char_set;
  font = doc_ ? doc_->fonts.front() : PgFont{"Times New Roman", "", 0, 0};
  font.alternate = sought.substr(0, 63);
  font.rtf_number = number;
  font.char_set = char_set;
}

int ImportFilter::Import(pg_ref doc, int32_t offset, uint32_t options, int /*redraw_mode*/,
                         int /*paste_mode*/) {
  page_marks_.clear();
  pg_ref existing = nullptr;
  // A document that has text and no selection is not touched during the import: the text goes into
  // a new shell and is pasted at the end. An empty document or a selection to be replaced is
  // written to directly.
  if (pgTextSize(doc) > 0 && doc->select_begin == doc->select_end) {
    existing = doc;
    doc = pgNewShell(doc);
    offset = 0;
  }
  doc_ = doc;
  options_ = options ? options : 0xFFFFFF;
  doc->state = 4;
  if (doc->select_begin != doc->select_end) {
    offset = doc->select_begin;
    pgDelete(doc, doc->select_begin, doc->select_end);
  }
  // Checked after the deletion, which may have shortened the text. An offset of -1, as ImportFile
  // passes, means the end.
  if (offset < 0 || offset > pgTextSize(doc)) offset = pgTextSize(doc);
  insert_offset_ = start_offset_ = offset;
  // The text is at most one character a byte: room for it all at once spares the copies that
  // growing step by step makes, which at their peak would hold the text three times.
  doc->text.reserve(doc->text.size() + std::size_t(std::max(0, end_ - position_) +
                                                   int32_t(read_buffer_.size() - read_index_)));
  inserted_ = 0;
  // The import starts from the formats in force at the insertion point, which hold until the
  // filter changes them.
  style_ = pgGetStyleInfo(doc, offset);
  font_ = doc->fonts[style_.font];
  paragraph_ = pgGetParInfoRec(doc, offset);
  int status = PrepareImport();
  if (status == kPgNoError) {
    pgSetSelection(doc, offset, offset);
    while (true) {
      const int more = TranslateBlock();
      // Flushed before `more` is looked at, since the last call may have put text and still
      // returned 0.
      FlushText();
      if (!more) break;
      // The end of the data does not end the loop; TranslateBlock does so by returning 0, after it
      // has dealt with what it still holds.
      if (result_ != kPgNoError && result_ != kPgEndOfData) break;
    }
    if (layout_changed_ && (options_ & kImportPageInfo)) {
      doc->info = layout_;
      const PgRect& page = layout_.page;
      const PgRect& m = layout_.margins;
      // The area is the page less its margins: a page from 0 to 600 with 50 at the left and right
      // gives 50 to 550. A page without width or height leaves the area as it was.
      if ((options_ & kImportAreaFromPage) && page.right > page.left && page.bottom > page.top)
        doc->area = {page.left + m.left, page.top + m.top, page.right - m.right,
                     page.bottom - m.bottom};
    }
    status = FinishImport();
    // An error from FinishImport comes first, then a read error kept in result_; reaching the end
    // counts as success.
    if (status == kPgNoError && result_ != kPgEndOfData) status = result_;
    MapCharacters(doc);
    CleanUpImport();
  }
  // This and the reset of the state also happen when PrepareImport failed. It has to precede the
  // paste, so that the embedded marks are in the shell when it is copied over.
  PlacePageMarks();
  doc->state = 0;
  pgSetSelection(doc, insert_offset_, insert_offset_);
  if (existing) {
    pgPaste(existing, doc);
    pgDispose(doc);
    // The shell is gone after pgDispose, so doc_ must not go on pointing to it.
    doc_ = existing;
  }
  return status == kPgEndOfData ? kPgNoError : status;
}

// An unknown format is refused before the file is read. The file is not closed here, whatever the
// outcome; that stays with the caller.
int ImportFile(pg_ref doc, int32_t format, uint32_t options, int32_t start, HFILE file) {
  std::unique_ptr<ImportFilter> filter;
  if (format == kPgFormatText)
    filter = std::make_unique<ImportFilter>();
  else if (format == kPgFormatRtf)
    filter = std::make_unique<RtfImportFilter>();
  else if (format == kPgFormatHtml)
    filter = std::make_unique<HtmlImportFilter>();
  else if (format == kPgFormatEngineDoc)
    filter = std::make_unique<EngineDocImportFilter>();
  else
    return kPgBadFormat;
  void* source = reinterpret_cast<void*>(std::intptr_t(file));
  const int status = filter->Open(source, &pgOSReadProc, start, -1);
  if (status != kPgNoError) return status;
  return filter->Import(doc, -1, options ? options : 0xFFFFFF, 1, 0);
}

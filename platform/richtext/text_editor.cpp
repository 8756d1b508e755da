// The editing core of the book text editor (text_editor.h).
#include "platform/richtext/text_editor.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "platform/le_bytes.h"
#include "platform/richtext/engine_doc.h"
#include "platform/richtext/export_filter.h"
#include "platform/richtext/html_export.h"
#include "platform/richtext/html_import.h"
#include "platform/richtext/rtf_export.h"
#include "platform/richtext/rtf_import.h"
#include "platform/win/clipboard.h"
#include "platform/win/code_page.h"
#include "platform/win/global_memory.h"
#include "platform/win/input.h"
#include "platform/win/rich_edit_min.h"

namespace {

// What an editor reads from a file or the clipboard is bounded: beyond it the rest is not read.
constexpr std::size_t kMaxTextBytes = 64u << 20;
// A first text area until the host gives its page: 6.5 by 9 inches.
constexpr int32_t kFirstPageWidthInches100 = 650, kFirstPageHeightInches100 = 900;

// ---- Pictures in rich text.

// The RTF reader of the editor: \gvxpic n is a picture, placed like the program's page marks
// and turned into a picture afterwards. Page marks and pictures are recorded in one order.
class PictureImport : public RtfImportFilter {
 public:
  // The marks_ entry is pushed beside the page mark so that place_pictures can pair the two by
  // order. A negative parameter becomes 0 because -1 is taken: it stands for a real page mark.
  int OtherWord(std::string_view word, int32_t parameter) override {
    if (word == "gvxpic") {
      marks_.push_back(parameter < 0 ? 0 : parameter);
      RecordPageMark(0);
      return 0;
    }
    // A real page mark needs an entry too, and still goes on to the base reader. Without the -1,
    // the pictures after it would be paired with the wrong marks.
    if (word == "gvxpdf") marks_.push_back(-1);
    return RtfImportFilter::OtherWord(word, parameter);
  }
  // The picture numbers of the marks in text order (-1: a real page mark).
  const std::vector<int32_t>& marks() const { return marks_; }

 private:
  std::vector<int32_t> marks_;
};

// The RTF writer of the editor: a picture goes out as \gvxpic n, n counted in text order.
class PictureExport : public RtfExportFilter {
 public:
  int WriteEmbed(const PgEmbed& embed) override {
    if (embed.kind != kPgEmbedBookPicture) return RtfExportFilter::WriteEmbed(embed);
    Word("gvxpic", next_++, true);
    return 0;
  }

 private:
  // Starts at 0 for a new filter, so one PictureExport serves one write. GetPictureList walks the
  // text in the same order, which is why its entry i belongs to \gvxpic i.
  int32_t next_ = 0;
};

// Whether the braces of an RTF text close as they open (escaped braces and \bin data aside,
// which a text item does not hold in practice).
bool braces_balance(std::string_view rtf) {
  // Order counts as well as number: "}{" fails at its first character, where depth falls to -1. A
  // backslash skips the character after it, so "{a\}b}" goes 1, stays 1 over the escaped brace and
  // ends at 0.
  int64_t depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

// Turns the marks the reader placed for \gvxpic into pictures: an embed of kind
// kPgEmbedBookPicture whose data is the picture's number until its entry comes.
void place_pictures(pg_ref doc, const std::vector<int32_t>& marks) {
  // k moves on for a page-mark embed and for nothing else, which keeps marks and embeds in step.
  // With marks {-1, 0} the first page mark uses up the -1 and stays as it is, and the second
  // becomes picture 0.
  std::size_t k = 0;
  for (int32_t o = 0; o < pgTextSize(doc) && k < marks.size(); ++o) {
    if (doc->text[std::size_t(o)] != kPgEmbedChar) continue;
    const PgStyle& style = pgGetStyleInfo(doc, o);
    if (style.embed < 0) continue;
    PgEmbed& item = doc->embeds[std::size_t(style.embed)];
    if (item.kind != kPgEmbedPageMark) continue;
    const int32_t number = marks[k++];
    if (number < 0) continue;
    item.kind = kPgEmbedBookPicture;
    // The entry is zeroed to its full size first, because SetPictureList and size_from_frame copy
    // kPicEntryBytes without looking at the size. The picture's number then goes into bytes 0 to
    // 3, where SetPictureList reads it back.
    item.data.assign(kPicEntryBytes, 0);
    // The number waits in the frame bytes until SetPictureList fills the entry.
    Le_Put32(item.data.data(), 0, uint32_t(number));
    item.flags = 1;  // no entry yet
  }
}

// Returns a document even when reading fails, holding whatever was read by then; the caller owns
// it and learns of the failure through status, which may be null.
pg_ref read_rtf(std::string_view rtf, int32_t resolution, const PgRect& area, int* status) {
  pg_ref doc = pgNew(area);
  pgSetDeviceRes(doc, resolution);
  PictureImport filter;
  // The filter is given the address of this copy, so the copy has to stay alive until Import is
  // done.
  std::string bytes(rtf);
  int s = filter.Open(&bytes, &pgScrapMemoryRead, 0, int32_t(bytes.size()));
  if (s == kPgNoError) s = filter.Import(doc, -1, 0xFFFFFF, 0, 0);
  place_pictures(doc, filter.marks());
  if (status != nullptr) *status = s;
  return doc;
}

pg_ref read_plain(std::string_view text, int32_t resolution, const PgRect& area) {
  pg_ref doc = pgNew(area);
  pgSetDeviceRes(doc, resolution);
  ImportFilter filter;
  std::string bytes(text);
  if (filter.Open(&bytes, &pgScrapMemoryRead, 0, int32_t(bytes.size())) == kPgNoError)
    filter.Import(doc, -1, 0xFFFFFF, 0, 0);
  return doc;
}

// A document's last paragraph end written by \par is no text of the piece it came from.
void drop_final_break(pg_ref doc) {
  // Takes off one paragraph end at most, so a piece that closes with an empty paragraph keeps the
  // earlier of its two ends. An empty document is left alone.
  const int32_t n = pgTextSize(doc);
  if (n > 0 && doc->text.back() == kPgParagraphEnd) pgDelete(doc, n - 1, n);
}

std::string write(ExportFilter& filter, pg_ref doc, int32_t begin, int32_t end) {
  std::string out;
  // HFILE_ERROR stands in for a file handle: there is no file, and the output is gathered in the
  // string.
  filter.Open(HFILE_ERROR, &out, nullptr, 0);
  const PgRange range{begin, end};
  filter.Export(doc, &range, 0xFFFFFF, 1);
  return out;
}

bool is_word_char(char16_t c) {
  // Every code unit from 0xC0 up counts as part of a word, so accented Latin, Greek or Cyrillic
  // letters do not split one. ASCII punctuation does: "it's" is two words to WordLeft and
  // WordRight.
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
}

// Checks the offset, the character, the embed index and the kind in that order, so callers may
// pass an offset outside the text. The pointer handed out points into doc->embeds and must not be
// kept across a change that adds embeds.
bool is_picture(pg_ref doc, int32_t offset, const PgEmbed** item = nullptr) {
  if (offset < 0 || offset >= pgTextSize(doc)) return false;
  if (doc->text[std::size_t(offset)] != kPgEmbedChar) return false;
  const PgStyle& style = pgGetStyleInfo(doc, offset);
  if (style.embed < 0 || std::size_t(style.embed) >= doc->embeds.size()) return false;
  const PgEmbed& e = doc->embeds[std::size_t(style.embed)];
  if (e.kind != kPgEmbedBookPicture) return false;
  if (item != nullptr) *item = &e;
  return true;
}

// The pictures of a document in text order.
std::vector<const PgEmbed*> pictures_of(pg_ref doc) {
  std::vector<const PgEmbed*> out;
  for (int32_t o = 0; o < pgTextSize(doc); ++o) {
    const PgEmbed* e = nullptr;
    if (is_picture(doc, o, &e)) out.push_back(e);
  }
  return out;
}

// An embed's size follows its entry's frame.
void size_from_frame(PgEmbed* e) {
  PicEntry entry{};
  std::copy_n(e->data.begin(), kPicEntryBytes, entry.begin());
  const PgRect f = PicEntry_Frame(entry);
  // An empty or inverted frame still gives a picture one unit wide and high. A frame from 10 to
  // 110 gives a width of 100, an all-zero entry gives 1 by 1.
  e->width = std::max(1, f.right - f.left);
  e->height = std::max(1, f.bottom - f.top);
}

}  // namespace

// The caller must have the clipboard open. The block belongs to the clipboard, so it is unlocked
// here but not freed.
std::string PgClipboard_Get(UINT format, std::size_t limit) {
  auto data = static_cast<HGLOBAL>(GetClipboardData(format));
  if (data == nullptr) return {};
  const std::size_t size = std::min(GlobalSize(data), limit);
  const auto* bytes = static_cast<const char*>(GlobalLock(data));
  if (bytes == nullptr) return {};
  // A global block may be larger than what was put in it, so the text ends at the first zero byte.
  // Where there is none, strnlen stops at the block's size or the limit, whichever is smaller.
  std::string s(bytes, strnlen(bytes, size));
  GlobalUnlock(data);
  return s;
}

bool PgClipboard_Put(UINT format, const std::string& s) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
  if (block == nullptr) return false;
  auto* bytes = static_cast<char*>(GlobalLock(block));
  std::memcpy(bytes, s.c_str(), s.size() + 1);
  GlobalUnlock(block);
  // On success the system owns the block and it must not be freed here; after a refusal it is
  // still ours and would leak without the GlobalFree.
  if (SetClipboardData(format, block) == nullptr) {
    GlobalFree(block);
    return false;
  }
  return true;
}

PgRect PicEntry_Frame(const PicEntry& entry) {
  // The frame is four little-endian 32-bit values in bytes 16 to 31 of the entry: left, top,
  // right, bottom. PicEntry_SetFrame writes the same places, so the two must change together.
  const uint8_t* b = entry.data() + 16;
  return PgRect{int32_t(Le_Get32(b, 0)), int32_t(Le_Get32(b, 4)), int32_t(Le_Get32(b, 8)),
                int32_t(Le_Get32(b, 12))};
}

void PicEntry_SetFrame(PicEntry* entry, const PgRect& frame) {
  uint8_t* b = entry->data() + 16;
  Le_Put32(b, 0, uint32_t(frame.left));
  Le_Put32(b, 4, uint32_t(frame.top));
  Le_Put32(b, 8, uint32_t(frame.right));
  Le_Put32(b, 12, uint32_t(frame.bottom));
}

// The page size is in device units: at 96 dots per inch 650 hundredths give 96 * 650 / 100 = 624
// and 900 give 864. SetPageSize replaces it later.
TextEditor::TextEditor(int32_t dots_per_inch)
    : doc_(nullptr),
      page_width_(dots_per_inch * kFirstPageWidthInches100 / 100),
      page_height_(dots_per_inch * kFirstPageHeightInches100 / 100),
      layout_(std::make_unique<PgLayout>()) {
  doc_ = pgNew(PgRect{0, 0, page_width_, page_height_});
  pgSetDeviceRes(doc_, std::max(dots_per_inch, 1));
}

TextEditor::~TextEditor() {
  // The editor owns the document of each undo step as well as the current one.
  for (Step& s : undo_) pgDispose(s.doc);
  pgDispose(doc_);
}

// ---- Content.

int TextEditor::SetRtf(std::string_view rtf) {
  int status = 0;
  // The new document is read before the old one is disposed of, because resolution() and the area
  // still come from doc_.
  pg_ref doc = read_rtf(rtf, resolution(), doc_->area, &status);
  // Damage does not stop the load: what could be read becomes the text, and the caller is told by
  // the return value. A read that ended well still counts as damaged when the header is missing or
  // the braces do not close.
  const bool damaged = status != kPgNoError || rtf.substr(0, 5) != "{\\rtf" || !braces_balance(rtf);
  pgDispose(doc_);
  doc_ = doc;
  // The steps belong to the text just replaced, so a load cannot be undone.
  for (Step& s : undo_) pgDispose(s.doc);
  undo_.clear();
  anchor_ = caret_ = 0;
  pending_.reset();
  typing_ = false;
  modified_ = false;
  Changed();
  // Changed() has just set the flag, and a freshly loaded text is not a modified one.
  modified_ = false;
  return damaged ? kTextDamaged : kTextLoaded;
}

std::string TextEditor::GetRtf() const {
  PictureExport filter;
  return write(filter, doc_, 0, size());
}

std::string TextEditor::GetPlainText() const {
  ExportFilter filter;
  return write(filter, doc_, 0, size());
}

void TextEditor::Clear() {
  Remember(false);
  pgDelete(doc_, 0, size());
  anchor_ = caret_ = 0;
  Changed();
}

// ---- Pictures.

bool TextEditor::SetPictureList(const uint8_t* bytes, std::size_t length) {
  if (bytes == nullptr || length < 4) return false;
  const uint32_t count = Le_Get32(bytes, 0);
  // The list is a 4-byte count followed by count entries of kPicEntryBytes. The count is held to
  // kMaxPictures before it is used in the product, and a list shorter than it promises is refused
  // before any picture is touched. Bytes beyond the last entry are ignored.
  if (count > kMaxPictures || length < 4 + std::size_t(count) * kPicEntryBytes) return false;
  for (int32_t o = 0; o < size(); ++o) {
    if (!is_picture(doc_, o)) continue;
    PgEmbed& e = doc_->embeds[std::size_t(pgGetStyleInfo(doc_, o).embed)];
    // Flag 1 marks a picture from place_pictures that still holds its number in place of an entry.
    // Pictures put in by InsertPicture already have real data there, which would be misread as a
    // number.
    if (e.flags != 1) continue;  // has its entry already
    const uint32_t number = Le_Get32(e.data.data(), 0);
    if (number < count) {
      std::copy_n(bytes + 4 + std::size_t(number) * kPicEntryBytes, kPicEntryBytes, e.data.begin());
    } else {
      std::fill(e.data.begin(), e.data.end(), 0);  // no entry: an empty reference
    }
    e.flags = 0;
    size_from_frame(&e);
  }
  // The pictures' sizes have changed, so the whole text is laid out again. Changed() is not
  // called, since filling in entries that belong to the loaded text does not make it modified.
  layout_valid_ = false;
  dirty_.reset();
  return true;
}

std::vector<uint8_t> TextEditor::GetPictureList() const {
  const std::vector<const PgEmbed*> pictures = pictures_of(doc_);
  // The same form SetPictureList reads: the count, then the entries in text order. A text without
  // pictures gives just the four count bytes, holding 0.
  std::vector<uint8_t> out(4 + pictures.size() * kPicEntryBytes);
  Le_Put32(out.data(), 0, uint32_t(pictures.size()));
  for (std::size_t i = 0; i < pictures.size(); ++i)
    std::copy_n(pictures[i]->data.begin(), kPicEntryBytes, out.begin() + 4 + i * kPicEntryBytes);
  return out;
}

int32_t TextEditor::PictureCount() const { return int32_t(pictures_of(doc_).size()); }

bool TextEditor::InsertPicture(const PicEntry& entry) {
  if (read_only_ || PictureCount() >= int32_t(kMaxPictures)) return false;
  Remember(false);
  PgEmbed item;
  item.kind = kPgEmbedBookPicture;
  item.data.assign(entry.begin(), entry.end());
  // Has to come before the embed is moved into the document below.
  size_from_frame(&item);
  pgDelete(doc_, selection_begin(), selection_end());
  // pgDelete leaves anchor_ and caret_ as they were, so this is still the start of the text just
  // removed. The picture takes one character there, and the caret goes behind it.
  const int32_t at = selection_begin();
  pgInsertEmbedRef(doc_, pgNewEmbedRef(doc_, std::move(item)), at);
  anchor_ = caret_ = at + 1;
  Changed();
  return true;
}

int32_t TextEditor::SelectedPicture(PicEntry* entry) const {
  const PgEmbed* e = nullptr;
  // A picture counts as selected when the selection is exactly its one character. The return value
  // is its offset, which SetPictureAt takes, or -1.
  if (selection_end() - selection_begin() != 1 || !is_picture(doc_, selection_begin(), &e))
    return -1;
  if (entry != nullptr) std::copy_n(e->data.begin(), kPicEntryBytes, entry->begin());
  return selection_begin();
}

bool TextEditor::SetPictureAt(int32_t offset, const PicEntry& entry) {
  if (read_only_ || !is_picture(doc_, offset)) return false;
  Remember(false);
  PgEmbed& e = doc_->embeds[std::size_t(pgGetStyleInfo(doc_, offset).embed)];
  e.data.assign(entry.begin(), entry.end());
  size_from_frame(&e);
  Changed();
  return true;
}

// ---- Caret and selection.

void TextEditor::SetSelection(int32_t anchor, int32_t caret) {
  const int32_t n = size();
  anchor_ = std::clamp(anchor, 0, n);
  caret_ = std::clamp(caret, 0, n);
  typing_ = false;
  pending_.reset();
  goal_x_ = -1;
}

bool TextEditor::MoveCaret(int32_t to, bool extend) {
  // SetSelection clears goal_x_, but a run of up and down moves needs the x it began with, or the
  // caret would drift left after passing a short line. So it is saved and put back.
  const int32_t keep = goal_x_;
  SetSelection(extend ? anchor_ : std::clamp(to, 0, size()), to);
  goal_x_ = keep;
  return true;
}

int32_t TextEditor::WordLeft(int32_t from) const {
  const std::u16string& t = doc_->text;
  // First over what is no word, then over the word itself. In "foo bar" the caret goes from 7 to 4
  // and from 4 to 0.
  int32_t o = from;
  while (o > 0 && !is_word_char(t[std::size_t(o - 1)])) --o;
  while (o > 0 && is_word_char(t[std::size_t(o - 1)])) --o;
  return o;
}

int32_t TextEditor::WordRight(int32_t from) const {
  const std::u16string& t = doc_->text;
  const int32_t n = size();
  // The other way round from WordLeft: over the rest of the word, then over what follows it,
  // ending where the next word starts. In "foo, bar" it goes from 0 to 5.
  int32_t o = from;
  while (o < n && is_word_char(t[std::size_t(o)])) ++o;
  while (o < n && !is_word_char(t[std::size_t(o)])) ++o;
  return o;
}

// ---- Editing.

void TextEditor::Remember(bool typing) {
  if (typing && typing_ && !undo_.empty()) return;  // the typing run goes on
  // The history is full: the oldest step goes, with its document, to make room.
  if (undo_.size() == kMaxUndo) {
    pgDispose(undo_.front().doc);
    undo_.erase(undo_.begin());
  }
  // The copy goes into the history and doc_ stays the live document, so layout() still finds
  // laid_doc_ equal to doc_ after a step was remembered.
  undo_.push_back(Step{new PgDocument(*doc_), anchor_, caret_});
  typing_ = typing;
}

// For changes whose extent is not tracked. Dropping dirty_ forces layout() to lay out the whole
// text; TextChanged is the cheaper way for a plain replacement.
void TextEditor::Changed() {
  modified_ = true;
  layout_valid_ = false;
  dirty_.reset();
  goal_x_ = -1;
}

// The text from begin to old_end, counted before the change, now runs from begin to new_end. If
// the layout is already stale and no change is recorded, nothing is noted, and layout() lays out
// everything.
void TextEditor::TextChanged(int32_t begin, int32_t old_end, int32_t new_end) {
  modified_ = true;
  goal_x_ = -1;
  if (layout_valid_) {
    // The layout can be laid out again from the changed paragraph.
    dirty_ = Dirty{begin, old_end, new_end};
  } else if (dirty_) {
    // Two changes in a row as one: the second's offsets count in the text after the first.
    Dirty& d = *dirty_;
    // Typing two characters at 10 records 10, 10, 12; a backspace then brings 11, 12, 11. Here end
    // is max(12, 12) = 12, begin stays 10, old_end is 12 - 2 = 10 and new_end is 12 - 1 = 11:
    // together, one character put in at 10.
    const int32_t end = std::max(d.new_end, old_end);  // in the text between the two
    d.begin = std::min(d.begin, begin);
    d.old_end = end - (d.new_end - d.old_end);
    d.new_end = end + (new_end - old_end);
  }
  layout_valid_ = false;
}

// Takes over the document passed in and disposes of it, which is why its size is read first. The
// caller has to call Remember before this.
void TextEditor::ReplaceSelection(pg_ref from) {
  const int32_t inserted = pgTextSize(from);
  const int32_t at = selection_begin();
  pgSetSelection(doc_, at, selection_end());
  pgPaste(doc_, from);
  pgDispose(from);
  anchor_ = caret_ = at + inserted;
  Changed();
}

bool TextEditor::Type(std::u16string_view text) {
  if (read_only_ || text.empty()) return false;
  // Kept and put back at the end, so a format chosen at the caret lasts for the characters typed
  // after this one too.
  const std::optional<PgStyle> pending = pending_;
  Remember(true);
  const int32_t at = selection_begin();
  // Typed text takes the format chosen for it, else the format of what it replaces, else of
  // what stands before it.
  PgStyle style = pending                                 ? *pending
                  : has_selection() || at == 0 ? pgGetStyleInfo(doc_, at)
                                                          : pgGetStyleInfo(doc_, at - 1);
  // Taken before the text is deleted, since TextChanged wants the end in the old text. Typing "x"
  // over 5 to 8 reports 5, 8, 6.
  const int32_t replaced = selection_end();
  if (has_selection()) pgDelete(doc_, at, replaced);
  if (style.embed >= 0) {
    style.embed = -1;  // text typed after a picture is text
  }
  pgInsertText(doc_, at, text.data(), int32_t(text.size()), &style, nullptr, nullptr);
  anchor_ = caret_ = at + int32_t(text.size());
  pending_ = pending;
  TextChanged(at, replaced, caret_);
  return true;
}

bool TextEditor::TypeUtf8(std::string_view text) {
  // UTF-16 needs no more units than UTF-8 needs bytes (one to three bytes give one unit, four give
  // two), so the input's length is room enough. A failed conversion returns 0, and Type refuses
  // the empty text.
  std::u16string wide(text.size(), u'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()),
                                    reinterpret_cast<WCHAR*>(wide.data()), int(wide.size()));
  wide.resize(std::size_t(std::max(n, 0)));
  return Type(wide);
}

bool TextEditor::DeleteBack() {
  if (read_only_) return false;
  // The range is noted before the deletion moves the caret. With the caret at 0 and no selection
  // begin is -1, but the check below returns before it is used.
  const int32_t begin = has_selection() ? selection_begin() : caret_ - 1;
  const int32_t end = has_selection() ? selection_end() : caret_;
  if (has_selection()) {
    Remember(false);
    pgDelete(doc_, selection_begin(), selection_end());
    anchor_ = caret_ = selection_begin();
  } else {
    if (caret_ == 0) return false;
    // Counted as typing, so a backspace within a run is undone together with the characters around
    // it. Deleting a selection is a step of its own.
    Remember(true);
    pgDelete(doc_, caret_ - 1, caret_);
    anchor_ = --caret_;
  }
  TextChanged(begin, end, begin);
  return true;
}

bool TextEditor::DeleteForward() {
  if (read_only_) return false;
  if (has_selection()) return DeleteBack();
  if (caret_ >= size()) return false;
  // Unlike a backspace, a forward delete gets its own undo step and ends the typing run. The caret
  // stays where it is.
  Remember(false);
  pgDelete(doc_, caret_, caret_ + 1);
  TextChanged(caret_, caret_ + 1, caret_);
  return true;
}

bool TextEditor::Char(char16_t c) {
  if (c == u'\b') return DeleteBack();
  // Both carriage return and line feed become the editor's paragraph end, so a CR LF pair sent as
  // two characters makes two paragraphs.
  if (c == u'\r' || c == u'\n') {
    const char16_t end = kPgParagraphEnd;
    return Type(std::u16string_view(&end, 1));
  }
  // Tab is the one control character let through as itself; the others below 32 that were not
  // handled above are refused, and the caller gets false.
  if (c == u'\t' || c >= 32) return Type(std::u16string_view(&c, 1));
  return false;
}

int32_t TextEditor::VerticalMove(int32_t lines) {
  int32_t page = 0, line = 0;
  // The caret is on no line when the layout has none, as there is nothing to move through.
  if (!FindLine(caret_, &page, &line)) return caret_;
  const auto& pages = layout().pages();
  const PgLine& here = pages[std::size_t(page)].lines[std::size_t(line)];
  // The x is measured on the first move of a run and used again for the next ones, since MoveCaret
  // keeps it. That way the caret returns to its column after crossing a shorter line.
  if (goal_x_ < 0) goal_x_ = layout_->CharX(here, caret_);
  // Walk `lines` lines through the pages.
  int32_t p = page, l = line;
  // Runs from 0 towards lines in steps of 1 or -1. When the lines run out, or the neighbouring
  // page is empty, the caret goes to the very end or start of the text instead of stopping on the
  // last line reached.
  for (int32_t step = 0; step != lines; step += lines > 0 ? 1 : -1) {
    if (lines > 0) {
      if (std::size_t(l + 1) < pages[std::size_t(p)].lines.size()) {
        ++l;
      } else if (std::size_t(p + 1) < pages.size() && !pages[std::size_t(p + 1)].lines.empty()) {
        ++p;
        l = 0;
      } else {
        return size();
      }
    } else {
      if (l > 0) {
        --l;
      } else if (p > 0 && !pages[std::size_t(p - 1)].lines.empty()) {
        --p;
        l = int32_t(pages[std::size_t(p)].lines.size()) - 1;
      } else {
        return 0;
      }
    }
  }
  return layout_->HitX(pages[std::size_t(p)].lines[std::size_t(l)], goal_x_);
}

bool TextEditor::KeyDown(int key, bool shift, bool ctrl, HWND owner) {
  const UINT k = UINT(key);
  if (ctrl) {
    switch (k) {
      case 'A':
        SelectAll();
        return true;
      case 'B':
        return ToggleFlag(kPgBold);
      case 'I':
        return ToggleFlag(kPgItalic);
      case 'U':
        return ToggleFlag(kPgUnderline);
      case 'Z':
        return Undo();
      case 'C':
        return Copy(owner);
      case 'X':
        return Cut(owner);
      case 'V':
        return Paste(owner);
      default:
        break;
    }
  }
  // Ctrl with a key not handled above comes down here as well, which is how Ctrl with the arrows,
  // Home and End works.
  switch (k) {
    case VK_LEFT: {
      // Without Shift an arrow key first closes the selection at the edge it points to, and does
      // not move a further character.
      if (has_selection() && !shift) return MoveCaret(selection_begin(), false);
      return MoveCaret(ctrl ? WordLeft(caret_) : std::max(caret_ - 1, 0), shift);
    }
    case VK_RIGHT: {
      if (has_selection() && !shift) return MoveCaret(selection_end(), false);
      return MoveCaret(ctrl ? WordRight(caret_) : std::min(caret_ + 1, size()), shift);
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // Page Up and Page Down move a fixed 30 lines, whatever the height of the page.
      const int32_t lines = k == VK_UP ? -1 : k == VK_DOWN ? 1 : k == VK_PRIOR ? -30 : 30;
      return MoveCaret(VerticalMove(lines), shift);
    }
    case VK_HOME:
    case VK_END: {
      int32_t to = k == VK_HOME ? 0 : size();
      int32_t page = 0, line = 0;
      if (!ctrl && FindLine(caret_, &page, &line)) {
        const PgLine& l = layout().pages()[std::size_t(page)].lines[std::size_t(line)];
        // End does not use l.end: that lies behind the paragraph end character, and FindLine would
        // put such an offset on the next line. A point far to the right is looked up on this line
        // instead.
        to = k == VK_HOME ? l.begin : layout_->HitX(l, INT32_MAX / 2);
      }
      // MoveCaret would keep the old goal, and the next vertical move has to start from the new
      // place.
      goal_x_ = -1;
      return MoveCaret(to, shift);
    }
    case VK_BACK:
      return DeleteBack();
    case VK_DELETE:
      return DeleteForward();
    default:
      return false;
  }
}

// ---- Formats.

template <typename Change>
bool TextEditor::ChangeStyles(Change change) {
  if (read_only_) return false;
  if (!has_selection()) {
    PgStyle style = CaretStyle();
    change(style);
    pending_ = style;
    return true;
  }
  Remember(false);
  std::vector<std::pair<int32_t, PgStyle>> chars;
  for (int32_t o = selection_begin(); o < selection_end(); ++o) {
    PgStyle style = pgGetStyleInfo(doc_, o);
    change(style);
    chars.emplace_back(o, style);
  }
  pgSetCharStyles(doc_, chars);
  Changed();
  return true;
}

bool TextEditor::SetFlag(uint32_t flag, bool on) {
  return ChangeStyles([&](PgStyle& s) { s.flags = on ? (s.flags | flag) : (s.flags & ~flag); });
}

bool TextEditor::ToggleFlag(uint32_t flag) {
  // The selection takes the flag unless all of it has it already, as its first character says.
  return SetFlag(flag, (CaretStyle().flags & flag) == 0);
}

bool TextEditor::SetFont(const std::string& face) {
  if (face.empty()) return false;
  const int32_t font = pgAddFontInfo(doc_, PgFont{face, "", 0, 0});
  return ChangeStyles([&](PgStyle& s) { s.font = font; });
}

bool TextEditor::SetPointSize(int32_t points) {
  if (points < 1 || points > 999) return false;
  return ChangeStyles([&](PgStyle& s) { s.point_size = points; });
}

bool TextEditor::SetColor(uint32_t color) {
  return ChangeStyles([&](PgStyle& s) { s.color = color & 0xFFFFFF; });
}

bool TextEditor::SetAlignment(int32_t alignment) {
  if (read_only_ || alignment < kPgAlignLeft || alignment > kPgAlignJustify) return false;
  Remember(false);
  // The paragraphs from the one holding the selection's start to the one holding its end.
  const std::u16string& t = doc_->text;
  const int32_t n = size();
  // In "ab|cd|ef", with | as the paragraph end and the caret at 4, first goes back to 3 and last
  // goes on to 5, then past the paragraph end to 6: the range is "cd|".
  int32_t first = selection_begin();
  while (first > 0 && t[std::size_t(first - 1)] != kPgParagraphEnd) --first;
  int32_t last = std::max(selection_end(), first);
  while (last < n && t[std::size_t(last)] != kPgParagraphEnd) ++last;
  last = std::min(last + 1, n);
  // Rebuild the paragraph runs: the paragraphs in range take a format with the alignment.
  std::vector<PgRun> runs;
  std::size_t r = 0;
  int32_t current = doc_->par_runs.empty() ? 0 : doc_->par_runs.front().index;
  int32_t changed = current;
  for (int32_t o = 0; o < n; ++o) {
    // Moves on to the run in force at o; par_runs is taken to be in order of offset.
    while (r < doc_->par_runs.size() && doc_->par_runs[r].offset <= o)
      current = doc_->par_runs[r++].index;
    int32_t index = current;
    if (o >= first && o < last) {
      if (o == first || t[std::size_t(o - 1)] == kPgParagraphEnd) {
        // Just the alignment is replaced in a copy of the format in force, so spacing and other
        // settings of each paragraph survive. The new index is held in changed until the next
        // paragraph in range begins.
        PgParagraph p = doc_->paragraphs[std::size_t(current)];
        p.alignment = alignment;
        changed = pgAddParInfo(doc_, p);
      }
      index = changed;
    }
    // A run is started only where the index changes, so neighbours with the same format share one.
    if (runs.empty() || runs.back().index != index) runs.push_back(PgRun{o, index});
  }
  // An empty text has no character to carry a paragraph run, so the alignment goes into the
  // default format, where CaretAlignment looks for it too.
  if (n == 0) {
    PgParagraph p = pgGetDefaultPar(doc_);
    p.alignment = alignment;
    pgSetDefaultPar(doc_, p);
  } else {
    doc_->par_runs = std::move(runs);
  }
  Changed();
  return true;
}

// The style the next typed text would get: the one chosen at the caret, else that of the first
// selected character, else that of the character before the caret. At the start of the text it is
// the first character's.
PgStyle TextEditor::CaretStyle() const {
  if (pending_) return *pending_;
  if (size() == 0) return pgGetStyleInfo(doc_, 0);
  const int32_t at = has_selection() ? selection_begin() : std::max(caret_ - 1, 0);
  PgStyle style = pgGetStyleInfo(doc_, at);
  // Beside a picture the style carries the picture's embed index; kept, it would spread to text
  // through pending_.
  style.embed = -1;
  return style;
}

std::string TextEditor::CaretFont() const {
  const PgStyle style = CaretStyle();
  if (style.font < 0 || std::size_t(style.font) >= doc_->fonts.size()) return {};
  return doc_->fonts[std::size_t(style.font)].name;
}

int32_t TextEditor::CaretAlignment() const {
  if (size() == 0) return pgGetDefaultPar(doc_).alignment;
  // The caret may stand behind the last character, so the offset is held to the last one that
  // exists.
  return pgGetParInfoRec(doc_, std::min(selection_begin(), size() - 1)).alignment;
}

// ---- Undo.

bool TextEditor::Undo() {
  if (undo_.empty() || read_only_) return false;
  Step step = undo_.back();
  undo_.pop_back();
  // The state being left is disposed of here and the step's document takes its place, owned by
  // doc_ from now on.
  pgDispose(doc_);
  doc_ = step.doc;
  anchor_ = step.anchor;
  caret_ = step.caret;
  typing_ = false;
  pending_.reset();
  // The whole layout has to go: the document is another one, and a recorded change would count in
  // offsets of the text just dropped.
  Changed();
  return true;
}

// ---- The clipboard.

bool TextEditor::Copy(HWND owner) {
  if (!has_selection()) return false;
  RtfExportFilter rtf_filter;
  // Both forms are made before the clipboard is opened, so it is held open no longer than needed.
  // The plain RTF filter is used, not PictureExport, since the numbers that one writes mean
  // nothing without this text's picture list.
  const std::string rtf = write(rtf_filter, doc_, selection_begin(), selection_end());
  ExportFilter text_filter;
  const std::string text = write(text_filter, doc_, selection_begin(), selection_end());
  if (!OpenClipboard(owner)) return false;
  // Windows gives the clipboard to the owner window with this call, and it has to happen before
  // data is set.
  EmptyClipboard();
  const bool ok =
      PgClipboard_Put(CF_TEXT, text) && PgClipboard_Put(RegisterClipboardFormat(CF_RTF), rtf);
  CloseClipboard();
  return ok;
}

bool TextEditor::Cut(HWND owner) {
  // If the copy fails, or there is no selection, the text is left as it is.
  if (read_only_ || !Copy(owner)) return false;
  return DeleteBack();
}

bool TextEditor::Paste(HWND owner) {
  if (read_only_ || !OpenClipboard(owner)) return false;
  const UINT rtf_format = RegisterClipboardFormat(CF_RTF);
  pg_ref pasted = nullptr;
  // RTF is preferred because it keeps the formats; plain text is the fallback. With neither on
  // offer pasted stays null, and the text and the history are untouched.
  if (IsClipboardFormatAvailable(rtf_format)) {
    pasted =
        read_rtf(PgClipboard_Get(rtf_format, kMaxTextBytes), resolution(), doc_->area, nullptr);
    drop_final_break(pasted);
  } else if (IsClipboardFormatAvailable(CF_TEXT)) {
    pasted = read_plain(PgClipboard_Get(CF_TEXT, kMaxTextBytes), resolution(), doc_->area);
  }
  CloseClipboard();
  if (pasted == nullptr) return false;
  // Pictures come only with the host's list: a pasted one has none and is left out.
  for (int32_t o = pgTextSize(pasted); o-- > 0;)
    if (is_picture(pasted, o)) pgDelete(pasted, o, o + 1);
  // Remembered only now that there is something to insert, so a paste that brings nothing leaves
  // no empty undo step.
  Remember(false);
  ReplaceSelection(pasted);
  return true;
}

// ---- Files.

int TextEditor::InsertFile(const char* path, int format) {
  if (read_only_) return kPgReadError;
  if (format < kTextFormatPlain || format > kTextFormatHtml) return kPgBadFormat;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kPgReadError;
  std::string bytes;
  // Room for the largest piece is made first and cut back to what was read. A shorter file sets
  // the stream's fail state at its end, so gcount() and not the state tells how much came.
  bytes.resize(kMaxTextBytes);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(in.gcount()));
  pg_ref piece = nullptr;
  if (format == kTextFormatRtf) {
    int status = 0;
    piece = read_rtf(bytes, resolution(), doc_->area, &status);
    drop_final_break(piece);
    // From the end to the start, so a deletion does not shift the offsets still to be visited.
    for (int32_t o = pgTextSize(piece); o-- > 0;)
      if (is_picture(piece, o)) pgDelete(piece, o, o + 1);
  } else if (format == kTextFormatHtml || format == kTextFormatEngineDoc) {
    piece = pgNew(doc_->area);
    pgSetDeviceRes(piece, resolution());
    std::unique_ptr<ImportFilter> filter;
    if (format == kTextFormatHtml) filter = std::make_unique<HtmlImportFilter>();
    else filter = std::make_unique<EngineDocImportFilter>();
    int status = filter->Open(&bytes, &pgScrapMemoryRead, 0, int32_t(bytes.size()));
    if (status == kPgNoError) status = filter->Import(piece, -1, 0xFFFFFF, 0, 0);
    // This return comes before Remember, so neither the text nor the undo history has changed.
    if (status != kPgNoError) {
      pgDispose(piece);
      return status;  // a file of the form that does not check changes nothing
    }
    // Items of a page or of another text (their pictures' lists stay with them) are not this
    // text's pictures.
    for (int32_t o = pgTextSize(piece); o-- > 0;)
      if (piece->text[std::size_t(o)] == kPgEmbedChar) pgDelete(piece, o, o + 1);
  } else {
    piece = read_plain(bytes, resolution(), doc_->area);
  }
  Remember(false);
  ReplaceSelection(piece);
  return kPgNoError;
}

int TextEditor::SaveFile(const char* path, int format) const {
  // The output is complete before the file is opened, because opening truncates it: an unknown
  // format returns without harming a file already there.
  std::string out;
  if (format == kTextFormatRtf) {
    out = GetRtf();
  } else if (format == kTextFormatPlain) {
    out = GetPlainText();
  } else if (format == kTextFormatHtml) {
    HtmlExportFilter filter;
    out = write(filter, doc_, 0, size());
  } else if (format == kTextFormatEngineDoc) {
    out = pgSaveDocBytes(doc_);
  } else {
    return kPgBadFormat;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return kPgReadError;
  file.write(out.data(), std::streamsize(out.size()));
  return file.good() ? kPgNoError : kPgReadError;
}

// ---- Pages.

void TextEditor::SetPageSize(int32_t width, int32_t height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // The same size again keeps the layout. A new one may break every line elsewhere, so a recorded
  // change is dropped too and the whole text is laid out.
  if (width == page_width_ && height == page_height_) return;
  page_width_ = width;
  page_height_ = height;
  layout_valid_ = false;
  dirty_.reset();
}

PgLayout& TextEditor::layout() {
  if (!layout_valid_) {
    // A partial layout needs a recorded change and the same document as last time. Relayout may
    // give up after it has cut the pages, so its false must lead to Build, which makes them anew.
    if (!(dirty_ && laid_doc_ == doc_ && Relayout(*dirty_))) {
      layout_->Build(doc_, PgRect{0, 0, page_width_, page_height_}, nullptr, nullptr);
      laid_doc_ = doc_;
      ++whole_layouts_;
    }
    layout_valid_ = true;
    dirty_.reset();
  }
  return *layout_;
}

// Laying out again from the changed paragraph. The lines before it stand as they were; the
// changed paragraphs are broken into lines afresh (laid out alone, in a page too tall to end);
// then every line is placed down the pages as the layout places them, until a line that was
// there before lands where it stood: from that line on the pages are the old ones, their
// offsets moved by what the change added. False where this cannot be done (a table row, a
// layout of another document), and the caller lays the whole text out.
bool TextEditor::Relayout(const Dirty& d) {
  const std::u16string& text = doc_->text;
  const int32_t n = size();
  const int32_t delta = d.new_end - d.old_end;
  // The pages are changed in place in the layout itself, so Draw and the line lookups see the
  // result without a copy.
  auto& pages = const_cast<std::vector<PgPage>&>(layout_->pages());
  if (pages.empty() || n == 0 || d.begin < 0 || d.begin > n || d.new_end > n || d.old_end < 0)
    return false;
  const int32_t res = std::max(doc_->resolution, 1);
  // Lines are placed in twips, the page is given in device units: at 96 per inch a height of 864
  // is 864 * 1440 / 96 = 12960.
  auto twips = [res](int64_t units) { return int32_t(units * 1440 / res); };
  auto ends_paragraph = [&](int32_t end) {
    return end >= n || text[std::size_t(end - 1)] == kPgParagraphEnd;
  };
  // A paragraph is laid out in the format in force where it begins.
  auto paragraph_start = [&](int32_t at) {
    while (at > 0 && text[std::size_t(at - 1)] != kPgParagraphEnd) --at;
    return at;
  };
  auto breaks_page = [&](const PgLine& line) {
    return line.end > line.begin && text[std::size_t(line.end - 1)] == kPgPageBreak;
  };
  // The changed paragraphs, from the start of the one the change begins in to the end of the
  // one its last character is in.
  int32_t pb = std::min(d.begin, n);
  while (pb > 0 && text[std::size_t(pb - 1)] != kPgParagraphEnd) --pb;
  int32_t pe = std::max(d.new_end, pb);
  while (pe < n && text[std::size_t(pe)] != kPgParagraphEnd) ++pe;
  if (pe < n) ++pe;
  // Nothing to break into lines, as when the change leaves the caret behind a final paragraph end.
  // The whole layout deals with that.
  if (pe <= pb) return false;
  // The same paragraph end in the old text. One character typed into a paragraph that now runs
  // from 5 to 30 has delta 1, so the old lines beginning before 29 are the ones to replace.
  const int32_t pe_old = pe - delta;
  // Where the first changed paragraph began: the old line at pb, and the one before it.
  std::size_t first_page = 0, first_line = 0;
  // Text before pb has not changed, so old and new offsets agree there and a line should begin
  // exactly at pb. If the lines pass over it, they do not fit the text and this gives up.
  bool found = false;
  for (std::size_t p = 0; p < pages.size() && !found; ++p) {
    for (std::size_t l = 0; l < pages[p].lines.size(); ++l) {
      if (pages[p].lines[l].begin == pb) {
        first_page = p, first_line = l, found = true;
        break;
      }
      if (pages[p].lines[l].begin > pb) return false;
    }
  }
  if (!found) return false;
  const int32_t top = 0, bottom = twips(page_height_);
  auto height = [&](const PgLine& line, const PgParagraph& par) {
    return std::max(line.ascent + line.descent, twips(par.line_spacing));
  };
  // The state the layout was in before pb: its page, y and whether the page holds a line.
  std::size_t page = first_page;
  int32_t y = top;
  bool used = false;
  if (first_line > 0 || first_page > 0) {
    // When pb begins a page, the line before it is the last on the nearest earlier page that has
    // lines. Placing resumes on that page, since the changed paragraph may now fit there.
    std::size_t pp = first_page;
    while (first_line == 0 && pp > 0 && pages[pp - 1].lines.empty()) --pp;
    const PgLine& prev = first_line > 0 ? pages[first_page].lines[first_line - 1]
                         : pp > 0       ? pages[pp - 1].lines.back()
                                        : pages[first_page].lines.front();
    if (first_line == 0 && pp == 0) return false;
    if (first_line == 0) page = pp - 1;
    const PgParagraph& par = pgGetParInfoRec(doc_, paragraph_start(prev.begin));
    if (par.table.cell_count > 0 || prev.end != pb) return false;
    // The next line starts below the previous one and its paragraph's space after. That line does
    // end a paragraph, as its end is pb.
    y = prev.top + height(prev, par) + twips(par.space_after);
    used = true;
  }
  // The changed paragraphs broken into lines on their own.
  if (!scratch_) scratch_ = std::make_unique<PgLayout>();
  // A small document of just the changed paragraphs, with the full style, paragraph, font and
  // embed tables, so the indexes in the runs stay valid.
  PgDocument sub;
  sub.text = text.substr(std::size_t(pb), std::size_t(pe - pb));
  auto clip = [&](const std::vector<PgRun>& runs, std::vector<PgRun>* out) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      // A run reaches to the next one's offset. With pb 40 and pe 70, runs at 0 and 50 become runs
      // at 0 and 10; those wholly outside the range are left out.
      const int32_t run_end = i + 1 < runs.size() ? runs[i + 1].offset : INT32_MAX;
      if (run_end <= pb || runs[i].offset >= pe) continue;
      out->push_back(PgRun{std::max(runs[i].offset, pb) - pb, runs[i].index});
    }
  };
  clip(doc_->style_runs, &sub.style_runs);
  clip(doc_->par_runs, &sub.par_runs);
  sub.styles = doc_->styles;
  sub.paragraphs = doc_->paragraphs;
  sub.fonts = doc_->fonts;
  sub.embeds = doc_->embeds;
  sub.resolution = doc_->resolution;
  constexpr int32_t kEndless = 1 << 20;
  scratch_->Build(&sub, PgRect{0, 0, page_width_, kEndless}, nullptr, nullptr);
  std::vector<PgLine> fresh;
  for (const PgPage& p : scratch_->pages()) {
    for (PgLine line : p.lines) {
      // Offsets in the small document start at 0 and are moved back to those of the whole text.
      // The tops are of no use here, as place sets them again.
      line.begin += pb;
      line.end += pb;
      fresh.push_back(line);
    }
  }
  // The old pages from the first changed line on, and the new pages up to it.
  std::vector<PgPage> old(pages.begin() + std::ptrdiff_t(page), pages.end());
  const std::size_t old_first_page = page;
  std::vector<PgLine>& kept = old.front().lines;
  // On the page where placing resumes, the lines before the change stay in pages and are dropped
  // from old. If that is the page before first_page, all its lines stand, so none are left in old.
  kept.erase(kept.begin(), kept.begin() + std::ptrdiff_t(page == first_page ? first_line : kept.size()));
  pages.resize(page + 1);
  if (page == first_page) {
    pages[page].lines.resize(first_line);
  }
  auto next_page = [&](int32_t at) {
    pages.push_back({});
    pages.back().begin = at;
    y = top;
    used = false;
  };
  // Places one line as the layout does (its offsets are the new text's): the page it went on,
  // -1 for a line this cannot place.
  int32_t par_begin = pb;
  // Lines must come in text order, as y, used and par_begin carry over from one to the next. Every
  // line of a paragraph takes the format found at the paragraph's first character.
  auto place = [&](PgLine line) -> std::ptrdiff_t {
    const bool first = line.begin == 0 || text[std::size_t(line.begin - 1)] == kPgParagraphEnd;
    if (first) par_begin = line.begin;
    const PgParagraph& par = pgGetParInfoRec(doc_, par_begin);
    if (par.table.cell_count > 0) return -1;
    if (first) y += twips(par.space_before);
    const int32_t h = height(line, par);
    // A line that would cross the bottom opens a new page: with bottom 12960, y 12800 and height
    // 276 reach 13076. The test of used lets a line taller than the page stand on an empty one,
    // instead of leaving that page blank.
    if (y + h > bottom && used) next_page(line.begin);
    line.top = y;
    pages.back().lines.push_back(line);
    const std::ptrdiff_t on = std::ptrdiff_t(pages.size()) - 1;
    y += h;
    used = true;
    if (breaks_page(line)) next_page(line.end);
    if (ends_paragraph(line.end)) y += twips(par.space_after);
    return on;
  };
  for (const PgLine& line : fresh) {
    if (place(line) < 0) return false;
  }
  // The old lines after the change, until one lands where it stood.
  for (std::size_t p = 0; p < old.size(); ++p) {
    const std::size_t old_index = old_first_page + p;
    for (std::size_t l = 0; l < old[p].lines.size(); ++l) {
      PgLine line = old[p].lines[l];
      // Replaced by the fresh lines above; pe_old is compared because these offsets still count in
      // the old text.
      if (line.begin < pe_old) continue;  // a changed line
      line.begin += delta;
      line.end += delta;
      const std::ptrdiff_t on = place(line);
      if (on < 0) return false;
      // Placed where it stood: from here on the layout goes as it went.
      if (std::size_t(on) == old_index && pages[std::size_t(on)].lines.back().top ==
                                              old[p].lines[l].top && !breaks_page(line)) {
        for (std::size_t k = l + 1; k < old[p].lines.size(); ++k) {
          PgLine rest = old[p].lines[k];
          rest.begin += delta;
          rest.end += delta;
          pages.back().lines.push_back(rest);
        }
        // Later pages keep their lines' tops and just have their offsets moved, which spares
        // placing the rest of a long text after each keystroke.
        for (std::size_t q = p + 1; q < old.size(); ++q) {
          PgPage moved = std::move(old[q]);
          moved.begin += delta;
          for (PgLine& rest : moved.lines) {
            rest.begin += delta;
            rest.end += delta;
          }
          pages.push_back(std::move(moved));
        }
        return true;
      }
    }
  }
  return true;
}

// An empty layout still counts as one page, so there is a page to show for an empty text.
int32_t TextEditor::PageCount() { return std::max<int32_t>(1, int32_t(layout().pages().size())); }

void TextEditor::DrawPage(HDC dc, int32_t page, double scale, PgLayout::EmbedHook hook,
                          void* data) {
  PgLayout& l = layout();
  // The hook is set for this one drawing and taken off again, so the layout does not hold on to
  // the caller's data pointer afterwards.
  l.SetEmbedHook(hook, data);
  l.Draw(dc, page, scale);
  l.SetEmbedHook(nullptr, nullptr);
}

bool TextEditor::FindLine(int32_t offset, int32_t* page, int32_t* line) {
  const auto& pages = layout().pages();
  // Searched from the end, so an offset where two lines meet belongs to the later one: with lines
  // beginning at 0, 40 and 80, offset 40 is on the second. False means no line begins at or before
  // the offset, as in a layout without lines.
  for (std::size_t p = pages.size(); p-- > 0;) {
    const auto& lines = pages[p].lines;
    if (lines.empty() || lines.front().begin > offset) continue;
    for (std::size_t i = lines.size(); i-- > 0;) {
      if (lines[i].begin <= offset) {
        *page = int32_t(p);
        *line = int32_t(i);
        return true;
      }
    }
  }
  return false;
}

bool TextEditor::CaretBox(int32_t* page, PgRect* box) {
  int32_t p = 0, l = 0;
  // From twips to device units, the reverse of HitTest's factor: at 96 per inch an x of 720
  // becomes 48.
  const double units = double(resolution()) / 1440.0;
  if (!FindLine(caret_, &p, &l)) {
    *page = 0;
    // With no line to measure, the caret stands at the top left of the first page, as high as the
    // style that typed text would get.
    const int32_t h = pgPointsizeToScreen(doc_, CaretStyle().point_size);
    *box = PgRect{0, 0, 0, h};
    return true;
  }
  const PgLine& line = layout().pages()[std::size_t(p)].lines[std::size_t(l)];
  const int32_t x = int32_t(layout_->CharX(line, caret_) * units);
  *page = p;
  *box = PgRect{x, int32_t(line.top * units), x,
                int32_t((line.top + line.ascent + line.descent) * units)};
  return true;
}

int32_t TextEditor::HitTest(int32_t page, int32_t x, int32_t y) {
  const auto& pages = layout().pages();
  // A page outside the layout gives the end of the text, and an empty page the offset it begins
  // at, so the caller gets a place for the caret in both cases.
  if (page < 0 || std::size_t(page) >= pages.size()) return size();
  const auto& lines = pages[std::size_t(page)].lines;
  if (lines.empty()) return pages[std::size_t(page)].begin;
  const double twips = 1440.0 / double(resolution());
  const int32_t tx = int32_t(x * twips), ty = int32_t(y * twips);
  // The last line whose top is not below the point wins, so a click in the gap under a line goes
  // to that line, one above the first line to the first and one below the last to the last.
  const PgLine* hit = &lines.front();
  for (const PgLine& line : lines) {
    if (line.top <= ty) hit = &line;
  }
  return layout_->HitX(*hit, tx);
}

// Import filters: the base that reads a source through a buffer and hands style runs to a
// document, and by itself imports plain text (format 1). RtfImportFilter (rtf_import.h) derives
// from it; the engine-document and HTML readers will.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/richtext/document.h"
#include "platform/win/files.h"

// Statuses of the filters: 0 success; the rest are the engine's.
constexpr int kPgNoError = 0;
constexpr int kPgEndOfData = 0xFFFF;    // the source ended; counts as success
constexpr int kPgVersionError = 0x210;  // the document is too old for the filter
constexpr int kPgBadFormat = 0x308;     // no filter for the format code
constexpr int kPgReadError = 0x30A;     // the source could not be read

// Transfer procedures. Operation kPgReadOp reads *count bytes at *position into buffer and
// answers in *count how many it read; kPgEndOp answers the source's end position in *position.
constexpr int kPgReadOp = 0;
constexpr int kPgEndOp = 2;
using PgFileProc = int (*)(void* buffer, int op, int32_t* position, int32_t* count, void* source);
// The source is an HFILE (passed as a pointer-sized number).
int pgOSReadProc(void* buffer, int op, int32_t* position, int32_t* count, void* source);
// The source is a std::string holding the bytes.
int pgScrapMemoryRead(void* buffer, int op, int32_t* position, int32_t* count, void* source);

// Format codes.
constexpr int32_t kPgFormatText = 1, kPgFormatRtf = 2, kPgFormatEngineDoc = 3, kPgFormatHtml = 4;

// Import options (0 stands for 0xFFFFFF).
enum : uint32_t {
  kImportText = 0x1,
  kImportStyles = 0x2,
  kImportParagraphs = 0x4,
  kImportPageInfo = 0x8,
  kImportPictures = 0x100,
  kImportStyleSheet = 0x400,
  kImportIndexLinks = 0x800,
  kImportHiddenText = 0x1000,
  kImportAreaFromPage = 0x2000000,
  kImportKeepSource = 0x4000000,
};

// Feature flags of the classes.
enum : uint32_t {
  kFeatureText = 0x1,
  kFeatureStyles = 0x2,
  kFeatureParagraphs = 0x4,
  kFeaturePageInfo = 0x8,
  kFeaturePictures = 0x100,
  kFeatureEngineDoc = 0x200,
  kFeatureNamedStyles = 0x400,
  kFeatureBuffered = 0x1000000,
  kFeatureOwnParagraphs = 0x2000000,
  kFeatureGrowBuffer = 0x4000000,
  kFeatureCollapseSpace = 0x8000000,
  kFeatureKeepSource = 0x40000000,
};

// The Macintosh Roman characters 0x80-0xFF: each code's character, and the Windows-1252 code of
// the same character (0 where Windows-1252 has none).
char16_t MacRomanToUnicode(uint8_t code);
uint8_t MacRomanToWindows(uint8_t code);
// The Windows-1252 character of a byte.
char16_t WindowsToUnicode(uint8_t code);
// What a page mark sends to the printer when it is drawn on `page`, NUL included.
std::string PageMarkEscape(int page);

class ImportFilter {
 public:
  ImportFilter();
  virtual ~ImportFilter();
  ImportFilter(const ImportFilter&) = delete;
  ImportFilter& operator=(const ImportFilter&) = delete;

  // Sets up the source (size -1: up to the end the read procedure reports) and reads the first
  // block when the class reads through a buffer. Answers the status of that read.
  int Open(void* source, PgFileProc read_proc, int32_t start, int32_t size);
  // Runs the whole translation into `doc` at `offset` (-1: the end). Answers 0 or an error.
  int Import(pg_ref doc, int32_t offset, uint32_t options, int redraw_mode, int paste_mode);

  virtual int VerifySource() { return 0; }
  virtual int PrepareImport() { return 0; }
  virtual int TranslateBlock();
  virtual void ConvertPicture(PgEmbed& /*embed*/) {}
  virtual int FinishImport() { return 0; }
  virtual void CleanUpImport() {}
  virtual void SubstituteFont(PgFont& font);
  virtual void MapCharacters(pg_ref /*doc*/) {}

  int32_t format() const { return format_; }
  uint32_t features() const { return features_; }
  void set_keep_line_feeds(bool keep) { keep_line_feeds_ = keep; }

 protected:
  // Sends the pending characters to the document with the current records.
  void FlushText();
  // Puts one character; answers 1 when the buffer is full and must be flushed first.
  int PutChar(char16_t c);
  // Puts a character of the source's 8-bit character set.
  int PutSourceChar(uint8_t c);
  int PutString(std::u16string_view text);
  // The next byte (0 with status kPgEndOfData at the end). A byte inside the block already read,
  // with nothing replayed or captured, is taken here; the rest of the work is out of line.
  uint8_t GetByte() { return replaying_ ? ReplayedByte() : GetRawByte(); }
  uint8_t GetRawByte() {
    if (read_index_ + 1 < read_buffer_.size() && capture_ == nullptr) {
      ++consumed_;
      return uint8_t(read_buffer_[read_index_++]);
    }
    return GetRawByteAtEdge();
  }
  uint8_t PeekByte() {
    if (replaying_ && replay_index_ < replay_.size()) return uint8_t(replay_[replay_index_]);
    return read_index_ < read_buffer_.size() ? uint8_t(read_buffer_[read_index_]) : 0;
  }
  uint8_t ReplayedByte();
  uint8_t GetRawByteAtEdge();
  // Starts replaying the capture buffer (or `bytes`) before the source.
  void Replay(std::string* bytes);
  int ReadSourceBlock();
  void RecordPageMark(uint32_t id);
  bool AtEnd() const;

  // Set up by the constructors.
  int32_t format_ = kPgFormatText;
  uint32_t features_ = kFeatureText | kFeatureKeepSource;
  // The source.
  int32_t char_set_ = kPgCharSetWindows;
  void* source_ = nullptr;
  PgFileProc read_proc_ = nullptr;
  int32_t position_ = 0, start_ = 0, end_ = 0;
  int byte_order_ = 1;  // 1 before the first block, then 0 or the mark found
  std::string read_buffer_;
  std::size_t read_index_ = 0;
  int64_t consumed_ = 0;
  int result_ = 0;
  // The target.
  pg_ref doc_ = nullptr;
  uint32_t options_ = 0xFFFFFF;
  int32_t insert_offset_ = 0;
  int32_t inserted_ = 0;
  int32_t start_offset_ = 0;
  // The text buffer and the records the next run is inserted with.
  std::u16string text_;
  std::size_t text_limit_ = 4096;
  int32_t total_put_ = 0;
  PgStyle style_;
  PgFont font_;
  PgParagraph paragraph_;
  bool style_changed_ = false, paragraph_changed_ = false, font_changed_ = false;
  bool layout_changed_ = false;
  PgDocInfo layout_;  // margins and page a filter found in its source
  bool link_pending_ = false;
  PgLink pending_link_;
  char16_t last_chars_[2] = {0, 0};
  // The capture and replay buffers.
  std::string* capture_ = nullptr;
  std::string replay_;
  std::size_t replay_index_ = 0;
  bool replaying_ = false;
  // Page marks: identifier and the number of characters put before the mark.
  std::vector<std::pair<uint32_t, int32_t>> page_marks_;
  bool keep_line_feeds_ = false;
  bool after_cr_ = false;

 private:
  void PlacePageMarks();
};

// Creates the filter for `format` on the open file, imports it into `doc` at its end and answers
// the status: 1 plain text, 2 RTF, 3 the document's own form, 4 HTML; other codes kPgBadFormat.
int ImportFile(pg_ref doc, int32_t format, uint32_t options, int32_t start, HFILE file);

// Export filters: the base walks a document run by run (a run has one character style, one
// font and one paragraph format), hands each run to the derived class and offers it a buffered
// byte writer. By itself it writes plain text (format 1, "TXT"). RtfExportFilter (rtf_export.h)
// derives from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/richtext/document.h"
#include "platform/richtext/import_filter.h"
#include "platform/win/files.h"

// Transfer procedures for output. Operation kPgWriteOp writes *count bytes of `data` at
// *position and answers in *count how many were written; kPgWriteEndOp is the final call, with
// no data. A nonzero answer is a write failure.
constexpr int kPgWriteOp = 1;
constexpr int kPgWriteEndOp = 4;
constexpr int kPgWriteError = 0x30B;  // the destination took fewer bytes than it was given
using PgWriteProc = int (*)(const void* data, int op, int32_t* position, int32_t* count,
                            void* destination);
// The destination is an HFILE (passed as a pointer-sized number).
int pgOSWriteProc(const void* data, int op, int32_t* position, int32_t* count, void* destination);
// The destination is a std::string that grows to hold what is written.
int pgScrapMemoryWrite(const void* data, int op, int32_t* position, int32_t* count,
                       void* destination);

// Export options (0 given to ExportFile stands for all of them).
enum : uint32_t {
  kExportCutAtLinks = 0x800,
  kExportLineFeeds = 0x2000000,  // plain text: a line feed after every carriage return
};
// Feature flags of the export classes (the import's kFeatureText... name the same bits).
constexpr uint32_t kFeatureMergeLineEnds = 0x10000000;

// A range of the document's text: [begin, end).
struct PgRange {
  int32_t begin = 0;
  int32_t end = 0;
};

class ExportFilter {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  ExportFilter();
  virtual ~ExportFilter();
  ExportFilter(const ExportFilter&) = delete;
  ExportFilter& operator=(const ExportFilter&) = delete;

  // Sets the destination: a file (through pgOSWriteProc unless `write` is given) or a string
  // (through pgScrapMemoryWrite), written from `start`. Plain text gets its line feeds when the
  // options in force now hold kExportLineFeeds (the initial ones do). Answers 0.
  int Open(HFILE file, std::string* memory, PgWriteProc write, int32_t start);
  // Writes the document: range mode 0 the whole text, otherwise `range` or, without one, the
  // document's selection. Answers 0 or the first error.
  int Export(pg_ref doc, const PgRange* range, uint32_t options, int range_mode);

  // The bytes an embedded item carries (pictures of kinds 7, 8, 9 and 36), or null with size 0.
  // `handle` receives what ReleasePictureData needs.
  virtual const uint8_t* GetPictureData(const PgEmbed& embed, int32_t* size, void** handle);
  virtual void ReleasePictureData(const PgEmbed& embed, void* handle);
  // Called before the first run; nonzero ends the export with that status.
  virtual int BeginDocument() { return 0; }
  // Called for each run; 0 ends the walk.
  virtual int WriteRun();
  // Called after the last run; its answer is the export's.
  virtual int EndDocument();

  int32_t format() const { return format_; }
  uint32_t features() const { return features_; }
  const char* file_type() const { return file_type_; }
  // Bytes written so far, and how often each byte value was written.
  int32_t total_written() const { return total_; }
  int32_t byte_count(uint8_t c) const { return byte_counts_[c]; }

 protected:
  // The output writer.
  void PutByte(uint8_t c);
  void PutBytes(const void* bytes, std::size_t count);
  void PutString(std::string_view text, char leading = 0, char trailing = 0);
  void PutCString(std::string_view text);  // the text and a NUL
  void PutWord16(uint16_t v);              // big-endian
  void PutWord24(uint32_t v);
  void PutWord32(uint32_t v);
  void PutDecimal(int16_t v);
  void PutHex(uint8_t c);
  // Writes the pending bytes through the write procedure; the first failure sticks in result_
  // and every later write is dropped.
  void FlushOutput();
  void ResetOutput(int32_t position);
  void ReportError(int code) {
    if (result_ == 0) result_ = code;
  }
  bool failed() const { return result_ != 0; }

  // Set by the constructors.
  int32_t format_ = kPgFormatText;
  uint32_t features_ = kFeatureText;
  char file_type_[4] = "TXT";

  // The destination.
  HFILE file_ = HFILE_ERROR;
  std::string* memory_ = nullptr;
  PgWriteProc write_ = nullptr;
  int32_t start_position_ = 0, position_ = 0;
  int32_t total_ = 0;
  bool last_byte_special_ = false;  // the last byte was below 32 or above 122
  int32_t byte_counts_[256] = {};
  std::string buffer_;
  int result_ = 0;

  // The document and the run handed to WriteRun.
  pg_ref doc_ = nullptr;
  uint32_t options_ = kExportLineFeeds | 0x1;
  bool line_feeds_ = false;  // decided at Open
  PgRange range_;
  int32_t offset_ = 0;          // where the run starts
  std::u16string run_text_;     // its characters
  PgStyle style_;               // its character style
  PgFont font_;                 // its font
  PgParagraph paragraph_;       // its paragraph format
  bool style_changed_ = false;  // each since the previous run
  bool paragraph_changed_ = false;
  bool font_changed_ = false;
  const PgEmbed* embed_ = nullptr;  // the item the run shows, if any
  const PgLink* source_link_ = nullptr;  // the links the run lies in (with kExportCutAtLinks)
  const PgLink* target_link_ = nullptr;
  char16_t last_char_ = 0;  // the last character of the previous run
};

// Creates the filter for `format` (1 plain text, 2 RTF, 3 the document's own form, 4 HTML;
// anything else kPgBadFormat), writes the
// document or the range to the open file from `start` with `options` (0 for all) and the line
// feeds of plain text, and answers the status.
int ExportFile(pg_ref doc, int32_t format, uint32_t options, int32_t start, const PgRange* range,
               int range_mode, HFILE file);

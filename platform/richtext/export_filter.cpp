// The export filter base: the run walk, the buffered writer and plain-text output.
#include "platform/richtext/export_filter.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/richtext/engine_doc.h"
#include "platform/richtext/html_export.h"
#include "platform/richtext/rtf_export.h"
#include "platform/win/code_page.h"

// Walks a document in runs of uniform formatting and writes them through a small buffered writer,
// by itself as plain text. Open fixes the destination and must come before Export, which calls
// BeginDocument, then WriteRun for each run, then EndDocument. The Put methods all end in PutByte,
// whose buffer FlushOutput hands to a write procedure for a file or a string. The first error
// stays in result_, drops later output and reaches the caller through Export's answer. ExportFile
// picks the filter class for a format and makes both calls.
int pgOSWriteProc(const void* data, int op, int32_t* position, int32_t* count, void* destination) {
  if (op != kPgWriteOp) return kPgNoError;
  const HFILE file = HFILE(reinterpret_cast<std::intptr_t>(destination));
  // Every write seeks first, so the given position alone decides where the bytes land, wherever
  // the file pointer was left.
  if (_llseek(file, *position, 0) != *position) return kPgWriteError;
  const UINT written = _lwrite(file, data, UINT(*count));
  if (written != UINT(*count)) return kPgWriteError;
  return kPgNoError;
}

// Writes at *position, so it can overwrite earlier output as well as append. The string only
// grows, and resize fills a gap with zero bytes: 3 bytes written at 5 into a 2-byte string make it
// 8 long, with bytes 2 to 4 zero. A negative position is refused before it is cast to an unsigned
// size.
int pgScrapMemoryWrite(const void* data, int op, int32_t* position, int32_t* count,
                       void* destination) {
  if (op != kPgWriteOp) return kPgNoError;
  auto* bytes = static_cast<std::string*>(destination);
  if (*position < 0) return kPgWriteError;
  const std::size_t at = std::size_t(*position);
  if (bytes->size() < at + std::size_t(*count)) bytes->resize(at + std::size_t(*count));
  std::copy_n(static_cast<const char*>(data), *count, bytes->begin() + std::ptrdiff_t(at));
  return kPgNoError;
}

ExportFilter::ExportFilter() { buffer_.reserve(kBufferSize); }

ExportFilter::~ExportFilter() = default;

int ExportFilter::Open(HFILE file, std::string* memory, PgWriteProc write, int32_t start) {
  file_ = file;
  memory_ = memory;
  write_ = write ? write : memory ? &pgScrapMemoryWrite : &pgOSWriteProc;
  start_position_ = position_ = start;
  total_ = 0;
  buffer_.clear();
  // Clearing the error lets a filter whose last export failed write again.
  result_ = 0;
  // Taken from options_ as it stands now; the options Export stores later do not change it.
  line_feeds_ = (options_ & kExportLineFeeds) != 0;
  return kPgNoError;
}

// ---- The writer ----

void ExportFilter::PutByte(uint8_t c) {
  if (failed()) return;
  // Bytes are counted as they enter the buffer, so total_ runs ahead of what has reached the
  // destination until the next flush.
  ++byte_counts_[c];
  ++total_;
  last_byte_special_ = c < 32 || c > 122;
  buffer_.push_back(char(c));
  if (buffer_.size() >= kBufferSize) FlushOutput();
}

void ExportFilter::PutBytes(const void* bytes, std::size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (std::size_t i = 0; i < count; ++i) PutByte(p[i]);
}

void ExportFilter::PutString(std::string_view text, char leading, char trailing) {
  if (leading) PutByte(uint8_t(leading));
  PutBytes(text.data(), text.size());
  if (trailing) PutByte(uint8_t(trailing));
}

void ExportFilter::PutCString(std::string_view text) {
  PutBytes(text.data(), text.size());
  PutByte(0);
}

void ExportFilter::PutWord16(uint16_t v) {
  PutByte(uint8_t(v >> 8));
  PutByte(uint8_t(v));
}

void ExportFilter::PutWord24(uint32_t v) {
  PutByte(uint8_t(v >> 16));
  PutWord16(uint16_t(v));
}

void ExportFilter::PutWord32(uint32_t v) {
  PutWord16(uint16_t(v >> 16));
  PutWord16(uint16_t(v));
}

// Works in 32 bits because -32768 has no positive 16-bit counterpart to negate to. Digits come out
// lowest first and are written backwards: 305 is stored as 5, 0, 3. The do loop gives zero its one
// digit.
void ExportFilter::PutDecimal(int16_t v) {
  int32_t n = v;
  if (n < 0) {
    PutByte('-');
    n = -n;
  }
  char digits[8];
  int count = 0;
  do {
    digits[count++] = char('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) PutByte(uint8_t(digits[--count]));
}

void ExportFilter::PutHex(uint8_t c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  PutByte(uint8_t(kDigits[c >> 4]));
  PutByte(uint8_t(kDigits[c & 15]));
}

// The buffer is emptied whether or not the write succeeds, so a failed block is not tried again;
// position_ moves on only after a success.
void ExportFilter::FlushOutput() {
  if (buffer_.empty() || result_ != 0) {
    buffer_.clear();
    return;
  }
  int32_t count = int32_t(buffer_.size());
  void* destination = memory_ ? static_cast<void*>(memory_)
                              : reinterpret_cast<void*>(std::intptr_t(file_));
  const int status = write_(buffer_.data(), kPgWriteOp, &position_, &count, destination);
  if (status != kPgNoError) {
    ReportError(status);
  } else {
    position_ += int32_t(buffer_.size());
  }
  buffer_.clear();
}

// Pending bytes are discarded, not written: call FlushOutput first if they are wanted.
void ExportFilter::ResetOutput(int32_t position) {
  position_ = position;
  buffer_.clear();
}

// ---- Pictures ----

const uint8_t* ExportFilter::GetPictureData(const PgEmbed& embed, int32_t* size, void** handle) {
  *size = 0;
  if (handle) *handle = nullptr;
  // The answer points into the item's own vector, so it holds only while that vector is unchanged.
  // Nothing is allocated, which is why the handle stays null and ReleasePictureData has nothing to
  // free.
  const std::vector<uint8_t>* bytes = nullptr;
  switch (embed.kind) {
    case kPgEmbedOleObject:
    case kPgEmbedMacPicture:
    case kPgEmbedMetafile:
    case kPgEmbedPngPicture:
    case kPgEmbedJpegPicture:
      bytes = &embed.data;
      break;
    case kPgEmbedObject:
      // An object's own stored bytes; its picture is written as its result.
      bytes = &embed.object_data;
      break;
    default:
      return nullptr;
  }
  if (bytes->empty()) return nullptr;
  *size = int32_t(std::min<std::size_t>(bytes->size(), INT32_MAX));
  return bytes->data();
}

void ExportFilter::ReleasePictureData(const PgEmbed&, void*) {}

// ---- The walk ----

int ExportFilter::WriteRun() {
  // The text in the program's code page; with the line-end option every carriage return is
  // followed by a line feed, the one ending a run only once another run follows.
  const std::string bytes = wide_to_ansi(run_text_);
  const bool feeds = line_feeds_;
  // The line feed owed by the previous run is paid here: after a run ending in a carriage return,
  // a run "b" writes the line feed and then b.
  bool pending = feeds && last_char_ == kPgParagraphEnd;
  for (char c : bytes) {
    if (pending) PutByte('\n');
    PutByte(uint8_t(c));
    pending = feeds && c == '\r';
  }
  FlushOutput();
  return failed() ? 0 : 1;
}

int ExportFilter::EndDocument() {
  FlushOutput();
  if (failed()) return result_;
  int32_t count = 0;
  void* destination = memory_ ? static_cast<void*>(memory_)
                              : reinterpret_cast<void*>(std::intptr_t(file_));
  return write_(nullptr, kPgWriteEndOp, &position_, &count, destination);
}

namespace {

// The first boundary of a run list after `offset`, or `limit`.
int32_t next_boundary(const std::vector<PgRun>& runs, int32_t offset, int32_t limit) {
  // Needs the runs sorted by offset. The boundary found lies strictly after `offset`, which keeps
  // the walk moving: with runs at 0, 10 and 25, offset 10 and limit 20 answer 20.
  auto it = std::upper_bound(runs.begin(), runs.end(), offset,
                             [](int32_t o, const PgRun& run) { return o < run.offset; });
  return it == runs.end() ? limit : std::min(it->offset, limit);
}

// The links of one list in the order of their starts, and every start and end in order, so that
// a walk over a report with thousands of index entries finds its cuts by search.
class LinkEdges {
 public:
  // Keeps pointers to the links, so the list must outlive this object and stay unchanged while it
  // is used.
  explicit LinkEdges(const std::vector<PgLink>& links) {
    for (const PgLink& link : links) {
      by_begin_.push_back(&link);
      edges_.push_back(link.begin);
      edges_.push_back(link.end);
    }
    std::stable_sort(by_begin_.begin(), by_begin_.end(),
                     [](const PgLink* a, const PgLink* b) { return a->begin < b->begin; });
    std::sort(edges_.begin(), edges_.end());
  }
  // The link `offset` lies in (the latest to start when they nest), and the first edge after
  // `offset` lowers `*end`.
  const PgLink* At(int32_t offset, int32_t* end) const {
    auto edge = std::upper_bound(edges_.begin(), edges_.end(), offset);
    if (edge != edges_.end()) *end = std::min(*end, *edge);
    // With links [0, 100) and [10, 20), offset 50 has already lowered *end to 100; the search then
    // steps back over the second link, which ended at 20, and answers the first. Offset 15 answers
    // the second.
    auto it = std::upper_bound(by_begin_.begin(), by_begin_.end(), offset,
                               [](int32_t o, const PgLink* link) { return o < link->begin; });
    // Links rarely nest: a few steps back find the one that holds the offset.
    for (int steps = 0; it != by_begin_.begin() && steps < 8; ++steps) {
      --it;
      if ((*it)->end > offset) return *it;
    }
    return nullptr;
  }

 private:
  std::vector<const PgLink*> by_begin_;
  std::vector<int32_t> edges_;
};

}  // namespace

int ExportFilter::Export(pg_ref doc, const PgRange* range, uint32_t options, int range_mode) {
  doc_ = doc;
  // The document's state is changed for the walk and put back before the single return, on failure
  // too.
  const int32_t saved_state = doc->state;
  doc->state = 2;
  options_ = options;
  const int32_t size = pgTextSize(doc);
  if (range_mode == 0) {
    range_ = {0, size};
  } else if (range != nullptr) {
    range_ = *range;
  } else {
    pgGetSelection(doc, &range_.begin, &range_.end);
  }
  // The end is clamped against the clamped begin, so a reversed range becomes empty: {8, 3} in a
  // text of 10 gives {8, 8}. An empty range still gets BeginDocument and EndDocument.
  range_.begin = std::clamp(range_.begin, 0, size);
  range_.end = std::clamp(range_.end, range_.begin, size);

  // The records in force where the range starts are the ones the header describes.
  style_ = pgGetStyleInfo(doc, range_.begin);
  paragraph_ = pgGetParInfoRec(doc, range_.begin);
  font_ = doc->fonts[std::size_t(style_.font)];
  last_char_ = 0;

  int status = BeginDocument();
  if (status == 0) {
    const bool styles = features_ & (kFeatureStyles | kFeaturePictures);
    const bool paragraphs = features_ & kFeatureParagraphs;
    const bool links = options_ & kExportCutAtLinks;
    // A named list, so that the conditionals below yield a reference to the document's own list; a
    // temporary would leave LinkEdges holding pointers to links already destroyed.
    static const std::vector<PgLink> kNone;
    const LinkEdges sources(links ? doc->source_links : kNone);
    const LinkEdges targets(links ? doc->target_links : kNone);
    for (offset_ = range_.begin; offset_ < range_.end;) {
      const PgStyle& style = pgGetStyleInfo(doc, offset_);
      const PgParagraph& paragraph = pgGetParInfoRec(doc, offset_);
      // Starts at the end of the range; each boundary below can only lower it.
      int32_t end = range_.end;
      if (styles && (features_ & kFeatureStyles || style.embed >= 0))
        end = next_boundary(doc->style_runs, offset_, end);
      if (paragraphs) end = next_boundary(doc->par_runs, offset_, end);
      source_link_ = target_link_ = nullptr;
      if (links) {
        source_link_ = sources.At(offset_, &end);
        target_link_ = targets.At(offset_, &end);
      }
      // The first run is compared with the records read at the start of the range, so it reports
      // no change: a derived class has to take its starting format in BeginDocument.
      style_changed_ = font_changed_ = paragraph_changed_ = false;
      if (features_ & kFeatureStyles) {
        if (!(style == style_)) style_changed_ = true, style_ = style;
        const PgFont& font = doc->fonts[std::size_t(style.font)];
        if (!(font == font_)) font_changed_ = true, font_ = font;
      }
      if (paragraphs && !(paragraph == paragraph_)) paragraph_changed_ = true, paragraph_ = paragraph;
      embed_ = nullptr;
      if ((features_ & kFeaturePictures) && style.embed >= 0 &&
          std::size_t(style.embed) < doc->embeds.size())
        embed_ = &doc->embeds[std::size_t(style.embed)];
      run_text_.assign(doc->text, std::size_t(offset_), std::size_t(end - offset_));
      // Leaving the walk early still goes through EndDocument.
      if (WriteRun() == 0) break;
      last_char_ = run_text_.empty() ? last_char_ : run_text_.back();
      offset_ = end;
    }
    status = EndDocument();
  }
  if (status == 0) status = result_;
  doc->state = saved_state;
  return status;
}

int ExportFile(pg_ref doc, int32_t format, uint32_t options, int32_t start, const PgRange* range,
               int range_mode, HFILE file) {
  std::unique_ptr<ExportFilter> filter;
  if (format == kPgFormatText) {
    filter = std::make_unique<ExportFilter>();
  } else if (format == kPgFormatRtf) {
    filter = std::make_unique<RtfExportFilter>();
  } else if (format == kPgFormatHtml) {
    filter = std::make_unique<HtmlExportFilter>();
  } else if (format == kPgFormatEngineDoc) {
    filter = std::make_unique<EngineDocExportFilter>();
  } else {
    return kPgBadFormat;
  }
  filter->Open(file, nullptr, nullptr, start);
  // Options of 0 become the low 24 bits; kExportLineFeeds lies above them and is added in either
  // case.
  return filter->Export(doc, range, (options ? options : 0xFFFFFF) | kExportLineFeeds, range_mode);
}

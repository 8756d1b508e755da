#include "app/exchange/gedcom/ged_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "wrapper/files.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelLogExtension = 343;  // "LST"
constexpr int kLabelLineBreak = 522;     // CR LF

// Bytes that stop the copy loop of GedReader_ReadLine.
struct SpecialBytes {
  bool is[256] = {};
  constexpr SpecialBytes() {
    is[0] = is[int{'\n'}] = is[int{'\r'}] = is[static_cast<unsigned char>(kGedEndOfData)] = true;
  }
};
constexpr SpecialBytes kSpecial;

// True when a byte of the word is below 32 (a control character).
inline bool HasByteBelow32(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  return ((w - kOnes * 32) & ~w & (kOnes * 0x80)) != 0;
}

// Reads up to count bytes; a read failure raises 132 and is tried again while the user asks.
std::int32_t ReadBytes(HFILE file, unsigned char* into, std::int32_t count) {
  for (;;) {
    const long n = _hread(file, into, count);
    if (n >= 0) return std::int32_t(n);
    Error(kErrGedRead, 1);
  }
}

// The encoding the first bytes of a text show.
GedByteOrderMark MarkOf(const unsigned char* bytes, std::int32_t n, std::int32_t* skip) {
  *skip = 0;
  if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    *skip = 3;
    return kGedBomUtf8;
  }
  if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    *skip = 2;
    return kGedBomUtf16Le;
  }
  if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    *skip = 2;
    return kGedBomUtf16Be;
  }
  // Without a mark: GEDCOM text begins with a level number, so a digit beside a zero byte is
  // UTF-16.
  if (n >= 2 && bytes[0] >= '0' && bytes[0] <= '9' && bytes[1] == 0) return kGedBomUtf16Le;
  if (n >= 2 && bytes[0] == 0 && bytes[1] >= '0' && bytes[1] <= '9') return kGedBomUtf16Be;
  return kGedBomNone;
}

bool IsUtf16(const GedReader* r) { return r->bom == kGedBomUtf16Le || r->bom == kGedBomUtf16Be; }

// Turns the UTF-16 bytes in [in, in + n) into UTF-8 at out; returns the bytes written and sets
// *used to the input bytes taken (an odd byte or a surrogate pair cut at the end stays unused).
// A lone surrogate is dropped.
std::int32_t DecodeUtf16(bool big_endian, const unsigned char* in, std::int32_t n,
                         unsigned char* out, std::int32_t* used) {
  std::int32_t i = 0, o = 0;
  const auto unit = [&](std::int32_t at) -> std::uint32_t {
    return big_endian ? (std::uint32_t(in[at]) << 8) | in[at + 1]
                      : (std::uint32_t(in[at + 1]) << 8) | in[at];
  };
  while (i + 1 < n) {
    std::uint32_t cp = unit(i);
    std::int32_t step = 2;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 3 >= n) break;  // wait for the pair's second half
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        step = 4;
      } else {
        cp = 0xFFFFFFFF;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFFFFFF;
    }
    i += step;
    if (cp == 0xFFFFFFFF) continue;
    if (cp < 0x80) {
      out[o++] = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
      out[o++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      out[o++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out[o++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      out[o++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      out[o++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
      out[o++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      out[o++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      out[o++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      out[o++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
  }
  *used = i;
  return o;
}

// File mode over UTF-16: reads input into the raw buffer behind what was carried over and
// decodes it into the read buffer. False at the end of the input.
bool FillUtf16(GedReader* r) {
  const bool big = r->bom == kGedBomUtf16Be;
  // Two input bytes give at most three output bytes, four (a pair) at most four.
  const std::int32_t room = std::max<std::int32_t>(4, (r->size / 3) * 2);
  if (std::int32_t(r->raw.size()) < room) r->raw.resize(std::size_t(room));
  if (std::int32_t(r->raw.size()) < r->rawCarry + room)
    r->raw.resize(std::size_t(r->rawCarry + room));
  for (;;) {
    const std::int32_t want = std::max<std::int32_t>(0, room - r->rawCarry);
    const std::int32_t got = want > 0 ? ReadBytes(r->file, r->raw.data() + r->rawCarry, want) : 0;
    const std::int32_t have = r->rawCarry + got;
    std::int32_t used = 0;
    const std::int32_t made = DecodeUtf16(big, r->raw.data(), have, r->buffer, &used);
    r->rawConsumed += r->rawFill;
    r->rawFill = used;
    r->rawCarry = have - used;
    std::memmove(r->raw.data(), r->raw.data() + used, std::size_t(r->rawCarry));
    if (made > 0) {
      r->filled = made;
      r->remaining = made;
      return true;
    }
    if (got == 0 && used == 0) return false;  // an odd byte or half a pair at the end is dropped
  }
}

// Looks at the first bytes of the input for a byte-order mark, then delivers the first fill.
bool FirstFill(GedReader* r) {
  r->started = true;
  std::int32_t skip = 0;
  if (r->textMode) {
    r->bom = MarkOf(r->buffer, r->size, &skip);
    if (!IsUtf16(r)) {
      r->filled = r->size;
      r->remaining = r->size - skip;
      return r->remaining > 0;
    }
    // The whole text at once: UTF-16 never gives more than one and a half times its bytes.
    r->owned.resize(std::size_t(r->size) / 2 * 3 + 4);
    std::int32_t used = 0;
    const std::int32_t made = DecodeUtf16(r->bom == kGedBomUtf16Be, r->buffer + skip,
                                          r->size - skip, r->owned.data(), &used);
    r->rawFill = r->size;
    r->buffer = r->owned.data();
    r->filled = made;
    r->remaining = made;
    return made > 0;
  }
  const std::int32_t got = ReadBytes(r->file, r->buffer, r->size);
  r->bom = MarkOf(r->buffer, got, &skip);
  if (!IsUtf16(r)) {
    r->filled = got;
    r->remaining = got - skip;
    return r->remaining > 0;
  }
  const std::int32_t room = std::max<std::int32_t>(4, (r->size / 3) * 2);
  r->raw.assign(std::size_t(std::max(room, got)), 0);
  // What was read beyond the mark goes first; more than the decoded text can hold waits in
  // the raw buffer for the next fill.
  r->rawCarry = got - skip;
  std::memcpy(r->raw.data(), r->buffer + skip, std::size_t(r->rawCarry));
  r->rawConsumed = skip;
  if (r->rawCarry > room) {
    std::int32_t used = 0;
    const std::int32_t made =
        DecodeUtf16(r->bom == kGedBomUtf16Be, r->raw.data(), room, r->buffer, &used);
    r->rawFill = used;
    r->rawCarry -= used;
    std::memmove(r->raw.data(), r->raw.data() + used, std::size_t(r->rawCarry));
    r->filled = made;
    r->remaining = made;
    if (made > 0) return true;
  }
  return FillUtf16(r);
}

bool Fill(GedReader* r) {
  if (r->remaining < 0) return false;
  if (!r->started) return FirstFill(r);
  if (r->textMode) return false;  // the whole text came with the first fill
  if (IsUtf16(r)) return FillUtf16(r);
  const std::int32_t got = ReadBytes(r->file, r->buffer, r->size);
  r->filled = got;
  r->remaining = got;
  return got > 0;
}

// After CR or LF: the other one of the pair belongs to this line end; a Ctrl-Z right after it
// ends the data; any other byte is given back.
void EndOfLine(GedReader* r, int first) {
  int c = GedReader_GetChar(r);
  if (c == kGedEndOfData) {
    r->remaining = -1;
    return;
  }
  if (c == (first == '\r' ? '\n' : '\r')) {
    c = GedReader_GetChar(r);
    if (c == kGedEndOfData) {
      r->remaining = -1;
      return;
    }
  }
  GedReader_Unget(r);
}

void WriteBlanks(HFILE file, int n) {
  static const char kBlanks[] =
      "                                                                "
      "                ";
  while (n > 0) {
    const int k = std::min<int>(n, int(sizeof kBlanks) - 1);
    GedFile_Write(file, kBlanks, std::size_t(k));
    n -= k;
  }
}

// Writes text at the log's column, broken at blanks so that no line passes 80 columns;
// continuation lines start with the hanging indent.
void WriteWrapped(GedContext* context, const char* text) {
  const HFILE file = context->logHandle;
  int room = kGedLogWidth - context->logColumn;
  if (room <= 0) room = kGedLogWidth;
  std::size_t left = std::strlen(text);
  while (left > std::size_t(std::max(room, 0))) {
    int blank = -1;
    for (int i = std::min<int>(room, int(left) - 1); i >= 0; --i) {
      if (text[i] == ' ') {
        blank = i;
        break;
      }
    }
    if (blank < 0) break;  // no blank within the room: the rest goes unbroken
    if (context->logColumn == 0) WriteBlanks(file, context->logIndent);
    GedFile_Write(file, text, std::size_t(blank));
    GedFile_PutString(file, Label(kLabelLineBreak));
    room = kGedLogWidth - context->logIndent;
    context->logColumn = 0;
    text += blank;
    while (*text == ' ') ++text;
    left = std::strlen(text);
  }
  if (left == 0) return;
  if (context->logColumn == 0) {
    WriteBlanks(file, context->logIndent);
    context->logColumn = context->logIndent;
  }
  GedFile_Write(file, text, left);
  context->logColumn += int(left);
}

// A frame filter that keeps the user from being asked: the probe answers quietly.
int Quiet(ErrorCode*, int*, std::intptr_t) { return 0; }

}  // namespace

// ---- Reading.

void GedReader_Init(GedReader* reader, HFILE file, unsigned char* buffer, std::int32_t size,
                    int text_mode) {
  *reader = GedReader{};
  reader->file = file;
  reader->buffer = buffer;
  reader->size = std::max<std::int32_t>(size, 0);
  reader->textMode = text_mode;
}

int GedReader_GetChar(GedReader* reader) {
  if (reader->remaining <= 0 && !Fill(reader)) {
    reader->remaining = -1;
    return kGedEndOfData;
  }
  return reader->buffer[reader->filled - reader->remaining--];
}

void GedReader_Unget(GedReader* reader) {
  if (reader->remaining >= 0 && reader->remaining < reader->filled) ++reader->remaining;
}

bool GedReader_AtEnd(const GedReader* reader) { return reader->remaining < 0; }

std::int64_t GedReader_Position(const GedReader* reader) {
  const std::int32_t left = std::max(reader->remaining, 0);
  if (IsUtf16(reader)) {
    const std::int64_t taken = reader->filled - left;
    const std::int64_t part = reader->filled > 0 ? reader->rawFill * taken / reader->filled : 0;
    return reader->rawConsumed + part;
  }
  if (reader->textMode) return reader->size - left;
  const LONG at = _llseek(reader->file, 0, FILE_CURRENT);
  return at < 0 ? 0 : std::int64_t(at) - left;
}

bool GedReader_ReadLine(GedReader* reader, char* buffer, int n) {
  int length = 0;
  for (;;) {
    // Copy the plain bytes of the buffer in one loop; stop at a line end, Ctrl-Z, NUL or the
    // limit.
    if (reader->remaining > 0) {
      const unsigned char* from = reader->buffer + (reader->filled - reader->remaining);
      const int take = std::min(reader->remaining, n - length);
      char* to = buffer + length;
      int k = 0;
      for (;;) {
        // Eight bytes at a time while none is a control character.
        for (std::uint64_t w; k + 8 <= take; k += 8) {
          std::memcpy(&w, from + k, 8);
          if (HasByteBelow32(w)) break;
          std::memcpy(to + k, &w, 8);
        }
        if (k >= take || kSpecial.is[from[k]]) break;
        to[k] = static_cast<char>(from[k]);
        ++k;
      }
      length += k;
      reader->remaining -= k;
      // A line end with its partner and the byte after it in the buffer: taken here, without
      // the byte-at-a-time road below.
      if (k < take && reader->remaining >= 3 && (from[k] == '\r' || from[k] == '\n')) {
        const unsigned char* after = from + k + 1;
        const unsigned char partner = from[k] == '\r' ? '\n' : '\r';
        const int used = after[0] == partner ? 2 : 1;  // the line end and its partner
        if (after[used - 1] == kGedEndOfData) {        // Ctrl-Z right after the line end
          reader->remaining = -1;
        } else {
          reader->remaining -= used;
        }
        break;
      }
    }
    const int c = GedReader_GetChar(reader);
    if (c == kGedEndOfData) {
      reader->remaining = -1;
      break;
    }
    if (c == '\r' || c == '\n') {
      EndOfLine(reader, c);
      break;
    }
    if (length >= n) {  // cut: the rest comes with the next call
      GedReader_Unget(reader);
      buffer[length] = '\0';
      return false;
    }
    buffer[length++] = c == 0 ? ' ' : char(c);
  }
  buffer[length] = '\0';
  return true;
}

bool Ged_ReadTranslatedLine(GedContext* context, char* raw, char* out, std::size_t size,
                            int* lossy) {
  GedReader* reader = &context->reader;
  const bool whole = GedReader_ReadLine(reader, raw, kGedLineLimit);
  if (!whole) {
    char rest[257];
    while (!GedReader_ReadLine(reader, rest, 256)) {
    }
  }
  // Tabs separate the parts of a line as blanks do; inside a value a tab reads as a blank rather
  // than being dropped with the other control characters.
  for (char* p = std::strchr(raw, '\t'); p != nullptr; p = std::strchr(p + 1, '\t')) *p = ' ';
  // A byte-order mark decides the character set before anything the header says.
  if (reader->bom == kGedBomUtf8) context->charset = kGedUtf8;
  if (IsUtf16(reader)) context->charset = kGedUtf16;
  Ged_Translate(context, out, size, raw, lossy);
  return whole;
}

bool Ged_ProbeFile(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  FileOpenInfo info{};
  const int file = File_Open(path, &info, 0);
  if (file < 0) return false;
  GedContext context;
  context.handle = file;
  bool head = false;
  ErrorFrame frame(Quiet);
  const ErrorCode code = frame.Run([&] {
    unsigned char buffer[512];
    GedReader_Init(&context.reader, file, buffer, sizeof buffer, 0);
    char raw[kGedLineLimit + 1];
    char line[2 * kGedLineLimit + 1];
    Ged_ReadTranslatedLine(&context, raw, line, sizeof line, nullptr);
    // Level, an optional cross-reference id, the tag word.
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return;
    int level = 0;
    while (*p >= '0' && *p <= '9') {
      level = std::min(level * 10 + (*p - '0'), 1000);
      ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '@') {
      ++p;
      while (*p != '\0' && *p != ' ' && *p != '@') ++p;
      if (*p != '\0') ++p;
      while (*p == ' ' || *p == '\t') ++p;
    }
    const char* tag = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    head = level == 0 && GedTag_ByTextN(&context, tag, std::size_t(p - tag)) == kGedHead;
  });
  if (code != 0) {
    ErrorClear();
    head = false;
  }
  _lclose(file);
  return head;
}

// ---- Writing.

void GedFile_Write(HFILE file, const void* bytes, std::size_t count) {
  for (;;) {
    const LONG start = _llseek(file, 0, FILE_CURRENT);
    const long written = _hwrite(file, bytes, long(count));
    if (written == long(count)) return;
    Error(kErrGedWrite, 1);  // back only when the user chose Retry
    _llseek(file, start, FILE_BEGIN);
  }
}

void GedFile_PutChar(HFILE file, char c) { GedFile_Write(file, &c, 1); }

void GedFile_PutString(HFILE file, const char* text) {
  GedFile_Write(file, text, std::strlen(text));
}

// ---- The import log.

bool GedLog_Path(const char* ged_path, const char* path_in_folder, char* out, std::size_t size) {
  char folder[kMaxPath] = {};
  char name[kMaxPath] = {};
  File_Split(path_in_folder, folder, nullptr, 0);
  File_Split(ged_path != nullptr ? ged_path : "", nullptr, name, 0);
  File_SetExt(name, Label(kLabelLogExtension));
  char path[kMaxPath] = {};
  File_Build(path, folder, name);
  if (size > 0) out[0] = '\0';
  if (std::strlen(path) >= size) return false;
  std::memcpy(out, path, std::strlen(path) + 1);
  return true;
}

void GedLog_Open(GedContext* context, const char* path_in_folder) {
  GedLog_Close(context);
  // No room for the path: no log.
  if (!GedLog_Path(context->path, path_in_folder, context->logPath, sizeof context->logPath)) {
    return;
  }
  const char* path = context->logPath;
  FileOpenInfo info{};
  context->logHandle = File_Open(path, &info, kFileCreate);
  context->logColumn = 0;
  context->logIndent = 0;
}

void GedLog_Close(GedContext* context) {
  if (context->logHandle >= 0) _lclose(context->logHandle);
  context->logHandle = HFILE_ERROR;
}

void GedLog_Write(GedContext* context, int line_breaks, int keep_indent, unsigned number, ...) {
  if (context->logHandle < 0) return;
  // Values from the file go into the message: the text is bounded and cut, never overrun.
  char text[kGedLogMessageMax + 1] = {};
  if (number != 0) {
    char format[kStringBufferSize];
    String_LoadBuffer(kGedLogMessageBase + number, format, int(sizeof format));
    va_list args;
    va_start(args, number);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    WriteWrapped(context, text);
    if (keep_indent) {
      context->logIndent = context->logColumn;
    } else if (line_breaks > 0) {
      context->logColumn = 0;
      context->logIndent = 0;
    }
    for (int i = 0; i < line_breaks; ++i)
      GedFile_PutString(context->logHandle, Label(kLabelLineBreak));
  });
  if (code != 0) {
    GedLog_Close(context);
    ErrorLongJmp(code);
  }
}

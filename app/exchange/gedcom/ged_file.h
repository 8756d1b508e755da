// GEDCOM file input and output: the buffered line reader over a file or a text in memory, the
// retrying writer, the import log, and the probe that recognises a GEDCOM file.
//
// Line ends: CR LF, LF CR, a lone CR and a lone LF each end one line (so CR CR gives an empty
// line); Ctrl-Z (26) marks the end of the data; a NUL inside a line is read as a blank.
//
// Encodings: the reader looks at the first bytes before anything else. A UTF-8 byte-order mark
// is skipped and makes the run read UTF-8; a UTF-16 mark (either byte order), or a text whose
// first two bytes are a digit and a zero byte (or the other way round), makes the reader turn
// the UTF-16 text into UTF-8 as it buffers it. A mark decides the character set: the header's
// CHAR line cannot change it (GedImp_CharSet, ged_charset.h).
//
// Numbered errors: 131 a write failed and 132 a read failed (both retryable: the operation is
// tried again while the user asks); the log reports nothing, and a failure while writing it
// closes it and passes the error on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/exchange/gedcom/ged_context.h"
#include "wrapper/error.h"

constexpr ErrorCode kErrGedWrite = 131;
constexpr ErrorCode kErrGedRead = 132;
constexpr int kGedLineLimit = 1024;     // characters of a line the import keeps
constexpr int kGedLogWidth = 80;        // columns of the import log
constexpr int kGedLogMessageMax = 511;  // characters of one formatted log message
constexpr unsigned kGedLogMessageBase = 11800;
constexpr char kGedEndOfData = 26;  // Ctrl-Z

// ---- Reading.
// Sets up a reader over an open file with a buffer of size bytes, or (text mode) over a text of
// size bytes held in buffer, where the file is not used.
void GedReader_Init(GedReader* reader, HFILE file, unsigned char* buffer, std::int32_t size,
                    int text_mode);
// Reads at most n characters of one line into buffer (which holds n + 1 bytes) and NUL-ends it.
// True when the line ended within the limit (a line of exactly n characters too), false when it
// was cut: the rest comes with the next call.
bool GedReader_ReadLine(GedReader* reader, char* buffer, int n);
// The next byte; Ctrl-Z at the end of the data.
int GedReader_GetChar(GedReader* reader);
// Gives the last byte back.
void GedReader_Unget(GedReader* reader);
bool GedReader_AtEnd(const GedReader* reader);
// Bytes of the input consumed so far (for progress).
std::int64_t GedReader_Position(const GedReader* reader);
// The byte-order mark the reader met (kGedBomNone before the first read).
inline GedByteOrderMark GedReader_Mark(const GedReader* reader) {
  return static_cast<GedByteOrderMark>(reader->bom);
}

// Reads the context's next line (at most kGedLineLimit characters; a longer line is cut and
// its rest dropped) and translates it into out in the import direction, a tab read as a blank. A
// byte-order mark met at the start sets the run's character set first. Returns false when the line
// was too long; *lossy as Ged_Translate.
bool Ged_ReadTranslatedLine(GedContext* context, char* raw, char* out, std::size_t size,
                            int* lossy);

// True when the file's first line is a level-0 HEAD line. Nothing is reported; a file that
// cannot be opened or read answers false.
bool Ged_ProbeFile(const char* path);

// ---- Writing.
// Writes all bytes; a short write raises 131 (retryable) and, on Retry, starts again where the
// write began.
void GedFile_Write(HFILE file, const void* bytes, std::size_t count);
void GedFile_PutChar(HFILE file, char c);
void GedFile_PutString(HFILE file, const char* text);

// ---- The import log: a text file named after the GEDCOM file with the extension LST, in the
// folder of the given path; 80 columns, continuation lines indented.
// The log's path for a GEDCOM file into out (size bytes); false (out empty) when it does not fit.
bool GedLog_Path(const char* ged_path, const char* path_in_folder, char* out, std::size_t size);
// Creates it and keeps its handle in the context (-1 when it cannot be made: no log then).
void GedLog_Open(GedContext* context, const char* path_in_folder);
void GedLog_Close(GedContext* context);
// Writes message `number` (string 11800 + number, a printf format; 0 the empty text) with the
// arguments, cut to 511 characters, wrapped at 80 columns; then `line_breaks` line breaks.
// keep_indent: later lines of the message and of what follows start at the column this message
// ends at, until a message without it ends a line.
void GedLog_Write(GedContext* context, int line_breaks, int keep_indent, unsigned number, ...);

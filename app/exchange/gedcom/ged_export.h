// GEDCOM export: the open family file, or the individuals marked in one of its yes/no fields,
// written as a GEDCOM file. Three entries: the File menu's Copy/Export (with the export option
// dialog), a fixed-option export to a named file (online publishing, the Internet menu, famtool)
// and an export handed straight to the online submission upload.
//
// The file, in order: HEAD (with the fact definitions when the destination is this program),
// the submitter, the individuals in ascending record id, the families in ascending record id,
// every master source a written citation names, TRLR. In the GEDCOM 5.5 form each individual,
// family and source is followed by its note records.
//
// Lines: an optional indent of two blanks a level, the level, the record's id ("@I007@"), the
// tag (abbreviated or long), a blank and the value with every "@" doubled, translated into the
// file's character set and ended by CR LF. Ids are a prefix and a number zero-padded to the width
// of its kind: I individual record id, F the family's place in the exported list, NI / NF notes
// of an individual / family, S master-source record id, NS source notes (source x 10 + 1..3).
//
// Long texts: every value, not only notes, goes out in pieces of at most 200 characters. A
// piece ends at the text's own line break (the next piece is a CONT line) or, inside a line,
// between two non-blank characters (the next piece is a CONC line), so that a reader that trims
// values and joins CONC without a separator gets the text back exactly. No value can outgrow a
// line, whatever the character set does to its length.
//
// Files: the export writes into a new file beside the target and puts it in the target's place
// only when it is whole. A cancelled dialog, a cancelled progress box, a write failure or a full
// disk leave no partial file, and a file that was at the target before is kept as it was.
//
// Numbered errors: 101 cancelled (the option dialog or the progress box), 130 the output file
// cannot be created, 131 a write failed (retryable), 406 memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/files.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

struct FamilyFile;
struct GedContext;

constexpr ErrorCode kErrGedCreate = 130;

// What the caller exports for (GedContext::purpose): 8 and 9 preset choices of the dialog; the
// fixed-option export runs with 9.
constexpr int kGedExportPurposeFixed = 9;
// Modes of Ged_ExportToFile: 0-4 the destination; 5 destination 1 with the submitter record,
// for an upload.
constexpr int kGedModeUpload = 5;

// The text of an upload's submission: fields separated by "~" (title, author, publication
// facts, medium, comments); the second text wins when it is not empty.
struct GedSubmission {
  const char* first = nullptr;
  const char* second = nullptr;
};

// The File menu's Copy/Export to GEDCOM: runs the option dialog, then writes the whole file
// under the progress box. flag_field 0 exports every individual, else only those whose yes/no
// field is set (IND_TEMP_1, the marked individuals). Raises 101 when the dialog is cancelled.
void Ged_Export(HWND parent, FamilyFile* file, const char* path, int purpose, int flag_field,
                const GedSubmission* submission);
// The whole file with fixed options: the GEDCOM 5.5 form, no indent, abbreviated tags, ANSI,
// destination = mode (mode 5: destination 1 and the submitter record). No dialog.
void Ged_ExportToFile(HWND parent, FamilyFile* file, const char* path, int flag_field, int mode);
// The options of a run without the dialog: what the export option dialog would have stored.
// The tag mapping is the destination's default one.
struct GedExportOptions {
  int destination = 1;  // 0-4 (texts 11750 + n); 1 this program
  int form = 1;         // 0 the older form, 1 GEDCOM 5.5
  int charset = 1;      // character-set code (ged_charset.h)
  int indent = 0;
  int abbreviate = 1;
  int flagField = 0;
  bool submitter = false;  // write the submitter record (when the user information has one)
};
void Ged_ExportWith(HWND parent, FamilyFile* file, const char* path,
                    const GedExportOptions& options);
// Exports in mode 5 to a temporary file and hands it to the online upload, then deletes it.
// Every error is cleared and answered false.
bool Ged_ExportAndSubmit(HWND parent, FamilyFile* file, int flag_field);

// ---- The line builders the records are written with. They write through the run's output,
// which exists only inside a run. kind names what a record number is an id of.
enum GedLineIdKind : int {
  kGedLineIdNone = 0,
  kGedLineIdInd,
  kGedLineIdFam,
  kGedLineIdIndNote,
  kGedLineIdFamNote,
  kGedLineIdSource,
  kGedLineIdSourceNote,
  kGedLineIdSubmitter,
};
// A record number and its kind: the line's own id or the record a pointer names.
struct GedLineId {
  GedLineIdKind kind = kGedLineIdNone;
  std::uint32_t number = 0;
};

// The id text ("@I007@") of a record of the run; empty for kGedLineIdNone.
std::string GedLine_Id(const GedContext* context, GedLineId xref);
// level, optional id, tag.
void GedLine_Tag(GedContext* context, int level, GedLineId id, std::uint32_t tag);
// level, optional id, tag, a blank and the value ("@" doubled), in pieces as above; nothing
// when the value is empty.
void GedLine_Value(GedContext* context, int level, GedLineId id, std::uint32_t tag,
                   const char* value);
// level, tag, a blank and the id of the record pointed to; nothing when that record has no id
// (a family that is not exported, number 0).
void GedLine_Pointer(GedContext* context, int level, std::uint32_t tag, GedLineId target);
// A 16-bit text of any length: the first piece with level, id and tag, the others on level + 1
// as CONT (after a line break of the text) or CONC. An empty text writes nothing.
void GedLine_Text(GedContext* context, int level, GedLineId id, std::uint32_t tag,
                  const char16_t* text, std::size_t length);
// level, DATE and the date in the export's date format without "," and "."; nothing for the
// empty date; a bare DATE for an unknown date in destinations 2 to 4.
void GedLine_Date(GedContext* context, int level, std::uint64_t date);

// The pieces GedLine_Text cuts a text into: each piece and whether it begins a new line of the
// text (CONT) rather than continuing the previous piece (CONC). The first piece counts as new.
struct GedPiece {
  std::size_t start = 0;
  std::size_t length = 0;
  bool newLine = true;
  bool blank = false;  // an empty line of the text, written as a single blank
};
constexpr std::size_t kGedPieceChars = 200;
// Calls piece(const GedPiece&) for each piece of text (16-bit or 8-bit characters).
template <typename Char, typename Fn>
void GedText_Split(const Char* text, std::size_t length, Fn&& piece);

// The hook every byte of an export goes through (GedFile_Write by default); tests put a failing
// writer here.
using GedExportWriteFn = void (*)(HFILE file, const void* bytes, std::size_t count);
void GedExport_SetWriter(GedExportWriteFn writer);

// ---- Template definition.
template <typename Char, typename Fn>
void GedText_Split(const Char* text, std::size_t length, Fn&& piece) {
  auto blank = [](Char c) { return c == Char(' '); };
  auto line_end = [](Char c) { return c == Char('\r') || c == Char('\n'); };
  std::size_t pos = 0;
  bool new_line = true;
  while (pos < length) {
    std::size_t end = pos;
    while (end < length && end - pos <= kGedPieceChars && !line_end(text[end])) ++end;
    if (end - pos <= kGedPieceChars) {
      // The line (or its rest) fits: it ends at the line break or the end of the text.
      piece(GedPiece{pos, end - pos, new_line, end == pos});
      if (end >= length) return;
      // CR LF is one line end; any other CR or LF is one on its own.
      pos = end +
            ((text[end] == Char('\r') && end + 1 < length && text[end + 1] == Char('\n')) ? 2 : 1);
      new_line = true;
      continue;
    }
    // Too long: the last point within the room where neither this character nor the next is
    // a blank; without one, the room's last character.
    std::size_t split = pos + kGedPieceChars - 1;
    for (std::size_t p = split;; --p) {
      if (!blank(text[p]) && !blank(text[p + 1])) {
        split = p;
        break;
      }
      if (p == pos) break;
    }
    piece(GedPiece{pos, split + 1 - pos, new_line, false});
    pos = split + 1;
    new_line = false;
  }
}

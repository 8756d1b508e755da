// GEDCOM character sets: one line translated between a GEDCOM file's character set and the
// program's Windows text (code page 1252), in the direction of the run (export: to the file's
// set; import: from it).
//
// Character-set codes (GedContext::charset; stored in the export options):
//   0 ANSEL        the program's tables: accents as combining bytes before their letter
//   1 ANSI         the Windows set itself; control characters handled as below
//   2 IBM PC       the OEM code page (the context's, else the system's)
//   3 Macintosh    Mac OS Roman in its form with the currency sign at 0xDB
//   4              the fifth header value the import knows; read as 1
//   5, 6           read as 2
//   7 UTF-8        written with the header value UTF-8; read with or without a byte-order mark
//   8 UTF-16       read only: the reader turns it into UTF-8, so it translates as 7
// Any other code is treated as 1. The header's CHAR value for code n is string 11760 + n.
//
// Control characters: below 32 they are dropped, except that a CR inside a line becomes a
// blank in every translation but ANSEL and Macintosh (where it is dropped too). A tab is
// dropped everywhere.
//
// Lossy: a character the target cannot hold is dropped, or, on import, becomes its letter
// without accent where Unicode gives one (an accented letter outside the Windows set: "ł"
// becomes "l"); either way the translation reports it through the lossy flag (import problem 27).
#pragma once

#include <cstddef>
#include <cstdint>

struct GedContext;

enum GedCharSet : std::int32_t {
  kGedAnsel = 0,
  kGedAnsi = 1,
  kGedIbmPc = 2,
  kGedMacintosh = 3,
  kGedAscii = 4,
  kGedIbmDos = 5,
  kGedUtf8 = 7,
  kGedUtf16 = 8,
};
constexpr unsigned kGedCharSetTextBase = 11760;
// The character sets the export offers, in the order its list shows them.
constexpr GedCharSet kGedExportCharSets[] = {kGedAnsel, kGedAnsi, kGedIbmPc, kGedMacintosh,
                                             kGedUtf8};

// Translates the NUL-ended line in the context's direction into out (size bytes, NUL
// included; the result is cut to fit) and returns the address of its terminating NUL. *lossy,
// when given, becomes 1 when a character was dropped or folded, and is left alone otherwise.
char* Ged_Translate(const GedContext* context, char* out, std::size_t size, const char* in,
                    int* lossy);
// The ANSEL import rules alone.
char* Ged_AnselToAnsi(const GedContext* context, char* out, std::size_t size, const char* in,
                      int* lossy);
// Copies characters of value 32 and above, turns CR into a blank and drops every other control
// character. Returns the address of the terminating NUL.
char* Ged_CopyPrintable(char* out, std::size_t size, const char* in);

// The character-set code a header's CHAR value names (compared without regard to case with
// texts 11760-11768), or -1 when it names none.
int Ged_CharSetOfText(const char* value);
// The header's CHAR value read on import: sets the context's code and returns true when it names
// a character set. A byte-order mark met by the reader has already decided the code, and the
// header cannot change it: then the answer is true whatever the value. A value that names
// nothing sets ANSEL and answers false.
bool GedImp_CharSet(GedContext* context, const char* value);

// The Windows character a Unicode character becomes on import: itself when the Windows set
// holds it, else its letter without accent where one exists; -1 when it has to be dropped.
// *folded is set when the character was not taken as it is.
int Ged_WindowsOf(std::uint32_t code_point, bool* folded);

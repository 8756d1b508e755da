// GEDCOM import: the driver, which other folders call. The line reader, the cross-reference table,
// the three passes and the record readers beneath it are in ged_import_internal.h.
//
// The import reads the GEDCOM text three times. Pass 1 learns what the file holds before
// anything is written: every record and link goes into the cross-reference table, the tags are
// counted under their parents (for the option and mapping dialogs), the repository texts and the
// labels of the file's own fact definitions are gathered. The table then creates one empty
// record per individual, family and source id, in the sorted order of the ids. Pass 2 reads the
// header (character set, source program), pass 3 every record, each through its record parser.
//
// Problems inside the data never stop the import: each is numbered, counted and written to the
// import log (the GEDCOM file's name with the extension LST, in the family file's folder) with
// its line number. Only a file that is not GEDCOM (129), one without individuals (133), one
// with nothing to import when no window is given (134; with one, a message says so), a file
// that cannot be opened (128), the user's cancel (101) and the wrapper's own failures end it;
// then everything the import wrote to the family file is rolled back.
//
// One import at a time: the tag texts and counters (ged_tags.h) are process-wide.
#pragma once

#include <cstdint>

#include "platform/win/types.h"
#include "wrapper/error.h"

struct FamilyFile;

constexpr ErrorCode kErrGedOpen = 128;             // the GEDCOM file cannot be opened (retryable)
constexpr ErrorCode kErrGedNotGedcom = 129;        // the first line is no level-0 HEAD
constexpr ErrorCode kErrGedNoIndividuals = 133;    // the file defines and names no individual
constexpr ErrorCode kErrGedNothingToImport = 134;  // no record or tag the import takes

// The source program's name the header gives, as the driver hands it back (with its NUL).
constexpr int kGedProgramChars = 31;

// ---- The driver.
// Imports the GEDCOM file at ged_path into file. holder: the family file rolled back when the
// import fails (may be null). owner: the window of the dialogs and messages; without one no
// dialog opens (the stored options are used and every tag is taken). temp_file: not read (the
// program's Append imports into a temporary family file of its own with Ged_ImportRun and merges
// it). program (at least 32 bytes) receives the source program's name, problems the problem
// count, when given.
void Ged_Import(FamilyFile* holder, HWND owner, FamilyFile* file, const char* file_path,
                const char* ged_path, int temp_file, char* program, std::int32_t* problems);
// Imports a GEDCOM text held in memory (NUL-ended) straight into file, with the mapping of set
// 28; record (when given) receives the last marriage made, else the last individual.
std::int32_t Ged_ImportFile(FamilyFile* holder, HWND owner, FamilyFile* file, std::uint32_t* record,
                            const char* file_path, const char* text, int temp_file, char* program,
                            std::int32_t* problems);
// The driver: the problem count, 0 when the input holds nothing to import, -1 when the mapping
// dialog was cancelled. Exactly one of ged_path and text is given.
std::int32_t Ged_ImportRun(FamilyFile* holder, HWND owner, FamilyFile* file, const char* file_path,
                           const char* ged_path, const char* text, int temp_file, char* program,
                           std::uint32_t* record, const char* temp_path);

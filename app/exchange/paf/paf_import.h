// Import of PAF databases in their two forms: the five-file form (INDIV2.DAT, MARR2.DAT,
// NAME2.DAT, NOTES2.DAT, NAMADD2.DAT in one folder) and the later single-file form of typed
// records in 8192-byte blocks. Both are read only.
//
// An import builds into a temporary family file "TEMP.GVX" that the file merge then takes into
// the target (INI [Options] ImportUseTempFile, default on, and a merge route set), or straight
// into the target. Problems inside the data never stop it: each is written to the import log
// (the family file's name with the extension LST) and counted as a first-kind (dates that could
// not be kept) or a second-kind entry (texts shortened, links and values not taken). Every
// number read from a database is checked against its count and every chain is walked with a
// step limit, so a damaged database imports what is sound and logs the rest.
//
// Errors: 453 a database file cannot be opened (retryable), 454 a file too short for a record
// the count or a reference promises, 101 the merge was cancelled; on any error the target is
// rolled back to what it was and the outputs are -1.
#pragma once

#include <cstdint>

#include "platform/win/files.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

struct FamilyFile;

constexpr ErrorCode kErrPafOpen = 453;
constexpr ErrorCode kErrPafShort = 454;

// The five-file form: true when the file name of path is INDIV2.DAT (any case) and the other four
// files lie beside it (names in any case).
bool Paf_IsMultiFile(const char* path);
// The single-file form: the first 1536 bytes can be read and the text at byte 0 up to its NUL
// is exactly "PAF". A short file says so (error 454) and answers false.
bool Paf_IsSingleFile(const char* path);
// The default name of a family file made from a database: its folder followed by that folder's
// own name (…/FAMILY/FAMILY); in a root folder the chosen file's name. out holds kMaxPath.
void Paf_SplitPath(char* out, const char* path);

// holder: the family file rolled back on failure (may be null); owner: the owner of the closing
// message (null: no message); target: the file the data goes into; path: the individuals file of
// a five-file database (rewritten to its folder plus INDIV2.DAT) or the single file;
// family_path: the open family file's path, which names the log; via_temp: the data is being
// appended (the program's Append reads it into a temporary file and merges that), so the
// target's LDS formats are left alone; else they are switched on for the new file.
// first/second (may be null): the two log counters, -1 on failure.
void Paf_ImportMulti(FamilyFile* holder, HWND owner, FamilyFile* target, char* path,
                     const char* family_path, int via_temp, std::int32_t* first,
                     std::int32_t* second);
void Paf_ImportSingle(FamilyFile* holder, HWND owner, FamilyFile* target, const char* path,
                      const char* family_path, int via_temp, std::int32_t* first,
                      std::int32_t* second);

// The importer's fields for the mapping dialog: rows 1 to 14 of the kind table. Next(0) starts
// again at row 1; after row 14 it answers 0 and the next call starts at row 1 again.
int PafKind_Next(int restart);
unsigned PafKind_FieldCode(int kind);
// The kind's label text (the string pack's shared buffer, valid until the next string is
// loaded), empty for a kind outside rows 1 to 14.
const char* PafKind_Label(int kind);

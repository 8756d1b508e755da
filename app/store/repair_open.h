// Two less common roads through a family file's life: the repair open, which [Options]
// OpenDashNine selects for the next open, and the closes that write a file just made by an
// export in an older format.
//
// The repair open asks, in turn:
//   4439  copy the whole compound file into a new one and open the copy? (a damaged storage
//         structure is rebuilt by the copy)
//   4443  for each upgrade step routine of the version table, run it? (the open itself checks
//         no version, banner or reserved word)
//   4444  create the default style sets of the version found? (all style sets are reset first)
//   4446  rebuild the file by copying every individual into a new file?
// A copy or a rebuild takes the old file's place in one rename, so that a failure leaves the
// old file as it was. The new files are made at the file's path with its last character
// replaced by "Z".
#pragma once

#include <string>

struct FamilyFile;

// The rebuild the repair open offers is the record layer's copy of every record, reached
// through Store_Hooks().CopyRec_CopyAllRecords (absent: no rebuild is offered).

// The repair open; null when the user's choice ended without a file (a message says why).
FamilyFile* DB_OpenRepair(const char* path, int* version_out, int style_flag);

// The path of a repair's new file: the path with its last character replaced by "Z".
std::string Repair_NewPath(const char* path);

// Closes a file made by DB_Create for the target version after records were copied into it.
// Versions 30-35 get their format revision (version - 25) and version words; 36 is written as
// it is.
void DB_CloseAsVersion(FamilyFile* file, int version);
// The same for versions 28 and 29 (and below, written as 28): after the streams close,
// GENERAL.DB is written again in that version's size (4700 bytes at 28, 6716 at 29) with format
// revision 3 or 4, the bytes from 3988 (28) or 4962 (29) on cleared, and SOURCE.NDX is removed
// at 28.
void DB_CloseAsOldVersion(FamilyFile* file, int version);

// Database preparation, the load step of the production line: one submitted file (a GEDCOM
// file, an older DOS-format family file, a family file or its backup copy, a compressed backup
// or a set of backup volumes) becomes a checked family file at format level 31 beside it, its
// submission is described in its SubmissionRecord (format and creator, individuals, the
// submitter's contact data from the file's settings, status and warnings) and the submission's
// data file is written.
//
// A damaged file is repaired where the checker can: the repaired copy is kept in "OMNIFIXED/"
// beside the converted file; when individuals had to be left out, the copy and the list of them
// go to "IND_Rem/" and the submission is set aside; a copy that still fails goes to
// "OMNIFAILED/". Every failure becomes a status flag of the record, and the window given learns
// each failing class (message 0x7FFF, the class as wParam) and the final one.
#pragma once

#include <cstdint>

#include "app/production/zkr_error.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_submission.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr UINT kZkrPrepMessage = 0x7FFF;
constexpr int kZkrPrepLevel = 31;        // the format level of a prepared file
constexpr int kZkrPrepOlderVersion = 30;  // a file below this version is an older one

// Texts of the production string pack.
constexpr unsigned kZkrTextFormatSet = 9616;     // a backup set: flags high, low, version, ext
constexpr unsigned kZkrTextFormatFile = 9617;    // a family file or backup copy: the same
constexpr unsigned kZkrTextFormatDos = 9618;     // count 0 high, low, ext
constexpr unsigned kZkrTextFormatGedcom = 9619;  // ext
constexpr unsigned kZkrTextCreatorFile = 9621;   // header words 4 and 6
constexpr unsigned kZkrTextCreatorDos = 9622;    // count 1 high, low
constexpr unsigned kZkrTextGedcomProblems = 9625;

// One preparation's state, handed to its steps.
struct ZkrPrepRun {
  SubmissionRecord* record = nullptr;
  HWND window = nullptr;
  FamilyFile* file = nullptr;  // the open file the steps hand on; every exit closes it
  bool older = false;          // a family file or backup below version 30 was opened
  bool oms = false;            // the file came out of a backup of an "OMS" file
  bool dos_tables = false;     // the DOS import's tables are held
  char converted[kZkrPathSize] = {};
};

// The preparation; the older-file flag. Raises nothing: failures end up in the record's status
// and in the data file. Any argument but source may be null: no data file (the record starts
// for the source name's number and its default data file is written), no stage log, no window
// (the text is the window's number), a private record, no format record.
bool ZkrPrep_Load(const char* source, const char* data_path, const char* log_path,
                  const char* parent, SubmissionRecord* record, const char* ini_path);
// Sends the window message 0x7FFF with the class when there is a window and the class counts
// (every class, or with only_failures those of severity 1 or more).
void ZkrPrep_Notify(HWND window, std::int32_t error_class, bool only_failures);

// The submitter's texts of property set 15 into the record / all twelve emptied; 0 or a class.
ZkrError ZkrPrep_ReadSubmitterSettings(SubmissionRecord* record, FamilyFile* file);
ZkrError ZkrPrep_ClearSubmitterSettings(FamilyFile* file);

// The steps, each 0 or a class (the finish's failure is raised).
ZkrError ZkrPrep_Convert(ZkrPrepRun* run, const char* source);
ZkrError ZkrPrep_ConvertFile(ZkrPrepRun* run, const char* source);
ZkrError ZkrPrep_ConvertVolumes(ZkrPrepRun* run, int first_volume, const char* source);
ZkrError ZkrPrep_CheckFile(ZkrPrepRun* run);
// 1 when the repaired copy passes its check (then it is the run's file), else 0.
int ZkrPrep_RepairFile(ZkrPrepRun* run, const char* check_log);
bool ZkrPrep_Finish(ZkrPrepRun* run, const char* source, const char* ini_path);
// A copy at level 31 of every individual not deleted, at path; raises on failure (the copy
// removed).
void ZkrPrep_WriteLevel31(FamilyFile* file, const char* path);

// The data-entry stage's database file: the day's entered submissions as comma-separated text for
// a desktop database program's text import, one line of 51 quoted fields per submission, ended
// by CR LF. The day's file lies in the converted-files folder (no group folder) under the name of
// text 9018; when it exists the operator chooses to append to it, to move it aside to a backup
// (text 9019, numbers 1 to 99) and start again, or to stop the stage.
//
// Entered records are kept in a movable memory block of consecutive SubmissionRecords that the
// caller owns (null: an empty list) and frees.
//
// The importer reads standard quoted fields: a double quote inside a text is doubled, and a line
// break inside a text (the submission's log in the last field has many) becomes one blank, so
// that every submission stays one line of 51 fields whatever its texts hold.
//
// Every routine runs under its own error frame and returns 0 or a class (default DB_WRITE) with
// the path concerned as the reference.
#pragma once

#include <cstdint>
#include <string>

#include "app/production/zkr_error.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_submission.h"
#include "platform/win/types.h"

constexpr int kZkrDbFieldCount = 51;
constexpr int kZkrDbBackupMax = 99;

constexpr unsigned kZkrTextDbFile = 9018;       // month, day, years since 1900
constexpr unsigned kZkrTextDbBackup = 9019;     // the same and the backup number
constexpr unsigned kZkrTextDbOverwrite = 9522;  // the question before Overwrite
constexpr unsigned kZkrTextDbNoStatus = 9591;   // field 27 when no status text applies

// ZKRDlgDBExists: its controls and answers.
constexpr int kZkrDbAppend = 100;
constexpr int kZkrDbOverwrite = 101;
constexpr int kZkrDbFileText = 102;

// The day's path (kZkrPathSize bytes); when the file exists the operator is asked. Append: the
// path as it is. Overwrite: the file is copied to its first free backup name and deleted. Exit,
// no free backup name, or a failed copy or delete: STACK_EMPTY, which stops the stage.
ZkrError ZkrDb_ChooseFile(char* path, HWND owner);
// Appends a copy of the record to the list (allocated for the first record). A failure frees the
// whole list and clears *list.
ZkrError ZkrDb_AddRecord(HGLOBAL* list, const SubmissionRecord* record);
// Appends one line per record to the file, made when missing, opened exclusively; a null list
// writes nothing. A failed write cuts the file back to the lines written before it.
ZkrError ZkrDb_AppendFile(const char* path, HGLOBAL list);
// The submission's log file (kZkrPathSize bytes): the problems folder, the number text, ".LOG";
// DAT_WRITE for a record without a number (0 or -2).
ZkrError ZkrDb_LogPath(const SubmissionRecord* record, char* path);

// The status texts of field 27 for the flags, in bit order joined by ", "; text 9591 for none.
std::string ZkrDb_StatusTexts(std::uint32_t status);

// The 51 fields of the record's line as they are written, each already quoted; raises on a
// failure (the log of field 51 as ZkrDb_AppendFile says).
std::string ZkrDb_Line(const SubmissionRecord* record);

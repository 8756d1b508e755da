// The guards of the production line's stages and the names they share: the summary lines of the
// load, intake and merge stages, the check of the sequence file against the load marker that a
// load killed half-way leaves behind, the intake and daily-run markers, the submission file name
// ("F", year, month, day and number) and the numbered extensions of a file's later parts.
#pragma once

#include <cstdint>

#include "app/production/zkr_error.h"
#include "app/production/zkr_stage_log.h"
#include "wrapper/date_packed.h"

// Texts of the production string pack.
constexpr unsigned kZkrTextDailyMarker = 9040;   // in the root: the daily run is working
constexpr unsigned kZkrTextSummaryExtension = 9047;
constexpr unsigned kZkrTextLoadMarker = 9063;    // in the root: a disk's load is under way
constexpr unsigned kZkrTextIntakeMarker = 9064;  // in the root: an intake stage is running
constexpr unsigned kZkrTextLoadSummary = 9373;
constexpr unsigned kZkrTextInSummary = 9374;
constexpr unsigned kZkrTextInEntry = 9388;
constexpr unsigned kZkrTextInDiskInfo = 9389;
constexpr unsigned kZkrTextMungeSummary = 9390;

constexpr int kZkrSequenceDigits = 8;  // the number at the start of the sequence file and marker

// Adds the four numbers to the record's counters; LOG_WRITE when the record has no file, else 0.
ZkrError ZkrStageLog_AddCounts(ZkrStageLog* log, std::uint32_t n1, std::uint32_t n2,
                               std::uint32_t n3, std::uint32_t n4);
// A line with the record's start, the present time and its counters, appended to "ZKRLOAD",
// "ZKRIN" (both in the received-trees folder without group) or "ZKRMUNGE" (beside the stage log),
// each followed by text 9047. 0 or a class; a record without a file writes nothing and answers
// LOG_WRITE. The load summary's failure code is not part of its line.
ZkrError ZkrStageLog_LoadSummary(ZkrStageLog* log, int failure);
ZkrError ZkrStageLog_InSummary(ZkrStageLog* log, bool disk_information);
ZkrError ZkrStageLog_MungeSummary(ZkrStageLog* log);

// Before a load: 0 to go on, 1 to stop (after a message). A load marker left by a killed load
// with a gap of one or two numbers offers to move the files of those numbers to the problem
// folder; a file that cannot be moved stays where it is, and so does the marker, so that the
// next load asks again.
int ZkrLoad_CheckSequence();
// Before an intake: 0 to go on, 1 to stop. Creates the intake marker, whose path goes into the
// buffer (kZkrPathSize bytes); an existing one is asked about and kept.
int ZkrIn_CheckRunning(char* marker_path);

// "F" + YYMMDD + NNNN (11 characters, number 1 and up) or the short form of 8 characters whose
// last one is a digit (number 0). Two-digit years below 70 count from 2000, the others from 1900,
// as the production line's date texts read them. Either out argument may be null.
bool Zkr_ParseSubmissionName(const char* name, std::uint16_t* number, PackedDate* date);
// The extension of part n of a file: part 1 keeps the extension, part n the first character of
// the extension after its dots and n in two digits (".GVX" part 2: ".G02"). output holds at
// least 8 bytes; returns it.
char* Zkr_NumberedExt(const char* extension, int part, char* output);


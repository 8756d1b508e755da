// The all-stages run (ZKRALL): one submitted file taken through loading, intake, the munge,
// packing and the contents summary in a private work folder, its outcome written as the records
// of OUT.INI in the output folder. These are the run's parameters, its result records, the KPX
// copies and the work folder's clean-up.
#pragma once

#include <cstdint>
#include <string>

#include "app/production/zkr_error.h"
#include "app/production/zkr_run_log.h"

struct SubmissionRecord;

// Lines of a left-over file written into the run log before the file is deleted.
constexpr int kZkrAllHeadLines = 30;
constexpr unsigned kZkrTextAllVersion = 9512;

// The whole run of one submitted file: parameters, load, intake, munge, packing, contents
// summary and KPX step in the work folder TEMP/ of the output folder, which is emptied before
// and after. Every failure ends the guarded steps with its class, recorded in [ERROR] (0 when
// none) and in the run log; files already written to the output folder stay. Answers the class
// that ended the run (0 also when the user cancelled the question for the input file).
ZkrError ZkrAll_Process();

// The run's parameters from the split command line (INFILE, OUTDIR, LOG; keys without regard to
// case): opens the run log, asks for the input file in the open-file dialog when INFILE names
// no existing file, takes the input file's folder when OUTDIR is empty, makes the output folder
// end in '/' and exist, and points OUT.INI at it (an empty file when none exists). False when the
// user cancelled the dialog: the run ends with exit code 0.
bool ZkrAll_GetParameters(ZkrIniFile* ini, ZkrRunLog* log, std::string* input,
                          std::string* outdir);

// [SubInfo] from the submission record; [ContInfo] from the first record of the contents record
// file (a failure to read it is raised); [ERROR] for the class that ended the run.
void ZkrAll_WriteSubInfo(const SubmissionRecord& record, ZkrIniFile* ini);
void ZkrAll_WriteContInfo(const char* contents_path, ZkrIniFile* ini);
void ZkrAll_WriteError(std::int32_t error_class, ZkrIniFile* ini);

// The KPX step: the run's index records read (a missing file is no error), and the pre-merge
// file and the finished tree copied to pre/1.gvx and post/1.gvx of the work folder.
void ZkrAll_ExtractKpx(const char* premerge_path, const char* tree50_path, const char* work);

// Empties the work folder (ending in '/') and removes it: the known files and folders of a run
// by name; any other file has its head written to the run log before it goes.
void ZkrAll_CleanTemp(const char* work);
// "The following information was pulled from the file:", then at most the given number of its
// lines, each a log line.
void ZkrAll_LogFileHead(const char* path, int lines);
// Copies, overwriting; with create_empty an empty target is made when the copy left none.
ZkrError ZkrAll_CopyFile(const char* source, const char* target, bool create_empty);

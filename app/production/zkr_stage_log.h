// The stage log: a text file to which every production stage appends one line per event. Each
// line opens with a common head (the kind of event, the log's name, the date the log was started,
// the current time and a code), and every line also reaches the run log of the all-stages driver,
// so that a stage log without a file still shows there.
//
// A log file is opened exclusively, written and closed for every line: it stays readable while a
// stage runs, survives a crash up to its last line, and a second writer at the same moment fails
// with a file class instead of mixing lines. The log routines never raise: a failure comes back
// as a class (LOG_WRITE for a missing log or a bad kind, a file class for a failed file
// operation) with the log's path as the reference.
#pragma once

#include <cstdint>
#include <ctime>

#include "app/production/zkr_error.h"

constexpr int kZkrLogPathSize = 256;
constexpr int kZkrLogNameSize = 512;
constexpr int kZkrLogLineSize = 2048;

struct ZkrStageLog {
  char path[kZkrLogPathSize];  // empty: the log has no file
  char name[kZkrLogNameSize];  // shown in line heads
  std::int64_t start;          // when the log was opened (seconds since 1970); its date is shown
  std::uint32_t count1, count2, count3, count4;  // a stage's totals for its summary
};

// Line kinds.
constexpr int kZkrLogStart = 0;
constexpr int kZkrLogEnd = 1;
constexpr int kZkrLogNote = 2;
constexpr int kZkrLogCounts = 3;
constexpr int kZkrLogError = 10;
constexpr int kZkrLogDate = 11;
constexpr int kZkrLogSource = 12;
constexpr int kZkrLogMark = 13;
constexpr int kZkrLogSystem = 14;

// The process-wide record the stage driver opens and clears.
ZkrStageLog* ZkrStageLog_Global();

// Empties the path, keeps the name (cut to 511 characters) and the present time as the start;
// the record has a file only after ZkrStageLog_SetPath. Returns 0.
int ZkrStageLog_Open(ZkrStageLog* log, const char* name);
void ZkrStageLog_Clear(ZkrStageLog* log);
ZkrStageLog* ZkrLog_Self(ZkrStageLog* log);
// A path that does not fit is refused (false) and the record keeps none, so that no line goes to
// a file of another name.
bool ZkrStageLog_SetPath(ZkrStageLog* log, const char* path);

// Appends the line and CR LF to the file, creating it when it does not exist; 0 or a class.
ZkrError ZkrStageLog_Append(const char* path, const char* line);
// A line of kinds 0 to 11 and 13 (null record: an empty one); codes -1 and -2 show as 0.
ZkrError ZkrStageLog_Write(ZkrStageLog* log, int kind, long code);
// For kind 3 the line shows the code and the three numbers; any other kind is ZkrStageLog_Write.
ZkrError ZkrStageLog_WriteCounts(ZkrStageLog* log, int kind, long code, unsigned long n2,
                                 unsigned long n3, unsigned long n4);
// A kind-10 line with the class's message. LOG_WRITE is never written (0 at once); a log without
// a file writes nothing anywhere and answers LOG_WRITE.
ZkrError ZkrStageLog_Error(ZkrStageLog* log, std::int32_t error_class, long code);
// A kind-12 line naming a place in the source; a log without a file answers LOG_WRITE.
ZkrError ZkrStageLog_SourceError(ZkrStageLog* log, const char* source_file, int line,
                                 const char* log_name);
// Kind-14 lines in the process-wide log: the last system error (errno) and its message, or an
// exception code.
void ZkrLog_DosError(const char* source_file, int line);
void ZkrLog_WinError(const char* source_file, int line);
void ZkrLog_Exception(const char* source_file, int line, unsigned long code);

// The head of a line into `line` (kZkrLogLineSize bytes); the position after it, where the body
// goes, or -1 for a kind without a head.
int ZkrStageLog_LineHead(char* line, const char* name, std::int64_t start, int kind, long code);
// Copies a text of the production string pack into the line.
char* ZkrStageLog_LineText(char* line, unsigned text_id);

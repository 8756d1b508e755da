// The all-stages driver's two process-wide files: the run log, a text file to which every step
// adds a time-stamped line, and the OUT.INI writer of the result records; and the MESSAGE,
// ASSERT and check routines that report through them.
//
// The run log swallows every file failure (a line that cannot be written is lost), and opens,
// appends and closes the file for each line, so that another program can read it between lines.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/production/zkr_error.h"
#include "wrapper/date_packed.h"

struct ZkrRunLog {
  std::string path;  // empty: nothing is logged
  std::string line;
};

struct ZkrIniFile {
  std::string path;
};

// The process-wide objects; the run log writes "ENDING LOG" when the process ends.
ZkrRunLog* ZkrRunLog_Global();
ZkrIniFile* ZkrIniFile_Global();

// Sets the path; a path that is not empty gets its file created when missing and "STARTING LOG".
void ZkrRunLog_Open(ZkrRunLog* log, const char* path);
// One line: "%.15s.%3hu - " (month, day and time of day, milliseconds), then the format with its
// one text argument. The file must exist; nothing is created here.
void ZkrRunLog_Print(ZkrRunLog* log, const char* format, const char* argument);
// "ENDING LOG" (when there is a path), then the log is empty.
void ZkrRunLog_Close(ZkrRunLog* log);

// Sets the path; an empty file is created when none exists (an existing one stays unchanged).
void ZkrIniFile_SetPath(ZkrIniFile* ini, const char* path);
// Null text: the key is removed.
void ZkrIniFile_WriteString(ZkrIniFile* ini, const char* section, const char* key,
                            const char* text);
void ZkrIniFile_WriteInt(ZkrIniFile* ini, const char* section, const char* key, long number);
// "%d/%d/%d": month, day and year.
void ZkrIniFile_WriteDate(ZkrIniFile* ini, const char* section, const char* key, PackedDate date);
// "%d-%d".
void ZkrIniFile_WriteRange(ZkrIniFile* ini, const char* section, const char* key, long first,
                           long second);

// Raises the result when its severity is at least 1.
void ZkrAll_Check(std::int32_t result);
// The MESSAGE routine: the text as one run-log line.
void ZkrAll_Message(const char* text);
// The ASSERT routine: [ASSERT] MESSAGE in OUT.INI, "ASSERT (text)" in the run log, and the
// process ends with exit code 0 (the caller of the run reads the assertion from OUT.INI).
[[noreturn]] void ZkrAll_Assert(const char* text);

// Lines of a file read through a 512-byte buffer.
struct ZkrTextReader {
  int fd = -1;
  char buffer[513];
  int at = -1;  // position in the buffer; -1: at the end
  int filled = 0;
};
bool ZkrTextReader_Open(ZkrTextReader* reader, const char* path);
bool ZkrTextReader_AtEnd(const ZkrTextReader* reader);
// Copies up to size - 1 characters before the delimiter (which is stepped over) into buffer.
void ZkrTextReader_ReadLine(ZkrTextReader* reader, char* buffer, int size, char delimiter);
void ZkrTextReader_Close(ZkrTextReader* reader);

// An index record file's individuals: birth and death year codes, region code and family flags.
struct ZkrIndexValue {
  std::uint8_t birth, death, region;
  std::uint16_t flags;
};
struct ZkrIndexMap {
  char text[256];
  std::map<std::uint32_t, ZkrIndexValue> values;
};
constexpr int kZkrIndexRecordSize = 136;
// A new map of the file's whole 136-byte records (a later record of a key replaces it); null when
// the file cannot be opened.
ZkrIndexMap* ZkrIndexMap_Load(const char* path);
void ZkrIndexMap_Free(ZkrIndexMap** map);
// The key's four values in upper-case hexadecimal separated by the character 31 (a missing key
// is added with zeros), in the map's text buffer.
const char* ZkrIndexMap_Text(ZkrIndexMap* map, std::uint32_t key);

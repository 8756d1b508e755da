/*
 * Appends time-stamped lines to a text log, writes result values as INI keys, reads text through a
 * small buffer and loads fixed-size binary records into a map. One run log and one INI writer,
 * each built on first use, serve the whole process, and the message and assert routines report
 * through them. ZkrRunLog_Open must come first, because ZkrRunLog_Print returns at once while the
 * path is empty; ZkrIniFile_SetPath likewise gives the INI writer its file. The text reader and
 * the index map share no state with the two writers.
 */
#include "app/production/zkr_run_log.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/win/ini_file.h"

namespace {

// The process's run log: its last line, "ENDING LOG", is written when the process ends.
struct ZkrProcessRunLog {
  ZkrRunLog log;
  ~ZkrProcessRunLog() { ZkrRunLog_Close(&log); }
};

// Built at the first call and destroyed by a normal process end, std::exit included; an end
// through abort or _exit writes no closing line.
ZkrProcessRunLog& run_log_object() {
  static ZkrProcessRunLog object;
  return object;
}

bool run_log_exists(const char* path) { return access(path, F_OK) == 0; }

void run_log_create(const char* path) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
}

// The next 512 bytes once the buffer is used up; at the end of the file the reader is at its end.
void reader_refill_if_used(ZkrTextReader* reader) {
  // At the end of the file at is -1 and filled is 0, so -1 < 0 returns here and the file is not
  // read again. ZkrTextReader_Open sets both to 0, and as 0 < 0 is false, its call reads the first
  // bytes.
  if (reader->at < reader->filled || reader->fd < 0) return;
  const ssize_t n = read(reader->fd, reader->buffer, 512);
  reader->filled = n > 0 ? static_cast<int>(n) : 0;
  reader->buffer[reader->filled] = '\0';
  reader->at = reader->filled > 0 ? 0 : -1;
}

}  // namespace

ZkrRunLog* ZkrRunLog_Global() { return &run_log_object().log; }

ZkrIniFile* ZkrIniFile_Global() {
  static ZkrIniFile ini;
  return &ini;
}

void ZkrRunLog_Open(ZkrRunLog* log, const char* path) {
  log->path = path != nullptr ? path : "";
  if (log->path.empty()) return;
  if (!run_log_exists(log->path.c_str())) run_log_create(log->path.c_str());
  ZkrRunLog_Print(log, "STARTING LOG", nullptr);
}

void ZkrRunLog_Print(ZkrRunLog* log, const char* format, const char* argument) {
  if (log->path.empty()) return;
  const int fd = open(log->path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (lseek(fd, 0, SEEK_END) < 0) {
    close(fd);
    return;
  }
  timeval now{};
  gettimeofday(&now, nullptr);
  const std::time_t seconds = now.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  char calendar[32];
  // The calendar text's 15 characters after its weekday: "Jun  3 21:49:08".
  std::strftime(calendar, sizeof calendar, "%b %e %H:%M:%S", &local);
  char stamp[40];
  // The milliseconds are padded with spaces, not zeros: 7,000 microseconds give 7, printed after
  // the point as two spaces and a 7.
  std::snprintf(stamp, sizeof stamp, "%.15s.%3hu - ", calendar,
                static_cast<unsigned short>(now.tv_usec / 1000));
  // The message: one text argument at most, into a buffer that grows to the format's length and
  // the argument's.
  const std::size_t room =
      std::strlen(format) + (argument != nullptr ? std::strlen(argument) : 0) + 3000;
  // The argument must not point into log->line, because this assignment overwrites the old text
  // before snprintf reads the argument.
  log->line.assign(room, '\0');
  const int n = std::snprintf(log->line.data(), room, format, argument != nullptr ? argument : "");
  log->line.resize(n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), room - 1));
  const std::string text = stamp + log->line + "\r\n";
  // The run log loses a line it cannot write; the stage goes on.
  const ssize_t written = write(fd, text.data(), text.size());
  static_cast<void>(written);
  close(fd);
}

// Clearing the path keeps the destructor at the process's end from writing a second closing line
// after an explicit close.
void ZkrRunLog_Close(ZkrRunLog* log) {
  if (!log->path.empty()) ZkrRunLog_Print(log, "ENDING LOG", nullptr);
  log->path.clear();
  log->line.clear();
}

void ZkrIniFile_SetPath(ZkrIniFile* ini, const char* path) {
  ini->path = path != nullptr ? path : "";
  if (!ini->path.empty() && !run_log_exists(ini->path.c_str())) run_log_create(ini->path.c_str());
}

void ZkrIniFile_WriteString(ZkrIniFile* ini, const char* section, const char* key,
                            const char* text) {
  WritePrivateProfileString(section, key, text, ini->path.c_str());
}

void ZkrIniFile_WriteInt(ZkrIniFile* ini, const char* section, const char* key, long number) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", number);
  ZkrIniFile_WriteString(ini, section, key, text);
}

void ZkrIniFile_WriteDate(ZkrIniFile* ini, const char* section, const char* key, PackedDate date) {
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d/%d", DateGetMonth(date), DateGetDay(date),
                DateGetYear(date));
  ZkrIniFile_WriteString(ini, section, key, text);
}

void ZkrIniFile_WriteRange(ZkrIniFile* ini, const char* section, const char* key, long first,
                           long second) {
  char text[48];
  std::snprintf(text, sizeof text, "%ld-%ld", first, second);
  ZkrIniFile_WriteString(ini, section, key, text);
}

void ZkrAll_Check(std::int32_t result) {
  if (Zkr_ErrorSeverity(result) >= 1) Zkr_Error(static_cast<ZkrError>(result), __FILE__, __LINE__);
}

// The text is passed as the argument of a fixed format, so percent signs in it are printed as they
// stand.
void ZkrAll_Message(const char* text) { ZkrRunLog_Print(ZkrRunLog_Global(), "%s", text); }

// std::exit does not unwind the stack, so destructors of the callers' local objects do not run.
void ZkrAll_Assert(const char* text) {
  ZkrIniFile_WriteString(ZkrIniFile_Global(), "ASSERT", "MESSAGE", text);
  ZkrRunLog_Print(ZkrRunLog_Global(), "ASSERT (%s)", text);
  std::exit(0);  // the run log's "ENDING LOG" comes with the process's end
}

bool ZkrTextReader_Open(ZkrTextReader* reader, const char* path) {
  reader->fd = open(path, O_RDONLY | O_CLOEXEC);
  reader->at = 0;
  reader->filled = 0;
  if (reader->fd < 0) {
    reader->at = -1;
    return false;
  }
  reader_refill_if_used(reader);
  return true;
}

bool ZkrTextReader_AtEnd(const ZkrTextReader* reader) {
  return reader->at < 0 || reader->at >= reader->filled;
}

// A line longer than size - 1 comes out in pieces: with size 4, "abcde" is returned as "abc" and
// then "de". The refill after each character leaves the position on an unread character or at -1,
// so a line may run across two buffers.
void ZkrTextReader_ReadLine(ZkrTextReader* reader, char* buffer, int size, char delimiter) {
  if (size <= 0) return;
  int copied = 0;
  while (copied < size - 1 && !ZkrTextReader_AtEnd(reader) &&
         reader->buffer[reader->at] != delimiter) {
    buffer[copied++] = reader->buffer[reader->at++];
    reader_refill_if_used(reader);
  }
  if (size > 1 && !ZkrTextReader_AtEnd(reader) && reader->buffer[reader->at] == delimiter) {
    ++reader->at;
    reader_refill_if_used(reader);
  }
  buffer[copied] = '\0';
}

void ZkrTextReader_Close(ZkrTextReader* reader) {
  if (reader->fd >= 0) close(reader->fd);
  reader->fd = -1;
  reader->at = -1;
}

ZkrIndexMap* ZkrIndexMap_Load(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto* map = new ZkrIndexMap{};
  std::uint8_t record[kZkrIndexRecordSize];
  // A record cut short at the end of the file is no record.
  while (read(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
    // The low byte comes first: 01 02 00 00 gives 0x201, or 513. The last byte is widened before
    // its shift, because 128 or more shifted by 24 does not fit a signed int.
    const std::uint32_t key =
        record[4] | record[5] << 8 | record[6] << 16 | static_cast<std::uint32_t>(record[7]) << 24;
    map->values[key] = ZkrIndexValue{record[122], record[123], record[124],
                                     static_cast<std::uint16_t>(record[125] | record[126] << 8)};
  }
  close(fd);
  return map;
}

void ZkrIndexMap_Free(ZkrIndexMap** map) {
  delete *map;
  *map = nullptr;
}

// The values 26, 0, 5 and 256 give 1A, 0, 5 and 100. The next call on the same map overwrites the
// text, so use or copy it before then.
const char* ZkrIndexMap_Text(ZkrIndexMap* map, std::uint32_t key) {
  const ZkrIndexValue& v = map->values[key];
  std::snprintf(map->text, sizeof map->text, "%lX%c%lX%c%lX%c%lX",
                static_cast<unsigned long>(v.birth), 31, static_cast<unsigned long>(v.death), 31,
                static_cast<unsigned long>(v.region), 31, static_cast<unsigned long>(v.flags));
  return map->text;
}

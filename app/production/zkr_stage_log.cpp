/*
 * Builds one-line stage records and sends them to a log's own file and to the run log. A line is
 * made in two steps: ZkrStageLog_LineHead writes the head and answers its length, then the body is
 * added from that offset, both out of texts loaded by id. The writing routines work inside
 * Zkr_Run, so a failure raised with Zkr_Error comes back as their result. ZkrStageLog_Open sets
 * the name and start time shown in the heads and empties the path, so ZkrStageLog_SetPath has to
 * follow it. The DOS, Windows and exception reporters write to the process-wide log and drop
 * failures of its file.
 */
#include "app/production/zkr_stage_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/production/zkr_files.h"
#include "app/production/zkr_run_log.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_text.h"

namespace {

// Texts 9378, 9380 to 9385 and 9392 are copied into the line as they stand. The others in this
// list serve as printf formats, so a literal percent sign must be doubled in those only.
constexpr unsigned kZkrTextHead = 9375;
constexpr unsigned kZkrTextStartBody = 9376;
constexpr unsigned kZkrTextEndBody = 9377;
constexpr unsigned kZkrTextNoteBody = 9378;
constexpr unsigned kZkrTextCountsBody = 9379;
constexpr unsigned kZkrTextStepBody = 9380;  // kinds 4 to 9: 9380 to 9385
constexpr unsigned kZkrTextDateBody = 9386;
constexpr unsigned kZkrTextSourceBody = 9387;
constexpr unsigned kZkrTextMarkBody = 9392;
constexpr unsigned kZkrTextSystemBody = 9394;
constexpr unsigned kZkrTextErrnoDetail = 9395;
constexpr unsigned kZkrTextSystemDetail = 9396;
constexpr unsigned kZkrTextExceptionDetail = 9397;

// While its path is empty, the lines of log_system_line reach the run log only.
ZkrStageLog zkr_process_log = {};
ZkrStageLog zkr_empty_log = {};  // the record of every routine given none

// The kind's text id: kinds 0 to 12 are texts 9360 to 9372, 13 is 9391 and 14 is 9393.
unsigned log_kind_text(int kind) {
  if (kind >= 0 && kind <= kZkrLogSource) return 9360 + static_cast<unsigned>(kind);
  if (kind == kZkrLogMark) return 9391;
  if (kind == kZkrLogSystem) return 9393;
  return 0;
}

// localtime_r fills a structure of our own, so ZkrStageLog_LineHead can hold the current and the
// start time together; the shared result of localtime would let the second overwrite the first.
std::tm log_local(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

char* log_today(char* out) {
  const std::tm now = log_local(std::time(nullptr));
  return Zkr_DateText(&now, out);
}

// Appends a formatted body after the head, within the line.
template <typename... Args>
void log_body(char* line, int at, unsigned format_id, Args... args) {
  // The format is known only at run time, so the compiler cannot check the arguments: their order
  // and types must match the loaded text at every call.
  char format[kZkrStringSize];
  Zkr_LoadString(format_id, format, sizeof format);
  std::snprintf(line + at, static_cast<std::size_t>(kZkrLogLineSize - at), format, args...);
}

// The line goes to the log's file when it has one, and to the run log in any case.
void log_emit(const ZkrStageLog* log, const char* line) {
  // A failed append is raised here, so log_emit must be called from inside a Zkr_Run, as its
  // callers do.
  if (log->path[0] != '\0') ZkrAll_Check(ZkrStageLog_Append(log->path, line));
  ZkrAll_Message(line);
}

// Kind-10 and kind-12 lines: a log without a file has nowhere to put them.
ZkrError log_error_line(ZkrStageLog* log, int kind, long code,
                        void (*fill)(char* line, int at, const void* data), const void* data) {
  if (log == nullptr) log = &zkr_empty_log;
  return Zkr_Run(kZkrLogWrite, log->path, [&] {
    if (log->path[0] == '\0') Zkr_Error(kZkrLogWrite, __FILE__, __LINE__);
    char line[kZkrLogLineSize];
    const int at = ZkrStageLog_LineHead(line, log->name, log->start, kind, code);
    if (at < 0) Zkr_Error(kZkrLogWrite, __FILE__, __LINE__);
    // fill is a plain function pointer, so its lambdas can capture nothing and get their values
    // through data. It runs before this routine returns, which lets callers pass the address of a
    // local structure.
    fill(line, at, data);
    log_emit(log, line);
  });
}

// Kind-14 lines of the process-wide log; their own failures are dropped.
void log_system_line(const char* source_file, int source_line, const char* detail) {
  char line[kZkrLogLineSize];
  const int at =
      ZkrStageLog_LineHead(line, zkr_process_log.name, zkr_process_log.start, kZkrLogSystem, 0);
  if (at < 0) return;
  log_body(line, at, kZkrTextSystemBody, source_file, source_line, detail);
  // The append is called directly and its result dropped, where log_emit would raise it: the
  // reporters that come here return nothing and have no Zkr_Run around them.
  if (zkr_process_log.path[0] != '\0') ZkrStageLog_Append(zkr_process_log.path, line);
  ZkrAll_Message(line);
}

}  // namespace

ZkrStageLog* ZkrStageLog_Global() { return &zkr_process_log; }

// Calling this after ZkrStageLog_SetPath loses the path. A name too long for its field is cut, and
// null becomes an empty name.
int ZkrStageLog_Open(ZkrStageLog* log, const char* name) {
  log->path[0] = '\0';
  std::snprintf(log->name, sizeof log->name, "%s", name != nullptr ? name : "");
  log->start = static_cast<std::int64_t>(std::time(nullptr));
  return 0;
}

void ZkrStageLog_Clear(ZkrStageLog* log) { *log = ZkrStageLog{}; }

ZkrStageLog* ZkrLog_Self(ZkrStageLog* log) { return log; }

bool ZkrStageLog_SetPath(ZkrStageLog* log, const char* path) {
  // A path that does not fit is refused, not cut, since a shortened path would name another file.
  // The old path is dropped too, and ZkrStageLog_Write then reaches the run log only.
  if (path == nullptr || std::strlen(path) >= sizeof log->path) {
    log->path[0] = '\0';
    return false;
  }
  std::snprintf(log->path, sizeof log->path, "%s", path);
  return true;
}

ZkrError ZkrStageLog_Append(const char* path, const char* line) {
  // Kept outside the lambda so that the close after Zkr_Run still finds the descriptor when a step
  // fails midway; closing also releases the lock. The lambda sets it back to -1 after its own
  // close, so that it is not closed twice.
  int fd = -1;
  const ZkrError result = Zkr_Run(kZkrLogWrite, path, [&] {
    fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // One writer at a time: a second one fails instead of mixing its line into this one.
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
      Zkr_Error(Zkr_DosErrorClass(kZkrLogWrite), __FILE__, __LINE__);
    }
    // The end is sought only once the lock is held; sought earlier, it could be out of date and
    // this line would overwrite another writer's.
    if (lseek(fd, 0, SEEK_END) < 0) Zkr_Error(Zkr_DosErrorClass(kZkrLogWrite), __FILE__, __LINE__);
    std::string text = line;
    text += "\r\n";
    const ssize_t written = write(fd, text.data(), text.size());
    if (written != static_cast<ssize_t>(text.size())) {
      if (written >= 0) errno = ENOSPC;  // a short write is a full disk
      Zkr_Error(Zkr_DosErrorClass(kZkrLogWrite), __FILE__, __LINE__);
    }
    const int closed = close(fd);
    fd = -1;
    if (closed != 0) Zkr_Error(Zkr_DosErrorClass(kZkrLogWrite), __FILE__, __LINE__);
  });
  if (fd >= 0) close(fd);
  return result;
}

ZkrError ZkrStageLog_Write(ZkrStageLog* log, int kind, long code) {
  if (log == nullptr) log = &zkr_empty_log;
  if (code == -1 || code == -2) code = 0;
  return Zkr_Run(kZkrLogWrite, log->path, [&] {
    char line[kZkrLogLineSize];
    const int at = ZkrStageLog_LineHead(line, log->name, log->start, kind, code);
    if (at < 0) Zkr_Error(kZkrLogWrite, __FILE__, __LINE__);
    char date[kZkrShortTextSize];
    switch (kind) {
      case kZkrLogStart:
        log_body(line, at, kZkrTextStartBody, log->name, log_today(date));
        break;
      case kZkrLogEnd:
        log_body(line, at, kZkrTextEndBody, log->name, log_today(date));
        break;
      case kZkrLogNote:
        Zkr_LoadString(kZkrTextNoteBody, line + at, kZkrLogLineSize - at);
        break;
      case kZkrLogCounts:
        // The zeros are long because ZkrStageLog_WriteCounts fills the same format with long
        // values, and variadic arguments are not converted to fit.
        log_body(line, at, kZkrTextCountsBody, code, 0L, 0L, 0L);
        break;
      case kZkrLogError: {
        // ZkrStageLog_Error builds and emits a complete line of its own, so this case returns
        // instead of breaking to log_emit, which would add a second one. Its failure is raised
        // again to become the result here.
        const ZkrError result = ZkrStageLog_Error(log, kZkrNone, code);
        ZkrAll_Check(result);
        return;
      }
      case kZkrLogDate:
        log_body(line, at, kZkrTextDateBody, log_today(date));
        break;
      case kZkrLogMark:
        Zkr_LoadString(kZkrTextMarkBody, line + at, kZkrLogLineSize - at);
        break;
      default:
        if (kind >= 4 && kind <= 9) {
          Zkr_LoadString(kZkrTextStepBody + static_cast<unsigned>(kind - 4), line + at,
                         kZkrLogLineSize - at);
          break;
        }
        Zkr_Error(kZkrLogWrite, __FILE__, __LINE__);  // source lines have their own routine
    }
    log_emit(log, line);
  });
}

// For other kinds the three extra counts are ignored. A counts line keeps a code of -1 or -2,
// which ZkrStageLog_Write would turn into 0.
ZkrError ZkrStageLog_WriteCounts(ZkrStageLog* log, int kind, long code, unsigned long n2,
                                 unsigned long n3, unsigned long n4) {
  if (kind != kZkrLogCounts) return ZkrStageLog_Write(log, kind, code);
  if (log == nullptr) log = &zkr_empty_log;
  return Zkr_Run(kZkrLogWrite, log->path, [&] {
    char line[kZkrLogLineSize];
    const int at = ZkrStageLog_LineHead(line, log->name, log->start, kind, code);
    log_body(line, at, kZkrTextCountsBody, code, static_cast<long>(n2), static_cast<long>(n3),
             static_cast<long>(n4));
    log_emit(log, line);
  });
}

ZkrError ZkrStageLog_Error(ZkrStageLog* log, std::int32_t error_class, long code) {
  // A failing log must not report its own failure into itself.
  if (error_class == kZkrLogWrite) return kZkrNone;
  struct Data {
    std::int32_t error_class;
  } data{error_class};
  return log_error_line(
      log, kZkrLogError, code,
      [](char* line, int at, const void* p) {
        char text[kZkrTextSize];
        Zkr_ErrorText(static_cast<const Data*>(p)->error_class, text);
        std::snprintf(line + at, static_cast<std::size_t>(kZkrLogLineSize - at), "%s", text);
      },
      &data);
}

ZkrError ZkrStageLog_SourceError(ZkrStageLog* log, const char* source_file, int source_line,
                                 const char* log_name) {
  struct Data {
    const char* file;
    int line;
    const char* name;
  } data{source_file, source_line, log_name};
  return log_error_line(
      log, kZkrLogSource, 0,
      [](char* line, int at, const void* p) {
        const Data* d = static_cast<const Data*>(p);
        log_body(line, at, kZkrTextSourceBody, d->file, d->line, d->name);
      },
      &data);
}

void ZkrLog_DosError(const char* source_file, int line) {
  char detail[kZkrStringSize];
  char format[kZkrStringSize];
  Zkr_LoadString(kZkrTextErrnoDetail, format, sizeof format);
  std::snprintf(detail, sizeof detail, format, errno, -1, -1, -1);
  log_system_line(source_file, line, detail);
}

void ZkrLog_WinError(const char* source_file, int line) {
  // Copied first, so that the number and its text describe the same failure whatever the calls
  // below do to errno.
  const int number = errno;
  char detail[kZkrStringSize];
  char format[kZkrStringSize];
  Zkr_LoadString(kZkrTextSystemDetail, format, sizeof format);
  std::snprintf(detail, sizeof detail, format, std::strerror(number), number);
  log_system_line(source_file, line, detail);
}

void ZkrLog_Exception(const char* source_file, int line, unsigned long code) {
  char detail[kZkrStringSize];
  char format[kZkrStringSize];
  Zkr_LoadString(kZkrTextExceptionDetail, format, sizeof format);
  std::snprintf(detail, sizeof detail, format, code);
  log_system_line(source_file, line, detail);
}

// The date is that of the log's start but the time is the current one: a log opened on June 3 at
// 23:50 still shows June 3 on a line written at 00:10. The buffer must hold kZkrLogLineSize
// characters. An unknown kind leaves the line empty and answers -1, which callers must not use as
// an offset.
int ZkrStageLog_LineHead(char* line, const char* name, std::int64_t start, int kind, long code) {
  line[0] = '\0';
  const unsigned kind_text = log_kind_text(kind);
  if (kind_text == 0) return -1;
  const std::tm now = log_local(std::time(nullptr));
  const std::tm started = log_local(start);
  char time_text[kZkrShortTextSize];
  char date_text[kZkrShortTextSize];
  Zkr_TimeText(&now, time_text);
  Zkr_DateText(&started, date_text);
  char kind_name[kZkrStringSize];
  Zkr_LoadString(kind_text, kind_name, sizeof kind_name);
  char format[kZkrStringSize];
  Zkr_LoadString(kZkrTextHead, format, sizeof format);
  const int n = std::snprintf(line, kZkrLogLineSize, format, kind_name, name != nullptr ? name : "",
                              date_text, time_text, code);
  // snprintf answers the full length even when it cuts the text. Capping it at kZkrLogLineSize - 1
  // leaves the body one byte, enough for the terminator, instead of a negative room.
  return n < 0 ? 0 : (n >= kZkrLogLineSize ? kZkrLogLineSize - 1 : n);
}

// The buffer must hold kZkrStringSize characters; it is returned so that the call can stand as an
// argument.
char* ZkrStageLog_LineText(char* line, unsigned text_id) {
  Zkr_LoadString(text_id, line, kZkrStringSize);
  return line;
}

/*
 * Creates and extends a volume's run log, shows it at the end, and lets a long run notice Cancel
 * without freezing its dialog. Each problem line opens the log anew and closes it through the
 * descriptor holder, so no handle stays open between calls. ZkrStage_CreateLog has to come first,
 * because ZkrStage_AppendProblem opens without the create flag. Creation raises its failure to the
 * caller, while an append catches its own and empties the caller's path buffer, which is how later
 * appends learn to do nothing.
 */
#include "app/production/stage/zkr_stage_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/production/zkr_files.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_text.h"
#include "app/textviewer/text_viewer.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"

ZkrOpenDescriptor::~ZkrOpenDescriptor() {
  if (fd >= 0) ::close(fd);
}

std::string ZkrStage_Stem(std::int32_t number) {
  char text[kZkrShortTextSize];
  return Zkr_ErrorNumberText(number, text);
}

void ZkrStage_CopyText(char* out, std::size_t size, const std::string& text) {
  // The terminator needs a byte too, so a text exactly as long as the buffer is already refused: a
  // buffer of 10 takes at most 9 characters.
  if (text.size() >= size) Zkr_Error(kZkrDirCreate, __FILE__, __LINE__);
  std::snprintf(out, size, "%s", text.c_str());
}

std::string ZkrStage_WithSeparator(std::string folder) {
  // Either slash counts as a separator, and an empty folder is left alone because a lone "/" would
  // name the root.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

void ZkrStage_CreateLog(const char* path) {
  ZkrOpenDescriptor log;
  log.fd = Zkr_OpenRetry(path, kZkrOpenWrite | kZkrOpenExclusive, kZkrRetryPause);
  // Only a missing file leads to creation; any other failure of the first open, such as denied
  // access, goes straight to the error below.
  if (log.fd < 0 && errno == ENOENT) {
    log.fd = Zkr_OpenRetry(path, kZkrOpenCreate | kZkrOpenExclusive, kZkrRetryPause);
  }
  if (log.fd < 0) {
    Zkr_SetErrorText(kZkrLogWrite, path);
    Zkr_Error(Zkr_DosErrorClass(kZkrLogWrite), __FILE__, __LINE__);
  }
}

void ZkrStage_AppendProblem(char* log_path, std::int32_t number, std::int32_t error_class,
                            bool notice) {
  // This comes before the test of the path, so the class gets its reference even after logging has
  // stopped.
  if (Zkr_ErrorReference(error_class) == nullptr) {
    Zkr_SetErrorText(error_class, ZkrStage_Stem(number).c_str());
  }
  if (log_path[0] == '\0') return;
  const ZkrError failed = Zkr_Run(kZkrLogWrite, log_path, [&] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[kZkrShortTextSize], time[kZkrShortTextSize], message[kZkrTextSize];
    Zkr_DateText(&local, date);
    Zkr_TimeText(&local, time);
    Zkr_ErrorText(error_class, message);
    unsigned label = kZkrTextLabelNotice;
    if (!notice) {
      label = Zkr_ErrorSeverity(error_class) < 4 ? kZkrTextLabelError : kZkrTextLabelFatal;
    }
    const std::string label_text = Zkr_String(label);
    const std::string number_text = ZkrStage_Stem(number);
    const std::string format = Zkr_String(kZkrTextProblemLine);
    char line[kZkrTextSize * 3];
    // Two bytes are held back so that a line cut at the limit still has room for the CR LF added
    // next.
    std::snprintf(line, sizeof line - 2, format.c_str(), number_text.c_str(), date, time,
                  label_text.c_str(), message);
    std::strcat(line, "\r\n");
    ZkrOpenDescriptor log;
    log.fd = Zkr_OpenRetry(log_path, kZkrOpenWrite | kZkrOpenExclusive, kZkrRetryPause);
    if (log.fd < 0) Zkr_Error(Zkr_DosErrorClass(kZkrLogWrite), __FILE__, __LINE__);
    const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(line));
    // The seek puts the line behind those already there, and a partial write counts as a failure
    // just as an error does.
    if (::lseek(log.fd, 0, SEEK_END) < 0 ||
        Zkr_WriteRetry(log.fd, line, length, kZkrRetryPause) != static_cast<long>(length)) {
      Zkr_Error(Zkr_DosErrorClass(kZkrLogWrite), __FILE__, __LINE__);
    }
  });
  // Logging stops at its first failure; the run goes on.
  if (failed != kZkrNone) log_path[0] = '\0';
}

void ZkrStage_ShowLog(HWND owner, const char* path, const char* caption) {
  // The log opens in the program's own text viewer, the path handed over whole.
  const std::int64_t size = Zkr_FileSize(path);
  if (size <= kZkrRunLogShowMax && TextFile_Load(owner, path, path, 0, 0) == kTextViewerOk) {
    return;
  }
  char too_big[kZkrTextSize * 2];
  std::snprintf(too_big, sizeof too_big, Zkr_String(kZkrTextLogTooBig), path);
  MessageBox(owner, too_big, caption, MB_OK | MB_ICONEXCLAMATION);
}

void ZkrStage_Elapsed(std::uint32_t milliseconds, int* hours, int* tenths) {
  // The sum is made in 64 bits because adding 999 near the top of the 32-bit range would wrap to
  // almost nothing. For example, 5,400,000 ms are 5400 seconds and 90 minutes, which gives 1 hour
  // and 5 tenths.
  const std::uint64_t seconds = (std::uint64_t{milliseconds} + 999) / 1000;
  const std::uint64_t minutes = (seconds + 30) / 60;
  *hours = static_cast<int>(minutes / 60);
  // A rest of 57 to 59 minutes rounds to 10 tenths; the cap makes it 9 instead of carrying into
  // the hours.
  const std::uint64_t rest = ((minutes % 60) * 10 + 30) / 60;
  *tenths = static_cast<int>(rest < 9 ? rest : 9);
}

bool ZkrStage_AskCancel(HWND dialog, const char* caption) {
  const std::string question = Zkr_String(kZkrTextAskCancel);
  return MessageBox(dialog, question.c_str(), caption, MB_YESNO | MB_ICONEXCLAMATION) != IDNO;
}

bool ZkrStage_PollCancel(HWND dialog, const std::int32_t* cancel) {
  if (*cancel != 0) return true;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A message the dialog has handled must not be dispatched a second time.
    if (dialog != nullptr && IsDialogMessage(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // The flag is read again because a handler run by the loop above may have set it.
  return *cancel != 0;
}

// What the stages that run in a dialog share: the volume's run log (created at the start, a
// problem line appended for each problem, shown to the operator at the end), the elapsed time in
// hours and tenths, and Cancel, asked and polled between items.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/production/zkr_error.h"
#include "app/production/zkr_strings.h"
#include "platform/win/types.h"

// The run log is shown only up to this size.
constexpr std::int64_t kZkrRunLogShowMax = 16384;

// Texts of the production string pack the stages share.
constexpr unsigned kZkrTextWorkExtension = 9045;  // a family file while a stage works on it
constexpr unsigned kZkrTextLogTooBig = 9785;
constexpr unsigned kZkrTextAskCancel = 9792;
constexpr unsigned kZkrTextProblemLine = 9816;
constexpr unsigned kZkrTextLabelError = 9821;
constexpr unsigned kZkrTextLabelNotice = 9822;
constexpr unsigned kZkrTextLabelFatal = 9823;

// A file descriptor closed on every way out.
struct ZkrOpenDescriptor {
  int fd = -1;
  ZkrOpenDescriptor() = default;
  ZkrOpenDescriptor(const ZkrOpenDescriptor&) = delete;
  ZkrOpenDescriptor& operator=(const ZkrOpenDescriptor&) = delete;
  ~ZkrOpenDescriptor();
};

// The submission's stem (text 9054 with the number).
std::string ZkrStage_Stem(std::int32_t number);
// A text of the production string pack formatted with the arguments.
template <typename... Args>
std::string ZkrStage_Format(unsigned id, Args... args) {
  char text[kZkrTextSize * 2];
  std::snprintf(text, sizeof text, Zkr_String(id), args...);
  return text;
}
// The text into a fixed buffer of the stage's records; a text that does not fit raises DIR_CREATE
// (the buffers hold paths), never a cut one.
void ZkrStage_CopyText(char* out, std::size_t size, const std::string& text);
// A folder with its trailing separator (an empty one stays empty).
std::string ZkrStage_WithSeparator(std::string folder);

// Creates the log when it is missing (an existing one keeps its lines); a failure raises the
// class of the file error (default LOG_WRITE) with the path.
void ZkrStage_CreateLog(const char* path);
// Appends the problem line of the class for the submission: text 9816 with the stem, the date,
// the time, the label (9822 for a notice, else 9821 below severity 4 and 9823 at 4) and the
// class's message, then CR LF. The class takes the stem as its reference when it has none. A
// line that cannot be written empties the path, so that no further line is tried in the run.
void ZkrStage_AppendProblem(char* log_path, std::int32_t number, std::int32_t error_class,
                            bool notice);
// Shows the log in the program's text viewer; a log larger than 16 KB, or one the viewer cannot
// show, gets text 9785 with its path instead.
void ZkrStage_ShowLog(HWND owner, const char* path, const char* caption);

// Milliseconds as hours and tenths of an hour: whole seconds rounded up, minutes to the nearest,
// tenths of the hour's rest to the nearest, at most 9.
void ZkrStage_Elapsed(std::uint32_t milliseconds, int* hours, int* tenths);

// Text 9792 asked with Yes and No: true unless the operator answered No.
bool ZkrStage_AskCancel(HWND dialog, const char* caption);
// Hands the waiting messages on (the dialog's own through its dialog handling), then answers
// whether Cancel has been pressed.
bool ZkrStage_PollCancel(HWND dialog, const std::int32_t* cancel);

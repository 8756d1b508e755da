// What every famtool command shares: the failure that ends a command with status 2 and its
// message, the error frame that turns the program's numbered errors into that failure without
// showing a message box, and the checks of the files a command is handed.
#pragma once

#include <cstdint>
#include <string>

#include "wrapper/error.h"

namespace famtool {

constexpr int kExitClean = 0;
constexpr int kExitFindings = 1;
constexpr int kExitError = 2;

// A command that cannot go on: its message for stderr.
struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& message);

// The error frame's filter: keeps the first numbered error raised inside the frame (data points
// at an ErrorCode) and answers that it is not to be retried; the box it would have shown is
// never shown.
int KeepFirstError(ErrorCode* code, int* retryable, std::intptr_t data);

// The program's text of a numbered error, with its number: "text (error N)".
std::string ErrorMessage(ErrorCode code);

// Runs work inside an error frame and answers the first numbered error raised in it, even one
// that a lower step reported and cleared (0: none). The error is cleared afterwards.
template <typename Work>
ErrorCode FirstErrorOf(Work&& work) {
  ErrorCode first = 0;
  ErrorFrame frame(KeepFirstError, reinterpret_cast<std::intptr_t>(&first));
  const ErrorCode code = frame.Run(work);
  if (code == 0 && first == 0) return 0;
  ErrorClear();
  return first != 0 ? first : code;
}

// Runs work inside the command's frame: a numbered error that ends it becomes a Failure naming
// the file.
template <typename Work>
void Guarded(const std::string& path, Work&& work) {
  ErrorCode first = 0;
  ErrorFrame frame(KeepFirstError, reinterpret_cast<std::intptr_t>(&first));
  const ErrorCode code = frame.Run(work);
  if (code == 0) return;
  ErrorClear();
  const ErrorCode shown = first != 0 ? first : code;
  Fail(path + ": " + ErrorMessage(shown));
}

bool Exists(const std::string& path);
// A regular file that can be opened for reading, else a Failure.
void RequireReadableFile(const std::string& path);
// famtool never replaces a file: a Failure when something is at path.
void RefuseExisting(const std::string& path);

}  // namespace famtool

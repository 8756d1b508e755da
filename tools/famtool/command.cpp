/*
 * Turns numbered errors and unsuitable paths into one thrown Failure: the path checks call Fail
 * directly, while the frames in the header collect a code through KeepFirstError and word it with
 * ErrorMessage.
 */
#include "tools/famtool/command.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/win/code_page.h"

namespace famtool {

void Fail(const std::string& message) { throw Failure{message}; }

int KeepFirstError(ErrorCode* code, int* retryable, std::intptr_t data) {
  ErrorCode* first = reinterpret_cast<ErrorCode*>(data);
  // Zero means nothing is kept yet: if 5 is raised and then 9, 5 stays.
  if (first != nullptr && *first == 0) *first = *code;
  *retryable = 0;
  return 0;
}

std::string ErrorMessage(ErrorCode code) {
  const char* text = Error_Text(code);
  std::string message = ansi_to_utf8(text != nullptr ? text : "");
  if (message.empty()) message = "the operation failed";
  return message + " (error " + std::to_string(code) + ")";
}

bool Exists(const std::string& path) {
  std::error_code error;
  // Links are not followed, so a dangling link counts as existing, and so does a path whose status
  // cannot be read.
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

void RequireReadableFile(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // Links are followed here, so a dangling one ends as "no such file".
  if (status.type() == std::filesystem::file_type::not_found) Fail(path + ": no such file");
  if (status.type() != std::filesystem::file_type::regular) Fail(path + ": not a file");
  std::ifstream probe(path, std::ios::binary);
  if (!probe) Fail(path + ": cannot be read");
}

void RefuseExisting(const std::string& path) {
  if (Exists(path)) Fail(path + ": already exists; famtool never replaces a file");
}

}  // namespace famtool

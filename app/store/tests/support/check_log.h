// A checker context whose findings go to a log file, and the findings read back from it: one
// (code, text) pair a line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/store/check_context.h"

using CheckLogLines = std::vector<std::pair<std::uint32_t, std::string>>;

CheckLogLines ReadCheckLog(const std::string& path);

// A checker of `file` logging to `path` (made anew, and removed with the checker), in repair mode
// or not.
class LoggingChecker {
 public:
  LoggingChecker(FamilyFile* file, const std::string& path, int repair);
  ~LoggingChecker();
  CheckContext* context() { return &context_; }
  // Closes the log and answers what it holds.
  CheckLogLines Finish();

 private:
  std::string path_;
  CheckContext context_;
  bool open_ = false;
};

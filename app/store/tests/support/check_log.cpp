#include "app/store/tests/support/check_log.h"

#include <cstdio>
#include <fstream>

#include "wrapper/files.h"

CheckLogLines ReadCheckLog(const std::string& path) {
  CheckLogLines lines;
  std::ifstream in(path);
  std::string line;
  // Each line: the finding's number, its code and its text, separated by tabs.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t number_end = line.find('\t');
    const std::size_t code_end = line.find('\t', number_end + 1);
    lines.emplace_back(
        std::uint32_t(std::stoul(line.substr(number_end + 1, code_end - number_end - 1))),
        line.substr(code_end + 1));
  }
  return lines;
}

LoggingChecker::LoggingChecker(FamilyFile* file, const std::string& path, int repair)
    : path_(path) {
  std::remove(path_.c_str());
  Check_InitState(&context_, nullptr, file);
  context_.to_list = 0;
  context_.to_log = 1;
  context_.repair = std::uint32_t(repair);
  FileOpenInfo info{};
  context_.log_file = File_Open(path_.c_str(), &info, kFileCreate | kFileWrite);
  open_ = true;
}

LoggingChecker::~LoggingChecker() {
  if (open_) Finish();
  // The log is read through Finish; it goes with the checker, however the test ended.
  std::remove(path_.c_str());
}

CheckLogLines LoggingChecker::Finish() {
  if (open_) {
    _lclose(context_.log_file);
    Check_ReleaseState(&context_);
    open_ = false;
  }
  return ReadCheckLog(path_);
}

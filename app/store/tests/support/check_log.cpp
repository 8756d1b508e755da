#include "app/store/tests/support/check_log.h"

#include <fstream>

std::vector<std::pair<std::uint32_t, std::string>> ReadCheckLog(const std::string& path) {
  std::vector<std::pair<std::uint32_t, std::string>> lines;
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

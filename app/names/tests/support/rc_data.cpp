/*
 * Extracts the data of one RCDATA block from the text of a .rc file by joining its string
 * literals; anything outside quotes is skipped.
 */
#include "rc_data.h"

#include <fstream>

namespace {

// Appends the bytes of the string literals of one line ("" stands for a quote; \r \n \t \0 \\).
void AppendLiterals(const std::string& line, std::string& out) {
  std::size_t i = 0;
  while ((i = line.find('"', i)) != std::string::npos) {
    for (++i; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') {
        // Two quotes in a row stand for one and do not end the literal.
        if (i + 1 < line.size() && line[i + 1] == '"') {
          out += '"';
          ++i;
          continue;
        }
        ++i;
        break;
      }
      if (c == '\\' && i + 1 < line.size()) {
        char e = line[++i];
        out += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e == '0' ? '\0' : e;
        continue;
      }
      out += c;
    }
  }
}

}  // namespace

std::string ReadRcData(const std::string& path, int id) {
  std::ifstream in(path);
  std::string line, data;
  std::string head = std::to_string(id) + " RCDATA";
  bool inside = false, found = false;
  while (std::getline(in, line)) {
    if (!inside) {
      // The match must be at the start of the line, so id 12 does not pick up "112 RCDATA".
      if (line.rfind(head, 0) == 0) found = inside = true;
      continue;
    }
    if (line == "BEGIN") continue;
    if (line == "END") break;
    std::size_t comment = line.find("//");
    // A // is cut off only when no quote comes before it, so one inside a literal stays data.
    if (comment != std::string::npos && line.find('"') > comment) line.erase(comment);
    AppendLiterals(line, data);
  }
  return found ? data : std::string();
}

/*
 * Cuts a text into lines and each line into fields by moving a position through a string view, so
 * the pieces point into the caller's text and stay valid only as long as it does. The FieldReader
 * calls share one position and must follow the order of the columns, with Comma between two
 * fields. The free functions serve the tables built from such rows: a bounded copy, and the line
 * count and prime that give the slot count.
 */
#include "app/names/text_rows.h"

#include <algorithm>
#include <cstring>

namespace names {

bool LineReader::Next(std::string_view* line) {
  if (pos_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', pos_);
  // An unterminated last line moves the position to the text size, which ends the walk: "a\r\nb"
  // gives "a" and position 3, then "b" and position 4.
  std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
  if (end == std::string_view::npos) end = text_.size();
  std::string_view l = text_.substr(pos_, end - pos_);
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  pos_ = next;
  *line = l;
  return true;
}

void FieldReader::SkipBlanks() {
  while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
}

bool FieldReader::AtEnd() {
  SkipBlanks();
  return pos_ >= line_.size();
}

std::string_view FieldReader::Text() {
  SkipBlanks();
  if (pos_ < line_.size() && line_[pos_] == '"') {
    // A quote cannot be escaped inside a quoted field, and without a closing quote the field runs
    // to the line end.
    std::size_t close = line_.find('"', pos_ + 1);
    std::size_t end = close == std::string_view::npos ? line_.size() : close;
    std::string_view field = line_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = close == std::string_view::npos ? line_.size() : close + 1;
    return field;
  }
  std::size_t end = line_.find(',', pos_);
  if (end == std::string_view::npos) end = line_.size();
  std::string_view field = line_.substr(pos_, end - pos_);
  // Stops on the comma itself; calling Text again without Comma gives an empty field.
  pos_ = end;
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  return field;
}

bool FieldReader::Comma() {
  SkipBlanks();
  if (pos_ >= line_.size() || line_[pos_] != ',') return false;
  ++pos_;
  return true;
}

bool FieldReader::Number(std::uint32_t* value) {
  SkipBlanks();
  std::uint32_t v = 0;
  std::size_t start = pos_;
  if (pos_ + 1 < line_.size() && line_[pos_] == '0' && (line_[pos_ + 1] | 0x20) == 'x') {
    pos_ += 2;
    start = pos_;
    for (; pos_ < line_.size(); ++pos_) {
      char c = line_[pos_];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        digit = (c | 0x20) - 'a' + 10;
      } else {
        break;
      }
      v = v * 16 + static_cast<std::uint32_t>(digit);
    }
  } else {
    for (; pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9'; ++pos_) {
      v = v * 10 + static_cast<std::uint32_t>(line_[pos_] - '0');
    }
  }
  // A lone 0x also ends here, as start was moved behind the prefix. Larger values wrap modulo
  // 2^32.
  if (pos_ == start) return false;
  *value = v;
  return true;
}

void CopyField(char* field, std::size_t size, std::string_view text) {
  // The size must be at least 1, or size - 1 wraps around.
  std::size_t n = std::min(text.size(), size - 1);
  if (n > 0) std::memcpy(field, text.data(), n);
  field[n] = 0;
}

std::size_t CountLineFeeds(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::uint32_t PrimeAtLeast(std::uint32_t n) {
  if (n <= 2) return 2;
  if (n % 2 == 0) ++n;
  for (;; n += 2) {
    bool prime = true;
    // Odd divisors are enough because n is odd here: 24 becomes 25 (5 * 5), then 27 (3 * 9), and
    // 29 is returned.
    for (std::uint32_t d = 3; d * d <= n; d += 2) {
      if (n % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return n;
  }
}

}  // namespace names

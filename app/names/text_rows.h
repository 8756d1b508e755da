// Reading the comma-separated row texts of the built-in name data (titles, place words): a field
// in double quotes or up to the next comma, numbers in decimal or with a 0x prefix, blanks and
// tabs around fields skipped. Internal to app/names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace names {

// Walks the lines of a text; a line ends at LF (a CR before it is dropped) or at the end.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool Next(std::string_view* line);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Reads the fields of one line.
class FieldReader {
 public:
  explicit FieldReader(std::string_view line) : line_(line) {}
  // Whether only blanks and tabs remain.
  bool AtEnd();
  // A field: quoted, or running up to the next comma or the line end, without surrounding blanks.
  std::string_view Text();
  // Skips a comma (with blanks around it); false when the next character is not one.
  bool Comma();
  // A decimal or 0x-prefixed hexadecimal number; false when there is none.
  bool Number(std::uint32_t* value);

 private:
  void SkipBlanks();
  std::string_view line_;
  std::size_t pos_ = 0;
};

// Copies text into a field of size bytes, cut to size - 1 characters, NUL-terminated.
void CopyField(char* field, std::size_t size, std::string_view text);

// The number of line feeds in a text (the row tables are sized by it).
std::size_t CountLineFeeds(std::string_view text);

// The smallest prime not below n: the row tables have a prime number of slots.
std::uint32_t PrimeAtLeast(std::uint32_t n);

// The slot after `slot` on a probe chain: the chain from the hash slot h runs h + 1, h + 4,
// h + 9, ... (adding 1, 3, 5, ... at steps 1, 2, 3, ...), modulo the slot count.
inline std::uint32_t ProbeNext(std::uint32_t slot, std::uint32_t step, std::uint32_t slots) {
  return static_cast<std::uint32_t>((slot + 2ull * step - 1) % slots);
}

}  // namespace names

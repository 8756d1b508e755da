// The positional formatter: printf-style conversions in which a conversion may carry its 1-based
// argument number right after its letter ("%s2 and %s1"), so that a translated text can use its
// arguments in another order.
//
// A conversion is "%", flag and width characters ("#", "-", ".", digits), an optional "l", one
// of c d i u x X s, then an optional argument number. The k-th conversion without a number uses
// argument k. A text conversion whose first character after "%" is not a digit copies its text
// whole ("%-10s" does not pad; "%10s" does). Numbers are 32-bit, as the formats expect.
// A "%" that begins no such conversion ("%%", a trailing "%") makes the whole call use the plain
// formatter: conversions in argument order, "%%" for "%", no argument numbers.
//
// Formats come from translatable texts, so nothing in them is trusted: output is bounded, a
// conversion whose argument number names no argument given, or whose argument is of the wrong
// kind (a number for %s, a text for %d), is printed as it stands, and widths are capped.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string>

// One argument: a number or a text (borrowed for the call).
class OsArg {
 public:
  template <std::integral T>
  OsArg(T number) : text_(nullptr), number_(static_cast<long long>(number)), is_text_(false) {}
  OsArg(const char* text) : text_(text), number_(0), is_text_(true) {}
  OsArg(const std::string& text) : text_(text.c_str()), number_(0), is_text_(true) {}

  bool is_text() const { return is_text_; }
  const char* text() const { return text_; }
  long long number() const { return number_; }

 private:
  const char* text_;
  long long number_;
  bool is_text_;
};

// Formats into buffer (size characters, NUL included; always terminated when size > 0) and
// returns the number of characters written including the NUL. Longer results are cut.
int ovsprintf(char* buffer, std::size_t size, const char* format, std::span<const OsArg> args);
// The whole result.
std::string ovsprintf_string(const char* format, std::span<const OsArg> args);

template <typename... Args>
int osprintf(char* buffer, std::size_t size, const char* format, const Args&... args) {
  const std::array<OsArg, sizeof...(Args)> list{OsArg(args)...};
  return ovsprintf(buffer, size, format, list);
}

template <typename... Args>
std::string osprintf_string(const char* format, const Args&... args) {
  const std::array<OsArg, sizeof...(Args)> list{OsArg(args)...};
  return ovsprintf_string(format, list);
}

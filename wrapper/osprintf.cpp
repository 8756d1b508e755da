#include "wrapper/osprintf.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Widths and precisions beyond this come from a broken format, not from a layout.
constexpr long kMaxWidth = 1024;

bool is_letter(char c) { return std::strchr("cdiuxXs", c) != nullptr && c != 0; }

// One conversion as read from the format.
struct Spec {
  std::string flags;  // of "-#0 "
  long width = -1;
  long precision = -1;
  char letter = 0;
};

long read_number(const char*& p) {
  long n = 0;
  while (*p >= '0' && *p <= '9') {
    n = std::min<long>(n * 10 + (*p - '0'), 1000000);
    ++p;
  }
  return n;
}

// Formats one argument by a conversion; false when the argument is of the wrong kind.
bool format_one(const Spec& spec, const OsArg& arg, std::string* out) {
  std::string pattern = "%" + spec.flags;
  if (spec.width >= 0) pattern += std::to_string(std::min(spec.width, kMaxWidth));
  if (spec.precision >= 0) pattern += "." + std::to_string(std::min(spec.precision, kMaxWidth));
  char piece[2 * kMaxWidth + 64];
  int n = 0;
  if (spec.letter == 's') {
    if (!arg.is_text()) return false;
    pattern += 's';
    n = std::snprintf(piece, sizeof piece, pattern.c_str(), arg.text() ? arg.text() : "(null)");
    if (n >= static_cast<int>(sizeof piece)) {
      // A long text: the width cannot matter, only the precision may cut it.
      std::string text = arg.text() ? arg.text() : "(null)";
      if (spec.precision >= 0 && text.size() > std::size_t(spec.precision)) {
        text.resize(spec.precision);
      }
      *out += text;
      return true;
    }
  } else {
    if (arg.is_text()) return false;
    const auto bits = static_cast<std::uint32_t>(static_cast<unsigned long long>(arg.number()));
    if (spec.letter == 'c') {
      pattern += 'c';
      n = std::snprintf(piece, sizeof piece, pattern.c_str(), static_cast<unsigned char>(bits));
    } else if (spec.letter == 'd' || spec.letter == 'i') {
      pattern += 'd';
      n = std::snprintf(piece, sizeof piece, pattern.c_str(), static_cast<std::int32_t>(bits));
    } else {
      pattern += spec.letter;
      n = std::snprintf(piece, sizeof piece, pattern.c_str(), static_cast<unsigned>(bits));
    }
  }
  if (n < 0) return false;
  out->append(piece, std::min<std::size_t>(n, sizeof piece - 1));
  return true;
}

// The plain formatter: conversions take the arguments in order; "%%" is "%"; what is no valid
// conversion, or has no fitting argument, is printed as it stands.
std::string format_plain(const char* format, std::span<const OsArg> args) {
  std::string out;
  std::size_t next = 0;
  for (const char* p = format; *p != 0;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    const char* start = p++;
    Spec spec;
    while (*p != 0 && std::strchr("-#0 ", *p) != nullptr) spec.flags += *p++;
    if (*p >= '0' && *p <= '9') spec.width = read_number(p);
    if (*p == '.') {
      ++p;
      spec.precision = read_number(p);
    }
    if (*p == 'l' || *p == 'h') ++p;
    spec.letter = *p;
    if (!is_letter(spec.letter)) {
      out.append(start, p - start);  // the bad conversion as it stands; its next character
      continue;                      // is read as text
    }
    ++p;
    if (next >= args.size() || !format_one(spec, args[next], &out)) {
      out.append(start, p - start);
    }
    ++next;
  }
  return out;
}

// A conversion of the numbered form, as found by the first pass.
struct Numbered {
  const char* start;
  const char* end;  // after the argument number
  bool digit_first;
  bool usable;  // flags, width and precision in the order the formatter reads them
  Spec spec;
  long number;  // -1: none
};

// Reads the conversion at p (at its "%"); false when it is not of the numbered form.
bool read_numbered(const char* p, Numbered* c) {
  c->start = p++;
  c->digit_first = *p >= '0' && *p <= '9';
  const char* head = p;
  while (*p != 0 && std::strchr("#-.0123456789", *p) != nullptr) ++p;
  const char* head_end = p;
  if (*p == 'l') ++p;
  if (!is_letter(*p)) return false;
  c->spec.letter = *p++;
  c->number = (*p >= '0' && *p <= '9') ? read_number(p) : -1;
  c->end = p;
  // Split the head into flags, width and precision.
  const char* h = head;
  while (h < head_end && (*h == '-' || *h == '#' || *h == '0')) c->spec.flags += *h++;
  if (h < head_end && *h >= '0' && *h <= '9') c->spec.width = read_number(h);
  if (h < head_end && *h == '.') {
    ++h;
    c->spec.precision = read_number(h);
  }
  c->usable = h == head_end;
  return true;
}

}  // namespace

std::string ovsprintf_string(const char* format, std::span<const OsArg> args) {
  if (format == nullptr) return "";
  std::string out;
  long k = 0;
  for (const char* p = format; *p != 0;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    Numbered c;
    if (!read_numbered(p, &c)) return format_plain(format, args);
    ++k;
    p = c.end;
    const long n = c.number >= 0 ? c.number : k;
    const bool named = n >= 1 && std::size_t(n) <= args.size();
    if (!named || !c.usable) {
      out.append(c.start, c.end - c.start);
      continue;
    }
    const OsArg& arg = args[n - 1];
    if (c.spec.letter == 's' && !c.digit_first && arg.is_text()) {
      out += arg.text() ? arg.text() : "(null)";
    } else if (!format_one(c.spec, arg, &out)) {
      out.append(c.start, c.end - c.start);
    }
  }
  return out;
}

int ovsprintf(char* buffer, std::size_t size, const char* format, std::span<const OsArg> args) {
  if (buffer == nullptr || size == 0) return 0;
  const std::string text = ovsprintf_string(format, args);
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n + 1);
}

#include "app/kithseek/ks_delta.h"

#include <cstring>

namespace {

char delta_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char delta_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

ErrorCode KsDelta_Apply(char* new_name, const char* previous, const std::uint8_t* delta,
                        std::uint32_t count) {
  // The previous name is one this decoder built, but its bound is kept all the same.
  const std::uint32_t previous_length = static_cast<std::uint32_t>(strnlen(previous, kKsNameMax));
  std::uint32_t from = 0;                     // read position in the previous name
  std::uint32_t at = 0;                       // read position in the delta
  std::uint32_t built = 0;                    // write position in the new name
  ErrorCode result = kErrKsConnectionBroken;  // unless the delta's end is reached
  while (at < count) {
    const std::uint8_t op = delta[at] & 3;
    const std::uint32_t n = delta[at] >> 2;
    ++at;
    if (op == kKsDeltaSkip) {
      if (from + n > previous_length) break;
      from += n;
      continue;
    }
    if (built + n > kKsNameMax) break;
    if (op == kKsDeltaLiteral) {
      if (at + n > count) break;
      std::memcpy(new_name + built, delta + at, n);
      at += n;
      built += n;
      continue;
    }
    if (from + n > previous_length) break;
    std::memcpy(new_name + built, previous + from, n);
    from += n;
    built += n;
    if (op == kKsDeltaCopyEnd) {
      result = 0;
      break;
    }
  }
  new_name[built] = '\0';
  return result;
}

std::int32_t KsDelta_Complete(const std::uint8_t* bytes, std::uint32_t count, HugeBuf* delta) {
  std::uint32_t at = 0;
  std::uint32_t length = 0;
  while (at < count && length == 0) {
    const std::uint8_t op = bytes[at] & 3;
    const std::uint32_t n = bytes[at] >> 2;
    if (op == kKsDeltaLiteral) {
      if (count - at - 1 < n) break;  // cut inside the literal run: wait for the rest
      at += 1 + n;
    } else {
      ++at;
      if (op == kKsDeltaCopyEnd) length = at;
    }
    if (length == 0 && at >= kKsDeltaMax) length = at;
  }
  if (length == 0) return -1;
  HugeBuf_Clear(delta);
  HugeBuf_Append(delta, bytes, length);
  return static_cast<std::int32_t>(length);
}

void KsName_Capitalize(char* dest, const char* name) {
  std::size_t i = 0;
  for (; name[i] != '\0'; ++i) dest[i] = i == 0 ? delta_upper(name[i]) : delta_lower(name[i]);
  dest[i] = '\0';
}

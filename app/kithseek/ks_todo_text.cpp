#include "app/kithseek/ks_todo_text.h"

#include <cstring>
#include <string_view>

namespace {

constexpr char kElse[] = "%else";
constexpr char kEnd[] = "%end";
constexpr std::uint32_t kElseLength = 5;
constexpr std::uint32_t kEndLength = 4;

// The text of the buffer up to its terminator (or its end, when it has none).
std::string_view rc_text_of(const HugeBuf* buffer) {
  const std::uint32_t length = HugeBuf_Length(buffer);
  if (length == 0) return {};
  const char* p = reinterpret_cast<const char*>(HugeBuf_Ptr(buffer, 0));
  const void* nul = std::memchr(p, 0, length);
  return {p, nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : length};
}

}  // namespace

void Text_ResolveConditional(HugeBuf* buffer, const char* placeholder, const char* value) {
  const std::string_view key(placeholder);
  if (key.empty()) return;
  const auto value_length = static_cast<std::uint32_t>(std::strlen(value));
  // Each round goes on after the value it inserted, so a value that holds the placeholder is not
  // taken for another occurrence (searching from the start again would never end).
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = rc_text_of(buffer).find(key, from);
    if (at == std::string_view::npos) return;
    const auto pos = static_cast<std::uint32_t>(at);
    HugeBuf_Delete(buffer, pos, static_cast<std::uint32_t>(key.size()));
    if (value_length != 0) HugeBuf_Insert(buffer, pos, value_length, value);
    const std::uint32_t p = pos + value_length;
    from = p;
    const std::string_view text = rc_text_of(buffer);
    if (text.size() < p + kElseLength || std::memcmp(text.data() + p, kElse, kElseLength) != 0) {
      continue;
    }
    HugeBuf_Delete(buffer, p, kElseLength);
    const std::size_t end = rc_text_of(buffer).find(kEnd, p);
    if (end == std::string_view::npos) continue;
    const auto end_at = static_cast<std::uint32_t>(end);
    if (value_length != 0) {
      HugeBuf_Delete(buffer, p, end_at + kEndLength - p);
    } else {
      HugeBuf_Delete(buffer, end_at, kEndLength);
    }
  }
}

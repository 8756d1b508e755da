// Lookup of a text by id: a binary search of the generated, sorted ids. The library holds no
// state beyond the shared buffer of RelTextString_Load.
#include "reltext/reltext.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "reltext/reltext_table.h"

namespace {

constexpr int kLoadBufferSize = 256;
char g_load_buffer[kLoadBufferSize];

std::string_view TextOf(std::uint16_t id) {
  const std::uint16_t* end = reltext::kTextIds + reltext::kTextCount;
  const std::uint16_t* at = std::lower_bound(reltext::kTextIds, end, id);
  if (at == end || *at != id) return {};
  const auto i = static_cast<std::size_t>(at - reltext::kTextIds);
  return std::string_view(reltext::kTextChars + reltext::kTextStarts[i],
                          reltext::kTextStarts[i + 1] - reltext::kTextStarts[i]);
}

}  // namespace

int RelTextString(std::uint32_t id, char* buffer, std::int32_t size) {
  const std::uint32_t room = static_cast<std::uint32_t>(size) & 0xFFFF;
  if (buffer == nullptr || room == 0) return 0;
  const std::string_view text = TextOf(static_cast<std::uint16_t>(id));
  const std::size_t copied = std::min<std::size_t>(text.size(), room - 1);
  // An absent id's empty view has no data to copy from.
  if (copied > 0) std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return static_cast<int>(copied);
}

const char* RelTextString_Load(std::uint32_t id) {
  RelTextString(id, g_load_buffer, kLoadBufferSize);
  return g_load_buffer;
}

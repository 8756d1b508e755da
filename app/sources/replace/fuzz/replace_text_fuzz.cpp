// The matcher and the splice over random texts, patterns, replacements, options and limits: a
// replace-all never writes past the buffer's limit and gives what the plain reference gives.
// Input: options, limit, pattern length, replacement length, then the three texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/sources/replace/srch_rpl.h"
#include "app/sources/replace/tests/support/replace_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int options = data[0] & 3;
  const std::size_t limit = 1 + data[1];
  const std::size_t pattern_length = 1 + data[2] % kSrchRplTextMost;
  const std::size_t replacement_length = data[3] % (kSrchRplTextMost + 1);
  data += 4;
  size -= 4;
  if (size < pattern_length + replacement_length) return 0;
  // Texts end at their first zero byte, as 8-bit texts do.
  const auto text_of = [](const std::uint8_t* p, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    return s.substr(0, s.find('\0'));
  };
  const std::string pattern = text_of(data, pattern_length);
  const std::string replacement = text_of(data + pattern_length, replacement_length);
  std::string text = text_of(data + pattern_length + replacement_length,
                             size - pattern_length - replacement_length);
  if (pattern.empty()) return 0;
  if (text.size() > limit - 1) text.resize(limit - 1);

  // The buffers are exactly limit bytes, so a write past them is an AddressSanitizer report.
  std::vector<char> buffer(limit, 0);
  std::vector<char> work(limit, 0);
  std::memcpy(buffer.data(), text.data(), text.size());
  std::uint32_t position = 0;
  std::uint32_t start = 0;
  std::vector<long> matches;
  while (SrchRpl_Match(buffer.data(), pattern.c_str(), options, &position, &start)) {
    SrchRpl_ReplaceAt(buffer.data(), replacement.c_str(),
                      static_cast<std::uint32_t>(pattern.size()), start, &position, work.data(),
                      static_cast<std::uint32_t>(limit));
    if (buffer[limit - 1] != 0) std::abort();
  }
  const std::string expected =
      replace_reference::replace_all(text, pattern, replacement, options, limit);
  if (std::string(buffer.data()) != expected) std::abort();
  // The matches alone agree too.
  std::uint32_t pos = 0;
  while (SrchRpl_Match(text.c_str(), pattern.c_str(), options, &pos, &start)) {
    matches.push_back(start);
  }
  if (matches != replace_reference::all(text, pattern, options)) std::abort();
  return 0;
}

// The plain reference the matcher and the splice are checked against: every candidate position
// tried in turn, bytes compared under the case rule, the whole-word test on ASCII letters and
// digits only, each search resuming behind the previous match; a replacement that either fits
// limit - 1 characters or leaves the text as it was.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/sources/replace/srch_rpl.h"

namespace replace_reference {

inline bool word_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
inline unsigned char lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// The first match at or after pos, -1 for none.
inline long match(const std::string& text, const std::string& pattern, int options,
                  std::size_t pos) {
  const bool match_case = (options & kSrchRplMatchCase) != 0;
  const bool whole = (options & kSrchRplWholeWords) != 0;
  if (pattern.empty()) return -1;
  for (std::size_t at = pos; at + pattern.size() <= text.size(); ++at) {
    bool equal = true;
    for (std::size_t i = 0; i < pattern.size() && equal; ++i) {
      const auto a = static_cast<unsigned char>(text[at + i]);
      const auto b = static_cast<unsigned char>(pattern[i]);
      equal = match_case ? a == b : lower(a) == lower(b);
    }
    if (!equal) continue;
    if (whole) {
      if (at > 0 && word_char(static_cast<unsigned char>(text[at - 1]))) continue;
      const std::size_t end = at + pattern.size();
      if (end < text.size() && word_char(static_cast<unsigned char>(text[end]))) continue;
    }
    return static_cast<long>(at);
  }
  return -1;
}

inline std::vector<long> all(const std::string& text, const std::string& pattern, int options) {
  std::vector<long> out;
  std::size_t pos = 0;
  for (long at; (at = match(text, pattern, options, pos)) >= 0;) {
    out.push_back(at);
    pos = static_cast<std::size_t>(at) + pattern.size();
  }
  return out;
}

// Replace-all as the scan loop does it: each result that fits is kept and the search resumes
// behind the inserted text; one that does not fit is skipped and the search resumes behind
// the match.
inline std::string replace_all(std::string text, const std::string& pattern,
                               const std::string& replacement, int options, std::size_t limit) {
  std::size_t pos = 0;
  for (long at; (at = match(text, pattern, options, pos)) >= 0;) {
    const auto start = static_cast<std::size_t>(at);
    if (text.size() - pattern.size() + replacement.size() <= limit - 1) {
      text.replace(start, pattern.size(), replacement);
      pos = start + replacement.size();
    } else {
      pos = start + pattern.size();
    }
  }
  return text;
}

}  // namespace replace_reference

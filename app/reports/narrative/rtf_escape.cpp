// Data texts into RTF: the italic markers, escapes and Unicode words.
#include "app/reports/narrative/rtf_escape.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win/code_page.h"

namespace {

constexpr std::string_view kOn = "\x01i\x01";
constexpr std::string_view kOff = "\x01-i\x01";

// A text is walked as units: a code-page byte (below 0x100) or a character the code page does
// not hold (kWide plus the UTF-16 unit).
constexpr std::uint32_t kWide = 0x10000;

bool starts_with(auto&& unit, std::size_t n, std::size_t i, std::string_view marker) {
  if (i + marker.size() > n) return false;
  for (std::size_t k = 0; k < marker.size(); ++k) {
    if (unit(i + k) != std::uint8_t(marker[k])) return false;
  }
  return true;
}

// Which markers pair up: an italic-off closes the last open italic-on of the same text; an
// italic-on never closed and an italic-off with nothing open are plain text.
std::vector<std::size_t> paired_markers(auto&& unit, std::size_t n) {
  std::vector<std::size_t> open, paired;
  for (std::size_t i = 0; i < n; ++i) {
    if (unit(i) != 1) continue;
    if (starts_with(unit, n, i, kOn)) {
      open.push_back(i);
      i += kOn.size() - 1;
    } else if (starts_with(unit, n, i, kOff)) {
      if (!open.empty()) {
        paired.push_back(open.back());
        paired.push_back(i);
        open.pop_back();
      }
      i += kOff.size() - 1;
    }
  }
  std::sort(paired.begin(), paired.end());
  return paired;
}

// Hands each piece of the translated text to `emit`.
void translate(auto&& unit, std::size_t n, const RtfMarkers& m, auto&& emit) {
  const std::vector<std::size_t> paired = paired_markers(unit, n);
  char escape[16];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t u = unit(i);
    if (u == 1 && std::binary_search(paired.begin(), paired.end(), i)) {
      if (starts_with(unit, n, i, kOn)) {
        emit(m.on);
        i += kOn.size() - 1;
      } else {
        emit(m.off);
        i += kOff.size() - 1;
      }
    } else if (u >= kWide) {
      std::snprintf(escape, sizeof escape, "\\u%d?", int(std::int16_t(u - kWide)));
      emit(escape);
    } else if (u == '\\' || u == '{' || u == '}') {
      escape[0] = '\\';
      escape[1] = char(u);
      emit(std::string_view(escape, 2));
    } else if (u == '\t') {
      emit("\\tab ");
    } else if (u == '\r' || u == '\n') {
      if (u == '\r' && i + 1 < n && unit(i + 1) == '\n') ++i;
      emit("\\line ");
    } else if (u < 0x20 || u >= 0x80) {
      std::snprintf(escape, sizeof escape, "\\'%02x", unsigned(u));
      emit(escape);
    } else {
      escape[0] = char(u);
      emit(std::string_view(escape, 1));
    }
  }
}

auto byte_units(std::string_view text) {
  return [text](std::size_t i) { return std::uint32_t(std::uint8_t(text[i])); };
}

// The code page's byte for each character it holds, kWide plus the character otherwise.
std::vector<std::uint32_t> wide_units(std::u16string_view text) {
  std::vector<std::uint32_t> units;
  units.reserve(text.size());
  for (char16_t c : text) {
    const WCHAR w = WCHAR(c);
    char byte = 0;
    BOOL lost = FALSE;
    const int n =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &w, 1, &byte, 1, nullptr, &lost);
    units.push_back(n == 1 && !lost ? std::uint32_t(std::uint8_t(byte)) : kWide + c);
  }
  return units;
}

}  // namespace

void RtfEscape_Append(std::string* out, std::string_view text, const RtfMarkers& m) {
  translate(byte_units(text), text.size(), m, [out](std::string_view piece) { *out += piece; });
}

void RtfEscape_AppendWide(std::string* out, std::u16string_view text, const RtfMarkers& m) {
  const std::vector<std::uint32_t> units = wide_units(text);
  translate([&units](std::size_t i) { return units[i]; }, units.size(), m,
            [out](std::string_view piece) { *out += piece; });
}

bool RtfEscape_Balanced(std::string_view rtf) {
  long depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}' && --depth < 0) {
      return false;
    }
  }
  return depth == 0;
}

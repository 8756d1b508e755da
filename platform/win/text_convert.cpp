// The window system's text conversions: the program's 8-bit texts are in its code page; the
// display speaks UTF-8 and the clipboard's wide text is UTF-16. They all go through the code-page
// calls, so the code page is decided in one place.
#include <string>

#include "platform/win/code_page.h"
#include "platform/win/window_internal.h"

namespace {

std::string wide_to_utf8(const std::u16string& wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), size, nullptr, nullptr);
  }
  return out;
}

std::u16string utf8_to_wide(const std::string& utf8) {
  if (utf8.empty()) return std::u16string();
  const int length = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::u16string out(static_cast<std::size_t>(size > 0 ? size : 0), u'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), size);
  return out;
}

}  // namespace

std::string ansi_to_display(const std::string& ansi) { return ansi_to_utf8(ansi); }
std::string display_to_ansi(const std::string& utf8) { return utf8_to_ansi(utf8); }
std::u16string ansi_to_utf16(const std::string& ansi) { return ansi_to_wide(ansi); }
std::string utf16_to_ansi(const std::u16string& wide) { return wide_to_ansi(wide); }
std::string utf16_to_display(const std::u16string& wide) { return wide_to_utf8(wide); }
std::u16string display_to_utf16(const std::string& utf8) { return utf8_to_wide(utf8); }

// The window system's text conversions: the program's 8-bit texts are Windows-1252; the display
// speaks UTF-8 and the clipboard's wide text is UTF-16. Every such conversion of the window
// system comes through here, so that the code page is decided in one place.
#include <errno.h>
#include <iconv.h>

#include <string>

#include "platform/win/window_internal.h"

namespace {

// Converts with iconv; a byte sequence the target cannot hold becomes `replacement` in it.
std::string convert(const char* to, const char* from, const std::string& in,
                    const std::string& replacement, std::size_t unit) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  while (src_left > 0) {
    const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      const std::size_t used = static_cast<std::size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
      continue;
    }
    // Not representable or not valid: put the replacement and step over one unit.
    const std::size_t used = static_cast<std::size_t>(dst - out.data());
    if (dst_left < replacement.size()) {
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
    }
    out.replace(used, replacement.size(), replacement);
    dst += replacement.size();
    dst_left -= replacement.size();
    const std::size_t skip = std::min(unit, src_left);
    src += skip;
    src_left -= skip;
  }
  iconv_close(cd);
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

}  // namespace

std::string ansi_to_display(const std::string& ansi) {
  return convert("UTF-8", "WINDOWS-1252", ansi, "\xEF\xBF\xBD", 1);
}

std::string display_to_ansi(const std::string& utf8) {
  return convert("WINDOWS-1252", "UTF-8", utf8, "?", 1);
}

namespace {

const std::string kWideReplacement("\xFD\xFF", 2);  // U+FFFD, little-endian

std::u16string wide_from_bytes(const std::string& bytes) {
  std::u16string wide(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return wide;
}

std::string bytes_from_wide(const std::u16string& wide) {
  std::string bytes(wide.size() * 2, '\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    bytes[2 * i] = static_cast<char>(wide[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(wide[i] >> 8);
  }
  return bytes;
}

}  // namespace

std::u16string ansi_to_utf16(const std::string& ansi) {
  return wide_from_bytes(convert("UTF-16LE", "WINDOWS-1252", ansi, kWideReplacement, 1));
}

std::string utf16_to_ansi(const std::u16string& wide) {
  return convert("WINDOWS-1252", "UTF-16LE", bytes_from_wide(wide), "?", 2);
}

std::string utf16_to_display(const std::u16string& wide) {
  return convert("UTF-8", "UTF-16LE", bytes_from_wide(wide), "\xEF\xBF\xBD", 2);
}

std::u16string display_to_utf16(const std::string& utf8) {
  return wide_from_bytes(convert("UTF-16LE", "UTF-8", utf8, kWideReplacement, 1));
}

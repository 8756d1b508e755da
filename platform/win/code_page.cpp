#include "platform/win/code_page.h"

#include <unicode/ucnv.h>

#include <climits>
#include <memory>

#include "platform/win/process.h"

namespace {

constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorNoUnicodeTranslation = 1113;

// Bytes 0x80-0x9F of Windows-1252. The five bytes the code page leaves undefined map to the C1
// control of the same value, so that every byte survives a round trip.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char16_t from_1252(unsigned char byte) {
  return (byte >= 0x80 && byte < 0xA0) ? kHigh1252[byte - 0x80] : char16_t(byte);
}

// The 1252 byte of a UTF-16 unit, or -1 when the code page has none.
int to_1252(char16_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  for (int i = 0; i < 32; ++i) {
    if (kHigh1252[i] == ch) return 0x80 + i;
  }
  return -1;
}

bool is_1252(UINT code_page) { return code_page == CP_ACP || code_page == CP_1252; }

// The upper halves of the OEM code pages, read once from ICU's tables. A byte ICU leaves
// unmapped keeps its own value as a C1 control, as undefined bytes of 1252 do.
struct OemPage {
  char16_t high[128];
};
const OemPage* oem_page(UINT code_page) {
  if (code_page == CP_OEMCP) code_page = GetOEMCP();
  const char* name = code_page == CP_437 ? "ibm-437" : code_page == CP_850 ? "ibm-850" : nullptr;
  if (name == nullptr) return nullptr;
  static const auto load = [](const char* converter) {
    auto page = std::make_unique<OemPage>();
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(converter, &status);
    for (int b = 0; b < 128; ++b) {
      const char byte = static_cast<char>(0x80 + b);
      UChar unit = 0;
      UErrorCode s = U_ZERO_ERROR;
      const int n = U_SUCCESS(status) ? ucnv_toUChars(cnv, &unit, 1, &byte, 1, &s) : 0;
      page->high[b] = (n == 1 && U_SUCCESS(s)) ? unit : static_cast<char16_t>(0x80 + b);
      // ICU's 437 table gives the Greek mu where the system's gives the micro sign, which the
      // ANSI code page holds.
      if (page->high[b] == 0x03BC) page->high[b] = 0x00B5;
    }
    if (cnv != nullptr) ucnv_close(cnv);
    return page;
  };
  static const std::unique_ptr<OemPage> p437 = load("ibm-437");
  static const std::unique_ptr<OemPage> p850 = load("ibm-850");
  return code_page == CP_437 ? p437.get() : p850.get();
}

int to_oem(const OemPage& page, char16_t ch) {
  if (ch < 0x80) return ch;
  for (int i = 0; i < 128; ++i) {
    if (page.high[i] == ch) return 0x80 + i;
  }
  return -1;
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Decodes one UTF-8 sequence at text[i] (n bytes left); returns the code point, or -1 for a bad
// sequence, and the number of bytes used.
long decode_utf8(const unsigned char* text, int n, int* used) {
  const unsigned char b0 = text[0];
  *used = 1;
  if (b0 < 0x80) return b0;
  int count = 0;
  long cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    count = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    count = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    count = 3;
    cp = b0 & 0x07;
  } else {
    return -1;
  }
  if (count >= n) return -1;
  for (int k = 1; k <= count; ++k) {
    if ((text[k] & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (text[k] & 0x3F);
  }
  static constexpr long kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[count] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  *used = count + 1;
  return cp;
}

// Appends code units through a bounded writer; `out` null only counts.
template <typename Unit>
struct Sink {
  Unit* out;
  int size;
  int count = 0;
  bool overflow = false;
  void put(Unit u) {
    if (out != nullptr) {
      if (count >= size) {
        overflow = true;
        return;
      }
      out[count] = u;
    }
    ++count;
  }
};

}  // namespace

UINT GetACP() { return CP_1252; }
UINT GetOEMCP() { return CP_437; }

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, WCHAR* wide,
                        int wide_size) {
  if (text == nullptr || wide_size < 0 || (wide_size > 0 && wide == nullptr) || length < -1) {
    return fail(kErrorInvalidParameter);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int n = length;
  if (n == -1) {
    n = 0;
    while (bytes[n] != 0) ++n;
    ++n;  // the NUL travels too
  }
  if (is_1252(code_page)) {
    // The program's own code page, on every name and text it shows: one unit per byte.
    if (n == 0) return fail(kErrorInvalidParameter);
    if (wide_size == 0) return n;
    if (wide_size < n) return fail(kErrorInsufficientBuffer);
    for (int i = 0; i < n; ++i) wide[i] = from_1252(bytes[i]);
    return n;
  }
  const OemPage* oem = oem_page(code_page);
  if (oem == nullptr && code_page != CP_UTF8) return fail(kErrorInvalidParameter);
  Sink<WCHAR> sink{wide_size == 0 ? nullptr : wide, wide_size};
  for (int i = 0; i < n && !sink.overflow;) {
    if (oem != nullptr) {
      sink.put(bytes[i] < 0x80 ? char16_t(bytes[i]) : oem->high[bytes[i] - 0x80]);
      ++i;
      continue;
    }
    int used = 1;
    long cp = decode_utf8(bytes + i, n - i, &used);
    if (cp < 0) {
      if (flags & MB_ERR_INVALID_CHARS) return fail(kErrorNoUnicodeTranslation);
      cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      sink.put(static_cast<WCHAR>(0xD800 + (cp >> 10)));
      sink.put(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
    } else {
      sink.put(static_cast<WCHAR>(cp));
    }
    i += used;
  }
  if (sink.overflow) return fail(kErrorInsufficientBuffer);
  if (sink.count == 0) return fail(kErrorInvalidParameter);
  return sink.count;
}

int WideCharToMultiByte(UINT code_page, DWORD, const WCHAR* wide, int length, LPSTR text, int size,
                        LPCSTR default_char, BOOL* used_default) {
  if (wide == nullptr || size < 0 || (size > 0 && text == nullptr) || length < -1) {
    return fail(kErrorInvalidParameter);
  }
  const bool ansi = is_1252(code_page);
  const OemPage* oem = ansi ? nullptr : oem_page(code_page);
  if (!ansi && oem == nullptr && code_page != CP_UTF8) return fail(kErrorInvalidParameter);
  if (used_default != nullptr) *used_default = FALSE;
  int n = length;
  if (n == -1) {
    n = 0;
    while (wide[n] != 0) ++n;
    ++n;
  }
  const char fallback = (default_char != nullptr && *default_char != 0) ? *default_char : '?';
  if (ansi && size >= n) {
    // The common case, a name or text narrowed into a buffer that holds it: plain units go
    // straight across, and only the rest take the full road below.
    int i = 0;
    while (i < n && (wide[i] < 0x80 || (wide[i] >= 0xA0 && wide[i] <= 0xFF))) {
      text[i] = static_cast<char>(wide[i]);
      ++i;
    }
    if (i == n) {
      if (n == 0) return fail(kErrorInvalidParameter);
      return n;
    }
  }
  Sink<char> sink{size == 0 ? nullptr : text, size};
  for (int i = 0; i < n && !sink.overflow; ++i) {
    char32_t cp = wide[i];
    const bool high = cp >= 0xD800 && cp <= 0xDBFF;
    if (high && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate
    }
    if (ansi || oem != nullptr) {
      const int byte = cp > 0xFFFF      ? -1
                       : oem != nullptr ? to_oem(*oem, static_cast<char16_t>(cp))
                                        : to_1252(static_cast<char16_t>(cp));
      if (byte < 0) {
        sink.put(fallback);
        if (used_default != nullptr) *used_default = TRUE;
      } else {
        sink.put(static_cast<char>(byte));
      }
      continue;
    }
    if (cp < 0x80) {
      sink.put(static_cast<char>(cp));
    } else if (cp < 0x800) {
      sink.put(static_cast<char>(0xC0 | (cp >> 6)));
      sink.put(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      sink.put(static_cast<char>(0xE0 | (cp >> 12)));
      sink.put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      sink.put(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      sink.put(static_cast<char>(0xF0 | (cp >> 18)));
      sink.put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      sink.put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      sink.put(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  if (sink.overflow) return fail(kErrorInsufficientBuffer);
  if (sink.count == 0) return fail(kErrorInvalidParameter);
  return sink.count;
}

namespace {

std::u16string to_wide(UINT code_page, std::string_view text) {
  std::u16string wide;
  if (text.empty() || text.size() > INT_MAX / 2) return wide;
  const int n = static_cast<int>(text.size());
  wide.resize(text.size());  // never more units than bytes
  const int got = MultiByteToWideChar(code_page, 0, text.data(), n, wide.data(), n);
  wide.resize(got > 0 ? got : 0);
  return wide;
}

std::string from_wide(UINT code_page, std::u16string_view wide) {
  std::string text;
  if (wide.empty() || wide.size() > INT_MAX / 4) return text;
  const int n = static_cast<int>(wide.size());
  text.resize(wide.size() * (code_page == CP_UTF8 ? 3 : 1));  // a pair gives 4 bytes for 2 units
  const int got = WideCharToMultiByte(code_page, 0, wide.data(), n, text.data(),
                                      static_cast<int>(text.size()), nullptr, nullptr);
  text.resize(got > 0 ? got : 0);
  return text;
}

}  // namespace

std::u16string ansi_to_wide(std::string_view text) { return to_wide(CP_ACP, text); }
std::string wide_to_ansi(std::u16string_view wide) { return from_wide(CP_ACP, wide); }
std::string ansi_to_utf8(std::string_view text) { return from_wide(CP_UTF8, ansi_to_wide(text)); }
std::string utf8_to_ansi(std::string_view text) { return wide_to_ansi(to_wide(CP_UTF8, text)); }

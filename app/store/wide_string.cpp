/*
 * Measures, copies, joins and compares zero-terminated 16-bit and 8-bit texts and converts between
 * the two through the system's ANSI code page. The unlimited conversions call the N forms with
 * INT32_MAX. Those measure the source first and write the terminator themselves, because the
 * system calls get an explicit length and then add none.
 */
#include "app/store/wide_string.h"

#include <algorithm>
#include <cstring>

#include "platform/win/code_page.h"

namespace {

int narrow_length(const char* s, int n) {
  int length = 0;
  while (length < n && s[length] != 0) ++length;
  return length;
}

int wide_length(const char16_t* s, int n) {
  int length = 0;
  while (length < n && s[length] != 0) ++length;
  return length;
}

}  // namespace

int WStr_Length(const char16_t* s) {
  const char16_t* p = s;
  while (*p != 0) ++p;
  return static_cast<int>(p - s);
}

int WStr_LengthAlt(const char16_t* s) { return WStr_Length(s); }

char16_t* WStr_Copy(char16_t* dest, const char16_t* src) {
  const int n = WStr_Length(src);
  // memmove allows the two texts to overlap. The extra unit carries the terminator: a text of 2
  // units moves 6 bytes.
  std::memmove(dest, src, (static_cast<std::size_t>(n) + 1) * sizeof(char16_t));
  return dest;
}

char16_t* WStr_Append(char16_t* dest, const char16_t* src) {
  WStr_Copy(dest + WStr_Length(dest), src);
  return dest;
}

int WStr_Compare(const char16_t* a, const char16_t* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  // A text that is the start of the other sorts first: "a" against "ab" gives 0 - 98 = -98.
  return static_cast<int>(static_cast<std::uint16_t>(*a)) -
         static_cast<int>(static_cast<std::uint16_t>(*b));
}

void WStr_ToNarrow(const char16_t* src, char* dest) { WStr_ToNarrowN(src, dest, INT32_MAX); }

void WStr_ToNarrowN(const char16_t* src, char* dest, int n) {
  // A count of zero, also from a negative n, must not reach the system call, which takes a zero
  // destination size as a request for the needed size.
  const int units = wide_length(src, std::max(n, 0));
  // One unit gives at most one byte in the program's single-byte code page.
  const int bytes = units == 0 ? 0
                               : WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const WCHAR*>(src),
                                                     units, dest, units, nullptr, nullptr);
  // A failed conversion returns 0 and so leaves an empty text.
  dest[bytes] = 0;
}

void WStr_FromNarrow(const char* src, char16_t* dest) { WStr_FromNarrowN(src, dest, INT32_MAX); }

void WStr_FromNarrowN(const char* src, char16_t* dest, int n) {
  const int bytes = narrow_length(src, std::max(n, 0));
  const int units = bytes == 0 ? 0
                               : MultiByteToWideChar(CP_ACP, 0, src, bytes,
                                                     reinterpret_cast<WCHAR*>(dest), bytes);
  dest[units] = 0;
}

// A null src counts as empty here and in Str_Cat; the Plain forms need a real text.
char* Str_Copy(char* dest, const char* src) { return Str_CopyPlain(dest, src ? src : ""); }

char* Str_Cat(char* dest, const char* src) { return Str_CatPlain(dest, src ? src : ""); }

int Str_Length(const char* s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

char* Str_CopyPlain(char* dest, const char* src) {
  // Copies front to back, so unlike in WStr_Copy dest must not lie within src: the terminator
  // would be overwritten before it is read.
  char* d = dest;
  while ((*d++ = *src++) != 0) {
  }
  return dest;
}

char* Str_CatPlain(char* dest, const char* src) {
  Str_CopyPlain(dest + std::strlen(dest), src);
  return dest;
}

#include "app/store/text_compare.h"

// TODO(settings): Locale_StringCompare (Locale_Id, ignore case) and Char_To (upper case) of the
// wrapper once they land; until then Windows-1252 case pairs stand in for the locale's rules.
char text_upper_char(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 0x20);  // à-þ
  switch (c) {
    case 0x9A:
      return static_cast<char>(0x8A);  // š
    case 0x9C:
      return static_cast<char>(0x8C);  // œ
    case 0x9E:
      return static_cast<char>(0x8E);  // ž
    case 0xFF:
      return static_cast<char>(0x9F);  // ÿ
    default:
      return ch;
  }
}

bool text_equal_ignore_case(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  while (*a != 0 && text_upper_char(*a) == text_upper_char(*b)) {
    ++a;
    ++b;
  }
  return *a == 0 && *b == 0;
}

// Character classes of the Western ANSI code page (Windows-1252) as the name keys and name
// checks see them. Keys are stored on data discs and compared across machines, so they rest on
// this fixed table and never on the user's locale.
#pragma once

#include <cstdint>

namespace names {

// Letters: A-Z, a-z, the letters of 128-191 (f-hook, S and Z caron, OE, Y diaeresis, the
// ordinal indicators, micro) and 192-255 except the multiplication and division signs.
constexpr bool Ansi_IsAlpha(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB5:
    case 0xBA:
      return true;
    default:
      return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  }
}

constexpr bool Ansi_IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool Ansi_IsAlnum(unsigned char c) { return Ansi_IsAlpha(c) || Ansi_IsDigit(c); }

constexpr unsigned char Ansi_Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A:
      return 0x8A;
    case 0x9C:
      return 0x8C;
    case 0x9E:
      return 0x8E;
    case 0xFF:
      return 0x9F;
    default:
      return c;
  }
}

constexpr unsigned char Ansi_Lower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A:
      return 0x9A;
    case 0x8C:
      return 0x9C;
    case 0x8E:
      return 0x9E;
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

constexpr unsigned char Ansi_LowerAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

}  // namespace names

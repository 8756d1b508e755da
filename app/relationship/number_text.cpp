/*
 * Turns integers into display text in buffers the caller supplies at the header's sizes; no length
 * is checked while writing.
 */
#include "app/relationship/number_text.h"

#include <cstring>

char* Number_ToRoman(char* out, std::uint32_t n) {
  struct Numeral {
    std::uint32_t value;
    const char* text;
  };
  // Largest first, with the subtractive pairs listed, so taking the largest value that still fits
  // turns 1994 into M, CM, XC, IV.
  static constexpr Numeral kNumerals[] = {
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  char* at = out;
  // Without this limit a large n would add one M per thousand and run past the end of out.
  if (n <= kRomanLargest) {
    for (const Numeral& numeral : kNumerals) {
      for (; n >= numeral.value; n -= numeral.value) {
        const std::size_t length = std::strlen(numeral.text);
        std::memcpy(at, numeral.text, length);
        at += length;
      }
    }
  }
  *at = '\0';
  return out;
}

void Number_ToTextCommas(std::int32_t value, char* out) {
  // Digits of the magnitude, least significant first; the magnitude of INT32_MIN fits unsigned.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* at = out;
  if (value < 0) *at++ = '-';
  for (int left = count; left > 0; --left) {
    *at++ = digits[left - 1];
    // For 1234567 a comma follows the digits that leave 6 and 3 still to write.
    if (left > 1 && (left - 1) % 3 == 0) *at++ = ',';
  }
  *at = '\0';
}

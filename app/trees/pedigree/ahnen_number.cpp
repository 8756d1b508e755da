// The arithmetic of Ahnentafel numbers on their decimal digits: doubling and adding one are all
// an ancestor list needs, and both are one carry walk from the last digit to the first.
#include "app/trees/pedigree/ahnen_number.h"

#include <cstring>

namespace {

bool valid_number(const AhnenNumber* number) {
  const int n = number->bytes[0];
  if (n < 1 || n > kAhnenMaxDigits) return false;
  for (int i = 1; i <= n; ++i) {
    if (number->bytes[i] > 9) return false;
  }
  return true;
}

// result = factor x source + carry, for factor 1 or 2 and carry 0 or 1. One walk from the last
// digit to the first checks each digit as it goes; the result is written only once the walk has
// succeeded, so a refused step leaves it as it was (result may be source).
bool multiply_add(const AhnenNumber* source, AhnenNumber* result, int factor, int carry) {
  const int n = source->bytes[0];
  if (n < 1 || n > kAhnenMaxDigits) return false;
  std::uint8_t digits[kAhnenMaxDigits + 1];
  for (int i = n; i >= 1; --i) {
    const int digit = source->bytes[i];
    if (digit > 9) return false;
    const int v = digit * factor + carry;
    carry = v >= 10 ? 1 : 0;
    digits[i] = std::uint8_t(v - 10 * carry);
  }
  if (carry != 0 && n == kAhnenMaxDigits) return false;
  if (carry != 0) {
    result->bytes[0] = std::uint8_t(n + 1);
    result->bytes[1] = 1;
    std::memcpy(result->bytes + 2, digits + 1, std::size_t(n));
  } else {
    result->bytes[0] = std::uint8_t(n);
    std::memcpy(result->bytes + 1, digits + 1, std::size_t(n));
  }
  return true;
}

}  // namespace

void Ahnen_FromInt(AhnenNumber* number, std::uint32_t value) {
  std::memset(number->bytes, 0, sizeof number->bytes);
  if (value == 0) value = 1;
  std::uint8_t reversed[10];
  int n = 0;
  for (; value != 0; value /= 10) reversed[n++] = std::uint8_t(value % 10);
  number->bytes[0] = std::uint8_t(n);
  for (int i = 0; i < n; ++i) number->bytes[i + 1] = reversed[n - 1 - i];
}

bool Ahnen_Double(const AhnenNumber* source, AhnenNumber* result) {
  return multiply_add(source, result, 2, 0);
}

bool Ahnen_Increment(const AhnenNumber* source, AhnenNumber* result) {
  return multiply_add(source, result, 1, 1);
}

void Ahnen_ToText(char* text, const AhnenNumber* number) {
  if (!valid_number(number)) {
    text[0] = 0;
    return;
  }
  const int n = number->bytes[0];
  for (int i = 0; i < n; ++i) text[i] = char('0' + number->bytes[i + 1]);
  text[n] = 0;
}

std::string Ahnen_Text(const AhnenNumber& number) {
  char text[kAhnenTextSize];
  Ahnen_ToText(text, &number);
  return text;
}

bool Ahnen_Equal(const AhnenNumber& a, const AhnenNumber& b) {
  return a.bytes[0] == b.bytes[0] && a.bytes[0] <= kAhnenMaxDigits &&
         std::memcmp(a.bytes + 1, b.bytes + 1, a.bytes[0]) == 0;
}

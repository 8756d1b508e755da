// Ahnentafel numbers of any length: the primary individual is 1, the father of the person
// numbered n is 2n and the mother 2n + 1, so the numbers double with every generation and pass
// any machine word after 64 generations. Every ancestor list of the program (the ancestor tree,
// its chart boxes, the narrative reports' ancestor list) keeps its numbers in this one form.
//
// An AhnenNumber is 60 bytes kept by value: byte 0 the digit count n (1 to 59), bytes 1 .. n the
// decimal digits as values 0 to 9, most significant first; the bytes after the digits are not
// part of the number. There is no sign and no leading zero. 59 digits hold 2 to the power 195,
// the numbers of 195 generations.
#pragma once

#include <cstdint>
#include <string>

constexpr int kAhnenMaxDigits = 59;
// Ahnen_ToText's text: the digits and the NUL.
constexpr std::size_t kAhnenTextSize = kAhnenMaxDigits + 1;

struct AhnenNumber {
  std::uint8_t bytes[60];  // digit count, then the digits (0-9) most significant first
};

// Sets the number from a 32-bit value, clearing all 60 bytes first; 0 is taken as 1.
void Ahnen_FromInt(AhnenNumber* number, std::uint32_t value);
// result = 2 x source and result = source + 1 (result may be source). False, with result left as
// it was, when the result would need a 60th digit or the source is no valid number (a count of 0
// or above 59, a digit above 9): a list that numbers with them stops there instead of writing
// past the 60 bytes.
bool Ahnen_Double(const AhnenNumber* source, AhnenNumber* result);
bool Ahnen_Increment(const AhnenNumber* source, AhnenNumber* result);
// The digits as the characters "0" to "9" and a NUL, into kAhnenTextSize bytes; an invalid
// number gives the empty text.
void Ahnen_ToText(char* text, const AhnenNumber* number);
std::string Ahnen_Text(const AhnenNumber& number);
// True when both hold the same number (the bytes after the digits do not count).
bool Ahnen_Equal(const AhnenNumber& a, const AhnenNumber& b);

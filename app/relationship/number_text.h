// Numbers as words for page numbers and sizes: upper-case roman numerals and decimal text with
// thousands separators.
#pragma once

#include <cstdint>

// The longest numeral below the limit, MMDCCCLXXXVIII, and its terminator fit.
constexpr int kRomanTextSize = 16;
constexpr std::uint32_t kRomanLargest = 3000;
// "-2,147,483,648" and its terminator fit.
constexpr int kCommasTextSize = 15;

// n in upper-case roman numerals into out (kRomanTextSize characters); the empty text for 0 and
// for n above 3000. Returns out.
char* Number_ToRoman(char* out, std::uint32_t n);

// value in decimal with a comma between groups of three digits ("1,234,567") into out
// (kCommasTextSize characters); a negative value gets a leading minus.
void Number_ToTextCommas(std::int32_t value, char* out);

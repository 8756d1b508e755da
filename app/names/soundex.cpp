#include "app/names/soundex.h"

#include <array>
#include <cstring>

namespace {

// The mode is one setting for the whole program: the search and disc views set it from their
// options before they code names.
int g_soundex_mode = 0;

constexpr char kSeparator = 'X';  // blank, hyphen, punctuation: never written

constexpr std::array<char, 256> BuildClasses() {
  std::array<char, 256> classes{};
  for (char& c : classes) c = kSeparator;
  const char* groups[] = {"AEIOUHWY", "BFPV", "CGJKQSXZ", "DT", "L", "MN", "R"};
  for (int digit = 0; digit < 7; ++digit) {
    for (const char* p = groups[digit]; *p != 0; ++p) {
      classes[static_cast<unsigned char>(*p)] = static_cast<char>('0' + digit);
      classes[static_cast<unsigned char>(*p + 32)] = static_cast<char>('0' + digit);
    }
  }
  for (int c = '0'; c <= '9'; ++c) classes[c] = '0';
  classes['\''] = '0';
  classes['_'] = '0';
  // Letters of 192-255 count as vowels, except the few with a consonant of their own; the
  // multiplication and division signs, thorns, sharp s and y diaeresis separate.
  for (int c = 192; c <= 255; ++c) classes[c] = '0';
  classes[0xC7] = classes[0xE7] = '2';  // C cedilla
  classes[0xD0] = classes[0xF0] = '3';  // eth
  classes[0xD1] = classes[0xF1] = '5';  // N tilde
  for (int c : {0xD7, 0xF7, 0xDE, 0xFE, 0xDF, 0xFF}) classes[c] = kSeparator;
  return classes;
}

constexpr std::array<char, 256> kClasses = BuildClasses();

}  // namespace

void Soundex_SetMode(int mode) { g_soundex_mode = (mode >= 0 && mode <= 3) ? mode : 0; }

int Soundex_GetMode() { return g_soundex_mode; }

void Soundex_Code(char out[5], const char* name) {
  std::memset(out, 0, 5);
  if (name == nullptr || *name == 0) {
    std::memcpy(out, "    ", 4);
    return;
  }
  out[0] = name[0];
  std::memcpy(out + 1, "000", 3);
  char previous = kClasses[static_cast<unsigned char>(name[0])];
  int slot = 1;
  for (const char* p = name + 1; *p != 0 && slot < 4; ++p) {
    char c = kClasses[static_cast<unsigned char>(*p)];
    if (c >= '1' && c <= '6' && c != previous) {
      out[slot++] = c;
      previous = c;
    } else if ((c == '0' && g_soundex_mode >= 2) || (c == kSeparator && g_soundex_mode == 3)) {
      previous = '0';
    }
  }
}

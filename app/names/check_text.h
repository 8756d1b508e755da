// What the name checks share: their own letter classes and the working copies of the caller's
// fixed-size texts. Internal to app/names.
#pragma once

#include <cstring>
#include <string>

#include "app/names/name_check.h"

namespace names {

// Letters of the checks: an ASCII letter or 192-253 other than 222. Capitals: A-Z and 192-221;
// small letters: a-z and 224-253.
inline bool CheckIsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c <= 253 && c != 222);
}
inline bool CheckIsUpper(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 221);
}
inline bool CheckIsLower(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 224 && c <= 253);
}
inline char CheckToUpper(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  return CheckIsLower(c) ? static_cast<char>(c - 32) : ch;
}
inline char CheckToLower(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  return CheckIsUpper(c) ? static_cast<char>(c + 32) : ch;
}
inline bool CheckIsLetter(char c) { return CheckIsLetter(static_cast<unsigned char>(c)); }
inline bool CheckIsUpper(char c) { return CheckIsUpper(static_cast<unsigned char>(c)); }
inline bool CheckIsLower(char c) { return CheckIsLower(static_cast<unsigned char>(c)); }

inline bool IsFixMode(int mode) { return mode == kCheckFixStrict || mode == kCheckFix; }

// A caller's text: read up to its terminator but never beyond kCheckTextMax characters.
inline std::string ReadCheckText(const char* text) {
  return text == nullptr ? std::string() : std::string(text, strnlen(text, kCheckTextMax));
}

// Writes a working copy back, cut to kCheckTextMax characters.
inline void WriteCheckText(const std::string& value, char* text) {
  if (text == nullptr) return;
  std::size_t n = value.size() < kCheckTextMax ? value.size() : kCheckTextMax;
  std::memcpy(text, value.data(), n);
  text[n] = 0;
}

// Appends word to a blank-separated list.
inline void AppendWord(std::string& list, const std::string& word) {
  if (word.empty()) return;
  if (!list.empty()) list += ' ';
  list += word;
}

}  // namespace names

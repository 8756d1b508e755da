// Accent folding, blank normalising and surname particles: the text rules that name keys, the
// disc searches and the name checks share. Internal to app/names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace names {

// Fold tables of codes 192-255 (64 entries). The ligatures are marked with 0 (upper) and 1
// (lower); the folding routines write them as "AE".
extern const unsigned char kFoldTableV5[64];
extern const unsigned char kFoldTableOld[64];
constexpr unsigned char kFoldLigatureUpper = 0;
constexpr unsigned char kFoldLigatureLower = 1;

// The table that keys of this version word are built with.
const unsigned char* FoldTableForVersion(unsigned version);

// c through the fold table (unchanged below 192).
inline unsigned char FoldChar(const unsigned char* table, unsigned char c) {
  return c >= 192 ? table[c - 192] : c;
}

// The folding of NameKey_FoldAccents on a copy: each character of 192-255 through the table, the
// ligature as "AE", letters and digits upper-cased, blank runs as one blank, 31 and "?" kept,
// anything else kept only when allowed_chars holds it; then blanks normalised.
std::string FoldText(const unsigned char* table, std::string_view text, const char* allowed_chars);

// Tabs become blanks, leading and trailing blanks go, runs collapse. Answers whether a tab or a
// doubled blank was found.
bool NormalizeBlanks(std::string& text);

// Whether the word starting at text is a surname particle (D, DA, ..., VONDER), compared without
// case. The word ends at length characters or at the first character that is not an ASCII
// letter, so "O'" and "St." count.
bool IsParticle(const char* text, std::size_t length);

// A generation number: letters I, V and X only, in either case, and at least one.
bool IsGenerationWord(std::string_view word);

}  // namespace names

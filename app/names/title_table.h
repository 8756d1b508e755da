// The titles table of a name key context: parsing the titles text, its integrity words, the
// hashed lookup and the title extraction that key building and the full-name checks share.
// Internal to app/names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/names/name_key.h"

namespace names {

// The two integrity words of a titles text: a 16-bit byte sum and a rotating check word (each byte
// XORed into the low byte, then the word rotated left by one).
struct TitlesCheck {
  std::uint16_t sum = 0;
  std::uint16_t rotation = 0;
};
TitlesCheck TitlesCheckWords(std::string_view text);
// The words of the titles text that ships with the program; only that text is accepted.
extern const TitlesCheck kShippedTitlesCheck;

// Builds the table from a titles text that passed the integrity test. False when the first line
// is not format 5 or memory runs out (nothing is left allocated then).
bool TitleTable_Parse(std::string_view text, TitleTable* table);
void TitleTable_Free(TitleTable* table);

// Whether two titles are equal ignoring case and punctuation (and blanks when asked).
bool TitleTextEquals(std::string_view a, std::string_view b, bool ignore_blanks = false);

// The entry whose text equals text ignoring case and punctuation (blanks count unless
// ignore_blanks), or null.
const TitleEntry* TitleTable_Find(const TitleTable& table, std::string_view text,
                                  bool ignore_blanks = false);

// A word of a name as the title rules see it: separated by blanks, tabs, commas, CR and LF.
struct WordSpan {
  std::size_t begin;
  std::size_t end;
};
std::vector<WordSpan> SplitTitleWords(std::string_view text);
// Words first..last (inclusive) joined by single blanks.
std::string JoinWords(std::string_view text, const std::vector<WordSpan>& words, std::size_t first,
                      std::size_t last);

// Title extraction: mask 1 moves degrees and suffixes found at the end of text, mask 2 titles found
// at its start, window by window (five words down to one); moved words are added to extracted,
// blank-separated, in the order they stood in the text. Answers the number of windows moved.
int ExtractTitles(const TitleTable& table, std::string& text, int mask, std::string& extracted);

// A context over a titles text without the integrity test (the test belongs to
// NameKey_NewFromText); null when the text is not format 5 or memory runs out.
NameKeyContext* NewContextFromTitles(std::uint32_t version, std::uint32_t value,
                                     std::string_view text);

}  // namespace names

// Filling relationship and title texts of the relationship text library: ordinals, generation
// titles for chart headings, range titles for generation choices.
//
// Library texts carry "%s1" (an ordinal, or with "%s3" the decimal degree) and "%s2" (times
// removed). The shift numbers of the program's string library (ids 50 to 54, read at start-up by
// Fact_InitBuffers) are added to the numbers, never to ids, so that a translation can count
// generations differently. With [OPTIONS] SHOWDEGREE true, composed phrases end in
// "  Degree <n>"; the setting is read at the first phrase and again after Relation_ReadOptions.
#pragma once

#include <cstdint>
#include <string>

// Every phrase fits in this many characters, the terminator included.
constexpr int kRelationTextSize = 256;

// Ids of the relationship text library's fixed texts.
constexpr std::uint16_t kRelTextOrdinalFirst = 21;  // "%s1st", then nd, rd, th
constexpr std::uint16_t kRelTextAncestorTitles = 5;
constexpr std::uint16_t kRelTextDescendantTitles = 20;
constexpr std::uint16_t kRelTextAncestorRange = 35;
constexpr std::uint16_t kRelTextDescendantRange = 41;
constexpr std::uint16_t kRelTextCousinRange = 45;

// Fills text `id` into out (kRelationTextSize characters). Returns the length of the library's
// text as it was loaded, 0 for an id without a text (out is then empty, or the degree suffix).
int Relation_FormatPhrase(std::uint16_t id, char* out, std::uint16_t ordinal, std::uint16_t degree,
                          std::uint16_t removed);
// Reads [OPTIONS] SHOWDEGREE again at the next phrase.
void Relation_ReadOptions();
// The same after the path-phrase shifts (string ids 50 and 51), the sums held to 0..65535.
int Relation_FormatShifted(std::uint16_t id, char* out, int ordinal, int degree, int removed);
// The same after the ancestor (52), descendant (53) or cousin (54) title shift, removed 0.
int Relation_FormatAncestorTitle(std::uint16_t id, char* out, int ordinal, int degree);
int Relation_FormatDescendantTitle(std::uint16_t id, char* out, int ordinal, int degree);
int Relation_FormatCousinTitle(std::uint16_t id, char* out, int ordinal, int degree);

// "1st", "22nd", "111th"; the empty text for 0. out holds at least 16 characters.
char* Relation_OrdinalText(std::uint16_t n, char* out);

// The chart heading of generation n (the individual's own is 1): ancestors at abbreviation level
// 0, 1 or 2 ("Great-Grandparents", "Gr-Grandparents", "Gr-Grndprnts"), or descendants.
std::string Relation_GenerationTitle(std::uint16_t n, bool ancestors, int level);

// Range titles for n generations: "Individual through Grandparents" (ancestors),
// "Individual through Great-Grandchildren" (descendants), "Individual through 2nd Cousins".
std::string Relation_AncestorWord(std::int32_t n);
std::string Relation_DescendantWord(std::int32_t n);
std::string Relation_SiblingWord(std::int32_t n);

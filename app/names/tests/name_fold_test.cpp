// The fold tables against the Unicode decompositions of the Western code page: every letter of
// 192-255 folds to the base letter of its canonical decomposition, except the characters that
// have none and that keys fold on purpose (ligatures, eth, slashed O, the two signs) and y
// diaeresis, which keys keep.
#include "app/names/name_fold.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <map>
#include <string>

#include "app/names/ansi_chars.h"

namespace {

// The upper-cased base letter of c's decomposition, or c upper-cased when it has none.
std::string DecomposedBase(unsigned char c) {
  UErrorCode status = U_ZERO_ERROR;
  UChar wide[4];
  char narrow[2] = {static_cast<char>(c), 0};
  UConverter* conv = ucnv_open("windows-1252", &status);
  EXPECT_TRUE(U_SUCCESS(status));
  int32_t n = ucnv_toUChars(conv, wide, 4, narrow, 1, &status);
  ucnv_close(conv);
  EXPECT_EQ(n, 1);
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  UChar decomposed[8];
  int32_t m = unorm2_normalize(nfd, wide, n, decomposed, 8, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  if (m > 1 && decomposed[0] < 128) {
    return std::string(
        1, static_cast<char>(names::Ansi_Upper(static_cast<unsigned char>(decomposed[0]))));
  }
  return std::string(1, static_cast<char>(names::Ansi_Upper(c)));
}

TEST(FoldTables, VersionFiveFoldsToTheDecomposedBaseLetter) {
  const std::map<unsigned char, std::string> exceptions = {
      {0xC6, "AE"},   {0xE6, "AE"},  // ligatures: written as two letters
      {0xD0, "D"},    {0xF0, "D"},   // eth
      {0xD8, "O"},    {0xF8, "O"},   // slashed O
      {0xD7, "O"},    {0xF7, "O"},   // multiplication and division signs
      {0xFF, "\x9F"},                // y diaeresis is kept (upper-cased)
  };
  for (int c = 192; c <= 255; ++c) {
    unsigned char ch = static_cast<unsigned char>(c);
    std::string folded =
        names::FoldText(names::kFoldTableV5, std::string(1, static_cast<char>(ch)), nullptr);
    auto e = exceptions.find(ch);
    std::string expected = e != exceptions.end() ? e->second : DecomposedBase(ch);
    EXPECT_EQ(folded, expected) << "code " << c;
  }
}

TEST(FoldTables, OlderTableIsOneEntryOutOfStepFromNTilde) {
  for (int c = 192; c <= 240; ++c) {
    EXPECT_EQ(names::kFoldTableOld[c - 192], names::kFoldTableV5[c - 192]) << c;
  }
  for (int c = 241; c <= 254; ++c) {
    EXPECT_EQ(names::kFoldTableOld[c - 192], names::kFoldTableV5[c - 191]) << c;
  }
  EXPECT_EQ(names::kFoldTableOld[255 - 192], 'A');
  EXPECT_EQ(names::FoldTableForVersion(0x50002), names::kFoldTableV5);
  EXPECT_EQ(names::FoldTableForVersion(0x4ffff), names::kFoldTableOld);
}

TEST(Particles, WholeWordsWithoutCase) {
  // The word ends at the first character that is not a letter: "O'", "St." and "Mac3" count.
  for (const char* w : {"van", "VANDER", "de", "Dela", "Mc", "o'", "St.", "d'", "SANTA", "Mac3"}) {
    EXPECT_TRUE(names::IsParticle(w, std::string(w).size())) << w;
  }
  for (const char* w : {"Vanderbilt", "DEW", "", "'", "SANTAS", "VONDERX"}) {
    EXPECT_FALSE(names::IsParticle(w, std::string(w).size())) << w;
  }
  EXPECT_TRUE(names::IsParticle("VANDERBILT", 6));  // the examined length ends the word
}

}  // namespace

// Ordinals, generation and range titles, the degree suffix, roman numerals and numbers with
// thousands separators, filled from the relationship text library.
#include "app/relationship/relation_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/relationship/number_text.h"
#include "app/relationship/relationship_code.h"
#include "platform/win/child_process.h"
#include "platform/win/tests/support/removed_after.h"
#include "wrapper/ini.h"

namespace {

// The buffer has the smallest size the function accepts; the returned pointer is copied into the
// string before the buffer goes away.
std::string Ordinal(std::uint16_t n) {
  char text[16];
  return Relation_OrdinalText(n, text);
}

TEST(RelationTextTest, Ordinals) {
  // 11 to 13 take "th" in every hundred, as 111 and 1013 show, while 21 and 101 go by their last
  // digit; 65535 is the largest number the parameter can hold.
  const struct {
    std::uint16_t n;
    const char* text;
  } cases[] = {
      {0, ""},          {1, "1st"},       {2, "2nd"},
      {3, "3rd"},       {4, "4th"},       {10, "10th"},
      {11, "11th"},     {12, "12th"},     {13, "13th"},
      {21, "21st"},     {22, "22nd"},     {23, "23rd"},
      {101, "101st"},   {102, "102nd"},   {111, "111th"},
      {112, "112th"},   {113, "113th"},   {211, "211th"},
      {1013, "1013th"}, {1021, "1021st"}, {65535, "65535th"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ordinal(c.n), c.text) << c.n;
}

TEST(RelationTextTest, GenerationTitles) {
  // Generations 1 to 4 are fixed texts; from 5 on the ordinal is n - 3, so 14 gives 11th, with the
  // title shifts taken as 0. Level 5 acts like 2, and descendants ignore the level.
  const struct {
    std::uint16_t n;
    bool ancestors;
    int level;
    const char* text;
  } cases[] = {
      {1, true, 0, ""},  // the individual's own generation has no heading
      {2, true, 0, "Parents"},
      {3, true, 0, "Grandparents"},
      {4, true, 0, "Great-Grandparents"},
      {5, true, 0, "2nd Great-Grandparents"},
      {14, true, 0, "11th Great-Grandparents"},
      {4, true, 1, "Gr-Grandparents"},
      {6, true, 1, "3rd Gr-Grandparents"},
      {3, true, 2, "Grndprnts"},
      {7, true, 5, "4th Gr-Grndprnts"},
      {2, false, 0, "Children"},
      {4, false, 2, "Great-Grandchildren"},
      {5, false, 1, "2nd Great-Grandchildren"},
      {0, false, 0, " Great-Grandchildren"},  // no ordinal below the first
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Relation_GenerationTitle(c.n, c.ancestors, c.level), c.text)
        << c.n << " " << c.ancestors << " " << c.level;
  }
}

// Ancestors and descendants have four fixed texts and then count from n - 3, so 99 gives 96th.
// Siblings have only two and count from n - 2, so 13 gives 11th.
TEST(RelationTextTest, RangeTitles) {
  EXPECT_EQ(Relation_AncestorWord(1), "Individual");
  EXPECT_EQ(Relation_AncestorWord(2), "Individual and Parents");
  EXPECT_EQ(Relation_AncestorWord(3), "Individual through Grandparents");
  EXPECT_EQ(Relation_AncestorWord(4), "Individual through Great-Grandparents");
  EXPECT_EQ(Relation_AncestorWord(5), "Individual through 2nd Great-Grandparents");
  EXPECT_EQ(Relation_AncestorWord(99), "Individual through 96th Great-Grandparents");
  EXPECT_EQ(Relation_DescendantWord(2), "Individual and Children");
  EXPECT_EQ(Relation_DescendantWord(4), "Individual through Great-Grandchildren");
  EXPECT_EQ(Relation_DescendantWord(16), "Individual through 13th Great-Grandchildren");
  EXPECT_EQ(Relation_SiblingWord(1), "Individual");
  EXPECT_EQ(Relation_SiblingWord(2), "Individual and siblings");
  EXPECT_EQ(Relation_SiblingWord(3), "Individual through 1st Cousins");
  EXPECT_EQ(Relation_SiblingWord(13), "Individual through 11th Cousins");
  // Counts outside the titles' range are answered, not wrapped into some other generation.
  EXPECT_EQ(Relation_AncestorWord(0), "Individual through  Great-Grandparents");
  // The subtraction is done in 64 bits, then held at -1048576 and finally at 0, whose ordinal is
  // empty; that leaves the two blanks in a row.
  EXPECT_EQ(Relation_AncestorWord(INT_MIN), "Individual through  Great-Grandparents");
  // Held first at 1048576 and then at 65535, the largest ordinal a phrase can carry.
  EXPECT_EQ(Relation_DescendantWord(INT_MAX), "Individual through 65535th Great-Grandchildren");
}

TEST(RelationTextTest, PhrasesAndTheDegreeSuffix) {
  char text[kRelationTextSize];
  // The id of code 0x04041000: a male blood cousin whose removal bits are 4, the value for four
  // times and more.
  const std::uint16_t cousin_removed = 48672;  // "%s1 cousin %s2 times removed"
  // The numbers fit a path up 3 and down 9: ordinal 2, degree 3 + 9 - 1 = 11, removed 6. The
  // result 28 is the length of the unfilled text; the filled phrase has 26 characters.
  EXPECT_EQ(Relation_FormatPhrase(cousin_removed, text, 2, 11, 6), 28);
  EXPECT_STREQ(text, "2nd cousin 6 times removed");
  // An id without a text: an empty phrase.
  EXPECT_EQ(Relation_FormatPhrase(42435, text, 1, 3, 0), 0);
  EXPECT_STREQ(text, "");
  // Out-of-range numbers are held at the ends of the 16-bit range.
  Relation_FormatShifted(cousin_removed, text, 70000, 3, -5);
  EXPECT_STREQ(text, "65535th cousin 0 times removed");

  // The section's name is matched without regard to case.
  ini_reset();
  ASSERT_EQ(Ini_Initialize(nullptr), 1);
  Ini_PutString("options", "SHOWDEGREE", "True");
  // The setting is kept from the first phrase composed in the process, so without this call the
  // new value could go unnoticed.
  Relation_ReadOptions();
  // Blood relative with the male cousin bits and no removal, so the text has no place for the
  // removal number.
  Relation_FormatShifted(Rel_CodeToTextId(0x04001000), text, 1, 3, 0);
  EXPECT_STREQ(text, "1st cousin  Degree 3");
  EXPECT_EQ(Relation_GenerationTitle(5, true, 0), "2nd Great-Grandparents  Degree 5");
  // Generations 1 to 4 are read straight from the library and bypass Relation_FormatPhrase, which
  // adds the suffix.
  EXPECT_EQ(Relation_GenerationTitle(3, true, 0),
            "Grandparents");  // direct titles stay as they are
  Relation_FormatPhrase(42435, text, 1, 3, 0);
  // The suffix is appended even to an empty phrase and brings its own two leading blanks.
  EXPECT_STREQ(text, "  Degree 3");
  Ini_PutString("options", "SHOWDEGREE", nullptr);
  // The kept setting outlives this test, so it must be dropped again or later tests in the same
  // process would see the suffix.
  Relation_ReadOptions();
  EXPECT_EQ(Relation_GenerationTitle(5, true, 0), "2nd Great-Grandparents");
}

// Roman numerals and comma numbers against a reference routine and Python's format(n, ',').
TEST(NumberTextTest, AgainstPython) {
  // 64 bits wide, so that one list can hold both negative numbers and values above INT32_MAX.
  std::vector<std::int64_t> numbers;
  // Covers every number that has a numeral, the empty text for 0, and the first two numbers above
  // kRomanLargest.
  for (std::int64_t n = 0; n <= 3002; ++n) numbers.push_back(n);
  // Both sides of the places where a digit group begins, and the ends of the ranges. Negative
  // numbers go only to the comma check, 4294967295 only to the roman one.
  for (std::int64_t n : {9999LL, 10000LL, 99999LL, 100000LL, 999999LL, 1000000LL, 1234567LL,
                         2147483647LL, -1LL, -999LL, -1000LL, -2147483648LL, 4294967295LL}) {
    numbers.push_back(n);
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const RemovedAfter in_file((folder / "numbers.txt").string());
  const RemovedAfter out_file((folder / "number_texts.txt").string());
  const std::string &in = in_file.path(), &out = out_file.path();
  {
    // The inner scope closes the file, so that all numbers are written out before the script reads
    // them.
    std::ofstream file(in);
    for (std::int64_t n : numbers) file << n << "\n";
  }
  const std::string script =
      std::string(GVX_SOURCE_DIR) + "/app/relationship/tests/number_oracle.py";
  ASSERT_EQ(run_program_and_wait("/usr/bin/python3", {"/usr/bin/python3", script, in, out}, 60000),
            0);
  std::ifstream answers(out);
  std::int64_t n = 0;
  std::string roman, commas;
  std::size_t answered = 0;
  // Each answer is three words. An empty numeral is given as "-", because >> skips blanks and
  // would take the next word in its place.
  while (answers >> n >> roman >> commas) {
    ++answered;
    char text[kRomanTextSize];
    if (n >= 0 && n <= UINT32_MAX) {
      EXPECT_EQ(Number_ToRoman(text, static_cast<std::uint32_t>(n)), roman == "-" ? "" : roman)
          << n;
    }
    if (n >= INT32_MIN && n <= INT32_MAX) {
      char with_commas[kCommasTextSize];
      Number_ToTextCommas(static_cast<std::int32_t>(n), with_commas);
      EXPECT_EQ(std::string(with_commas), commas) << n;
    }
  }
  // An answer that is missing or cannot be parsed ends the loop early; without this count the
  // numbers after it would go unchecked and the test would still pass.
  EXPECT_EQ(answered, numbers.size());
}

}  // namespace

/*
 * Drives the surname, given name, full name and date checks through tables of inputs and expected
 * results. The name checks take a rule code and a mode, and may rewrite the caller's buffers, so a
 * row compares both the returned number and the texts left behind. Name tests share a fixture that
 * supplies the context, and put their texts in buffers with guard bytes that reveal a write past
 * the end. The date tests need no context and compare returned numbers alone, first on ranges
 * built directly and then on ranges made from packed dates.
 */
#include "app/names/name_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/names/name_key.h"

namespace {

// Lets unique_ptr release the context through NameKey_Free instead of delete.
struct ContextDeleter {
  void operator()(NameKeyContext* c) const { NameKey_Free(c); }
};

// GoogleTest builds a new fixture object for each test, so a context is never carried from one
// test to the next.
class NameCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.reset(NameKey_NewBuiltIn(kNameKeyVersion, 0));
    // A fatal failure in SetUp keeps the test body from running, so the tests can pass context()
    // on without a null test of their own.
    ASSERT_NE(context_, nullptr);
  }
  const NameKeyContext* context() const { return context_.get(); }

 private:
  std::unique_ptr<NameKeyContext, ContextDeleter> context_;
};

// A caller's text buffer of the checks' size with guard bytes after it.
struct CheckBuffer {
  // The text and its terminator must fit below kCheckTextSize. A longer one would overwrite the
  // guard bytes here, and GuardIntact would then blame the function under test.
  explicit CheckBuffer(const std::string& text) {
    // The fill has to come before the copy. It also leaves no stray zero behind the text, which
    // the unterminated case further down relies on.
    std::memset(bytes, '#', sizeof(bytes));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
  }
  char* text() { return bytes; }
  // Looks at the bytes from kCheckTextSize on. Changes below that index are a check's normal work
  // and are judged by comparing the text instead.
  bool GuardIntact() const {
    for (std::size_t i = kCheckTextSize; i < sizeof(bytes); ++i) {
      if (bytes[i] != '#') return false;
    }
    return true;
  }
  char bytes[kCheckTextSize + 16];
};

// One call and what it must leave behind. Rows that expect nothing in the out text can omit the
// last field, because its initializer supplies an empty string.
struct TextCase {
  int code;
  int mode;
  const char* in;
  const char* text;  // the text afterwards
  int result;
  const char* out = "";  // the out text afterwards (supplied empty)
};

// Runs a table against one of the two single-text checks. The codes in the table must belong to
// the function that the flag selects, since surnames and given names use different code ranges.
void RunCases(const NameKeyContext* context, const TextCase* cases, std::size_t count,
              bool surname) {
  for (std::size_t i = 0; i < count; ++i) {
    const TextCase& c = cases[i];
    // New buffers for each row, because the checks edit in place and one row's repairs would
    // otherwise become the next row's input.
    CheckBuffer text(c.in), out("");
    int result = surname ? DataCheck_Surname(context, c.code, c.mode, text.text(), out.text())
                         : DataCheck_GivenNames(context, c.code, c.mode, text.text(), out.text());
    // Adds the code, mode and input to a failure message, as the expectations below are shared by
    // the whole table and their line alone does not tell which row failed.
    SCOPED_TRACE(testing::Message() << c.code << " mode " << c.mode << " \"" << c.in << "\"");
    EXPECT_EQ(result, c.result);
    EXPECT_STREQ(text.text(), c.text);
    EXPECT_STREQ(out.text(), c.out);
  }
}

// Pairs of rows show what the mode changes. Under code 515 "smith-" gives 5 in modes 0 and 3, but
// mode 3 alone turns the hyphen into a question mark. Mode 1 can answer 15 and leave the text as
// it was: under 518 "*smith" does so, while "*Smith" loses its star and gives 8.
TEST_F(NameCheckTest, SurnameRules) {
  // Some rows depend on each other's outcome. Code 523 in mode 3 fills an empty surname with two
  // backslashes, and code 521 accepts exactly that text with 0 although it reports the single
  // backslash in "a\b" with 11. Codes 512 and 527 lie just outside the tested rules 513 to 526 and
  // must give 1 with the text untouched.
  static const TextCase cases[] = {
      {513, 0, "  Smith\t Jones ", "Smith Jones", 6},  // blanks are rewritten in every mode
      {513, 0, " Smith", "Smith", 0},
      {514, 3, "x", "x", 0},
      {515, 3, "smith-", "smith?", 5},
      {515, 0, "smith-", "smith-", 5},
      {515, 3, "Smith-Jones", "Smith-Jones", 0},
      {515, 3, "Smith - Jones", "Smith ? Jones", 5},
      {517, 3, "van_Dyke", "van Dyke", 7},
      {517, 3, "_Smith", "?Smith", 7},
      {518, 1, "*", "*", 15},
      {518, 1, "*smith", "*smith", 15},
      {518, 3, "*smith", "smith", 8},
      {518, 1, "*Smith", "Smith", 8},
      {518, 3, "Sm*th", "Sm???th", 8},
      {518, 0, "Sm*th", "Sm*th", 8},
      {519, 3, ".Smith", "Smith", 10},
      {519, 3, "St.John", "StJohn", 10},
      {519, 3, "St. John.", "St. John.", 0},
      {520, 1, "Smith, Jr", "Smith, Jr", 15},
      {520, 0, "Smith, Jr", "Smith, Jr", 0},
      {520, 0, "Smith,", "Smith,", 11},
      {520, 3, "Smith , ", "Smith", 11},
      {521, 3, "Smith (Jones)", "Smith", 16, "Jones"},
      {521, 0, "Smith (Jones)", "Smith (Jones)", 16},
      {521, 3, "Smith (Jones", "Smith Jones", 11},
      {521, 3, "Sm##ith", "Smith", 11},
      {521, 1, "Sm#ith", "Sm#ith", 15},
      {521, 0, "Sm#ith", "Sm#ith", 11},
      {521, 3, "Smith 3rd", "Smith 3rd", 0},
      {521, 3, "Smith2", "Smith2", 11},  // digits are reported, never removed
      {521, 1, "Smith2", "Smith2", 15},
      {521, 3,
       "Sm\x01th \xDE"
       "or",
       "Sm?th ?or", 11},
      {521, 3,
       "\x8A"
       "olc",
       "\x8A"
       "olc",
       0},
      {521, 3, "a\\b", "a\\b", 11},
      {521, 3, "\\\\", "\\\\", 0},
      {522, 3, "?Smith", "Smith", 9},
      {522, 1, "?smith", "?smith", 15},
      {522, 3, "Sm?????", "Sm???", 9},
      {522, 3, "???", "???", 9},
      {522, 3, "Smith", "Smith", 0},
      {523, 1, "", "???", 12},
      {523, 3, "", "\\\\", 12},
      {523, 0, "", "", 12},
      {523, 0, "Smith", "Smith", 0},
      {524, 0, "SMITH", "Smith", 3},  // the word rule rewrites in every mode
      {524, 3, "smith?", "Smith?", 3},
      {524, 0, "McDONALD", "McDONALD", 0},
      {524, 0, "de la cruz", "De La Cruz", 3},
      {524, 1, "smith iii", "Smith III", 3},
      {524, 0, "smith iii", "Smith iii", 3},
      {524, 2, "O'Brien", "O'Brien", 0},
      {524, 3, "O'Brien", "O'Brien", 0},
      {524, 2, "DeVries MacLeod VanDyke", "DeVries MacLeod VanDyke", 0},
      {524, 2, "McDonaLd", "McDonaLd", 3},
      {524, 3, "McDonaLd", "McDonald", 3},
      {525, 3, "McDONALD", "McDonald", 3},
      {525, 3, "MACDONALD", "Macdonald", 3},
      {525, 3, "van", "Van", 3},
      {525, 3, "de", "de", 0},
      {525, 3, "O'BRIEN-SMITH", "O'Brien-Smith", 3},
      {525, 0, "McDONALD", "McDONALD", 3},
      {526, 3, "", "", 0},
      {526, 3, "Smith", "Smith", 17},
      {512, 3, "Smith", "Smith", 1},
      {527, 3, "Smith", "Smith", 1},
  };
  RunCases(context(), cases, std::size(cases), true);
}

TEST_F(NameCheckTest, GivenNameRules) {
  static const TextCase cases[] = {
      {769, 0, "John\tHenry", "John Henry", 6},
      {770, 3, "Mary-", "Mary?", 5},
      {771, 3, "Mary_Ann", "Mary Ann", 7},
      {772, 3, "*John", "John", 8},
      {772, 3, "*john", "???john", 8},
      {773, 3, "J.R.", "J. R.", 10},
      {773, 3, "John R", "John R.", 10},
      {773, 0, "John R", "John R", 0},  // initials get their stop only when fixing
      {773, 3, "Ann O Neil", "Ann O Neil", 0},
      {773, 3, "John, Jr.", "John, Jr.", 0},
      {774, 3, "John ,", "John", 11},
      {774, 1, "John, Jr", "John, Jr", 0},  // commas are rejected in surnames only
      {775, 3, "John [Jack]", "John", 16, "Jack"},
      {776, 3, "?John", "John", 9},
      {776, 3, "?john", "?john", 9},
      {777, 3, "", "", 12},
      {777, 1, "", "???", 12},
      {778, 2, "JOHN", "John", 3},  // given names take the word rule, in every mode
      {778, 3, "McDonaLd", "McDonaLd", 0},
      {779, 3, "MARY ANN", "Mary Ann", 3},
      {780, 3, "", "", 0},
      {780, 3, "John", "John", 17},
      {768, 3, "John", "John", 1},
      {781, 3, "John", "John", 1},
  };
  RunCases(context(), cases, std::size(cases), false);
}

// Both calls work on the same buffer. The first turns "smith-" into "smith?" and returns 5, then
// the word rule capitalises what it finds there and returns 3, so the final text shows both
// repairs.
TEST_F(NameCheckTest, SequenceOfRulesOnOneSurname) {
  CheckBuffer surname("smith-"), out("");
  EXPECT_EQ(DataCheck_Surname(context(), 515, kCheckFix, surname.text(), out.text()), 5);
  EXPECT_EQ(DataCheck_Surname(context(), 524, kCheckFix, surname.text(), out.text()), 3);
  EXPECT_STREQ(surname.text(), "Smith?");
}

// Three texts before the call and the same three after it. The out text has an input too, because
// words moved into it are joined to what it already holds.
struct FullCase {
  int code;
  int mode;
  const char* given_in;
  const char* surname_in;
  const char* out_in;
  const char* given;
  const char* surname;
  const char* out;
  int result;
};

// A result of 0 does not mean the texts are unchanged: code 1025 turns "John Jr." into "John, Jr."
// and still returns 0. A suffix is moved out of the surname "Smith Jr.", but a surname consisting
// of "Jr." alone stays where it is.
TEST_F(NameCheckTest, FullNameRules) {
  // The place of moved words differs by code. Code 1026 adds titles after the existing out text,
  // so "Rev." becomes "Rev. Dr.", while 1028 puts suffixes before it, so "Esq." becomes "Jr.
  // Esq."; with an empty out text the suffix keeps a leading comma, as in ", Jr.". Code 1029 moves
  // a title from the front of the given names, but answers 22 and moves nothing for "John Dr.
  // Paul".
  static const FullCase cases[] = {
      {1025, 3, "John Jr.", "Smith", "", "John, Jr.", "Smith", "", 0},
      {1025, 3, "John, Jr.", "Smith", "", "John, Jr.", "Smith", "", 0},
      {1025, 3, "John", "Smith Jr. Esq.", "", "John, Jr. Esq.", "Smith", "", 13},
      {1025, 0, "John", "Smith Jr.", "", "John", "Smith Jr.", "", 13},
      {1025, 3, "John", "Jr.", "", "John", "Jr.", "", 0},
      {1026, 3, "Dr. John", "Smith", "Rev.", "John", "Smith", "Rev. Dr.", 14},
      {1026, 3, "Lt. Col. John", "Smith", "", "John", "Smith", "Lt. Col.", 14},
      {1026, 3, "John", "Smith", "", "John", "Smith", "", 0},
      {1027, 3, "Dr. John", "Smith", "", "Dr. John", "Smith", "", 0},
      {1028, 3, "John Jr.", "Smith", "", "John", "Smith", ", Jr.", 13},
      {1028, 3, "John, Jr.", "Smith", "", "John", "Smith", ", Jr.", 0},
      {1028, 3, "John jr", "Smith", "", "John", "Smith", ", Jr.", 13},
      {1028, 3, "John Jr. Esq.", "Smith", "", "John", "Smith", ", Jr. Esq.", 13},
      {1028, 3, "John, Jr", "Smith", "Esq.", "John", "Smith", "Jr. Esq.", 0},
      {1028, 3, "John", "Smith Esq.", "", "John", "Smith Esq.", "", 21},
      {1028, 0, "John Jr.", "Smith", "", "John Jr.", "Smith", "", 13},
      {1029, 3, "Dr. John", "Smith", "", "John", "Smith", "Dr.", 0},
      {1029, 3, "John Dr. Paul", "Smith", "", "John Dr. Paul", "Smith", "", 22},
      {1029, 3, "John", "Baron", "", "John", "Baron", "", 22},
      {1030, 3, "John", "Smith", "", "John", "Smith", "", 1},
  };
  for (const FullCase& c : cases) {
    CheckBuffer given(c.given_in), surname(c.surname_in), out(c.out_in);
    SCOPED_TRACE(testing::Message() << c.code << " mode " << c.mode << " \"" << c.given_in
                                    << "\" \"" << c.surname_in << "\"");
    EXPECT_EQ(
        DataCheck_FullName(context(), c.code, c.mode, given.text(), surname.text(), out.text()),
        c.result);
    EXPECT_STREQ(given.text(), c.given);
    EXPECT_STREQ(surname.text(), c.surname);
    EXPECT_STREQ(out.text(), c.out);
  }
}

// Fixes that lengthen a text stop at its 105 characters.
TEST_F(NameCheckTest, FixesNeverWriteBeyondTheText) {
  // A star inside a name becomes three question marks, as "Sm*th" shows above, so 105 stars would
  // need 315 characters. The expected text is 105 question marks.
  CheckBuffer stars(std::string(kCheckTextMax, '*')), out("");
  EXPECT_EQ(DataCheck_Surname(context(), 518, kCheckFix, stars.text(), out.text()), 8);
  EXPECT_EQ(std::string(stars.text()), std::string(kCheckTextMax, '?'));
  EXPECT_TRUE(stars.GuardIntact());

  // The loop stops at 104 characters, or 52 pairs, because another pair would make 106. Without
  // the last blank 103 remain, and a stop after each of the 52 initials would need 155, well past
  // the limit.
  std::string initials;
  while (initials.size() + 2 <= kCheckTextMax) initials += "A ";
  initials.pop_back();
  CheckBuffer given(initials);
  EXPECT_EQ(DataCheck_GivenNames(context(), 773, kCheckFix, given.text(), out.text()), 10);
  EXPECT_EQ(std::strlen(given.text()), kCheckTextMax);
  // The beginning shows that stops really were inserted; the length alone would not tell what
  // filled the text.
  EXPECT_EQ(std::string(given.text()).substr(0, 6), "A. A. ");
  EXPECT_TRUE(given.GuardIntact());

  // The given text is already full, so there is no room for the suffix found in the surname. The
  // finding is still reported as 13 and the length stays at 105.
  CheckBuffer long_given(std::string(kCheckTextMax, 'x')), surname("Smith Jr.");
  EXPECT_EQ(
      DataCheck_FullName(context(), 1025, kCheckFix, long_given.text(), surname.text(), out.text()),
      13);
  EXPECT_EQ(std::strlen(long_given.text()), kCheckTextMax);
  EXPECT_TRUE(long_given.GuardIntact());

  // Moved words fill the out text no further than its own 105 characters.
  CheckBuffer full_out(std::string(100, 'o')), titled("Lt. Col. John");
  // The 100 characters present plus a blank and "Lt. Col." would make 109. The return value is not
  // examined here, as the length and the guard bytes are what this case is about.
  DataCheck_FullName(context(), 1026, kCheckFix, titled.text(), surname.text(), full_out.text());
  EXPECT_EQ(std::strlen(full_out.text()), kCheckTextMax);
  EXPECT_TRUE(full_out.GuardIntact());

  // A caller's text without a terminator within 105 characters is read no further.
  CheckBuffer unterminated(std::string(kCheckTextMax, 'a'));
  // Replaces the terminator that the constructor copied. With '#' in the bytes behind it the array
  // now holds no zero at all, so a search for the end without a limit would leave the buffer.
  unterminated.bytes[kCheckTextMax] = 'a';
  EXPECT_EQ(DataCheck_Surname(context(), 524, kCheckFix, unterminated.text(), out.text()), 3);
  EXPECT_EQ(unterminated.bytes[0], 'A');
  // The check itself must put the terminator back at index 105, so the caller gets a proper string
  // even though it did not supply one.
  EXPECT_EQ(unterminated.bytes[kCheckTextMax], 0);
}

// A broken rule returns its own code, a kept one 0, and a code without a rule here, such as 1280,
// 1294 or 1298, returns 1. Pairs of rows sit one day apart around a limit: under 1289, 1 January
// 1800 to 1 January 1920 passes and one day more is reported. Which argument holds the later date
// depends on the code: the first in the 1281 rows, the second in the 1289 rows.
TEST(DateCheck, IntervalRules) {
  struct Case {
    int code;
    DateRange first;
    DateRange second;
    int result;
  } cases[] = {
      // Thirteen years to the day is old enough; one day less is not.
      {1281, DateRange_Make(1913, 5, 10, 1913, 5, 10), DateRange_Make(1900, 5, 10, 1900, 5, 10), 0},
      {1281, DateRange_Make(1913, 5, 9, 1913, 5, 9), DateRange_Make(1900, 5, 10, 1900, 5, 10),
       1281},
      {1282, DateRange_Make(1913, 5, 9, 1913, 5, 9), DateRange_Make(1900, 5, 10, 1900, 5, 10),
       1282},
      // A year-only first date reaches to its last day.
      {1281, DateRange_Make(1913, 1, 1, 1913, 12, 31), DateRange_Make(1900, 6, 1, 1900, 6, 1), 0},
      {1283, DateRange_Make(1950, 1, 1, 1950, 1, 1), DateRange_Make(1900, 1, 1, 1900, 1, 1), 1283},
      {1283, DateRange_Make(1949, 12, 31, 1949, 12, 31), DateRange_Make(1900, 1, 1, 1900, 1, 1), 0},
      {1285, DateRange_Make(1900, 1, 2, 1900, 1, 2), DateRange_Make(1900, 1, 1, 1900, 1, 1), 1285},
      {1285, DateRange_Make(1900, 1, 1, 1900, 1, 1), DateRange_Make(1900, 1, 1, 1900, 1, 1), 0},
      {1287, DateRange_Make(1900, 1, 1, 1900, 12, 31), DateRange_Make(1900, 6, 1, 1900, 6, 1), 0},
      {1287, DateRange_Make(1900, 5, 1, 1900, 5, 1), DateRange_Make(1900, 6, 1, 1900, 6, 1), 1287},
      {1289, DateRange_Make(1800, 1, 1, 1800, 1, 1), DateRange_Make(1920, 1, 2, 1920, 1, 2), 1289},
      {1289, DateRange_Make(1800, 1, 1, 1800, 1, 1), DateRange_Make(1920, 1, 1, 1920, 1, 1), 0},
      {1293, DateRange_Make(1900, 6, 15, 1900, 6, 15), DateRange_Make(1910, 6, 14, 1910, 6, 14),
       1293},
      {1293, DateRange_Make(1900, 6, 15, 1900, 6, 15), DateRange_Make(1910, 6, 15, 1910, 6, 15), 0},
      {1297, DateRange_Make(1900, 6, 15, 1900, 6, 15), DateRange_Make(1900, 6, 16, 1900, 6, 16),
       1297},
      {1294, DateRange_Make(1900, 1, 1, 1900, 1, 1), DateRange_Make(1900, 1, 1, 1900, 1, 1), 1},
      {1295, DateRange_Make(1900, 1, 1, 1900, 1, 1), DateRange_Make(1900, 1, 1, 1900, 1, 1), 1},
      {1280, DateRange_Make(1900, 1, 1, 1900, 1, 1), DateRange_Make(1900, 1, 1, 1900, 1, 1), 1},
      {1298, DateRange_Make(1900, 1, 1, 1900, 1, 1), DateRange_Make(1900, 1, 1, 1900, 1, 1), 1},
  };
  for (const Case& c : cases) {
    // The date rules are called with a null context, which is why these tests use plain TEST and
    // not the fixture.
    EXPECT_EQ(DataCheck_Dates(nullptr, c.code, c.first, c.second), c.result) << c.code;
  }
}

// The scanner's road: dates of the wrapper made into ranges.
TEST(DateCheck, RangesOfPackedDates) {
  // Copies the three words into a vector so that two ranges can be compared with the vector's own
  // equality.
  auto words = [](PackedDate d) {
    DateRange r = DateRange_FromDate(d);
    return std::vector<std::uint32_t>{r.words[0], r.words[1], r.words[2]};
  };
  auto same = [&](PackedDate d, DateRange expected) {
    return words(d) ==
           std::vector<std::uint32_t>{expected.words[0], expected.words[1], expected.words[2]};
  };
  EXPECT_TRUE(same(DateSet(1913, 5, 10, kDateExact), DateRange_Make(1913, 5, 10, 1913, 5, 10)));
  // A day of 0 stands for the whole month, here ending on the 28th because 1900 was not a leap
  // year. The kDateAbout qualifier does not widen the range.
  EXPECT_TRUE(same(DateSet(1900, 2, 0, kDateAbout), DateRange_Make(1900, 2, 1, 1900, 2, 28)));
  // With month and day both 0 the range covers the year from its first day to its last.
  EXPECT_TRUE(same(DateSet(1904, 0, 0, kDateExact), DateRange_Make(1904, 1, 1, 1904, 12, 31)));
  EXPECT_TRUE(
      same(DateRangeSet(1880, 1885, kDateYearRange), DateRange_Make(1880, 1, 1, 1885, 12, 31)));

  // The second date of the three checks below, so that only the first date varies between them.
  PackedDate child = DateSet(1900, 5, 10, kDateExact);
  EXPECT_EQ(DataCheck_Dates(nullptr, 1281, DateRange_FromDate(DateSet(1913, 5, 10, kDateExact)),
                            DateRange_FromDate(child)),
            0);
  // One day short of thirteen years must still be reported after the conversion, which shows that
  // packing and unpacking a date does not shift it by a day.
  EXPECT_EQ(DataCheck_Dates(nullptr, 1281, DateRange_FromDate(DateSet(1913, 5, 9, kDateExact)),
                            DateRange_FromDate(child)),
            1281);
  // A year alone may still be thirteen years: its last day counts.
  EXPECT_EQ(DataCheck_Dates(nullptr, 1281, DateRange_FromDate(DateSet(1913, 0, 0, kDateExact)),
                            DateRange_FromDate(child)),
            0);
}

}  // namespace

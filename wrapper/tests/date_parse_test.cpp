/*
 * Checks how typed text becomes a packed date and which result code comes with it. DateFromString
 * is tested from text, while DateCheck and DateCheck2 are called directly with numbers to cover
 * the rules for one and two date parts; DateValidate then runs over dates already packed. The
 * outcome also depends on shared state: the loaded vocabulary, and two preference hooks that give
 * the cut-off year and the day order. The fixture sets all of these up before a test and takes
 * them down after it, and the vocabulary test manages its own.
 */
#include "wrapper/date_parse.h"

#include <gtest/gtest.h>

#include <string>

#include "wrapper/date_vocabulary.h"
#include "wrapper/instance.h"
#include "wrapper/tests/date_test_support.h"

namespace {

// Putting this in a row brings the file preferences into play; a null file leaves them out.
FamilyFile* const kFile = TestFamilyFile();

// The hooks are plain functions without context of their own, so the values they return live at
// namespace scope, where SetUp and ExpectParses can change them.
std::uint16_t cutoff_year = 1752;
std::uint32_t date_format = 0;
std::uint16_t Cutoff(FamilyFile*) { return cutoff_year; }
std::uint32_t Format(FamilyFile*) { return date_format; }

class DateParseTest : public ::testing::Test {
 protected:
  // Month names and words must be loaded before any text is parsed. The two values are reset here
  // because ExpectParses leaves date_format as its last row set it.
  void SetUp() override {
    UseEnglishDateVocabulary();
    cutoff_year = 1752;
    date_format = 0;
    FunctionSet_DBPrefsGetCutoffYear(Cutoff);
    FunctionSet_DBPrefsGetDateFormat(Format);
  }
  void TearDown() override {
    // Clearing the hooks keeps later tests from calling into this file's functions.
    FunctionSet_DBPrefsGetCutoffYear(nullptr);
    FunctionSet_DBPrefsGetDateFormat(nullptr);
    DropDateVocabulary();
  }
};

struct ParseCase {
  const char* text;
  PackedDate date;
  // In the parse tables 0 means the text was accepted, and 3 still comes with a usable date but
  // marks a year under 100. Any other code comes with DateEmpty(). Empty text also yields
  // DateEmpty(), but with code 0, so the date alone does not tell a refusal from a blank field.
  int code;
  FamilyFile* file = nullptr;
  std::uint32_t order = 0;
  int all_languages = 0;
};

void ExpectParses(const ParseCase& c) {
  // Must be set before the parse, since the Format hook returns it during the call.
  date_format = c.order;
  // No row expects -1, so a parse that fails to write its code shows up.
  int code = -1;
  PackedDate got = DateFromString(c.file, c.text, 0, c.all_languages, &code);
  EXPECT_EQ(code, c.code) << '"' << c.text << '"';
  EXPECT_EQ(got, c.date) << '"' << c.text << "\" low " << std::hex << date_low(got) << " high "
                         << date_high(got);
}

// A lone small number is tried as a month first: "12" is December without a year, while "50" can
// only be a year and gets code 3. Leading zeros do not count towards the size, so "00012" reads
// like "12", but "12345" and "5000" are too large and give 12. Month names may be cut short,
// though not to "Ja". Day errors have separate codes: 2 for day 32, 4 for 31 April, 5 for 29
// February in a common year.
TEST_F(DateParseTest, SimpleForms) {
  const ParseCase cases[] = {
      {"", DateEmpty(), 0},
      {"   ", DateEmpty(), 0},
      {"1900", Day(1900, 0, 0), 0},
      {"50", Day(50, 0, 0), 3},
      {"12", Day(0, 12, 0), 0},  // a month comes before a year
      {"5 Jan 1900", Day(1900, 1, 5), 0},
      {"JAN 1900", Day(1900, 1, 0), 0},
      {"Janu 1900", Day(1900, 1, 0), 0},
      {"Jan. 1900", Day(1900, 1, 0), 0},
      {"Jun1900", Day(1900, 6, 0), 0},
      {"Ja 1900", DateEmpty(), 9},
      {"January 5, 1900", Day(1900, 1, 5), 0},
      {"1900 Jan 5", Day(1900, 1, 5), 0},
      {"5.1.1900", Day(1900, 5, 1), 0},
      {"1-5-1900", Day(1900, 1, 5), 0},  // "-" separates parts of one date in the lenient pass
      {"1/5-1900", Day(1900, 1, 5), 0},
      {"1-5/1900", TwoPart(1900, 1, 0, 1900, 5, 0), 0},  // not one date: January to May
      {"29 Feb 1900", DateEmpty(), 5},
      {"29 Feb 2000", Day(2000, 2, 29), 0},
      {"31 Apr 1900", DateEmpty(), 4},
      {"32 Jan 1900", DateEmpty(), 2},
      {"12345", DateEmpty(), 12},
      {"1900?", DateEmpty(), 12},
      {"00012", Day(0, 12, 0), 0},
      {"1900 x", DateEmpty(), 9},
      {"5000", DateEmpty(), 12},
  };
  for (const auto& c : cases) ExpectParses(c);
}

// A qualifier has to come first and needs a date after it: "1900 about" gives 9 and "about" alone
// gives 8. A status word must be the whole text, and its code goes into the month field with year
// and day 0. The slash in "DNS/CAN" belongs to the word, so it yields 18 and not the 19 of "DNS".
TEST_F(DateParseTest, QualifiersAndStatuses) {
  const ParseCase cases[] = {
      {"about", DateEmpty(), 8},
      {"about 1900", Day(1900, 0, 0, kDateAbout), 0},
      {"ABT 1850", Day(1850, 0, 0, kDateAbout), 0},
      {"circa 1850", Day(1850, 0, 0, kDateAbout), 0},
      {"ca 1850", Day(1850, 0, 0, kDateAbout), 0},
      {"c. 1850", Day(1850, 0, 0, kDateAbout), 0},
      {"CAL 1850", Day(1850, 0, 0, kDateAbout), 0},
      {"BEF 1828", Day(1828, 0, 0, kDateBefore), 0},
      {"before 5 Jan 1900", Day(1900, 1, 5, kDateBefore), 0},
      {"AFT 1850", Day(1850, 0, 0, kDateAfter), 0},
      {"aft. Mar 1850", Day(1850, 3, 0, kDateAfter), 0},
      {"1900 about", DateEmpty(), 9},
      // An estimated year is a one-year estimated range; with a month or day it keeps them as
      // an about-date, since the range layout holds years only.
      {"EST 1850", DateRangeSet(1850, 1850, 5), 0},
      {"est. 1840-1850", DateRangeSet(1840, 1850, 5), 0},
      {"EST 12 JAN 1850", Day(1850, 1, 12, kDateAbout), 0},
      {"unknown", Day(0, 30, 0), 0},
      {"?", Day(0, 30, 0), 0},
      {"Private", Day(0, 63, 0), 0},
      {"stillborn", Day(0, 23, 0), 0},
      {"DNS", Day(0, 19, 0), 0},
      {"DNS/CAN", Day(0, 18, 0), 0},
      {"wedded", Day(0, 28, 0), 0},
      {"March", Day(0, 3, 0), 0},  // a month alone is no status word's beginning
      {"dead", Day(0, 26, 0), 0},
      {"unknown 1900", DateEmpty(), 9},  // read again from the start as ordinary text
      {"DNS 1900", DateEmpty(), 9},
  };
  for (const auto& c : cases) ExpectParses(c);
}

// Order 0 reads the month first but swaps when the first number cannot be a month, so 13/1 is 13
// January. Order 1 reads the day first and does not swap back: 5/13 means month 13 and fails with
// code 1. A month given by name settles the matter whatever the order.
TEST_F(DateParseTest, DayOrderFollowsTheFile) {
  const ParseCase cases[] = {
      {"5/1/1900", Day(1900, 5, 1), 0, kFile, 0},
      {"5/1/1900", Day(1900, 1, 5), 0, kFile, 1},
      {"13/1/1900", Day(1900, 1, 13), 0, kFile, 0},
      {"13/1/1900", Day(1900, 1, 13), 0, kFile, 1},
      {"5/13/1900", Day(1900, 5, 13), 0, kFile, 0},
      {"5/13/1900", DateEmpty(), 1, kFile, 1},
      {"5/1", Day(0, 1, 5), 0, kFile, 1},
      {"5 Jan 1900", Day(1900, 1, 5), 0, kFile, 1},
      {"Jan 5 1900", Day(1900, 1, 5), 0, kFile, 1},
      // Order 2 is day first for writing only: reading keeps month first.
      {"5/1/1900", Day(1900, 5, 1), 0, kFile, 2},
      // Without a file the file's order plays no part.
      {"5/1/1900", Day(1900, 5, 1), 0, nullptr, 1},
      // Both parts of a joined date are read the same way round.
      {"5/1 - 10/2 1900",
       make_date(date_low(TwoPart(1900, 1, 5, 0, 0, 0)),
                 1u | 10u << 3 | 2u << 9 | std::uint32_t{kDateYearNotGiven} << 16),
       0, kFile, 1},
  };
  for (const auto& c : cases) ExpectParses(c);
}

// A double year names a day between 1 January and 24 March under two year counts, and the later
// year is stored: 12 February 1700/01 becomes 1701. Other days give 11, and a second year that is
// not the next one gives 10. Parts are compared after this step, so 5 January 1700/01 counts as
// 1701 and falls after 3 January 1701, which gives 13.
TEST_F(DateParseTest, DoubleDatesAndTheCutoffYear) {
  const ParseCase cases[] = {
      {"Feb 12 1700/01", Day(1701, 2, 12), 0, kFile},
      {"12 Feb 1700-01", Day(1701, 2, 12), 0, kFile},
      {"Apr 12 1700/01", DateEmpty(), 11, kFile},
      {"Mar 24 1700/01", Day(1701, 3, 24), 0, kFile},
      {"Mar 25 1700/01", DateEmpty(), 11, kFile},
      {"Feb 12 1700/02", DateEmpty(), 10, kFile},
      {"Feb 12 1700/1701", Day(1701, 2, 12), 0, kFile},
      {"Feb 12 1799/00", DateEmpty(), 10, kFile},  // after the cut-off year
      {"Feb 12 1799/00", Day(1800, 2, 12), 0},     // no file: the cut-off is not consulted
      {"Feb 1700/01", Day(1701, 2, 0), 0, kFile},
      {"27 OCT 1699/00", DateEmpty(), 11, kFile},
      {"Feb 12 50/51", DateEmpty(), 9},
      // Two parts are put in order by the years they are kept as.
      {"Mar 25 1701 - Feb 3 1701/02", TwoPart(1701, 3, 25, 1702, 2, 3), 0, kFile},
      {"Jan 5 1700/01 - Jan 3 1701", DateEmpty(), 13, kFile},
      {"Jan 1700/01 - Feb 1700/01", TwoPart(1701, 1, 0, 0xFFFE, 2, 0), 0, kFile},
  };
  for (const auto& c : cases) ExpectParses(c);
}

TEST_F(DateParseTest, RangesAndTwoPartDates) {
  // TwoPart supplies only the first half here, and its second-part arguments have no effect on
  // that half. The second half is built by hand because the parser marks the missing second year
  // with kDateYearNotGiven, not with 0.
  const PackedDate jan_5_10 = make_date(date_low(TwoPart(1900, 1, 5, 0, 0, 10)),
                                        1u | 10u << 3 | std::uint32_t{kDateYearNotGiven} << 16);
  // Bare years use the range layout, while a month or day on the parts calls for the two-part
  // layout. Equal years collapse to one plain year, but two equal full dates are refused with 13.
  // After "Jan 10" a 5 is taken as May, whereas the 20 in "Jan 31-20" cannot be a month and is
  // refused. The second year may be stored or marked as not given: January to June 1900 stores
  // 1900, January to February does not.
  const ParseCase cases[] = {
      {"Jan 5-10/1900", jan_5_10, 0},
      {"Jan 5 - 10, 1900", jan_5_10, 0},
      {"5-10 Jan 1900", jan_5_10, 0},
      {"Jan 31-20 1900", DateEmpty(), 13},
      {"10-5 Jan", make_date(10u << 16 | 6, 1u | 1u << 9 | 5u << 16), 3},  // year 10 to Jan 5
      {"Jan 10-5 1900", TwoPart(1900, 1, 10, 1900, 5, 0), 0},              // 10 January to May
      {"1840-1850", DateRangeSet(1840, 1850, 4), 0},
      {"BET 1840 AND 1850", DateRangeSet(1840, 1850, 4), 0},
      {"between 1840 and 1850", DateRangeSet(1840, 1850, 4), 0},
      {"from 1900 to 1905", DateRangeSet(1900, 1905, 4), 0},
      {"1850-1850", Day(1850, 0, 0), 0},
      {"1850-1840", DateEmpty(), 13},
      {"1890-0", DateRangeSet(1890, 1900, 4), 0},  // a second year of 0 closes the century
      {"FROM Jan 1820 TO DEC 1825", TwoPart(1820, 1, 0, 1825, 12, 0), 0},
      {"FROM 1 JAN 1980 TO 1 FEB 1982", TwoPart(1980, 1, 1, 1982, 2, 1), 0},
      {"5 Jan 1900 - 3 Mar 1905", TwoPart(1900, 1, 5, 1905, 3, 3), 0},
      {"Jan 1900 - Jun 1900", TwoPart(1900, 1, 0, 1900, 6, 0), 0},
      {"Jan 1900 - Feb 1900",
       make_date(date_low(TwoPart(1900, 1, 0, 0, 0, 0)),
                 1u | 2u << 9 | std::uint32_t{kDateYearNotGiven} << 16),
       0},
      {"Jan 5 1900 - Jan 5 1900", DateEmpty(), 13},
      {"Jan - Jan", DateEmpty(), 2},
  };
  for (const auto& c : cases) ExpectParses(c);

  // A two-part date typed without any year carries the not-given year in both halves.
  int code = -1;
  PackedDate no_year = DateFromString(nullptr, "Jan 5 - Feb 10", 0, 0, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(DateGetYear(no_year), kDateYearNotGiven);
  EXPECT_EQ(DateGetQualifier(no_year), kDateTwoPart);
}

// The accented letters are single bytes, 0xE9 for the small and 0xC9 for the capital e acute, not
// UTF-8 pairs. With all_languages at 0 only the names of the current locale are read, so the same
// French text fails with code 9.
TEST_F(DateParseTest, MonthNamesOfEveryLanguage) {
  const ParseCase cases[] = {
      {"5 f\xE9vrier 1900", Day(1900, 2, 5), 0, nullptr, 0, 1},
      {"5 f\xE9vrier 1900", DateEmpty(), 9, nullptr, 0, 0},
      {"5 F\xC9VR. 1900", Day(1900, 2, 5), 0, nullptr, 0, 1},  // case folds the accent too
      {"3 Dezember 1900", Day(1900, 12, 3), 0, nullptr, 0, 1},
      {"3 M\xE4rz 1900", Day(1900, 3, 3), 0, nullptr, 0, 1},
      {"3 mei 1900", Day(1900, 5, 3), 0, nullptr, 0, 1},
      {"3 agosto 1900", Day(1900, 8, 3), 0, nullptr, 0, 1},
      {"3 maart 1900", Day(1900, 3, 3), 0, nullptr, 0, 1},
      {"3 juin 1900", Day(1900, 6, 3), 0, nullptr, 0, 1},
      {"3 JUL 1900", Day(1900, 7, 3), 0, nullptr, 0, 1},
      {"3 maj 1900", Day(1900, 5, 3), 0, nullptr, 0, 1},
  };
  for (const auto& c : cases) ExpectParses(c);
}

TEST_F(DateParseTest, LongTextsAreRefusedWithinTheTokenTable) {
  // 30 tokens still read; the 31st is refused without touching memory past the table.
  std::string text;
  // Blanks make no tokens, so each round adds two, the number and the slash, and 15 rounds make
  // exactly 30.
  for (int i = 0; i < 15; ++i) text += "1 / ";
  int code = -1;
  DateFromString(nullptr, text.c_str(), 0, 0, &code);
  EXPECT_EQ(code, 9);
  text += "1";
  EXPECT_EQ(DateFromString(nullptr, text.c_str(), 0, 0, &code), DateEmpty());
  EXPECT_EQ(code, 9);
  std::string huge(100000, 'x');
  EXPECT_EQ(DateFromString(nullptr, huge.c_str(), 0, 0, &code), DateEmpty());
  EXPECT_EQ(code, 9);
  // An endless number must end as out of range, code 12, and not wrap round into a plausible year.
  std::string digits(100000, '7');
  EXPECT_EQ(DateFromString(nullptr, digits.c_str(), 0, 0, &code), DateEmpty());
  EXPECT_EQ(code, 12);
  EXPECT_EQ(DateFromString(nullptr, nullptr, 0, 0, &code), DateEmpty());
  // The code pointer is optional.
  EXPECT_EQ(DateFromString(nullptr, "1900", 0, 0, nullptr), Day(1900, 0, 0));
}

TEST_F(DateParseTest, DateCheckRules) {
  const struct {
    const char* what;
    FamilyFile* file;
    // In dbl, -1 means no double year; in year, month and day, -2 means not given, while -1 is a
    // bad number and yields 12. With zero_missing set, a year of 0 also counts as not given: 5
    // January of year 0 then gives code 0 instead of 3. A double year with month 0 gives 11, since
    // nothing shows that the date lies before 25 March.
    int dbl, year, month, day, kind, zero_missing;
    PackedDate date;
    int code;
  } cases[] = {
      {"all missing", nullptr, -1, -2, -2, -2, 2, 0, DateEmpty(), 0},
      {"month missing", nullptr, -1, 1900, -2, 5, 2, 0, DateEmpty(), 1},
      {"day missing", nullptr, -1, 1900, 1, -2, 2, 0, DateEmpty(), 2},
      {"negative day", nullptr, -1, 1900, 1, -1, 2, 0, DateEmpty(), 12},
      {"negative year", nullptr, -1, -5, 1, 1, 2, 0, DateEmpty(), 12},
      {"day 32", nullptr, -1, 1900, 1, 32, 2, 0, DateEmpty(), 2},
      {"month 13", nullptr, -1, 1900, 13, 1, 2, 0, DateEmpty(), 1},
      {"day without month", nullptr, -1, 1900, 0, 5, 2, 0, DateEmpty(), 1},
      {"double year under 100", nullptr, 51, 50, 2, 1, 2, 0, DateEmpty(), 9},
      {"double year", kFile, 1, 1700, 2, 12, 2, 0, Day(1701, 2, 12), 0},
      {"double year, wrong digits", kFile, 2, 1700, 2, 12, 2, 0, DateEmpty(), 10},
      {"double year, month 0", kFile, 1, 1700, 0, 0, 2, 0, DateEmpty(), 11},
      {"qualifier with nothing", nullptr, -1, -2, 0, 0, 0, 0, DateEmpty(), 8},
      {"zero year missing, qualifier alone", nullptr, -1, 0, 0, 0, 1, 1, DateEmpty(), 8},
      {"leap day without a year", nullptr, -1, -2, 2, 29, 2, 0, Day(0, 2, 29), 0},
      {"two-digit year", nullptr, -1, 50, 1, 5, 2, 0, Day(50, 1, 5), 3},
      {"year 0 as typed", nullptr, -1, 0, 1, 5, 2, 0, Day(0, 1, 5), 3},
      {"year 0 missing", nullptr, -1, 0, 1, 5, 2, 1, Day(0, 1, 5), 0},
      {"year 4096", nullptr, -1, 4096, 1, 5, 2, 0, DateEmpty(), 12},
      {"kind 6 written as 2", nullptr, -1, 1900, 1, 5, 6, 0, Day(1900, 1, 5), 0},
      {"estimated year", nullptr, -1, 1850, 0, 0, 5, 0, DateRangeSet(1850, 1850, 5), 0},
      {"estimated with month", nullptr, -1, 1850, 3, 0, 5, 0, Day(1850, 3, 0, kDateAbout), 0},
      {"year range kind, one year", nullptr, -1, 1850, 0, 0, 4, 0, Day(1850, 0, 0), 0},
  };
  for (const auto& c : cases) {
    int code = -1;
    PackedDate got =
        DateCheck(c.file, c.dbl, c.year, c.month, c.day, c.kind, c.zero_missing, &code);
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(got, c.date) << c.what;
  }
}

TEST_F(DateParseTest, DateCheck2Rules) {
  const struct {
    const char* what;
    // Kinds 4 and 5 compare only years; kind 6 joins two parts, and falls back to a single date
    // when the second has no year, month or day. Both parts need matching detail, so a bare 1900
    // followed by February 1900 gives 14. A second part without a year is measured against the
    // first: March then February gives 13. The later part is checked as a date too, so 30 February
    // gives 4.
    int y1, m1, d1, kind, y2, m2, d2, second_kind, zero_missing;
    PackedDate date;
    int code;
  } cases[] = {
      {"year range", 1840, 0, 0, 4, 1850, 0, 0, 0, 0, DateRangeSet(1840, 1850, 4), 0},
      {"year range backwards", 1850, 0, 0, 4, 1840, 0, 0, 0, 0, DateEmpty(), 13},
      {"year range with a short year", 1840, 0, 0, 4, 50, 0, 0, 0, 0,
       make_date(1840u << 20 | 50u << 4 | 4, 0), 3},
      {"estimated short years", 40, 0, 0, 5, 50, 0, 0, 0, 0, DateRangeSet(40, 50, 5), 0},
      {"single date falls through", 1900, 1, 5, 6, -2, 0, 0, 1, 0, Day(1900, 1, 5), 0},
      {"month only in the second part", 1900, 0, 0, 6, 1900, 2, 0, 1, 0, DateEmpty(), 14},
      {"no first year, second only a year", -2, 1, 5, 6, 1900, 0, 0, 1, 0, DateEmpty(), 14},
      {"second month before the first", 1900, 3, 0, 6, -2, 2, 0, 1, 0, DateEmpty(), 13},
      {"second year before the first", 1900, 1, 5, 6, 1899, 2, 0, 1, 0, DateEmpty(), 13},
      {"same month without days or year", -2, 1, 0, 6, -2, 1, 0, 1, 0, DateEmpty(), 2},
      {"second part checked", 1900, 1, 5, 6, -2, 2, 30, 1, 0, DateEmpty(), 4},
      {"two-part", 1900, 1, 5, 6, 1905, 3, 3, 1, 0, TwoPart(1900, 1, 5, 1905, 3, 3), 0},
      {"zero second year is the first year", 1900, 1, 5, 6, 0, 0, 10, 1, 1,
       TwoPart(1900, 1, 5, 0, 0, 10), 0},
  };
  for (const auto& c : cases) {
    int code = -1;
    PackedDate got = DateCheck2(nullptr, -1, c.y1, c.m1, c.d1, c.kind, -1, c.y2, c.m2, c.d2,
                                c.second_kind, c.zero_missing, &code);
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(got, c.date) << c.what;
  }
}

TEST_F(DateParseTest, ValidateNormalisesStoredDates) {
  int code = -1;
  PackedDate parsed = DateFromString(nullptr, "Jan 5-10/1900", 0, 0, &code);
  // The rest of the test rests on this marker being present. DateValidate replaces it with 0,
  // meaning the same year, which is the form that DateIsValid accepts.
  ASSERT_EQ(DateGetYear2(parsed), kDateYearNotGiven);
  PackedDate validated = DateValidate(nullptr, date_low(parsed), date_high(parsed), &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(validated, TwoPart(1900, 1, 5, 0, 0, 10));
  // Validating again changes nothing.
  EXPECT_EQ(DateValidate(nullptr, date_low(validated), date_high(validated), &code), validated);

  // With no year in either half there is nothing for the second part to fall back on, so the date
  // is refused, although the parser itself returned code 0 for it.
  PackedDate no_year = DateFromString(nullptr, "Jan 5 - Feb 10", 0, 0, &code);
  EXPECT_EQ(DateValidate(nullptr, date_low(no_year), date_high(no_year), &code), DateEmpty());
  EXPECT_EQ(code, 12);

  // Stored dates go through the same rules as typed ones: a qualifier with nothing behind it gives
  // 8 and 30 February gives 4. A range with first year 0 is kept as it is, even though DateIsValid
  // answers 0 for it.
  const struct {
    PackedDate stored, expect;
    int code;
  } cases[] = {
      {DateEmpty(), DateEmpty(), 0},
      {Day(0, 30, 0), Day(0, 30, 0), 0},
      {Day(0, 63, 0), Day(0, 63, 0), 0},
      {Day(1900, 1, 5, kDateAfter), Day(1900, 1, 5, kDateAfter), 0},
      {Day(0, 0, 0, kDateBefore), DateEmpty(), 8},
      {Day(1900, 2, 30), DateEmpty(), 4},
      {DateRangeSet(1840, 1850, 4), DateRangeSet(1840, 1850, 4), 0},
      {DateRangeSet(1840, 1850, 5), DateRangeSet(1840, 1850, 5), 0},
      {DateRangeSet(0, 1850, 4), DateRangeSet(0, 1850, 4), 0},
      {TwoPart(1900, 1, 5, 1905, 3, 3), TwoPart(1900, 1, 5, 1905, 3, 3), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateValidate(nullptr, date_low(c.stored), date_high(c.stored), &code), c.expect)
        << std::hex << date_low(c.stored);
    EXPECT_EQ(code, c.code) << std::hex << date_low(c.stored);
  }
}

// Runs without the fixture because it loads, reloads and drops the vocabulary itself, so the order
// of its blocks matters.
TEST(DateVocabularyTest, WordsFromTheStringLibraryNamesFromTheLocale) {
  UseEnglishDateVocabulary();
  EXPECT_STREQ(date_word(0), "before ");
  EXPECT_STREQ(date_word(2), "");
  EXPECT_STREQ(date_word(48), "unknown");
  EXPECT_STREQ(date_word(57), "-");
  EXPECT_STREQ(date_word(21), "");  // between the qualifiers and the statuses
  EXPECT_STREQ(date_word(59), "");
  EXPECT_STREQ(date_word(-1), "");
  // Each group of words has its own length limit. Unused ids between the qualifiers and the
  // statuses, such as 21, take the status limit and pass as empty strings.
  for (int id = 0; id <= kDateWordLastConnector; ++id) {
    const int limit = id <= kDateWordLastQualifier   ? kDateQualifierMax
                      : id < kDateWordFirstConnector ? kDateStatusMax
                                                     : kDateConnectorMax;
    EXPECT_LE(std::string(date_word(id)).size(), static_cast<std::size_t>(limit)) << id;
  }
  EXPECT_STREQ(date_month_name(1, true), "January");
  EXPECT_STREQ(date_month_name(9, false), "Sep");
  EXPECT_STREQ(date_month_name(13, true), "");
  EXPECT_STREQ(date_day_name(1, true), "Monday");
  EXPECT_STREQ(date_day_name(7, false), "Sun");
  // The first argument picks the language whatever the locale is; 6 is past the last one and gives
  // an empty string.
  EXPECT_STREQ(date_label_month_name(1, 2, true), "f\xE9vrier");
  EXPECT_STREQ(date_label_month_name(5, 5, false), "maj");
  EXPECT_STREQ(date_label_month_name(6, 5, false), "");

  // Another locale: its own month and weekday names, read by the parser.
  ::setenv("LANG", "fr_FR.UTF-8", 1);
  // LANG decides here because UseEnglishDateVocabulary removed LC_ALL and LC_TIME, which would
  // take precedence. The names are replaced, not added to, so "February" no longer reads below.
  Date_Initialize();
  EXPECT_STREQ(date_month_name(2, true), "f\xE9vrier");
  EXPECT_STREQ(date_day_name(1, true), "lundi");
  int code = -1;
  EXPECT_EQ(DateFromString(nullptr, "5 F\xC9VRIER 1900", 0, 0, &code), DateSet(1900, 2, 5, 2));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(DateFromString(nullptr, "5 February 1900", 0, 0, &code), DateEmpty());
  EXPECT_EQ(code, 9);

  // Without the vocabulary nothing but numbers reads; without the string library no word does.
  DropDateVocabulary();
  EXPECT_STREQ(date_word(0), "");
  EXPECT_STREQ(date_month_name(1, true), "");
  EXPECT_EQ(DateFromString(nullptr, "5 Jan 1900", 0, 0, &code), DateEmpty());
  EXPECT_EQ(code, 9);
  ::setenv("LANG", "en_US.UTF-8", 1);
  // Only the date side is loaded again: month names come back from the locale, while the words
  // stay empty without the string library. For the same reason only Date_Uninitialize is needed at
  // the end.
  Date_Initialize();
  EXPECT_STREQ(date_word(0), "");
  EXPECT_STREQ(date_month_name(1, true), "January");
  Date_Uninitialize();
}

}  // namespace

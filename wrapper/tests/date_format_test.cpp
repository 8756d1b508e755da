/*
 * Checks the text written for a packed date against tables of date, format word and expected
 * string, then sends a large sweep of dates through writing, parsing and validating to see the
 * same date come back. The results depend on a vocabulary and on process-wide hooks, which the
 * fixture or a test installs and the fixture clears again. Passing a family file lets its cut-off
 * year and its word for "about" take effect. When text is read back, the format that the hook
 * reports must agree with the one used for writing.
 */
#include "wrapper/date_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "wrapper/date_parse.h"
#include "wrapper/date_vocabulary.h"
#include "wrapper/instance.h"
#include "wrapper/tests/date_test_support.h"

namespace {

FamilyFile* const kFile = TestFamilyFile();

std::uint16_t Cutoff(FamilyFile*) { return 1752; }
// What the Format hook reports. Tests change it while they run, so SetUp puts it back to 0.
std::uint32_t file_format = 0;
std::uint32_t Format(FamilyFile*) { return file_format; }
// Answers code 165 with a short word and other codes with a long one, so the written text shows
// which code the formatter asked for.
const char* AboutText(FamilyFile*, std::uint16_t code) { return code == 165 ? "c." : "circa"; }

class DateFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishDateVocabulary();
    FunctionSet_DBPrefsGetCutoffYear(Cutoff);
    file_format = 0;
  }
  // The hooks are shared by the whole process. Clearing them here also covers those a test
  // installed itself, even when that test failed half-way; otherwise they would reach the next
  // test.
  void TearDown() override {
    FunctionSet_DBPrefsGetCutoffYear(nullptr);
    FunctionSet_DBPrefsGetDateFormat(nullptr);
    FunctionSet_Global_String(nullptr);
    DropDateVocabulary();
  }
};

std::string Write(PackedDate date, DateFormatWord format, FamilyFile* file = nullptr,
                  std::uint16_t size = 64) {
  // The real buffer stays at 256 bytes; `size` is only what the formatter is told. The 'x' filling
  // makes sure that an empty result comes from a terminator the formatter wrote, not from zeros
  // that were already there.
  char buffer[256];
  std::memset(buffer, 'x', sizeof buffer);
  DateToStringFormat(file, date_low(date), date_high(date), buffer, size, format);
  return buffer;
}

struct FormatCase {
  PackedDate date;
  DateFormatWord format;
  const char* text;
  FamilyFile* file = nullptr;
};

void ExpectWrites(const FormatCase& c) {
  EXPECT_EQ(Write(c.date, c.format, c.file), c.text)
      << "format 0x" << std::hex << c.format << " low 0x" << date_low(c.date);
}

TEST_F(DateFormatTest, OrderSeparatorsAndNames) {
  // Bits 3 to 5 pick the separator and the month's form: 0x10 puts slashes around a month name,
  // while 0x18, 0x28 and 0x38 write numbers with slashes, dashes and full stops. 0x40 shortens a
  // month name but pads a month number, so 0x68 gives "01-5-1900". 0x80 pads the day.
  const PackedDate jan5 = Day(1900, 1, 5);
  const FormatCase cases[] = {
      {jan5, 0, "January 5, 1900"},
      {jan5, 1, "5 January 1900"},
      {jan5, 0x28, "1-5-1900"},
      {jan5, 0x68, "01-5-1900"},
      {jan5, 0x18, "1/5/1900"},
      {jan5, 0x38 | 1, "5.1.1900"},
      {jan5, 0x40, "Jan 5, 1900"},
      {jan5, 0x80 | 1, "05 January 1900"},
      {jan5, 0x10, "January/5/1900"},
      {jan5, 0x200, "JANUARY 5, 1900"},
      {jan5, 0x400 | 0x40, "jan 5, 1900"},
      {jan5, 0x600, "JANUARY 5, 1900"},  // upper case wins
      {jan5, 0x800 | 0x40, "Jan 5, 1900"},
      {Day(1900, 1, 0), 0, "January 1900"},
      {Day(1900, 0, 0), 0, "1900"},
      {Day(0, 1, 5), 0, "January 5"},
      {Day(0, 1, 5), 1, "5 January"},
      {Day(0, 12, 0), 0, "December"},
      {Day(1900, 11, 30), 1, "30 November 1900"},
      {DateEmpty(), 0, ""},
  };
  for (const auto& c : cases) ExpectWrites(c);
}

TEST_F(DateFormatTest, DoubleDatesUpToTheCutoffYear) {
  // In the old calendar the year began on 25 March, so up to 24 March a date no later than the
  // cut-off year 1752 shows both years: 12 February 1701 becomes "1700/01". When slashes already
  // separate the parts, the two years are joined by a dash. A year alone gives no season to judge
  // by and stays single.
  const FormatCase cases[] = {
      {Day(1701, 2, 12), 1, "12 February 1700/01", kFile},
      {Day(1701, 2, 12), 0x10, "February/12/1700-01", kFile},
      {Day(1701, 2, 0), 1, "February 1700/01", kFile},
      {Day(1701, 3, 24), 1, "24 March 1700/01", kFile},
      {Day(1701, 3, 25), 1, "25 March 1701", kFile},
      {Day(1701, 4, 12), 1, "12 April 1701", kFile},
      {Day(1701, 0, 0), 1, "1701", kFile},
      {Day(1753, 2, 12), 1, "12 February 1753", kFile},
      {Day(1752, 2, 12), 1, "12 February 1751/52", kFile},
      {Day(1701, 2, 12), 1, "12 February 1701"},  // no file, no double dating
      {Day(1610, 1, 1), 1, "1 January 1609/10", kFile},
  };
  for (const auto& c : cases) ExpectWrites(c);
}

TEST_F(DateFormatTest, QualifiersRangesAndStatuses) {
  // An open end of a range changes the wording: first year 0 gives "bef. 1850" and last year 4095
  // gives "aft. 1840", and in an estimated range a first year of 50 counts as open too. Bits 14
  // and 15 choose the joining word: none set is a dash, 0x4000 "and", 0x8000 "to", both "&". The
  // upper-case bit turns "unknown" into capitals but leaves "private" alone.
  const FormatCase cases[] = {
      {Day(1900, 0, 0, kDateBefore), 0, "before 1900"},
      {Day(1900, 0, 0, kDateBefore), 0x100, "bef. 1900"},
      {Day(1900, 0, 0, kDateAbout), 0, "about 1900"},
      {Day(1900, 0, 0, kDateAbout), 0x100, "abt. 1900"},
      {Day(1900, 3, 0, kDateAfter), 0x100, "aft. March 1900"},
      {DateRangeSet(1840, 1850, 4), 0, "bet. 1840 - 1850"},
      {DateRangeSet(1840, 1850, 4), 0x1000, "btw. 1840 - 1850"},
      {DateRangeSet(1840, 1850, 4), 0x2000, "1840 - 1850"},
      {DateRangeSet(1840, 1850, 4), 0x800000, "1840 - 1850"},
      {DateRangeSet(1840, 1850, 4), 0x4000, "bet. 1840 and 1850"},
      {DateRangeSet(1840, 1850, 4), 0x8000, "bet. 1840 to 1850"},
      {DateRangeSet(1840, 1850, 4), 0xC000, "bet. 1840 & 1850"},
      {DateRangeSet(1840, 1850, 4), 0x100000, "1840"},
      {DateRangeSet(0, 1850, 4), 0, "bef. 1850"},
      {DateRangeSet(1840, 4095, 4), 0, "aft. 1840"},
      {DateRangeSet(1850, 1850, 5), 0, "est. 1850"},
      {DateRangeSet(1840, 1850, 5), 0, "est. 1840-1850"},
      {DateRangeSet(50, 1850, 5), 0, "est. bef. 1850"},
      {DateRangeSet(1840, 4095, 5), 0, "est. aft. 1840"},
      {Day(0, 30, 0), 0, "unknown"},
      {Day(0, 30, 0), 0x200, "UNKNOWN"},
      {Day(0, 63, 0), 0x200, "private"},
      {Day(0, 23, 0), 0, "stillborn"},
      {Day(0, 29, 0), 0, ""},
  };
  for (const auto& c : cases) ExpectWrites(c);
}

TEST_F(DateFormatTest, TheFileChoosesTheWordForAbout) {
  // The hook supplies the word when a file is passed, unless 0x800 asks for the vocabulary's own.
  // Format 0x100 must lead to code 165, hence "c.".
  FunctionSet_Global_String(AboutText);
  const PackedDate about = Day(1900, 0, 0, kDateAbout);
  EXPECT_EQ(Write(about, 0, kFile), "circa 1900");
  EXPECT_EQ(Write(about, 0x100, kFile), "c. 1900");
  EXPECT_EQ(Write(about, 0x800, kFile), "about 1900");  // the vocabulary's word
  EXPECT_EQ(Write(about, 0, nullptr), "about 1900");
  // DateToString asks the file's format, even without a file.
  FunctionSet_DBPrefsGetDateFormat(Format);
  file_format = 1;
  char buffer[64];
  PackedDate d = Day(1900, 1, 5);
  EXPECT_STREQ(DateToString(nullptr, d, buffer, sizeof buffer), "5 January 1900");
}

TEST_F(DateFormatTest, TwoPartDatesByPartSet) {
  // A 0 in the second part means "as in the first", and what both parts share is written once:
  // January 5 to day 10 becomes "January 5 - 10, 1900". 0x100000 drops the days, 0x300000 the
  // months as well, and 0x700000 the second part too. In the 1701 case February is double-dated
  // and June is not, so both years have to appear.
  const FormatCase cases[] = {
      {TwoPart(1900, 1, 5, 0, 0, 10), 0, "bet. January 5 - 10, 1900"},
      {TwoPart(1900, 1, 5, 0, 0, 10), 1, "bet. 5 - 10 January 1900"},
      {TwoPart(1900, 1, 5, 0, 2, 10), 0, "bet. January 5 - February 10, 1900"},
      {TwoPart(1900, 1, 5, 0, 2, 10), 1, "bet. 5 January - 10 February 1900"},
      {TwoPart(1900, 1, 0, 0, 2, 0), 0, "bet. January - February 1900"},
      {TwoPart(1900, 1, 0, 1900, 6, 0), 0, "bet. January - June 1900"},
      {TwoPart(1900, 1, 0, 1905, 6, 0), 0, "bet. January 1900 - June 1905"},
      {TwoPart(1900, 1, 5, 1905, 3, 3), 0, "bet. January 5, 1900 - March 3, 1905"},
      {TwoPart(1900, 1, 5, 1905, 3, 3), 1, "bet. 5 January 1900 - 3 March 1905"},
      {TwoPart(1900, 1, 5, 1905, 3, 3), 0x100000, "January 1900 - March 1905"},
      {TwoPart(1900, 1, 5, 1905, 3, 3), 0x300000, "1900 - 1905"},
      {TwoPart(1900, 1, 5, 1905, 3, 3), 0x700000, "1900"},
      {TwoPart(1900, 1, 0, 1905, 0, 0), 0, "bet. January 1900 - 1905"},
      {TwoPart(0, 1, 0, 0, 3, 0), 0, "bet. January - March"},
      // The same year in both parts counts once, unless only one part is double-dated.
      {TwoPart(1701, 2, 0, 1701, 6, 0), 1, "bet. February 1700/01 - June 1701", kFile},
  };
  for (const auto& c : cases) ExpectWrites(c);
}

TEST_F(DateFormatTest, ShorteningLevels) {
  const PackedDate about = Day(1900, 1, 5, kDateAbout);
  const FormatCase cases[] = {
      {about, 0, "about January 5, 1900"}, {about, 0x100000, "about January 1900"},
      {about, 0x300000, "1900"},           {about, 0x4, "1900"},  // the year-only stage
      {Day(0, 1, 5), 0x300000, "January"},
  };
  for (const auto& c : cases) ExpectWrites(c);

  // Level 1 adds 0x100 and level 2 also 0x40; level 7 adds 0x00F00140 and sets the low three bits
  // to 4, and higher levels give the same. So 0x1239 first becomes 0x00F01379, and replacing its
  // order value 1 by 4 gives 0x00F0137C. A format that is already shortened does not get longer at
  // a lower level.
  int flag = -1;
  EXPECT_EQ(DateNewFormat(0, 1, 0, &flag), 0x100u);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(DateNewFormat(0, 2, 0, nullptr), 0x140u);
  EXPECT_EQ(DateNewFormat(0, 7, 0, &flag), 0x00F00144u);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(DateNewFormat(0, 8, 0, nullptr), 0x00F00144u);
  EXPECT_EQ(DateNewFormat(0, 0xFFFF, 0, nullptr), 0x00F00144u);
  EXPECT_EQ(DateNewFormat(0x00F00144, 1, 0, nullptr), 0x00F00144u);
  // The order field is replaced, the other bits kept.
  EXPECT_EQ(DateNewFormat(0x1239, 7, 0, nullptr), 0x00F0137Cu);
  // With 0 as the third argument the flag was set at the last level; with 1 it is set at level 0
  // instead, the other end of the scale.
  EXPECT_EQ(DateNewFormat(0x28, 0, 1, &flag), 0x28u);
  EXPECT_EQ(flag, 1);  // nothing shortened yet
  EXPECT_EQ(DateNewFormat(0x28, 1, 1, &flag), 0x128u);
  EXPECT_EQ(flag, 0);
}

TEST_F(DateFormatTest, BuffersThatAreTooSmallGetTheEmptyText) {
  const PackedDate d = Day(1900, 1, 5);
  // 26 is the smallest size accepted, whatever the text: "unknown" would fit in 25 bytes and still
  // comes back empty.
  EXPECT_EQ(Write(d, 0, nullptr, 25), "");
  EXPECT_EQ(Write(Day(0, 30, 0), 0, nullptr, 25), "");
  EXPECT_EQ(Write(d, 0, nullptr, 26), "January 5, 1900");
  // A text that does not fit the caller's buffer is not cut.
  EXPECT_EQ(Write(TwoPart(1900, 9, 25, 1905, 11, 30), 0, nullptr, 26), "");
  EXPECT_EQ(Write(TwoPart(1900, 9, 25, 1905, 11, 30), 0, nullptr, 64),
            "bet. September 25, 1900 - November 30, 1905");
  char one[1] = {'x'};
  DateToStringFormat(nullptr, date_low(d), date_high(d), one, 1, 0);
  EXPECT_EQ(one[0], '\0');
  // With no buffer there is nowhere to put a terminator, so the result is null and not an empty
  // text.
  EXPECT_EQ(DateToStringFormat(nullptr, date_low(d), 0, nullptr, 0, 0), nullptr);
}

TEST_F(DateFormatTest, MonthAndDayNames) {
  // The second argument chooses the full name (1) or the short one (0). Numbers outside the range
  // give an empty string, not null, so the result can be printed as it is.
  EXPECT_STREQ(DateMonthString(1, 1), "January");
  EXPECT_STREQ(DateMonthString(12, 0), "Dec");
  EXPECT_STREQ(DateMonthString(0, 1), "");
  EXPECT_STREQ(DateDayString(1, 1), "Monday");
  EXPECT_STREQ(DateDayString(6, 0), "Sat");
  EXPECT_STREQ(DateDayString(0, 1), "");
  EXPECT_STREQ(DateDayString(8, 1), "");
}

// The dates of the sweep below: every day, month and year form around the edges that matter
// (the double-dated season, the cut-off year, the smallest years), with qualifiers, two-part
// dates, year ranges and statuses.
std::vector<PackedDate> SweepDates() {
  std::vector<PackedDate> dates;
  const int years[] = {0, 100, 101, 102, 999, 1700, 1701, 1751, 1752, 1753, 1900, 4095};
  for (int year : years) {
    for (int month = 0; month <= 12; ++month) {
      const int last =
          DateLastDayOfMonth(static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
      for (int day : {0, 1, 24, 25, last}) {
        // Without a month there can be no day, so month 0 contributes the year alone.
        if (month == 0 && day != 0) continue;
        for (int kind : {kDateExact, kDateBefore, kDateAbout, kDateAfter}) {
          // Qualified forms are limited to the first day of months 1, 4, 7 and 10, which keeps the
          // sweep small while still covering both sides of 25 March.
          if (kind != kDateExact && (day != 1 || month % 3 != 1)) continue;
          dates.push_back(Day(year, month, day, kind));
        }
      }
    }
    // The forms below use year + 1 and year + 10, which from 4095 would pass the largest year.
    if (year < 101 || year >= 4095) continue;
    for (const auto& m : {std::pair{1, 5}, std::pair{2, 0}, std::pair{3, 24}, std::pair{3, 25}}) {
      // The second parts are chosen to come after the first: day 26 follows the latest first day,
      // 25, in the same month, and month 4 follows the latest first month. A first part without a
      // day gets a second part with one here, and the next line pairs like with like.
      dates.push_back(TwoPart(year, m.first, m.second, 0, m.second != 0 ? 0 : 4, 26));
      dates.push_back(TwoPart(year, m.first, m.second, 0, 4, m.second != 0 ? 2 : 0));
      dates.push_back(TwoPart(year, m.first, m.second, year + 1, 2, 3));
      dates.push_back(TwoPart(year, m.first, 0, year + 1, 0, 0));
    }
    dates.push_back(DateRangeSet(static_cast<std::uint16_t>(year),
                                 static_cast<std::uint16_t>(year + 10), kDateYearRange));
    dates.push_back(DateRangeSet(static_cast<std::uint16_t>(year),
                                 static_cast<std::uint16_t>(year + 10), kDateEstimatedRange));
    dates.push_back(DateRangeSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(year),
                                 kDateEstimatedRange));
  }
  for (int status : {13, 26, 30, 63}) dates.push_back(Day(0, status, 0));
  return dates;
}

// A second year equal to the first says what a second year of 0 says: the same year.
PackedDate SameYearAsZero(PackedDate date) {
  const std::uint32_t low = date_low(date), high = date_high(date);
  if (DateGetQualifier(low, high) != kDateTwoPart || (high & 7) != 1) return date;
  if ((high >> 16) != (low >> 16)) return date;
  // Clears the year in the top sixteen bits and keeps the month, the day and the low bits. January
  // to June 1900 then compares equal whether its second year was stored as 1900 or as 0.
  return make_date(low, high & 0xFFFFu);
}

// Whatever the formatter writes, the parser reads back as the same date (once validated, as
// every caller that stores a typed date does), for every valid date of the sweep in each format.
// Numbers alone are ambiguous to the reader in two forms, which are left out: joined by "-"
// ("1-1900" reads as a range of years), so those formats are held to complete dates; and read
// day first across two parts whose first part has no day ("2 - 26.4.1900" reads as days 2 to
// 26 of April, and after "2.1900" the reader takes "3.2.1901" month first).
TEST_F(DateFormatTest, ParseReadsBackWhatFormatWrites) {
  const DateFormatWord formats[] = {0,     1,     0x28,  0x68,   0x18,       0x38 | 1, 0x40,
                                    0x100, 0x200, 0x400, 0x4000, 0x8000 | 1, 0xC0 | 1};
  // The parser needs this hook as well: it decides whether a purely numeric text is read day first
  // or month first.
  FunctionSet_DBPrefsGetDateFormat(Format);
  int checked = 0;
  for (PackedDate date : SweepDates()) {
    int code = -1;
    // Only valid dates: a date the rules refuse or change is none the formatter must keep.
    if (DateValidate(kFile, date_low(date), date_high(date), &code) != date || code != 0) continue;
    for (DateFormatWord format : formats) {
      // 0x38 masks the whole separator field, so this matches 0x28 and 0x68 but not 0x38 or 0x18,
      // which share some of its bits.
      const bool numbers_and_dashes = (format & 0x38) == 0x28;
      if (numbers_and_dashes && !DateIsComplete(date)) continue;
      // Bit 0x8 stands for a numeric month and a non-zero order field puts the day first; of the
      // formats listed, only 0x39 has both.
      const bool numbers_day_first = (format & 0x8) != 0 && (format & 7) != 0;
      if (numbers_day_first && DateGetQualifier(date) == kDateTwoPart && DateGetDay(date) == 0) {
        continue;
      }
      // This has to happen before the parse below: "5.1.1900" is 5 January when read day first and
      // 1 May when read month first.
      file_format = format & 7;  // the file reads numbers the way it writes them
      const std::string text = Write(date, format, kFile);
      PackedDate parsed = DateFromString(kFile, text.c_str(), 0, 0, &code);
      EXPECT_EQ(code, 0) << '"' << text << "\" format 0x" << std::hex << format;
      PackedDate stored = DateValidate(kFile, date_low(parsed), date_high(parsed), &code);
      EXPECT_EQ(code, 0) << '"' << text << '"';
      // Both sides are folded, because the text cannot show whether the second year was stored as
      // a repeat of the first or as 0.
      EXPECT_EQ(SameYearAsZero(stored), SameYearAsZero(date))
          << '"' << text << "\" format 0x" << std::hex << format << " want 0x" << date_low(date)
          << " 0x" << date_high(date) << " got 0x" << date_low(stored) << " 0x"
          << date_high(stored);
      ++checked;
    }
  }
  EXPECT_GT(checked, 5000);  // the sweep did not shrink to nothing
}

}  // namespace

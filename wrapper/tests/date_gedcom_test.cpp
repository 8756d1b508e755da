// Every DATE value of the GEDCOM sample files through the parser: nothing may crash or read past
// its bounds, the common forms must read as the rules say, and whatever reads cleanly must be
// written and read back unchanged.
#include <gtest/gtest.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/date_vocabulary.h"
#include "wrapper/tests/date_test_support.h"

namespace {

// One DATE value and the name of the file it came from; the name serves only to point to the
// source when a check fails.
struct DateValue {
  std::string file;
  std::string text;
};

// The samples live beside the checkout; GVX_TESTDATA_DIR in the environment points elsewhere
// (a worktree whose parent folder holds no shared/).
std::filesystem::path SampleFolder() {
  // The environment variable, looked up at run time, wins over the macro of the same name fixed at
  // compile time. Either way the folder named must contain a "gedcom" folder.
  const char* overridden = std::getenv("GVX_TESTDATA_DIR");
  return std::filesystem::path(overridden != nullptr ? overridden : GVX_TESTDATA_DIR) / "gedcom";
}

// Plain scanning of the few line and date shapes the test tells apart. Each Take* moves `at`
// past what it takes and says whether it took enough.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// isspace is undefined for negative values, and bytes above 127 in a sample can be negative as
// plain char, hence the cast.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// `at` moves even when fewer than `least` characters were found, so a caller must give up or go on
// with a copy. The run stops at `most` without looking further: from "12345" with a limit of 4 it
// takes "1234", and it is the caller's check for the end of the text that refuses the rest.
template <typename Is>
bool TakeRun(const std::string& s, std::size_t& at, Is is, std::size_t least, std::size_t most,
             std::string* out = nullptr) {
  const std::size_t start = at;
  while (at < s.size() && at - start < most && is(s[at])) ++at;
  if (out != nullptr) *out = s.substr(start, at - start);
  return at - start >= least;
}

bool TakeSpaces(const std::string& s, std::size_t& at) {
  return TakeRun(
      s, at, [](char c) { return c == ' '; }, 1, std::string::npos);
}

// The word at `at`, in either case, and moves past it.
bool TakeWord(const std::string& s, std::size_t& at, const char* word) {
  const std::size_t n = std::strlen(word);
  // The length test comes first so that a word longer than the rest is refused; `at` must not lie
  // beyond the end, or the unsigned subtraction wraps. On failure `at` stays put, which lets
  // callers try one word after another. Only a prefix is matched, so callers ask for a blank after
  // it.
  if (s.size() - at < n || strncasecmp(s.c_str() + at, word, n) != 0) return false;
  at += n;
  return true;
}

// "<level> DATE <value>", blanks around the parts; the value without its outer blanks.
bool DateLineValue(const std::string& line, std::string* value) {
  // "2 DATE 5 JAN 1900" gives "5 JAN 1900". At least one blank must follow the tag, which keeps
  // out longer tags that merely begin with DATE.
  std::size_t at = 0;
  TakeRun(line, at, IsBlank, 0, std::string::npos);
  if (!TakeRun(line, at, IsDigit, 1, std::string::npos)) return false;
  if (!TakeRun(line, at, IsBlank, 1, std::string::npos)) return false;
  if (!TakeWord(line, at, "DATE")) return false;
  if (!TakeRun(line, at, IsBlank, 1, std::string::npos)) return false;
  // Trailing blanks are cut back no further than `at`, so a value made of blanks alone becomes an
  // empty text and still counts as a date line.
  std::size_t end = line.size();
  while (end > at && IsBlank(line[end - 1])) --end;
  *value = line.substr(at, end - at);
  return true;
}

// "<day> <month> <year>": one or two digits, three letters, three or four digits.
bool ExactForm(const std::string& s, std::string* day, std::string* month, std::string* year) {
  // The parts are written as the scan goes, so they mean something only when the result is true.
  // The final test for the end of the text refuses anything after the year.
  std::size_t at = 0;
  return TakeRun(s, at, IsDigit, 1, 2, day) && TakeSpaces(s, at) &&
         TakeRun(s, at, IsLetter, 3, 3, month) && TakeSpaces(s, at) &&
         TakeRun(s, at, IsDigit, 3, 4, year) && at == s.size();
}

bool MonthYearForm(const std::string& s, std::string* month, std::string* year) {
  std::size_t at = 0;
  return TakeRun(s, at, IsLetter, 3, 3, month) && TakeSpaces(s, at) &&
         TakeRun(s, at, IsDigit, 3, 4, year) && at == s.size();
}

bool YearForm(const std::string& s) {
  std::size_t at = 0;
  return TakeRun(s, at, IsDigit, 3, 4) && at == s.size();
}

// "ABT|BEF|AFT|EST|CAL <date>", in either case.
bool QualifiedForm(const std::string& s, std::string* word, std::string* rest) {
  // The word is returned as the file spells it, so the caller has to compare it without regard to
  // case. A space must follow directly, so "ABT." is not taken for this form.
  for (const char* w : {"ABT", "BEF", "AFT", "EST", "CAL"}) {
    std::size_t at = 0;
    if (TakeWord(s, at, w) && TakeSpaces(s, at)) {
      *word = s.substr(0, 3);
      *rest = s.substr(at);
      return true;
    }
  }
  return false;
}

// "BET|FROM <date> AND|TO <date>", in either case; the first date runs to the last joining word
// that is followed by a second date.
bool RangeForm(const std::string& s, std::string* from, std::string* to) {
  std::size_t start = 0;
  // A failed try for BET leaves `start` at 0, so FROM is tried from the beginning.
  if (!TakeWord(s, start, "BET") && !TakeWord(s, start, "FROM")) return false;
  if (start >= s.size() || s[start] != ' ') return false;
  // Tries each position from the back as the space before a joining word. In "BET 1840 AND 1850"
  // the space before 1850 is tried first and refused, since no AND or TO follows; the one after
  // 1840 fits. The decrement follows the comparison, so `end` runs from the last character down to
  // start + 1.
  for (std::size_t end = s.size(); end-- > start + 1;) {
    std::size_t at = end;
    if (!TakeSpaces(s, at)) continue;
    if (!TakeWord(s, at, "AND") && !TakeWord(s, at, "TO")) continue;
    if (!TakeSpaces(s, at)) continue;
    std::size_t first = start;
    TakeSpaces(s, first);
    // In "BET  AND 1850" the blanks before the first date run past `end`. Without this limit end -
    // first would wrap round; with it the first date is simply empty.
    if (first > end) first = end;
    *from = s.substr(first, end - first);
    *to = s.substr(at);
    return true;
  }
  return false;
}

std::vector<DateValue> SampleDates(const std::filesystem::path& folder) {
  std::vector<DateValue> values;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Binary mode keeps line ends as they are in the file, so lines ending in CR, LF or both are
    // handled alike below.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string line;
    // The added newline closes a last line that has none. CR followed by LF yields an extra empty
    // line, which DateLineValue refuses.
    for (char c : bytes.str() + "\n") {
      if (c == '\r' || c == '\n') {
        std::string value;
        if (DateLineValue(line, &value))
          values.push_back({entry.path().filename().string(), value});
        line.clear();
      } else {
        line += c;
      }
    }
  }
  return values;
}

int MonthOf(const std::string& abbreviation) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int i = 0; i < 12; ++i) {
    if (strcasecmp(abbreviation.c_str(), kMonths[i]) == 0) return i + 1;
  }
  // 0 tells the caller that three letters in the right place are not an English month, so the text
  // is not held to that form's rule.
  return 0;
}

class DateGedcomTest : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishDateVocabulary(); }
  void TearDown() override { DropDateVocabulary(); }
};

TEST_F(DateGedcomTest, EveryDateOfTheSamplesReads) {
  const std::filesystem::path folder = SampleFolder();
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no samples at " << folder;
  const std::vector<DateValue> values = SampleDates(folder);
  // A folder that is present but nearly empty must fail, not pass after checking next to nothing.
  ASSERT_GT(values.size(), 4000u);

  std::map<int, int> codes;
  std::map<std::string, int> forms;
  std::vector<std::string> unread;
  for (const DateValue& v : values) {
    SCOPED_TRACE(v.file + ": \"" + v.text + "\"");
    int code = -1;
    const PackedDate date = DateFromString(nullptr, v.text.c_str(), 0, 0, &code);
    ++codes[code];
    // Codes 6 and 7 must not come up here, nor anything outside 0 to 14; -1 would mean that the
    // parser left the code unset.
    ASSERT_TRUE(code >= 0 && code <= 14 && code != 6 && code != 7);
    // A two-digit year is reported with a code but still carries a date, so it goes on to the
    // checks below. The other codes must come with the empty date.
    if (code != kDateOk && code != kDateTwoDigitYear) {
      EXPECT_EQ(date, DateEmpty());
      unread.push_back(v.text);
      continue;
    }
    int check = -1;
    const PackedDate stored = DateValidate(nullptr, date_low(date), date_high(date), &check);
    if (code == kDateOk) {
      EXPECT_EQ(check, kDateOk);
      EXPECT_TRUE(DateAssert(date_low(stored), date_high(stored)));
    }

    std::string day, month, year, word, from_text, to_text;
    // The forms are tried from the strictest down and the first match decides which rule applies.
    // std::stoi cannot throw here, since these parts hold one to four digits and nothing else.
    if (ExactForm(v.text, &day, &month, &year) && MonthOf(month) != 0) {
      ++forms["day month year"];
      EXPECT_EQ(stored, DateSet(std::stoi(year), MonthOf(month), std::stoi(day), kDateExact));
    } else if (MonthYearForm(v.text, &month, &year) && MonthOf(month) != 0) {
      ++forms["month year"];
      EXPECT_EQ(stored, DateSet(std::stoi(year), MonthOf(month), 0, kDateExact));
    } else if (YearForm(v.text)) {
      ++forms["year"];
      EXPECT_EQ(stored, DateSet(std::stoi(v.text), 0, 0, kDateExact));
    } else if (QualifiedForm(v.text, &word, &from_text)) {
      ++forms["qualified"];
      int inner_code;
      // The date after the word is parsed by itself, so the qualified reading is held to the
      // parser's own result for the plain date.
      const PackedDate inner = DateFromString(nullptr, from_text.c_str(), 0, 0, &inner_code);
      EXPECT_EQ(DateGetYear(stored), DateGetYear(inner));
      // EST gives an estimated range only for a bare year: "EST 1850" does, while "EST MAR 1850"
      // counts as about. ABT and CAL give about in either case.
      const int kind = strcasecmp(word.c_str(), "BEF") == 0   ? kDateBefore
                       : strcasecmp(word.c_str(), "AFT") == 0 ? kDateAfter
                       : strcasecmp(word.c_str(), "EST") == 0 && DateGetDay(inner) == 0 &&
                               DateGetMonth(inner) == 0
                           ? kDateEstimatedRange
                           : kDateAbout;
      EXPECT_EQ(DateGetQualifier(stored), kind);
    } else if (RangeForm(v.text, &from_text, &to_text)) {
      ++forms["range"];
      int c1, c2;
      const PackedDate from = DateFromString(nullptr, from_text.c_str(), 0, 0, &c1);
      const PackedDate to = DateFromString(nullptr, to_text.c_str(), 0, 0, &c2);
      EXPECT_TRUE(DateIsRange(stored));
      EXPECT_EQ(DateGetFirstYear(stored), DateGetYear(from));
      EXPECT_EQ(DateGetLastYear(stored), DateGetYear(to));
    } else {
      ++forms["other"];
    }

    // Written and read back: the same date.
    if (code == kDateOk) {
      char text[64];
      // 0x101 joins the short qualifier words (0x100) with day-first order (1), for example "abt.
      // 5 January 1900". Two-digit years are left out of this round trip, as their code is not
      // kDateOk.
      DateToStringFormat(nullptr, date_low(stored), date_high(stored), text, sizeof text, 0x101);
      int again_code;
      const PackedDate again = DateFromString(nullptr, text, 0, 0, &again_code);
      EXPECT_EQ(DateValidate(nullptr, date_low(again), date_high(again), &check), stored)
          << "written as \"" << text << '"';
    }
  }
  // Lower bounds on each form, so that a scanner that stopped recognising one would fail here
  // instead of quietly moving its dates to "other", where no rule is checked.
  EXPECT_GT(forms["day month year"], 1000);
  EXPECT_GT(forms["year"], 2000);
  EXPECT_GT(forms["qualified"], 100);
  EXPECT_GT(forms["range"], 5);
  // Fewer than one value in fifty may go unread: with 5000 values, at most 99.
  EXPECT_LT(unread.size(), values.size() / 50);

  // Printed on success too, so a shift between forms or codes that stays within the bounds can
  // still be seen.
  std::cout << values.size() << " dates;";
  for (const auto& [form, n] : forms) std::cout << ' ' << form << ' ' << n << ';';
  std::cout << " codes:";
  for (const auto& [code, n] : codes) std::cout << ' ' << code << '=' << n;
  std::cout << "\nnot read:";
  for (const std::string& text : unread) std::cout << " \"" << text << '"';
  std::cout << '\n';
}

}  // namespace

// Every DATE value of the GEDCOM sample files through the parser: nothing may crash or read past
// its bounds, the common forms must read as the rules say, and whatever reads cleanly must be
// written and read back unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/date_vocabulary.h"
#include "wrapper/tests/date_test_support.h"

namespace {

struct DateValue {
  std::string file;
  std::string text;
};

// The samples live beside the checkout; GVX_TESTDATA_DIR in the environment points elsewhere
// (a worktree whose parent folder holds no shared/).
std::filesystem::path SampleFolder() {
  const char* overridden = std::getenv("GVX_TESTDATA_DIR");
  return std::filesystem::path(overridden != nullptr ? overridden : GVX_TESTDATA_DIR) / "gedcom";
}

std::vector<DateValue> SampleDates(const std::filesystem::path& folder) {
  std::vector<DateValue> values;
  const std::regex date_line(R"(^\s*\d+\s+DATE\s+(.*?)\s*$)", std::regex::icase);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string line;
    for (char c : bytes.str() + "\n") {
      if (c == '\r' || c == '\n') {
        std::smatch m;
        if (std::regex_match(line, m, date_line)) {
          values.push_back({entry.path().filename().string(), m[1].str()});
        }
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
  ASSERT_GT(values.size(), 4000u);

  const std::regex exact(R"(^(\d{1,2}) +([A-Za-z]{3}) +(\d{3,4})$)");
  const std::regex month_year(R"(^([A-Za-z]{3}) +(\d{3,4})$)");
  const std::regex year(R"(^(\d{3,4})$)");
  const std::regex qualified(R"(^(ABT|BEF|AFT|EST|CAL) +(.*)$)", std::regex::icase);
  const std::regex range(R"(^(?:BET|FROM) +(.*) +(?:AND|TO) +(.*)$)", std::regex::icase);

  std::map<int, int> codes;
  std::map<std::string, int> forms;
  std::vector<std::string> unread;
  for (const DateValue& v : values) {
    SCOPED_TRACE(v.file + ": \"" + v.text + "\"");
    int code = -1;
    const PackedDate date = DateFromString(nullptr, v.text.c_str(), 0, 0, &code);
    ++codes[code];
    ASSERT_TRUE(code >= 0 && code <= 14 && code != 6 && code != 7);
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

    std::smatch m;
    if (std::regex_match(v.text, m, exact) && MonthOf(m[2]) != 0) {
      ++forms["day month year"];
      EXPECT_EQ(stored, DateSet(std::stoi(m[3]), MonthOf(m[2]), std::stoi(m[1]), kDateExact));
    } else if (std::regex_match(v.text, m, month_year) && MonthOf(m[1]) != 0) {
      ++forms["month year"];
      EXPECT_EQ(stored, DateSet(std::stoi(m[2]), MonthOf(m[1]), 0, kDateExact));
    } else if (std::regex_match(v.text, m, year)) {
      ++forms["year"];
      EXPECT_EQ(stored, DateSet(std::stoi(m[1]), 0, 0, kDateExact));
    } else if (std::regex_match(v.text, m, qualified)) {
      ++forms["qualified"];
      const std::string word = m[1];
      int inner_code;
      const PackedDate inner = DateFromString(nullptr, m[2].str().c_str(), 0, 0, &inner_code);
      EXPECT_EQ(DateGetYear(stored), DateGetYear(inner));
      const int kind = strcasecmp(word.c_str(), "BEF") == 0   ? kDateBefore
                       : strcasecmp(word.c_str(), "AFT") == 0 ? kDateAfter
                       : strcasecmp(word.c_str(), "EST") == 0 && DateGetDay(inner) == 0 &&
                               DateGetMonth(inner) == 0
                           ? kDateEstimatedRange
                           : kDateAbout;
      EXPECT_EQ(DateGetQualifier(stored), kind);
    } else if (std::regex_match(v.text, m, range)) {
      ++forms["range"];
      int c1, c2;
      const PackedDate from = DateFromString(nullptr, m[1].str().c_str(), 0, 0, &c1);
      const PackedDate to = DateFromString(nullptr, m[2].str().c_str(), 0, 0, &c2);
      EXPECT_TRUE(DateIsRange(stored));
      EXPECT_EQ(DateGetFirstYear(stored), DateGetYear(from));
      EXPECT_EQ(DateGetLastYear(stored), DateGetYear(to));
    } else {
      ++forms["other"];
    }

    // Written and read back: the same date.
    if (code == kDateOk) {
      char text[64];
      DateToStringFormat(nullptr, date_low(stored), date_high(stored), text, sizeof text, 0x101);
      int again_code;
      const PackedDate again = DateFromString(nullptr, text, 0, 0, &again_code);
      EXPECT_EQ(DateValidate(nullptr, date_low(again), date_high(again), &check), stored)
          << "written as \"" << text << '"';
    }
  }
  EXPECT_GT(forms["day month year"], 1000);
  EXPECT_GT(forms["year"], 2000);
  EXPECT_GT(forms["qualified"], 100);
  EXPECT_GT(forms["range"], 5);
  EXPECT_LT(unread.size(), values.size() / 50);

  std::cout << values.size() << " dates;";
  for (const auto& [form, n] : forms) std::cout << ' ' << form << ' ' << n << ';';
  std::cout << " codes:";
  for (const auto& [code, n] : codes) std::cout << ' ' << code << '=' << n;
  std::cout << "\nnot read:";
  for (const std::string& text : unread) std::cout << " \"" << text << '"';
  std::cout << '\n';
}

}  // namespace

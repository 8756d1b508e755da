// The check engine's date checks: a table of date pairs typed as a user types them, each with the
// check it must fail or pass on the most lenient reading of both dates; then the individual's,
// the parent's and the marriage's checks over a small family, with today standing in for a
// missing death.
#include "app/reports/field_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/name_format.h"
#include "app/names/name_key.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
#include "platform/win/tests/support/removed_after.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_parse.h"

namespace {

PackedDate date(const char* text) {
  if (text[0] == '\0') return DateEmpty();
  int code = 0;
  const PackedDate d = DateFromString(nullptr, text, 0, 0, &code);
  EXPECT_NE(date_low(d), kDateEmptyLow) << text;
  return d;
}

TEST(FieldSearchDates, EachCheckFailsOnlyWhenTheDatesSurelyMakeTheProblem) {
  // Dates are read as the program reads them.
  StartDataLayer();
  struct Case {
    std::uint16_t code;
    const char* first;
    const char* second;
    bool problem;
  } const cases[] = {
      // Death before birth: an about-date still in the future fails; a same-year death passes.
      {kCheckDiedBeforeBorn, "abt 2050", "1800", true},
      {kCheckDiedBeforeBorn, "1900", "1800", true},
      {kCheckDiedBeforeBorn, "1900", "1900", false},
      {kCheckDiedBeforeBorn, "12 Mar 1900", "11 Mar 1900", true},
      {kCheckDiedBeforeBorn, "1900-1910", "1905", false},  // a range is judged leniently
      {kCheckDiedBeforeBorn, "", "1800", false},           // nothing to compare
      // More than 120 years between birth and death.
      {kCheckTooOld, "1900", "2030", true},
      {kCheckTooOld, "1 Jan 1800", "1 Jan 1920", false},  // exactly 120 years
      {kCheckTooOld, "1 Jan 1800", "2 Feb 1920", true},
      {kCheckTooOld, "1800", "1922", true},
      {kCheckTooOld, "abt 1800", "1922", false},  // an old about-date widens by years
      // Burial before birth or death.
      {kCheckBuriedBeforeBorn, "1900", "1899", true},
      {kCheckBuriedBeforeDied, "5 May 1950", "4 May 1950", true},
      {kCheckBuriedBeforeDied, "May 1950", "4 May 1950", false},
      // A child against a parent: under 13, a mother over 50, after a parent's death.
      {kCheckParentTooYoung, "1900", "1900", true},
      {kCheckParentTooYoung, "15 Jun 1913", "14 Jun 1900", false},
      {kCheckParentTooYoung, "13 Jun 1913", "14 Jun 1900", true},
      {kCheckMotherTooOld, "1960", "1900", true},
      {kCheckMotherTooOld, "1950", "1900", false},
      {kCheckAfterMotherDied, "1901", "1900", true},
      {kCheckAfterFatherDied, "1 Sep 1900", "1 Jan 1900", false},  // within ten months
      {kCheckAfterFatherDied, "1 Dec 1900", "1 Jan 1900", true},
      // The individual against a marriage.
      {kCheckMarriedTooYoung, "1900", "1905", true},
      {kCheckMarriedTooYoung, "1900", "1925", false},
      {kCheckMarriedAfterDeath, "1900", "1901", true},
      {kCheckMarriedAfterDeath, "1900", "1900", false},
  };
  for (const Case& c : cases) {
    CheckResult result;
    const std::uint16_t problem =
        FieldSearch_CheckDates(date(c.first), date(c.second), c.code, &result);
    EXPECT_EQ(problem, c.problem ? c.code : 0) << c.code << " " << c.first << " / " << c.second;
    EXPECT_EQ(result.code, c.code);
  }
}

class FieldSearchFamilyTest : public IndRecordTest {
 protected:
  std::uint32_t Person(int sex, const char* born, const char* died = "") {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    Set(id, IND_DATE_0, born);
    Set(id, IND_DATE_1, died);
    return id;
  }
  void Set(std::uint32_t id, unsigned code, const char* text) {
    if (text[0] == '\0') return;
    std::string copy = text;
    copy.resize(kFactEntryTextSize);
    ASSERT_NE(Ind_SetFieldFromText(file_, id, code, 0, copy.data(), nullptr, 0), 0) << text;
  }
  static int Heard(FamilyFile*, std::uint32_t, std::uint32_t related, const CheckResult& result,
                   void* data) {
    static_cast<std::vector<std::pair<std::uint16_t, std::uint32_t>>*>(data)->push_back(
        {result.problem, related});
    return 0;
  }
  std::vector<std::pair<std::uint16_t, std::uint32_t>> heard_;
};

TEST_F(FieldSearchFamilyTest, OwnParentAndMarriageChecksReportTheirProblems) {
  const std::uint16_t own[] = {kCheckTooOld, kCheckDiedBeforeBorn, kCheckBuriedBeforeDied};
  // Born about 2050, died 1800: the death is before the birth.
  const std::uint32_t wife = Person(2, "abt 2050", "1800");
  FieldSearch_MatchDates(file_, wife, own, 3, Heard, &heard_);
  EXPECT_EQ(heard_,
            (std::vector<std::pair<std::uint16_t, std::uint32_t>>{{kCheckDiedBeforeBorn, 0u}}));
  // Without a death, today stands in: born 1850, so more than 120 years ago.
  heard_.clear();
  const std::uint32_t old = Person(1, "1850");
  FieldSearch_MatchDates(file_, old, own, 3, Heard, &heard_);
  EXPECT_EQ(heard_, (std::vector<std::pair<std::uint16_t, std::uint32_t>>{{kCheckTooOld, 0u}}));

  // A mother's checks run for a female parent only, a father's for a male one.
  const std::uint32_t father = Person(1, "1900", "1920");
  const std::uint32_t mother = Person(2, "1900");
  const std::uint32_t family = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, father, family, 1, 0);
  Fam_AttachSpouse(file_, mother, family, 0, 0);
  const std::uint32_t child = Person(1, "1955");
  Mrg_InsertChild(file_, family, kParentLinkNatural, child, 0, 0);
  const std::uint16_t parent[] = {kCheckMotherTooOld, kCheckAfterMotherDied, kCheckAfterFatherDied};
  heard_.clear();
  FieldSearch_MatchParent(file_, family, mother, child, parent, 3, Heard, &heard_);
  FieldSearch_MatchParent(file_, family, father, child, parent, 3, Heard, &heard_);
  EXPECT_EQ(heard_, (std::vector<std::pair<std::uint16_t, std::uint32_t>>{
                        {kCheckMotherTooOld, mother}, {kCheckAfterFatherDied, father}}));

  // Married at five, and after the death.
  std::string married = "1905";
  married.resize(kFactEntryTextSize);
  ASSERT_NE(Mrg_SetFieldFromText(file_, family, MRG_DATE_0, 0, married.data(), nullptr, 0), 0);
  const std::uint16_t marriage[] = {kCheckMarriedTooYoung, kCheckMarriedAfterDeath};
  heard_.clear();
  FieldSearch_MatchMarriage(file_, family, mother, marriage, 2, Heard, &heard_);
  EXPECT_EQ(
      heard_,
      (std::vector<std::pair<std::uint16_t, std::uint32_t>>{{kCheckMarriedTooYoung, family}}));
}

// The ages at the rules' limits as the calendar reckons them: the check must agree with Python's
// dateutil.relativedelta on exact dates one day either side of each limit, and on month ends,
// where adding months lands on a shorter month.
TEST(FieldSearchDates, AgesAtTheLimitsAgreeWithTheCalendarsReckoning) {
  StartDataLayer();
  struct Case {
    std::uint16_t code;
    int y1, m1, d1;  // the first date (the child's birth, the individual's birth)
    int y2, m2, d2;  // the second date
  };
  std::vector<Case> cases;
  // Each rule with the date that sits exactly at its limit, and a day before and after.
  const struct {
    std::uint16_t code;
    int months;
    bool second_first;  // the limit counts from the second date to the first
  } rules[] = {
      {kCheckParentTooYoung, 156, true},    {kCheckMotherTooOld, 600, true},
      {kCheckFatherTooOld, 960, true},      {kCheckAfterFatherDied, 10, true},
      {kCheckLongAfterMarriage, 240, true}, {kCheckTooOld, 1440, false},
      {kCheckMarriedTooYoung, 120, false},
  };
  const int starts[][3] = {{1900, 6, 14}, {1899, 1, 31}, {1896, 2, 29}, {1901, 12, 31}};
  for (const auto& rule : rules) {
    for (const auto& start : starts) {
      const int index = start[0] * 12 + start[1] - 1 + rule.months;
      const int y = index / 12, m = index % 12 + 1;
      const int last =
          DateLastDayOfMonth(static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(y));
      for (int shift = -1; shift <= 1; ++shift) {
        int d = std::min(start[2], last) + shift;
        int mm = m, yy = y;
        if (d < 1) {
          mm = m == 1 ? 12 : m - 1;
          yy = m == 1 ? y - 1 : y;
          d = DateLastDayOfMonth(static_cast<std::uint16_t>(mm), static_cast<std::uint16_t>(yy));
        } else if (d > last) {
          d = 1;
          mm = m == 12 ? 1 : m + 1;
          yy = m == 12 ? y + 1 : y;
        }
        if (rule.second_first) {
          cases.push_back({rule.code, yy, mm, d, start[0], start[1], start[2]});
        } else {
          cases.push_back({rule.code, start[0], start[1], start[2], yy, mm, d});
        }
      }
    }
  }
  // A parent born in the child's year, and a death long after the birth.
  cases.push_back({kCheckParentTooYoung, 1900, 12, 1, 1900, 1, 1});
  cases.push_back({kCheckTooOld, 1800, 3, 3, 1950, 3, 3});
  // What the calendar says of each, from dateutil: the age in months and the days left over.
  std::ostringstream script;
  script << "from datetime import date\nfrom dateutil.relativedelta import relativedelta as rd\n"
            "def months(a, b):\n  r = rd(b, a)\n  return r.years * 12 + r.months, r.days\n"
            "cases = [";
  for (const Case& c : cases) {
    script << "(" << c.code << ",date(" << c.y1 << "," << c.m1 << "," << c.d1 << "),date(" << c.y2
           << "," << c.m2 << "," << c.d2 << ")),";
  }
  script << "]\nunder = {1281: 156, 1293: 120}\n"
            "over = {1283: 600, 1284: 960, 1286: 10, 1288: 240, 1289: 1440}\n"
            "for code, a, b in cases:\n"
            "  if code in (1281, 1283, 1284, 1286, 1288):\n    m, d = months(b, a)\n"
            "  else:\n    m, d = months(a, b)\n"
            "  if code in under:\n    print(1 if m < under[code] else 0)\n"
            "  else:\n    print(1 if m > over[code] or (m == over[code] and d > 0) else 0)\n";
  const RemovedAfter script_file(::testing::TempDir() + "/ages.py");
  const std::string& path = script_file.path();
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.str().c_str(), f);
    std::fclose(f);
  }
  std::string answers;
  {
    std::FILE* p = popen(("/usr/bin/python3 '" + path + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[16];
    while (std::fgets(line, sizeof line, p) != nullptr) answers += line[0];
    ASSERT_EQ(pclose(p), 0) << "python3-dateutil is needed (tools/packages.txt)";
  }
  ASSERT_EQ(answers.size(), cases.size());
  int problems = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const PackedDate a = DateSet(c.y1, c.m1, c.d1, kDateExact);
    const PackedDate b = DateSet(c.y2, c.m2, c.d2, kDateExact);
    const bool expected = answers[i] == '1';
    problems += expected ? 1 : 0;
    EXPECT_EQ(FieldSearch_CheckDates(a, b, c.code, nullptr) != 0, expected)
        << c.code << ": " << c.d1 << "." << c.m1 << "." << c.y1 << " / " << c.d2 << "." << c.m2
        << "." << c.y2;
  }
  // Both sides of every limit were seen.
  EXPECT_GT(problems, 10);
  EXPECT_LT(problems, static_cast<int>(cases.size()) - 10);
}

// Dates of every stored kind reach the checks without harm: ranges, an unknown month, ordinance
// statuses and dual years are judged on their lenient reading or pass.
TEST(FieldSearchDates, EveryStoredKindOfDateIsReadWithoutHarm) {
  StartDataLayer();
  const char* texts[] = {"bet 1900 and 1910",
                         "from 1850 to 1860",
                         "abt 1700",
                         "bef 1600",
                         "aft 2100",
                         "Completed",
                         "Stillborn",
                         "Child",
                         "Infant",
                         "12 Feb 1699/00",
                         "Mar 1800",
                         "?",
                         "unknown",
                         "1 ??? 1900",
                         "20 Jan 3000"};
  for (const char* first : texts) {
    int code = 0;
    const PackedDate a = DateFromString(nullptr, first, 0, 0, &code);
    for (const char* second : texts) {
      const PackedDate b = DateFromString(nullptr, second, 0, 0, &code);
      for (std::uint16_t check = kCheckParentTooYoung; check <= kCheckMarriedAfterDeath; ++check) {
        CheckResult result;
        FieldSearch_CheckDates(a, b, check, &result);
        EXPECT_EQ(result.code, check);
      }
    }
  }
  // A status is no date to compare.
  int code = 0;
  const DateBounds status = Date_Bounds(DateFromString(nullptr, "Completed", 0, 0, &code));
  EXPECT_EQ(status.startYear, 0);
  EXPECT_EQ(status.endYear, 0);
}

class FieldSearchNameTest : public FieldSearchFamilyTest {
 protected:
  void SetUp() override {
    FieldSearchFamilyTest::SetUp();
    titles_ = NameKey_NewBuiltIn(0x50002, 0);
    ASSERT_NE(titles_, nullptr);
  }
  void TearDown() override {
    NameKey_Free(titles_);
    FieldSearchFamilyTest::TearDown();
  }
  std::uint32_t Named(const char* text) {
    const std::uint32_t id = Fam_NewIndividual(file_, 1);
    StoredName name{};
    Name_Parse(&name, text);
    Ind_SetName(file_, id, IND_NAME, name.bytes);
    return id;
  }
  std::string NameOf(std::uint32_t id) {
    return Ind_FormatName(file_, id, 0, kNameFormatAsTyped, 0, 0);
  }
  struct Seen {
    std::vector<CheckResult> results;
    int accept = 1;
  };
  static int Record(FamilyFile*, std::uint32_t, std::uint32_t, const CheckResult& result,
                    void* data) {
    auto* seen = static_cast<Seen*>(data);
    seen->results.push_back(result);
    return seen->accept;
  }
  NameKeyContext* titles_ = nullptr;
};

// Each name check on a name typed with that problem: the problem is found, and in correction mode
// the name is stored as the check corrects it (what AutoFix proposes); in report mode the stored
// name stays as it was, even though the callback accepts.
TEST_F(FieldSearchNameTest, NameChecksFindTheirProblemAndCorrectOnlyInCorrectionMode) {
  const struct Case {
    std::uint16_t code;
    const char* typed;
    const char* corrected;
    const char* extra;
  } cases[] = {
      {524, "John SMITH", "John Smith", ""},
      {524, "John \\van DYKE\\", "John \\Van Dyke\\", ""},  // the fence stays
      {778, "JOHN HENRY Smith", "John Henry Smith", ""},
      {772, "Jo*n Smith", "Jo???n Smith", ""},
      {1026, "Dr. John Smith", "John Smith", "Dr."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::uint16_t codes[] = {c.code};
    const std::uint32_t report = Named(c.typed);
    Seen seen;
    EXPECT_EQ(FieldSearch_Match(file_, report, titles_, codes, 1, kCheckReport, Record, &seen, 0),
              1);
    ASSERT_EQ(seen.results.size(), 1u);
    EXPECT_NE(seen.results[0].problem, 0);
    EXPECT_EQ(NameOf(report), c.typed) << "report mode changes nothing";

    const std::uint32_t fixed = Named(c.typed);
    Seen taken;
    EXPECT_EQ(FieldSearch_Match(file_, fixed, titles_, codes, 1, kCheckFix, Record, &taken, 0), 1);
    ASSERT_EQ(taken.results.size(), 1u);
    EXPECT_TRUE(taken.results[0].changed);
    EXPECT_EQ(std::string(taken.results[0].extra), c.extra);
    EXPECT_EQ(NameOf(fixed), c.corrected);

    // Declined: the name stays.
    const std::uint32_t declined = Named(c.typed);
    Seen refused;
    refused.accept = 0;
    FieldSearch_Match(file_, declined, titles_, codes, 1, kCheckFix, Record, &refused, 0);
    EXPECT_EQ(NameOf(declined), c.typed);
  }
  // A sound name raises nothing in any group.
  const std::uint16_t all[] = {514, 515, 770, 516, 771, 772, 517, 518,  520,  513,
                               775, 776, 769, 522, 521, 524, 778, 1025, 1026, 1027};
  Seen none;
  FieldSearch_Match(file_, Named("Mary Ann Smith"), titles_, all, 20, kCheckFix, Record, &none, 0);
  EXPECT_TRUE(none.results.empty());
}

// Pieces and names: an empty name has no pieces, an empty surname is fenced so that it parses
// back as none, and pieces too long for a name are refused (and the match says so).
TEST_F(FieldSearchNameTest, PiecesRebuildTheNameWithinItsLimits) {
  StoredName name{};
  NamePieces pieces;
  EXPECT_FALSE(NamePieces_FromName(name, &pieces));
  Name_Parse(&name, "John Henry \\de la Cruz\\, Jr.");
  ASSERT_TRUE(NamePieces_FromName(name, &pieces));
  EXPECT_TRUE(pieces.fenced);
  StoredName back{};
  ASSERT_TRUE(NamePieces_ToName(pieces, &back));
  char text[kNamePartSize] = {};
  EXPECT_STREQ(Name_GetText(&back, text), "John Henry \\de la Cruz\\, Jr.");
  std::snprintf(pieces.surname, sizeof pieces.surname, "%s", "");
  ASSERT_TRUE(NamePieces_ToName(pieces, &back));
  char surname[kNamePartSize] = {};
  Name_GetPart(&back, kNameSurname, surname);
  EXPECT_STREQ(surname, "");
  std::snprintf(pieces.givenNames, sizeof pieces.givenNames, "%s",
                "Bartholomew Maximilian Theodore Alexander Wilhelm");
  EXPECT_FALSE(NamePieces_ToName(pieces, &back)) << "given names of 49 characters";
  std::snprintf(pieces.givenNames, sizeof pieces.givenNames, "%s", "Bartholomew Maximilian");
  std::snprintf(pieces.surname, sizeof pieces.surname, "%s", "Featherstonehaugh-Cholmondeley");
  EXPECT_FALSE(NamePieces_ToName(pieces, &back)) << "a rebuilt text of 49 characters or more";
  // Damaged bytes: a part word pointing past the text reads as an end, not beyond the name.
  StoredName damaged{};
  std::memset(damaged.bytes, 0xFF, sizeof damaged.bytes);
  damaged.bytes[kStoredNameBytes - 1] = 0;
  damaged.bytes[kStoredNameBytes - 2] = 0;
  NamePieces_FromName(damaged, &pieces);
}

// The wording of each problem names the person concerned.
TEST_F(FieldSearchNameTest, ProblemTextsNameThePersonConcerned) {
  const std::uint32_t child = Named("Anna Berg");
  const std::uint32_t mother = Named("Greta Lind");
  const std::uint32_t father = Named("Olof Berg");
  const std::uint32_t family = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, father, family, 1, 0);
  Fam_AttachSpouse(file_, mother, family, 0, 0);
  const struct {
    std::uint16_t code;
    std::uint16_t problem;
    std::uint32_t related;
    std::uint32_t marriage;
    const char* contains;
  } cases[] = {
      {kCheckMotherTooOld, 0, mother, 0, "Greta Lind"},
      {kCheckAfterFatherDied, 0, father, 0, "Olof Berg"},
      {kCheckBeforeMarriage, 0, 0, family, "Olof"},
      {kCheckTooOld, 0, 0, 0, "120 years"},
      {kCheckSameSurname, 0, father, family, "Olof Berg"},
      {kCheckSameSurnameOld, 0, father, family, "Olof Berg"},
      {524, kCheckCapitals, 0, 0, "capitalized"},
      {521, kCheckEnclosed, 0, 0, "quotation marks"},
      {kCheckDuplicate, 0, 0, 0, "twice"},
  };
  for (const auto& c : cases) {
    char text[256] = {};
    FieldSearch_ValueText(c.code, c.problem, file_, child, c.related, c.marriage, text,
                          sizeof text);
    EXPECT_NE(std::string(text).find(c.contains), std::string::npos) << c.code << ": " << text;
  }
  char text[256] = "x";
  FieldSearch_ValueText(4000, 0, file_, child, 0, 0, text, sizeof text);
  EXPECT_STREQ(text, "") << "an unknown code has no text";
}

}  // namespace

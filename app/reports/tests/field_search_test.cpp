// The check engine's date checks: a table of date pairs typed as a user types them, each with the
// check it must fail or pass on the most lenient reading of both dates; then the individual's,
// the parent's and the marriage's checks over a small family, with today standing in for a
// missing death.
#include "app/reports/field_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/records/fact_entry.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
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
      {kCheckDiedBeforeBorn, "", "1800", false},            // nothing to compare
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
  EXPECT_EQ(heard_, (std::vector<std::pair<std::uint16_t, std::uint32_t>>{
                        {kCheckDiedBeforeBorn, 0u}}));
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
  const std::uint16_t parent[] = {kCheckMotherTooOld, kCheckAfterMotherDied,
                                  kCheckAfterFatherDied};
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
  EXPECT_EQ(heard_, (std::vector<std::pair<std::uint16_t, std::uint32_t>>{
                        {kCheckMarriedTooYoung, family}}));
}

}  // namespace

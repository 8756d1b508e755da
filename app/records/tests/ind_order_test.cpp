/*
 * Checks the searches that order an individual's children by birth and marriages by date, the
 * count of distinct children, and the ages worked out between two dates. The fixture makes one
 * parent, and its helpers build dated individuals and marriages that a test may attach to that
 * parent. Several results depend on the order in which equal dates are listed, so the order of the
 * calls is part of each such case. A low date word of 2 stands for an empty date throughout.
 */
#include "app/records/ind_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/ind_fixture.h"
#include "wrapper/date_packed.h"

namespace {

// Packs the year from bit 16, the month from bit 9, the day from bit 3 and the kind of date below
// that. Later dates thus give larger numbers. Nothing is checked: a day of 64 or more would run
// into the month. A month or day of 0 means that it is not given.
constexpr std::uint32_t Exact(unsigned year, unsigned month, unsigned day) {
  return year << 16 | month << 9 | day << 3 | kDateExact;
}
constexpr std::uint32_t About(unsigned year) { return year << 16 | kDateAbout; }
// The month field holds 13, beyond the real months, with no year or day; kUnknown does the same
// with 30. Both must be treated as dates that give no age.
constexpr std::uint32_t kOrdinanceStatus = 13u << 9 | kDateExact;
constexpr std::uint32_t kUnknown = 30u << 9 | kDateExact;

class IndOrderTest : public IndRecordTest {
 protected:
  // The base runs first because file_ comes from it, and creating the parent needs the file.
  void SetUp() override {
    IndRecordTest::SetUp();
    Mrg_InitModule();
    parent_ = Ind_Create(file_);
  }

  // A new individual born on the date.
  std::uint32_t Born(std::uint32_t low) {
    const std::uint32_t id = Ind_Create(file_);
    Ind_SetFactDate(file_, id, IND_DATE_0, low, 0);
    return id;
  }
  // A marriage record with its first date and its children as listed.
  std::uint32_t Marriage(std::uint32_t date_low, const std::vector<std::uint32_t>& children) {
    // Creates the record without listing it under parent_; use Marry for that.
    const std::uint32_t marriage = Mrg_Create(file_, 0);
    Set(marriage, date_low, children);
    return marriage;
  }
  void Set(std::uint32_t marriage, std::uint32_t date_low,
           const std::vector<std::uint32_t>& children) {
    Mrg_SetFactDate(file_, marriage, MRG_DATE_0, date_low, 0);
    // Cuts the old children from position 1 first. Without this a shorter new list would leave the
    // tail of the old one behind.
    Mrg_SetLink(file_, marriage, MRG_CHILDREN, 1, 0);
    for (std::uint32_t n = 0; n < children.size(); ++n) {
      // Positions count from 1, so the index is moved up by one; position 0 would not name the
      // first child.
      Mrg_SetLink(file_, marriage, MRG_CHILDREN, n + 1, children[n]);
    }
  }
  // The same, listed as the parent's next marriage.
  std::uint32_t Marry(std::uint32_t date_low, const std::vector<std::uint32_t>& children) {
    const std::uint32_t marriage = Marriage(date_low, children);
    // Position 0 adds the marriage at the end, so the order of the Marry calls is the order of the
    // list.
    Ind_SetLink(file_, parent_, IND_MARRIAGES, 0, marriage);
    return marriage;
  }

  std::uint32_t parent_ = 0;
};

TEST_F(IndOrderTest, AmongEqualDatesTheEarliestSearchKeepsTheLaterListedChild) {
  const std::uint32_t elder = Born(Exact(1900, 1, 1));
  const std::uint32_t twin_a = Born(Exact(1890, 6, 1));
  const std::uint32_t twin_b = Born(Exact(1890, 6, 1));
  const std::uint32_t late_a = Born(Exact(1910, 2, 2));
  const std::uint32_t late_b = Born(Exact(1910, 2, 2));
  const std::uint32_t first = Marriage(2, {elder, twin_a, twin_b});
  // Both twins have the earliest date, and the one listed later wins.
  EXPECT_EQ(Mrg_FirstBornChild(file_, first), twin_b);
  EXPECT_EQ(Mrg_LastBornChild(file_, first), elder);
  const std::uint32_t second = Marriage(2, {late_a, elder, late_b});
  // The search for the latest date goes the other way: of two equal dates the earlier listed
  // child, late_a, is kept.
  EXPECT_EQ(Mrg_LastBornChild(file_, second), late_a);
  EXPECT_EQ(Mrg_FirstBornChild(file_, second), elder);
  // An empty birth date sorts before every date.
  const std::uint32_t unknown = Ind_Create(file_);
  EXPECT_EQ(Mrg_FirstBornChild(file_, Marriage(2, {elder, unknown})), unknown);
  EXPECT_EQ(Mrg_FirstBornChild(file_, Marriage(2, {})), 0u);
  EXPECT_EQ(Mrg_LastBornChild(file_, 0), 0u);
}

TEST_F(IndOrderTest, AnIndividualsFirstAndLastBornComeFromAllItsMarriages) {
  EXPECT_EQ(Ind_FirstBornChild(file_, parent_), 0u);
  const std::uint32_t a = Born(Exact(1921, 3, 1));
  const std::uint32_t b = Born(Exact(1925, 3, 1));
  // An about date takes part by its year, so 1919 comes before the exact dates of the 1920s.
  const std::uint32_t c = Born(About(1919));
  const std::uint32_t d = Born(Exact(1930, 1, 1));
  Marry(Exact(1920, 1, 1), {a, b});
  // A marriage without children in the middle must not end the search.
  Marry(2, {});
  Marry(Exact(1918, 5, 5), {d, c});
  EXPECT_EQ(Ind_FirstBornChild(file_, parent_), c);
  EXPECT_EQ(Ind_LastBornChild(file_, parent_), d);
  EXPECT_EQ(Ind_ChildByBirth(file_, 0, 1), 0u);
}

TEST_F(IndOrderTest, FirstAndLastMarriagesGoByTheirFirstDate) {
  EXPECT_EQ(Ind_FirstMarriage(file_, parent_), 0u);
  EXPECT_EQ(Ind_LastMarriage(file_, parent_), 0u);
  const std::uint32_t m1950 = Marry(Exact(1950, 1, 1), {});
  const std::uint32_t m1940 = Marry(Exact(1940, 1, 1), {});
  // Shares its date with m1950 but is listed later, so it must not be returned as the last
  // marriage.
  Marry(Exact(1950, 1, 1), {});
  Marry(Exact(1945, 1, 1), {});
  const std::uint32_t m1944 = Marry(Exact(1944, 1, 1), {});  // the fifth: in the overflow chain
  EXPECT_EQ(Ind_FirstMarriage(file_, parent_), m1940);
  EXPECT_EQ(Ind_LastMarriage(file_, parent_), m1950) << "the earlier listed of two equal dates";
  Set(m1940, 2, {});  // an empty date sorts first
  EXPECT_EQ(Ind_FirstMarriage(file_, parent_), m1940);
  // Moves the earliest marriage to 1946, which leaves 1944 as the smallest date. Its place in the
  // list does not change.
  Set(m1940, Exact(1946, 1, 1), {});
  EXPECT_EQ(Ind_FirstMarriage(file_, parent_), m1944) << "the one in the overflow chain";
}

TEST_F(IndOrderTest, DistinctChildrenCountAChildSharedByTwoMarriagesOnce) {
  EXPECT_EQ(Ind_CountDistinctChildren(file_, 0), 0u);
  EXPECT_EQ(Ind_CountDistinctChildren(file_, parent_), 0u);
  // One marriage is not checked: a child listed twice counts twice.
  const std::uint32_t first = Marry(2, {101, 102, 101});
  EXPECT_EQ(Ind_CountDistinctChildren(file_, parent_), 3u);
  Set(first, 2, {101, 102});
  const std::uint32_t second = Marry(2, {101, 103});
  // Four links, but 101 is in both marriages: 101, 102 and 103 make 3.
  EXPECT_EQ(Ind_CountDistinctChildren(file_, parent_), 3u);
  Set(first, 2, {});
  Set(second, 2, {104});
  // One of the two marriages is now empty, and the single child of the other is still found.
  EXPECT_EQ(Ind_CountDistinctChildren(file_, parent_), 1u);
}

TEST_F(IndOrderTest, AgesAreWholeYearsWithAStatusThatSaysHowSureTheyAre) {
  // A result of 0 years means nothing by itself, so each row also gives the status that explains
  // it.
  const struct {
    const char* what;
    std::uint32_t birth;
    std::uint32_t at;
    int years;
    std::uint16_t status;
  } cases[] = {
      {"exact dates with days", Exact(1900, 5, 3), Exact(1950, 5, 3), 50, kAgeExact},
      {"a day short", Exact(1900, 5, 3), Exact(1950, 5, 2), 49, kAgeExact},
      {"birth without a day", Exact(1900, 5, 0), Exact(1950, 6, 1), 50, kAgeApproximate},
      {"an about date", About(1900), Exact(1950, 6, 1), 50, kAgeApproximate},
      {"no birth date", 2, Exact(1950, 6, 1), 0, kAgeNotComputable},
      {"an ordinance status", kOrdinanceStatus, Exact(1950, 6, 1), 0, kAgeNotComputable},
      {"an unknown birth", kUnknown, Exact(1950, 6, 1), 0, kAgeNotComputable},
      {"a date without a year", Exact(1900, 5, 3), Exact(0, 6, 1), 0, kAgeNotComputable},
      {"no date given", Exact(1900, 5, 3), 2, 0, kAgeNoDate},
  };
  // Each row runs twice, with the first date as a birth and then as a marriage date, because both
  // functions must follow the same rules.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t id = Born(c.birth);
    // Preset to a value outside the table, so that a call that leaves the status unset fails.
    std::uint16_t status = 99;
    EXPECT_EQ(Fact_AgeAtDate(file_, id, c.at, 0, &status), c.years);
    EXPECT_EQ(status, c.status);
    const std::uint32_t marriage = Marriage(c.birth, {});
    status = 99;
    EXPECT_EQ(Fact_MarriageAgeAtDate(file_, marriage, c.at, 0, &status), c.years);
    EXPECT_EQ(status, c.status);
  }
  // The status may be left out by passing null; the years are still returned.
  EXPECT_EQ(Fact_AgeAtDate(file_, Born(Exact(1900, 1, 1)), Exact(1910, 1, 1), 0, nullptr), 10);
  std::uint16_t status = 99;
  EXPECT_EQ(Fact_MarriageAgeAtDate(file_, 0, Exact(1910, 1, 1), 0, &status), 0);
  EXPECT_EQ(status, kAgeNotComputable);
}

}  // namespace

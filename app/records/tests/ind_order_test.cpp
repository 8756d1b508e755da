#include "app/records/ind_order.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/ind_fixture.h"
#include "wrapper/date_packed.h"

namespace {

// Marriages as the marriage layer would answer: a date and a child list (0 a gap).
struct FakeMarriage {
  std::uint32_t date_low = kDateEmptyLow;
  std::vector<std::uint32_t> children;
};
std::map<std::uint32_t, FakeMarriage>& Marriages() {
  static std::map<std::uint32_t, FakeMarriage> marriages;
  return marriages;
}

constexpr std::uint32_t Exact(unsigned year, unsigned month, unsigned day) {
  return year << 16 | month << 9 | day << 3 | kDateExact;
}
constexpr std::uint32_t About(unsigned year) { return year << 16 | kDateAbout; }
constexpr std::uint32_t kOrdinanceStatus = 13u << 9 | kDateExact;
constexpr std::uint32_t kUnknown = 30u << 9 | kDateExact;

class IndOrderTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    Marriages().clear();
    IndRecordHooks& h = Ind_Hooks();
    h.Mrg_GetChildCount = [](FamilyFile*, std::uint32_t m) {
      return std::uint32_t(Marriages()[m].children.size());
    };
    h.Mrg_GetChild = [](FamilyFile*, std::uint32_t m, std::uint32_t p) {
      const auto& children = Marriages()[m].children;
      return p >= 1 && p <= children.size() ? children[p - 1] : 0u;
    };
    h.Mrg_GetFactDate = [](FamilyFile*, std::uint32_t m, FIELDCODE code) {
      return code == MRG_DATE_0 ? make_date(Marriages()[m].date_low, 0) : make_date(2, 0);
    };
    parent_ = Ind_Create(file_);
  }

  // A new individual born on the date.
  std::uint32_t Born(std::uint32_t low) {
    const std::uint32_t id = Ind_Create(file_);
    Ind_SetFactDate(file_, id, IND_DATE_0, low, 0);
    return id;
  }
  void Marry(std::uint32_t marriage, std::uint32_t date_low, std::vector<std::uint32_t> children) {
    Marriages()[marriage] = {date_low, std::move(children)};
    Ind_SetLink(file_, parent_, IND_MARRIAGES, 0, marriage);
  }

  std::uint32_t parent_ = 0;
};

TEST_F(IndOrderTest, AmongEqualDatesTheEarliestSearchKeepsTheLaterListedChild) {
  const std::uint32_t elder = Born(Exact(1900, 1, 1));
  const std::uint32_t twin_a = Born(Exact(1890, 6, 1));
  const std::uint32_t twin_b = Born(Exact(1890, 6, 1));
  const std::uint32_t late_a = Born(Exact(1910, 2, 2));
  const std::uint32_t late_b = Born(Exact(1910, 2, 2));
  Marriages()[10] = {2, {elder, twin_a, 0, twin_b}};  // with a gap
  EXPECT_EQ(Mrg_FirstBornChild(file_, 10), twin_b);
  EXPECT_EQ(Mrg_LastBornChild(file_, 10), elder);
  Marriages()[11] = {2, {late_a, elder, late_b}};
  EXPECT_EQ(Mrg_LastBornChild(file_, 11), late_a);
  EXPECT_EQ(Mrg_FirstBornChild(file_, 11), elder);
  // An empty birth date sorts before every date.
  const std::uint32_t unknown = Ind_Create(file_);
  Marriages()[12] = {2, {elder, unknown}};
  EXPECT_EQ(Mrg_FirstBornChild(file_, 12), unknown);
  Marriages()[13] = {2, {}};
  EXPECT_EQ(Mrg_FirstBornChild(file_, 13), 0u);
  EXPECT_EQ(Mrg_LastBornChild(file_, 0), 0u);
}

TEST_F(IndOrderTest, AnIndividualsFirstAndLastBornComeFromAllItsMarriages) {
  EXPECT_EQ(Ind_FirstBornChild(file_, parent_), 0u);
  const std::uint32_t a = Born(Exact(1921, 3, 1));
  const std::uint32_t b = Born(Exact(1925, 3, 1));
  const std::uint32_t c = Born(About(1919));
  const std::uint32_t d = Born(Exact(1930, 1, 1));
  Marry(20, Exact(1920, 1, 1), {a, b});
  Marry(21, 2, {});
  Marry(22, Exact(1918, 5, 5), {d, c});
  EXPECT_EQ(Ind_FirstBornChild(file_, parent_), c);
  EXPECT_EQ(Ind_LastBornChild(file_, parent_), d);
  EXPECT_EQ(Ind_ChildByBirth(file_, 0, 1), 0u);
}

TEST_F(IndOrderTest, FirstAndLastMarriagesGoByTheirFirstDate) {
  EXPECT_EQ(Ind_FirstMarriage(file_, parent_), 0u);
  EXPECT_EQ(Ind_LastMarriage(file_, parent_), 0u);
  Marry(30, Exact(1950, 1, 1), {});
  Marry(31, Exact(1940, 1, 1), {});
  Marry(32, Exact(1950, 1, 1), {});
  Marry(33, Exact(1945, 1, 1), {});
  Marry(34, Exact(1944, 1, 1), {});  // the fifth: in the overflow chain
  EXPECT_EQ(Ind_FirstMarriage(file_, parent_), 31u);
  EXPECT_EQ(Ind_LastMarriage(file_, parent_), 30u) << "the earlier listed of two equal dates";
  Marriages()[31].date_low = 2;  // an empty date sorts first
  EXPECT_EQ(Ind_FirstMarriage(file_, parent_), 31u);
}

TEST_F(IndOrderTest, DistinctChildrenCountAChildSharedByTwoMarriagesOnce) {
  EXPECT_EQ(Ind_CountDistinctChildren(file_, 0), 0u);
  EXPECT_EQ(Ind_CountDistinctChildren(file_, parent_), 0u);
  // One marriage is not checked: a child listed twice counts twice.
  Marry(40, 2, {101, 102, 101});
  EXPECT_EQ(Ind_CountDistinctChildren(file_, parent_), 3u);
  Marriages()[40].children = {101, 102};
  Marry(41, 2, {101, 0, 103});
  EXPECT_EQ(Ind_CountDistinctChildren(file_, parent_), 3u);
  Marriages()[40].children = {};
  Marriages()[41].children = {104};
  EXPECT_EQ(Ind_CountDistinctChildren(file_, parent_), 1u);
}

TEST_F(IndOrderTest, AgesAreWholeYearsWithAStatusThatSaysHowSureTheyAre) {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t id = Born(c.birth);
    std::uint16_t status = 99;
    EXPECT_EQ(Fact_AgeAtDate(file_, id, c.at, 0, &status), c.years);
    EXPECT_EQ(status, c.status);
    Marriages()[50] = {c.birth, {}};
    status = 99;
    EXPECT_EQ(Fact_MarriageAgeAtDate(file_, 50, c.at, 0, &status), c.years);
    EXPECT_EQ(status, c.status);
  }
  EXPECT_EQ(Fact_AgeAtDate(file_, Born(Exact(1900, 1, 1)), Exact(1910, 1, 1), 0, nullptr), 10);
  std::uint16_t status = 99;
  EXPECT_EQ(Fact_MarriageAgeAtDate(file_, 0, Exact(1910, 1, 1), 0, &status), 0);
  EXPECT_EQ(status, kAgeNotComputable);
}

}  // namespace

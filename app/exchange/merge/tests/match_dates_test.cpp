// The date comparisons of the scoring: compatibility with the qualifiers widened and with
// ranges, vague dates, birth estimates standing in for them, and the death rule.
#include <gtest/gtest.h>

#include <string>

#include "app/exchange/merge/tests/merge_fixture.h"

namespace {

// The kind defaults to a plain year range. Passing kDateEstimatedRange builds the same two years
// as an estimate, which is a different packed date.
PackedDate Range(int first, int last, unsigned kind = kDateYearRange) {
  return DateRangeSet(std::uint16_t(first), std::uint16_t(last), std::uint16_t(kind));
}

// One row of the compatibility table. The text in `what` is only printed when the row fails, and
// the expected answer must hold for both orders of the two dates.
struct CompatCase {
  const char* what;
  PackedDate a;
  PackedDate b;
  bool compatible;
};

// Each date is treated as a span, and two dates are compatible when their spans share at least one
// point. The rows sit on the edges of those spans: "before 1850" still reaches 1845 but not 1844,
// and "about 1855" starts at 1850, so it touches an estimate of 1840-1850 and misses one of
// 1840-1849 by a year.
TEST(MatchDatesTest, CompatibilityTable) {
  const CompatCase cases[] = {
      {"about 1850 ~ 1853 (1845-1855)", Ymd(1850, 0, 0, kDateAbout), Ymd(1853), true},
      {"about 1850 ~ 1856", Ymd(1850, 0, 0, kDateAbout), Ymd(1856), false},
      {"about 1850 ~ 1845", Ymd(1850, 0, 0, kDateAbout), Ymd(1845), true},
      {"before 1850 ~ 1851", Ymd(1850, 0, 0, kDateBefore), Ymd(1851), false},
      {"before 1850 ~ 1845", Ymd(1850, 0, 0, kDateBefore), Ymd(1845), true},
      {"before 1850 ~ 1844", Ymd(1850, 0, 0, kDateBefore), Ymd(1844), false},
      {"after 1850 ~ 1855", Ymd(1850, 0, 0, kDateAfter), Ymd(1855), true},
      {"after 1850 ~ 1849", Ymd(1850, 0, 0, kDateAfter), Ymd(1849), false},
      {"before 1850 ~ after 1850", Ymd(1850, 0, 0, kDateBefore), Ymd(1850, 0, 0, kDateAfter), true},
      {"before 1850 ~ after 1851", Ymd(1850, 0, 0, kDateBefore), Ymd(1851, 0, 0, kDateAfter),
       false},
      {"March 1850 ~ 12 March 1850", Ymd(1850, 3), Ymd(1850, 3, 12), true},
      {"March 1850 ~ 12 April 1850", Ymd(1850, 3), Ymd(1850, 4, 12), false},
      {"12 March 1850 ~ 13 March 1850", Ymd(1850, 3, 12), Ymd(1850, 3, 13), false},
      {"1850 ~ 12 March 1850", Ymd(1850), Ymd(1850, 3, 12), true},
      {"1850 ~ 12 March 1851", Ymd(1850), Ymd(1851, 3, 12), false},
      {"1848-1852 ~ 1852", Range(1848, 1852), Ymd(1852, 6, 1), true},
      {"1848-1852 ~ 1853", Range(1848, 1852), Ymd(1853), false},
      {"1848-1852 ~ 1852-1860", Range(1848, 1852), Range(1852, 1860), true},
      {"1848-1852 ~ 1853-1860", Range(1848, 1852), Range(1853, 1860), false},
      {"estimated 1840-1850 ~ about 1855", Range(1840, 1850, kDateEstimatedRange),
       Ymd(1855, 0, 0, kDateAbout), true},
      {"estimated 1840-1849 ~ about 1855", Range(1840, 1849, kDateEstimatedRange),
       Ymd(1855, 0, 0, kDateAbout), false},
  };
  for (const CompatCase& c : cases) {
    EXPECT_EQ(Match_DatesCompatible(c.a, c.b), c.compatible) << c.what;
    // The swapped call guards the symmetry: a rule that widened only its first argument would pass
    // half the table and fail here.
    EXPECT_EQ(Match_DatesCompatible(c.b, c.a), c.compatible) << c.what << " (the other way)";
  }
}

TEST(MatchDatesTest, EstimatedDates) {
  // Two usable years give an estimated range. A first year of 50 is dropped, which leaves "before
  // 1860", and a last year of 50 comes out raised to 100.
  EXPECT_EQ(Match_EstimatedDate(1840, 1860), Range(1840, 1860, kDateEstimatedRange));
  EXPECT_EQ(Match_EstimatedDate(50, 1860), Ymd(1860, 0, 0, kDateBefore));
  EXPECT_EQ(Match_EstimatedDate(10, 50), Ymd(100, 0, 0, kDateBefore));
}

// The two flags say which side is given the shared estimate; a side without one passes a null
// pointer.
struct BirthCase {
  const char* what;
  PackedDate a;
  PackedDate b;
  bool a_estimate;  // 1840-1860 when set
  bool b_estimate;
  MatchScore expected;
};

// The outcomes run from a veto for dates that contradict each other, through 1 when a vague date
// leaves nothing to compare and 6 for compatible dates, to the exact bits with 12 points for equal
// ones.
TEST(MatchDatesTest, BirthTable) {
  const MatchScore kExact = kMatchExactBits | 12;
  const PackedDate empty = DateEmpty();
  // With year 0 the second argument carries a status instead of a month, so these dates hold no
  // year to compare.
  const PackedDate unknown = Ymd(0, kDateStatusUnknown);
  const PackedDate ordinance = Ymd(0, kDateStatusFirstOrdinance);
  const PackedDate no_year = Ymd(0, 3, 12);
  const BirthCase cases[] = {
      {"identical complete", Ymd(1850, 3, 12), Ymd(1850, 3, 12), false, false, kExact},
      {"identical year", Ymd(1850), Ymd(1850), false, false, kExact},
      {"compatible", Ymd(1850), Ymd(1850, 3, 12), false, false, 6},
      {"incompatible", Ymd(1850, 3, 12), Ymd(1850, 3, 13), false, false, kMatchVeto},
      // A vague first date without an estimate: 1 whatever the second, unless both are the
      // same and neither can be estimated.
      {"empty, 1850", empty, Ymd(1850), false, false, 1},
      {"empty, empty", empty, empty, false, false, 6},
      {"empty, empty, B estimated", empty, empty, false, true, 1},
      {"unknown, unknown", unknown, unknown, false, false, 6},
      {"ordinance, 1850", ordinance, Ymd(1850), false, false, 1},
      {"no year, no year", no_year, no_year, false, false, 6},
      {"empty, empty, both estimated", empty, empty, true, true, kExact},
      {"1850, empty, no estimate", Ymd(1850), empty, false, false, 1},
      // Estimates stand in for vague dates.
      {"estimated, 1850", empty, Ymd(1850), true, false, 6},
      {"estimated, 1870", empty, Ymd(1870), true, false, kMatchVeto},
      {"1850, estimated", Ymd(1850), empty, false, true, 6},
      {"1870, estimated", Ymd(1870), empty, false, true, kMatchVeto},
  };
  // Both sides receive this same pair. That is why two empty dates with estimates score as exact:
  // each becomes 1840-1860. Against a real date, 1850 falls inside the span and gets 6, while 1870
  // falls outside and is vetoed.
  const std::int16_t estimate[2] = {1840, 1860};
  for (const BirthCase& c : cases) {
    EXPECT_EQ(Match_CompareBirthDates(c.a, c.b, c.a_estimate ? estimate : nullptr,
                                      c.b_estimate ? estimate : nullptr),
              c.expected)
        << c.what;
  }
}

// Unlike births, differing death years give 0 and not a veto, so they add nothing but do not rule
// the pair out. Two empty dates count as equal, but for 1 point instead of 12.
TEST(MatchDatesTest, DeathRule) {
  EXPECT_EQ(Match_CompareDeathDates(Ymd(1900, 1, 2), Ymd(1900, 1, 2)), kMatchExactBits | 12);
  EXPECT_EQ(Match_CompareDeathDates(DateEmpty(), DateEmpty()), kMatchExactBits | 1);
  EXPECT_EQ(Match_CompareDeathDates(Ymd(1900), Ymd(1901)), 0u);
  EXPECT_EQ(Match_CompareDeathDates(Ymd(1900), DateEmpty()), 0u) << "a date on one side only";
}

// The estimates come from the individual's relatives, once per context.
class MatchEstimateTest : public MergeFamilyTest {};

// The family link has to exist before the first estimate is asked for, because the context keeps
// its answer. The father's 1800 is the only date the child's estimate can come from.
TEST_F(MatchEstimateTest, VagueBirthsTakeTheEstimateOfTheirFamily) {
  const std::uint32_t father = Person("Adam Smith", kSexMale, Ymd(1800));
  const std::uint32_t child = Person("Abel Smith", kSexMale);
  const std::uint32_t loner = Person("Cain Smith", kSexMale);
  Child(Marry(father, 0), child);
  MatchContext* context = Context();
  std::int16_t pair[2] = {};
  ASSERT_EQ(Match_GetEstimate(context, child, pair), 1);
  EXPECT_GT(pair[0], 1800);
  EXPECT_LT(pair[0], pair[1]);
  EXPECT_EQ(Match_GetEstimate(context, loner, pair), 0) << "no relatives, nothing to go by";
  EXPECT_EQ(Match_GetEstimate(context, father, pair), 0) << "a usable birth needs no estimate";
  EXPECT_EQ(Match_GetEstimate(nullptr, child, pair), 0) << "no context, no estimates";

  // The cache: once estimated, the father's new date is not seen until the child is forgotten.
  SetDate(father, IND_DATE_0, Ymd(1700));
  // An unchanged lower year shows that the kept estimate was returned, although the father is now
  // dated 1700.
  std::int16_t again[2] = {};
  ASSERT_EQ(Match_GetEstimate(context, child, again), 1);
  EXPECT_EQ(again[0], pair[0]);
  Match_ForgetIndividual(context, child);
  ASSERT_EQ(Match_GetEstimate(context, child, again), 1);
  // The first estimate began after 1800, so a lower year before 1800 can only come from working it
  // out again with the father's new date. Forgetting the child alone is enough for that.
  EXPECT_LT(again[0], 1800);

  // The merge report leaves out the nameless and those whose birth cannot be placed.
  EXPECT_EQ(Match_ShouldSkip(file_, child, context), 0);
  EXPECT_EQ(Match_ShouldSkip(file_, loner, context), 1);
  EXPECT_EQ(Match_ShouldSkip(file_, father, context), 0);
  // The complete birth year shows that a missing name is reason enough to skip someone, whatever
  // the date.
  const std::uint32_t nameless = Person("", kSexMale, Ymd(1850));
  EXPECT_EQ(Match_ShouldSkip(file_, nameless, context), 1);
}

}  // namespace

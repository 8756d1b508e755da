#include "app/kithseek/ks_score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/archivedb/year_codes.h"
#include "app/familypage/estimate/count_vector.h"
#include "app/kithseek/tests/support/one_person_file.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "wrapper/date_compare.h"

namespace {

TEST(KsScoreTest, NibblesRoundSevenXPlusSevenAndComeBack) {
  struct Case {
    double score;
    std::uint32_t nibble;
  };
  // A step of the nibble is 1/7 of a score; the rounding edges lie half a step off each value.
  const double half = 0.5 / 7.0;
  const Case cases[] = {
      {-1.0, 0},
      {0.0, 7},
      {1.0, 14},
      {-0.5, 4},  // 3.5 rounds up
      {0.5, 11},
      {half - 1e-9, 7},
      {half + 1e-9, 8},
      {-half + 1e-9, 7},
      {-half - 1e-9, 6},
      {1.0 - half + 1e-9, 14},
      {1.0 - half - 1e-9, 13},
      // Out of range and not a number: the limits and 0, never a nibble past 4 bits.
      {-3.0, 0},
      {2.5, 14},
      {std::numeric_limits<double>::quiet_NaN(), 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KsScore_ToNibble(c.score), c.nibble) << "score " << c.score;
  }
  for (std::uint32_t v = 0; v <= 14; ++v) {
    EXPECT_DOUBLE_EQ(KsScore_FromNibble(v), (static_cast<double>(v) - 7.0) / 7.0);
    EXPECT_EQ(KsScore_ToNibble(KsScore_FromNibble(v)), v) << "nibble " << v;
  }
  EXPECT_DOUBLE_EQ(KsScore_FromNibble(15), 8.0 / 7.0);  // the one nibble no score makes
}

TEST(KsScoreTest, CombineFollowsTheCertaintyFactorRuleWithinItsLimits) {
  struct Case {
    double a, b, expected;
    const char* what;
  };
  const Case cases[] = {
      {0.5, 0.5, 0.75, "both for: a + b - ab"},
      {0.0, 0.6, 0.6, "nothing and for"},
      {-0.5, -0.5, -0.75, "both against: a + b + ab"},
      {-0.4, 0.0, -0.4, "against and nothing"},
      {0.8, -0.4, 0.4 / 0.6, "opposite: (a + b) / (1 - min |.|)"},
      {-0.4, 0.5, 0.1 / 0.6, "opposite, the other way round"},
      {-0.9, 0.3, -0.6 / 0.7, "opposite, against wins"},
      {1.0, -1.0, 0.0, "full confirmation against full contradiction"},
      {-1.0, 1.0, 0.0, "and the other way round"},
      {1.0, -0.5, 1.0, "certainty against doubt stays certain"},
      {1.0, 1.0, 1.0, "both certain"},
      {-1.0, -1.0, -1.0, "both certainly not"},
      // Scores outside -1..1 from a careless caller: the result is still limited.
      {1.5, 0.5, 1.0, "past 1 is clamped"},
      {-1.5, -0.5, -1.0, "past -1 is clamped"},
      {1.5, -0.5, 1.0, "opposite past the limit"},
      {2.0, -1.5, 0.0, "beyond both limits counts as full contradiction"},
  };
  for (const Case& c : cases) {
    const double got = KsScore_Combine(c.a, c.b);
    EXPECT_NEAR(got, c.expected, 1e-12) << c.what;
    EXPECT_NEAR(KsScore_Combine(c.b, c.a), got, 1e-12) << c.what << " (commuted)";
  }
}

PackedDate Exact(int year, int month = 0, int day = 0) {
  return DateSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                 static_cast<std::uint16_t>(day), kDateExact);
}
PackedDate Qualified(unsigned kind, int year) {
  return DateSet(static_cast<std::uint16_t>(year), 0, 0, static_cast<std::uint16_t>(kind));
}
int PresentYear() { return DateGetYear(DateSystem()); }

TEST(KsScoreDateTest, ExactDatesReadTheDateTableByTheirPartCodes) {
  struct Case {
    PackedDate individual, hit;
    float expected;
    const char* what;
  };
  const Case cases[] = {
      {Exact(1850, 3, 12), Exact(1850, 3, 12), 1.0f, "equal dates"},
      {Exact(1850), Exact(1850), 0.9f, "equal years, neither has month or day"},
      {Exact(1850, 3, 12), Exact(1851, 4, 13), -1.0f, "every part differs"},
      {Exact(1850, 3, 12), Exact(1852, 3, 12), -0.7f, "same month and day, another year"},
      {Exact(1850, 3, 12), Exact(1850, 3), 0.8f, "the hit lacks the day"},
      {Exact(1850, 3), Exact(1850, 3, 12), 0.8f, "only the hit has the day"},
      {Exact(1850, 3, 12), Exact(1850, 4, 12), -0.2f, "same year and day, months differ"},
      {Exact(1850), Exact(1851, 2, 3), -1.0f, "years differ, the hit has more"},
      {DateRangeSet(1840, 1850, kDateYearRange), Exact(1850, 3, 12), 0.0f, "a range says nothing"},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(KsScore_ExactDates(c.individual, c.hit), c.expected) << c.what;
  }
  EXPECT_EQ(KsScore_PartCode(Exact(1850, 3), Exact(1850, 3), kKsPartMonth), kKsCodeEqual);
  EXPECT_EQ(KsScore_PartCode(Exact(1850, 3), Exact(1850, 3), 7), kKsCodeNeither);
  // Codes outside the table (255 is unknown) read as "neither has it", inside the table.
  EXPECT_FLOAT_EQ(KsScore_DateTable(255, 4, 4), KsScore_DateTable(0, 4, 4));
  EXPECT_FLOAT_EQ(KsScore_DateTable(-1, 4, 4), 0.3f);
}

TEST(KsScoreDateTest, PlaceTableFollowsItsRowsAndCodeRules) {
  struct Case {
    int l2, l3, l4, l56;
    float expected;
  };
  const Case cases[] = {
      {0, 4, 4, 4, 0.0f},       {3, 4, 4, 4, -1.0f}, {1, 0, 1, 1, -0.1f}, {1, 2, 0, 0, 0.0f},
      {2, 2, 0, 2, -0.1f},      {2, 1, 0, 0, 0.0f},  {4, 0, 0, 0, 0.3f},  {4, 0, 0, 4, 0.9f},
      {4, 4, 4, 4, 1.0f},       {4, 4, 3, 3, -0.5f}, {4, 2, 0, 1, 0.7f},  {4, 1, 3, 0, -1.0f},
      {4, 3, 3, 4, -0.5f},      {4, 4, 4, 3, -0.2f}, {4, 3, 1, 1, -0.4f}, {255, 4, 4, 4, 0.0f},
      {4, 255, 255, 255, 0.3f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(KsScore_PlaceTable(c.l2, c.l3, c.l4, c.l56), c.expected)
        << c.l2 << c.l3 << c.l4 << c.l56;
  }
  // Levels 5 and 6: a town only on one side and a village only on the other is a difference.
  const int combine[][3] = {{2, 1, 3}, {1, 2, 3}, {0, 2, 2}, {4, 1, 4}, {0, 0, 0}, {3, 4, 3}};
  for (const auto& c : combine) EXPECT_EQ(KsScore_CombineCodes(c[0], c[1]), c[2]);
}

TEST(KsScoreDateTest, YearWindowsWidenVagueDatesAndStopAtThePresent) {
  const int y = PresentYear();
  struct Case {
    PackedDate date;
    int first, last;
  };
  const Case cases[] = {
      {Qualified(kDateBefore, 1850), 1830, 1849},
      {Qualified(kDateAbout, 1850), 1842, 1858},
      {Qualified(kDateAfter, 1850), 1851, 1870},
      {Qualified(kDateBefore, 110), 100, 109},
      {Qualified(kDateAbout, 105), 100, 113},
      {Qualified(kDateAfter, y - 5), y - 4, y},
      {Qualified(kDateAbout, y - 3), y - 11, y},
      {DateRangeSet(1840, 1850, kDateYearRange), 1840, 1850},
      {Exact(1850, 3, 12), 1850, 1850},
  };
  for (const Case& c : cases) {
    int first = 0;
    int last = 0;
    KsScore_YearWindow(c.date, &first, &last);
    EXPECT_EQ(first, c.first) << std::hex << c.date;
    EXPECT_EQ(last, c.last) << std::hex << c.date;
  }
  EXPECT_TRUE(KsScore_IsVague(Qualified(kDateAbout, 1850)));
  EXPECT_TRUE(KsScore_IsVague(DateRangeSet(1840, 1850, kDateYearRange)));
  EXPECT_FALSE(KsScore_IsVague(Exact(1850)));
}

TEST(KsScoreDateTest, PeriodCodes) {
  const int y = PresentYear();
  EXPECT_EQ(KsScore_PeriodCode(date_low(Exact(1850, 3, 12))), Period_FromYears(1850, 1850));
  EXPECT_EQ(KsScore_PeriodCode(date_low(DateRangeSet(1840, 1850, kDateYearRange))),
            Period_FromYears(1840, 1850));
  EXPECT_EQ(KsScore_PeriodCode(date_low(Exact(y + 3))), kYearCodeNone);  // in the future
  EXPECT_EQ(KsScore_PeriodCode(kDateEmptyLow), kYearCodeNone);
  const std::uint32_t private_date = date_low(DateSet(0, kDateStatusPrivate, 0, kDateExact));
  EXPECT_EQ(KsScore_PeriodCode(private_date), kYearCodePrivate);
}

// Date scores against the dates of individuals in a real family file.
class KsScoreFileTest : public KsOnePersonTest {
 protected:
  void Birth(PackedDate d) { Ind_SetFactDate(file_, ind_, IND_DATE_0, date_low(d), date_high(d)); }
  float Score(PackedDate hit, const CountVector* years = nullptr, bool marriage = false) {
    return KsScore_Date(file_, ind_, date_low(hit), marriage ? MRG_DATE_0 : IND_DATE_0, years,
                        marriage);
  }
};

TEST_F(KsScoreFileTest, AVagueBirthIsWeighedByTheShareOfItsWindowInTheHits) {
  Birth(Qualified(kDateAbout, 1850));
  // 1842-1858 against 1850 alone: one year in seventeen, not halved (a window was built and the
  // share is not whole); the hit has no month or day, so g = 0.9.
  EXPECT_FLOAT_EQ(Score(Exact(1850)), 0.9f * static_cast<float>(3855.0 / 65535.0));
  EXPECT_NEAR(Score(Exact(1850)), 0.9 / 17, 1e-6);
  // A hit with month and day: g = A[4][2][2] = 0.7.
  EXPECT_NEAR(Score(Exact(1850, 5, 2)), 0.7 / 17, 1e-6);
  // Outside the window there is no share: a contradiction.
  EXPECT_FLOAT_EQ(Score(Exact(1870)), -1.0f);
  // The whole window inside the hit's, both vague: the whole share counts.
  EXPECT_NEAR(Score(DateRangeSet(1840, 1860, kDateYearRange)), 0.9, 1e-6);
  EXPECT_NEAR(Score(Qualified(kDateAbout, 1850)), 0.9, 1e-6);
}

TEST_F(KsScoreFileTest, ExactBirthsAndUnusableDates) {
  Birth(Exact(1850, 3, 12));
  EXPECT_FLOAT_EQ(Score(Exact(1850, 3, 12)), 1.0f);
  EXPECT_FLOAT_EQ(Score(Exact(1851, 4, 13)), -1.0f);
  EXPECT_FLOAT_EQ(Score(DateEmpty()), 0.0f);
  // An exact birth inside a vague hit: the whole share, halved; g = A[4][0][0].
  EXPECT_NEAR(Score(Qualified(kDateBefore, 1855)), 0.9 * 0.5, 1e-6);
  // A hit that is no usable date says nothing.
  EXPECT_FLOAT_EQ(Score(DateSet(0, kDateStatusFirstOrdinance, 0, kDateExact)), 0.0f);
  EXPECT_FLOAT_EQ(Score(Exact(0, 3, 12)), 0.0f);
  // No birth and no estimate: nothing can be said.
  Birth(DateEmpty());
  EXPECT_FLOAT_EQ(Score(Exact(1850, 3, 12)), 0.0f);
}

TEST_F(KsScoreFileTest, WithoutABirthTheEstimateOfHisYearsStandsIn) {
  // A hand-made estimate: 1848-1851 with counts 1, 2, 3, 4 of 10.
  const std::uint32_t counts[] = {6553, 13107, 19661, 26214};
  CountVector years(counts, 4, 1848);
  ASSERT_EQ(years.total, 65535u);
  // The estimate was no window of his own date: the share is halved.
  EXPECT_NEAR(Score(Exact(1850), &years), 0.9 * (19661.0 / 65535) / 2, 1e-6);
  EXPECT_NEAR(Score(DateRangeSet(1849, 1851, kDateYearRange), &years),
              // A range hit: the month and day codes are the individual's (none): g = 0.9.
              0.9 * ((13107.0 + 19661 + 26214) / 65535) / 2, 1e-6);
  EXPECT_FLOAT_EQ(Score(Exact(1700), &years), -1.0f);
}

TEST_F(KsScoreFileTest, MarriageDatesComeFromThePreferredMarriage) {
  EXPECT_FLOAT_EQ(Score(Exact(1875, 6, 1), nullptr, true), 0.0f);  // no marriage
  const std::uint32_t mrg = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, ind_, mrg, 1, 0);
  const PackedDate wedding = Exact(1875, 6, 1);
  Mrg_SetFactDate(file_, mrg, MRG_DATE_0, date_low(wedding), date_high(wedding));
  EXPECT_FLOAT_EQ(Score(Exact(1875, 6, 1), nullptr, true), 1.0f);
  EXPECT_FLOAT_EQ(Score(Exact(1875), nullptr, true), 0.7f);
}

}  // namespace

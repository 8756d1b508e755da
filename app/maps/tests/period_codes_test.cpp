// Period codes at every code's bounds: the spans follow each other without gap or overlap, and
// the code of each bound year is the code itself.
#include "app/maps/period_codes.h"

#include <gtest/gtest.h>

namespace {

// The rows sit on both sides of each change in span length: ten years up to code 71, five from 72
// to 131, ten again from 132. Code 71, for example, starts at 1000 + 69 * 10 = 1690.
TEST(PeriodCodes, SpansAtTheirBounds) {
  const struct {
    int code, first, last;
  } cases[] = {
      {1, 1, 999},       {2, 1000, 1009},   {71, 1690, 1699},  {72, 1700, 1704},
      {131, 1995, 1999}, {132, 2000, 2009}, {181, 2490, 2499}, {182, 2500, 4095},
  };
  for (const auto& c : cases) {
    int first = 0, last = 0;
    ASSERT_TRUE(Period_GetRange(c.code, &first, &last)) << c.code;
    EXPECT_EQ(first, c.first) << c.code;
    EXPECT_EQ(last, c.last) << c.code;
  }
}

TEST(PeriodCodes, EveryCodeFollowsTheOneBeforeAndIsItsYearsCode) {
  // Starting from 0 makes code 1 begin at year 1.
  int previous_last = 0;
  for (int code = 1; code <= 182; ++code) {
    int first = 0, last = 0;
    ASSERT_TRUE(Period_GetRange(code, &first, &last)) << code;
    EXPECT_EQ(first, previous_last + 1) << code;
    EXPECT_LE(first, last) << code;
    EXPECT_EQ(Period_FromYear(first), code);
    EXPECT_EQ(Period_FromYear(last), code);
    previous_last = last;
  }
  // Years below 1 have no code and give 0, while years past the last span fall into code 182.
  EXPECT_EQ(Period_FromYear(0), 0);
  EXPECT_EQ(Period_FromYear(-5), 0);
  EXPECT_EQ(Period_FromYear(9999), 182);
}

TEST(PeriodCodes, NoYearPrivateAndUnusedCodesHaveNoRange) {
  for (const int code : {0, 183, 200, 254, 255, -1, 256}) {
    // Set to -1 so that the zeros below prove the refused call clears both outputs.
    int first = -1, last = -1;
    EXPECT_FALSE(Period_GetRange(code, &first, &last)) << code;
    EXPECT_EQ(first, 0) << code;
    EXPECT_EQ(last, 0) << code;
  }
}

}  // namespace

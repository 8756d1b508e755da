#include "app/kithseek/ks_score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace

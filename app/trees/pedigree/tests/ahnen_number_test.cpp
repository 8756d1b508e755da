// Ahnentafel numbers against 128-bit arithmetic on random lines of fathers and mothers, and at the
// edges of their 59 digits: the last number that fits, the step past it refused with nothing
// overwritten, and damaged numbers refused.
#include "app/trees/pedigree/ahnen_number.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

std::string Decimal(unsigned __int128 v) {
  std::string text;
  do {
    text.insert(text.begin(), char('0' + int(v % 10)));
    v /= 10;
  } while (v != 0);
  return text;
}

TEST(AhnenNumberTest, RandomLinesMatchWideArithmetic) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    const std::uint32_t start = trial % 3 == 0 ? 0 : std::uint32_t(rng());
    AhnenNumber number;
    Ahnen_FromInt(&number, start);
    unsigned __int128 model = start == 0 ? 1 : start;
    // 2^32 x 2^95 stays below 2^127.
    const int steps = int(rng() % 96);
    for (int s = 0; s < steps; ++s) {
      ASSERT_TRUE(Ahnen_Double(&number, &number));
      model *= 2;
      if (rng() % 2 == 1) {
        AhnenNumber next;
        ASSERT_TRUE(Ahnen_Increment(&number, &next));
        number = next;
        model += 1;
      }
      ASSERT_EQ(Ahnen_Text(number), Decimal(model)) << "trial " << trial << " step " << s;
    }
    EXPECT_EQ(number.bytes[0], Decimal(model).size());
  }
}

TEST(AhnenNumberTest, FromIntClearsTheRecordAndTakesZeroAsOne) {
  const struct {
    std::uint32_t value;
    const char* text;
  } rows[] = {{0, "1"}, {1, "1"}, {9, "9"}, {10, "10"}, {4294967295u, "4294967295"}};
  for (const auto& row : rows) {
    AhnenNumber number;
    std::memset(&number, 0xEE, sizeof number);
    Ahnen_FromInt(&number, row.value);
    EXPECT_EQ(Ahnen_Text(number), row.text);
    for (int i = number.bytes[0] + 1; i < 60; ++i) EXPECT_EQ(number.bytes[i], 0) << row.value;
  }
}

TEST(AhnenNumberTest, TheFiftyNinthDigitIsTheLast) {
  // 2^195 has 59 digits; doubling it would need 60.
  AhnenNumber number;
  Ahnen_FromInt(&number, 1);
  for (int g = 0; g < 195; ++g) ASSERT_TRUE(Ahnen_Double(&number, &number)) << g;
  EXPECT_EQ(Ahnen_Text(number), "50216813883093446110686315385661331328818843555712276103168");
  const AhnenNumber before = number;
  AhnenNumber result = number;
  EXPECT_FALSE(Ahnen_Double(&number, &result));
  EXPECT_EQ(std::memcmp(&result, &before, sizeof result), 0);

  // 59 nines: adding one carries into a 60th digit.
  AhnenNumber nines{};
  nines.bytes[0] = 59;
  for (int i = 1; i <= 59; ++i) nines.bytes[i] = 9;
  EXPECT_FALSE(Ahnen_Increment(&nines, &result));
  EXPECT_EQ(std::memcmp(&result, &before, sizeof result), 0);
}

TEST(AhnenNumberTest, DamagedNumbersAreRefused) {
  AhnenNumber zero_count{}, too_long{}, bad_digit{};
  too_long.bytes[0] = 60;
  bad_digit.bytes[0] = 2;
  bad_digit.bytes[1] = 1;
  bad_digit.bytes[2] = 10;
  for (const AhnenNumber* damaged : {&zero_count, &too_long, &bad_digit}) {
    AhnenNumber result;
    Ahnen_FromInt(&result, 5);
    EXPECT_FALSE(Ahnen_Double(damaged, &result));
    EXPECT_FALSE(Ahnen_Increment(damaged, &result));
    EXPECT_EQ(Ahnen_Text(result), "5");
    EXPECT_EQ(Ahnen_Text(*damaged), "");
  }
}

}  // namespace

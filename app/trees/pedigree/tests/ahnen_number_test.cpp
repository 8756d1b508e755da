// Ahnentafel numbers against 128-bit arithmetic on random lines of fathers and mothers, and at the
// edges of their 59 digits: the last number that fits, the step past it refused with nothing
// overwritten, and damaged numbers refused.
#include "app/trees/pedigree/ahnen_number.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

// The Part's small cases: a carry that adds a digit, and one that does not.
TEST(AhnenNumberTest, CarriesThatGrowTheCount) {
  const struct {
    std::uint32_t from;
    bool twice;  // double, else add one
    const char* text;
  } rows[] = {{5, true, "10"},
              {99, true, "198"},
              {199, false, "200"},
              {999, false, "1000"},
              {4294967295u, true, "8589934590"},
              {4294967295u, false, "4294967296"}};
  for (const auto& row : rows) {
    AhnenNumber number;
    Ahnen_FromInt(&number, row.from);
    ASSERT_TRUE(row.twice ? Ahnen_Double(&number, &number) : Ahnen_Increment(&number, &number));
    EXPECT_EQ(Ahnen_Text(number), row.text) << row.from;
    EXPECT_EQ(number.bytes[0], std::strlen(row.text));
  }
}

std::string AhnenPythonOutput(const std::string& script, const std::string& input) {
  const std::string command = "printf '%s' '" + input + "' | /usr/bin/python3 -c '" + script + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Random starts and random chains of doublings and additions, as long as 59 digits allow, against
// Python's integers: every step's text is Python's, and the step that would need a 60th digit is
// the one the numbers refuse, with the number left as it was.
TEST(AhnenNumberTest, RandomChainsMatchPythonIntegersToTheLastDigit) {
  std::mt19937 rng(2718);
  std::string input;
  std::vector<std::string> ours;
  for (int trial = 0; trial < 40; ++trial) {
    const std::uint32_t start = std::uint32_t(rng());
    std::string ops;
    AhnenNumber number;
    Ahnen_FromInt(&number, start);
    while (true) {
      const bool twice = rng() % 4 != 0;
      AhnenNumber next = number;
      if (!(twice ? Ahnen_Double(&number, &next) : Ahnen_Increment(&number, &next))) {
        ASSERT_EQ(std::memcmp(&next, &number, sizeof next), 0) << "refused, unchanged";
        ops += twice ? 'D' : 'I';
        ours.push_back("refused");
        break;
      }
      ops += twice ? 'D' : 'I';
      number = next;
      ours.push_back(Ahnen_Text(number));
    }
    input += std::to_string(start) + " " + ops + "\n";
  }
  // Python takes each line's start and steps, printing each result, or "refused" for the step
  // whose result has 60 digits (which must be the line's last).
  const std::string script =
      "import sys\n"
      "for line in sys.stdin:\n"
      " start, ops = line.split()\n"
      " n = int(start) or 1\n"
      " for op in ops:\n"
      "  m = 2 * n if op == \"D\" else n + 1\n"
      "  if len(str(m)) > 59:\n"
      "   print(\"refused\")\n"
      "   break\n"
      "  n = m\n"
      "  print(n)\n";
  std::istringstream python(AhnenPythonOutput(script, input));
  std::size_t k = 0;
  for (std::string line; std::getline(python, line); ++k) {
    ASSERT_LT(k, ours.size());
    EXPECT_EQ(ours[k], line) << "step " << k;
  }
  EXPECT_EQ(k, ours.size());
}

}  // namespace

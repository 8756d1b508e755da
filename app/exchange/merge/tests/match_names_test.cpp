// The name comparison of the scoring: identical names, the surname prefix, close surnames
// (checked against an edit-distance search written apart here), initials, given-name
// equivalents and swapped first and middle names.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "app/exchange/merge/tests/merge_fixture.h"

namespace {

class MatchNamesTest : public MergeFamilyTest {
 protected:
  MatchPerson Named(const char* text, int sex = kSexMale) {
    StoredName name{};
    Name_Parse(&name, text);
    MatchPerson p;
    MatchPerson_SetName(&p, name);
    p.sex = sex;
    return p;
  }
};

struct NameCase {
  const char* a;
  const char* b;
  int sex;
  bool large_file;
  MatchScore expected;
  int prefix;
};

TEST_F(MatchNamesTest, NameComparisonTable) {
  const MatchScore kVeto = kMatchVeto;
  const MatchScore kExact = kMatchExactBits | 12;
  const NameCase cases[] = {
      // Identical stored names.
      {"John Smith", "John Smith", kSexMale, false, kExact, 1},
      {"", "", kSexMale, false, 6, 1},
      // Close surnames: SMYTH one edit from SMITH, SMITH inside SMITHE.
      {"John Smith", "John Smyth", kSexMale, false, 6, 1},
      {"John Smith", "John Smithe", kSexMale, false, 6, 1},
      // JONSON is not inside JOHNSON without an edit, and the allowance is used up by the
      // difference in length.
      {"John Johnson", "John Jonson", kSexMale, false, kVeto, 1},
      {"John Smith", "John Jones", kSexMale, false, kVeto, 0},
      // The prefix: one letter in a small file, three in a large one.
      {"John Smith", "John Smyth", kSexMale, true, kVeto, 0},
      {"John Smithson", "John Smithsen", kSexMale, true, 6, 1},
      {"John Smith", "John Snith", kSexMale, false, 6, 1},
      {"John Smith", "John Snith", kSexMale, true, kVeto, 0},
      // An empty surname passes the parts test, but not the prefix test against a full one.
      {"John", "John Smith", kSexMale, false, kVeto, 0},
      // Initials, both ways.
      {"J. Smith", "John Smith", kSexMale, false, 6, 1},
      {"John Smith", "J Smith", kSexMale, false, 6, 1},
      {"J. Smith", "W. Smith", kSexMale, false, kVeto, 1},
      // Equivalents of the first person's given name, for the first person's sex.
      {"William Smith", "Bill Smith", kSexMale, false, 6, 1},
      {"Elizabeth Smith", "Beth Smith", kSexFemale, false, 6, 1},
      {"Elizabeth Smith", "Beth Smith", kSexMale, false, kVeto, 1},
      {"John Smith", "Mary Smith", kSexMale, false, kVeto, 1},
      // Middle names must agree when both have one; swapped first and middle names pass.
      {"John William Smith", "John Smith", kSexMale, false, 6, 1},
      {"John William Smith", "John Henry Smith", kSexMale, false, kVeto, 1},
      {"John William Smith", "William John Smith", kSexMale, false, 6, 1},
      {"John William Smith", "William Henry Smith", kSexMale, false, kVeto, 1},
      // Only surnames, different texts: nothing to pair the given names with.
      {"Smith", "Smyth", kSexMale, false, kVeto, 1},
      // Suffixes, when both have one, agree without regard to case.
      {"John Smith, Jr.", "John Smith, jr.", kSexMale, false, 6, 1},
      {"John Smith, Jr.", "John Smith, Sr.", kSexMale, false, kVeto, 1},
      {"John Smith, Jr.", "John Smith", kSexMale, false, 6, 1},
  };
  MatchContext* context = Context();
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    int prefix = -1;
    const MatchScore got =
        Match_CompareNames(context, Named(c.a, c.sex), Named(c.b), c.large_file, &prefix);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(prefix, c.prefix);
  }
  // Without a context there are no equivalents, but initials still match.
  EXPECT_EQ(
      Match_CompareNames(nullptr, Named("William Smith"), Named("Bill Smith"), false, nullptr),
      kMatchVeto);
  EXPECT_EQ(Match_CompareNames(nullptr, Named("W Smith"), Named("William Smith"), false, nullptr),
            6u);
}

TEST_F(MatchNamesTest, GivenNameEquivalentsAreTriedFromTheFirstNameOnly) {
  MatchContext* context = Context();
  // Every name the table offers for WILLIAM matches it; a name nobody lists does not.
  EXPECT_TRUE(Match_GivenNamesMatch(context, "WILLIAM", "WM", kSexMale));
  EXPECT_TRUE(Match_GivenNamesMatch(context, "WILLIAM", "BILLY", kSexMale));
  EXPECT_FALSE(Match_GivenNamesMatch(context, "WILLIAM", "WILHELM", kSexMale));
  EXPECT_FALSE(Match_GivenNamesMatch(context, "", "", kSexMale));
  EXPECT_FALSE(Match_GivenNamesMatch(context, "WILLIAM", "", kSexMale));
  // The relation follows the table's lines from the first name: find a pair it offers one way
  // only, and check the other way is refused.
  NameEquivSearch search{};
  bool one_way = false;
  for (const char* name : {"JOHN", "WILLIAM", "ELIZABETH", "MARGARET", "JAMES", "ROBERT"}) {
    for (int sex : {kSexMale, kSexFemale}) {
      for (const char* e = NameEquiv_Next(&context->equivalents, &search, name, sex, true, true);
           e != nullptr && !one_way;
           e = NameEquiv_Next(&context->equivalents, &search, nullptr, sex, true, true)) {
        const std::string other = e;
        if (other.size() < 2) continue;
        ASSERT_TRUE(Match_GivenNamesMatch(context, name, other.c_str(), sex)) << name << other;
        if (!Match_GivenNamesMatch(context, other.c_str(), name, sex)) one_way = true;
      }
    }
  }
  EXPECT_TRUE(one_way) << "the built-in table has lines that list a name without its own line";
}

// The context answers the stored-name identity from keys kept per individual; it must agree with
// Name_Equal for every pair, also when the part boundaries differ.
TEST_F(MatchNamesTest, NameIdentityFromKeysAgreesWithNameEqual) {
  auto stored = [](const char* text, int part = 0, std::uint16_t word = 0) {
    StoredName name{};
    Name_Parse(&name, text);
    if (word != 0) {  // boundaries set by hand, as another program's import may
      name.bytes[2 * part] = std::uint8_t(word);
      name.bytes[2 * part + 1] = std::uint8_t(word >> 8);
    }
    return name;
  };
  const StoredName names[] = {
      stored("John Smith"),
      stored("JOHN SMITH"),
      stored("john smith"),
      stored("John William Smith"),
      stored("Smith"),
      stored("John \\Smith Jones\\"),
      stored("John Smith Jones"),
      stored("John Smith, Jr."),
      stored("John Smith", kNameSurname, 5 | 9 << 6),  // marked as the parser marks it
      stored("John Smith", kNameSurname, 6 | 9 << 6),  // surname "mith"
      // An empty middle name marked past the end: other boundaries, the same name.
      stored("John Smith", kNameMiddle, 11 | 11 << 6),
      stored("JOHN SMITH", kNameMiddle, 11 | 11 << 6),
      stored(""),
  };
  MatchContext* context = Context();
  int alike_across_boundaries = 0;
  for (const StoredName& a : names) {
    for (const StoredName& b : names) {
      MatchPerson pa, pb;
      MatchPerson_SetName(&pa, a, context->people);
      MatchPerson_SetName(&pb, b, context->people);
      char ta[kNamePartSize], tb[kNamePartSize];
      EXPECT_EQ(Match_SameName(context, pa, pb), Name_Equal(&a, &b) == 0)
          << Name_GetText(&a, ta) << " / " << Name_GetText(&b, tb);
      EXPECT_EQ(Match_SameName(nullptr, pa, pb), Name_Equal(&a, &b) == 0);
      if (Name_Equal(&a, &b) == 0 && std::memcmp(a.bytes, b.bytes, 8) != 0) {
        ++alike_across_boundaries;
      }
    }
  }
  EXPECT_GT(alike_across_boundaries, 0) << "the table holds pairs the keys must decide";
}

// The plain definition, written apart from the scoring: the least edit distance between the
// shorter text and any run of the longer (dynamic programming over every start of the run).
bool CloseByOracle(const std::string& a, const std::string& b) {
  const std::string& p = a.size() <= b.size() ? a : b;
  const std::string& t = a.size() <= b.size() ? b : a;
  const std::size_t m = p.size(), n = t.size();
  const long allowance = long(33 * m / 100) - long(n - m);
  if (allowance < 0) return false;
  std::size_t best = m;  // the empty run
  for (std::size_t start = 0; start < n; ++start) {
    // Levenshtein distance between p and t[start, start + len) for every len.
    std::vector<std::size_t> row(m + 1);
    for (std::size_t i = 0; i <= m; ++i) row[i] = i;
    for (std::size_t j = start; j < n; ++j) {
      std::vector<std::size_t> next(m + 1);
      next[0] = j - start + 1;
      for (std::size_t i = 1; i <= m; ++i) {
        next[i] = std::min({row[i] + 1, next[i - 1] + 1, row[i - 1] + (p[i - 1] != t[j])});
      }
      row = next;
      best = std::min(best, row[m]);
    }
  }
  return long(best) <= allowance;
}

TEST(MatchSurnamesTest, CloseSurnamesAgreeWithAnEditDistanceSearch) {
  std::mt19937 rng(81);
  const std::string alphabet = "ABCDE";  // few letters: many near misses
  auto random_text = [&](std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  int close = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string a = random_text(1 + rng() % 12);
    std::string b;
    if (rng() % 2 == 0) {
      b = random_text(1 + rng() % 12);
    } else {
      // An edited copy of a, so that close pairs are common.
      b = a;
      for (int edits = int(rng() % 4); edits > 0; --edits) {
        const std::size_t at = rng() % (b.size() + 1);
        switch (rng() % 3) {
          case 0:
            b.insert(b.begin() + long(at), alphabet[rng() % alphabet.size()]);
            break;
          case 1:
            if (at < b.size()) b.erase(b.begin() + long(at));
            break;
          default:
            if (at < b.size()) b[at] = alphabet[rng() % alphabet.size()];
        }
      }
      if (rng() % 3 == 0) b = random_text(rng() % 3) + b + random_text(rng() % 3);
    }
    const bool oracle = CloseByOracle(a, b);
    ASSERT_EQ(Match_SurnamesClose(a.c_str(), b.c_str()), oracle) << a << " / " << b;
    close += oracle;
  }
  EXPECT_GT(close, 2000) << "the sample holds close pairs, not only distant ones";
  // The named cases.
  EXPECT_TRUE(Match_SurnamesClose("SMITH", "SMYTH"));
  EXPECT_TRUE(Match_SurnamesClose("SMITH", "SMITHE"));
  EXPECT_FALSE(Match_SurnamesClose("JOHNSON", "JONSON"));
  EXPECT_TRUE(Match_SurnamesClose("", ""));
}

}  // namespace

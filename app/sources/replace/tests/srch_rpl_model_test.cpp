// The matcher and the splice against the plain reference (tests/support/replace_reference.h).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/sources/replace/srch_rpl.h"
#include "app/sources/replace/tests/support/replace_reference.h"

namespace {

// Collects the start of each match until the matcher answers false. `position` is the cursor
// between calls: it goes in as the place to search from and comes back behind the match, so it
// must not be reset in the loop. "aaaa" with "aa" gives 0, then 2.
std::vector<long> all_matches(const std::string& text, const std::string& pattern, int options) {
  std::vector<long> out;
  std::uint32_t position = 0;
  std::uint32_t start = 0;
  while (SrchRpl_Match(text.c_str(), pattern.c_str(), options, &position, &start)) {
    out.push_back(start);
  }
  return out;
}

TEST(SrchRplMatch, CaseWholeWordsAndBoundariesAsTheUserExpects) {
  struct Case {
    const char* text;
    const char* pattern;
    int options;
    std::vector<long> starts;
  };
  // The accented entry is split into two literals because a hex escape takes every hex digit that
  // follows: written in one piece, the c and a of "cat" would become part of the escape.
  const Case cases[] = {
      {"Cat CAT cat", "cat", 0, {0, 4, 8}},
      {"Cat CAT cat", "cat", kSrchRplMatchCase, {8}},
      {"cats bobcat cat9 (cat)", "cat", kSrchRplWholeWords, {18}},
      {"cat at the start and the end cat", "cat", kSrchRplWholeWords, {0, 29}},
      // An accented letter is no word character: the word beside it is found.
      {"\xE9"
       "cat\xE8",
       "cat",
       kSrchRplWholeWords,
       {1}},
      {"cats", "cat", kSrchRplWholeWords, {}},
      // No overlap: behind each match the search resumes.
      {"aaaa", "aa", 0, {0, 2}},
      {"abababab", "abab", 0, {0, 4}},
      {"ab", "abc", 0, {}},
      {"x", "x", 0, {0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(all_matches(c.text, c.pattern, c.options), c.starts) << c.text << " / " << c.pattern;
  }
}

TEST(SrchRplMatch, AgreesWithTheReferenceOnRandomTexts) {
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 random(178);
  // Eight characters, so that matches are frequent: letters in both cases for the case rule, a
  // digit as a word character, and space, full stop and a byte above ASCII as word boundaries.
  const std::string alphabet = "aAbB 1\xE9.";
  for (int round = 0; round < 4000; ++round) {
    std::string text, pattern;
    // Lengths run from 0 to 23 for the text and 1 to 4 for the pattern, so empty texts and
    // patterns longer than the text occur, but no empty pattern.
    const int text_length = static_cast<int>(random() % 24);
    const int pattern_length = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < text_length; ++i) text += alphabet[random() % alphabet.size()];
    for (int i = 0; i < pattern_length; ++i) pattern += alphabet[random() % alphabet.size()];
    const int options = static_cast<int>(random() % 4);
    ASSERT_EQ(all_matches(text, pattern, options), replace_reference::all(text, pattern, options))
        << "text \"" << text << "\" pattern \"" << pattern << "\" options " << options;
  }
}

// Replaces every match the way a replace-all does; the text and whether all fitted.
std::pair<std::string, bool> replace_all(const std::string& text, const char* pattern,
                                         const char* replacement, std::uint32_t limit) {
  std::vector<char> buffer(limit, 0);
  std::vector<char> work(limit, 0);
  // At most limit - 1 bytes are copied into the zeroed buffer, which keeps the last byte as
  // terminator; a longer text would be cut here.
  std::memcpy(buffer.data(), text.c_str(), std::min<std::size_t>(text.size(), limit - 1));
  std::uint32_t position = 0;
  std::uint32_t start = 0;
  bool fitted = true;
  while (SrchRpl_Match(buffer.data(), pattern, 0, &position, &start)) {
    // The call stands left of && so that it still runs after an earlier refusal; the other way
    // round, one refusal would skip all later splices. `position` must end behind the insert or
    // the match, or the loop would find the same place again.
    fitted = SrchRpl_ReplaceAt(buffer.data(), replacement,
                               static_cast<std::uint32_t>(std::strlen(pattern)), start, &position,
                               work.data(), limit) &&
             fitted;
  }
  return {buffer.data(), fitted};
}

TEST(SrchRplSplice, ReplacesBehindEachInsertAndNeverLosesText) {
  // a -> aa on aaa: each insert is skipped, so six letters.
  EXPECT_EQ(replace_all("aaa", "a", "aa", 64), std::make_pair(std::string("aaaaaa"), true));
  // limit - 1 characters fit; one more is refused and the text stays whole.
  EXPECT_EQ(replace_all("abc", "b", "xyz", 6), std::make_pair(std::string("axyzc"), true));
  // 3 - 1 + 4 = 6 characters need 7 bytes with the terminator, one more than the limit.
  EXPECT_EQ(replace_all("abc", "b", "wxyz", 6), std::make_pair(std::string("abc"), false));
  // A shorter result keeps the rest of the text, however long.
  const std::string long_text = "place " + std::string(300, 'x') + " end";
  // The text shrinks from 310 to 306 characters.
  EXPECT_EQ(replace_all(long_text, "place", "p", 400).first, "p " + std::string(300, 'x') + " end");
  // Emptying works.
  EXPECT_EQ(replace_all("Boston", "Boston", "", 16), std::make_pair(std::string(""), true));
  // A pattern and a replacement of 256 characters.
  const std::string big(256, 'q');
  const std::string other(256, 'r');
  // 256 characters and the terminator fill the limit of 257 exactly.
  EXPECT_EQ(replace_all(big, big.c_str(), other.c_str(), 257).first, other);
}

TEST(SrchRplSplice, RandomSplicesStayInsideTheLimitAndMatchTheReference) {
  std::mt19937 random(1780);
  for (int round = 0; round < 2000; ++round) {
    // Limits run from 2 to 21, and the text below takes 0 to limit - 1 characters, so it fits with
    // its terminator before the splice.
    const std::uint32_t limit = 2 + random() % 20;
    std::string text;
    for (std::uint32_t i = 0, n = random() % limit; i < n; ++i) text += "ab"[random() % 2];
    const std::string pattern(1 + random() % 2, 'a');
    // With 1 or 2 letters taken out and 0 to 3 put in, a splice changes the length by -2 to +2,
    // enough to land on both sides of such small limits.
    const std::string replacement(random() % 4, 'b');
    // A guard byte behind the buffer proves nothing is written past the limit.
    std::vector<char> buffer(limit + 1, 0);
    buffer[limit] = '\x7f';
    std::memcpy(buffer.data(), text.data(), text.size());
    std::vector<char> work(limit, 0);
    std::uint32_t position = 0, start = 0;
    // A text without the pattern has nothing to splice, so the round is passed over.
    if (!SrchRpl_Match(buffer.data(), pattern.c_str(), 0, &position, &start)) continue;
    const bool fits = SrchRpl_ReplaceAt(buffer.data(), replacement.c_str(),
                                        static_cast<std::uint32_t>(pattern.size()), start,
                                        &position, work.data(), limit);
    std::string expected = text;
    expected.replace(start, pattern.size(), replacement);
    ASSERT_EQ(buffer[limit], '\x7f');
    // With a limit of 5, "aabb" with one a replaced by "bb" would have 5 characters where 4 fit:
    // it must be refused and the buffer must still hold "aabb".
    if (expected.size() <= limit - 1) {
      ASSERT_TRUE(fits);
      ASSERT_EQ(std::string(buffer.data()), expected);
      ASSERT_EQ(position, start + replacement.size());
    } else {
      ASSERT_FALSE(fits);
      ASSERT_EQ(std::string(buffer.data()), text);
    }
  }
}

TEST(SrchRplSnippet, TakesTwentyFiveWordsEitherSideAndBreaksLoneReturns) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "w" + std::to_string(i) + " ";
  text += "MATCH";
  for (int i = 0; i < 40; ++i) text += " v" + std::to_string(i);
  const auto start = static_cast<std::uint32_t>(text.find("MATCH"));
  std::uint32_t offset = 0;
  const std::string snippet = SrchRpl_ContextSnippet(text.c_str(), start, 5, &offset);
  // The offset counts within the snippet, not within the whole text.
  EXPECT_EQ(snippet.substr(offset, 5), "MATCH");
  // The 25 words before the match are w15 to w39, those behind it v0 to v24.
  EXPECT_EQ(snippet.find("w14 "), std::string::npos);
  EXPECT_NE(snippet.find("w15 "), std::string::npos);
  EXPECT_NE(snippet.find(" v24"), std::string::npos);
  EXPECT_EQ(snippet.find(" v25"), std::string::npos);

  const char lone[] = "one\rtwo\rMATCH";
  // MATCH starts at 8 in the source but at 10 in the snippet, since each of the two returns before
  // it gains a line feed; the offset has to count these.
  const std::string broken = SrchRpl_ContextSnippet(lone, 8, 5, &offset);
  EXPECT_EQ(broken, "one\r\ntwo\r\nMATCH");
  EXPECT_EQ(broken.substr(offset, 5), "MATCH");
}

}  // namespace

// The most-frequent values table: counting in key order, ranking into the cache of eight with the
// drop rule, the getters' classes, and the stored bytes with damaged tables refused.
#include "app/production/zkr_topvalues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/le_bytes.h"
#include "wrapper/locale.h"

namespace {

class TopValuesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Locale_Initialize(); }

  // The ranked byte keys, asked rank by rank until a getter fails.
  static std::vector<int> RankedBytes(TopValues* table) {
    std::vector<int> out;
    std::uint8_t value = 0;
    for (int rank = 0; TopValues_GetByte(table, rank, &value) == kZkrNone; ++rank) {
      out.push_back(value);
    }
    return out;
  }
};

TEST_F(TopValuesTest, RankingKeepsTheMostFrequentWithTheDropRule) {
  // Each case: byte keys counted so many times (key k gets counts[k - 1]), the ranking expected.
  const struct {
    const char* what;
    std::vector<int> counts;
    std::vector<int> ranked;
  } cases[] = {
      {"counts below 4 drop beyond the second", {10, 6, 3, 2}, {1, 2}},
      {"two single counts both stay", {1, 1}, {1, 2}},
      {"a single key ranks alone", {1}, {1}},
      {"ties keep key order, eight at most",
       {5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"most frequent first", {2, 9, 4, 7}, {2, 4, 3}},
      {"a tie after a larger count", {4, 8, 4, 1}, {2, 1, 3}},
      {"a later higher count pushes the eighth out",
       {6, 6, 6, 6, 6, 6, 6, 6, 9},
       {9, 1, 2, 3, 4, 5, 6, 7}},
      {"low counts stop at the first below 4", {5, 3, 5, 1, 4}, {1, 3, 5}},
  };
  for (const auto& c : cases) {
    TopValues table;
    ASSERT_EQ(TopValues_Init(&table, kTopValuesByte), kZkrNone);
    // Counted in an order other than key order: the table keeps its keys sorted itself.
    for (int k = static_cast<int>(c.counts.size()); k >= 1; --k) {
      for (int n = 0; n < c.counts[k - 1]; ++n) {
        ASSERT_EQ(TopValues_AddByte(&table, static_cast<std::uint8_t>(k)), kZkrNone);
      }
    }
    EXPECT_EQ(RankedBytes(&table), c.ranked) << c.what;
    EXPECT_EQ(table.cache_count, static_cast<int>(c.ranked.size())) << c.what;
  }
}

TEST_F(TopValuesTest, KindsCompareAsTheirValues) {
  TopValues texts;
  ASSERT_EQ(TopValues_Init(&texts, kTopValuesText), kZkrNone);
  // Case does not make another key: the spelling met first stays.
  for (const char* t : {"Smith", "jones", "SMITH", "Jones", "smith", "Abbot"}) {
    ASSERT_EQ(TopValues_AddText(&texts, t), kZkrNone) << t;
  }
  ASSERT_EQ(texts.count, 3u);
  EXPECT_STREQ(reinterpret_cast<const char*>(texts.keys.data()), "Abbot");  // key order
  char text[kTopValuesKeySize];
  std::vector<std::string> ranked;
  for (int rank = 0; TopValues_GetText(&texts, rank, text) == kZkrNone; ++rank) {
    ranked.push_back(text);
  }
  // Abbot, counted once, is the third key and below 4: it drops out.
  EXPECT_EQ(ranked, (std::vector<std::string>{"Smith", "jones"}));

  // Numbers compare unsigned: 0x80000000 sorts above 1, and a short is stored zero-extended.
  TopValues longs;
  ASSERT_EQ(TopValues_Init(&longs, kTopValuesLong), kZkrNone);
  for (const std::uint32_t v : {0x80000000u, 1u, 0x80000000u, 7u, 7u, 7u}) {
    ASSERT_EQ(TopValues_AddLong(&longs, v), kZkrNone);
  }
  EXPECT_EQ(Le_Get32(longs.keys.data() + 2 * kTopValuesKeySize), 0x80000000u);
  std::uint32_t value = 0;
  ASSERT_EQ(TopValues_GetLong(&longs, 0, &value), kZkrNone);
  EXPECT_EQ(value, 7u);
  ASSERT_EQ(TopValues_GetLong(&longs, 1, &value), kZkrNone);
  EXPECT_EQ(value, 0x80000000u);

  TopValues shorts;
  ASSERT_EQ(TopValues_Init(&shorts, kTopValuesShort), kZkrNone);
  ASSERT_EQ(TopValues_AddShort(&shorts, 0xFFFF), kZkrNone);
  ASSERT_EQ(TopValues_AddShort(&shorts, 2), kZkrNone);
  EXPECT_EQ(Le_Get32(shorts.keys.data() + kTopValuesKeySize), 0xFFFFu);
  std::uint16_t small = 0;
  ASSERT_EQ(TopValues_GetShort(&shorts, 1, &small), kZkrNone);
  EXPECT_EQ(small, 0xFFFF);
}

TEST_F(TopValuesTest, ManyKeysStaySortedAndCounted) {
  // A model: std::map counts of 2,000 values added in a scrambled order, against the arrays.
  TopValues table;
  ASSERT_EQ(TopValues_Init(&table, kTopValuesLong), kZkrNone);
  std::map<std::uint32_t, std::uint32_t> model;
  std::uint32_t x = 12345;
  for (int i = 0; i < 2000; ++i) {
    x = x * 1103515245u + 12345u;
    const std::uint32_t v = (x >> 8) % 300;
    ++model[v];
    ASSERT_EQ(TopValues_AddLong(&table, v), kZkrNone);
  }
  ASSERT_EQ(table.count, model.size());
  EXPECT_EQ(table.capacity % kTopValuesGrowth, 0u);
  std::uint32_t i = 0;
  for (const auto& [key, count] : model) {
    EXPECT_EQ(Le_Get32(table.keys.data() + i * kTopValuesKeySize), key);
    EXPECT_EQ(table.counts[i], count);
    ++i;
  }
}

TEST_F(TopValuesTest, GettersAnswerTheirClasses) {
  TopValues table;
  ASSERT_EQ(TopValues_Init(&table, kTopValuesByte), kZkrNone);
  std::uint8_t byte = 0;
  char text[kTopValuesKeySize];
  EXPECT_EQ(TopValues_GetByte(&table, 0, &byte), kZkrCommonCantMost);  // nothing counted
  EXPECT_EQ(TopValues_AddText(&table, "Smith"), kZkrCommonTypeInvalid);
  EXPECT_EQ(TopValues_GetText(&table, 0, text), kZkrCommonTypeInvalid);
  ASSERT_EQ(TopValues_AddByte(&table, 3), kZkrNone);
  EXPECT_EQ(TopValues_GetByte(&table, 1, &byte), kZkrCommonTooFewMost);
  EXPECT_EQ(TopValues_GetByte(&table, 9, &byte), kZkrCommonTooFewMost);
  EXPECT_EQ(TopValues_GetByte(&table, -1, &byte), kZkrCommonTooFewMost);
  EXPECT_EQ(TopValues_Init(&table, 3), kZkrCommonTypeInvalid);

  // A text of 64 characters is refused and changes nothing; 63 are taken.
  TopValues names;
  ASSERT_EQ(TopValues_Init(&names, kTopValuesText), kZkrNone);
  ASSERT_EQ(TopValues_AddText(&names, "Quill"), kZkrNone);
  ASSERT_EQ(TopValues_GetText(&names, 0, text), kZkrNone);
  EXPECT_EQ(TopValues_AddText(&names, std::string(64, 'a').c_str()), kZkrCommonDataInvalid);
  EXPECT_EQ(names.count, 1u);
  EXPECT_EQ(names.cache_count, 1);  // still ranked
  EXPECT_EQ(TopValues_AddText(&names, std::string(63, 'a').c_str()), kZkrNone);
  EXPECT_EQ(names.cache_count, -1);  // a new key unranks the table
}

TEST_F(TopValuesTest, TheCacheOutlivesTheArrays) {
  TopValues ranked;
  ASSERT_EQ(TopValues_Init(&ranked, kTopValuesByte), kZkrNone);
  for (const int b : {9, 9, 4})
    ASSERT_EQ(TopValues_AddByte(&ranked, static_cast<std::uint8_t>(b)), kZkrNone);
  std::uint8_t byte = 0;
  ASSERT_EQ(TopValues_GetByte(&ranked, 0, &byte), kZkrNone);
  ASSERT_EQ(TopValues_Free(&ranked), kZkrNone);
  EXPECT_EQ(ranked.count, 0u);
  EXPECT_TRUE(ranked.keys.empty());
  ASSERT_EQ(TopValues_GetByte(&ranked, 1, &byte), kZkrNone);
  EXPECT_EQ(byte, 4);

  TopValues never;
  ASSERT_EQ(TopValues_Init(&never, kTopValuesByte), kZkrNone);
  ASSERT_EQ(TopValues_AddByte(&never, 1), kZkrNone);
  ASSERT_EQ(TopValues_Free(&never), kZkrNone);
  EXPECT_EQ(TopValues_GetByte(&never, 0, &byte), kZkrCommonCantMost);
}

TEST_F(TopValuesTest, StoredBytesHoldNoAddressAndDamageIsRefused) {
  TopValues table;
  ASSERT_EQ(TopValues_Init(&table, kTopValuesText), kZkrNone);
  for (const char* t : {"Quill", "Quill", "Abbot"})
    ASSERT_EQ(TopValues_AddText(&table, t), kZkrNone);
  ASSERT_EQ(TopValues_Rank(&table), 1);
  unsigned char bytes[kTopValuesBytes];
  TopValues_Encode(table, bytes);
  // The arrays are alive, yet their words are 0: no address of this process reaches a file.
  EXPECT_EQ(Le_Get32(bytes, kTopValuesAtKeys), 0u);
  EXPECT_EQ(Le_Get32(bytes, kTopValuesAtCounts), 0u);
  EXPECT_EQ(Le_Get32(bytes, kTopValuesAtCount), 2u);
  EXPECT_EQ(Le_Get32(bytes, kTopValuesAtCapacity), kTopValuesGrowth);
  EXPECT_EQ(static_cast<std::int16_t>(Le_Get16(bytes, kTopValuesAtCacheCount)), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + kTopValuesAtCache), "Quill");

  TopValues back;
  ASSERT_EQ(TopValues_Decode(bytes, &back), kZkrNone);
  char text[kTopValuesKeySize];
  ASSERT_EQ(TopValues_GetText(&back, 1, text), kZkrNone);
  EXPECT_STREQ(text, "Abbot");
  EXPECT_TRUE(back.keys.empty());

  // Damaged tables: a kind out of range, more keys than room, a cache count outside -1..8.
  const struct {
    int at;
    int size;
    std::uint32_t value;
  } damage[] = {{kTopValuesAtKind, 2, 3},
                {kTopValuesAtKind, 2, 0xFFFF},
                {kTopValuesAtCount, 4, 17},
                {kTopValuesAtCacheCount, 2, 9},
                {kTopValuesAtCacheCount, 2, 0xFFFE}};
  for (const auto& d : damage) {
    unsigned char bad[kTopValuesBytes];
    std::memcpy(bad, bytes, sizeof bad);
    if (d.size == 2) {
      Le_Put16(bad, d.at, static_cast<std::uint16_t>(d.value));
    } else {
      Le_Put32(bad, d.at, d.value);
    }
    TopValues read;
    EXPECT_EQ(TopValues_Decode(bad, &read), kZkrTreeInfoCorrupt) << d.at << " " << d.value;
  }
  // A text key without its NUL still ends inside the key.
  std::memset(bytes + kTopValuesAtCache, 'x', kTopValuesKeySize);
  ASSERT_EQ(TopValues_Decode(bytes, &back), kZkrNone);
  ASSERT_EQ(TopValues_GetText(&back, 0, text), kZkrNone);
  EXPECT_EQ(std::string(text), std::string(63, 'x'));
}

}  // namespace

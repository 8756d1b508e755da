/*
 * Tests the string hash through entry numbers: a text is added, found again, and its number and
 * chain link are compared with what the bucket rule gives. The fixture holds one hash and one list
 * buffer per test and frees both afterwards. The last test turns to the map cache, which takes no
 * handle, so it is begun and ended inside the test itself.
 */
#include "app/store/str_hash.h"

#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/store/map_cache.h"
#include "app/store/tests/support/store_test.h"

namespace {

class StrHashTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StrHash_Init(&hash_);
  }
  void TearDown() override {
    StrHash_Free(&hash_);
    HugeBuf_Free(&list_);
    StoreTest::TearDown();
  }

  // StrHash_ListUsed fills list_ and returns how many numbers it wrote; that count bounds the
  // loop. The numbers come back in the order the hash lists them, which the first test expects to
  // be ascending.
  std::vector<std::uint32_t> Listed() {
    const int n = StrHash_ListUsed(&hash_, &list_);
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < n; ++i) numbers.push_back(*HugeBuf_LongAt(&list_, i));
    return numbers;
  }

  StrHash hash_;
  HugeBuf list_;
};

TEST_F(StrHashTest, TheNewestTextOfABucketSitsInItsHead) {
  EXPECT_EQ(StrHash_Find(&hash_, "Apple"), -1);
  EXPECT_EQ(StrHash_Add(&hash_, "Apple"), 1);  // 'A' is 65, and 65 AND 63 = 1
  EXPECT_EQ(StrHash_EntryCount(&hash_), 64);
  // "Avocado" shares bucket 1 with "Apple" and takes over head entry 1, while "Apple" moves to
  // entry 64, the first one past the 64 heads. An entry number is therefore good only until the
  // next new text is added.
  EXPECT_EQ(StrHash_Add(&hash_, "Avocado"), 1);
  EXPECT_EQ(StrHash_Find(&hash_, "Apple"), 64);
  EXPECT_EQ(StrHash_Find(&hash_, "Avocado"), 1);
  EXPECT_STREQ(StrHash_Text(&hash_, 64), "Apple");
  EXPECT_EQ(StrHash_Entry(&hash_, 1)->next, 64);
  EXPECT_EQ(StrHash_Entry(&hash_, 64)->next, -1);
  // 'B' is 66, and 66 AND 63 = 2, so "Banana" belongs to head 2. That head is unused: it has no
  // text, and the search ends with -1.
  EXPECT_EQ(StrHash_Text(&hash_, 2), nullptr);
  EXPECT_EQ(StrHash_Find(&hash_, "Banana"), -1);

  EXPECT_EQ(StrHash_Add(&hash_, ""), 0);
  EXPECT_EQ(StrHash_Find(&hash_, ""), 0);
  EXPECT_EQ(StrHash_Add(&hash_, "!"), 33);
  EXPECT_EQ(Listed(), (std::vector<std::uint32_t>{0, 1, 33, 64}));
}

// Texts that differ only in case are one text, whichever letter starts them.
TEST_F(StrHashTest, CaseNeverMakesASecondText) {
  const int apple = StrHash_Add(&hash_, "Apple");
  EXPECT_EQ(StrHash_Add(&hash_, "APPLE"), apple);
  EXPECT_EQ(StrHash_Add(&hash_, "apple"), apple);
  // Each pair: the first added, then the same text in other letters.
  const char* pairs[][2] = {
      {"smith", "Smith"}, {"\xC9mile", "\xE9MILE"} /* Émile */, {"\xFF", "\x9F"} /* ÿ, Ÿ */};
  // By raw byte, 's' (115 AND 63 = 51) and 'S' (83 AND 63 = 19) would fall in different buckets,
  // so a pair agrees only if case is folded before the bucket is chosen.
  for (const auto& pair : pairs) {
    const int first = StrHash_Add(&hash_, pair[0]);
    EXPECT_EQ(StrHash_Add(&hash_, pair[1]), first) << pair[1];
  }
  // Letters whose upper case is not one character of the code page (ß, µ) still find a bucket.
  for (const char* text : {"\xDF"
                           "e",
                           "\xB5m"}) {
    const int i = StrHash_Add(&hash_, text);
    EXPECT_EQ(StrHash_Find(&hash_, text), i) << text;
  }
  // Six remain: apple, smith, the two accented pairs once each, and the two texts added last. The
  // spelling kept is the one added first.
  EXPECT_EQ(Listed().size(), 6u);
  EXPECT_STREQ(StrHash_Text(&hash_, StrHash_Find(&hash_, "SMITH")), "smith");
}

TEST_F(StrHashTest, ManyTextsListOnceEachAndAreFoundAgain) {
  // The fixed seed gives the same texts on every run. With lengths 0 to 3 over five letters that
  // differ beyond case, at most 1 + 5 + 25 + 125 = 156 texts are distinct, so most of the 3000
  // adds are duplicates.
  std::mt19937 rng(5);
  std::set<std::string> distinct;  // upper-case forms
  std::vector<std::string> added;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int length = static_cast<int>(rng() % 4);
    for (int k = 0; k < length; ++k) text += static_cast<char>("aAbB!~zZ"[rng() % 8]);
    StrHash_Add(&hash_, text.c_str());
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    distinct.insert(upper);
    added.push_back(text);
  }
  EXPECT_EQ(Listed().size(), distinct.size());
  for (const std::string& text : added) {
    // Searched for only after the last add, by text and not by a remembered number, because later
    // adds can move an entry.
    const int i = StrHash_Find(&hash_, text.c_str());
    ASSERT_GE(i, 0) << text;
    ASSERT_EQ(strcasecmp(StrHash_Text(&hash_, i), text.c_str()), 0) << text;
  }
}

TEST_F(StrHashTest, MapsKeepTheFirstValueAndAnswerZeroOtherwise) {
  MapCache_Begin();
  EXPECT_EQ(MapCache_IsEnabled(), 1);
  MapCache_Put(7, 9, kMapCacheMarriages);
  MapCache_Put(7, 12, kMapCacheMarriages);
  EXPECT_EQ(MapCache_GetKind(7, kMapCacheMarriages), 9u);
  EXPECT_EQ(MapCache_GetKind(7, kMapCacheAttachments), 0u);
  EXPECT_EQ(MapCache_GetKind(7, 116), 0u);
  MapCache_Put(7, 3, 116);
  MapCache_Put(8, 4, kMapCacheAttachments);
  EXPECT_EQ(MapCache_GetKind(8, kMapCacheAttachments), 4u);

  // A stored 0 reads the same as a missing key. Key 7 was put only under kinds, and MapCache_Get
  // does not see those.
  MapCache_PutInd(5, 0);
  MapCache_PutInd(6, 60);
  EXPECT_EQ(MapCache_Get(5), 0u);
  EXPECT_EQ(MapCache_Get(6), 60u);
  EXPECT_EQ(MapCache_Get(7), 0u);

  MapCache_End();
  EXPECT_EQ(MapCache_IsEnabled(), 0);
  EXPECT_EQ(MapCache_Get(6), 0u);
  EXPECT_EQ(MapCache_GetKind(8, kMapCacheAttachments), 0u);
  // Beginning again must start from empty maps, so the 9 stored before the end is gone.
  MapCache_Begin();
  EXPECT_EQ(MapCache_GetKind(7, kMapCacheMarriages), 0u);
  MapCache_End();
}

}  // namespace

// One fast-fill word list: the list cases, the limits of an entry and of a block, what
// validation refuses, and random additions and removals against a most-recent-first model.
#include "app/familypage/fast_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/records/tests/support/data_layer.h"
#include "platform/le_bytes.h"

namespace {

class FastListTest : public ::testing::Test {
 protected:
  void SetUp() override { StartDataLayer(); }

  // A list with texts added in this order (the last ends up first).
  static FastListSlot Made(const std::vector<std::string>& added,
                           std::uint16_t capacity = kFastListCapacity) {
    FastListSlot slot;
    FastList_Reset(slot, capacity);
    for (const std::string& text : added) FastList_Add(slot, text.c_str());
    return slot;
  }
  static std::vector<std::string> Entries(const FastList* list) {
    std::vector<std::string> out;
    for (int n = 0; n < FastList_Count(list); ++n) out.emplace_back(FastList_GetText(list, n));
    return out;
  }
};

TEST_F(FastListTest, ListCases) {
  struct Case {
    const char* name;
    std::vector<std::string> added;
    std::vector<std::string> expected;
  };
  std::vector<std::string> fifty_one;
  for (int n = 0; n < 51; ++n) fifty_one.push_back("Place " + std::to_string(n));
  std::vector<std::string> last_fifty;
  for (int n = 50; n >= 1; --n) last_fifty.push_back("Place " + std::to_string(n));
  const Case cases[] = {
      {"a repeated text's capitalisation wins", {"ab", "cd", "AB"}, {"AB", "cd"}},
      {"one-character texts are refused", {"a", "", "xy"}, {"xy"}},
      {"most recent first", {"Boston", "Dover", "Salem"}, {"Salem", "Dover", "Boston"}},
      {"using an old entry brings it to the front",
       {"Boston", "Dover", "Salem", "boston"},
       {"boston", "Salem", "Dover"}},
      {"the 51st drops the oldest", fifty_one, last_fifty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FastListSlot slot = Made(c.added);
    EXPECT_EQ(Entries(slot.get()), c.expected);
    EXPECT_TRUE(FastList_IsValid(slot.get()));
    EXPECT_EQ(FastList_IsChanged(slot.get()), !c.expected.empty());
  }
}

TEST_F(FastListTest, CompletionPicksTheEntryFirstInLocaleOrder) {
  FastListSlot slot = Made({"Smyth", "smart", "Smith", "Jones"});
  struct Case {
    const char* prefix;
    const char* expected;  // null: none
  };
  const Case cases[] = {
      {"Sm", "smart"}, {"sMi", "Smith"}, {"J", "Jones"},
      {"x", nullptr},  {"", nullptr},    {"Smithson", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    const char* got = FastList_Complete(slot.get(), c.prefix);
    if (c.expected == nullptr) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.expected);
    }
  }
  EXPECT_EQ(FastList_Find(slot.get(), "SMITH", true), 1);
  EXPECT_EQ(FastList_Find(slot.get(), "Smit", true), -1);
  EXPECT_EQ(FastList_Complete(nullptr, "Sm"), nullptr);
  // Removing what a prefix completes to takes that entry only.
  FastList_RemoveMatch(slot.get(), "Sm");
  EXPECT_EQ(Entries(slot.get()), (std::vector<std::string>{"Jones", "Smith", "Smyth"}));
  FastList_RemoveMatch(slot.get(), "Q");
  EXPECT_EQ(FastList_Count(slot.get()), 3);
}

TEST_F(FastListTest, EntriesKeepToTheirLengthAndBlocksToSixteenBits) {
  // A long text is cut to what every reader takes back.
  const std::string long_text(700, 'w');
  FastListSlot slot = Made({long_text});
  EXPECT_EQ(std::string(FastList_GetText(slot.get(), 0)), long_text.substr(0, kFastListMaxChars));

  // A list of a large capacity fills up to the 16-bit size, then the oldest entries make room.
  FastListSlot big = Made({}, 1000);
  for (int n = 0; n < 100; ++n) {
    std::string text = std::to_string(n) + std::string(kFastListMaxChars, 'x');
    FastList_Add(big, text.c_str());
    ASSERT_TRUE(FastList_IsValid(big.get()));
    ASSERT_LE(big->block.size(), kFastListMaxBytes);
    ASSERT_EQ(FastList_Size(big.get()), big->block.size());
  }
  const int kept = FastList_Count(big.get());
  EXPECT_LT(kept, 100);
  EXPECT_GT(kept, 50);
  // The newest entries are the ones kept, newest first.
  EXPECT_EQ(std::string(FastList_GetText(big.get(), 0)).substr(0, 3), "99x");
  EXPECT_EQ(std::string(FastList_GetText(big.get(), kept - 1)).substr(0, 2),
            std::to_string(100 - kept));
}

TEST_F(FastListTest, ValidationRefusesBlocksWhoseTextsDoNotPackTheArea) {
  // A good list of two entries ("ab" then "cde"): starts 3 and 0.
  const FastListSlot good = Made({"ab", "cde"});
  ASSERT_TRUE(FastList_IsValid(good.get()));
  const std::vector<unsigned char> base = good->block;
  const std::size_t area = kFastListHeader + 4;
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
  };
  const Case cases[] = {
      {"bad magic", [](auto& b) { Le_Put16(b.data(), kFastListOffMagic, 0x1234); }},
      {"word 2 not zero", [](auto& b) { Le_Put16(b.data(), kFastListOffZero, 1); }},
      {"size field disagrees", [](auto& b) { Le_Put16(b.data(), kFastListOffSize, 40); }},
      {"count past the block", [](auto& b) { Le_Put16(b.data(), kFastListOffCount, 40); }},
      {"two entries share one text", [](auto& b) { Le_Put16(b.data(), kFastListHeader, 0); }},
      {"a start past the area", [](auto& b) { Le_Put16(b.data(), kFastListHeader, 900); }},
      {"a text not terminated inside the block",
       [area](auto& b) { Le_Put16(b.data(), area + 2 * 6, 'x'); }},
      {"a gap between texts", [](auto& b) { Le_Put16(b.data(), kFastListHeader, 4); }},
      {"shorter than the header", [](auto& b) { b.resize(20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FastListSlot slot = std::make_unique<FastList>();
    slot->block = base;
    c.damage(slot->block);
    EXPECT_FALSE(FastList_IsValid(slot.get()));
    // Nothing reads or grows a damaged list; a reset replaces it by an empty, changed one.
    EXPECT_EQ(FastList_GetText(slot.get(), 0), nullptr);
    FastList_Add(slot, "more");
    EXPECT_TRUE(FastList_Reset(slot, kFastListCapacity));
    EXPECT_EQ(FastList_Count(slot.get()), 0);
    EXPECT_EQ(FastList_Size(slot.get()), kFastListHeader);
    EXPECT_TRUE(FastList_IsChanged(slot.get()));
  }
  // The other magic passes, and a reset keeps a valid list and clears its changed flag.
  FastListSlot other = std::make_unique<FastList>();
  other->block = base;
  Le_Put16(other->block.data(), kFastListOffMagic, kFastListMagicOther);
  EXPECT_TRUE(FastList_IsValid(other.get()));
  EXPECT_FALSE(FastList_Reset(other, kFastListCapacity));
  EXPECT_EQ(FastList_Count(other.get()), 2);
  EXPECT_FALSE(FastList_IsChanged(other.get()));
}

// Random additions and removals against a most-recent-first list of texts whose equality
// ignores case; the block is validated and read back after every step.
TEST_F(FastListTest, RandomEditsMatchAMostRecentFirstModel) {
  const char* words[] = {"ab",         "Ab",    "AB",    "boston",   "Boston",
                         "dover",      "Salem", "salem", "x",        "Lyme",
                         "lyme regis", "York",  "york",  "New York", "zz"};
  for (std::uint16_t capacity : {std::uint16_t{3}, std::uint16_t{7}, kFastListCapacity}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    std::mt19937 random(capacity);
    FastListSlot slot = Made({}, capacity);
    std::vector<std::string> model;
    auto same = [](const std::string& a, const std::string& b) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
          return false;
        }
      }
      return true;
    };
    for (int step = 0; step < 600; ++step) {
      if (random() % 4 != 0 || model.empty()) {
        const std::string text = words[random() % std::size(words)];
        FastList_Add(slot, text.c_str());
        if (text.size() >= 2) {
          std::erase_if(model, [&](const std::string& m) { return same(m, text); });
          if (model.size() >= capacity) model.pop_back();
          model.insert(model.begin(), text);
        }
      } else {
        const int n = static_cast<int>(random() % model.size());
        FastList_Remove(slot.get(), n);
        model.erase(model.begin() + n);
      }
      ASSERT_TRUE(FastList_IsValid(slot.get())) << "step " << step;
      ASSERT_EQ(Entries(slot.get()), model) << "step " << step;
    }
  }
}

}  // namespace

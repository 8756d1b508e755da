// The relationship text library through its two exports, as the wording library calls them.
#include "reltext/reltext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The text of an id as the caller of RelTextString reads it, checking the terminator.
std::string Text(std::uint32_t id) {
  std::vector<char> buffer(256, '#');
  const int copied = RelTextString(id, buffer.data(), 256);
  EXPECT_EQ(buffer[copied], '\0') << "id " << id;
  return std::string(buffer.data(), copied);
}

TEST(RelTextTest, CodesIdsAndTexts) {
  // Ids are the hashes of the codes as an independent script computes them.
  struct Case {
    std::uint32_t code;  // 0 for a fixed id
    std::uint32_t id;
    const char* text;
  };
  const Case cases[] = {
      {0x4000004, 44922, "Son"},
      {0x4000001, 44919, "Self"},
      {0x8000100, 24557, "Husband"},
      {0x8000000 | 0x800000 | 0x200 | 0x1000000 | 0x18, 58064, "Half niece of the wife"},
      {0x10000000 | 0x800000 | 0x100 | 0x1000 | 0x20000, 42011,
       "Husband of the %s1 cousin twice removed"},
      {0x4000000 | 0x2100000 | 0x0E, 510, "%s1 great-grandmother"},
      // Half bit on the partner itself: only the relative's side reads "half".
      {0x8000000 | 0x1000000 | 0x200, 3274, "Half wife"},
      {0x10000000 | 0x1000000 | 0x200, 27575, "Wife"},
      {0x8000000 | 0x400000 | 0x0C, 18928, "Sibling-in-law"},
      {0x4000000 | 0x3000 | 0x40000, 56854, "%s1 cousin %s2 times removed"},
      {0x8000000 | 0x800000 | 0x600 | 0x1D | 0x100000, 13749,
       "Great-grandnephew of the ex-husband"},
      {0, 2, "Parents"},
      {0, 5, "%s1 Great-Grandparents"},
      {0, 21, "%s1st"},
      {0, 24, "%s1th"},
      {0, 33, "Individual through Grandparents"},
      {0, 41, "Individual through %s1 Great-Grandchildren"},
      {0, 45, "Individual through %s1 Cousins"},
      {0, 54, "0"},
      // Only the low 16 bits of an id count.
      {0, 0x10000 | 33, "Individual through Grandparents"},
      // Ids without a text: gaps in the fixed range, either side of it, and the wife of a male
      // cousin, whose code the grammar leaves out.
      {0, 0, ""},
      {0, 1, ""},
      {0, 6, ""},
      {0, 11, ""},
      {0, 16, ""},
      {0, 25, ""},
      {0, 55, ""},
      {0x10000000 | 0x800000 | 0x200 | 0x1000, 42435, ""},
      {0, 65535, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Text(c.id), c.text);
    EXPECT_STREQ(RelTextString_Load(c.id), c.text);
  }
}

// Every entry the generator listed reads back whole, and no other id of the 65,536 has a text.
TEST(RelTextTest, EveryIdAgainstTheListing) {
  std::ifstream listing(GVX_RELTEXT_LISTING);
  ASSERT_TRUE(listing) << GVX_RELTEXT_LISTING;
  std::vector<std::string> expected(0x10000);
  std::string line;
  int entries = 0;
  while (std::getline(listing, line)) {
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    ASSERT_NE(second, std::string::npos) << line;
    expected.at(std::stoul(line.substr(first + 1, second - first - 1))) = line.substr(second + 1);
    ++entries;
  }
  EXPECT_EQ(entries, 2803);
  for (std::uint32_t id = 0; id < 0x10000; ++id) {
    std::vector<char> buffer(256, '#');
    const int copied = RelTextString(id, buffer.data(), 256);
    ASSERT_EQ(std::string(buffer.data(), copied), expected[id]) << "id " << id;
    ASSERT_EQ(buffer[copied], '\0') << "id " << id;
  }
}

TEST(RelTextTest, TextCutToTheCallersBuffer) {
  // Id 33 reads "Individual through Grandparents", 31 characters.
  struct Case {
    std::uint32_t id;
    int size;
    int copied;
    const char* buffer;  // the whole buffer afterwards, '#' where nothing was written
  };
  const Case cases[] = {
      {33, 5, 4, "Indi"},
      {33, 1, 0, ""},
      {33, 31, 30, "Individual through Grandparent"},
      {33, 32, 31, "Individual through Grandparents"},
      {33, 34, 31, "Individual through Grandparents\0##"},
      // The size's high bits are ignored: 0x10005 is a buffer of 5.
      {33, 0x10005, 4, "Indi"},
      // An absent id writes the empty text and nothing beyond it.
      {6, 4, 0, "\0###"},
  };
  for (const Case& c : cases) {
    const int room = c.size & 0xFFFF;
    SCOPED_TRACE(c.size);
    std::vector<char> buffer(room, '#');
    EXPECT_EQ(RelTextString(c.id, buffer.data(), c.size), c.copied);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(c.buffer, room));
  }
  // A buffer of no characters, or no buffer, is left alone.
  char untouched[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(RelTextString(33, untouched, 0), 0);
  EXPECT_EQ(RelTextString(33, untouched, 0x10000), 0);
  EXPECT_EQ(std::string(untouched, 4), "####");
  EXPECT_EQ(RelTextString(33, nullptr, 10), 0);
}

TEST(RelTextTest, LoadSharesOneBuffer) {
  const char* first = RelTextString_Load(44922);
  EXPECT_STREQ(first, "Son");
  const char* second = RelTextString_Load(33);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "Individual through Grandparents");
  // A longer text followed by a shorter one and by an absent id leaves no tail behind.
  EXPECT_STREQ(RelTextString_Load(2), "Parents");
  EXPECT_STREQ(RelTextString_Load(1), "");
  EXPECT_EQ(RelTextString_Load(64176), first);
  EXPECT_STREQ(first, "Half %s1 cousin of the ex-partner");
}

}  // namespace

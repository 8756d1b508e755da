// The count pass: repeated individuals numbered alike, and the size questions with scripted
// answers.
#include <gtest/gtest.h>

#include <deque>

#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/tests/support/desc_fixture.h"

namespace {

// Builds small families in a fixture, lays them out and checks which boxes get numbered as repeats
// and how many generations survive the size limits. The class stands in for the view's services:
// it records each count it is asked about, replays the scripted answers in order and tallies
// refusals. Once the script is empty every question is accepted, so a test lists only the answers
// that matter to it.
class Scripted : public SetSizes {
 public:
  std::deque<bool> answers;  // to the large-count question, true for OK
  std::vector<std::uint32_t> asked;
  int too_many = 0;
  bool AcceptBoxCount(std::uint32_t count) override {
    asked.push_back(count);
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void TooManyBoxes(std::uint32_t most) override {
    EXPECT_EQ(most, 100000u);
    ++too_many;
  }
};

TEST(DescCount, CousinsWhoMarryShareOneDuplicateNumber) {
  DescFixture f;
  const std::uint32_t root = f.families.NewIndividual();
  const std::uint32_t m = f.families.Marry(root, 0);
  const std::uint32_t a = f.families.NewIndividual();
  const std::uint32_t b = f.families.NewIndividual();
  f.families.AddChild(m, a);
  f.families.AddChild(m, b);
  const std::uint32_t ca = f.families.NewIndividual();
  const std::uint32_t cb = f.families.NewIndividual();
  f.families.AddChild(f.families.Marry(a, 0), ca);
  f.families.AddChild(f.families.Marry(b, 0), cb);
  // This marriage gives cb a second box; without it she would appear only under b.
  f.families.Marry(ca, cb);  // the cousins marry
  ASSERT_EQ(DescLayout_Build(&f.view, 1, root, DescBuildOptions{}), kDescLaidOut);
  const DescLayoutRow& row = f.Row();
  std::vector<std::uint32_t> numbers;
  // Nodes are numbered from 1 to nodeCount inclusive, so slot 0 is passed over.
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    const DescNode& n = row.nodes[i];
    if (n.word1 == cb) {
      EXPECT_NE(n.nodeFlags & kDescNodeDuplicate, 0u);
      numbers.push_back(n.duplicateNumber);
    } else if (n.word1 == root || n.word1 == a) {
      EXPECT_EQ(n.duplicateNumber, 0u);
    }
  }
  // cb stands once as a descendant and once as ca's spouse.
  ASSERT_EQ(numbers.size(), 2u);
  // Zero marks an individual who is not repeated, so without this check two unnumbered boxes would
  // pass the equality below.
  EXPECT_NE(numbers[0], 0u);
  EXPECT_EQ(numbers[0], numbers[1]);
}

TEST(DescCount, LargeTreeAsksAndCancelDropsToFourGenerations) {
  // Declared before the fixture so that it is destroyed after the view that points to it.
  Scripted scripted;
  scripted.answers = {false, true};
  DescFixture f;
  f.view.services = &scripted;
  const std::uint32_t root = f.families.NewIndividual();
  const std::uint32_t m = f.families.Marry(root, 0);
  // 10001 children and the root make 10002 boxes; the unknown spouse adds none. The tree is two
  // generations deep, so dropping to four removes nothing and the second question is accepted at
  // the same size.
  for (int k = 0; k < 10001; ++k) f.families.AddChild(m, f.families.NewIndividual());
  DescBuildOptions options;
  options.compact = false;
  ASSERT_EQ(DescLayout_Build(&f.view, 1, root, options), kDescLaidOut);
  ASSERT_EQ(scripted.asked.size(), 2u);
  EXPECT_EQ(scripted.asked[0], 10002u);
  EXPECT_EQ(f.view.box_count, 10002u);
  EXPECT_EQ(f.Row().generations, 2u);  // the depth the tree reaches
  EXPECT_EQ(f.Row().nodeCount, 10002u);
}

TEST(DescCount, TooManyBoxesIsCountedAgainWithFewerGenerations) {
  Scripted scripted;
  DescFixture f;
  f.view.services = &scripted;
  const std::uint32_t root = f.families.NewIndividual();
  const std::uint32_t m = f.families.Marry(root, 0);
  for (int k = 0; k < 100001; ++k) f.families.AddChild(m, f.families.NewIndividual());
  std::uint16_t generations = 99;
  // The root and 100001 children make 100002 boxes, over the limit of 100000, and a refused count
  // answers 0.
  EXPECT_EQ(DescLayout_Count(&f.view, root, &generations), 0u);
  // 99, then 4, 3 and 2 are refused; one generation is the root alone.
  ASSERT_EQ(DescLayout_Build(&f.view, 1, root, DescBuildOptions{}), kDescLaidOut);
  // The tally is not reset after the direct count above, so it covers both calls.
  EXPECT_EQ(scripted.too_many, 4);
  EXPECT_EQ(f.Row().generations, 1u);
  EXPECT_EQ(f.Row().nodeCount, 1u);
  EXPECT_EQ(f.Row().nodes[1].childCount, 0u);
}

}  // namespace

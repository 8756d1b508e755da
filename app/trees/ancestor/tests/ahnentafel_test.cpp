// Ahnentafel numbers of the boxes of random pedigrees against the father and mother rule (the
// father of n is 2n, the mother 2n + 1), whichever parent is drawn on top.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/records/family_links.h"
#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/tests/support/anc_fixture.h"
#include "wrapper/ini.h"

namespace {

class AhnentafelTest : public AncTest {
 protected:
  void TearDown() override {
    Ini_PutString("Options", "ATTopMother", nullptr);
    AncTest::TearDown();
  }

  // The number by the rule: walk down to the root, doubling, plus one for each mother.
  std::uint64_t Expected(const AncLayoutRow* row, std::uint32_t n, std::uint64_t base) {
    if (n == 1) return base;
    const std::uint32_t child = AncNode_Child(row, n);
    const std::uint32_t ind = row->nodes[child].individual;
    const ParentLink link = Ind_GetFirstParentLink(file_, ind);
    const bool mother =
        row->nodes[n].individual != 0
            ? row->nodes[n].individual == Mrg_GetWife(file_, link.mrg)
            : (AncNode_UpperParent(row, child) == n) == ((row->flags & kAncRowFatherOnTop) == 0);
    return 2 * Expected(row, child, base) + (mother ? 1 : 0);
  }
};

TEST_F(AhnentafelTest, NumbersFollowTheFatherAndMotherRuleWhicheverIsOnTop) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 16; ++trial) {
    SCOPED_TRACE(trial);
    const bool mother_on_top = trial % 2 == 1;
    Ini_PutString("Options", "ATTopMother", mother_on_top ? "Yes" : "No");
    const std::uint32_t root = RandomPedigree(rng, 8, 75, 0, 5);
    Set(0xF000, kAncCustom);
    Set(0x6800, trial % 3 == 0 ? kAncPerfect : kAncCollapsed);
    Set(0x7000, 8);
    Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
    Build(root);
    const AncLayoutRow* row = Row(1);
    const std::uint32_t base = trial % 4 == 0 ? 0 : std::uint32_t(trial);
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
      AhnenNumber number{};
      ASSERT_TRUE(AncLayout_Ahnentafel(&view_, n, base, &number));
      EXPECT_EQ(AhnenText(number), std::to_string(Expected(row, n, base == 0 ? 1 : base)))
          << "box " << n;
    }
  }
}

TEST_F(AhnentafelTest, WithTheMotherOnTopTheUpperParentIsStillOdd) {
  const std::uint32_t f = Person(kSexMale), m = Person(kSexFemale);
  const std::uint32_t child = NewChild(Couple(f, m));
  Ini_PutString("Options", "ATTopMother", "Yes");
  Set(0xF000, kAncCustom);
  Set(0x7000, 2);
  Build(child);
  ASSERT_EQ(Row(1)->nodes[2].individual, m);
  AhnenNumber number{};
  ASSERT_TRUE(AncLayout_Ahnentafel(&view_, 2, 1, &number));
  EXPECT_EQ(AhnenText(number), "3");
  ASSERT_TRUE(AncLayout_Ahnentafel(&view_, 3, 1, &number));
  EXPECT_EQ(AhnenText(number), "2");
}

TEST_F(AhnentafelTest, NumbersBeyondSixtyFourBitsAndOfMissingBoxes) {
  // A line of 70 mothers: the last is 2^70 - 1... in decimal, computed digit by digit here.
  std::uint32_t at = Person(kSexFemale);
  const std::uint32_t root = at;
  for (int g = 1; g < 70; ++g) {
    const std::uint32_t mother = Person(kSexFemale);
    Child(Couple(0, mother), at);
    at = mother;
  }
  Set(0xF000, kAncCustom);
  Set(0x6800, kAncCollapsed);
  Set(0x7000, 70);
  Build(root);
  ASSERT_EQ(Row(1)->nodeCount, 70u);
  AhnenNumber number{};
  ASSERT_TRUE(AncLayout_Ahnentafel(&view_, 70, 1, &number));
  EXPECT_EQ(AhnenText(number), "1180591620717411303423");  // 2^70 - 1

  number.bytes[0] = 9;
  EXPECT_FALSE(AncLayout_Ahnentafel(&view_, 9999, 1, &number));
  EXPECT_EQ(number.bytes[0], 9);
}

}  // namespace

// The page-border stage: a table of border cases on boxes placed by hand (the grid example, a box
// in the strip two pages share, a box exactly a page wide and one wider, no overlap, a border in
// the gap between two rows, a box too wide to keep clear), and over random families and grids: no
// box straddles a border afterwards, and the stage always ends.
#include <gtest/gtest.h>

#include <set>

#include "app/charts/hourglass/tests/hourglass_fixture.h"

namespace {

class LayNoXpgTest : public HourglassTest {
 protected:
  void RunStage(std::int32_t w, std::int32_t h, std::int32_t ox, std::int32_t oy) {
    tree_->printPage[0] = w;
    tree_->printPage[1] = h;
    tree_->printPage[2] = ox;
    tree_->printPage[3] = oy;
    tree_->FirstPage();
    tree_->Stage(kStageLayNoXpg)->Run(tree_, 0);
  }
  // Every box shown, with its rectangle.
  std::vector<NodeRect> Boxes() {
    std::vector<NodeRect> out;
    std::set<TreeNode*> seen;
    ListStage list([&](TreeNode* node) {
      if (!seen.insert(node).second || node->IsBlank()) return;
      NodeRect r;
      node->GetRect(tree_, &r);
      out.push_back(r);
    });
    Root()->Walk(tree_, &list, iNode::dirAncestors);
    Root()->Walk(tree_, &list, iNode::dirDescendants);
    return out;
  }
};

TEST_F(LayNoXpgTest, BorderCasesOnBoxesPlacedByHand) {
  // R on row 0 with children C1, C2 and C3 on row 1.
  Named("R");
  for (const char* n : {"C1", "C2", "C3"}) Named(n);
  Family("R", "", {"C1", "C2", "C3"});
  struct Box {
    std::int32_t x, w;
  };
  struct Case {
    const char* name;
    std::int32_t W, H, ox, oy;
    Box c[3];
    std::int32_t row1;  // the children's row's top
    std::int32_t x[3];  // the children's x after the stage
    std::int32_t y1;    // and their row's top
    int warnings;
  };
  constexpr std::int32_t kTall = 100000;
  const Case cases[] = {
      {"a box across the first border moves there with everything right of it",
       1000,
       kTall,
       100,
       0,
       {{950, 100}, {1100, 100}, {1300, 100}},
       840,
       {1000, 1150, 1350},
       840,
       0},
      {"a box in the strip two pages share",
       1000,
       kTall,
       100,
       0,
       {{880, 70}, {1100, 100}, {1300, 100}},
       840,
       {1000, 1220, 1420},
       840,
       0},
      {"no overlap",
       1000,
       kTall,
       0,
       0,
       {{900, 200}, {1200, 100}, {1400, 100}},
       840,
       {1000, 1300, 1500},
       840,
       0},
      {"a box exactly a page wide stays",
       1000,
       kTall,
       0,
       0,
       {{1000, 1000}, {2100, 100}, {2300, 100}},
       840,
       {1000, 2100, 2300},
       840,
       0},
      {"one unit wider is warned about and nothing moves",
       1000,
       kTall,
       0,
       0,
       {{1000, 1001}, {2100, 100}, {2300, 100}},
       840,
       {1000, 2100, 2300},
       840,
       1},
      {"a box too wide for the clear part of a page is warned about, not chased",
       1000,
       kTall,
       100,
       0,
       {{950, 850}, {2900, 100}, {3100, 100}},
       840,
       {950, 2900, 3100},
       840,
       1},
      {"a border in the gap between rows is passed, and the next one kept",
       100000,
       700,
       0,
       0,
       {{0, 100}, {200, 100}, {400, 100}},
       840,
       {0, 200, 400},
       1400,
       0},
      {"a row across a border in the strip moves below it",
       100000,
       1000,
       0,
       100,
       {{0, 100}, {200, 100}, {400, 100}},
       840,
       {0, 200, 400},
       1000,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Build("R", 0, 1), 1);
    tree_->fOverlapBreaks = 1;
    tree_->Layout();
    Root()->SetPosition(0, 0);
    Root()->SetSize(500, 600);
    for (int i = 0; i < 3; ++i) {
      Root()->GetChild(i)->SetPosition(c.c[i].x, c.row1);
      Root()->GetChild(i)->SetSize(c.c[i].w, 600);
    }
    tree_->chartWidth = 4000;
    tree_->fNoXpgWarned = 0;
    renderer_.warnings = 0;
    RunStage(c.W, c.H, c.ox, c.oy);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Root()->GetChild(i)->GetX(), c.x[i]) << i;
      EXPECT_EQ(Root()->GetChild(i)->GetY(), c.y1) << i;
    }
    EXPECT_EQ(Root()->GetX(), 0);
    EXPECT_EQ(Root()->GetY(), 0);
    EXPECT_EQ(renderer_.warnings, c.warnings);
  }
}

TEST_F(LayNoXpgTest, BadGridsAreWarnedAboutOnceAndMoveNothing) {
  Named("R");
  Named("C");
  Family("R", "", {"C"});
  const std::int32_t grids[][4] = {{0, 1000, 0, 0},
                                   {1000, 0, 0, 0},
                                   {1000, 1000, 1000, 0},
                                   {1000, 1000, 0, 1200},
                                   {1000, 1000, -1, 0}};
  for (const auto& g : grids) {
    SCOPED_TRACE(g[0] * 10000 + g[1]);
    ASSERT_EQ(Build("R", 0, 1), 1);
    tree_->fOverlapBreaks = 1;
    tree_->Layout();
    const std::int32_t x = Root()->GetChild(0)->GetX(), y = Root()->GetChild(0)->GetY();
    tree_->fNoXpgWarned = 0;
    renderer_.warnings = 0;
    RunStage(g[0], g[1], g[2], g[3]);
    RunStage(g[0], g[1], g[2], g[3]);
    EXPECT_EQ(renderer_.warnings, 1);
    EXPECT_EQ(Root()->GetChild(0)->GetX(), x);
    EXPECT_EQ(Root()->GetChild(0)->GetY(), y);
  }
}

TEST_F(LayNoXpgTest, OverRandomFamiliesNoBoxStraddlesABorderAndTheStageEnds) {
  int grids = 0;
  for (int seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const std::vector<std::uint32_t> people = RandomFamilies(random, 10, 40);
    tree_->SetGenerationLimits(-4, 4);
    ASSERT_EQ(tree_->NewRoot(people[random() % people.size()]), 1);
    tree_->dscStyle = seed % 3 == 0 ? 2 : 1;
    tree_->fOverlapBreaks = 0;
    // Grids whose clear parts hold a box, and a few that cannot (the stage must end there too).
    const bool roomy = seed % 5 != 0;
    const std::int32_t ox = std::int32_t(random() % 400), oy = std::int32_t(random() % 300);
    const std::int32_t W = roomy ? 1001 + 2 * ox + std::int32_t(random() % 3000) : 999 + ox;
    const std::int32_t H = roomy ? 601 + 2 * oy + std::int32_t(random() % 2000) : 599 + oy;
    tree_->printPage[0] = W;
    tree_->printPage[1] = H;
    tree_->printPage[2] = ox;
    tree_->printPage[3] = oy;
    tree_->fNoXpgWarned = 0;
    renderer_.warnings = 0;
    tree_->Layout();
    ASSERT_FALSE(tree_->fCanceled);
    EXPECT_EQ(renderer_.warnings, roomy ? 0 : 1);
    if (!roomy) continue;
    ++grids;
    for (const NodeRect& r : Boxes()) {
      for (int k = 1; k <= tree_->chartWidth / (W - ox) + 2; ++k) {
        const std::int32_t e = k * W - (k - 1) * ox;
        // A box that starts at a border, or ends where the strip before it begins, lies on one
        // page.
        EXPECT_FALSE(r.left < e && r.right > e - ox)
            << "box " << r.left << ".." << r.right << " across border " << e;
      }
      for (int k = 1; k <= tree_->chartHeight / (H - oy) + 2; ++k) {
        const std::int32_t f = k * H - (k - 1) * oy;
        EXPECT_FALSE(r.top < f && r.bottom > f - oy)
            << "box " << r.top << ".." << r.bottom << " across border " << f;
      }
      EXPECT_LE(r.right, tree_->chartWidth);
      EXPECT_LE(r.bottom, tree_->chartHeight);
    }
  }
  EXPECT_GE(grids, 20);
}

}  // namespace

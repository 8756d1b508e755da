// Edge cases of node building and placement as small families, and the row and page tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/tests/support/desc_fixture.h"

namespace {

TEST(DescEdgeCases, RootWithoutMarriagesIsOneBoxAtZero) {
  DescFixture f;
  const std::uint32_t root = f.families.NewIndividual();
  ASSERT_TRUE(f.Lay(root, true));
  const DescLayoutRow& row = f.Row();
  EXPECT_EQ(row.nodeCount, 1u);
  EXPECT_EQ(row.bandsUsed, 1u);
  EXPECT_EQ(row.nodes[row.rootNode].x, 0);
  EXPECT_EQ(row.nodes[row.rootNode].blockWidth, row.nodes[row.rootNode].width);
}

TEST(DescEdgeCases, SpousesStandAroundTheDescendantInMarriageOrder) {
  struct Case {
    int spouses;
    std::uint32_t descendant_slot;  // of the root unit, from 1
    std::uint16_t flags;
  };
  const Case cases[] = {
      {1, 1, kDescNodeDescendant | kDescNodeHasSpouses | kDescNodeCouple | kDescNodeFirstSeen},
      {2, 2, kDescNodeDescendant | kDescNodeHasSpouses | kDescNodeFirstSeen},
      {3, 2, kDescNodeDescendant | kDescNodeHasSpouses | kDescNodeFirstSeen},
      {4, 3, kDescNodeDescendant | kDescNodeHasSpouses | kDescNodeFirstSeen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spouses);
    DescFixture f;
    const std::uint32_t root = f.families.NewIndividual();
    std::vector<std::uint32_t> spouses;
    for (int k = 0; k < c.spouses; ++k) {
      spouses.push_back(f.families.NewIndividual());
      f.families.Marry(root, spouses.back());
    }
    ASSERT_TRUE(f.Lay(root, true));
    const DescLayoutRow& row = f.Row();
    EXPECT_EQ(row.rootNode, c.descendant_slot);
    EXPECT_EQ(row.nodes[row.rootNode].nodeFlags, c.flags);
    // Spouse k fills the slots left to right, skipping the descendant's.
    std::uint32_t slot = 1;
    for (std::uint32_t spouse : spouses) {
      if (slot == row.rootNode) ++slot;
      EXPECT_EQ(row.nodes[slot].word1, spouse);
      EXPECT_EQ(row.nodes[slot].word2, row.rootNode);
      ++slot;
    }
  }
}

TEST(DescEdgeCases, CoupleStandsAsAPairWithTheSpouseOnTheRight) {
  for (bool variable : {true, false}) {
    DescFixture f;
    const std::uint32_t root = f.families.NewIndividual();
    const std::uint32_t m = f.families.Marry(root, f.families.NewIndividual());
    for (int k = 0; k < 3; ++k) f.families.AddChild(m, f.families.NewIndividual());
    ASSERT_TRUE(f.Lay(root, variable));
    const DescLayoutRow& row = f.Row();
    const DescNode& d = row.nodes[1];
    const DescNode& s = row.nodes[2];
    EXPECT_EQ(s.x, d.x + d.width + kDescUnitGap) << variable;
    // The pair is centred over its children.
    const DescNode& first = row.nodes[s.word3];
    const DescNode& last = row.nodes[s.word4];
    const std::int32_t pair_mid = (d.x + s.x + s.width) / 2;
    const std::int32_t kids_mid = (first.x + last.x + last.width) / 2;
    EXPECT_NEAR(pair_mid, kids_mid, 1) << variable;
  }
}

TEST(DescEdgeCases, ChildrenWithoutAKnownSpouseHangFromTheDescendant) {
  DescFixture f;
  const std::uint32_t root = f.families.NewIndividual();
  const std::uint32_t alone = f.families.Marry(root, 0);
  const std::uint32_t child = f.families.NewIndividual();
  f.families.AddChild(alone, child);
  ASSERT_TRUE(f.Lay(root, true));
  const DescLayoutRow& row = f.Row();
  ASSERT_EQ(row.nodeCount, 2u);
  EXPECT_EQ(row.nodes[1].spouseCount, 0u);
  EXPECT_EQ(row.nodes[1].word3, 2u);
  EXPECT_EQ(row.nodes[2].word1, child);
  EXPECT_EQ(row.nodes[2].word2, 1u);
}

TEST(DescEdgeCases, CoupleWithChildrenOfAnUnknownSpouseGivesEveryBoxAPlace) {
  for (bool variable : {true, false}) {
    DescFixture f;
    const std::uint32_t root = f.families.NewIndividual();
    const std::uint32_t couple = f.families.Marry(root, f.families.NewIndividual());
    const std::uint32_t alone = f.families.Marry(root, 0);
    for (int k = 0; k < 2; ++k) f.families.AddChild(couple, f.families.NewIndividual());
    for (int k = 0; k < 2; ++k) f.families.AddChild(alone, f.families.NewIndividual());
    ASSERT_TRUE(f.Lay(root, variable));
    const DescLayoutRow& row = f.Row();
    ASSERT_EQ(row.nodeCount, 6u);
    // Both families stand in band 2 without overlapping.
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    for (std::uint32_t i = 3; i <= 6; ++i) spans.push_back({row.nodes[i].x, row.nodes[i].width});
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) {
      EXPECT_GE(spans[i].first, spans[i - 1].first + spans[i - 1].second + kDescUnitGap)
          << variable;
    }
    for (std::uint32_t i = 1; i <= 6; ++i) {
      EXPECT_LE(row.nodes[i].x + row.nodes[i].width, row.nodes[1].blockWidth) << variable;
    }
  }
}

TEST(DescEdgeCases, ExcludedChildIsNeitherShownNorCounted) {
  DescFixture f;
  const std::uint32_t root = f.families.NewIndividual();
  const std::uint32_t m = f.families.Marry(root, f.families.NewIndividual());
  const std::uint32_t kept = f.families.NewIndividual();
  f.families.AddChild(m, f.families.NewIndividual(), true);
  f.families.AddChild(m, kept);
  ASSERT_TRUE(f.Lay(root, true));
  const DescLayoutRow& row = f.Row();
  ASSERT_EQ(row.nodeCount, 3u);
  EXPECT_EQ(row.nodes[2].childCount, 1u);
  EXPECT_EQ(row.nodes[3].word1, kept);
  EXPECT_NE(row.nodes[3].nodeFlags & kDescNodeAnchored, 0u);
}

TEST(DescEdgeCases, TwoGenerationsEndWithTheChildren) {
  DescFixture f;
  const std::uint32_t root = f.families.NewIndividual();
  const std::uint32_t m = f.families.Marry(root, f.families.NewIndividual());
  const std::uint32_t child = f.families.NewIndividual();
  f.families.AddChild(m, child);
  const std::uint32_t m2 = f.families.Marry(child, f.families.NewIndividual());
  f.families.AddChild(m2, f.families.NewIndividual());
  ASSERT_TRUE(f.Lay(root, true, 2));
  const DescLayoutRow& row = f.Row();
  EXPECT_EQ(row.generationsBuilt, 2u);
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    EXPECT_LE(row.nodes[i].generation, 2u);
    if (row.nodes[i].generation == 2) {
      EXPECT_EQ(row.nodes[i].childCount, 0u);
    }
  }
}

TEST(DescEdgeCases, NodeLimitLowersTheGenerationLimit) {
  std::mt19937 random(7);
  DescFixture f;
  const std::uint32_t root = RandomFamily(f.families, random, 200);
  DescLayoutRow& row = f.Row();
  row.nodeLimit = 20;
  EXPECT_FALSE(DescLayout_BuildNodes(row, root));
  EXPECT_LT(row.maxGenerations, 99u);
}

TEST(DescEdgeCases, UniformBoxesAtTheMinimumShareNineThousand) {
  DescFixture f;
  f.sizes.varied = false;
  const std::uint32_t root = f.families.NewIndividual();
  for (int k = 0; k < 6; ++k) f.families.Marry(root, f.families.NewIndividual());
  DescLayoutRow& row = f.Row();
  ASSERT_TRUE(DescLayout_BuildNodes(row, root));
  row.flags |= kDescMinimum;
  ASSERT_EQ(DescLayout_MeasureBoxes(row), kDescMeasured);
  // Seven boxes of 2000 pass 9000, so the band gives each 9000 / 7; the boxes keep their size.
  EXPECT_EQ(row.bands[1].maxWidth, 9000 / 7);
  EXPECT_EQ(row.nodes[1].width, 2000);
}

// Narrow at one generation and still too big: the boxes are too tall, so each give-up takes a
// box item while there is one, and then the title; a row too wide (squeezed instead) and any row
// above one generation give up nothing.
TEST(DescEdgeCases, ANarrowTreeAtTheMinimumGivesUpItsItemsThenItsTitle) {
  DescFixture f;
  f.sizes.varied = false;
  f.sizes.title = true;
  f.sizes.items = 2;
  const std::uint32_t root = f.families.NewIndividual();
  f.families.Marry(root, f.families.NewIndividual());
  DescLayoutRow& row = f.Row();
  ASSERT_TRUE(DescLayout_BuildNodes(row, root));
  ASSERT_EQ(DescLayout_MeasureBoxes(row), kDescMeasured);
  EXPECT_FALSE(DescLayout_GiveUpAtMinimum(row));
  EXPECT_EQ(f.sizes.items, 2);
  row.flags |= kDescMinimum;
  const struct {
    bool gave_up;
    int items_left;
    bool title;
  } steps[] = {{true, 1, true}, {true, 0, true}, {true, 0, false}, {false, 0, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(::testing::Message() << step.items_left << " " << step.title);
    EXPECT_EQ(DescLayout_GiveUpAtMinimum(row), step.gave_up);
    // What was given up asks for the boxes to be measured again.
    EXPECT_EQ((row.flags & kDescSizesCached) == 0, step.gave_up);
    ASSERT_EQ(DescLayout_MeasureBoxes(row), kDescMeasured);
    EXPECT_EQ(f.sizes.items, step.items_left);
    EXPECT_EQ(row.itemsGivenUp, 2 - step.items_left);
    EXPECT_EQ((row.flags & kDescHasTitle) != 0, step.title);
    EXPECT_EQ(row.titleHeight != 0, step.title);
  }
  // Two boxes of 2000 keep their width: only a row wider than 9000 is squeezed.
  EXPECT_EQ(row.bands[1].maxWidth, 2000);

  DescFixture wide;
  wide.sizes.varied = false;
  wide.sizes.items = 2;
  const std::uint32_t many = wide.families.NewIndividual();
  for (int k = 0; k < 6; ++k) wide.families.Marry(many, wide.families.NewIndividual());
  ASSERT_TRUE(DescLayout_BuildNodes(wide.Row(), many));
  wide.Row().flags |= kDescMinimum;
  ASSERT_EQ(DescLayout_MeasureBoxes(wide.Row()), kDescMeasured);
  EXPECT_FALSE(DescLayout_GiveUpAtMinimum(wide.Row()));
  EXPECT_EQ(wide.sizes.items, 2);
}

TEST(DescEdgeCases, TitleIsMeasuredForTheMainRowWithItsGap) {
  DescFixture f;
  f.sizes.title = true;
  ASSERT_TRUE(f.Lay(f.families.NewIndividual(), true));
  EXPECT_EQ(f.Row().titleWidth, 5000);
  EXPECT_EQ(f.Row().titleHeight, 700 + kDescBandGap);
  EXPECT_NE(f.Row().flags & kDescHasTitle, 0u);
}

TEST(DescPages, PagesDown) {
  struct Case {
    std::int32_t total;
    std::int32_t page;
    std::int32_t overlap;
    std::int32_t pages;
  };
  const Case cases[] = {
      {0, 1000, 100, 1},
      {1000, 1000, 100, 1},
      {1001, 1000, 100, 2},
      {1900, 1000, 100, 2},
      {1901, 1000, 100, 3},
      {2500, 1000, 0, 3},
      // An overlap as large as the page leaves no fresh part: it counts as none.
      {2500, 1000, 1000, 3},
      {2500, 1000, 5000, 3},
      {5, 0, 0, 1},
  };
  for (const Case& c : cases) {
    DescFixture f;
    f.view.page_overlap_y = c.overlap;
    f.Row().totalHeight = c.total;
    EXPECT_EQ(DescLayout_PagesDown(f.Row(), c.page), c.pages)
        << c.total << " " << c.page << " " << c.overlap;
  }
}

TEST(DescRows, AddAndRemove) {
  DescFixture f;
  const std::uint16_t second = DescLayoutRow_Add(&f.view);
  EXPECT_EQ(second, 2u);
  const DescLayoutRow& row = f.view.rows[2];
  EXPECT_EQ(row.maxGenerations, 99u);
  EXPECT_EQ(row.nodeLimit, 1000000u);
  EXPECT_EQ(row.flags & kDescMainRow, 0u);
  EXPECT_EQ(row.state, kDescInUse);
  EXPECT_EQ(f.Row().state, kDescInUse | kDescFromPlaced);
  f.view.current_row = 2;
  DscTree_RemoveRow(&f.view, 2);
  EXPECT_EQ(f.view.row_count, 1u);
  EXPECT_EQ(f.view.current_row, 1u);
  EXPECT_EQ(f.view.rows[2].state & kDescInUse, 0u);
  DscTree_RemoveRow(&f.view, 0);
  EXPECT_EQ(f.view.row_count, 1u);
}

TEST(DescRows, ContinuationAccessors) {
  DescFixture f;
  DescLayoutRow& row = f.Row();
  DescLayout_PrepareRow(row);
  DescNode cont;
  cont.kind = 0;
  cont.word1 = 7;
  cont.word2 = 3u | (4u << 16);
  cont.word3 = 2u | (static_cast<std::uint32_t>(kDescContMessage) << 16);
  cont.word4 = kDescContOn | kDescContHangs | kDescContHigher;
  row.nodes.push_back(cont);
  row.continuationHeight = 300;
  EXPECT_EQ(DscTree_GetContTarget(row, 1), 2u);
  EXPECT_EQ(DscTree_GetContMessage(row, 1), kDescContMessage);
  EXPECT_EQ(DscTree_GetContNumber(row, 1), 3u);
  EXPECT_EQ(DscTree_GetContNumber2(row, 1), 4u);
  EXPECT_TRUE(DscTree_IsContOn(row, 1));
  EXPECT_FALSE(DscTree_IsContFrom(row, 1));
  EXPECT_EQ(DscTree_GetAnchorNode(row, 1), 7u);
  EXPECT_EQ(DscTree_GetParentNode(row, 1), 0u);
  EXPECT_TRUE(DscTree_IsNaturalChild(row, 1));
  EXPECT_EQ(DscTree_GetNodeIndividual(row, 1), 0u);
  EXPECT_EQ(DscTree_GetNodeBox(row, 1), 300);
  EXPECT_EQ(DscTree_GetFirstChild(row, 99), 0u);
}

}  // namespace

namespace {

// Two cousins' families: compaction closes the room a wide family left beside a narrow one, and
// never brings boxes closer than the gap.
TEST(DescCompaction, ClosesRoomAndKeepsTheGap) {
  DescFixture f;
  f.sizes.varied = false;
  const std::uint32_t root = f.families.NewIndividual();
  const std::uint32_t m = f.families.Marry(root, 0);
  const std::uint32_t a = f.families.NewIndividual();
  const std::uint32_t b = f.families.NewIndividual();
  f.families.AddChild(m, a);
  f.families.AddChild(m, b);
  // a has a wide family of four grandchildren, b none.
  const std::uint32_t ma = f.families.Marry(a, 0);
  for (int k = 0; k < 4; ++k) f.families.AddChild(ma, f.families.NewIndividual());
  ASSERT_TRUE(f.Lay(root, false));
  const std::int32_t before = f.Row().nodes[3].x;  // b, after a
  ASSERT_TRUE(f.Lay(root, false, 99, true));
  const DescLayoutRow& row = f.Row();
  ASSERT_EQ(row.nodes[3].word1, b);
  EXPECT_LT(row.nodes[3].x, before);
  for (std::uint32_t i = 1; i < row.nodeCount; ++i) {
    if (row.nodes[i + 1].generation != row.nodes[i].generation) continue;
    EXPECT_GE(row.nodes[i + 1].x, row.nodes[i].x + row.nodes[i].width + kDescUnitGap) << i;
  }
}

// A childless couple after a wide family closes up on its own, and the parent it is the last
// child of comes back over the middle of what lies below it.
TEST(DescCompaction, ChildlessCoupleClosesUpAndItsParentIsCentredAgain) {
  for (bool variable : {true, false}) {
    SCOPED_TRACE(variable);
    DescFixture f;
    f.sizes.varied = variable;
    const std::uint32_t root = f.families.NewIndividual();
    const std::uint32_t m = f.families.Marry(root, 0);
    const std::uint32_t a = f.families.NewIndividual();
    const std::uint32_t b = f.families.NewIndividual();
    f.families.AddChild(m, a);
    f.families.AddChild(m, b);
    const std::uint32_t ma = f.families.Marry(a, f.families.NewIndividual());
    for (int k = 0; k < 5; ++k) f.families.AddChild(ma, f.families.NewIndividual());
    f.families.Marry(b, f.families.NewIndividual());  // no children
    ASSERT_TRUE(f.Lay(root, variable, 99, true));
    const DescLayoutRow& row = f.Row();
    // Slots: root; a, a's wife, b, b's wife; the five grandchildren.
    ASSERT_EQ(row.nodes[4].word1, b);
    const DescNode& wife = row.nodes[3];
    const std::int32_t gap = kDescUnitGap;
    const std::int32_t wife_width = variable ? wife.width : row.bands[2].maxWidth;
    EXPECT_EQ(row.nodes[4].x, wife.x + wife_width + gap);
    EXPECT_EQ(row.nodes[5].x, row.nodes[4].x + row.nodes[4].width + gap);
    std::int32_t low = row.nodes[2].x;
    std::int32_t high = row.nodes[2].x;
    for (std::uint32_t i = 2; i <= row.nodeCount; ++i) {
      low = std::min(low, row.nodes[i].x);
      high = std::max(high, row.nodes[i].x);
    }
    EXPECT_EQ(row.nodes[1].x, (low + high) / 2);
  }
}

}  // namespace

namespace {

TEST(DescPages, CentringMovesBoxesAndBandsByHalfTheRoom) {
  DescFixture f;
  const std::uint32_t root = f.families.NewIndividual();
  f.families.AddChild(f.families.Marry(root, 0), f.families.NewIndividual());
  ASSERT_EQ(DescLayout_Build(&f.view, 1, root, DescBuildOptions{}), kDescLaidOut);
  DescLayoutRow& row = f.Row();
  const std::int32_t x = row.nodes[2].x;
  const std::int32_t y = row.nodes[2].y;
  DescLayout_CenterOnPage(row, row.totalWidth + 1000, row.totalHeight + 600);
  EXPECT_EQ(row.nodes[2].x, x + 500);
  EXPECT_EQ(row.nodes[2].y, y + 300);
  EXPECT_EQ(row.bands[2].y, y + 300);
}

}  // namespace

namespace {

// A view that measures captions by generation and places the tree at set offsets in its pages.
class PlacedView : public SetSizes {
 public:
  std::vector<std::uint16_t> captions;
  DescBoxSize MeasureCaption(std::uint16_t generation) override {
    captions.push_back(generation);
    DescBoxSize size;
    size.width = 400 + generation * 100;
    size.height = 250;
    return size;
  }
  void MeasureDocument(std::int32_t, std::int32_t, std::int32_t* left, std::int32_t* top) override {
    *left = 300;
    *top = 200;
  }
};

// Generation captions take a column on the left; the title stands under the tree, or at the
// foot of the page in page mode; the view's offsets move everything into its pages.
TEST(DescFinal, CaptionColumnTitleAndPageOffsets) {
  struct Case {
    bool paged;
    bool captions;
  };
  const Case cases[] = {{false, true}, {false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.paged << c.captions);
    PlacedView placed;
    placed.title = true;
    DescFixture f;
    f.view.services = &placed;
    f.view.paged = c.paged;
    f.view.page_height = 30000;
    const std::uint32_t root = f.families.NewIndividual();
    const std::uint32_t m = f.families.Marry(root, f.families.NewIndividual());
    const std::uint32_t child = f.families.NewIndividual();
    f.families.AddChild(m, child);
    f.families.AddChild(f.families.Marry(child, 0), f.families.NewIndividual());
    DescBuildOptions options;
    options.captions = c.captions;
    ASSERT_EQ(DescLayout_Build(&f.view, 1, root, options), kDescLaidOut);
    const DescLayoutRow& row = f.Row();
    const std::int32_t column = c.captions ? 400 + 3 * 100 + kDescBandGap : 0;
    EXPECT_EQ(row.captionWidth, column);
    EXPECT_EQ(row.captionHeight, c.captions ? 250 : 0);
    const std::vector<std::uint16_t> asked =
        c.captions ? std::vector<std::uint16_t>{2, 3} : std::vector<std::uint16_t>{};
    EXPECT_EQ(placed.captions, asked);
    std::int32_t left = row.nodes[1].x;
    std::int32_t right = 0;
    for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
      left = std::min(left, row.nodes[i].x);
      right = std::max(right, row.nodes[i].x + row.nodes[i].width);
    }
    EXPECT_EQ(left, 300 + column);
    EXPECT_EQ(row.totalWidth, std::max(right - 300, c.paged ? 0 : 5000));
    EXPECT_EQ(row.leftOffset, 300);
    EXPECT_EQ(row.bands[1].y, 200);
    EXPECT_EQ(row.nodes[row.rootNode].y, 200);
    const std::int32_t tree_height = row.totalHeight - row.titleHeight;
    EXPECT_EQ(tree_height, row.bands[3].y - 200 + row.bands[3].height);
    EXPECT_EQ(row.titleX, 300);
    EXPECT_EQ(row.titleY, c.paged ? 30000 - row.titleHeight - 300 : tree_height + 200);
    EXPECT_NE(row.state & kDescFinal, 0u);
  }
}

}  // namespace

namespace {

// A root with two children: A with three childless children (a leaf family, stacked under A in
// the one-column arrangement), B with one child who has one child of her own (stacked under
// her). Returns the individuals A, B, B's child, and A's first child.
struct StackFixture {
  DescFixture f;
  std::uint32_t root = 0, a = 0, b = 0, b1 = 0, a1 = 0;
  StackFixture() {
    f.one_column = true;
    root = f.families.NewIndividual();
    const std::uint32_t m = f.families.Marry(root, 0);
    a = f.families.NewIndividual();
    b = f.families.NewIndividual();
    f.families.AddChild(m, a);
    f.families.AddChild(m, b);
    const std::uint32_t ma = f.families.Marry(a, 0);
    a1 = f.families.NewIndividual();
    f.families.AddChild(ma, a1);
    f.families.AddChild(ma, f.families.NewIndividual());
    f.families.AddChild(ma, f.families.NewIndividual());
    const std::uint32_t mb = f.families.Marry(b, 0);
    b1 = f.families.NewIndividual();
    f.families.AddChild(mb, b1);
    f.families.AddChild(f.families.Marry(b1, 0), f.families.NewIndividual());
  }
  std::uint32_t Node(std::uint32_t individual) {
    const DescLayoutRow& row = f.Row();
    for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
      if (row.nodes[i].kind == 1 && row.nodes[i].word1 == individual) return i;
    }
    return 0;
  }
};

}  // namespace

TEST(DescEdgeCases, OneColumnCompactionKeepsStacksUnderTheirBoxesAndClearOfTheirNeighbours) {
  for (bool variable : {true, false}) {
    SCOPED_TRACE(variable ? "variable" : "uniform");
    StackFixture before;
    ASSERT_TRUE(before.f.Lay(before.root, variable, 99, false));
    StackFixture after;
    ASSERT_TRUE(after.f.Lay(after.root, variable, 99, true));
    const DescLayoutRow& r0 = before.f.Row();
    const DescLayoutRow& r1 = after.f.Row();
    const std::uint32_t a = after.Node(after.a);
    const std::uint32_t b = after.Node(after.b);
    const std::uint32_t b1 = after.Node(after.b1);
    const std::uint32_t a1 = after.Node(after.a1);
    const std::uint32_t b1a = r1.nodes[b1].word3;
    ASSERT_NE(b1a, 0u);
    const auto right = [](const DescLayoutRow& row, std::uint32_t i) {
      return row.nodes[i].x + row.nodes[i].width;
    };
    // Before: A's stack hangs 480 in from A, B's family stands right of it; B's child is first in
    // its band after A's first stacked child, and B's grandchild after A's second.
    EXPECT_EQ(r1.nodes[b1].prevInBand, a1);
    EXPECT_EQ(r1.nodes[b1a].prevInBand, a1 + 1);
    // After: every stack still hangs 480 in from the box it hangs from.
    for (std::uint32_t i = 1; i <= r1.nodeCount; ++i) {
      if ((r1.nodes[i].nodeFlags & kDescNodeStacked) == 0) continue;
      const std::uint32_t parent = r1.nodes[i].word2;
      EXPECT_EQ(r1.nodes[i].x, r1.nodes[parent].x + kDescBandGap) << "node " << i;
    }
    if (variable) {
      // B's family moved left as a whole until its child came within the sibling gap and 240
      // more of the stacked box beside it; then B, not a first child, closed up to A on its own.
      EXPECT_EQ(r1.nodes[b1].x, right(r1, a1) + 2 * kDescUnitGap);
      EXPECT_GE(r1.nodes[b1a].x, right(r1, a1 + 1) + 2 * kDescUnitGap);
      EXPECT_EQ(r0.nodes[b1].x - r1.nodes[b1].x, r0.nodes[b1a].x - r1.nodes[b1a].x);
      EXPECT_GT(r0.nodes[b1].x, r1.nodes[b1].x);
    } else {
      // Placement left B's child only the sibling gap from the stack: less than compaction
      // keeps there, so it stays.
      EXPECT_EQ(r1.nodes[b1].x, right(r1, a1) + kDescUnitGap);
      EXPECT_EQ(r1.nodes[b1].x, r0.nodes[b1].x);
    }
    EXPECT_EQ(r1.nodes[b].x, right(r1, a) + kDescUnitGap);
    EXPECT_LT(r1.nodes[b].x, r0.nodes[b].x);
    // The root stands over the middle of its subtree.
    std::int32_t low = r1.nodes[2].x;
    std::int32_t high = low;
    for (std::uint32_t i = 2; i <= r1.nodeCount; ++i) {
      low = std::min(low, r1.nodes[i].x);
      high = std::max(high, r1.nodes[i].x);
    }
    EXPECT_EQ(r1.nodes[r1.rootNode].x, (low + high) / 2);
    std::int32_t reach0 = 0;
    std::int32_t reach1 = 0;
    for (std::uint32_t i = 1; i <= r1.nodeCount; ++i) {
      reach0 = std::max(reach0, right(r0, i));
      reach1 = std::max(reach1, right(r1, i));
    }
    EXPECT_LE(reach1, reach0);
  }
}

TEST(DescPageBreaks, AStackedFamilyMovesOffAVerticalBreakAsAWhole) {
  StackFixture s;
  ASSERT_TRUE(s.f.Lay(s.root, true, 99, false));
  DescLayoutRow& row = s.f.Row();
  const std::uint32_t a = s.Node(s.a);
  const std::uint32_t a1 = s.Node(s.a1);
  // A's stack stands at one x; a break at 3000 passes through its widest boxes only.
  constexpr std::int32_t kBreak = 3000;
  const std::int32_t stack_x = row.nodes[a1].x;
  ASSERT_LT(row.nodes[a1].x + row.nodes[a1].width, kBreak);
  ASSERT_GT(row.nodes[a1 + 2].x + row.nodes[a1 + 2].width, kBreak);
  s.f.view.page_width = kBreak;
  s.f.view.page_height = 1000000;
  s.f.view.page_overlap_x = 0;
  s.f.view.page_overlap_y = 0;
  s.f.view.page_margin = 0;
  std::int32_t width = 0;
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    width = std::max(width, row.nodes[i].x + row.nodes[i].width);
  }
  row.totalWidth = width;
  row.totalHeight = row.bands[row.bandsUsed].y + row.bands[row.bandsUsed].height;
  const std::int32_t a_x = row.nodes[a].x;
  DescLayout_AvoidPageBreaks(row);
  // The whole family moved past the break together, the box that did not cross it as well, and
  // stands one above the other as before; the box it hangs from stays on its page.
  for (std::uint32_t i = a1; i < a1 + 3; ++i) {
    EXPECT_EQ(row.nodes[i].x, kBreak) << "node " << i;
  }
  EXPECT_GT(row.nodes[a1].x, stack_x);
  EXPECT_EQ(row.nodes[a].x, a_x);
}

TEST(DescPageBreaks, AUniformStackMovesDownFromItsFirstBoxPastABreak) {
  StackFixture s;
  ASSERT_TRUE(s.f.Lay(s.root, false, 99, false));
  DescLayoutRow& row = s.f.Row();
  const std::uint32_t a1 = s.Node(s.a1);
  // A's stack: three boxes of the uniform height, that and 120 apart, hanging from A's band. A
  // break between the top of the second and its bottom.
  const std::int32_t y1 = row.nodes[a1].y;
  const std::int32_t y2 = row.nodes[a1 + 1].y;
  const std::int32_t y3 = row.nodes[a1 + 2].y;
  ASSERT_EQ(y2 - y1, row.nodes[a1].height + kDescStackStep);
  ASSERT_GT(row.nodes[a1].height, 380);
  const std::int32_t at = y2 + 380;
  s.f.view.page_width = 1000000;
  s.f.view.page_height = at;
  s.f.view.page_overlap_x = 0;
  s.f.view.page_overlap_y = 0;
  s.f.view.page_margin = 0;
  row.totalWidth = 100000;
  row.totalHeight = y3 + 2000;
  EXPECT_TRUE(DescLayout_AvoidPageBreaks(row));
  // The box above the break stays on its page; the one across it and the one after move down
  // by the same shift, the crossing one to the top of the next page.
  EXPECT_EQ(row.nodes[a1].y, y1);
  EXPECT_EQ(row.nodes[a1 + 1].y, at);
  EXPECT_EQ(row.nodes[a1 + 2].y, y3 + 380);
  EXPECT_EQ(row.nodes[a1 + 1].breakShift, 380);
  EXPECT_EQ(DscTree_GetStackedY(row, a1 + 2), y3 + 380);
}

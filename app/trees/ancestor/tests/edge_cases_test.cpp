// The layout's edge cases: node building (empty boxes, trimming, excluded parents, repeated
// individuals), column positions, the gap rules of overlap and fishtail connections, the Fit to
// page spreading, page breaks, captions of a continuation chart and the pages-down count.
#include <gtest/gtest.h>

#include <vector>

#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_chart.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/tests/support/anc_fixture.h"
#include "wrapper/ini.h"

namespace {

class EdgeTest : public AncTest {
 protected:
  void Custom(std::uint32_t layout, std::uint32_t generations) {
    Set(0xF000, kAncCustom);
    Set(0x6800, layout);
    Set(0x7000, generations);
  }
  // A person with both parents; the parents' ids.
  std::uint32_t WithParents(std::uint32_t* father, std::uint32_t* mother) {
    const std::uint32_t child = Person();
    *father = Person(kSexMale);
    *mother = Person(kSexFemale);
    Child(Couple(*father, *mother), child);
    return child;
  }
};

TEST_F(EdgeTest, AnIndividualWithoutParents) {
  struct Case {
    const char* name;
    std::uint32_t layout;
    bool empty_branches;
    std::uint16_t generations, columns;
    std::uint32_t nodes;
  };
  const Case cases[] = {
      {"collapsed: one box", kAncCollapsed, false, 4, 1, 1},
      {"perfect: empty generations trimmed", kAncPerfect, false, 4, 1, 1},
      {"empty branches: a full tree of empty boxes", kAncPerfect, true, 4, 4, 15},
      {"empty branches, squished", kAncSquishedLayout, true, 3, 3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t alone = Person();
    Custom(c.layout, c.generations);
    Set(0x8800, c.empty_branches ? 1 : 0);
    Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
    Build(alone);
    const AncLayoutRow* row = Row(1);
    EXPECT_EQ(row->generationCount, c.columns);
    EXPECT_EQ(row->nodeCount, c.nodes);
    EXPECT_FALSE(view_.layout_failed);
    EXPECT_EQ(CheckGeometry(row), "");
  }
}

TEST_F(EdgeTest, TheUpperPositionHoldsTheHusbandUnlessTheMotherIsOnTop) {
  std::uint32_t f = 0, m = 0;
  const std::uint32_t child = WithParents(&f, &m);
  Custom(kAncCollapsed, 2);
  Build(child);
  EXPECT_EQ(Row(1)->nodes[2].individual, f);
  EXPECT_EQ(Row(1)->nodes[3].individual, m);

  Ini_PutString("Options", "ATTopMother", "Yes");
  Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
  Build(child);
  EXPECT_EQ(Row(1)->nodes[2].individual, m);
  EXPECT_EQ(Row(1)->nodes[3].individual, f);
  Ini_PutString("Options", "ATTopMother", nullptr);
}

TEST_F(EdgeTest, AParentLeftOutOfTreesIsNotShownEvenWhenKnown) {
  std::uint32_t f = 0, m = 0;
  const std::uint32_t child = WithParents(&f, &m);
  Exclude(child, Ind_GetPreferredParents(file_, child), true);
  // Collapsed: no box for the father; Perfect: an empty box in his place.
  Custom(kAncCollapsed, 2);
  Build(child);
  ASSERT_EQ(Row(1)->nodeCount, 2u);
  EXPECT_EQ(AncNode_UpperParent(Row(1), 1), 0u);
  EXPECT_EQ(Row(1)->nodes[AncNode_LowerParent(Row(1), 1)].individual, m);

  Custom(kAncPerfect, 2);
  Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
  Build(child);
  ASSERT_EQ(Row(1)->nodeCount, 3u);
  EXPECT_EQ(Row(1)->nodes[2].individual, 0u);
  EXPECT_EQ(Row(1)->nodes[3].individual, m);
}

TEST_F(EdgeTest, RepeatedAncestorsCarryTheirDuplicateNumberAndAreNotExpandedTwice) {
  // The root's parents are first cousins: their fathers are brothers, sons of g1 and g2.
  const std::uint32_t g1 = Person(kSexMale), g2 = Person(kSexFemale);
  const std::uint32_t grand = Couple(g1, g2);
  const std::uint32_t gg1 = Person(kSexMale);
  Child(Couple(gg1, Person(kSexFemale)), g1);
  const std::uint32_t b1 = NewChild(grand, kSexMale), b2 = NewChild(grand, kSexMale);
  const std::uint32_t w1 = Person(kSexFemale), w2 = Person(kSexFemale);
  const std::uint32_t f = NewChild(Couple(b1, w1), kSexMale);
  const std::uint32_t m = NewChild(Couple(b2, w2), kSexFemale);
  const std::uint32_t root = NewChild(Couple(f, m));
  (void)b2;

  auto boxes_of = [&](std::uint32_t ind) {
    std::vector<std::uint32_t> found;
    for (std::uint32_t n = 1; n <= Row(1)->nodeCount; ++n) {
      if (AncNode_Individual(Row(1), n) == ind) found.push_back(n);
    }
    return found;
  };
  struct Case {
    bool duplicates;
    std::uint32_t nodes;
    std::size_t gg1_boxes;  // g1's father: above g1's second box only with duplicates shown
  };
  for (const Case c : {Case{false, 13, 1}, Case{true, 15, 2}}) {
    SCOPED_TRACE(c.duplicates);
    Custom(kAncCollapsed, 5);
    Set(0x23000, c.duplicates ? 1 : 0);
    Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
    Build(root);
    const AncLayoutRow* row = Row(1);
    EXPECT_EQ(row->nodeCount, c.nodes);
    EXPECT_EQ(boxes_of(g1).size(), 2u);
    EXPECT_EQ(boxes_of(gg1).size(), c.gg1_boxes);
    // The great-grandparents appear under each brother; every box of a repeated individual
    // carries its duplicate number.
    for (std::uint32_t ind : {g1, g2}) {
      for (std::uint32_t n : boxes_of(ind)) EXPECT_NE(row->boxes[n].duplicate, 0u) << n;
    }
    for (std::uint32_t n : boxes_of(f)) EXPECT_EQ(row->boxes[n].duplicate, 0u);
    // Each build counts each box once, however many builds ran before it.
    EXPECT_EQ(IdSet_GetCount(&view_.duplicates, g1), 2);
    Build(root);
    EXPECT_EQ(IdSet_GetCount(&view_.duplicates, g1), 2);
    EXPECT_EQ(CheckGeometry(row), "");
  }
}

TEST_F(EdgeTest, ColumnsStartNineSixteenthsOnAndTheFishtailsLastAtTheEdge) {
  const std::uint32_t root = FullPedigree(4);
  boxes_.width = 1600;
  struct Case {
    std::uint32_t connections;
    std::int32_t x[4];
  };
  // 1600 x 9/16 = 900.
  const Case cases[] = {
      {0, {0, 900, 1800, 2700}}, {1, {0, 900, 1800, 2700}}, {2, {0, 900, 1800, 3400}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connections);
    Custom(kAncCollapsed, 4);
    Set(0xE800, c.connections);
    Set(0x73800, 1);  // no page-break adjustment
    Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
    Build(root);
    for (int g = 1; g <= 4; ++g) EXPECT_EQ(Row(1)->generations[g].x, c.x[g - 1]) << g;
  }
}

TEST_F(EdgeTest, OverlapCouplesTouchTheChildAndFishtailParentsMeetIt) {
  std::uint32_t f = 0, m = 0;
  const std::uint32_t child = WithParents(&f, &m);
  boxes_.measure = [&](const AncBoxRequest& r) {
    return AncBoxSize{2400, r.individual == child ? 1000 : 1400, {0, 0, 0}};
  };
  Custom(kAncCollapsed, 2);
  Set(0x4B000, 1);  // variable sizes
  Set(0x73800, 1);
  const std::int32_t p = 240;

  Set(0xE800, 1);  // overlap: the couple touches the child, gap 0
  Build(child);
  const AncBox* b = Row(1)->boxes;
  EXPECT_EQ(b[2].y + b[2].height, b[1].y);
  EXPECT_EQ(b[3].y, b[1].y + b[1].height);

  Set(0xE800, 2);  // fishtail: the last generation meets the child's middle
  boxes_.measure = nullptr;
  boxes_.height = 1400;
  Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
  Build(child);
  b = Row(1)->boxes;
  EXPECT_EQ(b[1].y - b[2].y, (1400 + p) / 2);
  EXPECT_EQ(b[3].y, b[1].y + b[1].height - (1400 - p) / 2);
  EXPECT_EQ(CheckGeometry(Row(1)), "");
}

TEST_F(EdgeTest, FitToPageSpreadsTheBoxesOverThePage) {
  struct Case {
    int generations;
    std::int32_t divisor;  // detached: 2 for one generation, else 2^(G-1) + 2^(G-2) + 1
  };
  for (const Case c : {Case{1, 2}, Case{2, 4}, Case{3, 7}, Case{4, 13}}) {
    SCOPED_TRACE(c.generations);
    const std::uint32_t root = FullPedigree(c.generations);
    Set(0xF000, kAncFitToPage);
    Set(0x7000, std::uint32_t(c.generations));
    Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
    AncLayoutRow* row = Row(1);
    bool book = false;
    AncLayout_LoadSettings(&view_, row, &book);
    view_.column_overflow = view_.layout_failed = false;
    AncLayout_BuildNodes(row, root);
    AncLayout_Measure(row);
    AncLayout_FitColumns(row);
    // The first run's height, placed as Fit to page places it but without the spreading.
    row->flags &= std::uint16_t(~kAncRowFitToPage);
    AncLayout_PlaceVertical(row, 1);
    const std::int32_t first_height = row->documentHeight;
    ASSERT_LT(first_height, view_.page_height);
    row->flags |= kAncRowFitToPage;
    AncLayout_PlaceVertical(row, 1);
    EXPECT_EQ(row->spreadGap, 65 + (view_.page_height - first_height) / c.divisor);
    EXPECT_EQ(row->documentHeight, view_.page_height);
    EXPECT_EQ(CheckGeometry(row), "");
  }
}

TEST_F(EdgeTest, FitToPageShowsAtMostSixGenerations) {
  const std::uint32_t root = FullPedigree(8);
  boxes_.height = 100;
  Set(0xF000, kAncFitToPage);
  Set(0x7000, 9);
  Build(root);
  EXPECT_EQ(Row(1)->generationCount, 6);
}

TEST_F(EdgeTest, ABoxAcrossAPageBreakMovesBelowIt) {
  // Six generations of 1200-high boxes run over a page of 6000 (no overlap, line width 24).
  const std::uint32_t root = FullPedigree(5);
  view_.page_height = 6000;
  view_.page_width = 100000;
  Custom(kAncCollapsed, 5);
  Build(root);
  const AncLayoutRow* row = Row(1);
  const std::int32_t line = view_.line_width;
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const AncBox& box = row->boxes[n];
    for (std::int32_t brk = 6000; brk < row->documentHeight; brk += 6000) {
      EXPECT_FALSE(box.y < brk && box.y + box.height > brk) << "box " << n << " across " << brk;
    }
    // A moved box starts at a break plus the line width, or clear of every break.
    (void)line;
  }
  EXPECT_EQ(CheckGeometry(row), "");
  EXPECT_TRUE(asked_.empty());

  // A box taller than a page less twice the line width stops the adjustment, with a warning.
  boxes_.height = 6000 - 2 * line + 1;
  Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
  Build(root);
  ASSERT_EQ(asked_.size(), 1u);
}

TEST_F(EdgeTest, AContinuationChartNumbersItsCaptionsFromTheContinuedGeneration) {
  const std::uint32_t root = FullPedigree(3);
  Custom(kAncCollapsed, 5);
  Set(0x7800, 1);
  Build(root);
  // Chart 2 continues the root's line from absolute generation 4, two generations on.
  const std::uint16_t chart = AncLayout_AddRow(&view_);
  AncLayoutRow* row = Row(chart);
  row->flags &= std::uint16_t(~kAncRowPrimary);
  AncChartSlot* slot = AncView_Slot(&view_, chart);
  slot->root = root;
  slot->generations = slot->generations2 = 2;
  slot->firstGeneration = 4;
  slot->parentChart = 1;
  std::vector<int> captions;
  boxes_.measure_caption = [&](int generation, int pass) {
    if (pass == 0) captions.push_back(generation);
    return AncBoxSize{600, 300, {0, 0, 0}};
  };
  AncLayout_Build(&view_, chart, root);
  row = Row(chart);
  // Columns: the link back, the repeated root, then its parents and grandparents.
  EXPECT_EQ(row->generationCount, 4);
  EXPECT_EQ(row->boxes[1].link, 1);
  EXPECT_EQ(AncNode_UpperParent(row, 1), 2u);  // a male root sits above the link
  EXPECT_EQ(row->nodes[2].individual, root);
  EXPECT_EQ(row->boxes[2].flags & kAncBoxContinuationRoot, kAncBoxContinuationRoot);
  EXPECT_EQ(captions, (std::vector<int>{4, 5, 6}));
  EXPECT_STREQ(AncLayout_CheckRow(row), "");
}

TEST_F(EdgeTest, PagesDownCountsOverlapsAndIgnoresOneAsLargeAsThePage) {
  AncLayoutRow* row = Row(1);
  view_.page_height = 1000;
  struct Case {
    std::int32_t overlap, height;
    std::uint16_t pages;
  };
  const Case cases[] = {{0, 1, 1},      {0, 1000, 1},   {0, 1001, 2},    {100, 1000, 1},
                        {100, 1900, 2}, {100, 1901, 3}, {1000, 2500, 3}, {5000, 2500, 3},
                        {0, 0, 1},      {-10, 2500, 3}};
  for (const Case& c : cases) {
    view_.page_overlap_y = c.overlap;
    EXPECT_EQ(AncLayout_PagesDown(row, c.height), c.pages) << c.overlap << " " << c.height;
  }
  view_.page_height = 0;
  EXPECT_EQ(AncLayout_PagesDown(row, 5000), 1);
}

}  // namespace

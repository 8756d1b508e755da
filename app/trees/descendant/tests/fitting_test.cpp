// The build driver: a chart too big for the view is reduced a generation at a time, with the
// user's Undo and a chart that cannot fit at all told apart, and sizes measured once.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/tests/support/desc_fixture.h"

namespace {

// A view that accepts a chart only up to a set height and answers the too-big dialog as told.
class SmallView : public SetSizes {
 public:
  std::int32_t most_height = 0;  // 0: refuses every size
  bool undo = false;
  int asked = 0;
  int measured = 0;
  DescBoxSize MeasureBox(std::uint32_t individual, std::uint32_t marriage, std::uint32_t duplicate,
                         int pass, bool last_pass) override {
    ++measured;
    return SetSizes::MeasureBox(individual, marriage, duplicate, pass, last_pass);
  }
  bool SetExtent(std::int32_t width, std::int32_t height) override {
    (void)width;
    return height <= most_height;
  }
  std::vector<std::uint16_t> stored;
  void StoreGenerations(std::uint16_t generations) override { stored.push_back(generations); }
  bool TooBigChoosesUndo(bool can_undo) override {
    ++asked;
    return can_undo && undo;
  }
};

struct Fitting : ::testing::Test {
  SmallView small;
  DescFixture f;
  std::uint32_t root = 0;
  void SetUp() override {
    f.view.services = &small;
    // A line of six generations, each a couple with one child.
    root = f.families.NewIndividual();
    std::uint32_t person = root;
    for (int g = 0; g < 5; ++g) {
      const std::uint32_t m = f.families.Marry(person, f.families.NewIndividual());
      const std::uint32_t child = f.families.NewIndividual();
      f.families.AddChild(m, child);
      person = child;
    }
  }
};

TEST_F(Fitting, ReducesUntilTheChartFits) {
  small.most_height = 5000;
  DescBuildOptions options;
  int reductions = 0;
  ASSERT_EQ(DescLayout_Build(&f.view, 1, root, options, &reductions), kDescLaidOut);
  const DescLayoutRow& row = f.Row();
  EXPECT_LE(row.totalHeight, 5000);
  EXPECT_GT(reductions, 0);
  EXPECT_EQ(row.generations, row.generationsBuilt);
  EXPECT_EQ(row.generationsBuilt, 6 - reductions);
  EXPECT_EQ(small.asked, 1);
  // The reduced count is written back once, for the next build to start from.
  EXPECT_EQ(small.stored, std::vector<std::uint16_t>{row.generations});
  // The eleven boxes (five couples and the last child) were measured by the first attempt only.
  EXPECT_EQ(small.measured, 11);
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) EXPECT_GT(row.nodes[i].width, 0);
}

TEST_F(Fitting, UndoAndCannotFitAreToldApart) {
  struct Case {
    bool can_undo;
    bool undo;
    std::uint16_t result;
  };
  const Case cases[] = {
      {true, true, kDescUndoChosen},
      {true, false, kDescCannotFit},
      {false, true, kDescCannotFit},  // no Undo on offer
  };
  for (const Case& c : cases) {
    SmallView view;
    view.undo = c.undo;
    f.view.services = &view;
    DescBuildOptions options;
    options.can_undo = c.can_undo;
    EXPECT_EQ(DescLayout_Build(&f.view, 1, root, options), c.result) << c.can_undo << c.undo;
    EXPECT_EQ(view.asked, 1);
  }
}

TEST_F(Fitting, WithoutAskingTheReductionIsSilent) {
  small.most_height = 3000;
  DescBuildOptions options;
  options.ask_first = false;
  EXPECT_EQ(DescLayout_Build(&f.view, 1, root, options), kDescLaidOut);
  EXPECT_EQ(small.asked, 0);
  EXPECT_LE(f.Row().totalHeight, 3000);
}

TEST_F(Fitting, AChartThatFitsStoresNothing) {
  small.most_height = 1000000;
  ASSERT_EQ(DescLayout_Build(&f.view, 1, root, DescBuildOptions{}), kDescLaidOut);
  EXPECT_TRUE(small.stored.empty());
  EXPECT_EQ(f.Row().generationsBuilt, 6u);
}

// At one generation a tree too tall gives up box items, as many as it needs, and they leave the
// settings once; one that does not fit even without any gives them all back. Built again (a
// repaint, a resize, the same root again), neither loses another item.
TEST(DescFitting, AtOneGenerationATreeGivesUpTheItemsItNeedsOnlyOnce) {
  struct Case {
    const char* what;
    std::int32_t most_height;
    bool automatic;
    std::uint16_t result;
    int items_left;
    std::vector<int> kept;
  };
  // Boxes 800 tall and 400 more for each of four items: 2400, 2000 with three, 1600 with two.
  const Case cases[] = {
      {"fits with two", 1600, false, kDescLaidOut, 2, {2}},
      {"both arrangements tried", 1600, true, kDescLaidOut, 2, {2}},
      {"never fits", 700, false, kDescCannotFit, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallView view;
    view.varied = false;
    view.items = 4;
    view.item_height = 400;
    view.most_height = c.most_height;
    DescFixture f;
    f.view.services = &view;
    const std::uint32_t root = f.families.NewIndividual();
    f.families.Marry(root, f.families.NewIndividual());
    DescBuildOptions options;
    options.variable = false;
    options.automatic = c.automatic;
    for (int build = 1; build <= 3; ++build) {
      SCOPED_TRACE(build);
      EXPECT_EQ(DescLayout_Build(&f.view, 1, root, options), c.result);
      EXPECT_EQ(view.items, c.items_left);
      EXPECT_EQ(view.kept_drops, c.kept);
      if (c.result == kDescLaidOut) {
        EXPECT_LE(f.Row().totalHeight, c.most_height);
      }
    }
  }
}

TEST(DescFitting, RandomFamiliesFitOrReportCannotFit) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    std::mt19937 random(seed);
    SmallView view;
    view.most_height = static_cast<std::int32_t>(random() % 8000);
    DescFixture f;
    f.view.services = &view;
    const std::uint32_t root = RandomFamily(f.families, random, 120);
    const std::uint16_t result = DescLayout_Build(&f.view, 1, root, DescBuildOptions{});
    if (result == kDescLaidOut) {
      EXPECT_LE(f.Row().totalHeight, view.most_height) << seed;
    } else {
      EXPECT_EQ(result, kDescCannotFit) << seed;
      EXPECT_NE(f.Row().flags & kDescMinimum, 0u) << seed;
    }
  }
}

}  // namespace

namespace {

// A one-column tree whose stack needs more bands than there are is too big, and is reduced.
TEST(DescFitting, OneColumnTreeNeedingTooManyBandsIsReduced) {
  for (bool variable : {true, false}) {
    SmallView view;
    view.most_height = 1 << 30;
    DescFixture f;
    f.view.services = &view;
    const std::uint32_t root = f.families.NewIndividual();
    const std::uint32_t m = f.families.Marry(root, 0);
    // Uniform stacks share bands (about three boxes to two bands), so they need more children.
    for (int k = 0; k < 600; ++k) f.families.AddChild(m, f.families.NewIndividual());
    DescLayoutRow& row = f.Row();
    row.flags |= kDescOneColumn;
    DescLayout_BuildNodes(row, root);
    EXPECT_EQ(DescLayout_MeasureBoxes(row), kDescBandsTooMany) << variable;

    DescBuildOptions options;
    options.one_column = true;
    options.variable = variable;
    int reductions = 0;
    ASSERT_EQ(DescLayout_Build(&f.view, 1, root, options, &reductions), kDescLaidOut);
    EXPECT_GT(reductions, 0) << variable;
    EXPECT_EQ(row.generationsBuilt, 1u) << variable;
  }
}

}  // namespace

namespace {

TEST(DescAutomatic, FewerPagesWinAndTheHorizontalArrangementWinsATie) {
  struct Case {
    int children;
    bool one_column;
  };
  // No children: both arrangements are one box on one page. Thirty children: side by side they
  // span seven pages across, stacked four down.
  const Case cases[] = {{0, false}, {30, true}};
  for (const Case& c : cases) {
    DescFixture f;
    f.view.page_width = 10000;
    f.view.page_height = 10000;
    const std::uint32_t root = f.families.NewIndividual();
    const std::uint32_t m = f.families.Marry(root, 0);
    for (int k = 0; k < c.children; ++k) f.families.AddChild(m, f.families.NewIndividual());
    DescBuildOptions options;
    options.automatic = true;
    ASSERT_EQ(DescLayout_Build(&f.view, 1, root, options), kDescLaidOut) << c.children;
    EXPECT_EQ((f.Row().flags & kDescOneColumn) != 0, c.one_column) << c.children;
    EXPECT_EQ(f.Row().nodeCount, static_cast<std::uint32_t>(c.children + 1));
  }
}

TEST(DescAutomatic, NothingBuiltIsCannotFit) {
  SmallView view;  // refuses every size
  DescFixture f;
  f.view.services = &view;
  const std::uint32_t root = f.families.NewIndividual();
  DescBuildOptions options;
  options.automatic = true;
  options.can_undo = true;
  view.undo = true;
  EXPECT_EQ(DescLayout_Build(&f.view, 1, root, options), kDescCannotFit);
  EXPECT_EQ(view.asked, 0);
}

}  // namespace

// The layout's geometric rules over random families, with variable and with uniform box sizes:
// every node is placed inside the chart, boxes of a band keep the gap, each family unit's boxes
// stand in spouse order around its descendant, and children lie under their parent's block.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/trees/descendant/tests/support/desc_fixture.h"

namespace {

struct Mode {
  const char* name;
  bool variable;
  bool compact;
  bool one_column = false;
};

class DescGeometry : public ::testing::TestWithParam<Mode> {};

void CheckRow(const DescLayoutRow& row, bool variable, bool compact) {
  ASSERT_GT(row.nodeCount, 0u);
  const DescNode& root = row.nodes[row.rootNode];
  // Compaction may bring a deeper generation further left than the root unit's block, so the
  // chart is then as wide as its boxes reach.
  std::int32_t reach = 0;
  std::int32_t leftmost = row.nodes[1].x;
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    reach = std::max(reach, row.nodes[i].x + row.nodes[i].width);
    leftmost = std::min(leftmost, row.nodes[i].x);
  }
  EXPECT_EQ(leftmost, 0);
  if (!compact) {
    EXPECT_EQ(reach, root.blockWidth);
  }
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    const DescNode& n = row.nodes[i];
    SCOPED_TRACE(::testing::Message() << "node " << i);
    // Every box lies within the chart and on its band.
    EXPECT_GE(n.x, 0);
    EXPECT_LE(n.x + n.width, reach);
    const bool stacked = (n.nodeFlags & kDescNodeStacked) != 0;
    if (stacked) {
      // A stacked box stands below and indented from the box its family hangs from.
      std::uint32_t p = n.word2;
      if ((row.nodes[p].nodeFlags & kDescNodeStacked) != 0) p = row.nodes[p].word2;
      EXPECT_GT(n.y, row.nodes[p].y);
      EXPECT_EQ(n.x, row.nodes[p].x + kDescBandGap);
    } else {
      EXPECT_EQ(n.y, row.bands[n.generation].y);
    }
    if (!variable && n.kind == 1) {
      EXPECT_EQ(n.width, row.nodes[1].width);
      EXPECT_EQ(n.height, row.nodes[1].height);
    }
    // Neighbours of a band in node order keep at least the gap.
    const bool next_stacked =
        i + 1 <= row.nodeCount && (row.nodes[i + 1].nodeFlags & kDescNodeStacked) != 0;
    if (i + 1 <= row.nodeCount && row.nodes[i + 1].generation == n.generation && !stacked &&
        !next_stacked) {
      EXPECT_GE(row.nodes[i + 1].x, n.x + n.width + kDescUnitGap);
    }
    if (n.kind == 1 && (n.nodeFlags & kDescNodeDescendant) != 0) {
      // Spouses in slot order around the descendant.
      const std::uint32_t first = DescLayout_UnitFirst(row, i);
      const std::uint32_t end = DescLayout_UnitEnd(row, i);
      for (std::uint32_t s = first; s < end; ++s) {
        if (s != i) {
          EXPECT_EQ(row.nodes[s].word2, i);
        }
        // A stacked unit keeps its order down the stack.
        if (s + 1 < end && stacked) {
          EXPECT_LT(row.nodes[s].y, row.nodes[s + 1].y);
        } else if (s + 1 < end) {
          EXPECT_LT(row.nodes[s].x, row.nodes[s + 1].x);
        }
      }
    }
    // Children hang below and point back at the node they hang from.
    for (std::uint32_t c = n.word3; n.kind == 1 && c != 0;) {
      EXPECT_EQ(row.nodes[c].word2, i);
      EXPECT_EQ(row.nodes[c].generation, n.generation + 1);
      if (c == n.word4) break;
      c = DescLayout_UnitAt(row, DescLayout_UnitEnd(row, c));
    }
  }
  // No two boxes that share height come closer than the gap.
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    for (std::uint32_t j = i + 1; j <= row.nodeCount; ++j) {
      const DescNode& a = row.nodes[i];
      const DescNode& b = row.nodes[j];
      if (a.y >= b.y + b.height || b.y >= a.y + a.height) continue;
      EXPECT_TRUE(b.x >= a.x + a.width + kDescUnitGap || a.x >= b.x + b.width + kDescUnitGap)
          << "nodes " << i << " and " << j;
    }
  }
  // Bands stack downwards with their gap.
  for (std::uint16_t g = 2; g <= row.bandsUsed; ++g) {
    EXPECT_EQ(row.bands[g].y,
              row.bands[g - 1].y + row.bands[g - 1].height + row.bands[g - 1].gapBelow);
  }
}

TEST_P(DescGeometry, RandomFamiliesKeepTheRules) {
  std::uint32_t stacked = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    DescFixture f;
    f.one_column = GetParam().one_column;
    const std::uint32_t root = RandomFamily(f.families, random, 5 + static_cast<int>(seed) * 8);
    ASSERT_TRUE(f.Lay(root, GetParam().variable, 99, GetParam().compact));
    CheckRow(f.Row(), GetParam().variable, GetParam().compact);
    if (HasFatalFailure()) return;
    for (std::uint32_t i = 1; i <= f.Row().nodeCount; ++i) {
      if ((f.Row().nodes[i].nodeFlags & kDescNodeStacked) != 0) ++stacked;
    }
  }
  // Only the one-column arrangement stacks, and random families give it leaf families.
  EXPECT_EQ(stacked > 0, GetParam().one_column);
}

TEST_P(DescGeometry, EveryShownIndividualHasOneBox) {
  std::mt19937 random(99);
  DescFixture f;
  const std::uint32_t root = RandomFamily(f.families, random, 300);
  ASSERT_TRUE(f.Lay(root, GetParam().variable, 99, GetParam().compact));
  const DescLayoutRow& row = f.Row();
  // Each child link that is not excluded gives one box, whichever node it hangs from.
  std::uint32_t shown = 0;
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    const DescNode& n = row.nodes[i];
    if ((n.nodeFlags & kDescNodeDescendant) != 0) ++shown;
    std::uint32_t children = 0;
    for (std::uint32_t c = n.word3; c != 0;) {
      ++children;
      if (c == n.word4) break;
      c = DescLayout_UnitAt(row, DescLayout_UnitEnd(row, c));
    }
    EXPECT_EQ(children, n.childCount) << "node " << i;
  }
  EXPECT_GT(shown, 1u);
}

const Mode kModes[] = {{"variable", true, false},
                       {"uniform", false, false},
                       {"variable_compact", true, true},
                       {"uniform_compact", false, true},
                       {"variable_one_column", true, false, true},
                       {"uniform_one_column", false, false, true}};
INSTANTIATE_TEST_SUITE_P(Sizes, DescGeometry, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Where boxes may not overlap page breaks, no box that fits a page crosses one, and the rules
// of the band still hold.
TEST_P(DescGeometry, BoxesThatFitAPageCrossNoBreak) {
  class Warned : public SetSizes {
   public:
    int warnings = 0;
    void Warning(std::uint16_t id) override {
      EXPECT_EQ(id, 215);
      ++warnings;
    }
  };
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    Warned warned;
    DescFixture f;
    f.view.services = &warned;
    f.view.page_width = 6000 + static_cast<std::int32_t>(random() % 6000);
    f.view.page_height = 3000 + static_cast<std::int32_t>(random() % 3000);
    f.view.page_overlap_x = static_cast<std::int32_t>(random() % 300);
    f.view.page_overlap_y = static_cast<std::int32_t>(random() % 300);
    f.view.page_margin = 50;
    const std::uint32_t root = RandomFamily(f.families, random, 150);
    ASSERT_TRUE(f.Lay(root, GetParam().variable, 99, GetParam().compact));
    DescLayoutRow& row = f.Row();
    std::int32_t width = 0;
    for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
      width = std::max(width, row.nodes[i].x + row.nodes[i].width);
    }
    row.totalWidth = width;
    row.totalHeight = row.bands[row.bandsUsed].y + row.bands[row.bandsUsed].height;
    EXPECT_TRUE(DescLayout_AvoidPageBreaks(row));
    EXPECT_EQ(warned.warnings, 0);
    const std::int32_t step_y = f.view.page_height - f.view.page_overlap_y;
    const std::int32_t step_x = f.view.page_width - f.view.page_overlap_x;
    for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
      const DescNode& n = row.nodes[i];
      const std::int32_t top = row.bands[n.generation].y;
      const std::int32_t bottom = top + row.bands[n.generation].height;
      for (std::int32_t at = step_y; at < row.totalHeight; at += step_y) {
        EXPECT_FALSE(top < at + f.view.page_overlap_y && bottom > at) << "node " << i;
      }
      for (std::int32_t at = step_x; at < row.totalWidth; at += step_x) {
        EXPECT_FALSE(n.x < at + f.view.page_overlap_x && n.x + n.width > at) << "node " << i;
      }
      if (i < row.nodeCount && row.nodes[i + 1].generation == n.generation) {
        EXPECT_GE(row.nodes[i + 1].x, n.x + n.width + kDescUnitGap);
      }
      EXPECT_EQ(n.y, top);
    }
    if (HasFatalFailure()) return;
  }
}

TEST(DescPageBreaks, BoxTallerThanAPageStaysAndWarnsOnce) {
  class Warned : public SetSizes {
   public:
    int warnings = 0;
    void Warning(std::uint16_t id) override {
      (void)id;
      ++warnings;
    }
  };
  Warned warned;
  DescFixture f;
  f.view.services = &warned;
  f.view.page_width = 100000;
  f.view.page_height = 1000;  // room 1000 - 2 x (100 + 50) = 700; boxes are 600 to 1080 high
  f.view.page_overlap_y = 100;
  f.view.page_margin = 50;
  std::mt19937 random(3);
  ASSERT_TRUE(f.Lay(RandomFamily(f.families, random, 60), true));
  DescLayoutRow& row = f.Row();
  row.totalWidth = 90000;
  row.totalHeight = row.bands[row.bandsUsed].y + row.bands[row.bandsUsed].height;
  EXPECT_FALSE(DescLayout_AvoidPageBreaks(row));
  EXPECT_EQ(warned.warnings, 1);
}

}  // namespace

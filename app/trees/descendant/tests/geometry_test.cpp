// The layout's geometric rules over random families, with variable and with uniform box sizes:
// every node is placed inside the chart, boxes of a band keep the gap, each family unit's boxes
// stand in spouse order around its descendant, and children lie under their parent's block.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/tests/support/desc_fixture.h"

namespace {

struct Mode {
  const char* name;
  bool variable;
  bool compact;
  bool one_column = false;
};

class DescGeometry : public ::testing::TestWithParam<Mode> {};

// The first child of the family a stacked node belongs to.
std::uint32_t StackParentFirstChild(const DescLayoutRow& row, std::uint32_t i) {
  while ((row.nodes[i].nodeFlags & kDescNodeStacked) != 0) {
    const DescNode& n = row.nodes[i];
    const std::uint32_t up = n.kind == 1 ? n.word2 : n.word1;
    if ((row.nodes[up].nodeFlags & kDescNodeStacked) == 0) return row.nodes[up].word3;
    i = up;
  }
  return i;
}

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
      std::uint32_t p = n.kind == 1 ? n.word2 : n.word1;
      if ((row.nodes[p].nodeFlags & kDescNodeStacked) != 0) p = row.nodes[p].word2;
      EXPECT_GT(n.y, row.nodes[p].y);
      EXPECT_EQ(n.x, row.nodes[p].x + kDescBandGap);
    } else {
      EXPECT_EQ(n.y, row.bands[n.generation].y);
    }
    if (!variable && n.kind == 1) {
      EXPECT_EQ(n.width, root.width);
      EXPECT_EQ(n.height, root.height);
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
          // A spouse names its descendant; a continuation box beside them the node it hangs off.
          EXPECT_EQ(row.nodes[s].kind == 1 ? row.nodes[s].word2 : row.nodes[s].word1, i);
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
      EXPECT_EQ(row.nodes[c].kind == 1 ? row.nodes[c].word2 : row.nodes[c].word1, i);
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
                       {"uniform_one_column", false, false, true},
                       {"variable_one_column_compact", true, true, true},
                       {"uniform_one_column_compact", false, true, true}};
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
    f.one_column = GetParam().one_column;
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
    DescLayout_SetStackedY(row);
    EXPECT_EQ(warned.warnings, 0);
    const std::int32_t step_y = f.view.page_height - f.view.page_overlap_y;
    const std::int32_t step_x = f.view.page_width - f.view.page_overlap_x;
    for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
      const DescNode& n = row.nodes[i];
      const bool stacked = (n.nodeFlags & kDescNodeStacked) != 0;
      const std::uint16_t band = GetParam().one_column ? n.band : n.generation;
      const std::int32_t top = row.bands[band].y;
      const std::int32_t bottom = top + row.bands[band].height;
      // Stacked boxes of uniform size stand between the bands, at their place down the stack.
      const bool loose = stacked && !GetParam().variable;
      const std::int32_t y = loose ? n.y : top;
      const std::int32_t y_end = loose ? n.y + n.height : bottom;
      for (std::int32_t at = step_y; at < row.totalHeight; at += step_y) {
        EXPECT_FALSE(y < at + f.view.page_overlap_y && y_end > at) << "node " << i;
      }
      EXPECT_EQ(n.y, loose ? DscTree_GetStackedY(row, i) : top);
      for (std::int32_t at = step_x; at < row.totalWidth; at += step_x) {
        EXPECT_FALSE(n.x < at + f.view.page_overlap_x && n.x + n.width > at) << "node " << i;
      }
      if (!stacked && i < row.nodeCount && row.nodes[i + 1].generation == n.generation &&
          (row.nodes[i + 1].nodeFlags & kDescNodeStacked) == 0) {
        EXPECT_GE(row.nodes[i + 1].x, n.x + n.width + kDescUnitGap);
      }
      // A stacked family moves as one: every box of it at one x, still right of its parent's.
      if (stacked) {
        const std::uint32_t first = DescLayout_UnitFirst(row, StackParentFirstChild(row, i));
        EXPECT_EQ(n.x, row.nodes[first].x) << "node " << i;
      }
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

// Across: boxes left of the first box too wide for a page are moved off their breaks; from that
// box on nothing moves.
TEST(DescPageBreaks, BoxWiderThanAPageStopsTheBreaksAcross) {
  class Warned : public SetSizes {
   public:
    int warnings = 0;
    void Warning(std::uint16_t) override { ++warnings; }
  };
  Warned warned;
  DescFixture f;
  f.view.services = &warned;
  f.view.page_width = 3000;  // room 3000 - 2 x (100 + 50) = 2700; boxes are 1200 to 3000 wide
  f.view.page_height = 1000000;
  f.view.page_overlap_x = 100;
  f.view.page_margin = 50;
  const std::uint32_t root = f.families.NewIndividual();
  const std::uint32_t m = f.families.Marry(root, 0);
  for (int k = 0; k < 12; ++k) f.families.AddChild(m, f.families.NewIndividual());
  ASSERT_TRUE(f.Lay(root, true));
  DescLayoutRow& row = f.Row();
  std::vector<std::int32_t> before;
  std::int32_t width = 0;
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
    before.push_back(row.nodes[i].x);
    width = std::max(width, row.nodes[i].x + row.nodes[i].width);
  }
  row.totalWidth = width;
  row.totalHeight = row.bands[2].y + row.bands[2].height;
  EXPECT_FALSE(DescLayout_AvoidPageBreaks(row));
  EXPECT_EQ(warned.warnings, 1);
  // Find the first break whose crossing boxes hold one too wide, by the final positions.
  const std::int32_t step = 2900;
  std::int32_t stop = 0;
  for (std::int32_t at = step; stop == 0 && at < row.totalWidth; at += step) {
    bool crossing = false;
    for (std::uint32_t i = 2; i <= row.nodeCount; ++i) {
      const DescNode& n = row.nodes[i];
      if (n.x < at + 100 && n.x + n.width > at) {
        crossing = true;
        if (n.width > 2700) stop = at;
      }
    }
    // Every break before it is clear of boxes.
    EXPECT_TRUE(stop != 0 || !crossing) << at;
  }
  ASSERT_NE(stop, 0);
  // Boxes from the stopping break on kept their distances to each other.
  std::int32_t shift = 0;
  bool first = true;
  for (std::uint32_t i = 2; i <= row.nodeCount; ++i) {
    if (row.nodes[i].x + row.nodes[i].width < stop) continue;
    if (first) shift = row.nodes[i].x - before[i - 1];
    first = false;
    EXPECT_EQ(row.nodes[i].x - before[i - 1], shift) << i;
  }
}

}  // namespace

namespace {

// Book layout's answers, drawn at random on the main chart: later marriages and the rest of a
// child list go on charts of their own.
class RandomSplits : public DescBookQueries {
 public:
  explicit RandomSplits(std::uint32_t seed) : random_(seed) {}
  bool SpouseStartsElsewhere(const DescLayoutRow& row, std::uint32_t, std::uint16_t) override {
    return row.number == 1 && random_() % 4 == 0;
  }
  bool ChildStartsElsewhere(const DescLayoutRow& row, std::uint32_t, std::uint16_t) override {
    return row.number == 1 && random_() % 6 == 0;
  }

 private:
  std::mt19937 random_;
};

// Cousins who marry, and others met twice: marriages between people already in the family.
void MarryWithin(MemoryFamilies& families, std::mt19937& random, std::uint32_t root, int count) {
  const std::uint32_t last = families.NewIndividual();
  for (int k = 0; k < count; ++k) {
    const std::uint32_t a = root + random() % (last - root);
    const std::uint32_t b = root + random() % (last - root);
    if (a == b) continue;
    families.AddChild(families.Marry(a, b), families.NewIndividual());
  }
}

// Every continued-on box is answered by its row: a continuation chart of this row that takes up
// the family where the box stands, and points back with one continued-from box.
TEST_P(DescGeometry, ContinuedBoxesAreAnsweredByTheirRows) {
  int continued = 0;
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    DescFixture f;
    RandomSplits splits(seed);
    f.view.book = &splits;
    f.view.chart_number_offset = 10;
    const std::uint32_t root = RandomFamily(f.families, random, 20 + static_cast<int>(seed) * 6);
    MarryWithin(f.families, random, root, static_cast<int>(seed % 4));
    DescBuildOptions options;
    options.variable = GetParam().variable;
    options.compact = GetParam().compact;
    options.one_column = GetParam().one_column;
    options.no_repeat = seed % 2 == 0;
    ASSERT_EQ(DescLayout_Build(&f.view, 1, root, options), kDescLaidOut);
    CheckRow(f.Row(), GetParam().variable, true);
    if (HasFatalFailure()) return;
    const DescLayoutRow main = f.Row();
    for (std::uint32_t i = 1; i <= main.nodeCount; ++i) {
      if (!DscTree_IsContOn(main, i)) continue;
      ++continued;
      SCOPED_TRACE(::testing::Message() << "box " << i);
      const std::uint16_t target = DscTree_GetContTarget(main, i);
      ASSERT_GT(target, 1u);
      ASSERT_LE(target, f.view.row_count);
      EXPECT_EQ(DscTree_GetContNumber(main, i), target + 10);
      EXPECT_EQ(DscTree_GetContMessage(main, i), kDescContMessage);
      const DescChartSlot& slot = f.view.slots[target];
      EXPECT_EQ(slot.parentRow, 1u);
      EXPECT_EQ(f.view.rows[target].flags & kDescMainRow, 0u);
      // The chart continues the individual the box stands for.
      const std::uint32_t anchor = DscTree_GetAnchorNode(main, i);
      const std::uint32_t parent = DscTree_GetParentNode(main, i);
      ASSERT_NE(anchor == 0, parent == 0);
      const std::uint32_t unit = anchor != 0 ? anchor : DescLayout_UnitAt(main, parent);
      EXPECT_EQ(slot.root, main.nodes[unit].word1);
      EXPECT_EQ(slot.captionOffset, main.nodes[unit].generation - 1);
      const DescChartMember& member = slot.members.at(slot.root);
      if (anchor != 0) {
        EXPECT_GT(member.first_marriage, 1u);
      } else {
        EXPECT_EQ(member.first_marriage, 0u);
        EXPECT_GE(member.first_child, 1u);
      }

      ASSERT_EQ(DescLayout_Build(&f.view, target, 0, options), kDescLaidOut);
      const DescLayoutRow& next = f.view.rows[target];
      CheckRow(next, GetParam().variable, true);
      EXPECT_EQ(next.nodes[next.rootNode].word1, slot.root);
      EXPECT_NE(next.nodes[next.rootNode].nodeFlags & kDescNodeContRoot, 0u);
      int back = 0;
      for (std::uint32_t k = 1; k <= next.nodeCount; ++k) {
        if (!DscTree_IsContFrom(next, k)) continue;
        ++back;
        EXPECT_EQ(DscTree_GetContTarget(next, k), 1u);
        // It hangs off the root unit, or stands first among the root family's children.
        const std::uint32_t at =
            anchor != 0 ? DscTree_GetAnchorNode(next, k) : DscTree_GetParentNode(next, k);
        ASSERT_NE(at, 0u);
        EXPECT_EQ(DescLayout_UnitAt(next, at), next.rootNode);
        if (anchor == 0) {
          EXPECT_EQ(next.nodes[at].word3, k);
        }
      }
      EXPECT_EQ(back, 1);
      // A continuation chart numbers its captions on from where its parent split.
      EXPECT_EQ(next.captionOffset, slot.captionOffset);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(continued, 10);
}

}  // namespace

namespace {

// Direct-line mode shows the marked line from the root down to the line end and nothing beside
// it, or beside it only the line's other children, who show no family of their own.
TEST_P(DescGeometry, DirectLineShowsTheLineToItsEnd) {
  int lines = 0;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    for (bool others : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " others " << others);
      std::mt19937 random(seed);
      DescFixture f;
      const std::uint32_t root = RandomFamily(f.families, random, 40 + static_cast<int>(seed) * 4);
      const std::uint32_t last = f.families.NewIndividual();
      if (last - root < 2) continue;  // the root alone
      const std::uint32_t end = root + 1 + static_cast<std::uint32_t>(random() % (last - root - 1));
      f.families.MarkLine(end);
      if (!f.families.IsMarked(root) || end == root) continue;  // not a descendant
      // A child kept out of trees ends no line that is shown.
      bool excluded = false;
      for (std::uint32_t p = root; p < last; ++p) {
        for (const DescMarriage& m : f.families.Marriages(p)) {
          for (const DescChild& c : f.families.Children(m.marriage, p)) {
            if (c.individual == end && c.excluded) excluded = true;
          }
        }
      }
      if (excluded) continue;
      ++lines;
      DescBuildOptions options;
      options.variable = GetParam().variable;
      options.compact = GetParam().compact;
      options.one_column = GetParam().one_column;
      options.direct_line = true;
      options.direct_others = others;
      options.line_end = end;
      ASSERT_EQ(DescLayout_Build(&f.view, 1, root, options), kDescLaidOut);
      const DescLayoutRow& row = f.Row();
      CheckRow(row, GetParam().variable, true);
      std::set<std::uint32_t> shown;
      for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
        const DescNode& n = row.nodes[i];
        shown.insert(n.word1);
        if (f.families.IsMarked(n.word1)) continue;
        // Off the line: only another child of a marked parent, with no family shown.
        ASSERT_TRUE(others) << "node " << i;
        EXPECT_NE(n.nodeFlags & kDescNodeDescendant, 0u);
        EXPECT_EQ(n.spouseCount, 0u);
        EXPECT_EQ(n.word3, 0u);
        EXPECT_TRUE(f.families.IsMarked(row.nodes[n.word2].word1));
      }
      // The line end stands with no family of its own.
      ASSERT_TRUE(shown.count(end));
      for (std::uint32_t i = 1; i <= row.nodeCount; ++i) {
        if (row.nodes[i].word1 != end || (row.nodes[i].nodeFlags & kDescNodeDescendant) == 0) {
          continue;
        }
        EXPECT_EQ(row.nodes[i].spouseCount, 0u);
        EXPECT_EQ(row.nodes[i].word3, 0u);
      }
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(lines, 10);
}

}  // namespace

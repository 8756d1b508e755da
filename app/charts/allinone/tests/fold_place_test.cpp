// Folding the rows that only carry lines, and the placement: over random families the fold keeps
// every link between neighbouring rows, crosses no further lines and splits no couple, and the
// placement keeps every node clear of the one before it with each first child under its parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/charts/allinone/tests/support/aio_fixture.h"

namespace {

class FoldPlaceTest : public AllInOneTest {
 protected:
  FixedBoxes boxes_;
};

// Where each node stands: its row from the top and its place in the row.
struct Where {
  int row;
  int at;
};

std::map<const ChartElem*, Where> Positions(ChartTree* tree) {
  std::map<const ChartElem*, Where> where;
  int r = 0;
  for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below, ++r) {
    int at = 0;
    for (ChartElem* n = row->first; n != nullptr; n = n->next) where[n] = Where{r, at++};
  }
  return where;
}

// Pairs of lines between the same two rows whose ends go in opposite orders.
int Crossings(ChartTree* tree) {
  const auto where = Positions(tree);
  std::vector<std::pair<Where, Where>> lines;  // upper end, lower end
  for (const auto& [node, w] : where) {
    for (std::uint32_t i = 0; i < node->UpCount(); ++i) {
      lines.emplace_back(where.at(node->UpAt(i)), w);
    }
  }
  int crossings = 0;
  for (const auto& [a_up, a_down] : lines) {
    for (const auto& [b_up, b_down] : lines) {
      if (a_up.row == b_up.row && a_down.row == b_down.row && a_up.at < b_up.at &&
          a_down.at > b_down.at) {
        ++crossings;
      }
    }
  }
  return crossings;
}

void ExpectNeighbouringRows(ChartTree* tree, const std::string& what) {
  for (ChartElem* n : Nodes(tree)) {
    for (std::uint32_t i = 0; i < n->UpCount(); ++i) {
      EXPECT_EQ(n->UpAt(i)->row, n->row->above) << what;
    }
    for (std::uint32_t i = 0; i < n->RightSpouseCount(); ++i) {
      EXPECT_EQ(n->LinkAt(i, kLinkRightSpouse)->row, n->row) << what;
    }
  }
}

TEST_F(FoldPlaceTest, RowsOfLinesFoldIntoTheRowAbove) {
  // F and M over R and T; R married to S, with their child C. The build gives R a row of its
  // own under two rows that carry only the line from M down to him.
  const std::uint32_t family = Couple(Named("F"), Named("M", kSexFemale));
  Child(family, Named("R"));
  Child(family, Named("T", kSexFemale));
  Child(Couple(Id("R"), Named("S", kSexFemale)), Named("C"));
  ChartPtr chart = Build(Id("R"), {});
  ASSERT_EQ(Dump(chart.get()), "F M / | T / | / R S / C");
  AllInOne_FoldRows(chart->Tree(1));
  EXPECT_EQ(Dump(chart.get()), "F M / R S T / C");
  EXPECT_EQ(chart->Tree(1)->rowCount, 3u);
  ExpectSound(chart.get());
}

TEST_F(FoldPlaceTest, FoldKeepsLinksOrderAndCouplesOverRandomFamilies) {
  bool folded = false;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    ids_.clear();
    names_.clear();
    const std::uint32_t root = RandomFamilies(random, 45);
    ChartPtr chart =
        Build(root, {true, 99, 99, seed % 2 == 0, false, seed % 3 != 0, seed % 4 == 0});
    const std::string what = "seed " + std::to_string(seed);
    for (std::uint32_t t = 1; t < chart->TreeCount(); ++t) {
      ChartTree* tree = chart->Tree(t);
      const std::uint32_t rows = tree->rowCount;
      const int crossings = Crossings(tree);
      std::map<const ChartElem*, const ChartRow*> row_before;
      for (ChartElem* n : Nodes(tree)) row_before[n] = n->row;
      AllInOne_FoldRows(tree);
      folded |= tree->rowCount < rows;
      ExpectNeighbouringRows(tree, what);
      EXPECT_LE(Crossings(tree), crossings) << what;
      // Nothing comes between the two boxes of a couple from another row.
      const auto after = Positions(tree);
      for (ChartElem* n : Nodes(tree)) {
        for (std::uint32_t i = 0; i < n->RightSpouseCount(); ++i) {
          ChartElem* spouse = n->LinkAt(i, kLinkRightSpouse);
          const ChartElem* from = n;
          const ChartElem* to = spouse;
          if (after.at(to).at < after.at(from).at) std::swap(from, to);
          for (const ChartElem* m = from->next; m != nullptr && m != to; m = m->next) {
            EXPECT_EQ(row_before.at(m), row_before.at(from)) << what;
          }
        }
      }
    }
    ExpectSound(chart.get());
  }
  EXPECT_TRUE(folded) << "no family had a row to fold";
}

TEST_F(FoldPlaceTest, PlacementKeepsGapsAndFirstChildrenUnderTheirParents) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed + 100);
    ids_.clear();
    names_.clear();
    const std::uint32_t root = RandomFamilies(random, 60);
    ChartPtr chart = Build(root, {true, 99, 99, true, seed % 2 == 0, seed % 3 != 0, seed % 4 == 0});
    AioSettings settings;
    settings.optimizations = -1;  // the placement alone, without compaction
    AllInOneLayout layout(chart.get(), &boxes_, settings);
    layout.Layout();
    const std::string what = "seed " + std::to_string(seed);
    for (std::uint32_t t = 1; t < chart->TreeCount(); ++t) {
      ChartTree* tree = chart->Tree(t);
      if (!tree->visible) continue;
      for (ChartElem* n : Nodes(tree)) {
        EXPECT_GE(n->x, 0) << what;
        // Every node, line or box, the row's gap after the one before it.
        if (n->prev != nullptr) {
          EXPECT_GE(n->x, n->prev->x + n->prev->width + n->row->hgap) << what;
        }
        ChartElem* parent = n->Up();
        if (parent == nullptr) continue;
        EXPECT_LT(parent->y, n->y) << what;
        if (parent->FirstDown() != n) continue;
        ChartElem* left = parent->FirstLink(kLinkLeftPartner);
        if (left != nullptr && left == parent->prev && left->DownCount() == 0) parent = left;
        // The first child stands under its parent: a box under a line centred on it, a line
        // under a box at the middle of the box below it.
        std::int32_t reference = n->x;
        if (n->kind == kNodeBox && n->Up()->kind == kNodeConnector) reference += n->width / 2;
        if (n->kind == kNodeConnector && parent->kind == kNodeBox) {
          reference -= Node_FirstBox(n, kLinkDown)->width / 2;
        }
        EXPECT_EQ(parent->x, reference) << what << ": under " << parent->individual;
      }
    }
  }
}

TEST_F(FoldPlaceTest, CrossingLinesStillGetEveryNodeItsGap) {
  // A1 A2 over B1 B2, with A2's only child B1 and A1's only child B2: each child would stand
  // under its parent, and the row orders ask the opposite, so no position keeps both.
  ChartPtr chart(new AllInOneChart(file_));
  chart->NewTree(0, 0, 0);
  ChartTree* tree = chart->NewTree(Named("A1"), 0, 1);
  auto box = [&](ChartRow* row, const char* name) {
    auto* n = new ChartElem(tree, std::int32_t(Named(name)), 0, kNodeBox);
    Row_Append(row, n);
    return n;
  };
  ChartElem* a2 = box(tree->rootRow, "A2");
  ChartRow* below = Row_InsertNeighbour(tree->rootRow, tree, kLinkDown);
  ChartElem* b1 = box(below, "B1");
  ChartElem* b2 = box(below, "B2");
  Node_Link(a2, kLinkDown, kLinkDataFamily, b1);
  Node_Link(tree, kLinkDown, kLinkDataFamily, b2);
  AioSettings settings;
  settings.optimizations = -1;
  AllInOneLayout layout(chart.get(), &boxes_, settings);
  layout.Layout();
  EXPECT_EQ(Dump(chart.get()), "A1 A2 / B1 B2");
  for (ChartElem* n : {static_cast<ChartElem*>(tree), a2, b1, b2}) EXPECT_GE(n->x, 0);
  EXPECT_GE(a2->x, tree->x + tree->width + kRowHorizontalGap);
  EXPECT_GE(b2->x, b1->x + b1->width + kRowHorizontalGap);
  EXPECT_LT(tree->y, b1->y);
}

// Boxes whose widths the test gives by individual.
class SizedBoxes : public FixedBoxes {
 public:
  SIZE Measure(const ChartElem& node, std::uint32_t duplicate) override {
    auto found = widths.find(std::uint32_t(node.individual));
    if (found == widths.end()) return FixedBoxes::Measure(node, duplicate);
    return SIZE{found->second, 300};
  }
  std::map<std::uint32_t, std::int32_t> widths;
};

TEST_F(FoldPlaceTest, ColumnsSideBySideKeepTheGapAfterTheirWidestBox) {
  // Two columns of three rows, each box the first child of the one above: the left column A1 A2
  // A3, the right one B1 B2 B3. Every row asks for the right column to start the gap after its
  // left box, and the widest left box decides, wherever it stands in the column.
  const std::vector<std::int32_t> cases[] = {{1500, 600, 700}, {600, 1500, 700}, {600, 700, 1500}};
  for (const std::vector<std::int32_t>& widths : cases) {
    ids_.clear();
    names_.clear();
    ChartPtr chart(new AllInOneChart(file_));
    chart->NewTree(0, 0, 0);
    SizedBoxes boxes;
    const std::string what = std::to_string(widths[0]) + " " + std::to_string(widths[1]) + " " +
                             std::to_string(widths[2]);
    const std::string tag = std::to_string(widths[0] + 2 * widths[1] + 3 * widths[2]);
    ChartTree* tree = chart->NewTree(Named("A1" + tag), 0, 1);
    std::vector<ChartElem*> left{tree};
    std::vector<ChartElem*> right;
    ChartRow* row = tree->rootRow;
    for (int r = 0; r < 3; ++r) {
      const std::string n = std::to_string(r + 1);
      if (r > 0) {
        row = Row_InsertNeighbour(row, tree, kLinkDown);
        auto* a = new ChartElem(tree, std::int32_t(Named("A" + n + tag)), 0, kNodeBox);
        Row_Append(row, a);
        Node_Link(left.back(), kLinkDown, kLinkDataFamily, a);
        left.push_back(a);
      }
      auto* b = new ChartElem(tree, std::int32_t(Named("B" + n + tag)), 0, kNodeBox);
      Row_Append(row, b);
      if (r > 0) Node_Link(right.back(), kLinkDown, kLinkDataFamily, b);
      right.push_back(b);
      boxes.widths[std::uint32_t(left.back()->individual)] = widths[std::size_t(r)];
    }
    AioSettings settings;
    settings.optimizations = -1;
    AllInOneLayout layout(chart.get(), &boxes, settings);
    layout.Layout();
    const std::int32_t widest = *std::max_element(widths.begin(), widths.end());
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(left[std::size_t(r)]->x, 0) << what;
      EXPECT_EQ(right[std::size_t(r)]->x, widest + kRowHorizontalGap) << what << ", row " << r;
    }
  }
}
}  // namespace

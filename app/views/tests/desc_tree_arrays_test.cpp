// The descendant tree's row arrays and helpers: growth four rows at a time with the rows kept,
// duplicate counts, book index references of the visible spouse boxes, the current row's first
// and last box, and stored moves applied to a row with their marks.
#include "app/views/boxes/desc_tree_arrays.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/views/boxes/box_positions.h"
#include "app/views/tests/support/chart_box_fixture.h"

namespace {

DescTreeNode Node(std::uint32_t record, std::int32_t left, std::int32_t top = 0,
                  std::int16_t kind = kDescTreeSpouseNode, std::uint16_t flags = 0) {
  DescTreeNode n;
  n.record = record;
  n.left = left;
  n.top = top;
  n.width = 100;
  n.height = 50;
  n.kind = kind;
  n.flags = flags;
  return n;
}

TEST(DescTreeArrays, RowsGrowFourAtATimeAndKeepWhatTheyHold) {
  DescTreeArrays tree;
  DescTree_InitArrays(&tree);
  EXPECT_EQ(tree.capacity, 4);
  EXPECT_EQ(tree.count, 0);
  tree.rows[2].nodes.push_back(Node(42, 7));
  IdSet_Add(&tree.rowSets[2][1], 99);
  DescTree_GrowArrays(&tree, 3);
  EXPECT_EQ(tree.capacity, 4) << "row 3 fits";
  DescTree_GrowArrays(&tree, 4);
  EXPECT_EQ(tree.capacity, 8);
  // The arrays hold rows 0..8 now: the new last row and its sets are usable.
  tree.rows[8].nodes.push_back(Node(5, 0));
  EXPECT_EQ(IdSet_Add(&tree.rowSets[8][0], 3), 1);
  ASSERT_EQ(tree.rows[2].nodes.size(), 1u);
  EXPECT_EQ(tree.rows[2].nodes[0].record, 42u);
  EXPECT_NE(IdSet_Find(&tree.rowSets[2][1], 99), 0u);
  // Made again, the arrays start over.
  DescTree_InitArrays(&tree);
  EXPECT_EQ(tree.capacity, 4);
  EXPECT_TRUE(tree.rows[2].nodes.empty());
  DescTree_FreeArrays(&tree);
  EXPECT_EQ(tree.rows, nullptr);
  DescTree_FreeArrays(&tree);  // freeing twice does nothing
}

TEST(DescTreeArrays, CountsTellRepeatedBoxesApart) {
  DescTreeRow row;
  for (std::uint32_t record : {7u, 8u, 7u, 9u, 7u}) row.nodes.push_back(Node(record, 0));
  const struct {
    std::uint32_t node, duplicates;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {4, 3}, {5, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(DescTree_CountDuplicates(row, c.node), c.duplicates) << "node " << c.node;
  }
  EXPECT_EQ(DescTree_CountRecord(row, 7), 3u);
  EXPECT_EQ(DescTree_CountRecord(row, 6), 0u);
}

TEST(DescTreeArrays, IndexReferencesNameEachVisibleSpouseOnceARow) {
  DescTreeArrays tree;
  DescTree_InitArrays(&tree);
  tree.count = 2;
  tree.rowBase = 10;
  tree.rows[1].nodes = {Node(1, 0), Node(2, 0, 0, 0), Node(1, 0),
                        Node(3, 0, 0, kDescTreeSpouseNode, kDescTreeNodeHidden)};
  tree.rows[2].nodes = {Node(1, 0), Node(4, 0)};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> refs;
  DescTree_CollectIndexRefs(
      &tree,
      [](std::uint32_t record, std::uint32_t row, void* data) {
        static_cast<decltype(refs)*>(data)->emplace_back(record, row);
      },
      &refs);
  // Not the child node (2), not the hidden one (3), not 1 twice in row 1; again in row 2.
  const decltype(refs) expected{{1, 11}, {1, 12}, {4, 12}};
  EXPECT_EQ(refs, expected);
  DescTree_FreeArrays(&tree);
}

TEST(DescTreeArrays, SelectRowGivesTheFirstOrLastBoxOfTheCurrentRow) {
  DescTreeArrays tree;
  DescTree_InitArrays(&tree);
  RECT r{};
  EXPECT_EQ(DescTree_SelectRow(&tree, 0, &r), 0) << "no current row";
  tree.count = 1;
  tree.current = 1;
  tree.rows[1].nodes = {Node(1, 0), Node(2, 300, 40), Node(3, 600, 80)};
  tree.rows[1].start = 1;
  ASSERT_EQ(DescTree_SelectRow(&tree, 0, &r), 1);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 90);
  ASSERT_EQ(DescTree_SelectRow(&tree, 1, &r), 1);
  EXPECT_EQ(r.left, 600);
  EXPECT_EQ(DescTree_SelectRow(&tree, 2, &r), 0);
  DescTree_FreeArrays(&tree);
}

class DescTreePositionsTest : public ChartItemsTest {
 protected:
  void SetUp() override {
    ChartItemsTest::SetUp();
    UseBareSettings();
  }
  void TearDown() override {
    BoxPos_FreeCopy(&view_.positions);
    ChartItemsTest::TearDown();
  }
  void Move(std::uint32_t record, std::uint32_t duplicate, std::int32_t dx, std::int32_t dy,
            bool subtree = false) {
    ASSERT_TRUE(BoxPos_Add(&view_, view_.styleSet, record, duplicate, 1,
                           subtree ? kBoxPosModeSecond : kBoxPosModeFirst, dx, dy, 0));
  }
  // Two generations: a couple (nodes 0, 1) whose family is nodes 2..4, and a repeated box of
  // record 20 (nodes 3 and 5).
  static DescTreeRow Row() {
    DescTreeRow row;
    row.nodes = {Node(10, 0),        Node(11, 200),      Node(20, 0, 400),
                 Node(21, 200, 400), Node(22, 400, 400), Node(20, 800, 0)};
    row.nodes[1].hasFamily = true;
    row.nodes[1].familyFirst = 2;
    row.nodes[1].familyLast = 4;
    row.nodes[1].span = 2;
    return row;
  }
};

TEST_F(DescTreePositionsTest, MovesMarkTheirNodesAndCarryTheSubtree) {
  Move(22, 1, 30, 40);
  Move(20, 2, -5, 0);  // the second box of record 20
  Move(11, 1, 7, 0, true);
  DescTreeRow row = Row();
  row.nodes[0].flags = kDescTreeNodeMoved;  // an entry that has since gone
  auto told_apart = [](std::uint32_t record, void*) { return record == 20; };
  ASSERT_TRUE(DescTree_ApplyBoxPositions(&view_, &row, nullptr, told_apart, nullptr));
  // Node 1's subtree offset carries nodes 0..2 (half its span either side), then its family
  // 2..4 widened by half its span, 1..5, each node once. Own offsets come on top.
  const std::int32_t expected_left[] = {0 + 7, 200 + 7, 0 + 7, 200 + 7, 400 + 7 + 30, 800 + 7 - 5};
  const bool marked[] = {false, true, false, false, true, true};
  for (std::size_t i = 0; i < row.nodes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row.nodes[i].left, expected_left[i]);
    EXPECT_EQ((row.nodes[i].flags & kDescTreeNodeMoved) != 0, marked[i]);
  }
  EXPECT_EQ(row.nodes[4].top, 440);
  EXPECT_EQ(row.bounds.right, 807 - 5 + 100);
  EXPECT_EQ(row.bounds.bottom, 490);
}

TEST_F(DescTreePositionsTest, AListTheCheckRefusesOrAnotherListKindChangesNothing) {
  Move(22, 1, 30, 40);
  DescTreeRow row = Row();
  EXPECT_FALSE(DescTree_ApplyBoxPositions(
      &view_, &row, [](ViewState*, const DescTreeRow&, void*) { return false; }, nullptr, nullptr));
  EXPECT_EQ(row.nodes[4].left, 400);
  row.layoutFlags = kDescTreeRowSecondList;
  EXPECT_FALSE(DescTree_ApplyBoxPositions(&view_, &row, nullptr, nullptr, nullptr));
  EXPECT_EQ(row.nodes[4].left, 400);
}

}  // namespace

// The size gate, the duplicate numbers and the link primitives of engine A's charts.
#include <gtest/gtest.h>
#include <malloc.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/charts/graph/fan_chart.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/tests/support/drawing_support.h"

namespace {

// A chart with trees of its own making, for the primitives.
class TestChart final : public FanChartBase {
 public:
  TestChart() : FanChartBase(nullptr) {}
  ChartTree* NewTree(std::uint32_t individual, std::uint32_t family, std::uint32_t index) override {
    auto* tree = new ChartTree(this, std::int32_t(individual), std::int32_t(family), index);
    PutTree(index, tree);
    tree->rootRow = new ChartRow;
    tree->rowCount = 1;
    Row_Append(tree->rootRow, tree);
    return tree;
  }
  FanChartLayout* MakeLayout() override { return nullptr; }
  void Counting() { BeginCounting(); }
};

class GateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      asked_.push_back(text);
      return answer_;
    });
  }
  void TearDown() override { set_message_box_answerer(nullptr); }
  std::vector<std::string> asked_;
  int answer_ = IDCANCEL;
};

TEST_F(GateTest, AsksOnceAndRemembersTheAnswer) {
  struct Step {
    std::uint32_t count;
    int which;
    bool go_on;
    int status;
    std::size_t asked;  // questions and messages so far
  };
  struct Case {
    const char* name;
    bool counting;
    int answer;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"cancel stops",
       false,
       IDCANCEL,
       {{10000, kGateBoxes, true, kChartNormal, 0},
        {10001, kGateBoxes, false, kChartDeclined, 1},
        {10002, kGateBoxes, false, kChartDeclined, 1},
        {5, kGateBoxes, true, kChartDeclined, 1}}},
      {"ok lets it grow to the hard limit",
       false,
       IDOK,
       {{10001, kGateBoxes, true, kChartAccepted, 1},
        {99999, kGateBoxes, true, kChartAccepted, 1},
        {150000, kGateNodes, true, kChartAccepted, 1},
        {100000, kGateBoxes, false, kChartHardLimit, 2},
        {100001, kGateBoxes, false, kChartHardLimit, 2}}},
      {"nodes ask at their own limit",
       false,
       IDCANCEL,
       {{100000, kGateNodes, true, kChartNormal, 0},
        {100001, kGateNodes, false, kChartDeclined, 1}}},
      {"counting never asks nor stops",
       true,
       IDCANCEL,
       {{10001, kGateBoxes, true, kChartAccepted, 0},
        {100000, kGateBoxes, true, kChartAccepted, 0},
        {2000000, kGateNodes, true, kChartAccepted, 0}}},
  };
  for (const Case& c : cases) {
    asked_.clear();
    answer_ = c.answer;
    TestChart chart;
    if (c.counting) chart.Counting();
    for (const Step& s : c.steps) {
      EXPECT_EQ(chart.CheckSize(s.count, s.which), s.go_on) << c.name << " " << s.count;
      EXPECT_EQ(chart.Status(), s.status) << c.name << " " << s.count;
      EXPECT_EQ(asked_.size(), s.asked) << c.name << " " << s.count;
    }
  }
}

TEST(ChartWindow, GenerationsInsideTheLimits) {
  TestChart chart;
  EXPECT_TRUE(chart.OutsideWindow(0)) << "both limits 0";
  chart.ancestorLimit = 4;
  chart.descendantLimit = -4;
  for (int g = -6; g <= 6; ++g) EXPECT_EQ(chart.OutsideWindow(g), g <= -4 || g >= 4) << g;
  chart.Counting();
  EXPECT_FALSE(chart.OutsideWindow(1000));
}

TEST(DupNumbers, OneNumberPerIndividualInOrder) {
  TestChart chart;
  std::map<std::uint32_t, std::uint32_t> model;
  std::mt19937 random(3);
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t id = 1 + random() % 700;
    chart.MarkDuplicate(id);
    if (!model.count(id)) model[id] = std::uint32_t(model.size() + 1);
  }
  for (std::uint32_t id = 1; id <= 701; ++id) {
    EXPECT_EQ(chart.DuplicateNumber(id), model.count(id) ? model[id] : 0u) << id;
  }
}

// The counterpart of every link names the link back, through every primitive that changes links.
void ExpectCounterparts(const std::vector<ChartElem*>& nodes) {
  for (const ChartElem* n : nodes) {
    for (int d = 0; d < kLinkDirections; ++d) {
      for (std::uint32_t k = 0; k < n->Count(d); ++k) {
        const ChartLink& link = n->Link(d, k);
        const ChartLink& back = link.target->Link(Link_Reverse(d), link.counterpart);
        EXPECT_EQ(back.target, n);
        EXPECT_EQ(back.counterpart, k);
      }
    }
  }
}

TEST(ChartLinks, PrimitivesKeepBothEndsInStep) {
  TestChart chart;
  ChartTree* tree = chart.NewTree(1, 0, 0);
  ChartRow* top = tree->rootRow;
  ChartRow* middle = Row_InsertNeighbour(top, tree, kLinkDown);
  ChartRow* bottom = Row_InsertNeighbour(middle, tree, kLinkDown);
  auto* a = new ChartElem(tree, 2, 0, kNodeBox);
  auto* b = new ChartElem(tree, 3, 0, kNodeBox);
  auto* c = new ChartElem(tree, 4, 0, kNodeBox);
  Row_Append(top, a);
  Row_Append(bottom, b);
  Row_Append(bottom, c);
  Node_Link(a, kLinkDown, 0, b);
  Node_Link(a, kLinkDown, 0, c);
  Node_Link(tree, kLinkRightSpouse, kLinkDataSpouse, a);
  ExpectCounterparts({tree, a, b, c});
  // A connector between a and c.
  ChartElem* connector = Node_AddConnector(c, tree, kLinkUp);
  ASSERT_NE(connector, nullptr);
  Row_Append(middle, connector);
  EXPECT_EQ(c->Up(), connector);
  EXPECT_EQ(a->DownAt(1), connector);
  EXPECT_EQ(Node_FirstBox(connector, kLinkDown), c);
  EXPECT_EQ(Node_AddConnector(a, tree, kLinkUp), nullptr) << "no link to cut";
  ExpectCounterparts({tree, a, b, c, connector});
  Node_SwapLinkSlots(a, kLinkDown, b, connector);
  EXPECT_EQ(a->DownAt(0), connector);
  EXPECT_EQ(a->DownAt(1), b);
  ExpectCounterparts({tree, a, b, c, connector});
  // c takes the connector's place: the middle row keeps c alone and the bottom row b.
  Node_Collapse(c, tree, kLinkUp);
  EXPECT_EQ(c->row, middle);
  EXPECT_EQ(middle->count, 1u);
  EXPECT_EQ(c->Up(), a);
  EXPECT_EQ(tree->rowCount, 3u);
  ExpectCounterparts({tree, a, b, c});
  // b rises into a row of its own connector, and the row it leaves empty goes.
  ChartRow* extra = Row_InsertNeighbour(middle, tree, kLinkDown);
  Row_Append(extra, Node_AddConnector(b, tree, kLinkUp));
  EXPECT_EQ(tree->rowCount, 4u);
  Node_Collapse(b, tree, kLinkUp);
  EXPECT_EQ(b->row, extra);
  EXPECT_EQ(tree->rowCount, 3u);
  EXPECT_EQ(ChartTree_LastRow(tree), extra);
  EXPECT_TRUE(Node_SameParents(b, c));
  ExpectCounterparts({tree, a, b, c});
}

// The build's row of connectors above a busy row, and the fold's taking them out again: each node
// with a link up gets one in order, the others none; skipped and deleted, each node is joined to
// its former target again. A connector whose links live apart is freed with them (the leak check
// sees it), one at a time or many together.
TEST(ChartLinks, ARowOfConnectorsIsMadeAndTakenOutAgain) {
  TestChart chart;
  ChartTree* tree = chart.NewTree(1, 0, 0);
  ChartRow* top = tree->rootRow;
  ChartRow* bottom = Row_InsertNeighbour(top, tree, kLinkDown);
  auto* parent = new ChartElem(tree, 2, 0, kNodeBox);
  Row_Append(top, parent);
  std::vector<ChartElem*> below;
  for (std::int32_t i = 0; i < 5; ++i) {
    below.push_back(new ChartElem(tree, 10 + i, 0, kNodeBox));
    Row_Append(bottom, below.back());
    // The third has no parent in the chart.
    if (i != 2) Node_Link(parent, kLinkDown, 0, below.back());
  }
  const std::uint32_t nodes = tree->nodeCount;
  const std::uint32_t total = chart.TotalNodes();
  ChartRow* middle = Row_InsertNeighbour(bottom, tree, kLinkUp);
  // Through the second node, then the rest one by one.
  Row_AppendUpConnectors(middle, bottom->first, below[1], tree);
  EXPECT_EQ(middle->count, 2u);
  for (std::size_t i = 2; i < below.size(); ++i) {
    EXPECT_EQ(Row_AppendUpConnector(middle, below[i], tree) == nullptr, i == 2) << i;
  }
  ASSERT_EQ(middle->count, 4u);
  EXPECT_EQ(middle->boxes, 0u);
  EXPECT_EQ(tree->nodeCount, nodes + 4);
  EXPECT_EQ(chart.TotalNodes(), total + 4);
  std::vector<ChartElem*> all{tree, parent};
  std::size_t k = 0;
  ChartElem* before = nullptr;
  for (ChartElem* c = middle->first; c != nullptr; before = c, c = c->next, ++k) {
    const ChartElem* child = below[k < 2 ? k : k + 1];
    EXPECT_EQ(c->kind, kNodeConnector);
    EXPECT_EQ(c->row, middle);
    EXPECT_EQ(c->prev, before);
    EXPECT_EQ(c->Up(), parent);
    EXPECT_EQ(c->FirstDown(), child);
    EXPECT_EQ(child->Up(), c);
    EXPECT_EQ(c->LineBox(), child);
    all.push_back(c);
  }
  EXPECT_EQ(middle->last, before);
  for (ChartElem* n : below) all.push_back(n);
  ExpectCounterparts(all);
  // One line gains side links (to itself, so that nothing else points at it when it goes): its
  // links live apart and are freed with it.
  Node_Link(middle->last, kLinkSame, kLinkDataSame, middle->last);
  EXPECT_EQ(Node_SkipConnector(parent, kLinkUp), nullptr) << "nothing up";
  // The first goes on its own, the rest (the one with side links among them) together.
  std::vector<ChartElem*> skipped;
  for (ChartElem* n : below) {
    ChartElem* connector = Node_SkipConnector(n, kLinkUp);
    EXPECT_EQ(connector != nullptr, n != below[2]) << n->individual;
    if (connector == nullptr) continue;
    EXPECT_EQ(n->Up(), parent);
    if (n == below[0]) {
      Node_DeleteConnector(connector, tree);
    } else {
      skipped.push_back(connector);
    }
  }
  ASSERT_EQ(skipped.size(), 3u);
  Node_DeleteConnectors(skipped.data(), skipped.size(), tree);
  Node_DeleteConnectors(nullptr, 0, tree);
  EXPECT_EQ(Node_SkipConnector(below[0], kLinkUp), nullptr) << "a box above is kept";
  // The fold drops the row's list of freed connectors.
  middle->first = middle->last = nullptr;
  middle->count = 0;
  Row_Unlink(middle, tree);
  EXPECT_EQ(tree->nodeCount, nodes);
  EXPECT_EQ(chart.TotalNodes(), total);
  ExpectCounterparts({tree, parent, below[0], below[1], below[2], below[3], below[4]});
}

// A line's node keeps the box at its foot in the room of the partner, spouse and same-person
// links: one that gains such links gives the box up and finds it by walking the line.
TEST(ChartLinks, ALineThatGainsSideLinksStillFindsItsBox) {
  TestChart chart;
  ChartTree* tree = chart.NewTree(1, 0, 0);
  ChartRow* middle = Row_InsertNeighbour(tree->rootRow, tree, kLinkDown);
  ChartRow* bottom = Row_InsertNeighbour(middle, tree, kLinkDown);
  auto* child = new ChartElem(tree, 2, 0, kNodeBox);
  auto* other = new ChartElem(tree, 3, 0, kNodeBox);
  Row_Append(bottom, child);
  Row_Append(bottom, other);
  Node_Link(tree, kLinkDown, 0, child);
  ChartElem* line = Node_AddConnector(child, tree, kLinkUp);
  ASSERT_NE(line, nullptr);
  Row_Append(middle, line);
  EXPECT_EQ(line->LineBox(), child);
  ChartElem* upper = Node_AddConnector(line, tree, kLinkUp);
  Row_Append(tree->rootRow, upper);
  EXPECT_EQ(upper->LineBox(), child) << "learnt from the node it was put above";
  for (int d = kLinkLeftPartner; d < kLinkDirections; ++d) EXPECT_EQ(line->Count(d), 0u);
  Node_Link(line, kLinkSame, kLinkDataSame, other);
  Node_Link(line, kLinkRightSpouse, kLinkDataSpouse, other);
  EXPECT_EQ(line->LineBox(), nullptr);
  line->SetLineBox(other);
  EXPECT_EQ(line->LineBox(), nullptr) << "the side links keep their room";
  EXPECT_EQ(line->SameCount(), 1u);
  EXPECT_EQ(line->RightSpouseCount(), 1u);
  EXPECT_EQ(line->LeftPartnerCount(), 0u);
  EXPECT_EQ(line->FirstSame(), other);
  EXPECT_EQ(Node_FirstBox(upper, kLinkDown), child);
  EXPECT_EQ(Node_FirstBox(line, kLinkDown), child);
  ExpectCounterparts({tree, child, other, line, upper});
}

TEST(ChartLinks, GroupEndFollowsTheSpouses) {
  TestChart chart;
  ChartTree* tree = chart.NewTree(1, 0, 0);
  auto* s1 = new ChartElem(tree, 2, 0, kNodeBox);
  auto* s2 = new ChartElem(tree, 3, 0, kNodeBox);
  auto* s2s = new ChartElem(tree, 4, 0, kNodeBox);
  for (ChartElem* n : {s1, s2, s2s}) Row_Append(tree->rootRow, n);
  EXPECT_EQ(tree->GroupEnd(), tree);
  Node_Link(tree, kLinkRightSpouse, 1, s1);
  Node_Link(tree, kLinkRightSpouse, 1, s2);
  EXPECT_EQ(tree->GroupEnd(), s2);
  Node_Link(s2, kLinkRightSpouse, 1, s2s);
  EXPECT_EQ(tree->GroupEnd(), s2s) << "the last spouse's own group";
}

// Nodes share slabs of memory: deleting one chart leaves another's nodes whole (under the
// address sanitizer a node given back is poisoned, so a node of the living chart in a slab given
// back would be caught), a node made afterwards takes memory no living node holds, the memory
// goes back to the heap with the last node, and a node counts for the allocation-failure seam.
TEST(ChartNodes, ChartsShareTheNodesMemoryWithoutTouchingEachOthersNodes) {
  auto heap = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const std::size_t before = heap();
  constexpr int kNodes = 3000;  // several slabs
  auto fill = [](TestChart* chart, std::int32_t first, std::uint32_t index) {
    ChartTree* tree = chart->NewTree(std::uint32_t(first), 0, index);
    for (int i = 1; i <= kNodes; ++i) {
      Row_Append(tree->rootRow, new ChartElem(tree, first + i, first, kNodeBox));
    }
    return tree;
  };
  auto gone = std::make_unique<TestChart>();
  auto kept = std::make_unique<TestChart>();
  // Interleaved, so the two charts' nodes share slabs.
  fill(gone.get(), 10000, 1);
  ChartTree* b = fill(kept.get(), 50000, 1);
  fill(gone.get(), 20000, 2);
  gone.reset();
  std::set<const ChartElem*> living;
  std::int32_t expected = 50000;
  for (ChartElem* n = b->rootRow->first; n != nullptr; n = n->next, ++expected) {
    ASSERT_EQ(n->individual, expected);
    EXPECT_EQ(n->family, expected == 50000 ? 0 : 50000);
    n->x = expected;  // written too: the sanitizer checks writes
    living.insert(n);
  }
  EXPECT_EQ(living.size(), std::size_t(kNodes + 1));
  ChartTree* c = fill(kept.get(), 90000, 2);
  for (ChartElem* n = c->rootRow->first->next; n != nullptr; n = n->next) {
    EXPECT_EQ(living.count(n), 0u) << "a new node in a living node's memory";
  }
  for (ChartElem* n = b->rootRow->first->next; n != nullptr; n = n->next) {
    ASSERT_EQ(n->x, n->individual) << "a new node wrote into a living one";
  }
  // The seam's failure falls on a node even when its slab has room.
  Chart_FailAllocation(1);
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { Row_Append(c->rootRow, new ChartElem(c, 1, 0, kNodeBox)); });
  ErrorClear();
  Chart_FailAllocation(0);
  EXPECT_EQ(code, ErrorCode(406));
  kept.reset();
  // What the nodes took is back with the heap (the sets' and counters' small blocks aside); the
  // test's own set of nodes, as large as all of them, goes first.
  living.clear();
  EXPECT_LT(heap(), before + 64 * 1024);
}

}  // namespace

namespace {

// Links of every direction on one node, many of some, added in turns: each keeps its place while
// the others grow (a lone link up or down stays in the node, more move to an array).
TEST(ChartLinks, ManyLinksOfEveryDirectionKeepTheirOrder) {
  TestChart chart;
  ChartTree* tree = chart.NewTree(1, 0, 0);
  auto* hub = new ChartElem(tree, 2, 0, kNodeBox);
  Row_Append(tree->rootRow, hub);
  std::vector<ChartElem*> all{tree, hub};
  std::vector<std::vector<ChartElem*>> expected(kLinkDirections);
  const std::uint32_t counts[kLinkDirections] = {1, 9, 2, 5, 17};
  for (std::uint32_t turn = 0; turn < 17; ++turn) {
    for (int d = 0; d < kLinkDirections; ++d) {
      if (turn >= counts[d]) continue;
      auto* other = new ChartElem(tree, std::int32_t(100 * d + turn + 10), 0, kNodeBox);
      Row_Append(tree->rootRow, other);
      Node_Link(hub, d, std::int32_t(turn), other);
      expected[d].push_back(other);
      all.push_back(other);
    }
  }
  for (int d = 0; d < kLinkDirections; ++d) {
    ASSERT_EQ(hub->Count(d), counts[d]) << d;
    for (std::uint32_t k = 0; k < counts[d]; ++k) {
      EXPECT_EQ(hub->LinkAt(k, d), expected[d][k]) << d << " " << k;
      EXPECT_EQ(hub->Link(d, k).data, std::int32_t(k));
    }
    EXPECT_EQ(hub->LinkAt(counts[d], d), nullptr);
  }
  ExpectCounterparts(all);
}

// A chart of a large file takes its nodes from slabs mapped outside the heap; when it goes they
// are kept, and the next chart of that size takes them again instead of new ones.
TEST(ChartNodes, ALargeChartsSlabsServeTheNextChart) {
  constexpr int kNodes = 60000;
  // The first chart's nodes are linked, so that memory taken again shows its old links.
  auto fill = [](TestChart* chart, bool linked) {
    ChartTree* tree = chart->NewTree(1, 0, 1);
    for (int i = 1; i <= kNodes; ++i) {
      auto* n = new ChartElem(tree, i, 0, kNodeConnector);
      n->x = i;
      if (linked) Node_Link(tree->rootRow->last, kLinkSame, kLinkDataSame, n);
      Row_Append(tree->rootRow, n);
    }
    return tree;
  };
  EXPECT_EQ(ChartNodes_MappedBytes(), 0u);
  auto first = std::make_unique<TestChart>();
  fill(first.get(), true);
  const std::size_t mapped = ChartNodes_MappedBytes();
  EXPECT_GT(mapped, std::size_t(kNodes) * sizeof(ChartElem) / 2) << "most nodes outside the heap";
  first.reset();
  EXPECT_EQ(ChartNodes_MappedBytes(), 0u) << "nothing counted once the chart is gone";
  auto second = std::make_unique<TestChart>();
  ChartTree* tree = fill(second.get(), false);
  EXPECT_EQ(ChartNodes_MappedBytes(), mapped);
  std::int32_t expected = 1;
  for (ChartElem* n = tree->rootRow->first->next; n != nullptr; n = n->next, ++expected) {
    ASSERT_EQ(n->individual, expected);
    ASSERT_EQ(n->x, expected);
    ASSERT_EQ(n->Count(kLinkUp) + n->Count(kLinkSame), 0u) << "a reused node starts clean";
  }
  EXPECT_EQ(expected, kNodes + 1);
}

}  // namespace

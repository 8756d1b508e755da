// The search's structures against standard containers, the end and settings rules, and the
// shared steps on small graphs of boxes made here.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/ind_record.h"
#include "app/store/style_keys.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"
#include "app/trees/relpath/fib_heap.h"
#include "app/trees/relpath/relpath.h"
#include "app/trees/relpath/vertex_map.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

// A box of a made-up chart: its number and the individual it shows.
class TestNode : public PathNode {
 public:
  TestNode(std::int32_t box, std::uint32_t individual, std::vector<int>* marks)
      : box_(box), individual_(individual), marks_(marks) {}
  bool SameBox(const PathNode& other) const override {
    return box_ == static_cast<const TestNode&>(other).box_;
  }
  void Coordinates(std::int32_t* a, std::int32_t* b, std::int32_t* c) const override {
    *a = box_;
    *b = 0;
    *c = 0;
  }
  std::uint32_t Individual() const override { return individual_; }
  void SetMark(bool flag) override {
    if (flag) marks_->push_back(box_);
  }

 private:
  std::int32_t box_;
  std::uint32_t individual_;
  std::vector<int>* marks_;
};

PathVertex* FakeVertex(std::uintptr_t id) { return reinterpret_cast<PathVertex*>(id); }
std::uintptr_t IdOf(const FibNode* n) { return reinterpret_cast<std::uintptr_t>(n->vertex); }

struct HeapCase {
  unsigned seed;
  int operations;
  int key_range;  // small ranges make many equal keys
};

TEST(FibHeapModel, AgreesWithAnOrderedMultisetOverRandomOperations) {
  for (const HeapCase c : {HeapCase{1, 2000, 5}, HeapCase{2, 5000, 1000}, HeapCase{3, 3000, 2},
                           HeapCase{4, 20000, 50}}) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " range " << c.key_range);
    std::mt19937 rng(c.seed);
    FibHeap heap;
    std::multiset<double> keys;
    std::map<std::uintptr_t, FibNode*> live;
    std::uintptr_t next_id = 1;
    for (int op = 0; op < c.operations; ++op) {
      const int what = static_cast<int>(rng() % 10);
      if (what < 4 || live.empty()) {
        const double key = static_cast<double>(rng() % c.key_range);
        live[next_id] = heap.Insert(FakeVertex(next_id), key);
        keys.insert(key);
        ++next_id;
      } else if (what < 7) {
        // A decrease to a smaller or equal key, or a larger one that is ignored.
        auto it = live.begin();
        std::advance(it, rng() % live.size());
        FibNode* n = it->second;
        const double old_key = n->key;
        const double key = old_key - static_cast<double>(rng() % 4) + (rng() % 5 == 0 ? 7 : 0);
        heap.DecreaseKey(n, key);
        if (key <= old_key) {
          keys.erase(keys.find(old_key));
          keys.insert(key);
        }
        ASSERT_EQ(n->key, key <= old_key ? key : old_key);
      } else {
        FibNode* n = heap.ExtractMin();
        ASSERT_NE(n, nullptr);
        ASSERT_EQ(n->key, *keys.begin()) << "at operation " << op;
        ASSERT_EQ(live.count(IdOf(n)), 1u);
        keys.erase(keys.begin());
        live.erase(IdOf(n));
      }
      ASSERT_EQ(heap.Count(), keys.size());
    }
    // Drained in order.
    while (!keys.empty()) {
      FibNode* n = heap.ExtractMin();
      ASSERT_EQ(n->key, *keys.begin());
      keys.erase(keys.begin());
    }
    EXPECT_TRUE(heap.Empty());
    EXPECT_EQ(heap.ExtractMin(), nullptr);
  }
}

TEST(FibHeapModel, EqualKeysComeOutInTheOrderTheRootsKeep) {
  // Inserted one after another right of the minimum, equal keys are extracted first-in first;
  // a strictly smaller key inserted later becomes the minimum at once.
  FibHeap heap;
  for (std::uintptr_t id = 1; id <= 3; ++id) heap.Insert(FakeVertex(id), 5);
  heap.Insert(FakeVertex(4), 1);
  EXPECT_EQ(IdOf(heap.ExtractMin()), 4u);
  EXPECT_EQ(heap.ExtractMin()->key, 5);
  EXPECT_EQ(heap.Count(), 2u);
}

// ---- VertexMap ----

struct Boxes {
  std::vector<int> marks;
  std::vector<std::unique_ptr<PathVertex>> vertices;
  PathVertex* Make(int box, std::uint32_t individual = 0) {
    vertices.push_back(std::make_unique<PathVertex>(new TestNode(box, individual, &marks)));
    return vertices.back().get();
  }
};

TEST(VertexMapTest, GrowsAtThreeQuartersAndKeepsEveryEntry) {
  Boxes boxes;
  VertexMap map;
  EXPECT_EQ(map.BucketCount(), 101u);
  struct Step {
    int entries;
    std::uint32_t buckets;
  };
  int made = 0;
  for (const Step s :
       {Step{75, 101}, Step{76, 203}, Step{152, 203}, Step{153, 407}, Step{1000, 1631}}) {
    while (made < s.entries) {
      PathVertex* v = boxes.Make(made * 7);
      map.Put(v, v);
      ++made;
    }
    EXPECT_EQ(map.BucketCount(), s.buckets) << s.entries << " entries";
    EXPECT_EQ(map.Count(), static_cast<std::uint32_t>(s.entries));
  }
  for (const auto& v : boxes.vertices) ASSERT_EQ(map.Get(v.get()), v.get());
}

TEST(VertexMapTest, AVertexOfTheSameBoxFindsAndReplacesTheEntry) {
  Boxes boxes;
  VertexMap map;
  PathVertex* a = boxes.Make(10);
  PathVertex* twin = boxes.Make(10);
  PathVertex* other = boxes.Make(11);
  int one = 1;
  int two = 2;
  map.Put(a, &one);
  EXPECT_EQ(map.Get(twin), &one);
  EXPECT_EQ(map.Get(other), nullptr);
  map.Put(twin, &two);
  EXPECT_EQ(map.Count(), 1u);
  EXPECT_EQ(map.Get(a), &two);
}

// ---- Ends and chains on made-up graphs ----

// A graph of boxes 0 ... n-1 showing the given individuals, linked by (kind, a, b): kind 'p'
// a is b's parent, 's' spouses, 'o' other appearances.
struct Link {
  char kind;
  int a;
  int b;
};
struct Made {
  std::vector<int> marks;
  PathGraph graph;
  std::vector<PathNode*> nodes;
};
void Build(Made* m, const std::vector<std::uint32_t>& shown, const std::vector<Link>& links) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    auto* n = new TestNode(static_cast<int>(i), shown[i], &m->marks);
    m->nodes.push_back(n);
    m->graph.Add(n);
  }
  for (const Link& l : links) {
    PathNode* a = m->nodes[l.a];
    PathNode* b = m->nodes[l.b];
    if (l.kind == 'p') PathNode_LinkParent(a, b);
    if (l.kind == 's') PathNode_LinkSpouses(a, b);
    if (l.kind == 'o') PathNode_LinkOthers(a, b);
  }
}

TEST(RelPathEnds, FollowTheScanUntilBothAreSeen) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> shown;
    std::uint32_t first, second;
    int start, end;  // box numbers, -1 for none found
  };
  const Case cases[] = {
      {"plain", {7, 8, 9}, 7, 9, 0, 2},
      {"a later first replaces an earlier one", {7, 7, 9}, 7, 9, 1, 2},
      {"once both are seen the scan stops", {7, 9, 7, 9}, 7, 9, 0, 1},
      {"the same individual twice finds no end", {7, 7}, 7, 7, -1, -1},
      {"boxes of nobody never match", {0, 0, 7}, 0, 7, -1, -1},
      {"one missing", {7, 8}, 7, 9, -1, -1},
  };
  for (const Case& c : cases) {
    Made m;
    Build(&m, c.shown, {});
    PathVertex* start = nullptr;
    PathVertex* end = nullptr;
    const bool found = RelPath_FindEnds(m.graph, c.first, c.second, &start, &end);
    EXPECT_EQ(found, c.start >= 0) << c.what;
    if (!found) continue;
    EXPECT_EQ(start, m.graph.At(c.start)) << c.what;
    EXPECT_EQ(end, m.graph.At(c.end)) << c.what;
  }
}

TEST(RelPathChain, MarksOneShortestChainOverEveryKindOfLink) {
  // 0 and 1 spouses, parents of 2; 2 continues as 3 on another chart, whose parent is 4; a
  // longer way round from 0 to 4 runs through 5, 6, 7 and 9. 8 stands alone.
  Made m;
  Build(&m, {1, 2, 3, 0, 5, 6, 7, 8, 9, 10},
        {{'s', 0, 1},
         {'p', 1, 2},
         {'o', 2, 3},
         {'p', 4, 3},
         {'p', 5, 0},
         {'p', 6, 5},
         {'p', 7, 6},
         {'p', 9, 7},
         {'s', 9, 4}});
  EXPECT_TRUE(RelPath_MarkChain(m.graph, 1, 5));
  EXPECT_EQ(m.marks, (std::vector<int>{0, 1, 2, 3, 4}));
  m.marks.clear();
  // Parent and child: two boxes.
  EXPECT_TRUE(RelPath_MarkChain(m.graph, 6, 1));
  EXPECT_EQ(m.marks, (std::vector<int>{5, 0}));
  m.marks.clear();
  // No chain to the lone box: nothing marked.
  EXPECT_FALSE(RelPath_MarkChain(m.graph, 1, 9));
  EXPECT_TRUE(m.marks.empty());
}

TEST(RelPathChain, LinksThatLoopStillGiveTheShortestChain) {
  // A cycle 0-1-2-3-0 with a box linked to itself and twice to its neighbour.
  Made m;
  Build(
      &m, {1, 2, 3, 4},
      {{'p', 0, 1}, {'p', 1, 2}, {'p', 2, 3}, {'p', 3, 0}, {'s', 2, 2}, {'o', 1, 2}, {'o', 1, 2}});
  EXPECT_TRUE(RelPath_MarkChain(m.graph, 1, 4));
  EXPECT_EQ(m.marks, (std::vector<int>{0, 3}));
}

TEST(RelPathChain, AShortageRaises406AndMarksNothing) {
  // Each allocation of the search fails in turn (the chain, the heap, the maps and their growth);
  // the last run passes. The sanitizer's leak check sees anything a failure left behind.
  bool passed = false;
  for (int n = 1; n < 2000 && !passed; ++n) {
    Made m;
    std::vector<std::uint32_t> shown;
    std::vector<Link> links;
    for (int i = 0; i < 150; ++i) {
      shown.push_back(static_cast<std::uint32_t>(i + 1));
      if (i > 0) links.push_back({'p', i - 1, i});
    }
    Build(&m, shown, links);
    RelPath_FailAllocation(n);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { passed = RelPath_MarkChain(m.graph, 1, 150); });
    ErrorClear();
    RelPath_FailAllocation(0);
    memory_fail_next(0);
    if (code != 0) {
      EXPECT_EQ(code, 406);
      EXPECT_TRUE(m.marks.empty()) << "failure " << n;
    } else {
      EXPECT_TRUE(passed);
      EXPECT_EQ(m.marks.size(), 150u);
    }
  }
  EXPECT_TRUE(passed);
}

// ---- Settings ----

class RelPathSettings : public PedigreeTest {};

TEST_F(RelPathSettings, OnlyLiveDistinctIndividualsWithTheHighlightOnAreRead) {
  const std::uint32_t a = Person();
  const std::uint32_t b = Person();
  const std::uint32_t gone = Person();
  Ind_Delete(file_, gone);
  const StyleSet set = Style_NewSet(file_, 0);
  struct Case {
    const char* what;
    std::uint32_t on, first, second;
    bool read;
  };
  const Case cases[] = {
      {"on", 1, a, b, true},
      {"any non-zero value is on", 0xFFFFFFFFu, a, b, true},
      {"off", 0, a, b, false},
      {"first 0", 1, 0, b, false},
      {"second 0", 1, a, 0, false},
      {"deleted", 1, a, gone, false},
      {"beyond the file", 1, Ind_Limit(file_) + 5, b, false},
  };
  for (const Case& c : cases) {
    Style_SetValue(file_, set, 0, 0, kStyleKeyHighlight, c.on, 0);
    Style_SetValue(file_, set, 0, 0, kStyleKeyHighlightFirst, c.first, 0);
    Style_SetValue(file_, set, 0, 0, kStyleKeyHighlightSecond, c.second, 0);
    std::uint32_t first = 99;
    std::uint32_t second = 99;
    EXPECT_EQ(RelPath_ReadSettings(file_, set, &first, &second), c.read) << c.what;
    if (c.read) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(second, c.second);
    }
  }
}

}  // namespace

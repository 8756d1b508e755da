// The layout passes: rules that hold over random families with and without compaction, the limit
// of pass 1's runs, tree visibility, and the bounds, offset and row total.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/charts/allinone/tests/support/aio_fixture.h"
#include "bench/family_gen.h"

namespace {

class LayoutTest : public AllInOneTest {
 protected:
  struct Laid {
    ChartPtr chart;
    std::unique_ptr<AllInOneLayout> layout;
  };
  Laid Lay(std::uint32_t root, const AioOptions& options, int optimizations, bool second) {
    Laid laid{Build(root, options), nullptr};
    AioSettings settings;
    settings.optimizations = optimizations;
    settings.secondPass = second;
    laid.layout = std::make_unique<AllInOneLayout>(laid.chart.get(), &boxes_, settings);
    laid.layout->Layout();
    return laid;
  }
  // Random families from the seed, their names taken afresh.
  std::uint32_t Seeded(unsigned seed, int people) {
    std::mt19937 random(seed);
    ids_.clear();
    names_.clear();
    return RandomFamilies(random, people);
  }
  FixedBoxes boxes_;
};

std::int32_t Bottom(const AllInOneLayout& layout) {
  RECT r{0, 0, 0, 0};
  layout.Bounds(&r);
  return r.bottom;
}

// No two boxes of a row closer than the row's gap; rows one below the other.
void ExpectRowsApart(AllInOneChart* chart, const std::string& what) {
  for (std::uint32_t t = 1; t < chart->TreeCount(); ++t) {
    ChartTree* tree = chart->Tree(t);
    if (!tree->visible) continue;
    const ChartRow* above = nullptr;
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      const ChartElem* last_box = nullptr;
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        EXPECT_EQ(n->y, row->y) << what;
        if (n->width == 0) continue;
        if (last_box != nullptr) {
          EXPECT_LE(last_box->x + last_box->width + row->hgap, n->x)
              << what << ": boxes " << last_box->individual << " and " << n->individual;
        }
        last_box = n;
      }
      if (above != nullptr) {
        EXPECT_GE(row->y, above->y + above->height + above->gap) << what;
      }
      above = row;
    }
  }
}

// Every box as wide as measured and every line none; every node, and its row, as tall as the
// row's tallest box (FixedBoxes makes rows of boxes of two heights, so a row is often taller or
// shorter than the row before it).
void ExpectRowsMeasured(AllInOneChart* chart, AllInOneBoxes* boxes, const std::string& what) {
  for (std::uint32_t t = 1; t < chart->TreeCount(); ++t) {
    ChartTree* tree = chart->Tree(t);
    if (!tree->visible) continue;
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      std::int32_t tallest = 0;
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        SIZE size{0, 0};
        if (n->kind == kNodeBox && n->individual != 0) size = boxes->Measure(*n, 0);
        EXPECT_EQ(n->width, size.cx) << what;
        tallest = std::max(tallest, std::int32_t(size.cy));
      }
      EXPECT_EQ(row->height, tallest) << what;
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        EXPECT_EQ(n->height, row->height) << what;
        EXPECT_EQ(n->y, row->y) << what;
      }
    }
  }
}

TEST_F(LayoutTest, RowsKeepTheirGapsAndCompactionNeverGrowsTheChart) {
  struct Setting {
    int optimizations;
    bool second;
  };
  const Setting settings[] = {{0, false}, {1, false}, {0, true}, {3, true}};
  bool pass_one_moved = false;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    std::mt19937 random(seed);
    ids_.clear();
    names_.clear();
    const std::uint32_t root = RandomFamilies(random, 45);
    const AioOptions options{true, 99, 99, seed % 2 == 0, seed % 3 == 0, true, seed % 4 == 0};
    // A negative count runs no pass 1: the plain layout the compacted ones are compared with.
    Laid plain = Lay(root, options, -1, false);
    ExpectRowsApart(plain.chart.get(), "plain, seed " + std::to_string(seed));
    ExpectRowsMeasured(plain.chart.get(), &boxes_, "plain, seed " + std::to_string(seed));
    for (const Setting& s : settings) {
      const std::string what = "seed " + std::to_string(seed) + " optimizations " +
                               std::to_string(s.optimizations) + (s.second ? " second" : "");
      Laid laid = Lay(root, options, s.optimizations, s.second);
      ExpectSound(laid.chart.get());
      ExpectRowsApart(laid.chart.get(), what);
      ExpectRowsMeasured(laid.chart.get(), &boxes_, what);
      EXPECT_LE(Bottom(*laid.layout), Bottom(*plain.layout)) << what;
      if (s.optimizations != 0) {
        EXPECT_LE(laid.layout->PassOneRuns(), s.optimizations) << what;
      }
      if (s.optimizations == 0 && laid.layout->PassOneRuns() > 1) pass_one_moved = true;
    }
  }
  EXPECT_TRUE(pass_one_moved) << "no family gave pass 1 anything to move";
}

// A generated file's chart has rows crossed by hundreds of lines, in and out of which the
// compaction moves thousands of groups: what pass 1 keeps of each long row (its nodes in order,
// as they leave and enter) must answer as the row itself would.
TEST_F(LayoutTest, LongRowsOfAGeneratedFileKeepTheirGapsUnderCompaction) {
  FamilyGenOptions generated;
  generated.individuals = 3000;
  generated.seed = 65;
  generated.commit_every = 0;
  ASSERT_FALSE(FillFamilyFile(file_, generated).empty());
  const AioOptions options{true, 99, 99, false, false, true, false};
  const std::uint32_t root = generated.individuals / 2;
  Laid plain = Lay(root, options, -1, false);
  for (bool second : {false, true}) {
    const std::string what = second ? "both passes" : "pass 1";
    Laid laid = Lay(root, options, 0, second);
    ASSERT_GT(laid.layout->PassOneRuns(), 1) << what;
    ExpectSound(laid.chart.get());
    ExpectRowsApart(laid.chart.get(), what);
    ExpectRowsMeasured(laid.chart.get(), &boxes_, what);
    EXPECT_LT(Bottom(*laid.layout), Bottom(*plain.layout)) << what;
  }
}

// Pass 1 lifts a group through every row it fits in at once: these families have groups that
// rise several rows past lines (F9's in the first, up to the top row), rows emptied by the group
// that leaves them, groups taller than the rows above that stop where the chart would grow (the
// third and fourth), and a group stopped by the nodes beside it (the last). Their rows are as
// single-row lifts, each made in full, leave them.
TEST_F(LayoutTest, GroupsRiseThroughSeveralRowsAsSingleRowLiftsWouldTakeThem) {
  struct Case {
    unsigned seed;
    int people;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {5, 16,
       {"R S1#1 F14 M14 F9 M9#3 M9#3 S12", "C2 C3 S1#1 S1#1 S4 S7 12 C13", "C5 C6 C8#2 C8#2"}},
      {2, 24,
       {"R S1#2 C2#1 S3#3 S1#2 S20", "| C4 C5 S3#3 S3#3 S9 C10#4 | C22 C23",
        "| F6 M6 S16 C10#4 C11 C12 S13 |", "C2#1 C2#1 25 C17 C18 C19 C14 C15 C21"}},
      {43, 24,
       {"F22 M22", "F19 M19 65", "S3#2 S7 62", "| C8#5 C8#5 S13", "| F17 M17 C14 C15 C16",
        "F1 M1#1 S3#2 M1#1 S3#2 M1#1 C9#3 C9#3 C6#6 S10#4 S10#4 C8#5", "R C4 C5 C6#6 C11 C12"}},
      {13, 32,
       {"F1 M1#6", "R S4#2 S10 69#7", "C5 C6 S8#1 S12 S8#1 S4#2 C7 C11", "C13 S16 C14 C15#4 |",
        "| F23 M23 C18 F20#5 F20#5 M20 C19 |", "| | | | F26 M26 88 |", "| | | | | 94 |",
        "| | 91 C15#4 S29 M1#6 69#7 C9", "C17#3 C17#3 C15#4 C30 C31 C32"}},
      // F23's group rises two rows and stops for the nodes it would stand between one row
      // higher.
      {55, 32,
       {"F10 M10 S12 F31 M31", "R S1 C13#4 C14 C15#8 C15#8 132",
        "C2 S5#6 C3#1 S16#2 S16#2 C13#4 C13#4 S29 S5#6 S8 C3#1 C4#7",
        "C6 C7 C3#1 S20 C17 C18 F23 M23 S25 C30 C9",
        "C21 C22#5 C22#5 C19#3 C19#3 C26 C27 C4#7 C28"}},
  };
  for (const Case& c : cases) {
    const std::uint32_t root = Seeded(c.seed, c.people);
    Laid laid = Lay(root, {}, 0, false);
    EXPECT_EQ(Rows(laid.chart.get()), c.rows) << "seed " << c.seed;
    ExpectSound(laid.chart.get());
    ExpectRowsApart(laid.chart.get(), "seed " + std::to_string(c.seed));
  }
}

// Pass 1 keeps a row's nodes in order from the first move that changes the row, made then from
// the placement's arrays, and goes down the rows by their numbers, passing those it removed. In
// these families, which pass 1 changes over three runs or more, groups leave rows that no lift
// has looked at yet (a row's nodes are first asked for by the groups of the row below) and rise
// into rows kept from such a move. Their rows are as they were when each row's nodes were walked
// when first asked, recorded; laid out a second time, with the storage the first layout left for
// other rows, they are the same.
TEST_F(LayoutTest, RowsKeptFromTheirFirstMoveGiveTheChartOfRowsWalkedWhenAsked) {
  struct Case {
    unsigned seed;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {64,
       {"R S1#3 C2#1", "C2#1 S4#5 C3",
        "| F18 M18 C6 S1#3 C15#6 S23 S1#3 S7#4 S7#4 S4#5 S4#5 S9 S11",
        "| | 21 S29 C24 C25 C8 S26 C10 S21 C12 S14 C13", "| | C30 C31 C32 C27 C28 C22 C15#6 C16 C17",
        "| |", "C5#2 C5#2"}},
      {67,
       {"F7 M7#1 M7#1 M7#1 S9", "R S1#4 S14#2 C10", "C2 S4 S16 C3#3 | F23 M23#6 M23#6 S26",
        "C5 C3#3 S11 S14#2 C3#3 S1#4 S1#4 C6 C17 C15#5 C15#5 59 C27 C28 C29", "C12 C13 S19 C18",
        "C20 C21 C22"}},
      {80,
       {"F29 M29 F15 M15#3 M15#3 S26", "F17 M17 C27 C28", "F1 M1#1 83", "| 67",
        "R M1#1 M1#1 S4 S8", "C5 S12 F20 M20 C6 S22 C7 C11#5 C9 C10#4 C11#5",
        "C13 C14#2 C14#2 C10#4 C23 C24 C25"}},
      {85,
       {"F1 M1#1 F28 M28 S3#4 C6#5 S3#4 S5#6", "R M1#1 S7#3 S7#3 S20 C4 | F10 M10",
        "C8 C9#2 C9#2 S12 C21 C22 C23 C6#5 S5#6", "C13 S24 C14 F26 M26", "C25 C15 S16",
        "C17 C18 C19"}},
      {88,
       {"F1 M1#1 M1#1 S3 C11#2 F22 M22", "R C4 S10 S15#3 | F12 M12#4 M12#4 S18 149 C9#7",
        "C11#2 S15#3 C16 C17 | 139 S25 C19 F28 M28 C21", "| | C26 C27 C20#5 C20#5", "| |", "| |",
        "C5 S6", "C7 C8#6 C8#6 C9#7"}},
  };
  for (const Case& c : cases) {
    const std::uint32_t root = Seeded(c.seed, 30);
    // Laid out twice: the second layout takes the storage the first left, made for other rows.
    for (int time = 1; time <= 2; ++time) {
      Laid laid = Lay(root, {}, 0, false);
      const std::string what = "seed " + std::to_string(c.seed) + " layout " + std::to_string(time);
      EXPECT_EQ(Rows(laid.chart.get()), c.rows) << what;
      EXPECT_GT(laid.layout->PassOneRuns(), 2) << what;
      ExpectSound(laid.chart.get());
      ExpectRowsApart(laid.chart.get(), what);
    }
  }
}

TEST_F(LayoutTest, FirstChildStandsUnderItsParents) {
  // R and S over three children; R's parents F and M over R and his brother B.
  const std::uint32_t r = Named("R");
  const std::uint32_t own = Couple(r, Named("S", kSexFemale));
  for (const char* c : {"C1", "C2", "C3"}) Child(own, Named(c));
  const std::uint32_t parents = Couple(Named("F"), Named("M", kSexFemale));
  Child(parents, r);
  Child(parents, Named("B"));
  Laid laid = Lay(r, {}, -1, false);
  AllInOneChart* chart = laid.chart.get();
  auto box = [&](const char* name) {
    for (ChartElem* n : Nodes(chart->Tree(1))) {
      if (n->individual == std::int32_t(Id(name))) return n;
    }
    return static_cast<ChartElem*>(nullptr);
  };
  // The children hang from S: her partner R, without children of his own links, stands over the
  // first child.
  EXPECT_EQ(box("C1")->x, box("R")->x);
  EXPECT_LT(box("C1")->x, box("C2")->x);
  EXPECT_LT(box("C2")->x, box("C3")->x);
  // The father stands over the line that comes down to R, the first child of M.
  ChartElem* line = box("R")->Up();
  ASSERT_NE(line, nullptr);
  while (line->kind == kNodeConnector && line->Up() != nullptr &&
         line->Up()->kind == kNodeConnector) {
    line = line->Up();
  }
  EXPECT_LE(box("F")->x, line->x);
}

TEST_F(LayoutTest, SolitaryTreesShowOnlyWhenAsked) {
  const std::uint32_t r = Named("R");
  Couple(r, Named("S", kSexFemale));
  Named("L");  // nobody's relative
  for (bool solitary : {false, true}) {
    Laid laid = Lay(r, {true, 99, 99, true, solitary}, 0, false);
    ASSERT_EQ(laid.chart->TreeCount(), 3u);
    EXPECT_TRUE(laid.chart->Tree(1)->visible);
    EXPECT_EQ(laid.chart->Tree(2)->visible, solitary);
    EXPECT_EQ(laid.layout->RowTotal(), solitary ? 2u : 1u);
  }
  // Tree 1 shows even as a single box.
  ids_.clear();
  Laid alone = Lay(Named("A"), {}, 0, false);
  EXPECT_TRUE(alone.chart->Tree(1)->visible);
}

TEST_F(LayoutTest, OffsetMovesEverythingAndBoundsFollow) {
  std::mt19937 random(5);
  const std::uint32_t root = RandomFamilies(random, 20);
  Laid laid = Lay(root, {}, 0, true);
  RECT before{0, 0, 0, 0};
  laid.layout->Bounds(&before);
  std::int32_t widest = 0;
  for (ChartElem* n : Nodes(laid.chart->Tree(1))) widest = std::max(widest, n->x + n->width);
  EXPECT_EQ(before.right, widest);
  laid.layout->Offset(1000, 2000);
  RECT after{0, 0, 0, 0};
  laid.layout->Bounds(&after);
  EXPECT_EQ(after.right, before.right + 1000);
  EXPECT_EQ(after.bottom, before.bottom + 2000);
  ExpectRowsApart(laid.chart.get(), "after the offset");
}

// Every node's place, rows from the first, of each visible tree: what the drawing reads.
std::vector<std::int64_t> Places(AllInOneChart* chart) {
  std::vector<std::int64_t> places;
  for (std::uint32_t t = 1; t < chart->TreeCount(); ++t) {
    ChartTree* tree = chart->Tree(t);
    if (!tree->visible) continue;
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      places.push_back(row->y);
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        places.insert(places.end(), {n->kind, n->individual, n->x, n->y, n->width, n->height});
      }
    }
  }
  return places;
}

// The passes keep their work arrays from one layout to the next: a layout after a larger one
// (whose arrays hold more, and other, entries) places every node as it did before that one.
TEST_F(LayoutTest, ALayoutAfterALargerOnePlacesEveryNodeAsBefore) {
  const AioOptions options{true, 99, 99, false, false, true, false};
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    ids_.clear();
    const std::uint32_t small = RandomFamilies(random, 40);
    ids_.clear();
    const std::uint32_t large = RandomFamilies(random, 200);
    for (bool second : {false, true}) {
      const std::string what = "seed " + std::to_string(seed) + (second ? " second" : "");
      Laid before = Lay(small, options, 0, second);
      const std::vector<std::int64_t> first = Places(before.chart.get());
      const int runs = before.layout->PassOneRuns();
      before = Laid{};
      const Laid larger = Lay(large, options, 0, !second);
      ASSERT_GT(larger.chart->TotalNodes(), 2 * Build(small, options)->TotalNodes()) << what;
      const Laid again = Lay(small, options, 0, second);
      EXPECT_EQ(Places(again.chart.get()), first) << what;
      EXPECT_EQ(again.layout->PassOneRuns(), runs) << what;
    }
  }
}

// The most rows any box of tree 1 stands lower in `after` than in `before`.
int LargestDrop(AllInOneChart* before, AllInOneChart* after) {
  auto row_of = [](AllInOneChart* chart) {
    std::vector<std::pair<std::int32_t, int>> at;
    int i = 0;
    for (ChartRow* row = ChartTree_FirstRow(chart->Tree(1)); row != nullptr; row = row->below) {
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        if (n->kind == kNodeBox) at.emplace_back(n->individual, i);
      }
      ++i;
    }
    std::sort(at.begin(), at.end());
    return at;
  };
  const auto a = row_of(before);
  const auto b = row_of(after);
  int drop = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].first == b[i].first) drop = std::max(drop, b[i].second - a[i].second);
  }
  return drop;
}

// Pass 2 lowers a group through every row it fits in at once: in these families groups go down
// one to six rows towards their children or siblings, past rows crossed by lines and rows
// of boxes, in families where siblings' couples and taller groups stop others. Their rows are as
// single-row lowerings, each made in full, leave them.
TEST_F(LayoutTest, GroupsGoDownThroughSeveralRowsAsSingleRowLowerings) {
  struct Case {
    unsigned seed;
    int people;
    std::vector<std::string> rows;
    int drop;  // the most rows a box of the family goes down in pass 2, at least
  };
  const Case cases[] = {
      {79, 24,
       {"F19 M19", "R S1", "| F7 M7 C3#3", "C2 M4#1 M4#1 F4", "C3#3 7 S9",
        "C10 S13 C11 C12 F17 M17", "C14 C15 S21 C16#2 C16#2", "C22 C23"},
       5},
      {98, 24,
       {"R S1#1 S1#1", "| | F5 M5 C4 S7#3", "| | | | | S7#3 S19 S15 C10",
        "| | | | | | C20 C16 S22 C17 C18", "| | | | | | C23", "| | C8 S11 C9 C21",
        "C2 | | C12 C13 C14", "C3#2 C3#2"},
       1},
      {110, 24,
       {"F9 M9#1 M9#1 S23", "R S1 C24 C25 C26", "| F15 M15", "| F4 M4 S13#4 S13#4 S20",
        "| | | F11 M11 C14 C21 C22", "| | 55 S7", "| | | F17 M17", "C2 | | C8#3 C8#3 68",
        "C3#2 C3#2"},
       5},
      {11, 32,
       {"R S1#8", "| F3 M3#6 S24", "| | C25", "| | F7 M7", "| | | | F21 M21 S1#8",
        "| | | | F19 M19 99", "| | | 85#7 85#7 F14 M14",
        "| | | F10 M10 S16#3 S16#3 S26#4 S26#4 S12#5 S12#5 M3#6", "| | | C17 C18 C27 C28 S29 C13",
        "| | | | C30 C31 C32", "| | | |", "C2#1 C2#1 S5#2 S5#2", "C6"},
       6},
      // A group lowered through rows where what stands before it decides whether it fits.
      {59, 45,
       {"F1 M1#1 M1#1 S3 M1#1", "| C4#12", "| F34 M34", "| | F42 M42", "| | 145 153",
        "R#2 R#2 C4#12 M25#3 M25#3 F25#11 F25#11 S28", "| F9 M9 S11#6 C29 S37 C30 C31",
        "| | C12 C38 C39", "| M1#1 S5#8 136#10 S5#8 S13", "| | | | C14 | F40 M40 C16",
        "| | C6 S17#5 C8#7 S17#5 S20 136#10 S11#6 C8#7 C15#9 C15#9 S23",
        "| | C18 C19 S32 C21 C22 C24", "| | C33", "C7#4 C7#4"},
       2},
  };
  for (const Case& c : cases) {
    const std::uint32_t root = Seeded(c.seed, c.people);
    Laid laid = Lay(root, {}, 0, true);
    EXPECT_EQ(Rows(laid.chart.get()), c.rows) << "seed " << c.seed;
    const Laid first = Lay(root, {}, 0, false);
    EXPECT_GE(LargestDrop(first.chart.get(), laid.chart.get()), c.drop) << "seed " << c.seed;
    ExpectSound(laid.chart.get());
    ExpectRowsApart(laid.chart.get(), "seed " + std::to_string(c.seed));
  }
}

}  // namespace


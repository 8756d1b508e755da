/*
 * Builds charts over small named or random families, writes their rows out as text and checks the
 * links and counts of the finished graph. Build stores a test's options in a new settings set and
 * builds the chart from it; Rows and Dump then walk the row lists, turning individuals back into
 * names through the map that Named fills. RandomFamilies draws from the caller's generator, so the
 * rows that tests expect for a seed depend on the exact order of its draws.
 */
#include "app/charts/allinone/tests/support/aio_fixture.h"

#include <gtest/gtest.h>

#include <set>

#include "app/names/style_access.h"
#include "app/records/ind_record.h"
#include "platform/win/message_box.h"
#include "wrapper/g32.h"

SIZE FixedBoxes::Measure(const ChartElem& node, std::uint32_t duplicate) {
  (void)duplicate;
  // Individual 3 measures 900 by 360, individual 4 600 by 300 and individual 6 900 by 300. The
  // duplicate number plays no part, so repeated boxes of one person are equally large.
  return SIZE{node.individual % 3 == 0 ? 900 : 600, 300 + 60 * (node.individual % 2)};
}

void FixedBoxes::Draw(DrawCtx* ctx, const ChartElem& node, std::uint32_t duplicate,
                      const AioBoxLook& look) {
  (void)ctx;
  (void)duplicate;
  drawn.emplace_back(node.individual, look);
}

void AllInOneTest::SetUp() {
  PedigreeTest::SetUp();
  // The size questions are answered by the tests that ask them.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDCANCEL; });
}

void AllInOneTest::TearDown() {
  // The answerer and the allocation setting live outside the fixture, so both are put back here or
  // they would carry over into the next test.
  set_message_box_answerer(nullptr);
  Chart_FailAllocation(0);
  PedigreeTest::TearDown();
}

std::uint32_t AllInOneTest::Named(const std::string& name, int sex) {
  const std::uint32_t id = Person(sex);
  // A name used again leads to the newest person only, while names_ still gives the older one the
  // same text.
  ids_[name] = id;
  names_[id] = name;
  return id;
}

StyleSet AllInOneTest::Settings(const AioOptions& o) {
  const StyleSet set = Style_NewSet(file_, 0);
  auto put = [&](StyleKey key, std::uint32_t value) {
    Style_SetValue(file_, set, 0, 0, key, value, 0);
  };
  put(kAioKeyAllGenerations, o.all ? 1 : 0);
  put(kAioKeyAncestors, o.ancestors);
  put(kAioKeyDescendants, o.descendants);
  put(kAioKeyUnrelated, o.unrelated ? 1 : 0);
  put(kAioKeySolitary, o.solitary ? 1 : 0);
  put(kAioKeyStepFamilies, o.steps ? 1 : 0);
  put(kAioKeySiblingOrder, o.siblingOrder ? 1 : 0);
  return set;
}

ChartPtr AllInOneTest::Build(std::uint32_t root, const AioOptions& options, bool nested) {
  ChartPtr chart(new AllInOneChart(file_));
  // Set before the build call, which is where the nodes are made.
  chart->nestedAdditions = nested;
  AllInOneChart_Build(chart.get(), nullptr, root, Settings(options));
  return chart;
}

ChartPtr AllInOneTest::Count(std::uint32_t root) {
  ChartPtr chart(new AllInOneChart(file_));
  AllInOneChart_Build(chart.get(), nullptr, root, 0);
  return chart;
}

std::vector<ChartElem*> Nodes(ChartTree* tree) {
  std::vector<ChartElem*> nodes;
  for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
    for (ChartElem* n = row->first; n != nullptr; n = n->next) nodes.push_back(n);
  }
  return nodes;
}

// A person created without Named appears as the bare number. An empty row gives an empty string,
// so positions in the result match the chart's rows.
std::vector<std::string> AllInOneTest::Rows(AllInOneChart* chart, std::uint32_t index) const {
  std::vector<std::string> rows;
  ChartTree* tree = chart->Tree(index);
  for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
    std::string text;
    for (ChartElem* n = row->first; n != nullptr; n = n->next) {
      if (!text.empty()) text += ' ';
      if (n->kind == kNodeConnector) {
        text += '|';
      } else if (n->individual == 0) {
        text += "()";
      } else {
        auto found = names_.find(std::uint32_t(n->individual));
        text += found != names_.end() ? found->second : std::to_string(n->individual);
        if (const std::uint32_t d = chart->DuplicateNumber(std::uint32_t(n->individual))) {
          text += "#" + std::to_string(d);
        }
      }
    }
    rows.push_back(text);
  }
  return rows;
}

std::string AllInOneTest::Dump(AllInOneChart* chart) const {
  std::string out;
  // Tree 0 is left out of the text, though ExpectSound does check it.
  for (std::uint32_t i = 1; i < chart->TreeCount(); ++i) {
    if (i > 1) out += " // ";
    std::string tree;
    for (const std::string& row : Rows(chart, i)) tree += (tree.empty() ? "" : " / ") + row;
    out += tree;
  }
  return out;
}

// Works in two steps for each tree: the rows are walked first to collect the nodes and recount the
// totals, then each link is tested against that collection.
void AllInOneTest::ExpectSound(AllInOneChart* chart) const {
  std::uint32_t nodes = 0;
  std::uint32_t boxes = 0;
  for (std::uint32_t i = 0; i < chart->TreeCount(); ++i) {
    ChartTree* tree = chart->Tree(i);
    std::set<const ChartElem*> members;
    std::uint32_t rows = 0;
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      ++rows;
      std::uint32_t count = 0;
      std::uint32_t row_boxes = 0;
      std::int64_t generations = 0;
      std::int64_t squares = 0;
      const ChartElem* prev = nullptr;
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        EXPECT_EQ(n->row, row);
        EXPECT_EQ(n->prev, prev);
        members.insert(n);
        prev = n;
        ++count;
        if (n->kind == kNodeBox) {
          ++row_boxes;
          generations += n->generation;
          // Widened before multiplying to match the 64-bit sum. Boxes of generations 2 and -1 give
          // a sum of 1 and squares of 5.
          squares += std::int64_t(n->generation) * n->generation;
        }
      }
      // For an empty row prev is still null, so last must be null too.
      EXPECT_EQ(row->last, prev);
      EXPECT_EQ(row->count, count);
      EXPECT_EQ(row->boxes, row_boxes) << "tree " << i << " row " << rows;
      EXPECT_EQ(row->generations, generations) << "tree " << i << " row " << rows;
      EXPECT_EQ(row->generationSquares, squares) << "tree " << i << " row " << rows;
    }
    EXPECT_EQ(tree->rowCount, rows) << "tree " << i;
    EXPECT_EQ(tree->nodeCount, members.size()) << "tree " << i;
    for (const ChartElem* n : members) {
      boxes += n->kind == kNodeBox ? 1 : 0;
      for (int d = 0; d < kLinkDirections; ++d) {
        for (std::uint32_t k = 0; k < n->Count(d); ++k) {
          const ChartLink& link = n->Link(d, k);
          // Must stop here, before the target is read below. ASSERT leaves only this function, so
          // the calling test goes on.
          ASSERT_TRUE(members.count(link.target)) << "a link leaves the tree";
          // If link 0 of n names counterpart 2, then link 2 of the target, in the reverse
          // direction, must name n and counterpart 0.
          const ChartLink& back = link.target->Link(Link_Reverse(d), link.counterpart);
          EXPECT_EQ(back.target, n);
          EXPECT_EQ(back.counterpart, k);
          EXPECT_EQ(back.data, link.data);
        }
      }
    }
    nodes += std::uint32_t(members.size());
  }
  EXPECT_EQ(chart->TotalNodes(), nodes);
  EXPECT_EQ(chart->TotalBoxes(), boxes);
}

std::uint32_t AllInOneTest::RandomFamilies(std::mt19937& random, int people) {
  std::vector<std::uint32_t> everyone;
  auto pick = [&] { return everyone[random() % everyone.size()]; };
  const std::uint32_t root = Named("R");
  everyone.push_back(root);
  // The size is tested only between steps, so the result can overshoot: with 15 of 16 people, a
  // spouse and three children make 19.
  while (int(everyone.size()) < people) {
    const std::uint32_t a = pick();
    switch (random() % 4) {
      case 0: {  // parents for someone
        const std::uint32_t f = Named("F" + std::to_string(everyone.size()));
        const std::uint32_t m = Named("M" + std::to_string(everyone.size()), kSexFemale);
        const std::uint32_t family = Couple(f, m);
        Child(family, a);
        // This child gets no name and shows as a number in the rows. It still takes a place in
        // everyone, which shifts the numbers in later names.
        if (random() % 2 == 0) everyone.push_back(NewChild(family));
        everyone.push_back(f);
        everyone.push_back(m);
        break;
      }
      case 1:
      case 2: {  // a spouse and children
        const std::uint32_t s = Named("S" + std::to_string(everyone.size()), kSexFemale);
        const std::uint32_t family = Couple(a, s);
        everyone.push_back(s);
        // Counting down through zero gives one to three children, never none.
        for (int c = int(random() % 3); c >= 0; --c) {
          const std::uint32_t child = Named("C" + std::to_string(everyone.size()));
          Child(family, child);
          everyone.push_back(child);
        }
        break;
      }
      default: {  // a marriage within the family
        const std::uint32_t b = pick();
        // Adds nobody, so the loop relies on the other cases to reach its size. Drawing the same
        // person twice changes nothing.
        if (a != b) Couple(a, b);
        break;
      }
    }
  }
  return root;
}

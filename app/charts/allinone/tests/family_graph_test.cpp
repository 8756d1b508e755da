// The family graph: small families drawn as the rows they give, the order of additions with and
// without the explicit stack, a long line of descent, bad data and failed allocations.
#include <gtest/gtest.h>

#include <set>

#include "app/charts/allinone/tests/support/aio_fixture.h"
#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "wrapper/error.h"

namespace {

class FamilyGraphTest : public AllInOneTest {
 public:
  // R and his sister T, children of F and M; R married to S with their child C.
  void NuclearFamily() {
    const std::uint32_t family = Couple(Named("F"), Named("M", kSexFemale));
    Child(family, Named("R"));
    Child(family, Named("T", kSexFemale));
    const std::uint32_t own = Couple(Id("R"), Named("S", kSexFemale));
    Child(own, Named("C"));
  }
};

TEST_F(FamilyGraphTest, SmallFamiliesGiveTheirRows) {
  struct Case {
    const char* name;
    void (FamilyGraphTest::*make)();
    AioOptions options;
    const char* rows;
  };
  auto nuclear = &FamilyGraphTest::NuclearFamily;
  const Case cases[] = {
      // Only generation 0 lies inside: the parents are left out, the sister hangs from an empty
      // parent node, the child is left out.
      {"limits of one", nuclear, {false, 1, 1}, "() / | T / | / R S"},
      {"everybody", nuclear, {}, "F M / | T / | / R S / C"},
      // One generation up and down.
      {"two up, two down", nuclear, {false, 2, 2}, "F M / | T / | / R S / C"},
  };
  for (const Case& c : cases) {
    ids_.clear();
    names_.clear();
    (this->*c.make)();
    ChartPtr chart = Build(Id("R"), c.options);
    EXPECT_EQ(Dump(chart.get()), c.rows) << c.name;
    ExpectSound(chart.get());
  }
}

TEST_F(FamilyGraphTest, SecondMarriageStandsBesideTheFirst) {
  const std::uint32_t r = Named("R");
  Child(Couple(r, Named("S1", kSexFemale)), Named("C1"));
  Child(Couple(r, Named("S2", kSexFemale)), Named("C2"));
  ChartPtr chart = Build(r, {});
  EXPECT_EQ(Dump(chart.get()), "R S1 S2 / C1 C2");
  ExpectSound(chart.get());
  ChartElem* root = chart->Tree(1);
  ASSERT_EQ(root->RightSpouseCount(), 2u);
  EXPECT_EQ(root->LinkAt(0, kLinkRightSpouse)->individual, std::int32_t(Id("S1")));
  EXPECT_EQ(root->LinkAt(0, kLinkRightSpouse)->FirstDown()->individual, std::int32_t(Id("C1")));
  EXPECT_EQ(root->LinkAt(1, kLinkRightSpouse)->FirstDown()->individual, std::int32_t(Id("C2")));
}

TEST_F(FamilyGraphTest, IntermarriageShowsOnePersonTwiceWithOneNumber) {
  // Cousins D and E marry. C, the daughter of A and W, is reached once as their child and once as
  // the wife of CH, the parents of E.
  const std::uint32_t top = Couple(Named("A"), Named("W", kSexFemale));
  const std::uint32_t b = Named("B");
  const std::uint32_t c = Named("C", kSexFemale);
  Child(top, b);
  Child(top, c);
  Child(Couple(b, Named("BW", kSexFemale)), Named("D"));
  Child(Couple(Named("CH"), c), Named("E", kSexFemale));
  Couple(Id("D"), Id("E"));
  ChartPtr chart = Build(Id("D"), {});
  ExpectSound(chart.get());
  EXPECT_EQ(Dump(chart.get()), "A W / | C#1 / | / B BW / | / | CH C#1 / | | / D E");
  std::vector<ChartElem*> boxes_of_c;
  for (ChartElem* n : Nodes(chart->Tree(1))) {
    if (n->individual == std::int32_t(c)) boxes_of_c.push_back(n);
  }
  ASSERT_EQ(boxes_of_c.size(), 2u);
  EXPECT_TRUE(Node_HasLinkTo(boxes_of_c[0], kLinkSame, boxes_of_c[1]));
  EXPECT_EQ(boxes_of_c[0]->Link(kLinkSame, 0).data, kLinkDataSame);
  EXPECT_EQ(chart->DuplicateNumber(c), 1u);
  EXPECT_EQ(chart->DuplicateNumber(Id("E")), 0u);
}

// Every link between a node and the node above it joins neighbouring rows: a line that would
// skip a row runs through a connector there.
TEST_F(FamilyGraphTest, LinksSkipNoRowOverRandomFamilies) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    ids_.clear();
    names_.clear();
    const std::uint32_t root = RandomFamilies(random, 40);
    ChartPtr chart =
        Build(root, {true, 99, 99, seed % 2 == 0, false, seed % 3 != 0, seed % 4 == 0});
    ExpectSound(chart.get());
    std::size_t connectors = 0;
    for (std::uint32_t t = 1; t < chart->TreeCount(); ++t) {
      for (ChartElem* n : Nodes(chart->Tree(t))) {
        connectors += n->kind == kNodeConnector ? 1 : 0;
        for (std::uint32_t i = 0; i < n->UpCount(); ++i) {
          EXPECT_EQ(n->UpAt(i)->row, n->row->above) << "seed " << seed;
        }
        for (std::uint32_t i = 0; i < n->RightSpouseCount(); ++i) {
          EXPECT_EQ(n->LinkAt(i, kLinkRightSpouse)->row, n->row) << "seed " << seed;
        }
        if (n->kind == kNodeConnector) {
          EXPECT_EQ(n->UpCount(), 1u);
          EXPECT_EQ(n->DownCount(), 1u);
        }
      }
    }
    EXPECT_GT(connectors, 0u) << "seed " << seed;
  }
}

TEST_F(FamilyGraphTest, ExplicitStackAddsInTheNestedOrder) {
  for (unsigned seed = 20; seed <= 32; ++seed) {
    std::mt19937 random(seed);
    ids_.clear();
    names_.clear();
    const std::uint32_t root = RandomFamilies(random, 50);
    const AioOptions options{true, 99, 99, true, true, seed % 2 == 0, seed % 3 == 0};
    ChartPtr stacked = Build(root, options);
    ChartPtr nested = Build(root, options, true);
    EXPECT_EQ(Dump(stacked.get()), Dump(nested.get())) << "seed " << seed;
    EXPECT_EQ(stacked->TotalNodes(), nested->TotalNodes());
  }
}

TEST_F(FamilyGraphTest, LongLineOfDescentNeedsNoDeepCalls) {
  // Nested additions would take a call per step up and several per person.
  constexpr int kGenerations = 6000;
  std::uint32_t child = Person();
  const std::uint32_t youngest = child;
  for (int g = 1; g < kGenerations; ++g) {
    const std::uint32_t father = Person();
    Child(Couple(father, 0), child);
    child = father;
  }
  ChartPtr chart = Count(youngest);
  ASSERT_GE(chart->TreeCount(), 2u);
  EXPECT_EQ(ChartTree_GenerationCount(chart->Tree(1)), kGenerations);
  EXPECT_EQ(chart->Status(), kChartNormal);
  EXPECT_EQ(AllInOne_CountGenerations(file_), std::uint32_t(kGenerations));
}

TEST_F(FamilyGraphTest, BadLinksEndTheirBranchQuietly) {
  // The root's parent link names no marriage.
  {
    const std::uint32_t r = Named("R");
    Ind_SetLink(file_, r, IND_PARENTS_MARRIAGES, 1, Ind_Limit(file_) + 5000);
    ChartPtr chart = Build(r, {});
    EXPECT_EQ(Dump(chart.get()), "R") << "missing family";
  }
  // A family listing a child that does not list it back, and a deleted child.
  {
    ids_.clear();
    names_.clear();
    const std::uint32_t family = Couple(Named("P"), Named("Q", kSexFemale));
    Mrg_SetLink(file_, family, MRG_CHILDREN, 1, Named("X"));
    const std::uint32_t gone = Named("G");
    Child(family, gone);
    Ind_Delete(file_, gone);
    ChartPtr chart = Build(Id("P"), {});
    EXPECT_EQ(Dump(chart.get()), "P Q") << "children that do not belong";
    ExpectSound(chart.get());
  }
  // A man who is his own father.
  {
    ids_.clear();
    names_.clear();
    const std::uint32_t a = Named("A");
    const std::uint32_t family = Couple(a, Named("W", kSexFemale));
    Child(family, a);
    ChartPtr chart = Build(a, {});
    EXPECT_EQ(Dump(chart.get()), "W / | / A") << "own ancestor";
    EXPECT_EQ(chart->DuplicateNumber(a), 0u);
    ExpectSound(chart.get());
  }
}

TEST_F(FamilyGraphTest, StoredGenerationCountsAreClamped) {
  NuclearFamily();
  ChartPtr none = Build(Id("R"), {false, 0, 0});
  EXPECT_EQ(none->ancestorLimit, 1);
  EXPECT_EQ(none->descendantLimit, -1);
  ChartPtr many = Build(Id("R"), {false, 5000, 0xFFFF});
  EXPECT_EQ(many->ancestorLimit, kChartMaxGenerations);
  EXPECT_EQ(many->descendantLimit, -kChartMaxGenerations);
}

TEST_F(FamilyGraphTest, UnrelatedTreesTakeTheRestInIdOrder) {
  NuclearFamily();
  const std::uint32_t lone = Named("L");
  const std::uint32_t other = Named("O");
  Couple(other, Named("OW", kSexFemale));
  const std::uint32_t deleted = Named("D");
  Ind_Delete(file_, deleted);
  ChartPtr chart = Build(Id("R"), {true, 99, 99, true});
  ASSERT_EQ(chart->TreeCount(), 4u);
  EXPECT_EQ(chart->Tree(2)->individual, std::int32_t(lone));
  EXPECT_EQ(chart->Tree(3)->individual, std::int32_t(other));
  EXPECT_EQ(Rows(chart.get(), 3), std::vector<std::string>{"O OW"});
}

// A shortage anywhere in the build raises 406 or 407, and the chart is left with no trees and a
// status that tells a view not to lay it out.
TEST_F(FamilyGraphTest, FailedAllocationLeavesNoHalfBuiltChart) {
  std::mt19937 random(7);
  const std::uint32_t root = RandomFamilies(random, 30);
  std::set<ErrorCode> codes;
  for (int n = 1; n <= 400; n += 7) {
    ChartPtr chart(new AllInOneChart(file_));
    Chart_FailAllocation(n);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      AllInOneChart_Build(chart.get(), nullptr, root, Settings({true, 99, 99, true}));
    });
    ErrorClear();
    Chart_FailAllocation(0);
    if (code == 0) continue;
    codes.insert(code);
    EXPECT_EQ(chart->TreeCount(), 0u) << n;
    EXPECT_EQ(chart->TotalNodes(), 0u) << n;
    EXPECT_NE(chart->Status(), kChartNormal) << n;
  }
  EXPECT_TRUE(codes.count(406));
  for (ErrorCode code : codes) EXPECT_TRUE(code == 406 || code == 407) << code;
}

}  // namespace

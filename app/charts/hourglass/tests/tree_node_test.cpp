// Node growth over small families: generation limits, blank ancestors, spouses and children with
// and without the flags that keep a link out of trees, duplicates, the direct line, bad links
// and failed allocations; the traversal orders over one fixed tree; and random families, where
// every individual within the limits has one first node and every link a node shows is a link
// of the file.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "app/charts/fans/fan_layout.h"
#include "app/charts/graph/fan_chart.h"
#include "app/charts/hourglass/tests/hourglass_fixture.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"

namespace {

class TreeNodeTest : public HourglassTest {
 protected:
  // R, son of F and M; F son of FF and FM; FF son of GFF; R married S with children C1 and C2;
  // C1 married D with child E.
  void Pedigree() {
    for (const char* n : {"R", "F", "FF", "GFF", "C1", "C2", "E"}) Named(n);
    for (const char* n : {"M", "FM", "S", "D"}) Named(n, kSexFemale);
    Family("GFF", "", {"FF"});
    Family("FF", "FM", {"F"});
    Family("F", "M", {"R"});
    Family("R", "S", {"C1", "C2"});
    Family("C1", "D", {"E"});
  }
  std::string Order(const std::function<void(ListStage*)>& walk) {
    std::string text;
    ListStage stage([&](TreeNode* node) { text += (text.empty() ? "" : " ") + Name(node); });
    walk(&stage);
    return text;
  }
};

TEST_F(TreeNodeTest, GenerationLimitsDecideTheRowsAndTheirCounts) {
  Pedigree();
  struct Case {
    int anc, dsc;
    const char* ancestors;
    const char* descendants;
    int ancGenerations, dscGenerations, total;
  };
  const Case cases[] = {
      {0, 0, "R", "R +S", 0, 0, 1},
      {-1, 0, "R(F M)", "R +S", 2, 0, 2},
      {-2, 1, "R(F(FF FM) M)", "R +S{C1 +D C2}", 3, 2, 4},
      {-3, 2, "R(F(FF(GFF -) FM) M)", "R +S{C1 +D{E} C2}", 4, 3, 6},
      {-150, 150, "R(F(FF(GFF -) FM) M)", "R +S{C1 +D{E} C2}", 4, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anc);
    ASSERT_EQ(Build("R", c.anc, c.dsc), 1);
    EXPECT_EQ(Ancestors(Root()), c.ancestors);
    EXPECT_EQ(Descendants(Root()), c.descendants);
    EXPECT_EQ(tree_->ancGenerations, c.ancGenerations);
    EXPECT_EQ(tree_->dscGenerations, c.dscGenerations);
    EXPECT_EQ(tree_->totalGenerations, c.total);
    EXPECT_GE(tree_->ancGenLimit, -99);
    EXPECT_LE(tree_->dscGenLimit, 99);
    EXPECT_EQ(tree_->GetNumPages(), 1);
  }
}

TEST_F(TreeNodeTest, LimitsPastTheLevelListsAreClampedWithTheirAssertionAndNoBox) {
  // A line of 120 generations above R.
  std::uint32_t child = Named("R");
  for (int g = 1; g <= 120; ++g) {
    const std::uint32_t father = Person();
    Child(Couple(father, 0), child);
    child = father;
  }
  tree_->ancGenLimit = -150;  // stored past the limit, as a bad setting would
  ASSERT_EQ(tree_->NewRoot(Id("R")), 1);
  EXPECT_EQ(tree_->ancGenLimit, -99);
  EXPECT_EQ(tree_->ancGenerations, 100);
  EXPECT_EQ(Root()->DeepestGeneration(), -99);

  // The node's own check reports the condition and carries on within the lists.
  TreeNode* lone = TreeNode::NewNode(source_, std::int32_t(Id("R")), 0, 0);
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->ExpandAncestors(tree_, -150, source_, 1, 1), 1);
  EXPECT_EQ(lone->DeepestGeneration(), -99);
  EXPECT_EQ(lone->ExpandChildren(tree_, 150, source_, 1), 1);
  lone->Release();
  EXPECT_NE(debug.find("!OBNOXIOUS!DISOBEYED!-genLimit < Tree::MaxGenerations: Tree\\Node("),
            std::string::npos);
  EXPECT_NE(debug.find("!OBNOXIOUS!DISOBEYED!genLimit < Tree::MaxGenerations"), std::string::npos);
  EXPECT_TRUE(message_boxes.empty());

  // The stand-in layout refuses nothing here: every row is within the lists.
  tree_->Layout();
  EXPECT_EQ(tree_->ancLevels.bound, 100);
  EXPECT_FALSE(tree_->fCanceled);
}

TEST_F(TreeNodeTest, BlankAncestorsFillThePedigree) {
  Named("R");
  Named("F");
  Family("F", "", {"R"});
  tree_->fEmptyBranches = 1;
  ASSERT_EQ(Build("R", -2, 0), 1);
  EXPECT_EQ(Ancestors(Root()), "R(F(? ?) ?(? ?))");
  EXPECT_EQ(tree_->ancGenerations, 3);
  // Blank boxes are counted but never seen.
  EXPECT_EQ(source_->GetBoxCount(), 7u);
  EXPECT_TRUE(Root()->GetMother()->IsBlank());
  EXPECT_FALSE(Root()->GetMother()->HasNaturalParents());
}

TEST_F(TreeNodeTest, SpousesAndChildrenHonourTheLinksKeptOutOfTrees) {
  for (const char* n : {"R", "C1", "C2", "C3", "C4", "C5"}) Named(n);
  for (const char* n : {"S1", "S2"}) Named(n, kSexFemale);
  Family("R", "S1", {"C1", "C2"});
  Family("R", "", {"C3"});
  const std::uint32_t second = Family("R", "S2", {"C4", "C5"});
  struct Case {
    const char* name;
    bool father_side, mother_side;
    const char* expected;
  };
  const Case cases[] = {
      {"no flags", false, false, "R{C3} +S1{C1 C2} +S2{C4 C5}"},
      {"father's link out", true, false, "R{C3} +S1{C1 C2} +S2{C5}"},
      {"mother's link out", false, true, "R{C3} +S1{C1 C2} +S2{C5}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.father_side) Exclude(Id("C4"), second, true);
    if (c.mother_side) Exclude(Id("C4"), second, false);
    ASSERT_EQ(Build("R", 0, 2), 1);
    EXPECT_EQ(Descendants(Root()), c.expected);
    Ind_SetParentUseFlag(file_, Id("C4"), IND_IN_TREES_REPORTS_1, 1, 0);
    Ind_SetParentUseFlag(file_, Id("C4"), IND_IN_TREES_REPORTS_2, 1, 0);
  }
  // The source's numbering: two shown spouses; the partnerless marriage's children alone under 0.
  EXPECT_EQ(source_->GetNumSpouses(Id("R")), 2);
  std::uint32_t marriage = 0;
  EXPECT_EQ(source_->GetSpouse(Id("R"), 1, &marriage), Id("S2"));
  EXPECT_EQ(marriage, second);
  EXPECT_EQ(source_->GetSpouse(Id("R"), 2, &marriage), 0u);
  EXPECT_EQ(marriage, 0u);
  EXPECT_EQ(source_->GetNumChildren(Id("R"), 0), 1);
  EXPECT_EQ(source_->GetChild(Id("R"), 0, 0), Id("C3"));
}

TEST_F(TreeNodeTest, DuplicatesAreNumberedAndExpandedOnlyWhenAsked) {
  // F and M are brother and sister: their parents and grandfather show twice.
  for (const char* n : {"R", "F", "G", "GG"}) Named(n);
  for (const char* n : {"M", "W"}) Named(n, kSexFemale);
  Family("GG", "", {"G"});
  Family("G", "W", {"F", "M"});
  Family("F", "M", {"R"});
  struct Case {
    int duplicates;
    const char* expected;
  };
  const Case cases[] = {
      {1, "R(F(G#1(GG#3 -) W#2) M(G#1(GG#3 -) W#2))"},
      {0, "R(F(G#1(GG -) W#2) M(G#1 W#2))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duplicates);
    tree_->fDuplicates = c.duplicates;
    ASSERT_EQ(Build("R", -3, 0), 1);
    EXPECT_EQ(Ancestors(Root()), c.expected);
  }
  // A second sighting numbers once; a third gives no new number.
  source_->Reset(0, 0, 0, 0);
  source_->NoteSeen(std::int32_t(Id("R")));
  EXPECT_EQ(source_->GetDuplicateNumber(std::int32_t(Id("R"))), 0u);
  source_->NoteSeen(std::int32_t(Id("R")));
  source_->NoteSeen(std::int32_t(Id("R")));
  EXPECT_EQ(source_->GetDuplicateNumber(std::int32_t(Id("R"))), 1u);
  EXPECT_EQ(source_->GetDuplicateNumber(-4), 0u);
}

TEST_F(TreeNodeTest, TheBoxLimitAsksOnceAndARefusalStopsTheTree) {
  struct Case {
    std::uint32_t boxes;
    int room;
    std::size_t boxes_shown;
  };
  // Answered Cancel: the first count past 10,000 asks, and every later check says no.
  const Case cases[] = {{10000, 1, 0}, {10001, 0, 1}, {10002, 0, 1}, {50000, 0, 1}};
  ASSERT_EQ(source_->Reset(0, 0, 0, 0), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boxes);
    source_->boxCount = c.boxes;
    EXPECT_EQ(source_->HasRoom(), c.room);
    EXPECT_EQ(message_boxes.size(), c.boxes_shown);
  }
  EXPECT_EQ(source_->IsStopped(), 1);
  // At the hard limit no question: the message once, and no more room.
  ASSERT_EQ(source_->Reset(0, 0, 0, 0), 1);
  EXPECT_EQ(source_->IsStopped(), 0);
  source_->boxCount = 100000;
  EXPECT_EQ(source_->HasRoom(), 0);
  EXPECT_EQ(source_->HasRoom(), 0);
  EXPECT_EQ(message_boxes.size(), 2u);
  EXPECT_EQ(source_->IsStopped(), 1);
  // A tree cut short by the limit reports it: NewRoot answers 0 and keeps what it made.
  Named("R");
  Named("F");
  Family("F", "", {"R"});
  ASSERT_EQ(source_->Reset(0, 0, 0, 0), 1);
  TreeNode* root = TreeNode::NewNode(source_, std::int32_t(Id("R")), 0, 0);
  source_->boxCount = 100000;
  EXPECT_EQ(root->ExpandAncestors(tree_, -5, source_, 1, 1), 1);
  EXPECT_EQ(root->GetFather(), nullptr);
  root->Release();
}

TEST_F(TreeNodeTest, TheDirectLineWithAndWithoutItsSiblings) {
  // G and W have A (the line) and B; A and X have L, the line's end, who married Y.
  for (const char* n : {"G", "A", "B", "L", "BC"}) Named(n);
  for (const char* n : {"W", "X", "Y", "BW"}) Named(n, kSexFemale);
  Family("G", "W", {"A", "B"});
  Family("A", "X", {"L"});
  Family("L", "Y");
  Family("B", "BW", {"BC"});
  tree_->fLineOnly = 1;
  tree_->lineEnd = Id("L");
  struct Case {
    int siblings;
    const char* expected;
  };
  const Case cases[] = {
      {0, "G +W{A +X{L}}"},
      {1, "G +W{A +X{L} B}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.siblings);
    tree_->lineSiblings = c.siblings;
    ASSERT_EQ(Build("G", 0, 5), 1);
    EXPECT_EQ(Descendants(Root()), c.expected);
  }
}

TEST_F(TreeNodeTest, BadLinksEndTheBranchWithNoNodeAndNoError) {
  for (const char* n : {"R", "A", "B", "C", "K"}) Named(n);
  Named("S", kSexFemale);
  Named("Gone", kSexFemale);
  // A loop of parent links: R's father A is the son of B, whose father is R.
  Family("A", "", {"R"});
  Family("B", "", {"A"});
  Family("R", "", {"B"});
  // A family that lists its child twice, and a marriage to a spouse deleted since.
  const std::uint32_t twice = Family("R", "S", {"C"});
  Child(twice, Id("K"));
  Child(twice, Id("K"));
  Family("R", "Gone", {});
  Ind_Delete(file_, Id("Gone"));
  ASSERT_EQ(Build("R", -10, 10), 1);
  // The loop shows A and B once a half, as the duplicates they are, and goes no further.
  EXPECT_EQ(Ancestors(Root()), "R(A#2(B#1 -) -)");
  EXPECT_EQ(Descendants(Root()), "R{B#1{A#2}} +S{C K}");
  EXPECT_FALSE(Obnoxious());
  EXPECT_TRUE(message_boxes.empty());

  // A deleted current individual gives an empty tree, and that is no failure.
  Ind_Delete(file_, Id("R"));
  EXPECT_EQ(tree_->NewRoot(Id("R")), 1);
  EXPECT_EQ(Root(), nullptr);
  EXPECT_EQ(tree_->GetNumPages(), 1);
  tree_->Layout();
  tree_->DrawPage(0);
  EXPECT_TRUE(renderer_.boxes.empty());
}

TEST_F(TreeNodeTest, EveryFailedAllocationLeavesAnEmptyTree) {
  Pedigree();
  ASSERT_EQ(Build("R", -3, 2), 1);
  const std::string whole = Ancestors(Root()) + " / " + Descendants(Root());
  int failures = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    debug.clear();
    Hrg_FailAllocation(n);
    const int result = Build("R", -3, 2);
    Hrg_FailAllocation(0);
    if (result == 1) {
      EXPECT_EQ(Ancestors(Root()) + " / " + Descendants(Root()), whole);
      break;
    }
    ++failures;
    EXPECT_EQ(Root(), nullptr);
    // The root itself first ("eNewRoot"), then each node the expansions make.
    EXPECT_NE(debug.find(n == 1 ? "eNewRoot: Tree\\Tree(" : ": Tree\\Node("), std::string::npos)
        << debug;
    EXPECT_NE(debug.find(": Tree\\Tree("), std::string::npos) << debug;
  }
  EXPECT_GT(failures, 10);
  // The tree object itself and the chart object of Reset.
  Hrg_FailAllocation(1);
  EXPECT_EQ(Tree_New(source_, &renderer_, 240, 240, 1200), nullptr);
  EXPECT_NE(debug.find("eNew: Tree\\Tree("), std::string::npos);
  Chart_FailAllocation(1);
  EXPECT_EQ(Build("R", -3, 2), 0);
  Chart_FailAllocation(0);
  EXPECT_EQ(Root(), nullptr);
  EXPECT_NE(debug.find("eReset: Tree\\Tree("), std::string::npos);
  EXPECT_TRUE(message_boxes.empty());
}

TEST_F(TreeNodeTest, TraversalsVisitInTheirOrders) {
  // R with three spouses (children on the second and third) and a child of his own; parents F
  // and M, grandparents FF and FM.
  for (const char* n : {"R", "F", "FF", "A", "B", "C", "K"}) Named(n);
  for (const char* n : {"M", "FM", "S1", "S2", "S3"}) Named(n, kSexFemale);
  Family("FF", "FM", {"F"});
  Family("F", "M", {"R"});
  Family("R", "", {"K"});
  Family("R", "S1");
  Family("R", "S2", {"A"});
  Family("R", "S3", {"B", "C"});
  ASSERT_EQ(Build("R", -2, 1), 1);
  TreeNode* r = Root();
  struct Case {
    const char* name;
    std::function<void(ListStage*)> walk;
    const char* expected;
  };
  const Case cases[] = {
      {"pre-order up", [&](ListStage* s) { r->Traverse(tree_, s, -1); }, "R F FF FM M"},
      {"in-order up", [&](ListStage* s) { r->TraverseAncestors(tree_, s); }, "FF F FM R M"},
      {"post-order up", [&](ListStage* s) { r->TraversePost(tree_, s, -1); }, "FF FM F M R"},
      {"pre-order down", [&](ListStage* s) { r->Traverse(tree_, s, 1); }, "S1 R K S2 A S3 B C"},
      {"post-order down", [&](ListStage* s) { r->TraversePost(tree_, s, 1); },
       "S1 K R A S2 B C S3"},
      {"outward down", [&](ListStage* s) { r->TraverseOutward(tree_, s, 1); },
       "R S1 S2 A S3 B C K"},
      {"outward up", [&](ListStage* s) { r->TraverseOutward(tree_, s, -1); }, "R F FF FM M"},
      {"no direction", [&](ListStage* s) { r->Traverse(tree_, s, 0); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Order(c.walk), c.expected) << c.name;
}

TEST_F(TreeNodeTest, OffsetCarriesTheHalfItIsAskedFor) {
  Pedigree();
  ASSERT_EQ(Build("R", -1, 2), 1);
  TreeNode* r = Root();
  TreeNode* c1 = r->GetSpouse(0)->GetChild(0);
  r->Offset(10, 20, -1);
  EXPECT_EQ(r->GetFather()->GetX(), 10);
  EXPECT_EQ(r->GetMother()->GetY(), 20);
  EXPECT_EQ(c1->GetX(), 0);
  // Down: own children and each child's spouses (with their children), never the own spouses.
  c1->Offset(5, 0, 1);
  EXPECT_EQ(c1->GetX(), 5);
  EXPECT_EQ(c1->GetSpouse(0)->GetX(), 0);
  r->GetSpouse(0)->Offset(7, 0, 1);
  EXPECT_EQ(c1->GetX(), 12);
  EXPECT_EQ(c1->GetSpouse(0)->GetX(), 7);
  EXPECT_EQ(c1->GetSpouse(0)->GetChild(0)->GetX(), 7);
  r->Offset(1, 1, 0);
  EXPECT_EQ(r->GetX(), 11);
  EXPECT_EQ(r->GetFather()->GetX(), 10);
  // Ranges: null past the count, and a set past it only traces.
  EXPECT_EQ(r->GetSpouse(1), nullptr);
  r->SetSpouse(nullptr, 1);
  r->SetChild(nullptr, 0);
  EXPECT_NE(debug.find("eSpouseRange: Tree\\Node("), std::string::npos);
  EXPECT_NE(debug.find("eChildRange: Tree\\Node("), std::string::npos);
  EXPECT_NE(r->GetSpouse(0), nullptr);
}

TEST_F(TreeNodeTest, FitLeftShiftStopsAtTheLeftNeighboursOfEveryRow) {
  Pedigree();
  ASSERT_EQ(Build("R", 0, 2), 1);
  tree_->fAncestors = 0;
  tree_->Layout();
  // Rows: R S | C1 D C2 | E. C2 may move left only up to D's right edge plus the gap.
  TreeNode* s = Root()->GetSpouse(0);
  TreeNode* c2 = s->GetChild(1);
  TreeNode* d = s->GetChild(0)->GetSpouse(0);
  ASSERT_EQ(c2->GetLeftNeighbour(), d);
  std::int32_t room = 5000;
  EXPECT_EQ(c2->FitLeftShift(tree_, &room, 1), 0);
  EXPECT_EQ(room, 0);
  c2->SetX(c2->GetX() + 700);
  room = 5000;
  EXPECT_EQ(c2->FitLeftShift(tree_, &room, 1), 1);
  EXPECT_EQ(room, 700);
  // A node with two spouses or more never moves.
  Named("S2", kSexFemale);
  Family("R", "S2");
  ASSERT_EQ(Build("R", 0, 2), 1);
  room = 100;
  EXPECT_EQ(Root()->FitLeftShift(tree_, &room, 1), 0);
}

// Random families, grown down from founders: within the limits every individual shown has one
// first node, duplicates are numbered, and each node's links are links of the file.
TEST_F(TreeNodeTest, RandomFamiliesShowEachReachableIndividualOnce) {
  std::mt19937 random(107);
  const std::vector<std::uint32_t> people = RandomFamilies(random, 12, 120);
  for (int trial = 0; trial < 12; ++trial) {
    const std::uint32_t root = people[random() % people.size()];
    const int anc = -int(random() % 4);
    const int dsc = int(random() % 4);
    SCOPED_TRACE(testing::Message() << "root " << root << " limits " << anc << "/" << dsc);
    tree_->SetGenerationLimits(anc, dsc);
    ASSERT_EQ(tree_->NewRoot(root), 1);

    // Who the file says is within the limits, walked apart from the engine.
    std::set<std::uint32_t> expected{root};
    std::vector<std::pair<std::uint32_t, int>> up{{root, 0}};
    while (!up.empty()) {
      const auto [who, g] = up.back();
      up.pop_back();
      std::uint32_t f = 0, m = 0, fam = 0;
      FanLayout_ParentsOf(file_, who, &f, &m, &fam);
      if (g <= anc) continue;
      for (std::uint32_t p : {f, m}) {
        if (p == 0) continue;
        expected.insert(p);
        up.push_back({p, g - 1});
      }
    }
    std::vector<std::pair<std::uint32_t, int>> down{{root, 0}};
    while (!down.empty()) {
      const auto [who, g] = down.back();
      down.pop_back();
      for (std::uint32_t i = 1; i <= Ind_GetMarriageCount(file_, who); ++i) {
        const std::uint32_t mrg = Ind_GetMarriage(file_, who, i);
        const std::uint32_t partner = Mrg_GetSpouseOf(file_, who, mrg);
        if (partner != 0) expected.insert(partner);
        if (g >= dsc) continue;
        for (std::uint32_t c = 1; c <= Mrg_GetChildCount(file_, mrg); ++c) {
          const std::uint32_t child = Mrg_GetChild(file_, mrg, c);
          expected.insert(child);
          down.push_back({child, g + 1});
        }
      }
    }

    std::map<std::uint32_t, int> nodes, first;
    ListStage check([&](TreeNode* node) {
      const auto id = std::uint32_t(node->GetIndividual());
      ++nodes[id];
      if (node->IsFirstSighting()) ++first[id];
      std::uint32_t f = 0, m = 0, fam = 0;
      FanLayout_ParentsOf(file_, id, &f, &m, &fam);
      if (node->GetFather() != nullptr) {
        EXPECT_EQ(std::uint32_t(node->GetFather()->GetIndividual()), f);
      }
      if (node->GetMother() != nullptr) {
        EXPECT_EQ(std::uint32_t(node->GetMother()->GetIndividual()), m);
      }
      for (int s = 0; s < node->GetNumSpouses(); ++s) {
        TreeNode* spouse = node->GetSpouse(s);
        EXPECT_EQ(Mrg_GetSpouseOf(file_, id, std::uint32_t(spouse->GetMarriage())),
                  std::uint32_t(spouse->GetIndividual()));
        for (int c = 0; c < spouse->GetNumChildren(); ++c) {
          EXPECT_NE(Ind_FindParents(file_, std::uint32_t(spouse->GetMarriage()),
                                    std::uint32_t(spouse->GetChild(c)->GetIndividual())),
                    0u);
        }
      }
    });
    Root()->Traverse(tree_, &check, -1);
    ListStage down_check([&](TreeNode* node) {
      if (node != Root()) check.Visit(tree_, node, 1);
    });
    Root()->Traverse(tree_, &down_check, 1);
    std::set<std::uint32_t> shown;
    for (const auto& [id, count] : nodes) {
      shown.insert(id);
      EXPECT_EQ(first[id], 1) << "individual " << id;
      if (count > 1) {
        EXPECT_NE(source_->GetDuplicateNumber(std::int32_t(id)), 0u) << id;
      }
    }
    EXPECT_EQ(shown, expected);
  }
}

}  // namespace

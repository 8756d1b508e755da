// The page moves over a small fixed family: a branch moved to a new page leaves a box pointing
// forward and starts the new page with one pointing back; a child of a spouse goes with a copy of
// the partner; later moves join the page the first went to; a move that runs out of memory
// leaves the tree as it was; and the tests of what a node may still give away.
#include <gtest/gtest.h>

#include "app/charts/hourglass/tests/hourglass_fixture.h"

namespace {

class TreeMovesTest : public HourglassTest {
 protected:
  // R, son of F (son of FF and FM) and M; R's children E1 and E2 with no spouse shown, C1 to C3
  // with S and D with T.
  void SetUp() override {
    HourglassTest::SetUp();
    for (const char* n : {"R", "F", "FF", "C1", "C2", "C3", "D", "E1", "E2"}) Named(n);
    for (const char* n : {"M", "FM", "S", "T"}) Named(n, kSexFemale);
    Family("FF", "FM", {"F"});
    Family("F", "M", {"R"});
    Family("R", "", {"E1", "E2"});
    Family("R", "S", {"C1", "C2", "C3"});
    Family("R", "T", {"D"});
    ASSERT_EQ(Build("R", -2, 1), 1);
    ASSERT_EQ(Descendants(Root()), "R{E1 E2} +S{C1 C2 C3} +T{D}");
  }
  // The new page's root becomes page 1, as the splitter registers it (the tree owns it then).
  void Register(TreeNode* root) {
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(tree_->NewPage(), 1);
    ASSERT_TRUE(tree_->SetPageRoot(root));
  }
  TreeNode* Spouse(int n) { return Root()->GetSpouse(n); }
};

TEST_F(TreeMovesTest, EachMoveLeavesABoxForwardAndStartsItsPageWithOneBack) {
  struct Case {
    const char* name;
    std::function<TreeNode*()> move;
    std::string page0;  // what page 0 shows of the moved side after the move
    std::string page1;  // the new page from its root
  };
  const Case cases[] = {
      {"the father's parents", [&] { return Root()->GetFather()->SplitAncestors(tree_); },
       "R(F(>1 -) M)", ">0(F(FF FM) -)"},
      {"a child with no spouse shown", [&] { return Root()->MoveChild(tree_, 1); },
       "R{E1 >1} +S{C1 C2 C3} +T{D}", "R{>0 E2}"},
      {"a child of a marriage goes with a copy of the partner",
       [&] { return Spouse(0)->MoveChild(tree_, 2); }, "R{E1 E2} +S{C1 C2 >1} +T{D}",
       "R +S{>0 C3}"},
      {"a spouse with her children", [&] { return Root()->MoveSpouse(tree_, 1); },
       "R{E1 E2} +S{C1 C2 C3} +>1", "R +>0 +T{D}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Build("R", -2, 1), 1);
    tree_->Layout();
    TreeNode* root = c.move();
    ASSERT_NE(root, nullptr);
    const bool ancestors = c.page1[0] == '>';
    EXPECT_EQ(ancestors ? Ancestors(Root()) : Descendants(Root()), c.page0);
    EXPECT_EQ(ancestors ? Ancestors(root) : Descendants(root), c.page1);
    Register(root);
    EXPECT_FALSE(Obnoxious()) << debug;
  }
}

TEST_F(TreeMovesTest, TheBoxesNameTheirPagesAndTheCopiesRepeatTheirNode) {
  tree_->Layout();
  TreeNode* father = Root()->GetFather();
  const NodeRect before{father->GetX(), father->GetY(), 0, 0};
  TreeNode* back = father->SplitAncestors(tree_);
  Register(back);
  TreeNode* to = father->GetFather();
  ASSERT_TRUE(to->IsContinuationBox());
  EXPECT_EQ(to->GetContinuationPage(), 1);
  EXPECT_GT(to->GetIndividual(), 0) << "a box forward holds its page";
  EXPECT_EQ(to->GetGeneration(), father->GetGeneration() - 1);
  EXPECT_EQ(to->GetX(), before.left);
  EXPECT_EQ(to->GetY(), before.top - to->GetHeight());
  EXPECT_EQ(to->GetWidth(), 800) << "measured as the renderer draws it";
  EXPECT_TRUE(back->IsContinuationBox());
  EXPECT_FALSE(back->IsBlank()) << "a box back to page 0 holds 0 but is no blank box";
  EXPECT_EQ(back->GetContinuationPage(), 0);
  EXPECT_EQ(back->GetGeneration(), father->GetGeneration() + 1);
  TreeNode* copy = back->GetFather();
  EXPECT_TRUE(copy->IsPageCopy());
  EXPECT_EQ(copy->GetIndividual(), father->GetIndividual());
  EXPECT_EQ(copy->GetGeneration(), father->GetGeneration());
  EXPECT_EQ(copy->GetWidth(), father->GetWidth());

  // A spouse's boxes stand in a spouse list: marriage 1, on the spouse's own row.
  TreeNode* spouse_copy = Root()->MoveSpouse(tree_, 1);
  ASSERT_NE(spouse_copy, nullptr);
  ASSERT_EQ(tree_->NewPage(), 2);
  ASSERT_TRUE(tree_->SetPageRoot(spouse_copy));
  TreeNode* forward = Root()->GetSpouse(1);
  EXPECT_EQ(forward->GetContinuationPage(), 2);
  EXPECT_EQ(forward->GetMarriage(), 1);
  EXPECT_EQ(forward->GetGeneration(), 0);
  EXPECT_EQ(spouse_copy->GetSpouse(0)->GetMarriage(), 1);
}

TEST_F(TreeMovesTest, LaterMovesJoinThePageTheFirstWentTo) {
  TreeNode* partner = Spouse(0)->MoveChild(tree_, 2);
  Register(partner);
  // The child before the box forward joins it; the count drops by one each time.
  EXPECT_EQ(Spouse(0)->MoveChild(tree_, 1), partner->GetSpouse(0));
  EXPECT_EQ(Descendants(Root()), "R{E1 E2} +S{C1 >1} +T{D}");
  EXPECT_EQ(Descendants(partner), "R +S{>0 C3 C2}");
  EXPECT_EQ(Spouse(0)->MoveChild(tree_, 0), partner->GetSpouse(0));
  EXPECT_EQ(Descendants(Root()), "R{E1 E2} +S{>1} +T{D}");
  EXPECT_EQ(Descendants(partner), "R +S{>0 C3 C2 C1}");
  // The box forward itself never moves.
  EXPECT_EQ(Spouse(0)->MoveChild(tree_, 0), nullptr);
  EXPECT_TRUE(Obnoxious());
  EXPECT_EQ(Descendants(Root()), "R{E1 E2} +S{>1} +T{D}");
}

TEST_F(TreeMovesTest, AMoveThatRunsOutOfMemoryLeavesTheTreeAsItWas) {
  const std::string anc = Ancestors(Root());
  const std::string dsc = Descendants(Root());
  struct Case {
    const char* name;
    std::function<TreeNode*()> move;
  };
  const Case cases[] = {
      {"ancestors", [&] { return Root()->GetFather()->SplitAncestors(tree_); }},
      {"own child", [&] { return Root()->MoveChild(tree_, 1); }},
      {"spouse's child", [&] { return Spouse(0)->MoveChild(tree_, 2); }},
      {"spouse", [&] { return Root()->MoveSpouse(tree_, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int failures = 0;
    for (int n = 1;; ++n) {
      debug.clear();
      Hrg_FailAllocation(n);
      TreeNode* root = c.move();
      Hrg_FailAllocation(0);
      if (root != nullptr) {
        Register(root);
        break;
      }
      ++failures;
      EXPECT_NE(debug.find("Tree\\Node"), std::string::npos) << "a trace line names the file";
      EXPECT_EQ(Ancestors(Root()), anc);
      EXPECT_EQ(Descendants(Root()), dsc);
    }
    EXPECT_GE(failures, 3);
    ASSERT_EQ(Build("R", -2, 1), 1);
  }
}

TEST_F(TreeMovesTest, WhatANodeMayStillGiveAway) {
  struct State {
    const char* name;
    std::function<void()> moves;
    int page;
    std::function<TreeNode*()> node;
    int child_blocked;
    int spouse_blocked;  // -1: not asked (no spouses)
  };
  TreeNode* page1 = nullptr;
  const State states[] = {
      {"the root as built", [] {}, 0, [&] { return Root(); }, 0, 0},
      {"the root with its second child and its second spouse gone",
       [&] {
         Register(Root()->MoveChild(tree_, 1));
         TreeNode* wife = Root()->MoveSpouse(tree_, 1);
         ASSERT_EQ(tree_->NewPage(), 2);
         ASSERT_TRUE(tree_->SetPageRoot(wife));
       },
       0, [&] { return Root(); }, 1, 1},
      {"a spouse with children", [] {}, 0, [&] { return Spouse(0); }, 0, -1},
      {"a spouse left with one box forward",
       [&] {
         page1 = Spouse(0)->MoveChild(tree_, 2);
         Register(page1);
         Spouse(0)->MoveChild(tree_, 1);
         Spouse(0)->MoveChild(tree_, 0);
       },
       0, [&] { return Spouse(0); }, 1, -1},
      {"the head of a page with one child moved",
       [&] {
         page1 = Spouse(0)->MoveChild(tree_, 2);
         Register(page1);
       },
       1, [&] { return page1->GetSpouse(0); }, 1, -1},
      {"the head of a page with two children moved",
       [&] {
         page1 = Spouse(0)->MoveChild(tree_, 2);
         Register(page1);
         Spouse(0)->MoveChild(tree_, 1);
       },
       1, [&] { return page1->GetSpouse(0); }, 0, -1},
      {"the root of a page of one spouse moved",
       [&] {
         page1 = Root()->MoveSpouse(tree_, 1);
         Register(page1);
       },
       1, [&] { return page1; }, -1, 1},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(Build("R", -2, 1), 1);
    s.moves();
    tree_->SetCurrentPage(s.page);
    TreeNode* node = s.node();
    if (s.child_blocked >= 0) {
      EXPECT_EQ(node->ChildSplitBlocked(tree_), s.child_blocked);
    }
    if (s.spouse_blocked >= 0) {
      EXPECT_EQ(node->SpouseSplitBlocked(tree_), s.spouse_blocked);
    }
    tree_->SetCurrentPage(0);
  }
}

}  // namespace

// The tree object over a fixed-size renderer: the stage order and its progress, cancelling,
// the shared stages, the page table's bounds, hit tests from a table of points, continuation
// jumps, the index, the marks and the relationship highlight.
#include <gtest/gtest.h>

#include "app/charts/hourglass/tests/hourglass_fixture.h"
#include "app/names/style_access.h"
#include "app/records/ind_flags.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"

namespace {

class TreeTest : public HourglassTest {
 protected:
  // R, son of F and M, married to S with children C1 and C2.
  void SetUp() override {
    HourglassTest::SetUp();
    for (const char* n : {"R", "F", "C1", "C2"}) Named(n);
    for (const char* n : {"M", "S"}) Named(n, kSexFemale);
    Family("F", "M", {"R"});
    Family("R", "S", {"C1", "C2"});
  }
  const FixedRenderer::Box* Drawn(const std::string& name) const {
    for (const auto& b : renderer_.boxes) {
      if (!b.continuation && std::uint32_t(b.individual) == Id(name)) return &b;
    }
    return nullptr;
  }
};

TEST_F(TreeTest, LayoutPlacesEveryBoxOnceWithoutOverlapAndDrawsTheRows) {
  ASSERT_EQ(Build("R", -1, 1), 1);
  tree_->Layout();
  ASSERT_FALSE(tree_->fCanceled);
  tree_->DrawPage(0);
  ASSERT_EQ(renderer_.boxes.size(), 6u);  // the root once, though both halves hold it
  for (std::size_t i = 0; i < renderer_.boxes.size(); ++i) {
    const auto& a = renderer_.boxes[i];
    EXPECT_GE(a.x, tree_->pageMargin + tree_->maxGenLabel);
    EXPECT_LE(a.x + a.w, tree_->chartWidth);  // the view adds the right margin
    for (std::size_t j = i + 1; j < renderer_.boxes.size(); ++j) {
      const auto& b = renderer_.boxes[j];
      EXPECT_TRUE(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y)
          << i << " overlaps " << j;
    }
  }
  // Parents above the root, children below, spouses beside.
  EXPECT_LT(Drawn("F")->y, Drawn("R")->y);
  EXPECT_EQ(Drawn("S")->y, Drawn("R")->y);
  EXPECT_GT(Drawn("C1")->y, Drawn("R")->y);
  EXPECT_LT(Drawn("C1")->x, Drawn("C2")->x);
  EXPECT_EQ(tree_->maxGenLabel, 500);
  EXPECT_EQ(renderer_.labels, (std::vector<int>{-1, 1}));  // the root's row has none
  EXPECT_GT(renderer_.lines, 0);
}

TEST_F(TreeTest, ProgressCountsNineStepsAndACancelStopsAtOnce) {
  struct Case {
    const char* name;
    int overlap_breaks;
    int cancel_at;
    std::vector<int> steps;
    bool canceled;
  };
  const Case cases[] = {
      {"every stage", 0, -1, {0, 1, 2, 3, 4, 5, 6, 7}, false},
      {"page borders kept out", 1, -1, {0, 1, 2, 3, 4, 5, 6}, false},
      {"cancelled at the first report", 0, 0, {0}, true},
      {"cancelled at the descendants", 0, 4, {0, 1, 2, 3, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Build("R", -1, 1), 1);
    renderer_.steps.clear();
    renderer_.totals.clear();
    renderer_.cancel_at = c.cancel_at;
    tree_->fOverlapBreaks = c.overlap_breaks;
    tree_->Layout();
    EXPECT_EQ(renderer_.steps, c.steps);
    for (int total : renderer_.totals) EXPECT_EQ(total, kTreeProgressSteps);
    EXPECT_EQ(tree_->fCanceled != 0, c.canceled);
    EXPECT_EQ(debug.find("eCanceled: Tree\\Tree(") != std::string::npos, c.canceled);
    debug.clear();
  }
  // Cancelled after measuring: nothing was placed.
  ASSERT_EQ(Build("R", -1, 1), 1);
  renderer_.cancel_at = 0;
  tree_->Layout();
  EXPECT_EQ(Root()->GetFather()->GetY(), 0);
  EXPECT_EQ(Root()->GetWidth(), 1000);
}

TEST_F(TreeTest, TheStagesAreSharedAndTheirFailureMakesNoTree) {
  EXPECT_EQ(Tree_StageUsers(), 1);
  Tree* second = Tree_New(source_, &renderer_, 240, 240, 1200);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Tree_StageUsers(), 2);
  EXPECT_EQ(second->Stage(kStageClicker), tree_->Stage(kStageClicker));
  second->Release();
  tree_->Release();
  tree_ = nullptr;
  EXPECT_EQ(Tree_StageUsers(), 0);
  Tree_FailStageCreation(3);
  EXPECT_EQ(Tree_New(source_, &renderer_, 240, 240, 1200), nullptr);
  EXPECT_EQ(Tree_StageUsers(), 0);
  EXPECT_NE(debug.find("eLayAncestor: Tree\\Tree("), std::string::npos);
  EXPECT_NE(debug.find("eCtor: Tree\\Tree("), std::string::npos);
  tree_ = Tree_New(source_, &renderer_, 240, 240, 1200);
  ASSERT_NE(tree_, nullptr);
  EXPECT_EQ(Tree_StageUsers(), 1);
}

TEST_F(TreeTest, HitTestsSelectTheBoxUnderThePoint) {
  ASSERT_EQ(Build("R", -1, 1), 1);
  tree_->Layout();
  TreeNode* r = Root();
  const std::int32_t x = r->GetX(), y = r->GetY(), w = r->GetWidth(), h = r->GetHeight();
  struct Case {
    const char* name;
    std::int32_t px, py;
    const char* selected;  // "" for none
  };
  const Case cases[] = {
      {"the middle", x + w / 2, y + h / 2, "R"},
      {"the top-left corner", x, y, "R"},
      {"the right edge is outside", x + w, y + 1, ""},
      {"the bottom edge is outside", x + 1, y + h, ""},
      {"the spouse beside", x + w + 240 + 10, y + 10, "S"},
      {"the gap between", x + w + 100, y + 10, ""},
      {"the father above", r->GetFather()->GetX() + 5, r->GetFather()->GetY() + 5, "F"},
      {"a child below", r->GetSpouse(0)->GetChild(1)->GetX() + 5,
       r->GetSpouse(0)->GetChild(1)->GetY() + 5, "C2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree_->HitTest(0, c.px, c.py);
    int continuation = -1;
    const std::uint32_t id = tree_->GetSelectedIndividual(&continuation);
    EXPECT_EQ(id, *c.selected ? Id(c.selected) : 0u);
    EXPECT_EQ(continuation, 0);
    EXPECT_EQ(tree_->GetClickedPage(), 0);
    if (*c.selected) {
      NodeRect rect;
      tree_->GetSelectedRect(&rect);
      EXPECT_TRUE(c.px >= rect.left && c.px < rect.right && c.py >= rect.top && c.py < rect.bottom);
      EXPECT_EQ(tree_->pselected->IsSelected(), 1);
    }
  }
  // Selecting another box clears the old one's mark.
  tree_->HitTest(0, x + 1, y + 1);
  TreeNode* first = tree_->pselected;
  tree_->HitTest(0, r->GetFather()->GetX() + 1, r->GetFather()->GetY() + 1);
  EXPECT_EQ(first->IsSelected(), 0);
  EXPECT_EQ(tree_->GetSelectionTargetPage(), 0);
  EXPECT_EQ(tree_->IsSelectionContinuation(), 0);
}

TEST_F(TreeTest, PagesOutsideTheTableAreReportedAndLeftAlone) {
  ASSERT_EQ(Build("R", -1, 1), 1);
  tree_->Layout();
  tree_->HitTest(0, Root()->GetX() + 1, Root()->GetY() + 1);
  for (int page : {-1, 1, kTreeMaxPages}) {
    SCOPED_TRACE(page);
    renderer_.boxes.clear();
    tree_->DrawPage(page);
    tree_->HitTest(page, Root()->GetX() + 1, Root()->GetY() + 1);
    EXPECT_TRUE(renderer_.boxes.empty());
    EXPECT_EQ(tree_->GetSelectedIndividual(nullptr), Id("R"));
    EXPECT_EQ(tree_->GetClickedPage(), 0);
  }
  EXPECT_NE(debug.find("!OBNOXIOUS!DISOBEYED!0 <= npage && npage < GetNumPages(): Tree\\Tree("),
            std::string::npos);
  EXPECT_TRUE(message_boxes.empty());
  EXPECT_EQ(tree_->NextPage(), 0);
  EXPECT_EQ(tree_->GetCurrentPage(), 0);
  EXPECT_EQ(tree_->GetPageRootAt(1), nullptr);
}

TEST_F(TreeTest, ThePageTableRefusesAPagePastItsEnd) {
  ASSERT_EQ(Build("R", 0, 0), 1);
  tree_->_nNextPage = kTreeMaxPages - 2;
  EXPECT_EQ(tree_->NewPage(), kTreeMaxPages - 1);
  EXPECT_TRUE(tree_->SetPageRoot(nullptr)) << "the last entry is the table's own";
  EXPECT_FALSE(tree_->fSplitFailed);
  EXPECT_EQ(tree_->NewPage(), -1);
  EXPECT_EQ(tree_->_nNextPage, kTreeMaxPages - 1) << "no page past the table";
  EXPECT_TRUE(tree_->fSplitFailed);
  EXPECT_NE(debug.find("!OBNOXIOUS!DISOBEYED!_nNextPage+1 < MaxPages"), std::string::npos);
  EXPECT_TRUE(message_boxes.empty());
  tree_->_nNextPage = 0;
}

TEST_F(TreeTest, ContinuationBoxesJumpToThePageThatComesBack) {
  ASSERT_EQ(Build("R", 0, 0), 1);
  // Page 0's root leads to page 1 through a continuation box in its spouse list; page 1's root
  // is a continuation box that comes from page 0.
  TreeNode* to = TreeNode::NewContinuation(1, 1, 0);
  TreeNode* back = TreeNode::NewContinuation(0, 0, 0);
  ASSERT_TRUE(to && back);
  to->SetPosition(5000, 0);
  to->SetSize(800, 600);
  back->SetPosition(2000, 3000);
  back->SetSize(800, 600);
  Root()->SetSize(1000, 600);
  ASSERT_EQ(tree_->NewPage(), 1);
  ASSERT_TRUE(tree_->SetPageRoot(back));
  // Hang the to-box on the root as a spouse so that the page walks reach it.
  ASSERT_EQ(Root()->GetNumSpouses(), 1);
  TreeNode* spouse = Root()->GetSpouse(0);
  Root()->SetSpouse(to, 0);

  tree_->HitTest(0, 5001, 1);
  int continuation = 0;
  EXPECT_EQ(tree_->GetSelectedIndividual(&continuation), 0u);
  EXPECT_EQ(continuation, 1);
  EXPECT_EQ(tree_->GetSelectionTargetPage(), 2);
  NodeRect out;
  EXPECT_EQ(tree_->GoToContinuedPage(&out), 1);
  EXPECT_EQ(tree_->pselected, back);
  EXPECT_EQ(out.left, 2000);
  EXPECT_EQ(out.bottom, 3600);
  EXPECT_EQ(tree_->GetClickedPage(), 1);
  EXPECT_EQ(to->IsSelected(), 0);
  // An ordinary box goes nowhere.
  tree_->HitTest(0, 1, 1);
  EXPECT_EQ(tree_->GoToContinuedPage(&out), 0);
  EXPECT_EQ(out.right, 0);
  Root()->SetSpouse(spouse, 0);
  to->Release();
}

TEST_F(TreeTest, IndexAndMarksCoverEveryIndividualShown) {
  ASSERT_EQ(Build("R", -1, 1), 1);
  tree_->Layout();
  EXPECT_EQ(tree_->BuildIndex(), 1);
  std::set<std::uint32_t> indexed;
  for (const auto& [page, id] : renderer_.index) {
    EXPECT_EQ(page, 0);
    indexed.insert(id);
  }
  EXPECT_EQ(indexed,
            (std::set<std::uint32_t>{Id("R"), Id("F"), Id("M"), Id("S"), Id("C1"), Id("C2")}));
  const std::uint32_t outsider = Named("X");
  tree_->MarkIndividuals(IND_TEMP_1);
  for (const auto& [name, id] : ids_) {
    EXPECT_EQ(Ind_GetFlag(file_, id, IND_TEMP_1) != 0, id != outsider) << name;
  }
  EXPECT_EQ(source_->markField, 0u);
}

TEST_F(TreeTest, TheRelationshipHighlightMarksTheChainBetweenTheTwoChosen) {
  ASSERT_EQ(Build("R", -1, 1), 1);
  const StyleSet set = Style_NewSet(file_, 0);
  Style_SetValue(file_, set, 0, 0, kStyleKeyHighlight, 1, 0);
  Style_SetValue(file_, set, 0, 0, kStyleKeyHighlightFirst, Id("M"), 0);
  Style_SetValue(file_, set, 0, 0, kStyleKeyHighlightSecond, Id("C2"), 0);
  tree_->styleSet = set;
  tree_->Layout();
  std::string marked;
  ListStage collect([&](TreeNode* node) {
    if (node->IsHighlighted() && marked.find(Name(node)) == std::string::npos) {
      marked += Name(node) + " ";
    }
  });
  Root()->Traverse(tree_, &collect, -1);
  Root()->Traverse(tree_, &collect, 1);
  // C2 hangs from S's box: the chain from R runs down through it.
  EXPECT_EQ(marked, "R M S C2 ");
  tree_->DrawPage(0);
  // Up: R's stem, the bar and M's stem; down: S's stem, the bar and C2's stem, drawn again with
  // the highlighted part of the bar over the rest.
  EXPECT_EQ(renderer_.highlighted_lines, 9);
  // Switched off, the marks go.
  Style_SetValue(file_, set, 0, 0, kStyleKeyHighlight, 0, 0);
  tree_->Layout();
  EXPECT_FALSE(Root()->IsHighlighted());
}

}  // namespace

// The page splitter over a fixed-size renderer: a chart that fits stays one page; ancestors are
// cut off one person at a time and spouses go before children; over random families every box
// lies inside its page (fudge pages aside, which the splitter reports), every box forward is
// answered by one box back and everyone shown is on some page; a full page table, pages of no
// usable size and boxes too big end the split as failed with an empty tree; and the relationship
// highlight follows a chain across pages.
#include "app/charts/hourglass/tree_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "app/charts/hourglass/tests/hourglass_fixture.h"
#include "app/names/style_access.h"
#include "app/store/style_keys.h"

namespace {

class TreePageTest : public HourglassTest {
 protected:
  void TearDown() override {
    Tree_LimitPages(0);
    HourglassTest::TearDown();
  }
  // Book layout on pages of the given size, with the view's book overrides.
  void Paged(std::int32_t width, std::int32_t height, bool labels = false) {
    tree_->fPaged = 1;
    tree_->fSameSize = 0;
    tree_->ancStyle = 2;
    tree_->dscStyle = 1;
    tree_->fEmptyBranches = 0;
    tree_->fGenLabels = labels ? 1 : 0;
    tree_->pageWidth = renderer_.page_w = width;
    tree_->pageHeight = renderer_.page_h = height;
  }
  std::vector<TreeNode*> PageNodes(int page) {
    std::vector<TreeNode*> out;
    std::set<TreeNode*> seen;
    TreeNode* root = tree_->GetPageRootAt(page);
    if (root == nullptr) return out;
    ListStage list([&](TreeNode* node) {
      if (seen.insert(node).second) out.push_back(node);
    });
    root->Walk(tree_, &list, iNode::dirAncestors);
    root->Walk(tree_, &list, iNode::dirDescendants);
    return out;
  }
  // Every individual the tree shows, on all its pages.
  std::set<std::uint32_t> Shown() {
    std::set<std::uint32_t> out;
    for (int p = 0; p < tree_->GetNumPages(); ++p) {
      for (TreeNode* node : PageNodes(p)) {
        if (!node->IsContinuationBox() && node->GetIndividual() > 0) {
          out.insert(std::uint32_t(node->GetIndividual()));
        }
      }
    }
    return out;
  }
  // R married five times, a child of each marriage.
  void FiveMarriages() {
    Named("R");
    for (int i = 1; i <= 5; ++i) {
      const std::string n = std::to_string(i);
      Named("S" + n, kSexFemale);
      Named("C" + n);
      Family("R", "S" + n, {"C" + n});
    }
  }
};

TEST_F(TreePageTest, AChartThatFitsStaysOnePage) {
  for (const char* n : {"R", "F", "C"}) Named(n);
  for (const char* n : {"M", "S"}) Named(n, kSexFemale);
  Family("F", "M", {"R"});
  Family("R", "S", {"C"});
  ASSERT_EQ(Build("R", -2, 2), 1);
  Paged(18000, 24000, true);
  tree_->Layout();
  EXPECT_FALSE(tree_->fCanceled);
  EXPECT_EQ(tree_->GetNumPages(), 1);
  const std::string converged = "***converged!\n";
  EXPECT_EQ(debug.find(converged), debug.rfind(converged));
  EXPECT_NE(debug.find(converged), std::string::npos);
  const TreePageRect rect = TreePage_Rect(tree_);
  for (TreeNode* node : PageNodes(0)) {
    EXPECT_GE(node->GetX(), rect.left) << Name(node);
    EXPECT_LE(node->GetX() + node->GetWidth(), rect.right) << Name(node);
  }
  // The labels' column: a page 10,000 wide with margin 1,200 and labels 900 wide.
  tree_->pageWidth = 10000;
  tree_->maxGenLabel = 900;
  EXPECT_EQ(TreePage_Rect(tree_).left, 3300);
  EXPECT_EQ(TreePage_Rect(tree_).right, 8800);
}

TEST_F(TreePageTest, AncestorsAreCutOffOnePersonAtATimeFromTheRight) {
  // Three generations above R: eight great-grandparents do not fit across the page.
  Named("R");
  std::vector<std::string> row{"R"};
  for (int g = 1; g <= 3; ++g) {
    std::vector<std::string> next;
    for (const std::string& child : row) {
      Named(child + "f");
      Named(child + "m", kSexFemale);
      Family(child + "f", child + "m", {child});
      next.push_back(child + "f");
      next.push_back(child + "m");
    }
    row = next;
  }
  ASSERT_EQ(Build("R", -3, 0), 1);
  Paged(7000, 9000);
  tree_->Layout();
  ASSERT_FALSE(tree_->fCanceled) << debug;
  ASSERT_GE(tree_->GetNumPages(), 2);
  // The mother is the rightmost of the parents' row: her parents leave first; a row up the
  // father's mother's, then his father's (the row, centred on the root, still reached past the
  // left margin); on the mother's page her mother's parents leave in turn.
  EXPECT_EQ(Ancestors(Root()), "R(Rf(Rff(>3 -) Rfm(>2 -)) Rm(>1 -))");
  EXPECT_EQ(Ancestors(tree_->GetPageRootAt(1)), ">0(Rm(Rmf(Rmff Rmfm) Rmm(>4 -)) -)");
  EXPECT_EQ(Ancestors(tree_->GetPageRootAt(2)), ">0(Rfm(Rfmf Rfmm) -)");
  EXPECT_EQ(Ancestors(tree_->GetPageRootAt(3)), ">0(Rff(Rfff Rffm) -)");
}

TEST_F(TreePageTest, SpousesGoBeforeChildrenTheLastFirstToOnePage) {
  FiveMarriages();
  ASSERT_EQ(Build("R", 0, 1), 1);
  Paged(9000, 9000);
  tree_->Layout();
  ASSERT_FALSE(tree_->fCanceled) << debug;
  ASSERT_EQ(tree_->GetNumPages(), 2);
  // The fifth marriage moved first; the fourth joined its page, and no page more was made for it.
  EXPECT_EQ(Descendants(Root()), "R +S1{C1} +S2{C2} +S3{C3} +>1");
  EXPECT_EQ(Descendants(tree_->GetPageRootAt(1)), "R +>0 +S5{C5} +S4{C4}");
}

TEST_F(TreePageTest, OverRandomFamiliesEveryoneIsOnAPageInsideItAndBoxesPairAcrossPages) {
  int paged = 0, multi = 0, fudged = 0;
  for (int seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const std::vector<std::uint32_t> people = RandomFamilies(random, 12, 120);
    const std::uint32_t root = people[random() % people.size()];
    tree_->SetGenerationLimits(-4, 4);
    ASSERT_EQ(tree_->NewRoot(root), 1);
    tree_->fPaged = 0;
    tree_->Layout();
    const std::set<std::uint32_t> whole = Shown();
    ASSERT_EQ(tree_->NewRoot(root), 1);
    const std::int32_t widths[] = {7000, 9000, 12000};
    Paged(widths[seed % 3], 12000, seed % 2 == 0);
    debug.clear();
    tree_->Layout();
    if (tree_->fCanceled) {
      // A split that gives up keeps nothing half made.
      EXPECT_EQ(tree_->GetAbsoluteRoot(), nullptr);
      EXPECT_EQ(tree_->GetNumPages(), 1);
      continue;
    }
    ++paged;
    if (tree_->GetNumPages() > 1) ++multi;
    EXPECT_EQ(Shown(), whole) << "everyone shown is on some page";
    const TreePageRect rect = TreePage_Rect(tree_);
    std::map<std::pair<int, int>, int> forward, back;
    for (int p = 0; p < tree_->GetNumPages(); ++p) {
      if (tree_->IsFudged(p)) ++fudged;
      for (TreeNode* node : PageNodes(p)) {
        if (!tree_->IsFudged(p)) {
          EXPECT_TRUE(node->GetX() >= rect.left && node->GetX() + node->GetWidth() <= rect.right &&
                      node->GetY() >= rect.top && node->GetY() + node->GetHeight() <= rect.bottom)
              << "page " << p << " " << Name(node) << " at " << node->GetX() << "," << node->GetY();
        }
        if (!node->IsContinuationBox()) continue;
        if (node->GetIndividual() > 0) {
          ++forward[{p, node->GetContinuationPage()}];
        } else {
          ++back[{node->GetContinuationPage(), p}];
        }
      }
    }
    EXPECT_EQ(forward, back) << "every box forward answered by one back";
    for (const auto& [key, count] : forward) {
      EXPECT_EQ(count, 1);
      EXPECT_LT(key.first, key.second) << "boxes point forward to later pages";
      EXPECT_LT(key.second, tree_->GetNumPages());
    }
  }
  EXPECT_GE(paged, 12);
  EXPECT_GE(multi, 6) << "the families must need pages";
  std::printf("%d of 24 split, %d on several pages, %d fudge pages\n", paged, multi, fudged);
}

TEST_F(TreePageTest, AFullPageTableEndsTheSplitAsFailedWithNothingHalfMade) {
  FiveMarriages();
  ASSERT_EQ(Build("R", 0, 1), 1);
  Paged(6000, 9000);
  tree_->Layout();
  ASSERT_FALSE(tree_->fCanceled);
  const int needed = tree_->GetNumPages();
  ASSERT_GE(needed, 3);
  Tree_LimitPages(needed - 1);
  ASSERT_EQ(Build("R", 0, 1), 1);
  debug.clear();
  tree_->Layout();
  EXPECT_TRUE(tree_->fSplitFailed);
  EXPECT_TRUE(tree_->fCanceled);
  EXPECT_NE(debug.find("!OBNOXIOUS!DISOBEYED!_nNextPage+1 < MaxPages"), std::string::npos);
  EXPECT_EQ(tree_->GetAbsoluteRoot(), nullptr);
  EXPECT_EQ(tree_->GetNumPages(), 1);
  EXPECT_EQ(renderer_.busy, 1) << "the view shows its busy state";
  EXPECT_TRUE(message_boxes.empty());
}

TEST_F(TreePageTest, PagesOfNoUsableSizeAndBoxesTooBigAreRefusedBeforeSplitting) {
  FiveMarriages();
  struct Case {
    const char* name;
    std::int32_t width, height, margin;
  };
  const Case cases[] = {
      {"a page of no width", 0, 9000, 1200},
      {"a page of no height", 6000, 0, 1200},
      {"a page smaller than the least box inside its margins", 2800, 2800, 1200},
      {"margins below zero", 6000, 9000, -1},
      {"a box more than two thirds of the page wide", 1400, 9000, 100},
      {"a box more than half the page tall", 6000, 3000, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Build("R", 0, 1), 1);
    Paged(c.width, c.height);
    tree_->pageMargin = c.margin;
    renderer_.busy = 0;
    tree_->Layout();
    EXPECT_TRUE(tree_->fSplitFailed);
    EXPECT_TRUE(tree_->fCanceled);
    EXPECT_EQ(renderer_.busy, 1);
    EXPECT_EQ(tree_->GetAbsoluteRoot(), nullptr);
    tree_->pageMargin = 1200;
  }
}

TEST_F(TreePageTest, TheRelationshipHighlightCrossesThePagesThroughTheirBoxes) {
  FiveMarriages();
  ASSERT_EQ(Build("R", 0, 1), 1);
  const StyleSet set = Style_NewSet(file_, 0);
  Style_SetValue(file_, set, 0, 0, kStyleKeyHighlight, 1, 0);
  Style_SetValue(file_, set, 0, 0, kStyleKeyHighlightFirst, Id("C1"), 0);
  Style_SetValue(file_, set, 0, 0, kStyleKeyHighlightSecond, Id("C5"), 0);
  tree_->styleSet = set;
  Paged(9000, 9000);
  tree_->Layout();
  ASSERT_FALSE(tree_->fCanceled);
  ASSERT_GE(tree_->GetNumPages(), 2);
  std::vector<std::string> marked;
  for (int p = 0; p < tree_->GetNumPages(); ++p) {
    for (TreeNode* node : PageNodes(p)) {
      if (node->IsHighlighted()) marked.push_back(std::to_string(p) + ":" + Name(node));
    }
  }
  // From C1 on page 0 through the box to page 1 in R's spouse list and the box back on page 1
  // to C5.
  for (const char* want : {"0:C1", "0:R", "0:>1", "1:>0", "1:C5"}) {
    EXPECT_NE(std::find(marked.begin(), marked.end(), want), marked.end()) << want;
  }
}

}  // namespace

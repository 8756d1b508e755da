#include "app/charts/hourglass/tree_page.h"

#include <algorithm>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/charts/hourglass/tree_source.h"
#include "app/charts/hourglass/tree_stages.h"
#include "app/shell/debug_message.h"

namespace {

constexpr const char* kPageFile = "Tree\\treepg";
// Layouts in a row on one side of one page with nothing moved before the split gives up.
constexpr int kPageTries = 5;
constexpr int kPageProgressFirst = 100;

void page_run(Tree* tree, TreeStageId id, int dir) {
  LayStage* stage = tree->Stage(id);
  if (stage->Run(tree, dir) == 0) Hrg_Trace(stage->Tag(), kPageFile);
}

// The stages that end a side's layout: page 0 keeps its root in the middle of the page, any
// other page starts from its own root at the origin and is moved to the page's margins.
struct PageStages {
  bool zero;
  TreeStageId final;
};

PageStages page_stages(const Tree* tree) {
  if (tree->GetCurrentPage() == 0) return PageStages{false, kStageCenterRoot};
  return PageStages{true, kStageLayCanon};
}

void page_lay_ancestors(Tree* tree, const PageStages& stages, int bound) {
  tree->ancLevels.bound = bound;
  page_run(tree, kStageLaySize, 1);
  page_run(tree, kStageLayAncestor, -1);
  page_run(tree, kStageLayFlipV, 0);
  if (stages.zero) page_run(tree, kStageLayZeroly, -1);
  page_run(tree, stages.final, -1);
}

void page_lay_descendants(Tree* tree, const PageStages& stages, int bound) {
  tree->dscLevels.bound = bound;
  page_run(tree, kStageLaySize, 1);
  page_run(tree, kStageLayDescendant, 1);
  if (stages.zero) page_run(tree, kStageLayZeroly, 1);
  page_run(tree, stages.final, 1);
}

bool page_real_parent(TreeNode* node) {
  TreeNode* father = node->GetFather();
  if (father != nullptr) return !father->IsContinuationBox();
  return node->GetMother() != nullptr;
}

std::uint32_t page_root_individual(TreeNode* root) {
  return std::uint32_t(std::max(root->GetIndividual(), 0));
}

// A split that cannot go on: the progress box goes, the view shows its busy state, and the
// pages made so far go with the tree's nodes.
void page_fail(Tree* tree) {
  tree->renderer->EndProgress();
  tree->renderer->SetViewBusy();
  tree->fCanceled = 1;
  tree->Clear();
}

bool page_cancelled(Tree* tree, int step, int total) {
  if (tree->renderer->Progress(step, total)) return false;
  Hrg_Trace("eCanceled", kPageFile);
  tree->fCanceled = 1;
  tree->Clear();
  return true;
}

// A page that cannot hold the least box, or margins that eat the page, leave nothing to split
// into: refused before any page is fitted.
bool page_usable(const Tree* tree, const TreePageRect& rect) {
  return tree->pageMargin >= 0 && tree->pageWidth > 0 && tree->pageHeight > 0 &&
         rect.right - rect.left >= kHrgMinBox && rect.bottom - rect.top >= kHrgMinBox;
}

// Registers the root a move gave as the root of the next page. The room was asked before the
// move, so this only fails when the table is full all the same; the branch then goes with the
// tree, which the failed split empties.
bool page_register(Tree* tree, TreeNode* root) {
  if (tree->NewPage() < 0 || !tree->SetPageRoot(root)) return false;
  return true;
}

// Moves the last spouse (spouses) or child of a node; `continued` when the list already ends in
// a continuation box, whose page the moved one joins.
int page_split_last(Tree* tree, TreeNode* node, bool spouses) {
  const int count = spouses ? node->GetNumSpouses() : node->GetNumChildren();
  if (count == 0) return 0;
  int nsplit = count - 1;
  const bool continued = spouses ? node->SpousesContinued() != 0 : node->ChildrenContinued() != 0;
  if (continued) {
    TreeNode* last = spouses ? node->GetSpouse(nsplit) : node->GetChild(nsplit);
    Hrg_Check(last->IsContinuationBox(),
              spouses ? "pdel->GetSpouse(nsplit)->IsContinuationBox()"
                      : "pdel->GetChild(nsplit)->IsContinuationBox()",
              kPageFile);
    if (--nsplit < 0) return 0;
  } else if (!tree->HasPageRoom()) {
    return 0;
  }
  TreeNode* root = spouses ? node->MoveSpouse(tree, nsplit) : node->MoveChild(tree, nsplit);
  if (root == nullptr) return 0;
  if (!continued && !page_register(tree, root)) {
    // The table refused it: the moved branch is gathered with the tree at the failed split.
    root->Release();
    return 0;
  }
  return 1;
}

}  // namespace

TreePageRect TreePage_Rect(const Tree* tree) {
  TreePageRect rect{tree->pageMargin, tree->pageMargin, tree->pageWidth - tree->pageMargin,
                    tree->pageHeight - tree->pageMargin};
  if (tree->fGenLabels) rect.left = tree->maxGenLabel + 2 * tree->pageMargin;
  return rect;
}

int LevelsFit(const TreeLevels& levels, const TreePageRect& rect) {
  for (int row = levels.first; row < levels.bound && row <= kTreeMaxGenerations; ++row) {
    TreeNode* left = levels._pleft[row];
    TreeNode* right = levels._pright[row];
    if (!Hrg_Check(left != nullptr, "pleft", kHrgFileTree) ||
        !Hrg_Check(right != nullptr, "pright", kHrgFileTree)) {
      return 0;
    }
    if (left->GetX() < rect.left || right->GetX() + right->GetWidth() > rect.right ||
        left->GetY() < rect.top || left->GetY() + left->GetHeight() > rect.bottom) {
      return 0;
    }
  }
  return 1;
}

TreeNode* TreePage_MostSpouses(Tree*, TreeNode* node) {
  TreeNode* best = nullptr;
  for (TreeNode* n = node; n != nullptr; n = n->GetRightNeighbour()) {
    if (n->GetNumSpouses() > 1 && (best == nullptr || n->GetNumSpouses() > best->GetNumSpouses())) {
      best = n;
    }
  }
  Hrg_Check(best == nullptr || !best->IsContinuationBox(), "!ppoly || !ppoly->IsContinuationBox()",
            kPageFile);
  return best;
}

TreeNode* TreePage_MostChildren(Tree* tree, TreeNode* node) {
  TreeNode* best = nullptr;
  for (TreeNode* n = node; n != nullptr; n = n->GetRightNeighbour()) {
    if (n->GetNumChildren() == 0 || n->ChildSplitBlocked(tree)) continue;
    if (best == nullptr || n->GetNumChildren() > best->GetNumChildren()) best = n;
  }
  Hrg_Check(best == nullptr || !best->IsContinuationBox(),
            "!pprolific || !pprolific->IsContinuationBox()", kPageFile);
  return best;
}

int TreePage_SplitSpouses(Tree* tree, TreeNode* node) { return page_split_last(tree, node, true); }

int TreePage_SplitChildren(Tree* tree, TreeNode* node) {
  return page_split_last(tree, node, false);
}

void TreePage_FitAncestors(Tree* tree, const TreePageRect& rect) {
  const PageStages stages = page_stages(tree);
  TreeLevels& levels = tree->ancLevels;
  const int first = levels.first;
  const int lowest = first + (tree->GetPageRoot()->IsContinuationBox() ? 1 : 0);
  const int all = 1 - tree->ancGenLimit;
  for (int i = first; i <= 1 - tree->ancGenLimit && !tree->fSplitFailed;) {
    int tries = 0;
    for (;;) {
      if (++tries > kPageTries) {
        tree->fSplitFailed = 1;
        return;
      }
      page_lay_ancestors(tree, stages, i);
      if (levels.bound < i) return;
      if (LevelsFit(levels, rect)) break;
      --levels.bound;
      // The page's own first row holds its root (on page 0 the root individual, on a page of
      // ancestors the box that leads back, with the copy of the person whose parents these are
      // above it): cutting the parents off there would only make the same page again.
      if (levels.bound - 1 <= lowest) continue;
      const int row = levels.bound - 1;
      TreeNode* left = levels._pleft[row];
      while (left != nullptr && !page_real_parent(left)) left = left->GetRightNeighbour();
      TreeNode* right = levels._pright[row];
      while (right != nullptr && !page_real_parent(right)) right = right->GetLeftNeighbour();
      if (left == nullptr) {
        // No one left to cut: the page keeps its overflow, with every row laid out.
        Hrg_Check(right == nullptr, "0 == pright", kPageFile);
        tree->NoteFudged();
        page_lay_ancestors(tree, stages, all);
        return;
      }
      if (right->GetFather() == nullptr && right->GetMother() == nullptr) continue;
      if (!tree->HasPageRoom()) return;
      TreeNode* root = right->SplitAncestors(tree);
      if (root == nullptr) continue;
      if (!page_register(tree, root)) {
        root->Release();
        return;
      }
      tries = 0;
    }
    ++i;
  }
}

void TreePage_Fudge(Tree* tree, const TreePageRect& rect) {
  const PageStages stages = page_stages(tree);
  TreeLevels& levels = tree->dscLevels;
  TreeNode* root = tree->GetPageRoot();
  const int page = tree->GetCurrentPage() + 1;
  const int all = tree->dscGenLimit + 1;
  // A page whose rows cannot be cut further keeps its overflow, with every row laid out.
  const auto fudged = [&] {
    tree->NoteFudged();
    page_lay_descendants(tree, stages, all);
  };
  for (int i = levels.first; i <= tree->dscGenLimit + 1 && !tree->fSplitFailed;) {
    int tries = 0;
    for (;;) {
      if (tree->fSplitFailed) return;
      if (++tries > kPageTries) {
        tree->fSplitFailed = 1;
        return;
      }
      page_lay_descendants(tree, stages, i);
      if (levels.bound < i) return;
      if (LevelsFit(levels, rect)) break;
      const int row = std::max(levels.bound - 2, root->GetLastGeneration());
      TreeNode* p = row >= 0 && row <= kTreeMaxGenerations ? levels._pleft[row] : nullptr;
      if (p == nullptr) {
        Hrg_Check(false, "pleft", kPageFile);
        continue;
      }
      // Spouses first: the one with the most of them, leftmost on equal counts.
      TreeNode* s = TreePage_MostSpouses(tree, p);
      if (s != nullptr && !s->SpouseSplitBlocked(tree)) {
        if (TreePage_SplitSpouses(tree, s)) tries = 0;
        continue;
      }
      TreeNode* q = TreePage_MostChildren(tree, p);
      if (q != nullptr) {
        if (!q->ChildSplitBlocked(tree)) {
          if (TreePage_SplitChildren(tree, q)) tries = 0;
          continue;
        }
        if (q == root) {
          Debug_Message("fudge1\n");
        } else if (q->GetLastGeneration() == root->GetLastGeneration()) {
          Debug_Message("fudged2 p. %d with root %u\n", page, page_root_individual(root));
        } else {
          continue;
        }
        fudged();
        return;
      }
      if (p != root) {
        Debug_Message("fudged3 p. %d with root %u\n", page, page_root_individual(root));
        fudged();
        return;
      }
      TreeNode* e = nullptr;
      if (root->GetNumChildren() > 0) {
        e = root;
      } else if (root->GetNumSpouses() > 0 && root->GetSpouse(0)->GetNumChildren() > 0) {
        e = root->GetSpouse(0);
      }
      // The page's only row to cut is its children's: the last of them with a spouse gives the
      // spouse away. (With the box back first and one child after it with more than one spouse,
      // that child is the only one there is.) A page with nothing left to give keeps its
      // overflow rather than ending the whole book.
      TreeNode* second = nullptr;
      for (int c = e != nullptr ? e->GetNumChildren() - 1 : -1; c >= 0 && second == nullptr; --c) {
        TreeNode* child = e->GetChild(c);
        if (!child->IsContinuationBox() && child->GetNumSpouses() > 0 &&
            !child->SpouseSplitBlocked(tree)) {
          second = child;
        }
      }
      if (second == nullptr || !TreePage_SplitSpouses(tree, second)) {
        Debug_Message("fudged2.5 p. %d with root %u\n", page, page_root_individual(root));
        fudged();
        return;
      }
      tries = 0;
    }
    ++i;
  }
}

void TreePage_Split(Tree* tree) {
  const TreePageRect rect = TreePage_Rect(tree);
  tree->fSplitFailed = 0;
  tree->FirstPage();
  if (tree->GetPageRoot() == nullptr) return;
  if (!page_usable(tree, rect)) {
    tree->fSplitFailed = 1;
    page_fail(tree);
    return;
  }
  int estimate = std::max(1, int(tree->source->GetBoxCount() / 10));
  page_run(tree, kStageLaySize, 0);
  if (tree->fSplitFailed) {
    page_fail(tree);
    return;
  }
  if (page_cancelled(tree, 1, kPageProgressFirst)) return;
  do {
    TreeNode* root = tree->GetPageRoot();
    const int page = tree->GetCurrentPage();
    tree->ancLevels.first = -root->GetLastGeneration();
    if (tree->ancLevels.first >= 0 &&
        (page == 0 || root->GetFather() != nullptr || root->GetMother() != nullptr)) {
      TreePage_FitAncestors(tree, rect);
      if (tree->fSplitFailed) {
        page_fail(tree);
        return;
      }
    }
    tree->dscLevels.first = root->GetLastGeneration();
    if (tree->dscLevels.first >= 0 &&
        (page == 0 || root->GetNumSpouses() > 0 || root->GetNumChildren() > 0)) {
      TreePage_Fudge(tree, rect);
      if (tree->fSplitFailed) {
        page_fail(tree);
        return;
      }
    }
    if (page == 0) {
      page_run(tree, kStageLayCanon, 0);
      if (tree->fSplitFailed) {
        page_fail(tree);
        return;
      }
    }
    estimate = std::max(estimate, tree->_nNextPage);
    if (page_cancelled(tree, page + 1, estimate + 1)) return;
  } while (tree->NextPage());
  Debug_Message("***converged!\n");
}

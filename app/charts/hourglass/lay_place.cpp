// The placing stages: the x of every box of one half. LayAncestor puts each child between its
// parents (perfect, condensed or squished), LayDescendant centres each family over its children,
// LayDscColumn stacks the members of leaf families in one column. All halvings truncate towards
// zero, as the layout's arithmetic always has.
#include <algorithm>
#include <new>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/lay_stages.h"
#include "app/charts/hourglass/tree_renderer.h"

namespace {

constexpr int kPlaceSquished = 2;
constexpr int kPlacePerfect = 0;

// Moves `from` and every node right of it in its row, each with its subtree on side `dir`.
void place_shift_row(TreeNode* from, std::int32_t dx, int dir) {
  for (TreeNode* n = from; n != nullptr; n = n->GetRightNeighbour()) n->Offset(dx, 0, dir);
}

class LayAncestor final : public LayLevels {
 public:
  LayAncestor() : LayLevels("eLayAncestor", false) {}

 protected:
  // A perfect pedigree is complete down to its deepest generation: the blank boxes keep the
  // room of the missing ancestors (neither drawn nor counted in the chart's size).
  // The boxes made here come after the measuring: each takes the size a box has.
  void BeforeCollect(Tree* tree) override {
    if (tree->fEmptyBranches || tree->ancStyle != kPlacePerfect) return;
    TreeNode* root = tree->GetPageRoot();
    if (root == nullptr) return;
    root->PadAncestors(tree);
    padding_ = true;
    root->Walk(tree, this, iNode::dirAncestors);
    padding_ = false;
  }
  int Visit(Tree* tree, TreeNode* node, int dir) override {
    if (!padding_) return LayLevels::Visit(tree, node, dir);
    if (node->IsBlank() && node->GetWidth() == 0) {
      std::int32_t w = 0, h = 0;
      if (tree->fSameSize) {
        w = tree->GetPageRoot()->GetWidth();
        h = tree->GetPageRoot()->GetHeight();
      } else {
        tree->renderer->MeasureBox(0, 0, 0, 0, &w, &h, 0, 0);
      }
      node->SetSize(w, h);
    }
    return 1;
  }
  void PlaceNode(Tree* tree, TreeNode* node) override {
    const std::int32_t gap = tree->boxGapX;
    const bool cont = node->IsContinuationBox() != 0;
    TreeNode* f = node->GetFather();
    TreeNode* m = node->GetMother();
    // On a page of a book the parents' row may lie on another page.
    if (tree->fPaged && 1 - node->GetLastGeneration() >= tree->ancLevels.bound) f = m = nullptr;
    std::int32_t w = node->GetWidth();
    std::int32_t fw = 0;
    if (f != nullptr) {
      fw = f->GetWidth();
      std::int32_t x = fw > w ? f->GetX() + fw - (w + gap) / 2 : f->GetX() + (fw + gap) / 2;
      if (cont || f->IsContinuationBox()) x = f->GetX() + (fw - w) / 2;
      node->SetX(x);
    }
    if (m != nullptr) {
      std::int32_t x = node->GetX();
      std::int32_t mx = m->GetX();
      const std::int32_t mw = m->GetWidth();
      std::int32_t target =
          mw > w ? x + (w + gap) / 2 : std::max(x + w - mw / 2, x + (w + gap) / 2);
      if (f != nullptr && tree->ancStyle != kPlaceSquished) {
        // The mother's pedigree is pushed clear of the father's, then the child comes at least
        // under the father's right edge.
        std::int32_t fr = f->GetX() + f->GetWidth();
        f->MaxRight(&fr);
        m->Offset(target - mx, 0, iNode::dirAncestors);
        mx = target;
        std::int32_t ml = m->GetX();
        m->MinLeft(&ml);
        if (ml < fr + gap) m->Offset(fr + gap - ml, 0, iNode::dirAncestors);
        w = node->GetWidth();
        const std::int32_t s = fr - w / 2 - gap / 2;
        if (s > node->GetX()) node->Offset(s - node->GetX(), 0, 0);
        x = node->GetX();
        w = node->GetWidth();
        target = mx = m->GetX();
      }
      const std::int32_t d = target - mx;
      if (d > 0) {
        m->Offset(d, 0, iNode::dirAncestors);
      } else if (f == nullptr) {
        node->Offset(-d, 0, 0);
      } else {
        node->Offset(((m->GetX() + mw / 2) + (f->GetX() + fw / 2) - 2 * (x + w / 2)) / 2, 0, 0);
      }
    }
    Repair(tree, node, m != nullptr ? m : f);
  }

 private:
  // A node that came too close to its left neighbour moves right with its pedigree, and so does
  // everything right of its line in every generation above.
  bool padding_ = false;

  static void Repair(Tree* tree, TreeNode* node, TreeNode* q) {
    TreeNode* left = node->GetLeftNeighbour();
    if (left == nullptr) return;
    const std::int32_t b = node->GetX() - left->GetX() - left->GetWidth() - tree->boxGapX;
    if (b >= 0) return;
    node->Offset(-b, 0, iNode::dirAncestors);
    while (q != nullptr) {
      place_shift_row(q->GetRightNeighbour(), -b, iNode::dirAncestors);
      q = q->GetMother() != nullptr ? q->GetMother() : q->GetFather();
    }
  }
};

// The descendant placement shared by both descendant stages.
class DescendantPlacer {
 public:
  static void Place(Tree* tree, TreeNode* node, const TreeLevels& levels) {
    if (node->GetLastGeneration() < levels.bound - 1) {
      GatherLeadingLeaves(tree, node);
      Centre(tree, node);
    }
    Repair(tree, node);
  }

 private:
  static bool Leaf(TreeNode* n) { return n->GetNumSpouses() == 0 && n->GetNumChildren() == 0; }

  // Unmarried, childless first children close up to the first child that has a family.
  static void GatherLeadingLeaves(Tree* tree, TreeNode* node) {
    const int count = node->GetNumChildren();
    if (count < 2) return;
    TreeNode* p = nullptr;
    int i = 0;
    for (; i < count && Leaf(node->GetChild(i)); ++i) p = node->GetChild(i);
    if (p == nullptr || i >= count) return;
    TreeNode* right = p->GetRightNeighbour();
    if (right == nullptr) return;
    const std::int32_t a = right->GetX() - (tree->boxGapX + p->GetX() + p->GetWidth());
    if (a < 1) return;
    for (int j = i - 1; j >= 0; --j) node->GetChild(j)->Offset(a, 0, 0);
  }

  static void Centre(Tree* tree, TreeNode* node) {
    const int count = node->GetNumChildren();
    if (count == 0) return;
    TreeNode* first = node->GetChild(0);
    if (first->GetNumSpouses() >= 2) first = first->GetSpouse(0);
    TreeNode* last = node->GetChild(count - 1);
    if (last->GetNumSpouses() > 0) last = last->GetSpouse(last->GetNumSpouses() - 1);
    // A spouse whose partner stands just left of it, with no children of the partner's own: the
    // couple is centred as one span.
    TreeNode* left = node->GetLeftNeighbour();
    const bool couple = left != nullptr && left->GetNumChildren() == 0 &&
                        left->GetNumSpouses() == 1 && left->GetSpouse(0) == node;
    std::int32_t d = node->GetX(), e = node->GetWidth();
    if (couple) {
      node->SetX(left->GetX() + left->GetWidth() + tree->boxGapX);
      d = left->GetX();
      e = left->GetWidth() + tree->boxGapX + node->GetWidth();
    }
    const std::int32_t f = (first->GetX() + last->GetX() + last->GetWidth() - e) / 2;
    const std::int32_t diff = f - d;
    if (diff < 0) {
      node->Offset(diff, 0, 0);
      node->Offset(-diff, 0, iNode::dirDescendants);
      place_shift_row(last->GetRightNeighbour(), -diff, iNode::dirDescendants);
    } else if (diff > 0) {
      node->Offset(diff, 0, 0);
      if (couple) left->Offset(diff, 0, 0);
    }
  }

  static void Repair(Tree* tree, TreeNode* node) {
    TreeNode* left = node->GetLeftNeighbour();
    if (left == nullptr) return;
    const std::int32_t b = node->GetX() - (left->GetX() + left->GetWidth() + tree->boxGapX);
    if (b < 0) {
      node->Offset(-b, 0, iNode::dirDescendants);
    } else if (b > 0) {
      std::int32_t room = b;
      if (node->FitLeftShift(tree, &room, 1)) node->Offset(-room, 0, iNode::dirDescendants);
    }
  }
};

class LayDescendant final : public LayLevels {
 public:
  LayDescendant() : LayLevels("eLayDescendant", false) {}

 protected:
  void PlaceNode(Tree* tree, TreeNode* node) override {
    DescendantPlacer::Place(tree, node, *levels);
  }
};

// The descendant half with the members of every leaf family (children without children of their
// own) one below the other, indented one and a half gaps from their parent's left edge.
class LayDscColumn final : public LayLevels {
 public:
  LayDscColumn() : LayLevels("eLayDscColumn", true) {}
  int Visit(Tree* tree, TreeNode* node, int dir) override {
    if (mode_ != 0) return LayLevels::Visit(tree, node, dir);
    AssignRows(tree, node);
    return 1;
  }

 protected:
  void BeforeCollect(Tree* tree) override {
    mode_ = 0;
    if (TreeNode* root = tree->GetPageRoot()) root->Traverse(tree, this, iNode::dirDescendants);
    mode_ = 1;
  }
  void PlaceNode(Tree* tree, TreeNode* node) override {
    if (node->HasGrandchildren()) {
      DescendantPlacer::Place(tree, node, *levels);
      return;
    }
    PlaceColumn(tree, node);
    RepairColumn(tree, node);
  }

 private:
  // The members of a leaf family on consecutive rows: each child between the halves of its
  // spouses. A stack never goes past the level lists' last row: the children that would are
  // cut off and a continuation box stands in their place, with the warning said once.
  void AssignRows(Tree* tree, TreeNode* node) {
    if (node->HasGrandchildren()) return;
    const int last_row = levels->bound - 1;
    int k = 1;
    for (int i = 0; i < node->GetNumChildren(); ++i) {
      TreeNode* child = node->GetChild(i);
      const int members = 1 + child->GetNumSpouses();
      // The block's last row; a block that ends on the last row leaves no room for the children
      // after it, so they are cut here, where the box that says so still has its row.
      const int end = child->GetGeneration() + k + members - 2;
      const int reserve = i + 1 < node->GetNumChildren() ? 1 : 0;
      if (end + reserve > last_row) {
        Cut(tree, node, i, k);
        return;
      }
      const int half = child->GetNumSpouses() / 2;
      for (int s = 0; s < half; ++s) child->GetSpouse(s)->SetColumnRow(k++);
      child->SetColumnRow(k++);
      for (int s = half; s < child->GetNumSpouses(); ++s) child->GetSpouse(s)->SetColumnRow(k++);
    }
  }
  void Cut(Tree* tree, TreeNode* node, int from, int k) {
    TreeNode* marker = TreeNode::NewContinuation(0, 0, node->GetGeneration() + 1);
    node->CutChildren(from, marker);
    if (marker != nullptr) marker->SetColumnRow(k);
    if (!tree->fNoXpgWarned) {
      tree->fNoXpgWarned = 1;
      tree->renderer->WarnTooLarge(0);
    }
  }

  static void PlaceColumn(Tree* tree, TreeNode* node) {
    const std::int32_t a = node->GetX();
    std::int32_t b = a;
    for (int i = 0; i < node->GetNumChildren(); ++i) {
      TreeNode* child = node->GetChild(i);
      b = std::max(b, child->GetX());
      for (int s = 0; s < child->GetNumSpouses(); ++s) b = std::max(b, child->GetSpouse(s)->GetX());
    }
    const std::int32_t c = tree->boxGapX * 3 / 2;
    std::int32_t column = a + c;
    if (b > a + c) {
      node->SetX(b - c);
      for (int s = 0; s < node->GetNumSpouses(); ++s) node->GetSpouse(s)->SetX(b - c);
      column = b;
    }
    for (int i = 0; i < node->GetNumChildren(); ++i) {
      TreeNode* child = node->GetChild(i);
      for (int s = 0; s < child->GetNumSpouses(); ++s) {
        TreeNode* spouse = child->GetSpouse(s);
        spouse->Offset(column - spouse->GetX(), 0, iNode::dirDescendants);
      }
      child->Offset(column - child->GetX(), 0, iNode::dirDescendants);
    }
  }

  static void RepairColumn(Tree* tree, TreeNode* node) {
    TreeNode* left = node->GetLeftNeighbour();
    if (left == nullptr) return;
    const std::int32_t a = node->GetX() - left->GetX() - left->GetWidth() - tree->boxGapX;
    if (a >= 0) return;
    node->Offset(-a, 0, 0);
    for (int i = 0; i < node->GetNumChildren(); ++i) {
      TreeNode* child = node->GetChild(i);
      for (int s = 0; s < child->GetNumSpouses(); ++s) {
        TreeNode* spouse = child->GetSpouse(s);
        for (TreeNode* n = spouse; n != nullptr && (n == spouse || !n->IsInColumn());
             n = n->GetRightNeighbour()) {
          n->Offset(-a, 0, 0);
        }
      }
      place_shift_row(child, -a, 0);
    }
  }

  int mode_ = 1;
};

}  // namespace

LayStage* LayPlace_New(TreeStageId id) {
  switch (id) {
    case kStageLayAncestor:
      return new (std::nothrow) LayAncestor();
    case kStageLayDescendant:
      return new (std::nothrow) LayDescendant();
    case kStageLayDscColumn:
      return new (std::nothrow) LayDscColumn();
    default:
      return nullptr;
  }
}

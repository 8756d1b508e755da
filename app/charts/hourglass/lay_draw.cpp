// Drawing a laid-out page and finding what lies under a point. LayDraw draws the spouse lines
// first, then, node by node, the row labels, the lines to the parents and to the children, and
// the box over the ends of its lines. Clicker selects the box under a point, or the continuation
// box that leads back to a page.
#include <algorithm>
#include <new>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/lay_stages.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/charts/hourglass/tree_source.h"

namespace {

constexpr int kDrawLabelRows = 200;
constexpr int kDrawDescendantLabels = 100;

int draw_hl(TreeNode* a, TreeNode* b) { return a->IsHighlighted() && b->IsHighlighted() ? 1 : 0; }

bool draw_shown(Tree* tree, TreeNode* node) {
  return node != nullptr && (tree->fEmptyBranches || !node->IsBlank());
}

class LayDraw final : public LayStage {
 public:
  LayDraw() : LayStage("eLayDraw") {}
  int Run(Tree* tree, int dir) override {
    TreeNode* root = tree->GetPageRoot();
    if (root == nullptr) return 1;
    // Both halves hold the root: its box is drawn with the ancestors when they are drawn, so that
    // it is never drawn over itself.
    skipRoot_ = dir > 0 && tree->fAncestors ? root : nullptr;
    pass_ = 0;
    Lay_OutwardHalves(tree, this, dir);
    if (tree->fGenLabels) {
      std::fill(std::begin(rowLabelled_), std::end(rowLabelled_), false);
      rowLabelled_[0] = rowLabelled_[kDrawDescendantLabels] = true;
    }
    pass_ = 1;
    Lay_OutwardHalves(tree, this, dir);
    return 1;
  }
  int Visit(Tree* tree, TreeNode* node, int dir) override {
    if (pass_ == 0) {
      if (dir > 0 && node->GetGeneration() >= 0) SpouseLines(tree, node);
      return 1;
    }
    if (tree->fGenLabels) RowLabel(tree, node, dir);
    if (!draw_shown(tree, node)) return 1;
    if (dir < 0) {
      ParentLines(tree, node);
    } else {
      ChildLines(tree, node);
    }
    if (node != skipRoot_) Box(tree, node);
    return 1;
  }

 private:
  // The double lines of marriage: in a column the spouses stand above and below the person, in
  // the horizontal styles they are chained to its left and right.
  static void SpouseLines(Tree* tree, TreeNode* node) {
    iRenderer* r = tree->renderer;
    const int count = node->GetNumSpouses();
    if (count == 0) return;
    const int half = count / 2;
    if (node->IsInColumn()) {
      std::int32_t a = node->GetWidth();
      for (int s = 0; s < count; ++s) a = std::min(a, node->GetSpouse(s)->GetWidth());
      const std::int32_t x = node->GetX() + a / 2;
      std::int32_t top = node->GetY();
      for (int s = half - 1; s >= 0; --s) {
        TreeNode* spouse = node->GetSpouse(s);
        r->DrawVLine(x, top, spouse->GetY() + spouse->GetHeight(), draw_hl(node, spouse));
        top = spouse->GetY();
      }
      std::int32_t bottom = node->GetY() + node->GetHeight();
      for (int s = half; s < count; ++s) {
        TreeNode* spouse = node->GetSpouse(s);
        r->DrawVLine(x, bottom, spouse->GetY(), draw_hl(node, spouse));
        bottom = spouse->GetY() + spouse->GetHeight();
      }
      return;
    }
    TreeNode* previous = node;
    for (int s = half - 1; s >= 0; --s) {
      Join(r, previous, node->GetSpouse(s));
      previous = node->GetSpouse(s);
    }
    previous = node;
    for (int s = half; s < count; ++s) {
      Join(r, previous, node->GetSpouse(s));
      previous = node->GetSpouse(s);
    }
  }
  static void Join(iRenderer* r, TreeNode* a, TreeNode* b) {
    const std::int32_t y = a->GetY() + a->GetHeight() / 2;
    const std::int32_t a_right = a->GetX() + a->GetWidth();
    if (a_right < b->GetX()) {
      r->DrawHLine(a_right, b->GetX(), y, draw_hl(a, b));
    } else {
      r->DrawHLine(a->GetX(), b->GetX() + b->GetWidth(), y, draw_hl(a, b));
    }
  }

  // One label a generation row, at the left margin, beside the row's first box drawn; the root's
  // row has none, nor a descendant row past the generations found.
  void RowLabel(Tree* tree, TreeNode* node, int dir) {
    const int r = node->GetLastGeneration();
    const int slot = dir < 0 ? -r : kDrawDescendantLabels + r;
    const int first = dir < 0 ? 0 : kDrawDescendantLabels;
    if (slot < first || slot >= first + kDrawDescendantLabels) return;
    if (rowLabelled_[slot] || !draw_shown(tree, node)) return;
    if (!(r > 0 && r >= tree->dscGenerations)) {
      tree->renderer->DrawRowLabel(r, tree->pageMargin, node->GetY(), tree->maxGenLabel);
    }
    rowLabelled_[slot] = true;
  }

  // A stem up from the node's top to the middle of the gap, across to each parent and up into
  // it; the stem is drawn again for the mother unless it was already drawn highlighted.
  static void ParentLines(Tree* tree, TreeNode* node) {
    iRenderer* r = tree->renderer;
    const std::int32_t cx = node->GetX() + node->GetWidth() / 2;
    const std::int32_t top = node->GetY();
    bool stem_done = false;
    for (TreeNode* parent : {node->GetFather(), node->GetMother()}) {
      if (!draw_shown(tree, parent)) continue;
      const std::int32_t px = parent->GetX() + parent->GetWidth() / 2;
      const std::int32_t pb = parent->GetY() + parent->GetHeight();
      const std::int32_t my = (top + pb) / 2;
      const int hl = draw_hl(node, parent);
      if (!stem_done) {
        r->MoveTo(cx, top);
        r->LineTo(cx, my, hl);
      } else {
        r->MoveTo(cx, my);
      }
      r->LineTo(px, my, hl);
      r->LineTo(px, pb, hl);
      if (hl) stem_done = true;
    }
  }

  // The bus from the node down to its children, the highlighted part drawn again over the rest.
  static void ChildLines(Tree* tree, TreeNode* node) {
    iRenderer* r = tree->renderer;
    std::int32_t p = 0, q = 0;
    const std::int32_t bottom = node->GetY() + node->GetHeight();
    for (int i = 0; i < node->GetNumChildren(); ++i) {
      TreeNode* child = node->GetChild(i);
      const int hl = draw_hl(node, child);
      if (child->IsInColumn()) {
        const std::int32_t x = node->GetX() + tree->boxGapX;
        const std::int32_t cm = child->GetY() + child->GetHeight() / 2;
        r->MoveTo(x, bottom);
        r->LineTo(x, cm, hl);
        r->LineTo(child->GetX(), cm, hl);
        if (hl) p = bottom, q = cm;
        if (p > 0 || p != q) {
          r->MoveTo(x, p);
          r->LineTo(x, q, 1);
        }
        continue;
      }
      const std::int32_t cx = node->GetX() + node->GetWidth() / 2;
      const std::int32_t kx = child->GetX() + child->GetWidth() / 2;
      const std::int32_t kt = child->GetY();
      const std::int32_t my = (bottom + kt) / 2;
      if (p == 0 && q == 0) {
        r->MoveTo(cx, bottom);
        r->LineTo(cx, my, hl);
        r->LineTo(kx, my, hl);
        r->LineTo(kx, kt, hl);
      }
      if (hl) p = cx, q = kx;
      if (p < 1 && p == q) continue;
      r->MoveTo(cx, my);
      r->LineTo(kx, my, hl);
      r->LineTo(kx, kt, hl);
      r->MoveTo(p, my);
      r->LineTo(q, my, 1);
    }
  }

  static void Box(Tree* tree, TreeNode* node) {
    const bool selected = node->IsSelected() != 0;
    tree->renderer->DrawBox(node->IsContinuationBox(), node->IsPageCopy(), node->GetIndividual(),
                            Lay_DuplicateOf(tree, node), std::uint32_t(node->GetMarriage()),
                            node->GetGeneration(), selected, node->HasNaturalParents(),
                            selected ? tree->GetSelectedItem() : 0, node->ShowsSiblings(tree),
                            node->IsRootIndividual(tree), node->GetX(), node->GetY(),
                            node->GetWidth(), node->GetHeight());
  }

  bool rowLabelled_[kDrawLabelRows] = {};
  int pass_ = 0;
  TreeNode* skipRoot_ = nullptr;
};

class Clicker final : public LayClicker {
 public:
  Clicker() : LayClicker("eClicker") {}
  int Run(Tree* tree, int dir) override {
    Lay_OutwardHalves(tree, this, dir);
    return 1;
  }
  void HitTest(Tree* tree, std::int32_t x, std::int32_t y) override {
    x_ = x;
    y_ = y;
    tree->SetSelection(nullptr, nullptr, 0, 0, 0, 0, 0);
    mode_ = kModeHitTest;
    Run(tree, 0);
    mode_ = kModeIllegal;
    tree->renderer->AfterHitTest();
  }
  void FindContinuation(Tree* tree, int page) override {
    page_ = page;
    tree->SetSelection(nullptr, nullptr, 0, 0, 0, 0, 0);
    mode_ = kModeFindContinuation;
    Run(tree, 0);
    mode_ = kModeIllegal;
    tree->renderer->AfterHitTest();
  }
  int Visit(Tree* tree, TreeNode* node, int) override {
    if (!Hrg_Check(mode_ != kModeIllegal, "modeIllegal != _mode", kHrgFileStages)) return 1;
    NodeRect r;
    node->GetRect(tree, &r);
    if (mode_ == kModeFindContinuation) {
      if (node->IsContinuationBox() && node->GetContinuationPage() == page_) {
        node->SetSelected(1);
        tree->SetSelection(node, nullptr, 0, r.left, r.top, r.right, r.bottom);
      }
      return 1;
    }
    // Left and top edges belong to the box, right and bottom edges to what lies beyond.
    const bool hit = (node->GetIndividual() != 0 || node->IsContinuationBox()) && x_ >= r.left &&
                     x_ < r.right && y_ >= r.top && y_ < r.bottom;
    node->SetSelected(hit ? 1 : 0);
    if (!hit) return 1;
    void* text = nullptr;
    int item = 0;
    NodeRect rect = r;
    if (!node->IsContinuationBox() && !node->IsPageCopy()) {
      RECT line{0, 0, 0, 0};
      text = tree->renderer->HitTestBox(
          &item, x_, y_, std::uint32_t(node->GetIndividual()), Lay_DuplicateOf(tree, node),
          std::uint32_t(node->GetMarriage()), r.left, r.top, r.right - r.left, r.bottom - r.top,
          &line, node->ShowsSiblings(tree), node->IsRootIndividual(tree));
      if (text != nullptr) rect = NodeRect{line.left, line.top, line.right, line.bottom};
    }
    tree->SetSelection(node, text, item, rect.left, rect.top, rect.right, rect.bottom);
    return 1;
  }

 private:
  static constexpr int kModeIllegal = 0;
  static constexpr int kModeHitTest = 1;
  static constexpr int kModeFindContinuation = 2;
  int mode_ = kModeIllegal;
  std::int32_t x_ = 0, y_ = 0;
  int page_ = 0;
};

}  // namespace

LayStage* LayDraw_New(TreeStageId id) {
  switch (id) {
    case kStageLayDraw:
      return new (std::nothrow) LayDraw();
    case kStageClicker:
      return new (std::nothrow) Clicker();
    default:
      return nullptr;
  }
}

// The stages that measure, gather rows, turn, move and centre the chart, and those that mark and
// index the individuals shown; the placing stages are in lay_place.cpp, the drawing and the
// clicks in lay_draw.cpp.
#include "app/charts/hourglass/lay_stages.h"

#include <algorithm>
#include <new>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/charts/hourglass/tree_source.h"
#include "app/records/family_links.h"

std::uint32_t Lay_DuplicateOf(Tree* tree, TreeNode* node) {
  if (node->IsContinuationBox()) return 0;
  return tree->source->GetDuplicateNumber(node->GetIndividual());
}

void Lay_WalkHalves(Tree* tree, LayStage* stage, int dir) {
  TreeNode* root = tree->GetPageRoot();
  if (root == nullptr) return;
  if (dir <= 0) root->Walk(tree, stage, iNode::dirAncestors);
  if (dir >= 0) root->Walk(tree, stage, iNode::dirDescendants);
}

void Lay_OutwardHalves(Tree* tree, LayStage* stage, int dir) {
  TreeNode* root = tree->GetPageRoot();
  if (root == nullptr) return;
  if (dir <= 0) root->TraverseOutward(tree, stage, iNode::dirAncestors);
  if (dir >= 0) root->TraverseOutward(tree, stage, iNode::dirDescendants);
}

int LayLevels::Run(Tree* tree, int dir) {
  Hrg_Check(dir == iNode::dirAncestors || dir == iNode::dirDescendants,
            "iNode::dirAncestors == dir || iNode::dirDescendants == dir", kHrgFileStages);
  _fAncestor = dir == iNode::dirAncestors;
  levels = _fAncestor ? &tree->ancLevels : &tree->dscLevels;
  TreeNode* root = tree->GetPageRoot();
  if (root == nullptr) return 1;
  for (int i = 0; i < kTreeMaxGenerations; ++i) levels->_pleft[i] = levels->_pright[i] = nullptr;
  BeforeCollect(tree);
  if (_fAncestor) {
    root->TraverseAncestors(tree, this);
  } else {
    root->TraversePost(tree, this, iNode::dirDescendants);
  }
  PlaceRows(tree);
  AfterRows(tree);
  placing = true;
  root->TraversePost(tree, this, _fAncestor ? iNode::dirAncestors : iNode::dirDescendants);
  placing = false;
  Finish(tree);
  return 1;
}

int LayLevels::Visit(Tree* tree, TreeNode* node, int) {
  if (!_fAncestor && !keepColumnRows) node->SetColumnRow(0);
  int level = node->GetLastGeneration();
  Hrg_Check((!_fAncestor && level >= 0) || (_fAncestor && level <= 0),
            "!_fAncestor && level >= 0 || _fAncestor && level <= 0", kHrgFileStages);
  if (_fAncestor) {
    level = -level;
    if (level >= levels->bound) return 1;
  }
  // The lists hold rows 0 to 100: a row past them has no entry to go in (the one-column stacks
  // stop before it).
  if (level < 0 || level > kTreeMaxGenerations) return 1;
  if (placing) {
    PlaceNode(tree, node);
    return 1;
  }
  TreeNode* end = levels->_pright[level];
  if (end != nullptr) {
    node->SetLeftNeighbour(end);
    end->SetRightNeighbour(node);
  } else {
    Hrg_Check(levels->_pleft[level] == nullptr, "0 == _pleft[level]", kHrgFileStages);
    levels->_pleft[level] = node;
    node->SetLeftNeighbour(nullptr);
  }
  levels->_pright[level] = node;
  node->SetRightNeighbour(nullptr);
  return 1;
}

void LayLevels::PlaceRows(Tree* tree) {
  std::int32_t sum = 0;
  int row = levels->first;
  for (; row < levels->bound && row <= kTreeMaxGenerations; ++row) {
    TreeNode* leftmost = levels->_pleft[row];
    if (leftmost == nullptr) break;
    std::int32_t h = 0;
    for (TreeNode* n = leftmost; n != nullptr; n = n->GetRightNeighbour()) {
      h = std::max(h, n->GetHeight());
    }
    for (TreeNode* n = leftmost; n != nullptr; n = n->GetRightNeighbour()) {
      n->SetPosition(0, sum);
      if (!n->IsContinuationBox()) {
        n->SetHeight(h);
      } else if (n->GetMarriage() != 0 || n->GetNumSpouses() > 0) {
        // A continuation box standing for a spouse sits in the middle of the row; one standing
        // for children keeps the row's top, where the line from the parents arrives.
        n->SetPosition(0, sum + (h - n->GetHeight()) / 2);
      }
    }
    sum += h + tree->boxGapY;
  }
  levels->bound = row;
}

namespace {

// Measures every box: each its own size, or, with same-size boxes, all the largest width and the
// largest height found on both halves. A book layout notes a box too big to split onto pages.
class LaySize final : public LayStage {
 public:
  LaySize() : LayStage("eLaySize") {}
  int Run(Tree* tree, int dir) override {
    mode_ = 0;
    tallest_ = widest_ = 0;
    Walks(tree, dir);
    if (tree->fSameSize) {
      mode_ = 1;
      Walks(tree, dir);
    }
    return 1;
  }
  int Visit(Tree* tree, TreeNode* node, int) override {
    if (mode_ == 1) {
      node->SetSize(widest_, tallest_);
      return 1;
    }
    std::int32_t w = 0, h = 0;
    tree->renderer->MeasureBox(node->IsContinuationBox(), node->GetIndividual(),
                               Lay_DuplicateOf(tree, node), std::uint32_t(node->GetMarriage()), &w,
                               &h, node->ShowsSiblings(tree), node->IsRootIndividual(tree));
    if (tree->fSameSize) {
      widest_ = std::max(widest_, w);
      tallest_ = std::max(tallest_, h);
    } else {
      node->SetSize(w, h);
      if (tree->fPaged) {
        if (w > tree->pageWidth * 2 / 3 || h > tree->pageHeight / 2 - tree->pageMargin ||
            (tree->fGenLabels && w > tree->pageWidth / 2)) {
          tree->fSplitFailed = 1;
        }
      }
    }
    node->SetPosition(0, 0);
    return 1;
  }

 private:
  void Walks(Tree* tree, int dir) {
    TreeNode* root = tree->GetPageRoot();
    if (root == nullptr) return;
    if (dir <= 0) {
      if (tree->fSiblingsPrimary || tree->fSiblingsOthers) {
        root->TraverseOutward(tree, this, iNode::dirAncestors);
      } else {
        root->Walk(tree, this, iNode::dirAncestors);
      }
    }
    if (dir >= 0) root->Walk(tree, this, iNode::dirDescendants);
  }
  int mode_ = 0;
  std::int32_t tallest_ = 0;
  std::int32_t widest_ = 0;
};

// Turns the ancestor half upwards: a row between y and y + h comes to lie between -(y + h) and -y.
class LayFlipV final : public LayStage {
 public:
  LayFlipV() : LayStage("eLayFlipV") {}
  int Run(Tree* tree, int) override {
    if (TreeNode* root = tree->GetPageRoot()) root->Walk(tree, this, iNode::dirAncestors);
    return 1;
  }
  int Visit(Tree* tree, TreeNode* node, int) override {
    NodeRect r;
    node->GetRect(tree, &r);
    node->SetPosition(r.left, -r.bottom);
    return 1;
  }
};

// Moves one half so that the root's top-left corner is at (0, 0).
class LayZeroly final : public LayStage {
 public:
  LayZeroly() : LayStage("eLayZeroly") {}
  int Run(Tree* tree, int dir) override {
    TreeNode* root = tree->GetPageRoot();
    if (root == nullptr) return 1;
    dx_ = root->GetX();
    dy_ = root->GetY();
    root->Walk(tree, this, dir);
    return 1;
  }
  int Visit(Tree*, TreeNode* node, int) override {
    node->Offset(-dx_, -dy_, 0);
    return 1;
  }

 private:
  std::int32_t dx_ = 0, dy_ = 0;
};

// Moves the chart to its final origin (margins, the generation labels' column, centred on its
// page in a centred book layout) and sets the chart's size from the boxes that are shown.
class LayCanon final : public LayStage {
 public:
  LayCanon() : LayStage("eLayCanon") {}
  int Run(Tree* tree, int dir) override {
    TreeNode* root = tree->GetPageRoot();
    if (root == nullptr) return 1;
    const bool anc = dir <= 0, desc = dir >= 0;
    mode_ = 0;
    minX_ = root->GetX();
    minY_ = root->GetY();
    Walks(tree, root, anc, desc, 0, 0);
    mode_ = 1;
    width_ = height_ = 0;
    Walks(tree, root, anc, desc, minX_, minY_);
    shiftX_ = shiftY_ = 0;
    if (!tree->fPaged && width_ < tree->minWidth) {
      shiftX_ = (tree->minWidth - width_) / 2;
      width_ = tree->minWidth;
    }
    tree->chartWidth = width_ + tree->pageMargin;
    tree->chartHeight = height_ + tree->pageMargin;
    mode_ = 2;
    shiftX_ += tree->pageMargin;
    shiftY_ += tree->pageMargin;
    if (tree->fGenLabels) {
      shiftX_ += tree->maxGenLabel + tree->pageMargin;
      tree->chartWidth += tree->maxGenLabel + tree->pageMargin;
    }
    if (tree->fPaged && tree->fCenter) {
      shiftX_ += (tree->pageWidth - tree->pageMargin - shiftX_ - width_) / 2;
      shiftY_ += (tree->pageHeight - tree->pageMargin - shiftY_ - height_) / 2;
    }
    Walks(tree, root, anc, desc, -shiftX_, -shiftY_);
    return 1;
  }
  int Visit(Tree* tree, TreeNode* node, int dir) override {
    if (node->IsBlank() && !tree->fEmptyBranches) return 1;
    if (tree->fPaged && !OnPage(tree, node, dir)) return 1;
    NodeRect r;
    node->GetRect(tree, &r);
    switch (mode_) {
      case 0:
        minX_ = std::min(minX_, r.left);
        minY_ = std::min(minY_, r.top);
        break;
      case 1:
        node->Offset(-minX_, -minY_, 0);
        width_ = std::max(width_, r.right - minX_);
        height_ = std::max(height_, r.bottom - minY_);
        break;
      default:
        node->Offset(shiftX_, shiftY_, 0);
        break;
    }
    return 1;
  }

 private:
  static bool OnPage(Tree* tree, TreeNode* node, int dir) {
    const TreeLevels& levels = dir < 0 ? tree->ancLevels : tree->dscLevels;
    const int row = dir < 0 ? -node->GetGeneration() : node->GetGeneration();
    if (row >= levels.first && row < levels.bound) return true;
    return node->IsContinuationBox() && row == levels.bound;
  }
  // Both halves hold the root: between the two walks it is moved back once by `undo`.
  void Walks(Tree* tree, TreeNode* root, bool anc, bool desc, std::int32_t undoX,
             std::int32_t undoY) {
    if (anc) root->Walk(tree, this, iNode::dirAncestors);
    if (anc && desc && mode_ != 0) root->Offset(undoX, undoY, 0);
    if (desc) root->Walk(tree, this, iNode::dirDescendants);
  }

  int mode_ = 0;
  std::int32_t minX_ = 0, minY_ = 0, width_ = 0, height_ = 0, shiftX_ = 0, shiftY_ = 0;
};

// Moves the chosen halves by one offset, the root once however many halves hold it.
class LayOffsetStage : public LayStage {
 public:
  using LayStage::LayStage;
  int Visit(Tree*, TreeNode* node, int) override {
    node->Offset(dx_, dy_, 0);
    return 1;
  }

 protected:
  void Move(Tree* tree, TreeNode* root, int dir, bool outward) {
    if (dir <= 0) Walk(tree, root, iNode::dirAncestors, outward);
    if (dir >= 0) Walk(tree, root, iNode::dirDescendants, outward);
    if (dir == 0) root->Offset(-dx_, -dy_, 0);
  }
  std::int32_t dx_ = 0, dy_ = 0;

 private:
  void Walk(Tree* tree, TreeNode* root, int half, bool outward) {
    if (outward) {
      root->TraverseOutward(tree, this, half);
    } else {
      root->Walk(tree, this, half);
    }
  }
};

// The root's box horizontally centred on the page right of the row labels, its top at half the
// page's height.
class CenterRoot final : public LayOffsetStage {
 public:
  CenterRoot() : LayOffsetStage("eCenterRoot") {}
  int Run(Tree* tree, int dir) override {
    TreeNode* root = tree->GetPageRoot();
    if (root == nullptr) return 1;
    std::int32_t pw = 0, ph = 0;
    tree->renderer->GetPageSize(&pw, &ph);
    // The row labels take a column on the left of the page: the root is centred in what is left.
    const std::int32_t labels = tree->fGenLabels ? tree->maxGenLabel + tree->pageMargin : 0;
    dx_ = (pw + labels - root->GetWidth()) / 2 - root->GetX();
    dy_ = ph / 2 - root->GetY();
    Move(tree, root, dir, false);
    return 1;
  }
};

// The root's box centred on the page both ways. No layout runs it; it is made with the others.
class LayCenter final : public LayOffsetStage {
 public:
  LayCenter() : LayOffsetStage("eLayCenter") {}
  int Run(Tree* tree, int dir) override {
    TreeNode* root = tree->GetPageRoot();
    if (root == nullptr) return 1;
    std::int32_t pw = 0, ph = 0;
    tree->renderer->GetPageSize(&pw, &ph);
    dx_ = (pw - root->GetWidth()) / 2 - root->GetX();
    dy_ = (ph - root->GetHeight()) / 2 - root->GetY();
    Move(tree, root, dir, true);
    return 1;
  }
};

// Sets the tree's chosen yes/no field of every individual shown, with the other children of the
// preferred parents of a box that shows its siblings.
class LayMark final : public LayStage {
 public:
  LayMark() : LayStage("eLayMark") {}
  int Run(Tree* tree, int dir) override {
    Lay_WalkHalves(tree, this, dir);
    return 1;
  }
  int Visit(Tree* tree, TreeNode* node, int) override {
    if (node->IsContinuationBox() || node->IsPageCopy() || node->GetIndividual() <= 0) return 1;
    const auto individual = std::uint32_t(node->GetIndividual());
    tree->source->MarkIndividual(individual);
    if (!node->ShowsSiblings(tree)) return 1;
    FamilyFile* file = tree->source->GetFamilyFile();
    const std::uint32_t parents = Ind_GetPreferredParents(file, individual);
    if (parents == 0) return 1;
    const std::uint32_t count = Mrg_GetChildCount(file, parents);
    for (std::uint32_t i = 1; i <= count; ++i) {
      const std::uint32_t child = Mrg_GetChild(file, parents, i);
      if (child != 0 && child != individual) tree->source->MarkIndividual(child);
    }
    return 1;
  }
};

// Hands the book's index every individual shown on the current page, the root once.
class LayIndex final : public LayStage {
 public:
  LayIndex() : LayStage("eLayIndex") {}
  int Run(Tree* tree, int dir) override {
    page_ = tree->GetCurrentPage();
    root_ = tree->GetPageRoot();
    both_ = dir == 0;
    ok_ = 1;
    Lay_WalkHalves(tree, this, dir);
    return ok_;
  }
  int Visit(Tree* tree, TreeNode* node, int dir) override {
    if (both_ && dir > 0 && node == root_) return 1;
    if (node->IsContinuationBox() || node->IsPageCopy() || node->GetIndividual() <= 0) return 1;
    if (!tree->renderer->AddIndexEntry(page_, std::uint32_t(node->GetIndividual()),
                                       node->ShowsSiblings(tree))) {
      ok_ = 0;
    }
    return 1;
  }

 private:
  int page_ = 0;
  TreeNode* root_ = nullptr;
  bool both_ = false;
  int ok_ = 1;
};

}  // namespace

LayStage* LayStage_New(TreeStageId id) {
  switch (id) {
    case kStageLaySize:
      return new (std::nothrow) LaySize();
    case kStageLayCenter:
      return new (std::nothrow) LayCenter();
    case kStageLayFlipV:
      return new (std::nothrow) LayFlipV();
    case kStageLayCanon:
      return new (std::nothrow) LayCanon();
    case kStageLayZeroly:
      return new (std::nothrow) LayZeroly();
    case kStageCenterRoot:
      return new (std::nothrow) CenterRoot();
    case kStageLayMark:
      return new (std::nothrow) LayMark();
    case kStageLayNoXpg:
      return LayNoXpg_New();
    case kStageLayIndex:
      return new (std::nothrow) LayIndex();
    case kStageLayAncestor:
    case kStageLayDescendant:
    case kStageLayDscColumn:
      return LayPlace_New(id);
    case kStageLayDraw:
    case kStageClicker:
      return LayDraw_New(id);
    case kStageCount:
      break;
  }
  return nullptr;
}

// Keeps the boxes of a laid-out chart off the borders of the printed pages. The pages form a grid
// that overlaps by a fixed strip: page column k ends at E(k) = k W - (k - 1) ox, the next begins
// ox before it, and rows of pages follow the same rule down. First whole generation rows are
// pushed below the horizontal borders they would straddle, then, column by column, every box at
// or right of a straddling box is pushed right past the vertical border.
//
// Both passes always end: a border in the gap between two rows is passed before the next row is
// tested, and a box that cannot keep clear of a border (one already moved to start at the previous
// border, or wider than a page less both strips, which gets the warning) is not moved again.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/lay_stages.h"
#include "app/charts/hourglass/tree_renderer.h"

namespace {

constexpr const char* kNoXpgFile = "Tree\\LayNoXpg";

class LayNoXpg final : public LayStage {
 public:
  LayNoXpg() : LayStage("eLayNoXpg") {}

  int Run(Tree* tree, int dir) override {
    TreeNode* root = tree->GetAbsoluteRoot();
    if (root == nullptr) return 1;
    pageWidth_ = tree->printPage[0];
    pageHeight_ = tree->printPage[1];
    overlapX_ = tree->printPage[2];
    overlapY_ = tree->printPage[3];
    // A grid of no pages, or strips as wide as a page, has no borders to keep clear of.
    if (pageWidth_ <= 0 || pageHeight_ <= 0 || overlapX_ < 0 || overlapY_ < 0 ||
        overlapX_ >= pageWidth_ || overlapY_ >= pageHeight_) {
      Warn(tree);
      return 1;
    }
    innerWidth_ = pageWidth_ - 2 * overlapX_;
    innerHeight_ = pageHeight_ - 2 * overlapY_;
    mode_ = kSizeCheck;
    tooLarge_ = cannotClear_ = false;
    Walks(tree, root);
    if (tooLarge_) {
      Warn(tree);
      return 1;
    }
    if (cannotClear_) Warn(tree);
    Rows(tree, dir);
    Columns(tree, root);
    return 1;
  }

  int Visit(Tree* tree, TreeNode* node, int dir) override {
    if (!Shown(tree, node)) return 1;
    NodeRect r;
    node->GetRect(tree, &r);
    switch (mode_) {
      case kSizeCheck:
        if (r.right - r.left > pageWidth_ || r.bottom - r.top > pageHeight_) tooLarge_ = true;
        if (r.right - r.left > innerWidth_ || r.bottom - r.top > innerHeight_) cannotClear_ = true;
        break;
      case kCollect:
        if (!(dir > 0 && node == tree->GetAbsoluteRoot())) {
          boxes_.push_back(Box{r.left, r.right - r.left, 0, node});
        }
        break;
      default:
        break;
    }
    return 1;
  }

 private:
  enum Mode { kSizeCheck, kCollect };

  static bool Shown(Tree* tree, TreeNode* node) { return tree->fEmptyBranches || !node->IsBlank(); }
  // E(k) across, F(k) down: the far edge of page k (from 1); E(0) = 0.
  std::int32_t Border(int k) const {
    return k <= 0 ? 0
                  : std::int32_t(std::int64_t(k) * pageWidth_ - std::int64_t(k - 1) * overlapX_);
  }
  std::int32_t BorderDown(int k) const {
    return k <= 0 ? 0
                  : std::int32_t(std::int64_t(k) * pageHeight_ - std::int64_t(k - 1) * overlapY_);
  }
  void Warn(Tree* tree) {
    if (tree->fNoXpgWarned) return;
    tree->fNoXpgWarned = 1;
    tree->renderer->WarnTooLarge(0);
  }
  void Walks(Tree* tree, TreeNode* root) {
    root->Walk(tree, this, iNode::dirAncestors);
    root->Walk(tree, this, iNode::dirDescendants);
  }

  // Whole rows, top to bottom: the ancestors' highest row first, the root's row from the
  // descendant list (it holds the root's spouses too), then the descendants' rows.
  void Rows(Tree* tree, int dir) {
    tree->chartHeight = 0;
    pageRow_ = 0;
    shiftY_ = 0;
    const bool descendants =
        tree->fDescendants && tree->dscLevels.bound > 0 && tree->dscLevels._pleft[0] != nullptr;
    if (dir <= 0 && tree->fAncestors) {
      for (int n = std::min(tree->ancLevels.bound, kTreeMaxGenerations + 1) - 1; n >= 0; --n) {
        Row(tree, n == 0 && descendants ? tree->dscLevels._pleft[0] : tree->ancLevels._pleft[n]);
      }
    }
    if (dir >= 0 && tree->fDescendants) {
      const int from = dir > 0 || !tree->fAncestors ? 0 : 1;
      for (int n = from; n < std::min(tree->dscLevels.bound, kTreeMaxGenerations + 1); ++n) {
        Row(tree, tree->dscLevels._pleft[n]);
      }
    }
  }

  void Row(Tree* tree, TreeNode* leftmost) {
    if (leftmost == nullptr) return;
    std::int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (TreeNode* n = leftmost; n != nullptr; n = n->GetRightNeighbour()) {
      if (!Shown(tree, n)) continue;
      top = std::min(top, n->GetY() + shiftY_);
      bottom = std::max(bottom, n->GetY() + n->GetHeight() + shiftY_);
    }
    if (top <= bottom) {
      // Borders that fall above the row (in the gap before it) are passed first, so that every
      // later border is still tested.
      while (top > BorderDown(pageRow_ + 1)) ++pageRow_;
      const std::int32_t f = BorderDown(pageRow_ + 1);
      if (top <= f && bottom >= f - overlapY_) {
        ++pageRow_;
        shiftY_ += f - top;
      }
    }
    for (TreeNode* n = leftmost; n != nullptr; n = n->GetRightNeighbour()) {
      n->Offset(0, shiftY_, 0);
      if (Shown(tree, n))
        tree->chartHeight = std::max(tree->chartHeight, n->GetY() + n->GetHeight());
    }
  }

  // Page column by page column until no box lies beyond the border or the borders pass the
  // chart's width. The boxes are gathered once (the root once, though both halves hold it) and
  // swept for every column.
  void Columns(Tree* tree, TreeNode* root) {
    boxes_.clear();
    mode_ = kCollect;
    Walks(tree, root);
    // Sorted by left edge, the boxes stay sorted: a shift moves every box from some left edge on.
    std::stable_sort(boxes_.begin(), boxes_.end(),
                     [](const Box& a, const Box& b) { return a.left < b.left; });
    std::int32_t widest = 0;
    for (const Box& box : boxes_) widest = std::max(widest, box.width);
    const auto from = [&](std::int32_t left) {
      return std::lower_bound(boxes_.begin(), boxes_.end(), left,
                              [](const Box& box, std::int32_t x) { return box.left < x; });
    };
    for (pageColumn_ = 0; !boxes_.empty() && Border(pageColumn_) <= tree->chartWidth;
         ++pageColumn_) {
      const std::int32_t e = Border(pageColumn_ + 1);
      const std::int32_t previous = Border(pageColumn_);
      crossing_ = false;
      // Nothing beyond the strip before the border: the last page column is cleared.
      done_ = boxes_.back().left <= e - overlapX_;
      minLeft_ = e;
      for (auto it = from(e - overlapX_ - widest); it != boxes_.end() && it->left <= e; ++it) {
        const bool straddles = it->left + it->width >= e - overlapX_;
        if (straddles) done_ = false;
        // A box at the previous border, or too wide for the clear part of a page, would straddle
        // this border wherever it went.
        if (straddles && it->left != previous && it->width <= innerWidth_) {
          crossing_ = true;
          minLeft_ = std::min(minLeft_, it->left);
        }
      }
      if (crossing_) {
        Hrg_Check(!done_, "!_fDone", kNoXpgFile);
        shiftX_ = e - minLeft_;
        for (auto it = from(minLeft_); it != boxes_.end(); ++it) {
          it->left += shiftX_;
          it->moved += shiftX_;
        }
        tree->chartWidth += shiftX_;
      } else if (done_) {
        break;
      }
    }
    for (const Box& box : boxes_) {
      if (box.moved != 0) box.node->Offset(box.moved, 0, 0);
    }
    boxes_.clear();
  }

  int mode_ = kSizeCheck;
  bool tooLarge_ = false;
  bool cannotClear_ = false;
  std::int32_t pageWidth_ = 0, pageHeight_ = 0;
  std::int32_t overlapX_ = 0, overlapY_ = 0;
  std::int32_t innerWidth_ = 0, innerHeight_ = 0;
  int pageRow_ = 0;
  std::int32_t shiftY_ = 0;
  int pageColumn_ = 0;
  bool crossing_ = false;
  bool done_ = true;
  std::int32_t minLeft_ = 0;
  std::int32_t shiftX_ = 0;
  // The boxes of the column pass with their left edges as the pass moves them; the nodes move
  // once, at its end.
  struct Box {
    std::int32_t left, width, moved;
    TreeNode* node;
  };
  std::vector<Box> boxes_;
};

}  // namespace

LayStage* LayNoXpg_New() { return new (std::nothrow) LayNoXpg(); }

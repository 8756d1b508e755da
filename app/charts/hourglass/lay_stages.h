// The stages' own shared parts, inside the engine: the base of the placing stages, which gathers
// each row of a half through the nodes' neighbour links, stacks the rows and then places every
// node in post-order, and the makers of the stages of each topic file.
#pragma once

#include "app/charts/hourglass/tree.h"
#include "app/charts/hourglass/tree_stages.h"

// The base of LayAncestor, LayDescendant and LayDscColumn. Run gathers the rows of one half into
// the tree's level list (the nodes of a row chained left to right in traversal order), stacks the
// rows downwards from y 0 with every box of a row as tall as its tallest, and then visits the half
// in post-order again with `placing` set, so that PlaceNode finds every node below (descendants)
// or above (ancestors) already placed.
class LayLevels : public LayStage {
 public:
  LayLevels(const char* tag, bool keepColumnRows) : LayStage(tag), keepColumnRows(keepColumnRows) {}
  int Run(Tree* tree, int dir) override;
  int Visit(Tree* tree, TreeNode* node, int dir) override;

 protected:
  virtual void BeforeCollect(Tree*) {}
  virtual void AfterRows(Tree*) {}
  virtual void PlaceNode(Tree* tree, TreeNode* node) = 0;
  virtual void Finish(Tree*) {}

  bool _fAncestor = false;
  TreeLevels* levels = nullptr;
  bool keepColumnRows;
  bool placing = false;

 private:
  void PlaceRows(Tree* tree);
};

// The makers of each topic file's stages (null for an id that is not theirs, or on a shortage).
LayStage* LayPlace_New(TreeStageId id);
LayStage* LayDraw_New(TreeStageId id);
LayStage* LayNoXpg_New();
// The chosen halves of the current page from its root (dir -1, +1, or 0 for both), pre-order, or
// outward from the root.
void Lay_WalkHalves(Tree* tree, LayStage* stage, int dir);
void Lay_OutwardHalves(Tree* tree, LayStage* stage, int dir);
// The duplicate number a box shows (none for a continuation box).
std::uint32_t Lay_DuplicateOf(Tree* tree, TreeNode* node);

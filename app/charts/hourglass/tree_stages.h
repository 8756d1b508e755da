// The layout stages of the tree object: each walks the nodes of the current page and does one
// job (measure, place a half, turn the ancestors up, move to the origin, draw, hit test, mark,
// index). One set of stages serves every tree; a stage keeps working values only from its Run to
// the visits that Run causes.
//
// The stages themselves are in lay_stages.cpp, lay_place.cpp and lay_draw.cpp.
#pragma once

#include <cstdint>

#include "app/charts/hourglass/tree.h"

class LayStage {
 public:
  explicit LayStage(const char* tag) : tag_(tag) {}
  virtual ~LayStage() = default;
  LayStage(const LayStage&) = delete;
  LayStage& operator=(const LayStage&) = delete;
  const char* Tag() const { return tag_; }
  // dir -1 the ancestor side of the current page, +1 the descendant side, 0 both or the page.
  virtual int Run(Tree* tree, int dir) = 0;
  virtual int Visit(Tree* tree, TreeNode* node, int dir) {
    (void)tree, (void)node, (void)dir;
    return 1;
  }

 private:
  const char* tag_;
};

// The hit test and the continuation lookup.
class LayClicker : public LayStage {
 public:
  using LayStage::LayStage;
  // Clears the selection, then selects the box of the current page under the point (right and
  // bottom edges excluded).
  virtual void HitTest(Tree* tree, std::int32_t x, std::int32_t y) = 0;
  // Selects on the current page the continuation box that points back to page `from`.
  virtual void FindContinuation(Tree* tree, int from) = 0;
};

// Makes stage `id` (null on a shortage).
LayStage* LayStage_New(TreeStageId id);

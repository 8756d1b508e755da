// FibHeap: a Fibonacci heap (Fredman and Tarjan) of graph vertices keyed by a distance, as the
// chain search uses it: insert, decrease-key, extract-minimum and an empty test.
//
// Invariants between calls:
//   (1) the roots form a circular list through left/right, and min_ is one of them with the
//       smallest key (null exactly when the heap is empty);
//   (2) a child's key is never smaller than its parent's, and a node's degree is the length of
//       its child list;
//   (3) every node ever inserted stays in the heap's pool until the heap goes.
#pragma once

#include <cstdint>

#include "app/trees/relpath/relpath_array.h"

class PathVertex;

struct FibNode {
  PathVertex* vertex;
  double key;
  FibNode* parent;
  FibNode* child;  // any one of the children
  FibNode* left;
  FibNode* right;
  std::uint32_t degree;
  bool mark;
  bool in_heap;  // false once extracted
};

class FibHeap {
 public:
  FibHeap() = default;
  FibHeap(const FibHeap&) = delete;
  FibHeap& operator=(const FibHeap&) = delete;

  // The new node goes into the root list right of the minimum and becomes the minimum when its
  // key is strictly smaller.
  FibNode* Insert(PathVertex* vertex, double key);
  // A key larger than the node's is ignored. REQUIRES: the node is still in the heap.
  void DecreaseKey(FibNode* node, double key);
  // Takes the minimum out (it stays allocated until the heap goes); null when empty.
  FibNode* ExtractMin();
  bool Empty() const { return min_ == nullptr; }
  std::uint32_t Count() const { return count_; }

 private:
  void AddRoot(FibNode* node);
  void Consolidate();
  void Cut(FibNode* node, FibNode* parent);

  FibNode* min_ = nullptr;
  RelPool<FibNode> nodes_;
  std::uint32_t count_ = 0;
  RelArray<FibNode*> roots_;  // scratch of Consolidate, kept between calls
};

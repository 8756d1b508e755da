#include "app/trees/relpath/fib_heap.h"

#include <utility>

#include "wrapper/memory.h"

namespace {

// A node's degree stays below log base phi of the node count (46 for 2^32 nodes).
constexpr std::uint32_t kMostDegrees = 64;

// Takes node out of the circular list it is in.
void Unlink(FibNode* node) {
  node->left->right = node->right;
  node->right->left = node->left;
  node->left = node->right = node;
}

// Puts node into the circular list right of at.
void SpliceRight(FibNode* at, FibNode* node) {
  node->left = at;
  node->right = at->right;
  at->right->left = node;
  at->right = node;
}

}  // namespace

void FibHeap::AddRoot(FibNode* node) {
  node->parent = nullptr;
  if (min_ == nullptr) {
    node->left = node->right = node;
    min_ = node;
  } else {
    SpliceRight(min_, node);
  }
}

FibNode* FibHeap::Insert(PathVertex* vertex, double key) {
  FibNode* node = nodes_.New();
  *node = FibNode{vertex, key, nullptr, nullptr, node, node, 0, false, true};
  FibNode* before = min_;
  AddRoot(node);
  if (before != nullptr && key < before->key) min_ = node;
  ++count_;
  return node;
}

void FibHeap::Cut(FibNode* node, FibNode* parent) {
  if (parent->child == node) parent->child = node->right != node ? node->right : nullptr;
  Unlink(node);
  --parent->degree;
  node->mark = false;
  AddRoot(node);
}

void FibHeap::DecreaseKey(FibNode* node, double key) {
  if (key > node->key) return;
  node->key = key;
  FibNode* parent = node->parent;
  if (parent != nullptr && node->key < parent->key) {
    Cut(node, parent);
    // Cascading cuts: a parent that already lost a child goes up to the roots as well.
    for (FibNode* at = parent; at->parent != nullptr;) {
      if (!at->mark) {
        at->mark = true;
        break;
      }
      FibNode* up = at->parent;
      Cut(at, up);
      at = up;
    }
  }
  if (node->key < min_->key) min_ = node;
}

FibNode* FibHeap::ExtractMin() {
  FibNode* z = min_;
  if (z == nullptr) return nullptr;
  // Its children become roots.
  while (z->child != nullptr) {
    FibNode* c = z->child;
    z->child = c->right != c ? c->right : nullptr;
    Unlink(c);
    c->parent = nullptr;
    SpliceRight(z, c);
  }
  z->degree = 0;
  if (z->right == z) {
    min_ = nullptr;
  } else {
    min_ = z->right;
    Unlink(z);
    Consolidate();
  }
  z->in_heap = false;
  --count_;
  return z;
}

void FibHeap::Consolidate() {
  roots_.Clear();
  FibNode* at = min_;
  do {
    roots_.Push(at);
    at = at->right;
  } while (at != min_);
  FibNode* table[kMostDegrees] = {};
  std::uint32_t highest = 0;
  for (FibNode* w : roots_) {
    FibNode* x = w;
    std::uint32_t d = x->degree;
    while (table[d] != nullptr) {
      FibNode* y = table[d];
      // The larger key goes under the other; on equal keys the root being placed stays.
      if (y->key < x->key) std::swap(x, y);
      Unlink(y);
      y->parent = x;
      y->mark = false;
      if (x->child == nullptr) {
        x->child = y;
      } else {
        SpliceRight(x->child, y);
      }
      ++x->degree;
      table[d] = nullptr;
      ++d;
    }
    table[d] = x;
    if (d > highest) highest = d;
  }
  // The roots again, in degree order; the minimum is the first with the strictly smallest key.
  min_ = nullptr;
  for (std::uint32_t d = 0; d <= highest; ++d) {
    FibNode* root = table[d];
    if (root == nullptr) continue;
    if (min_ == nullptr) {
      root->left = root->right = root;
      root->parent = nullptr;
      min_ = root;
      continue;
    }
    FibNode* tail = min_->left;
    root->parent = nullptr;
    SpliceRight(tail, root);
    if (root->key < min_->key) min_ = root;
  }
}

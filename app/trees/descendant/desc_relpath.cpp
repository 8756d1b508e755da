#include "app/trees/descendant/desc_relpath.h"

#include <cstdint>

#include "app/trees/descendant/desc_view.h"
#include "app/trees/relpath/relpath.h"

namespace {

// One box of the descendant tree: chart (row) and node of the view.
class DescPathNode : public PathNode {
 public:
  DescPathNode(DescView* view, std::uint16_t chart, std::uint32_t node)
      : view_(view), chart_(chart), node_(node) {}
  bool SameBox(const PathNode& other) const override {
    const auto& o = static_cast<const DescPathNode&>(other);
    return view_ == o.view_ && chart_ == o.chart_ && node_ == o.node_;
  }
  void Coordinates(std::int32_t* a, std::int32_t* b, std::int32_t* c) const override {
    *a = chart_;
    *b = static_cast<std::int32_t>(node_);
    *c = 0;
  }
  std::uint32_t Individual() const override {
    const DescNode& n = view_->rows[chart_].nodes[node_];
    return n.kind == 1 ? n.word1 : 0;
  }
  void SetMark(bool flag) override {
    std::uint16_t& flags = view_->rows[chart_].nodes[node_].nodeFlags;
    flags = flag ? static_cast<std::uint16_t>(flags | kDescNodeRelationship)
                 : static_cast<std::uint16_t>(flags & ~kDescNodeRelationship);
  }

 private:
  DescView* view_;
  std::uint16_t chart_;
  std::uint32_t node_;
};

// The nodes a row holds (the node count may lag behind a row that is being rebuilt).
std::uint32_t NodeCount(const DescLayoutRow& row) {
  if (row.nodes.empty()) return 0;
  const auto held = static_cast<std::uint32_t>(row.nodes.size() - 1);
  return row.nodeCount < held ? row.nodeCount : held;
}

// The first continuation box of chart `from` that leads to chart `to` and is not paired yet. Only
// a box leading to the current chart answers a box pointing back from it: a chart that continues
// onto several others has one such box for each.
PathNode* BoxLeadingTo(const DescView* view, PathIndex& index, std::uint16_t from,
                       std::uint16_t to) {
  const DescLayoutRow& row = view->rows[from];
  const std::uint32_t count = NodeCount(row);
  for (std::uint32_t n = 1; n <= count; ++n) {
    if (row.nodes[n].kind != 0 || DscTree_GetContTarget(row, n) != to) continue;
    PathNode* node = index.At(from, n);
    if (!node->paired) return node;
  }
  return nullptr;
}

}  // namespace

bool RelPath_MarkDescTree(DescView* view) {
  for (std::uint16_t c = 1; c <= view->row_count; ++c) {
    DescLayoutRow& row = view->rows[c];
    for (DescNode& n : row.nodes) {
      n.nodeFlags = static_cast<std::uint16_t>(n.nodeFlags & ~kDescNodeRelationship);
    }
  }
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  if (!RelPath_ReadSettings(view->file, view->settings, &first, &second)) return false;

  PathGraph graph;
  PathIndex index;
  for (std::uint16_t c = 1; c <= view->row_count; ++c) index.AddChart(NodeCount(view->rows[c]));
  index.Finish();
  for (std::uint16_t c = 1; c <= view->row_count; ++c) {
    const std::uint32_t count = NodeCount(view->rows[c]);
    for (std::uint32_t n = 1; n <= count; ++n) {
      auto* node = new DescPathNode(view, c, n);
      graph.Add(node);
      index.At(c, n) = node;
    }
  }
  for (std::uint16_t c = 1; c <= view->row_count; ++c) {
    const DescLayoutRow& row = view->rows[c];
    const std::uint32_t count = NodeCount(row);
    const auto valid = [&](std::uint32_t n) { return n != 0 && n <= count; };
    for (std::uint32_t n = 1; n <= count; ++n) {
      const DescNode& box = row.nodes[n];
      PathNode* node = index.At(c, n);
      if (box.kind == 1) {
        // A descendant hangs from the box of his parents' family; a spouse stands beside the
        // descendant.
        if (!valid(box.word2)) continue;
        if ((box.nodeFlags & kDescNodeDescendant) != 0) {
          PathNode_LinkParent(index.At(c, box.word2), node);
        } else {
          PathNode_LinkSpouses(index.At(c, box.word2), node);
        }
        continue;
      }
      // A continuation box is another appearance of the family it belongs to, and pairs with the
      // box of an earlier chart that leads here.
      if (valid(box.word1)) PathNode_LinkOthers(index.At(c, box.word1), node);
      const std::uint16_t target = DscTree_GetContTarget(row, n);
      if (target != 0 && target < c && !node->paired) {
        if (PathNode* other = BoxLeadingTo(view, index, target, c)) {
          PathNode_PairContinuation(node, other);
        }
      }
    }
  }
  return RelPath_MarkChain(graph, first, second);
}

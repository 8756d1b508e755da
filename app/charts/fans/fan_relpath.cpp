// The fan chart's boxes as the relationship highlight's graph.
#include "app/charts/fans/fan_relpath.h"

#include <cstdint>

#include "app/charts/fans/fan_layout.h"
#include "app/trees/relpath/relpath.h"

namespace {

// One node of a fan layout.
class FanPathNode final : public PathNode {
 public:
  FanPathNode(FanLayout* layout, int node) : layout_(layout), node_(node) {}
  bool SameBox(const PathNode& other) const override {
    const auto& o = static_cast<const FanPathNode&>(other);
    return layout_ == o.layout_ && node_ == o.node_;
  }
  void Coordinates(std::int32_t* a, std::int32_t* b, std::int32_t* c) const override {
    const auto reference = std::uint32_t(reinterpret_cast<std::uintptr_t>(layout_));
    *a = std::int32_t(reference >> 16);
    *b = std::int32_t(reference & 0xFFFF);
    *c = node_;
  }
  std::uint32_t Individual() const override { return layout_->Record(node_); }
  void SetMark(bool flag) override { layout_->SetSelectionMark(node_, flag ? 1 : 0); }
  int Node() const { return node_; }

 private:
  FanLayout* layout_;
  int node_;
};

class FanGraph {
 public:
  FanGraph(FanLayout* layout, PathGraph* graph) : layout_(layout), graph_(graph) {}

  FanPathNode* Add(int node) {
    auto* adaptor = new FanPathNode(layout_, node);
    graph_->Add(adaptor);
    return adaptor;
  }

  // The node's parents, then its spouse chain, each walked upward in turn. A spouse in the
  // ancestor part is the mother beside the father: she is a parent of the box below them too,
  // so that a chain from a child to its mother does not pass through the father.
  void Up(FanPathNode* at, FanPathNode* below) {
    if (const int p = layout_->Parents(at->Node()); p != 0) {
      FanPathNode* parent = Add(p);
      PathNode_LinkParent(parent, at);
      Up(parent, at);
    }
    for (int s = layout_->Spouse(at->Node()); s != 0; s = layout_->NextSpouse(s)) {
      FanPathNode* spouse = Add(s);
      PathNode_LinkSpouses(at, spouse);
      if (below != nullptr) PathNode_LinkParent(spouse, below);
      Up(spouse, nullptr);
    }
  }

  // The spouse chain (or, at the root, the spouses the upward walk linked), then the children.
  void Down(FanPathNode* at, bool root) {
    if (root) {
      for (std::uint32_t i = 0; i < at->spouses.Count(); ++i) {
        Down(static_cast<FanPathNode*>(at->spouses[i]), false);
      }
    } else {
      for (int s = layout_->Spouse(at->Node()); s != 0; s = layout_->NextSpouse(s)) {
        FanPathNode* spouse = Add(s);
        PathNode_LinkSpouses(at, spouse);
        Down(spouse, false);
      }
    }
    for (int c = layout_->FirstChild(at->Node()); c != 0; c = layout_->NextSibling(c)) {
      FanPathNode* child = Add(c);
      PathNode_LinkParent(at, child);
      Down(child, false);
    }
  }

 private:
  FanLayout* layout_;
  PathGraph* graph_;
};

}  // namespace

bool RelPath_MarkFan(FanLayout* layout, FamilyFile* file, StyleSet set) {
  for (int n = 1; n <= layout->NodeCount(); ++n) layout->SetSelectionMark(n, 0);
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  if (!RelPath_ReadSettings(file, set, &first, &second)) return false;
  if (layout->NodeCount() < layout->Root()) return false;
  PathGraph graph;
  FanGraph walk(layout, &graph);
  FanPathNode* root = walk.Add(layout->Root());
  walk.Up(root, nullptr);
  walk.Down(root, true);
  return RelPath_MarkChain(graph, first, second);
}

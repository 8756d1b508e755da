// The all-in-one chart's nodes as vertices of the highlight's graph.
#include "app/trees/relpath/relpath_allinone.h"

#include <unordered_map>

#include "app/charts/graph/fan_chart.h"
#include "app/trees/relpath/relpath.h"

namespace {

// Finds the shortest chain of chart nodes that joins two individuals and, if asked, highlights it.
// RelPath_AllInOne gives every node of the visible trees a vertex in one pass and links them in a
// second, since a link may lead to a node met later. It then looks for the two ends and the chain
// between them. Marks are written through the adaptors into the chart's own nodes, so they outlast
// the graph.
class AioPathNode final : public PathNode {
 public:
  explicit AioPathNode(ChartElem* node) : node_(node) {}
  bool SameBox(const PathNode& other) const override {
    return static_cast<const AioPathNode&>(other).node_ == node_;
  }
  void Coordinates(std::int32_t* a, std::int32_t* b, std::int32_t* c) const override {
    // The node's address is its identity, so chart nodes must stay in place while the graph is in
    // use.
    const auto key = reinterpret_cast<std::uintptr_t>(node_);
    *a = std::int32_t(key >> 32);
    *b = std::int32_t(key & 0xFFFFFFFFu);
    *c = 0;
  }
  std::uint32_t Individual() const override {
    // Nodes of other kinds can lie inside a chain but, answering 0, are never one of its ends.
    return node_->kind == kNodeBox ? std::uint32_t(node_->individual) : 0;
  }
  void SetMark(bool flag) override { node_->highlight = flag ? 1 : 0; }

 private:
  ChartElem* node_;
};

template <typename Visit>
void each_node(FanChartBase* chart, Visit&& visit) {
  for (std::uint32_t i = 1; i < chart->TreeCount(); ++i) {
    ChartTree* tree = chart->Tree(i);
    if (tree == nullptr || !tree->visible) continue;
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      for (ChartElem* n = row->first; n != nullptr; n = n->next) visit(n);
    }
  }
}

}  // namespace

bool RelPath_AllInOne(std::uint32_t first, std::uint32_t second, FanChartBase* chart, bool mark) {
  // Cleared before the search, so a call that finds no chain leaves no earlier highlight behind.
  if (mark) each_node(chart, [](ChartElem* n) { n->highlight = 0; });
  PathGraph graph;
  std::unordered_map<const ChartElem*, PathNode*> adaptors;
  each_node(chart, [&](ChartElem* n) { adaptors[n] = graph.Add(new AioPathNode(n))->Node(); });
  // Each link is entered once, from the end that holds it as up, right spouse or (from the
  // earlier node) same-person link; the list of its reverse direction holds the other end.
  each_node(chart, [&](ChartElem* n) {
    PathNode* self = adaptors[n];
    // Gives null for a linked node that has no adaptor, such as one in a hidden tree, and the
    // loops below then drop that link.
    auto other = [&](int direction, std::uint32_t i) -> PathNode* {
      auto found = adaptors.find(n->LinkAt(i, direction));
      return found != adaptors.end() ? found->second : nullptr;
    };
    for (std::uint32_t i = 0; i < n->UpCount(); ++i) {
      if (PathNode* up = other(kLinkUp, i)) PathNode_LinkParent(up, self);
    }
    for (std::uint32_t i = 0; i < n->RightSpouseCount(); ++i) {
      if (PathNode* spouse = other(kLinkRightSpouse, i)) PathNode_LinkSpouses(self, spouse);
    }
    // Both ends list a same-person link, so only the end at the lower address enters it; otherwise
    // each list would hold the other end twice.
    for (std::uint32_t i = 0; i < n->SameCount(); ++i) {
      if (n->SameAt(i) < n) continue;  // entered from the other end
      if (PathNode* same = other(kLinkSame, i)) PathNode_LinkOthers(self, same);
    }
  });
  PathVertex* start = nullptr;
  PathVertex* end = nullptr;
  if (!RelPath_FindEnds(graph, first, second, &start, &end)) return false;
  PathChain chain;
  if (!RelPath_ShortestPath(graph, start, end, &chain) || chain.Count() < 2) return false;
  if (mark) {
    for (PathVertex* v : chain) v->Node()->SetMark(true);
  }
  return true;
}

bool RelPath_MarkAllInOne(FamilyFile* file, StyleSet set, FanChartBase* chart, bool mark) {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  // Without two usable individuals the chart is not walked at all.
  if (!RelPath_ReadSettings(file, set, &first, &second)) return false;
  return RelPath_AllInOne(first, second, chart, mark);
}

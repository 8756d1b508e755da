#include "app/trees/ancestor/anc_relpath.h"

#include <cstdint>

#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/relpath/relpath.h"

namespace {

// One box of the ancestor tree: chart and slot of the view.
class AncPathNode : public PathNode {
 public:
  AncPathNode(AncView* view, std::uint16_t chart, std::uint32_t slot)
      : view_(view), chart_(chart), slot_(slot) {}
  bool SameBox(const PathNode& other) const override {
    const auto& o = static_cast<const AncPathNode&>(other);
    return view_ == o.view_ && chart_ == o.chart_ && slot_ == o.slot_;
  }
  void Coordinates(std::int32_t* a, std::int32_t* b, std::int32_t* c) const override {
    *a = chart_;
    *b = static_cast<std::int32_t>(slot_);
    *c = 0;
  }
  std::uint32_t Individual() const override {
    return AncNode_Individual(AncView_Row(view_, chart_), slot_);
  }
  void SetMark(bool flag) override {
    std::uint8_t& flags = AncView_Row(view_, chart_)->boxes[slot_].flags;
    flags = flag ? static_cast<std::uint8_t>(flags | kAncBoxRelationshipMark)
                 : static_cast<std::uint8_t>(flags & ~kAncBoxRelationshipMark);
  }

 private:
  AncView* view_;
  std::uint16_t chart_;
  std::uint32_t slot_;
};

bool Laid(const AncLayoutRow* row) { return row != nullptr && row->nodes != nullptr; }

// The first link box of chart `from` that leads to chart `to` and has no other appearance yet.
PathNode* LinkBoxLeadingTo(AncView* view, PathIndex& index, std::uint16_t from, std::uint16_t to) {
  const AncLayoutRow* row = AncView_Row(view, from);
  if (!Laid(row)) return nullptr;
  for (std::uint32_t s = 1; s <= row->nodeCount; ++s) {
    if (row->boxes[s].link == 0 || row->nodes[s].target_chart != to) continue;
    PathNode* n = index.At(from, s);
    if (!n->paired) return n;
  }
  return nullptr;
}

}  // namespace

bool RelPath_MarkAncTree(AncView* view) {
  for (std::uint16_t c = 1; c <= view->row_count; ++c) {
    AncLayoutRow* row = AncView_Row(view, c);
    if (!Laid(row)) continue;
    for (std::uint32_t s = 0; s <= row->nodeCount; ++s) {
      row->boxes[s].flags =
          static_cast<std::uint8_t>(row->boxes[s].flags & ~kAncBoxRelationshipMark);
    }
  }
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  if (!RelPath_ReadSettings(view->file, view->settings, &first, &second)) return false;

  PathGraph graph;
  PathIndex index;
  for (std::uint16_t c = 1; c <= view->row_count; ++c) {
    const AncLayoutRow* row = AncView_Row(view, c);
    index.AddChart(Laid(row) ? row->nodeCount : 0);
  }
  index.Finish();
  for (std::uint16_t c = 1; c <= view->row_count; ++c) {
    const AncLayoutRow* row = AncView_Row(view, c);
    if (!Laid(row)) continue;
    for (std::uint32_t s = 1; s <= row->nodeCount; ++s) {
      auto* node = new AncPathNode(view, c, s);
      graph.Add(node);
      index.At(c, s) = node;
    }
  }
  for (std::uint16_t c = 1; c <= view->row_count; ++c) {
    const AncLayoutRow* row = AncView_Row(view, c);
    if (!Laid(row)) continue;
    for (std::uint32_t s = 1; s <= row->nodeCount; ++s) {
      PathNode* node = index.At(c, s);
      if (row->boxes[s].link == 0) {
        // A box and the boxes of its parents (link boxes too, where the parents continue).
        for (const std::uint32_t p : {AncNode_UpperParent(row, s), AncNode_LowerParent(row, s)}) {
          if (p != 0 && p <= row->nodeCount) PathNode_LinkParent(index.At(c, p), node);
        }
        continue;
      }
      const AncNode& link = row->nodes[s];
      // A chart's top link box stands below the repeated root (a higher slot); the link boxes
      // that lead on are parents of their box, linked from that box above.
      if (link.reference > s && link.reference <= row->nodeCount) {
        PathNode_LinkParent(index.At(c, static_cast<std::uint32_t>(link.reference)), node);
      }
      if (link.target_chart != 0 && link.target_chart < c && !node->paired) {
        if (PathNode* other = LinkBoxLeadingTo(view, index, link.target_chart, c)) {
          PathNode_PairContinuation(node, other);
        }
      }
    }
  }
  return RelPath_MarkChain(graph, first, second);
}

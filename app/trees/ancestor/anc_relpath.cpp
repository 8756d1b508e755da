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

  bool paired = false;  // its other appearance on another chart is linked

 private:
  AncView* view_;
  std::uint16_t chart_;
  std::uint32_t slot_;
};

bool Laid(const AncLayoutRow* row) { return row != nullptr && row->nodes != nullptr; }

// The adaptors of every box, found by chart and slot: chart c's slot s at first[c] + s.
class AncIndex {
 public:
  explicit AncIndex(AncView* view) {
    first_.Reserve(view->row_count + 2u);
    std::uint32_t total = 0;
    for (std::uint16_t c = 0; c <= view->row_count; ++c) {
      first_.Push(total);
      const AncLayoutRow* row = c == 0 ? nullptr : AncView_Row(view, c);
      if (Laid(row)) total += row->nodeCount + 1;
    }
    first_.Push(total);
    nodes_ = static_cast<AncPathNode**>(RelPath_Alloc(sizeof(AncPathNode*) * (total + 1)));
  }
  ~AncIndex() { GVX_Free(reinterpret_cast<void**>(&nodes_)); }
  AncIndex(const AncIndex&) = delete;
  AncIndex& operator=(const AncIndex&) = delete;

  AncPathNode*& At(std::uint16_t chart, std::uint32_t slot) { return nodes_[first_[chart] + slot]; }

 private:
  RelArray<std::uint32_t> first_;
  AncPathNode** nodes_ = nullptr;
};

// The first link box of chart `from` that leads to chart `to` and has no other appearance yet.
AncPathNode* LinkBoxLeadingTo(AncView* view, AncIndex& index, std::uint16_t from,
                              std::uint16_t to) {
  const AncLayoutRow* row = AncView_Row(view, from);
  if (!Laid(row)) return nullptr;
  for (std::uint32_t s = 1; s <= row->nodeCount; ++s) {
    if (row->boxes[s].link == 0 || row->nodes[s].target_chart != to) continue;
    AncPathNode* n = index.At(from, s);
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
  AncIndex index(view);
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
      AncPathNode* node = index.At(c, s);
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
        if (AncPathNode* other = LinkBoxLeadingTo(view, index, link.target_chart, c)) {
          PathNode_LinkOthers(node, other);
          node->paired = other->paired = true;
        }
      }
    }
  }
  return RelPath_MarkChain(graph, first, second);
}

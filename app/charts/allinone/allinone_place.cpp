// Left-to-right placement of the all-in-one layout.
//
// Every node stands at least the row's gap after the node before it, and a node that is its
// parent's first child stands under that parent (its left edge at the parent's, a box under a
// line centred on the line, a line under a box at the middle of the box below it); where the
// parent stood too far left, the parent and what follows it move right, and so on up the
// generations. Pushing nodes one placement at a time does that, but a large file's rows carry
// hundreds of lines each, and every push then travels along whole rows and up through every row
// above: tens of millions of moves for ten thousand people.
//
// So the same rules are solved at once. A first child and the parent it stands under keep a fixed
// offset from each other: each such chain from a top node down through first children is a block
// that moves as one. The rows' gaps (and a second spouse's children starting after the first
// one's) are edges between blocks; each block takes the smallest position its edges allow,
// longest paths taken in topological order. That places every node as far left as the rules let
// it, in one pass over the nodes. Lines that cross each other can tie blocks into a loop no
// position satisfies; the blocks caught in one are then placed without their alignments, every
// node only kept clear of the one before it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/charts/allinone/allinone_layout.h"
#include "app/charts/allinone/allinone_layout_row.h"

namespace {

// The node a node (whose up link is `up`) stands under, or null: only a node whose up link is its
// parent's first down link is aligned, with the parent's left partner in its place when she
// stands just before him without children of her own; the parent stands in the row above.
ChartElem* aligned_parent(ChartElem* node, ChartElem* up) {
  ChartElem* parent = up;
  if (parent == nullptr || parent->FirstDown() != node) return nullptr;
  ChartElem* left = parent->FirstLink(kLinkLeftPartner);
  if (left != nullptr && left == parent->prev && left->DownCount() == 0) parent = left;
  if (node->row == nullptr || parent->row != node->row->above) return nullptr;
  return parent;
}

// How far right of its parent's x an aligned node stands: a box under a line half its width to
// the left. (A line under a box stands half the width of the box it leads to right of the box;
// the placement adds that once that box is measured.)
std::int32_t offset_under(const ChartElem* node, const ChartElem* up) {
  return node->kind == kNodeBox && up->kind == kNodeConnector ? -node->width / 2 : 0;
}

struct Edge {
  std::uint32_t from;
  std::uint32_t to;
  std::int64_t weight;  // the block `to` starts at least this far right of `from`
};
// An edge of a block's list, which says where it starts.
struct RowEdge {
  std::int64_t weight;
  std::uint32_t to;
};

// What the placement keeps of each node and block besides the nodes themselves: an entry or more
// for every node of a tree, millions on a large file. Their storage is kept from one placement to
// the next: a fresh array of that size has the system make its pages as it is first written,
// which costs more than the filling. Each placement takes what the last one left (a second one at
// the same time finds nothing left and makes its own) and leaves its own; every array is filled
// again before it is read.
struct SpousePair {
  std::uint32_t child;  // the first spouse's last child
  std::uint32_t node;   // the second spouse
  std::int32_t width;   // the child's
};
// What the blocks and the solving read of each node, together in one record.
struct Slot {
  std::int64_t rel = 0;   // right of its block's start
  std::int64_t step = 0;  // width and the row's gap: where the next node may start (kLast: none)
  std::uint32_t block = 0;
  bool first = false;  // first in its row (in what would be the record's padding)
};
// The node a node stands under (kNone: none) and how far right of that parent's x.
struct Under {
  std::uint32_t parent;
  std::int32_t offset;
};
struct Arrays {
  std::vector<Under> under_;
  std::vector<std::int32_t> width_;
  std::vector<SpousePair> spouse_nodes_;
  std::vector<std::uint8_t> loose_;
  std::vector<Slot> slots_;
  std::vector<Edge> spouse_;
  std::vector<std::int64_t> start_;
  std::vector<std::uint32_t> indegree_;
  std::vector<std::uint32_t> ready_;
  std::vector<std::uint32_t> edgeAt_;
  std::vector<RowEdge> rowEdges_;
  std::vector<std::uint32_t> fill_;
  std::vector<RowEdge> pending_;

  // Empties every array, keeping its storage; the row edges keep their entries too, since only
  // those written are read and zeroing them first would write tens of megabytes for nothing.
  void Clear() {
    auto clear = [](auto&... arrays) { (arrays.clear(), ...); };
    clear(under_, width_, spouse_nodes_, loose_, slots_, spouse_, start_, indegree_,
          ready_, edgeAt_, fill_, pending_);
  }
};

class Placement : private Arrays {
 public:
  // What the solving needs of each node is read here, once: a large file's rows hold millions of
  // lines' nodes, and reading a node from memory is what a pass over them costs.
  // Each row is measured on the same walk (`measure_row(row, each)` measures the row and hands
  // each node to `each` once it is measured), and its nodes other than lines are taken for
  // compaction.
  template <typename MeasureRow>
  Placement(ChartTree* tree, AioPassOneRows* rows, MeasureRow measure_row) : rows_(rows) {
    Exchange();
    nodes_.swap(rows->placed);
    nodes_.clear();
    std::vector<ChartElem*>* line_top = &rows->lineTop;
    std::vector<std::pair<ChartElem*, ChartElem*>> spouse_pairs;  // (last child, node)
    // Millions of nodes: arrays grown a doubling at a time would be copied and faulted in again
    // and again.
    const std::size_t count = tree->nodeCount;
    nodes_.reserve(count);
    under_.reserve(count);
    width_.reserve(count);
    slots_.reserve(count);
    line_top->reserve(count);
    // A line under a box stands at the middle of the box the line leads to, which a lower row
    // holds, measured later.
    std::vector<std::pair<std::uint32_t, const ChartElem*>> centred;
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      row->order = std::uint32_t(rows->placedRows.size());
      rows->placedRows.push_back(
          AioPassOneRows::PlacedRow{nodes_.size(), row->count, row->changes, true});
      std::vector<ChartElem*>& boxes = rows->boxes.emplace_back();
      AioPassOneRows_NewScan(rows);
      rows->rowsStayed.emplace_back();
      measure_row(row, [&](ChartElem* n) {
        const std::int8_t kind = n->kind;
        if (kind != kNodeConnector) boxes.push_back(n);
        const std::uint32_t i = std::uint32_t(nodes_.size());
        n->order = i;
        nodes_.push_back(n);
        ChartElem* up = n->Up();
        ChartElem* top = n;
        Under under{kNone, 0};
        if (up != nullptr) {
          if (kind != kNodeBox) top = up->kind == kNodeBox ? up : (*line_top)[up->order];
          // Rows are numbered from the top, so a parent is numbered before its child.
          if (ChartElem* parent = aligned_parent(n, up)) {
            under = Under{parent->order, offset_under(n, up)};
            if (kind == kNodeConnector && parent->kind == kNodeBox) {
              if (const ChartElem* below = Node_FirstBox(n, kLinkDown)) {
                centred.emplace_back(i, below);
              }
            }
          }
        }
        line_top->push_back(top);
        under_.push_back(under);
        width_.push_back(n->width);
        ChartElem* prev = n->prev;
        Slot slot;
        slot.first = prev == nullptr;
        slot.step = n->next != nullptr ? std::int64_t(n->width) + row->hgap : kLast;
        slots_.push_back(slot);
        // Two spouses of one partner: the second one's children start after the first one's.
        if (prev == nullptr) return;
        ChartElem* left = n->FirstLink(kLinkLeftPartner);
        if (left == nullptr) return;  // every line's node
        ChartElem* prev_left = prev->FirstLink(kLinkLeftPartner);
        if (prev_left == nullptr) prev_left = prev;
        if (left == prev_left && n->DownCount() > 0 && prev->DownCount() > 0) {
          ChartElem* last_child = prev->DownAt(prev->DownCount() - 1);
          if (last_child->row != nullptr && last_child->row->tree == row->tree) {
            spouse_pairs.emplace_back(last_child, n);
          }
        }
      });
    }
    for (const auto& [i, below] : centred) under_[i].offset += below->width / 2;
    for (const auto& [child, n] : spouse_pairs) {
      spouse_nodes_.push_back(SpousePair{child->order, n->order, child->width});
    }
  }
  ~Placement() { Exchange(); }
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  void Run() {
    // A second round places the blocks a loop caught without their alignments; they cannot form
    // a loop then, since every remaining edge runs rightwards within a row or up from a row.
    for (int round = 0; round < 3; ++round) {
      // (Never reached: a third round places every node on its own.)
      if (round == 2) loose_.assign(nodes_.size(), 1);
      // The first round has no node loose (nearly always the only one).
      if (round == 0) {
        MakeBlocks<false>();
      } else {
        MakeBlocks<true>();
      }
      MakeSpouseEdges();
      if (Solve()) break;
    }
    std::vector<std::int32_t>& xs = rows_->placedX;
    std::vector<std::int32_t>& right = rows_->placedRight;
    const std::size_t count = nodes_.size();
    xs.resize(count);
    right.resize(count);
    // Through plain pointers: a node's x and the arrays' entries are of one type, and through
    // the vectors each store would have the arrays' addresses read again.
    ChartElem* const* nodes = nodes_.data();
    const Slot* slots = slots_.data();
    const std::int64_t* start = start_.data();
    const std::int32_t* width = width_.data();
    std::int32_t* x_at = xs.data();
    std::int32_t* right_at = right.data();
    // The nodes lie scattered in memory; each is asked for well before it is written, and only
    // written: its right edge comes from the width taken as it was measured.
    constexpr std::size_t kAhead = 32;
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) __builtin_prefetch(nodes[i + kAhead], 1);
      const std::int32_t x = std::int32_t(
          std::clamp<std::int64_t>(start[slots[i].block] + slots[i].rel, 0, INT_MAX / 2));
      nodes[i]->x = x;
      x_at[i] = x;
      right_at[i] = x + width[i];
    }
    rows_->placed.swap(nodes_);
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::int64_t kLast = INT64_MIN;  // the step of a row's last node: none

  // The blocks, with what the solving counts of each on the way (the row edges entering it, the
  // least start its first nodes ask, the row edges leaving it): the arrays of millions of nodes
  // are then read once for all of them.
  template <bool kLoose>
  void MakeBlocks() {
    const std::size_t count = nodes_.size();
    blocks_ = 0;
    indegree_.clear();
    start_.clear();
    edgeAt_.assign(1, 0);
    const Under* under = under_.data();
    Slot* slots = slots_.data();
    for (std::size_t i = 0; i < count; ++i) {
      Slot& slot = slots[i];
      const std::uint32_t parent = kLoose && loose_[i] ? kNone : under[i].parent;
      if (parent != kNone && !(kLoose && loose_[parent])) {
        slot.block = slots[parent].block;
        slot.rel = slots[parent].rel + under[i].offset;
      } else {
        slot.block = blocks_++;
        slot.rel = 0;
        indegree_.push_back(0);
        // A block starts where its nodes stand at 0 or further right.
        start_.push_back(INT64_MIN);
        edgeAt_.push_back(0);
      }
      const std::uint32_t b = slot.block;
      if (slot.first) {
        start_[b] = std::max(start_[b], -slot.rel);
      } else {
        ++indegree_[b];
      }
      if (slot.step != kLast) ++edgeAt_[b + 1];
    }
  }

  // x(to) >= x(from) + least, between the blocks that hold them.
  Edge Between(std::uint32_t from, std::uint32_t to, std::int64_t least) const {
    return Edge{slots_[from].block, slots_[to].block, slots_[from].rel + least - slots_[to].rel};
  }

  // The edges besides each node's to the next in its row, sorted by the block they leave.
  void MakeSpouseEdges() {
    spouse_.clear();
    for (const SpousePair& p : spouse_nodes_) spouse_.push_back(Between(p.child, p.node, p.width));
    std::sort(spouse_.begin(), spouse_.end(),
              [](const Edge& a, const Edge& b) { return a.from < b.from; });
  }

  // Longest paths over the blocks in topological order: a block's edges run from each of its
  // nodes to the next node in that node's row (numbered next), and the spouse edges. False when
  // a loop is left, whose blocks are then marked loose.
  bool Solve() {
    // The blocks' row edges were counted as they were made.
    std::vector<std::uint32_t>& indegree = indegree_;
    for (const Edge& e : spouse_) ++indegree[e.to];
    std::vector<std::uint32_t>& ready = ready_;
    ready.clear();
    for (std::uint32_t b = 0; b < blocks_; ++b) {
      if (indegree[b] == 0) ready.push_back(b);
    }
    // Each block's edges along the rows, in the order of its nodes down the block, gathered in
    // one pass along the numbering: a block holds a node a row, far apart in the numbering, and
    // walking down it reads memory a node at a time.
    std::vector<std::uint32_t>& edge_at = edgeAt_;
    for (std::uint32_t b = 0; b < blocks_; ++b) edge_at[b + 1] += edge_at[b];
    std::vector<RowEdge>& row_edges = rowEdges_;
    if (row_edges.size() < edge_at[blocks_]) row_edges.resize(edge_at[blocks_]);
    // Two blocks that stand side by side through many rows (two lines running down together)
    // have an edge in each of those rows, numbered one after the other in the first block's
    // list: only the largest weight counts, so the edge already there takes it and the entering
    // block waits for one edge the fewer. Most of the list is then never written nor read.
    // Each block's last edge waits in a small array (a block's list lies anywhere in the large
    // one, and reading it for every node would be a read from memory each) and goes into the
    // list once an edge to another block follows it.
    std::vector<std::uint32_t>& fill = fill_;
    fill.assign(edge_at.begin(), edge_at.end() - 1);
    pending_.assign(blocks_, RowEdge{0, kNone});
    {
      // Through plain pointers, each node's slot read once (as the one before the next).
      const std::size_t count = nodes_.size();
      const Slot* slots = slots_.data();
      std::uint32_t* filled = fill.data();
      std::uint32_t* entering = indegree.data();
      RowEdge* edges = row_edges.data();
      RowEdge* last = pending_.data();
      for (std::size_t i = 0; i < count; ++i) {
        const Slot& from = slots[i];
        if (from.step == kLast) continue;
        const Slot& to = slots[i + 1];
        const std::int64_t weight = from.rel + from.step - to.rel;
        RowEdge& waiting = last[from.block];
        if (waiting.to == to.block) {
          waiting.weight = std::max(waiting.weight, weight);
          --entering[to.block];
        } else {
          if (waiting.to != kNone) edges[filled[from.block]++] = waiting;
          waiting = RowEdge{weight, to.block};
        }
      }
      for (std::uint32_t b = 0; b < blocks_; ++b) {
        if (last[b].to != kNone) edges[filled[b]++] = last[b];
      }
    }
    auto relax = [&](std::uint32_t from, std::uint32_t to, std::int64_t weight) {
      start_[to] = std::max(start_[to], start_[from] + weight);
      if (--indegree[to] == 0) ready.push_back(to);
    };
    std::uint32_t done = 0;
    while (!ready.empty()) {
      const std::uint32_t b = ready.back();
      ready.pop_back();
      ++done;
      if (start_[b] == INT64_MIN) start_[b] = 0;
      for (std::uint32_t k = edge_at[b]; k < fill[b]; ++k) {
        relax(b, row_edges[k].to, row_edges[k].weight);
      }
      auto e =
          std::lower_bound(spouse_.begin(), spouse_.end(), b,
                           [](const Edge& edge, std::uint32_t from) { return edge.from < from; });
      for (; e != spouse_.end() && e->from == b; ++e) relax(e->from, e->to, e->weight);
    }
    if (done == blocks_) return true;
    if (loose_.empty()) loose_.assign(nodes_.size(), 0);
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      if (indegree[slots_[i].block] != 0) loose_[i] = 1;
    }
    return false;
  }

  AioPassOneRows* rows_;
  std::vector<ChartElem*> nodes_;
  std::uint32_t blocks_ = 0;

  static Arrays& Kept() {
    static Arrays kept;
    return kept;
  }
  // Takes the arrays the last placement left, leaving its own (emptied) in their place.
  void Exchange() {
    std::swap(static_cast<Arrays&>(*this), Kept());
    Clear();
  }
};

}  // namespace

void AllInOneLayout::Place(ChartTree* tree, std::int32_t top) {
  AioPassOneRows_Begin(&passOne_);
  std::int32_t y = top;
  std::int32_t guess = 0;
  Placement placement(tree, &passOne_, [&](ChartRow* row, auto each) {
    MeasureRow(tree, row, &y, &guess, each);
  });
  placement.Run();
}

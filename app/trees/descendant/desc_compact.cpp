// Compaction of a placed descendant tree: subtrees move left into the room beside them,
// generation by generation from the bottom up, keeping the sibling gap in every generation (or
// in every band of the one-column arrangement).
//
// The room left of a subtree is found from its contours (the leftmost and rightmost box of each
// generation below it, kept relative to the subtree's top node) rather than by walking the
// subtree, and a subtree moves by changing its top node and a pending shift that reaches the
// boxes below in one pass at the end. A node's contour is made from its children's, so the
// whole compaction costs about one visit per node and generation of contour.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/trees/descendant/desc_geometry.h"
#include "app/trees/descendant/desc_view.h"

namespace {

constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();

// One generation of a subtree's contour, relative to the x of the subtree's top node.
struct Edge {
  std::int64_t left = 0;        // x of the leftmost box
  std::int64_t right_x = 0;     // x of the rightmost box
  std::int64_t right_edge = 0;  // right edge of the rightmost box
};

// What both arrangements' compaction read of the row: box widths, gaps, child runs, the room a
// move may use, and which nodes stay where they are.
struct Basis {
  DescLayoutRow& row;
  bool uniform;

  explicit Basis(DescLayoutRow& r) : row(r), uniform((r.flags & kDescVariable) == 0) {}

  std::int64_t Width(std::uint32_t i) const {
    const DescNode& n = row.nodes[i];
    return uniform && n.kind == 1 ? row.bands[n.generation].maxWidth : n.width;
  }

  // The nodes of the units hanging from node p, one run in node order; false without children.
  bool Children(std::uint32_t p, std::uint32_t* first, std::uint32_t* last) const {
    const DescNode& n = row.nodes[p];
    if (n.kind != 1 || n.word3 == 0) return false;
    *first = row.nodes[n.word3].kind == 1 ? DescLayout_UnitFirst(row, n.word3) : n.word3;
    *last = row.nodes[n.word4].kind == 1 ? DescLayout_UnitEnd(row, n.word4) - 1 : n.word4;
    return true;
  }

  std::int64_t Usable(std::int64_t room) const {
    if (room == kNone || room <= 2) return 0;
    return static_cast<std::int64_t>(static_cast<double>(room) * row.compactFactor);
  }

  // Left-anchored and stacked nodes, and a childless descendant of a couple, keep their place
  // when subtrees close up.
  bool Fixed(std::uint32_t i) const {
    const DescNode& n = row.nodes[i];
    return (n.nodeFlags & (kDescNodeAnchored | kDescNodeStacked)) != 0 ||
           ((n.nodeFlags & kDescNodeCouple) != 0 && n.word3 == 0);
  }

  // The parent's target x when it is brought back over its subtree spanning [low, high] (x of
  // boxes): the middle, or for the spouse of a couple whose descendant has no children of its
  // own and who has one child or a stack, half a box and a gap right of it.
  std::int64_t Target(std::uint32_t p, std::int64_t low, std::int64_t high) const {
    const DescNode& n = row.nodes[p];
    std::int64_t target = (low + high) / 2;
    if ((n.nodeFlags & kDescNodeDescendant) == 0 && n.kind == 1) {
      const DescNode& desc = row.nodes[n.word2];
      const bool lone_child =
          n.word3 == n.word4 || (row.nodes[n.word3].nodeFlags & kDescNodeStacked) != 0;
      if ((desc.nodeFlags & kDescNodeCouple) != 0 && desc.word3 == 0 && lone_child) {
        target += (static_cast<std::int64_t>(n.width) + kDescUnitGap) / 2;
      }
    }
    return target;
  }
};

struct Compactor : Basis {
  // Per node: where its contour starts in `edges`, how many generations it has below the node,
  // and the shift still to be given to the boxes below it.
  std::vector<std::uint32_t> start;
  std::vector<std::uint16_t> depth;
  std::vector<std::int64_t> pending;
  std::vector<Edge> edges;
  // The right edge of the last box of each generation (from the round's generation down) that
  // belongs to the part of the round's generation already compacted.
  std::vector<std::int64_t> frontier;

  explicit Compactor(DescLayoutRow& r)
      : Basis(r), start(r.nodes.size(), 0), depth(r.nodes.size(), 0), pending(r.nodes.size(), 0) {}

  std::int64_t Gap(std::uint16_t generation) { return row.bands[generation].siblingGap; }

  // Makes node p's contour from its children's: the children's own boxes, then each deeper
  // generation from the leftmost (rightmost) child that reaches it.
  void Contour(std::uint32_t p) {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    if (!Children(p, &a, &b)) {
      depth[p] = 0;
      return;
    }
    std::uint16_t most = 0;
    for (std::uint32_t c = a; c <= b; ++c) most = std::max(most, depth[c]);
    const auto levels = static_cast<std::uint16_t>(most + 1);
    if (depth[p] != levels || start[p] == 0) {
      start[p] = static_cast<std::uint32_t>(edges.size());
      edges.resize(edges.size() + levels);
    }
    depth[p] = levels;
    Edge* e = &edges[start[p]];
    const std::int64_t base = row.nodes[p].x;
    e[0] = {row.nodes[a].x - base, row.nodes[b].x - base, row.nodes[b].x + Width(b) - base};
    std::uint16_t filled = 1;
    for (std::uint32_t c = a; c <= b && filled < levels; ++c) {
      const std::int64_t offset = row.nodes[c].x - base;
      for (; filled <= depth[c]; ++filled)
        e[filled].left = edges[start[c] + filled - 1].left + offset;
    }
    filled = 1;
    for (std::uint32_t c = b + 1; c-- > a && filled < levels;) {
      const std::int64_t offset = row.nodes[c].x - base;
      for (; filled <= depth[c]; ++filled) {
        const Edge& below = edges[start[c] + filled - 1];
        e[filled].right_x = below.right_x + offset;
        e[filled].right_edge = below.right_edge + offset;
      }
    }
  }

  // Moves node i left by dx: with everything below it, or alone (its contour, relative to it,
  // then shifts the other way).
  void MoveSubtree(std::uint32_t i, std::int64_t dx) {
    row.nodes[i].x = static_cast<std::int32_t>(row.nodes[i].x - dx);
    pending[i] -= dx;
  }
  void MoveAlone(std::uint32_t i, std::int64_t dx) {
    row.nodes[i].x = static_cast<std::int32_t>(row.nodes[i].x - dx);
    for (std::uint16_t k = 0; k < depth[i]; ++k) {
      Edge& e = edges[start[i] + k];
      e.left += dx;
      e.right_x += dx;
      e.right_edge += dx;
    }
  }

  // Room between node i's box and the box before it in its band; kNone when i starts the band.
  std::int64_t OwnRoom(std::uint32_t i) {
    const std::uint16_t g = row.nodes[i].generation;
    if (i == row.bands[g].firstNode || i <= 1 || row.nodes[i - 1].generation != g) return kNone;
    return row.nodes[i].x - (row.nodes[i - 1].x + Width(i - 1)) - Gap(g);
  }

  // Step 1 for generation g: each node with the generations below it, by the least room over
  // them, measured against the part of the generation already compacted.
  void MoveSubtrees(std::uint16_t g) {
    frontier.assign(static_cast<std::size_t>(row.generationsBuilt - g) + 1, kNone);
    for (std::uint32_t i = row.bands[g].firstNode;
         i != 0 && i < row.nodes.size() && row.nodes[i].generation == g; ++i) {
      Contour(i);
      const DescNode& n = row.nodes[i];
      if (!Fixed(i)) {
        std::int64_t room = kNone;
        if (frontier[0] != kNone) room = n.x - frontier[0] - Gap(g);
        for (std::uint16_t k = 0; k < depth[i]; ++k) {
          if (frontier[k + 1] == kNone) continue;
          const std::int64_t r = n.x + edges[start[i] + k].left - frontier[k + 1] -
                                 Gap(static_cast<std::uint16_t>(g + k + 1));
          room = room == kNone ? r : std::min(room, r);
        }
        const std::int64_t dx = Usable(room);
        if (dx > 0) MoveSubtree(i, dx);
      }
      frontier[0] = row.nodes[i].x + Width(i);
      for (std::uint16_t k = 0; k < depth[i]; ++k) {
        frontier[k + 1] = row.nodes[i].x + edges[start[i] + k].right_edge;
      }
    }
  }

  // The shifts of generation g's subtrees reach their children's boxes, so that the children's
  // x are where they stand; deeper boxes keep the shift pending.
  void PushDown(std::uint16_t g) {
    for (std::uint32_t p = row.bands[g].firstNode;
         p != 0 && p < row.nodes.size() && row.nodes[p].generation == g; ++p) {
      Push(p);
    }
  }

  void Push(std::uint32_t p) {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    if (pending[p] != 0 && Children(p, &a, &b)) {
      for (std::uint32_t c = a; c <= b; ++c) {
        row.nodes[c].x = static_cast<std::int32_t>(row.nodes[c].x + pending[p]);
        pending[c] += pending[p];
      }
    }
    pending[p] = 0;
  }

  // Step 2 for the children's generation g: units that are not the first child close up on
  // their own, and a parent whose last child has been seen is brought back over the middle of
  // its subtree.
  void MoveUnits(std::uint16_t g) {
    for (std::uint32_t d = row.bands[g].firstNode;
         d != 0 && d < row.nodes.size() && row.nodes[d].generation == g; ++d) {
      const DescNode& n = row.nodes[d];
      std::uint32_t owner = 0;
      if (n.kind == 1 && (n.nodeFlags & kDescNodeDescendant) != 0) {
        owner = n.word2;
      } else if (n.kind == 0 && (n.word4 & kDescContHangs) == 0) {
        owner = n.word1;  // a continuation box standing in a child list
      }
      if (owner == 0 || (n.nodeFlags & kDescNodeStacked) != 0) continue;
      const DescNode& parent = row.nodes[owner];
      if (n.kind == 1 && parent.word3 != d) {
        const std::uint32_t first = DescLayout_UnitFirst(row, d);
        const std::uint32_t end = DescLayout_UnitEnd(row, d);
        if ((row.nodes[first].nodeFlags & kDescNodeAnchored) == 0) {
          const std::int64_t dx = Usable(OwnRoom(first));
          if (dx > 0) {
            for (std::uint32_t i = first; i < end; ++i) MoveAlone(i, dx);
          }
        }
      }
      if (parent.word4 == d) Recentre(owner);
    }
  }

  void Recentre(std::uint32_t p) {
    Contour(p);
    if (depth[p] == 0) return;
    const DescNode& n = row.nodes[p];
    std::int64_t low = std::numeric_limits<std::int64_t>::max();
    std::int64_t high = std::numeric_limits<std::int64_t>::min();
    for (std::uint16_t k = 0; k < depth[p]; ++k) {
      low = std::min(low, edges[start[p] + k].left);
      high = std::max(high, edges[start[p] + k].right_x);
    }
    const std::int64_t target = n.x + Target(p, low, high);
    const std::int64_t distance = n.x - target;
    if (distance <= 0) return;
    // The run that must give way: childless nodes of the parent's own unit just left of it
    // whose room to the right is smaller than the parent's move.
    const std::uint16_t g = n.generation;
    const std::uint32_t unit = DescLayout_UnitAt(row, p);
    std::uint32_t r = p;
    while (r > 1 && r - 1 >= row.bands[g].firstNode && row.nodes[r - 1].generation == g) {
      const std::uint32_t q = r - 1;
      const DescNode& m = row.nodes[q];
      if (DescLayout_UnitAt(row, q) != unit || (m.kind == 1 && m.word3 != 0)) break;
      if (row.nodes[q + 1].x - m.x - Width(q) - Gap(g) >= distance) break;
      r = q;
    }
    std::vector<std::int64_t> placed(p - r + 1);
    placed[p - r] = target;
    for (std::uint32_t q = p; q-- > r;) {
      placed[q - r] = placed[q + 1 - r] - kDescUnitGap - Width(q);
    }
    const std::int64_t limit =
        OwnRoom(r) == kNone ? kNone : row.nodes[r - 1].x + Width(r - 1) + kDescUnitGap;
    if (limit != kNone && placed[0] < limit) {
      const std::int64_t up = limit - placed[0];
      for (std::int64_t& x : placed) x += up;
    }
    if (placed[p - r] >= n.x) return;
    for (std::uint32_t q = r; q <= p; ++q) {
      const std::int64_t dx = row.nodes[q].x - placed[q - r];
      MoveAlone(q, dx);
    }
  }

  // The pending shifts reach every box below, parents before children in node order.
  void Settle() {
    for (std::uint32_t p = 1; p < row.nodes.size(); ++p) Push(p);
  }
};

// Compaction of the one-column arrangement. Leaf families stand stacked below the box they hang
// from, each in a band of its own, so a generation's band also holds stacked boxes of families
// higher up: the box left of another is its previous one in the band list, not in node order.
// Stacked boxes never move by themselves; they go wherever the box they hang from goes, so the
// stack stays indented under it. Gaps next to a stacked box count 240 less: a stack reaches into
// the gaps between bands, and the extra room keeps it clear of the boxes beside it.
//
// Moves are made at once, every box of a moving group shifted, and the room of a group is read
// from the band lists: for each of its boxes whose left neighbour is outside the group, the gap
// to that neighbour.
struct OneColumnCompactor : Basis {
  std::vector<std::uint32_t> stamp;
  std::uint32_t mark = 0;
  std::vector<std::uint32_t> group;
  std::vector<std::uint32_t> todo;

  explicit OneColumnCompactor(DescLayoutRow& r) : Basis(r), stamp(r.nodes.size(), 0) {}

  bool Stacked(std::uint32_t i) const { return (row.nodes[i].nodeFlags & kDescNodeStacked) != 0; }

  bool HasStack(std::uint32_t i) const {
    const DescNode& n = row.nodes[i];
    return n.kind == 1 && n.word3 != 0 && Stacked(n.word3);
  }

  // Adds node i and everything hanging below it to the group.
  void AddSubtree(std::uint32_t i) {
    todo.assign(1, i);
    while (!todo.empty()) {
      const std::uint32_t p = todo.back();
      todo.pop_back();
      group.push_back(p);
      std::uint32_t a = 0;
      std::uint32_t b = 0;
      if (!Children(p, &a, &b)) continue;
      for (std::uint32_t c = a; c <= b; ++c) todo.push_back(c);
    }
  }

  // Node i with the stack hanging from it, if any (a box never leaves its stack behind).
  void AddWithStack(std::uint32_t i) {
    if (HasStack(i)) {
      AddSubtree(i);
    } else {
      group.push_back(i);
    }
  }

  std::int64_t Room() {
    ++mark;
    for (std::uint32_t m : group) stamp[m] = mark;
    std::int64_t room = kNone;
    for (std::uint32_t m : group) {
      const std::uint32_t q = row.nodes[m].prevInBand;
      if (q == 0 || stamp[q] == mark) continue;
      std::int64_t gap = static_cast<std::int64_t>(row.nodes[m].x) - row.nodes[q].x - Width(q) -
                         row.bands[row.nodes[m].band].siblingGap;
      if (Stacked(m) || Stacked(q)) gap -= kDescUnitGap;
      room = room == kNone ? gap : std::min(room, gap);
    }
    return room;
  }

  void Move(std::int64_t dx) {
    for (std::uint32_t m : group) row.nodes[m].x = static_cast<std::int32_t>(row.nodes[m].x - dx);
  }

  // Step 1: each node of generation g that may move goes left with its whole subtree.
  void MoveSubtrees(std::uint16_t g) {
    for (std::uint32_t i = row.bands[g].firstNode;
         i != 0 && i < row.nodes.size() && row.nodes[i].generation == g; ++i) {
      if (Fixed(i)) continue;
      group.clear();
      AddSubtree(i);
      const std::int64_t dx = Usable(Room());
      if (dx > 0) Move(dx);
    }
  }

  // Step 2 for the children's generation g: units that are not a first child close up without
  // their children (but with their stacks), and a parent whose last child has been seen is
  // brought back over its subtree.
  void MoveUnits(std::uint16_t g) {
    for (std::uint32_t d = row.bands[g].firstNode;
         d != 0 && d < row.nodes.size() && row.nodes[d].generation == g; ++d) {
      const DescNode& n = row.nodes[d];
      std::uint32_t owner = 0;
      if (n.kind == 1 && (n.nodeFlags & kDescNodeDescendant) != 0) {
        owner = n.word2;
      } else if (n.kind == 0 && (n.word4 & kDescContHangs) == 0) {
        owner = n.word1;
      }
      if (owner == 0 || Stacked(d)) continue;
      if (n.kind == 1 && row.nodes[owner].word3 != d) {
        const std::uint32_t first = DescLayout_UnitFirst(row, d);
        const std::uint32_t end = DescLayout_UnitEnd(row, d);
        if ((row.nodes[first].nodeFlags & kDescNodeAnchored) == 0) {
          group.clear();
          for (std::uint32_t i = first; i < end; ++i) AddWithStack(i);
          const std::int64_t dx = Usable(Room());
          if (dx > 0) Move(dx);
        }
      }
      if (row.nodes[owner].word4 == d) Recentre(owner);
    }
  }

  void Recentre(std::uint32_t p) {
    group.clear();
    AddSubtree(p);
    if (group.size() <= 1) return;
    std::int64_t low = std::numeric_limits<std::int64_t>::max();
    std::int64_t high = std::numeric_limits<std::int64_t>::min();
    for (std::size_t k = 1; k < group.size(); ++k) {
      low = std::min<std::int64_t>(low, row.nodes[group[k]].x);
      high = std::max<std::int64_t>(high, row.nodes[group[k]].x);
    }
    // A parent only ever moves left, so one over a stack (which stands right of its left edge)
    // stays where it is and keeps the stack indented under it.
    const DescNode& n = row.nodes[p];
    const std::int64_t target = Target(p, low, high);
    const std::int64_t distance = n.x - target;
    if (distance <= 0) return;
    // The run that must give way: childless boxes of the parent's unit just left of it in its
    // band whose room to the right is smaller than the parent's move.
    const std::uint32_t unit = DescLayout_UnitAt(row, p);
    std::vector<std::uint32_t> run{p};
    for (std::uint32_t q = n.prevInBand; q != 0; q = row.nodes[q].prevInBand) {
      const DescNode& m = row.nodes[q];
      if (Stacked(q) || DescLayout_UnitAt(row, q) != unit || (m.kind == 1 && m.word3 != 0)) break;
      const std::uint32_t right = run.back();
      if (row.nodes[right].x - m.x - Width(q) - row.bands[m.band].siblingGap >= distance) break;
      run.push_back(q);
    }
    std::vector<std::int64_t> placed(run.size());
    placed[0] = target;
    for (std::size_t k = 1; k < run.size(); ++k) {
      placed[k] = placed[k - 1] - kDescUnitGap - Width(run[k]);
    }
    const std::uint32_t before = row.nodes[run.back()].prevInBand;
    if (before != 0) {
      std::int64_t limit = row.nodes[before].x + Width(before) + kDescUnitGap;
      if (Stacked(before)) limit += kDescUnitGap;
      if (placed.back() < limit) {
        const std::int64_t up = limit - placed.back();
        for (std::int64_t& x : placed) x += up;
      }
    }
    if (placed[0] >= n.x) return;
    for (std::size_t k = 0; k < run.size(); ++k) {
      const std::int64_t dx = row.nodes[run[k]].x - placed[k];
      group.clear();
      group.push_back(run[k]);
      Move(dx);
    }
  }
};

// Every x less the smallest x among the first boxes of the generations.
void ToLeftEdge(DescLayoutRow& row) {
  std::int32_t left = std::numeric_limits<std::int32_t>::max();
  for (std::uint16_t g = 1; g <= row.generationsBuilt; ++g) {
    const std::uint32_t f = row.bands[g].firstNode;
    if (f != 0 && f < row.nodes.size()) left = std::min(left, row.nodes[f].x);
  }
  for (std::uint32_t i = 1; i < row.nodes.size(); ++i) row.nodes[i].x -= left;
}

}  // namespace

void DescLayout_Compact(DescLayoutRow& row) {
  if (row.nodeCount == 0) return;
  const std::uint16_t bottom = row.generationsBuilt > 1 ? row.generationsBuilt - 1 : 1;
  if ((row.flags & kDescOneColumn) != 0) {
    OneColumnCompactor compactor(row);
    for (std::uint16_t g = bottom; g >= 1; --g) {
      compactor.MoveSubtrees(g);
      compactor.MoveUnits(static_cast<std::uint16_t>(g + 1));
    }
    ToLeftEdge(row);
    return;
  }
  Compactor compactor(row);
  compactor.edges.reserve(row.nodes.size());
  compactor.edges.emplace_back();  // start 0 stands for "no contour yet"
  for (std::uint16_t g = bottom; g >= 1; --g) {
    compactor.MoveSubtrees(g);
    compactor.PushDown(g);
    compactor.MoveUnits(static_cast<std::uint16_t>(g + 1));
  }
  compactor.Settle();
  ToLeftEdge(row);
}

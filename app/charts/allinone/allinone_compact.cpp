// The two compaction passes of the all-in-one layout.
//
// A group is a node without a left partner and the spouses that follow it in its row up to its
// group end. Pass 1 lifts groups into rows above where only connectors stand in their way; pass
// 2 lowers groups towards their children or siblings. A move keeps the row's gap on both sides
// and is not made when it would make the chart taller (a taller group in a lower row would).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/charts/allinone/allinone_layout.h"
#include "app/charts/allinone/layout_geometry.h"

namespace {

struct Group {
  ChartElem* first;
  ChartElem* end;
  std::int32_t Height() const {
    std::int32_t h = 0;
    for (ChartElem* n = first;; n = n->next) {
      h = std::max(h, n->height);
      if (n == end) break;
    }
    return h;
  }
};

Group group_of(ChartElem* first) {
  ChartElem* end = first->GroupEnd();
  // The end must stand after the first node in its row.
  bool found = false;
  for (ChartElem* n = first; n != nullptr; n = n->next) {
    if (n == end) {
      found = true;
      break;
    }
  }
  return Group{first, found ? end : first};
}

std::int32_t row_height_without(const ChartRow* row, const Group& g) {
  // Unless the group holds every node as tall as the row, the row keeps its height.
  std::uint32_t tallest = 0;
  for (ChartElem* n = g.first;; n = n->next) {
    tallest += n->height == row->height ? 1 : 0;
    if (n == g.end) break;
  }
  if (tallest < row->tallest) return row->height;
  std::int32_t h = 0;
  bool inside = false;
  for (ChartElem* n = row->first; n != nullptr; n = n->next) {
    if (n == g.first) inside = true;
    if (!inside) h = std::max(h, n->height);
    if (n == g.end) inside = false;
  }
  return h;
}

std::uint32_t group_members(const Group& g) {
  std::uint32_t members = 0;
  for (ChartElem* n = g.first;; n = n->next) {
    ++members;
    if (n == g.end) break;
  }
  return members;
}

bool group_fills_row(const ChartRow* row, const Group& g) { return group_members(g) == row->count; }

// Whether moving the group from its row into `to` leaves the chart no taller.
bool no_taller(const ChartRow* from, const ChartRow* to, const Group& g) {
  const std::int32_t gh = g.Height();
  std::int32_t grow = std::max(to->height, gh) - to->height;
  std::int32_t shrink = group_fills_row(from, g) ? from->height + from->gap
                                                 : from->height - row_height_without(from, g);
  return grow <= shrink;
}

// A row's height and its count of nodes that tall follow the nodes that enter and leave it: a row
// of a large chart holds hundreds of nodes, and it is measured again only when its last tallest
// node leaves.
void recount_height(ChartRow* row) {
  row->height = 0;
  row->tallest = 0;
  for (ChartElem* n = row->first; n != nullptr; n = n->next) {
    if (n->height > row->height) {
      row->height = n->height;
      row->tallest = 0;
    }
    row->tallest += n->height == row->height ? 1 : 0;
  }
}

void entered(ChartRow* row, std::int32_t height) {
  if (height > row->height) {
    row->height = height;
    row->tallest = 0;
  }
  row->tallest += height == row->height ? 1 : 0;
}

void left(ChartRow* row, std::int32_t height) {
  if (height == row->height && --row->tallest == 0) recount_height(row);
}

// A scan's extent not taken yet: taking one reads the node's last child, in another row, and a
// row of a large chart holds hundreds of lines of which a lift mostly looks at the first few.
// Positions never change while the passes run, and every change of a node's last child is
// followed, so an extent taken late is the one taken early. (No extent is that small.)
constexpr std::int32_t kExtentUntaken = INT_MIN + 1;

// A node's place in a row's scan (the nodes stand in the order of their x); the size when absent.
// The searches go by the scan's own copy of the positions, not through the nodes, each a read
// from memory. A move mostly looks up the node it put in a row last, or its neighbour, or the
// node looked up there last (a box going up its line next takes the place of the connector its
// parent's look-up found), so the entries at and beside the last one looked up or put are tried
// first.
std::size_t scan_index(AioRowScan& scan, const ChartElem* n) {
  const std::size_t size = scan.nodes.size();
  const std::size_t last = scan.lastAt;
  for (std::size_t at : {last, last + 1, last - 1}) {
    if (at < size && scan.nodes[at] == n) return at;
  }
  std::size_t at =
      std::size_t(std::lower_bound(scan.xs.begin(), scan.xs.end(), n->x) - scan.xs.begin());
  for (; at < scan.xs.size() && scan.xs[at] == n->x; ++at) {
    if (scan.nodes[at] == n) {
      scan.lastAt = at;
      return at;
    }
  }
  return size;
}

// The first entry whose position is at least x (`past`: more than x). The entry last looked up
// or put, and the one after it, are tried first: a move mostly looks next beside where it was.
std::size_t scan_bound(const AioRowScan& scan, std::int32_t x, bool past) {
  const auto& xs = scan.xs;
  auto before = [&](std::size_t i) { return past ? xs[i] <= x : xs[i] < x; };
  const std::size_t size = xs.size();
  const std::size_t last = scan.lastAt;
  for (std::size_t at : {last, last + 1}) {
    if (at <= size && (at == 0 || before(at - 1)) && (at == size || !before(at))) return at;
  }
  const auto found =
      past ? std::upper_bound(xs.begin(), xs.end(), x) : std::lower_bound(xs.begin(), xs.end(), x);
  return std::size_t(found - xs.begin());
}

// The last node before the entry, passing the gaps (null: none).
ChartElem* scan_node_before(const AioRowScan& scan, std::size_t i) {
  while (i > 0) {
    if (ChartElem* n = scan.nodes[--i]) return n;
  }
  return nullptr;
}

// The first entry at or after i that holds a node (the size: none).
std::size_t scan_live_from(const AioRowScan& scan, std::size_t i) {
  while (i < scan.nodes.size() && scan.nodes[i] == nullptr) ++i;
  return i;
}

// One entry moved to another place.
void scan_move(AioRowScan* scan, std::size_t to, std::size_t from) {
  scan->nodes[to] = scan->nodes[from];
  scan->xs[to] = scan->xs[from];
  scan->extent[to] = scan->extent[from];
  scan->right[to] = scan->right[from];
}

// Closes the gaps up once they are a quarter of the entries, so that walks along the row stay
// short.
void scan_close_gaps(AioRowScan* scan) {
  std::size_t to = 0;
  for (std::size_t i = 0; i < scan->nodes.size(); ++i) {
    if (scan->nodes[i] != nullptr) scan_move(scan, to++, i);
  }
  scan->nodes.resize(to);
  scan->xs.resize(to);
  scan->extent.resize(to);
  scan->right.resize(to);
  scan->gaps = 0;
  scan->changed = 0;
}

void scan_erase_at(AioRowScan* scan, std::size_t i) {
  scan->changed = std::min(scan->changed, i);
  // The position stays, keeping the order of the positions for the searches; the extent and
  // the right edge reach nowhere, so that the totals pass the gap without asking for its node.
  scan->nodes[i] = nullptr;
  scan->extent[i] = INT_MIN;
  scan->right[i] = INT_MIN / 2;
  ++scan->gaps;
  if (scan->gaps > 32 && scan->gaps > scan->nodes.size() / 4) scan_close_gaps(scan);
}

void scan_erase(AioRowScan* scan, const ChartElem* n) {
  const std::size_t i = scan_index(*scan, n);
  if (i == scan->nodes.size()) {
    scan->valid = false;
    return;
  }
  scan_erase_at(scan, i);
}

void scan_set(AioRowScan* scan, std::size_t i, ChartElem* n) {
  scan->lastAt = i;
  scan->nodes[i] = n;
  scan->xs[i] = n->x;
  scan->extent[i] = Aio_Extent(n, scan->gap);
  scan->right[i] = Aio_Right(n);
}

void scan_insert(AioRowScan* scan, ChartElem* n) {
  // The first entry right of the node: mostly the one after the entry last put (a couple's
  // spouse goes in after its partner).
  const std::size_t i = scan_bound(*scan, n->x, true);
  // A gap beside the place takes the node: every position before it is at most the node's, every
  // one after it more, so the order stands. Else the entries up to a near gap on the right move
  // along by one into it; else the arrays open at the place.
  constexpr std::size_t kReach = 32;
  std::size_t at = i;
  if (i > 0 && scan->nodes[i - 1] == nullptr) {
    at = i - 1;
    --scan->gaps;
  } else {
    std::size_t g = i;
    while (g < scan->nodes.size() && g < i + kReach && scan->nodes[g] != nullptr) ++g;
    if (g < scan->nodes.size() && scan->nodes[g] == nullptr) {
      for (std::size_t k = g; k > i; --k) scan_move(scan, k, k - 1);
      --scan->gaps;
    } else {
      const auto d = std::ptrdiff_t(i);
      scan->nodes.insert(scan->nodes.begin() + d, n);
      scan->xs.insert(scan->xs.begin() + d, n->x);
      scan->extent.insert(scan->extent.begin() + d, 0);
      scan->right.insert(scan->right.begin() + d, 0);
    }
  }
  scan->changed = std::min(scan->changed, at);
  scan_set(scan, at, n);
}

// The furthest extent and right edge up to the node at `upto`: taken again from the first node
// that changed, only as far as asked. A row takes many moves between two looks at it, and most
// looks are at its first part.
void scan_total(AioRowScan* scan, std::size_t upto) {
  if (upto < scan->changed) return;
  const std::size_t from = scan->changed;
  scan->changed = upto + 1;
  scan->most.resize(scan->extent.size());
  scan->reach.resize(scan->extent.size());
  std::int32_t most = from > 0 ? scan->most[from - 1] : INT_MIN;
  std::int32_t reach = from > 0 ? scan->reach[from - 1] : INT_MIN;
  for (std::size_t i = from; i <= upto; ++i) {
    std::int32_t extent = scan->extent[i];
    if (extent == kExtentUntaken) extent = scan->extent[i] = Aio_Extent(scan->nodes[i], scan->gap);
    most = std::max(most, extent);
    reach = std::max(reach, scan->right[i] + scan->gap);
    scan->most[i] = most;
    scan->reach[i] = reach;
  }
}

std::int32_t scan_most(AioRowScan* scan, std::size_t i) {
  scan_total(scan, i);
  return scan->most[i];
}

std::int32_t scan_reach(AioRowScan* scan, std::size_t i) {
  scan_total(scan, i);
  return scan->reach[i];
}

// The moved nodes other than lines leave their row's list and join the other's, in order.
// `from` is the order of the row they left, which may be gone.
void move_boxes(AioPassOneRows* rows, const std::vector<ChartElem*>& moved, std::uint32_t from,
                const ChartRow* to, bool from_gone) {
  std::vector<ChartElem*>& source = rows->boxes[from];
  std::vector<ChartElem*>& target = rows->boxes[to->order];
  for (ChartElem* n : moved) {
    source.erase(std::find(source.begin(), source.end(), n));
    auto at = std::upper_bound(target.begin(), target.end(), n->x,
                               [](std::int32_t x, const ChartElem* m) { return x < m->x; });
    target.insert(at, n);
  }
  if (from_gone) {
    rows->boxes[from].clear();
    rows->scans[from] = AioRowScan{};
    rows->placedRows[from].known = false;
  }
}

// Room for a row's scan: nodes that enter the row mostly take gaps, but where none is near the
// arrays open, and arrays made to the row's size would then be made again, twice as large, and
// copied, hundreds of rows of a large chart at a time. (A layout's scans take the storage the
// last one left, made for other rows.)
void scan_reserve(AioRowScan* scan, std::size_t count) {
  if (scan->nodes.capacity() >= count + count / 16 + 8) return;
  const std::size_t room = count + count / 8 + 16;
  scan->nodes.reserve(room);
  for (std::vector<std::int32_t>* v :
       {&scan->xs, &scan->extent, &scan->right, &scan->most, &scan->reach}) {
    v->reserve(room);
  }
}

// A row's scan made from the placement's arrays while the row is as the placement left it (false
// when it is not): a copy in order, its extents taken when first asked.
bool scan_from_placement(AioPassOneRows* rows, const ChartRow* row, std::int32_t gap) {
  const AioPassOneRows::PlacedRow& placed = rows->placedRows[row->order];
  if (!placed.known || placed.changes != row->changes || placed.count != row->count) return false;
  AioRowScan& scan = rows->scans[row->order];
  scan_reserve(&scan, row->count);
  scan.gap = gap;
  scan.changed = 0;
  scan.gaps = 0;
  scan.valid = true;
  const auto begin = std::ptrdiff_t(placed.begin);
  const auto end = begin + std::ptrdiff_t(row->count);
  scan.nodes.assign(rows->placed.begin() + begin, rows->placed.begin() + end);
  scan.xs.assign(rows->placedX.begin() + begin, rows->placedX.begin() + end);
  scan.right.assign(rows->placedRight.begin() + begin, rows->placedRight.begin() + end);
  scan.extent.assign(row->count, kExtentUntaken);
  return true;
}

// The row's nodes with the furthest extent up to each (made when first asked).
AioRowScan& scan_of(AioPassOneRows* rows, const ChartRow* row, std::int32_t gap) {
  AioRowScan& scan = rows->scans[row->order];
  if (scan.valid && scan.gap == gap) return scan;
  if (scan_from_placement(rows, row, gap)) return scan;
  scan_reserve(&scan, row->count);
  scan.gap = gap;
  scan.nodes.clear();
  scan.xs.clear();
  scan.extent.clear();
  scan.right.clear();
  for (ChartElem* n = row->first; n != nullptr; n = n->next) {
    scan.nodes.push_back(n);
    scan.xs.push_back(n->x);
    scan.extent.push_back(kExtentUntaken);
    scan.right.push_back(Aio_Right(n));
  }
  scan.changed = 0;
  scan.gaps = 0;
  scan.valid = true;
  return scan;
}

// The scans of the rows a move touches follow it: the nodes leave one and join the other, a
// line taken over leaves its row, and the line's parent, whose last child may now be the node,
// has its extent taken again.
class ScanFollower {
 public:
  ScanFollower(AioPassOneRows* rows, const ChartRow* from, const ChartRow* to) : rows_(rows) {
    from_ = Valid(from);
    to_ = Valid(to);
  }
  // The line the node takes over stays in the scan until the node enters, which mostly takes
  // its place there: the rest of the row then stays where it is.
  void Leaving(const ChartElem* n, const ChartElem* line) {
    if (from_ != nullptr) scan_erase(from_, n);
    line_at_ = kNoLine;
    if (line != nullptr && to_ != nullptr) {
      line_at_ = scan_index(*to_, line);
      if (line_at_ == to_->nodes.size()) {
        to_->valid = false;
        line_at_ = kNoLine;
      }
    }
  }
  void Entered(ChartElem* n, ChartElem* parent) {
    if (to_ != nullptr && to_->valid) {
      const std::size_t i = line_at_;
      const auto& xs = to_->xs;
      if (i != kNoLine && (i == 0 || xs[i - 1] <= n->x) &&
          (i + 1 == xs.size() || xs[i + 1] > n->x)) {
        // Where the line stood is where the node goes once the line is out.
        to_->lastAt = i;
        to_->nodes[i] = n;
        to_->xs[i] = n->x;
        to_->extent[i] = Aio_Extent(n, to_->gap);
        to_->right[i] = Aio_Right(n);
        to_->changed = std::min(to_->changed, i);
      } else {
        if (i != kNoLine) scan_erase_at(to_, i);
        scan_insert(to_, n);
      }
    }
    line_at_ = kNoLine;
    if (parent == nullptr || parent->row == nullptr) return;
    if (AioRowScan* scan = Valid(parent->row)) {
      const std::size_t i = scan_index(*scan, parent);
      if (i == scan->nodes.size()) {
        scan->valid = false;
      } else {
        scan->extent[i] = Aio_Extent(parent, scan->gap);
        scan->changed = std::min(scan->changed, i);
      }
    }
  }

 private:
  // A row the placement left as it was has its scan made now, a copy of the placement's
  // arrays, and followed from here: made later it would walk the row's nodes, a read of each.
  AioRowScan* Valid(const ChartRow* row) {
    AioRowScan& scan = rows_->scans[row->order];
    if (scan.valid || scan_from_placement(rows_, row, row->hgap)) return &scan;
    return nullptr;
  }
  static constexpr std::size_t kNoLine = SIZE_MAX;
  AioPassOneRows* rows_;
  AioRowScan* from_ = nullptr;
  AioRowScan* to_ = nullptr;
  std::size_t line_at_ = kNoLine;  // the line's place in the scan of `to`
};

// Moves the group's nodes, in order, into the row after `after` (first in the row without
// one); a node standing under a connector of that row takes the connector's place.
void move_group(Group& g, ChartRow* to, ChartElem* after, ChartTree* tree,
                AioPassOneRows* rows = nullptr) {
  ChartRow* from = g.first->row;
  const std::uint32_t from_order = from->order;
  std::vector<ChartElem*> own;
  std::vector<ChartElem*>& moved = rows != nullptr ? rows->moved : own;
  moved.clear();
  std::optional<ScanFollower> scans;
  if (rows != nullptr) scans.emplace(rows, from, to);
  ChartElem* n = g.first;
  ChartElem* place = after;
  bool from_gone = false;
  for (;;) {
    ChartElem* next = n == g.end ? nullptr : n->next;
    if (rows != nullptr && n->kind != kNodeConnector) moved.push_back(n);
    ChartElem* up = n->Up();
    if (up != nullptr && up->kind == kNodeConnector && up->row == to) {
      // Collapsing the row's last node removes the row with it.
      from_gone = from->count == 1;
      const std::int32_t line_height = up->height;
      ChartElem* parent = up->Up();
      if (scans) scans->Leaving(n, up);
      Node_Collapse(n, tree, kLinkUp);
      if (scans) scans->Entered(n, parent);
      entered(to, n->height);
      left(to, line_height);
    } else {
      if (scans) scans->Leaving(n, nullptr);
      Row_Remove(from, n);
      Row_PutAfter(to, n, place);
      if (scans) scans->Entered(n, nullptr);
      entered(to, n->height);
    }
    if (!from_gone && from->count > 0) left(from, n->height);
    place = n;
    if (next == nullptr) break;
    n = next;
  }
  const bool emptied = !from_gone && from->count == 0;
  if (rows != nullptr) {
    move_boxes(rows, moved, from_order, to, from_gone || emptied);
  }
  if (emptied) Row_Unlink(from, tree);
}

// Where in the row above the group would go: false when a node stands in its way; else `place`
// is the node it goes after (null: first). The nodes stand in the order of their x, so those
// left of the group are passed when none of them reaches beyond the group's x (the line that
// leads down to the group aside); of the others only lines right of the group may stand before
// its right end plus the gap.
bool find_place(AioPassOneRows* rows, const ChartRow* above, std::int32_t gx, std::int32_t gright,
                std::int32_t gap, const ChartElem* connector, ChartElem** place) {
  AioRowScan& scan = scan_of(rows, above, gap);
  const auto& nodes = scan.nodes;
  const auto& xs = scan.xs;
  auto at_x = [&](std::int32_t x) { return scan_bound(scan, x, false); };
  const std::size_t left = at_x(gx);  // the nodes before the group's x
  *place = nullptr;
  if (left > 0) {
    std::int32_t most = scan_most(&scan, left - 1);
    if (connector != nullptr && connector->x < gx) {
      // The group's own line reaches beyond the group; the nodes around it count.
      const std::size_t at = at_x(connector->x);
      most = at > 0 ? scan_most(&scan, at - 1) : INT_MIN;
      for (std::size_t j = at + 1; j < left; ++j) {
        if (nodes[j] != nullptr) most = std::max(most, Aio_Extent(nodes[j], gap));
      }
    }
    if (most > gx) return false;
    *place = scan_node_before(scan, left);
  }
  for (std::size_t j = left; j < nodes.size() && xs[j] < gright + gap; ++j) {
    ChartElem* n = nodes[j];
    if (n == nullptr) continue;
    if (n == connector) {
      *place = n;
    } else if (n->kind != kNodeConnector || n->x <= gright) {
      return false;
    }
  }
  return true;
}

// Whether the group would make the chart no taller moving into `to` from `own`, a row it is only
// tried in, which holds nodes of its own: with the group in it that row would be as tall as the
// taller of the group and its own nodes, and without the group as tall as they are.
bool no_taller_tried(const ChartRow* own, const ChartRow* to, std::int32_t group_height) {
  const std::int32_t grow = std::max(to->height, group_height) - to->height;
  return grow <= std::max(own->height, group_height) - own->height;
}

// Pass 1 for one group: true when it moved.
//
// The group rises a row at a time while it fits. A row it only passes through without taking a
// line's connector there is left as it was once the group has gone on (the group would join its
// list, box vector and scan only to leave them again), and on a large chart groups rise through
// dozens of rows. So such a step is only tried: the group is taken to stand after the node its
// place was found after, beside the node that followed that one, in a row as tall as the taller
// of the group and the row's own nodes, and the next step is tested from there. The group moves
// once, to the last row it reached, and each row passed counts the changes its entering and
// leaving would have made. Positions never change in pass 1 and the rows above are as single
// moves would leave them, so every test answers as it would after a move. A step that takes a
// line's connector is made as it comes.
bool lift(Group g, ChartTree* tree, AioPassOneRows* rows) {
  ChartElem* first = g.first;
  ChartRow* row = first->row;
  if (row->above == nullptr || first->kind == kNodeConnector || first->LeftPartnerCount() > 0) {
    return false;
  }
  ChartElem* parent = first->Up();
  if (parent != nullptr && parent->kind == kNodeBox && parent->row == row->above) return false;
  const std::int32_t gap = row->hgap;
  std::int32_t e = INT_MIN;
  std::uint32_t members = 0;
  for (ChartElem* n = first;; n = n->next) {
    e = std::max(e, Aio_Extent(n, gap));
    ++members;
    if (n == g.end) break;
  }
  const std::int32_t gx = first->x;
  const std::int32_t gright = Aio_Right(g.end);
  const std::int32_t group_height = g.Height();
  bool moved = false;
  // Where the group stands, or is tried (`tried`): its row and the nodes before and after it.
  ChartRow* own = row;
  ChartElem* before = first->prev;
  ChartElem* following = g.end->next;
  bool tried = false;
  auto settle = [&] {
    // The rows passed between where the group is and where it goes.
    for (ChartRow* r = own->below; r != first->row; r = r->below) r->changes += 2 * members;
    move_group(g, own, before, tree, rows);
    tried = false;
  };
  for (ChartRow* above = own->above; above != nullptr; above = own->above) {
    if (following != nullptr && following->x < e) break;
    bool blocked = false;
    bool takes_line = false;  // a node of the group would take a connector of the row above
    for (ChartElem* n = first;; n = n->next) {
      ChartElem* up = n->Up();
      if (up != nullptr && up->row == above) {
        blocked |= up->kind == kNodeBox;
        takes_line |= up->kind == kNodeConnector;
      }
      if (n == g.end) break;
    }
    if (before != nullptr && following != nullptr) {
      ChartElem* a = before->Up();
      if (a != nullptr && a == following->Up() && a->kind == kNodeBox && a->row == above &&
          first->Up() != a) {
        blocked = true;
      }
    }
    if (blocked) break;
    if (takes_line && tried) {
      // The group moves to where it was tried, and the step is taken from there.
      settle();
      continue;
    }
    // Where the group would go in the row above.
    ChartElem* connector = first->Up();
    if (connector != nullptr && (connector->kind != kNodeConnector || connector->row != above)) {
      connector = nullptr;
    }
    ChartElem* place = nullptr;
    if (!find_place(rows, above, gx, gright, gap, connector, &place)) break;
    if (tried ? !no_taller_tried(own, above, group_height) : !no_taller(own, above, g)) break;
    moved = true;
    if (takes_line) {
      move_group(g, above, place, tree, rows);
      own = above;
      before = first->prev;
      following = g.end->next;
    } else {
      // Tried there: placed after `place`, the group has the node after it beside it.
      own = above;
      before = place;
      following = place != nullptr ? place->next : above->first;
      tried = true;
    }
  }
  if (tried) settle();
  return moved;
}

// The rows a lift of a group in the row looks at, as they are now.
AioStayed rows_around(const ChartRow* row) {
  AioStayed seen{{row->above, row, row->below}, {}};
  for (int i = 0; i < 3; ++i) seen.changes[i] = seen.rows[i] != nullptr ? seen.rows[i]->changes : 0;
  return seen;
}

bool same_rows(const AioStayed& a, const AioStayed& b) {
  return std::equal(a.rows, a.rows + 3, b.rows) && std::equal(a.changes, a.changes + 3, b.changes);
}

// Pass 1 for one group, skipped when the group stayed in its last lift and nothing it looked at
// has changed since: positions never change in pass 1, so that lift would stay again.
bool lift_unless_stayed(Group g, ChartTree* tree, AioPassOneRows* rows) {
  const AioStayed now = rows_around(g.first->row);
  auto found = rows->stayed.find(g.first);
  if (found != rows->stayed.end() && same_rows(now, found->second)) return false;
  if (lift(g, tree, rows)) {
    if (found != rows->stayed.end()) rows->stayed.erase(found);
    return true;
  }
  rows->stayed[g.first] = now;
  return false;
}

// The furthest extent of the nodes before the group in its row.
std::int32_t extent_before(const Group& g, AioPassOneRows* rows) {
  AioRowScan& scan = scan_of(rows, g.first->row, g.first->row->hgap);
  const std::size_t at = scan_index(scan, g.first);
  if (at < scan.nodes.size()) return at > 0 ? scan_most(&scan, at - 1) : INT_MIN;
  std::int32_t e = INT_MIN;
  for (ChartElem* n = g.first->prev; n != nullptr; n = n->prev) {
    e = std::max(e, Aio_Extent(n, g.first->row->hgap));
  }
  return e;
}

// Whether the group fits into the row, after which node it goes (null: first) and the furthest
// extent of the nodes it would stand after there (`standing`); `before` is the furthest extent of
// the nodes before the group in its own row, `own` (where it stands or is tried). The nodes up to
// the group's x plus the gap must all end the gap before the group, and the next one start the gap
// after its right end.
bool fits(const Group& g, const ChartRow* own, const ChartRow* row, std::int32_t before,
          ChartElem** after, std::int32_t* standing, AioPassOneRows* rows) {
  const std::int32_t gap = own->hgap;
  const std::int32_t gx = g.first->x;
  const std::int32_t gright = Aio_Right(g.end);
  if (before > gx + gap) return false;
  AioRowScan& scan = scan_of(rows, row, gap);
  const auto& nodes = scan.nodes;
  const std::size_t passed = scan_bound(scan, gx + gap, true);
  const std::size_t next = scan_live_from(scan, passed);
  if (next < nodes.size() && scan.xs[next] < gright + gap) return false;
  // A node too close on the left: the row's gap would not be kept.
  if (passed > 0 && scan_reach(&scan, passed - 1) > gx) return false;
  *after = scan_node_before(scan, passed);
  // The nodes up to the group's x plus the gap are those it would stand after: any of them right
  // of its x is a gap's entry, which reaches nowhere.
  *standing = passed > 0 ? scan_most(&scan, passed - 1) : INT_MIN;
  return true;
}

// The node's couple group holds, after it, a node with an up link.
bool group_has_later_up_link(ChartElem* node) {
  Group g = group_of(node);
  for (ChartElem* n = node; n != g.end;) {
    n = n->next;
    if (n->UpCount() > 0) return true;
  }
  return false;
}

// The first box up the node's line (itself for a box), as the placement found it.
ChartElem* line_top(const AioPassOneRows& rows, ChartElem* node) {
  if (node == nullptr || node->kind == kNodeBox) return node;
  return node->order < rows.lineTop.size() ? rows.lineTop[node->order]
                                           : Node_FirstBox(node, kLinkUp);
}

// before: the furthest extent of the nodes before the group in its row (INT_MIN: none).
void lower(Group g, ChartTree* tree, std::int32_t before, AioPassOneRows* rows) {
  if (g.first->kind != kNodeBox || g.first->LeftPartnerCount() > 0) return;
  ChartRow* target = nullptr;
  for (ChartElem* n = g.first;; n = n->next) {
    for (std::uint32_t j = 0; j < n->DownCount(); ++j) {
      ChartElem* box = Node_FirstBox(n->DownAt(j), kLinkDown);
      if (box != nullptr && (target == nullptr || box->row->y < target->y)) target = box->row;
    }
    if (n == g.end) break;
  }
  ChartElem* parent = nullptr;
  if (target == nullptr) {
    parent = line_top(*rows, g.first->Up());
    if (parent == nullptr) return;
    ChartElem* lowest = nullptr;
    for (std::uint32_t j = 0; j < parent->DownCount(); ++j) {
      ChartElem* child = Node_FirstBox(parent->DownAt(j), kLinkDown);
      if (child != nullptr && (lowest == nullptr || child->row->y > lowest->row->y)) {
        lowest = child;
      }
    }
    if (lowest == nullptr || lowest == g.first) return;
    target = lowest->row;
  }
  // Where the group stands, or is tried (`tried`): its row, and the node it would go after there.
  // A row the group only passes through on its way down is left as it was once the group has
  // gone on, so each step is tested from where the group would stand, and the group moves once,
  // to the last row it reached. Positions never change in pass 2 and no line's connector is
  // taken, so every test answers as it would after a move: the row below is as single moves
  // would leave it, and of the row tried only its own nodes and its height are read, the group
  // making it as tall as the taller of the group and its own nodes. A row holding no nodes of its
  // own is entered for real, since leaving it again removes it.
  ChartRow* own = g.first->row;
  ChartElem* place = nullptr;
  bool tried = false;
  const std::uint32_t members = group_members(g);
  const std::int32_t group_height = g.Height();
  auto settle = [&] {
    for (ChartRow* r = own->above; r != g.first->row; r = r->above) r->changes += 2 * members;
    move_group(g, own, place, tree, rows);
    tried = false;
  };
  // The rows below holding a sibling with a node after it in its couple group that has parents
  // of its own: the group stops above them. Only the group moves while it is lowered, and a
  // sibling in the group stays in the group's row, above every row it goes to, so they are
  // found once.
  std::vector<const ChartRow*> stops;
  if (parent != nullptr) {
    for (std::uint32_t j = 0; j < parent->DownCount(); ++j) {
      ChartElem* sibling = Node_FirstBox(parent->DownAt(j), kLinkDown);
      if (sibling != nullptr && sibling != g.first && sibling->row != own &&
          group_has_later_up_link(sibling)) {
        stops.push_back(sibling->row);
      }
    }
  }
  for (ChartRow* next = own->below; next != nullptr && next != target && next->y < target->y;
       next = own->below) {
    if (std::find(stops.begin(), stops.end(), next) != stops.end()) break;
    if (tried && next->count == 0) settle();
    ChartElem* after = nullptr;
    std::int32_t standing = INT_MIN;
    if (!fits(g, own, next, before, &after, &standing, rows)) break;
    if (tried ? !no_taller_tried(own, next, group_height) : !no_taller(own, next, g)) break;
    if (next->count == 0) {
      move_group(g, next, after, tree, rows);
      own = next;
      before = extent_before(g, rows);
      continue;
    }
    own = next;
    place = after;
    before = standing;
    tried = true;
  }
  if (tried) settle();
}

// Runs the step on each group of the row that starts with a box, left to right, from the row's
// boxes kept in the order of their x: a line alone is a group that never moves, so the walk
// passes over the lines between. A group the step moved out of the row is followed by the box
// that stood after it, which has not moved.
template <typename Step>
void for_each_box_group(const std::vector<ChartElem*>& boxes, Step step) {
  for (std::size_t i = 0; i < boxes.size();) {
    Group g = group_of(boxes[i]);
    ChartElem* after = nullptr;
    for (std::size_t j = i + 1; j < boxes.size() && after == nullptr; ++j) {
      if (boxes[j]->x > g.end->x) after = boxes[j];
    }
    step(g);
    if (after == nullptr) break;
    i = std::size_t(std::find(boxes.begin(), boxes.end(), after) - boxes.begin());
  }
}

}  // namespace

bool AllInOneLayout::PassOne(ChartTree* tree) {
  bool moved = false;
  // Pass 1 removes rows but makes none and never reorders them, so the rows stand in the order
  // the placement numbered them, less those removed.
  std::vector<ChartRow*>& rows = passOne_.rowList;
  if (rows.empty()) {
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      rows.push_back(row);
    }
  }
  constexpr std::size_t kAhead = 4;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    if (!passOne_.placedRows[at].known) continue;
    if (at + kAhead < rows.size()) {
      // The row's links and its count of changes lie on its first two cache lines.
      const char* ahead = reinterpret_cast<const char*>(rows[at + kAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    ChartRow* row = rows[at];
    // A row all of whose groups stayed in the last run, with it and its neighbours as they were:
    // each of them would stay again.
    const AioStayed around = rows_around(row);
    const std::optional<AioStayed>& stayed = passOne_.rowsStayed[row->order];
    if (stayed && same_rows(around, *stayed)) continue;
    bool row_moved = false;
    for_each_box_group(passOne_.boxes[row->order],
                       [&](Group g) { row_moved |= lift_unless_stayed(g, tree, &passOne_); });
    // Nothing moved, so nothing the row's groups looked at changed.
    if (!row_moved) passOne_.rowsStayed[row->order] = around;
    moved |= row_moved;
  }
  return moved;
}

void AllInOneLayout::PassTwo(ChartTree* tree) {
  for (ChartRow* row = ChartTree_LastRow(tree); row != nullptr;) {
    ChartRow* above = row->above;
    // What stands before a group claims as far as the furthest extent of the row's nodes before
    // it, lines and the groups that stayed: the row's kept extents say so without reading every
    // line again.
    for_each_box_group(passOne_.boxes[row->order],
                       [&](Group g) { lower(g, tree, extent_before(g, &passOne_), &passOne_); });
    row = above;
  }
}

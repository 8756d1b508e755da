// The two compaction passes of the all-in-one layout.
//
// A group is a node without a left partner and the spouses that follow it in its row up to its
// group end. Pass 1 lifts groups into rows above where only connectors stand in their way; pass
// 2 lowers groups towards their children or siblings. A move keeps the row's gap on both sides
// and is not made when it would make the chart taller (a taller group in a lower row would).
#include <algorithm>
#include <climits>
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

bool group_fills_row(const ChartRow* row, const Group& g) {
  std::uint32_t members = 0;
  for (ChartElem* n = g.first;; n = n->next) {
    ++members;
    if (n == g.end) break;
  }
  return members == row->count;
}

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

// Moves the group's nodes, in order, into the row after `after` (first in the row without
// one); a node standing under a connector of that row takes the connector's place.
using BoxRows = std::unordered_map<const ChartRow*, std::vector<ChartElem*>>;

// The moved nodes other than lines leave their row's list and join the other's, in order.
void move_boxes(BoxRows* rows, const std::vector<ChartElem*>& moved, const ChartRow* from,
                const ChartRow* to, bool from_gone) {
  std::vector<ChartElem*>& source = (*rows)[from];
  std::vector<ChartElem*>& target = (*rows)[to];
  for (ChartElem* n : moved) {
    source.erase(std::find(source.begin(), source.end(), n));
    auto at = std::upper_bound(target.begin(), target.end(), n->x,
                               [](std::int32_t x, const ChartElem* m) { return x < m->x; });
    target.insert(at, n);
  }
  if (from_gone) rows->erase(from);
}

void move_group(Group& g, ChartRow* to, ChartElem* after, ChartTree* tree,
                BoxRows* rows = nullptr) {
  ChartRow* from = g.first->row;
  std::vector<ChartElem*> moved;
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
      Node_Collapse(n, tree, kLinkUp);
      entered(to, n->height);
      left(to, line_height);
    } else {
      Row_Remove(from, n);
      Row_PutAfter(to, n, place);
      entered(to, n->height);
    }
    if (!from_gone && from->count > 0) left(from, n->height);
    place = n;
    if (next == nullptr) break;
    n = next;
  }
  const bool emptied = !from_gone && from->count == 0;
  if (rows != nullptr) move_boxes(rows, moved, from, to, from_gone || emptied);
  if (emptied) Row_Unlink(from, tree);
}

// Pass 1 for one group: true when it moved.
bool lift(Group g, ChartTree* tree, BoxRows* rows) {
  ChartElem* first = g.first;
  ChartRow* row = first->row;
  if (row->above == nullptr || first->kind == kNodeConnector || first->LeftPartnerCount() > 0) {
    return false;
  }
  ChartElem* parent = first->Up();
  if (parent != nullptr && parent->kind == kNodeBox && parent->row == row->above) return false;
  const std::int32_t gap = row->hgap;
  std::int32_t e = INT_MIN;
  for (ChartElem* n = first;; n = n->next) {
    e = std::max(e, Aio_Extent(n, gap));
    if (n == g.end) break;
  }
  bool moved = false;
  for (ChartRow* above = first->row->above; above != nullptr; above = first->row->above) {
    ChartRow* own = first->row;
    ChartElem* following = g.end->next;
    if (following != nullptr && following->x < e) break;
    bool blocked = false;
    for (ChartElem* n = first;; n = n->next) {
      ChartElem* up = n->Up();
      if (up != nullptr && up->kind == kNodeBox && up->row == above) blocked = true;
      if (n == g.end) break;
    }
    ChartElem* before = first->prev;
    if (before != nullptr && following != nullptr) {
      ChartElem* a = before->Up();
      if (a != nullptr && a == following->Up() && a->kind == kNodeBox && a->row == above &&
          first->Up() != a) {
        blocked = true;
      }
    }
    if (blocked) break;
    // Where the group would go in the row above.
    const std::int32_t gx = first->x;
    const std::int32_t gright = Aio_Right(g.end);
    ChartElem* connector = first->Up();
    if (connector != nullptr && (connector->kind != kNodeConnector || connector->row != above)) {
      connector = nullptr;
    }
    // A node the scan below would stop at; the nodes beside the group's own line are the likely
    // ones, and looking there first spares a walk along a long row for a group that cannot go.
    auto stops = [&](const ChartElem* n) {
      if (n->x >= gright + gap) return false;
      if (n->kind == kNodeConnector && n != connector && n->x > gright) return false;
      return n != connector && Aio_Extent(n, gap) > gx;
    };
    bool near_stop = false;
    if (connector != nullptr) {
      const ChartElem* n = connector->prev;
      for (int k = 0; k < 4 && n != nullptr && !near_stop; ++k, n = n->prev) near_stop = stops(n);
      n = connector->next;
      for (int k = 0; k < 4 && n != nullptr && !near_stop; ++k, n = n->next) near_stop = stops(n);
    }
    if (near_stop) break;
    ChartElem* place = nullptr;
    std::int32_t recorded = INT_MIN;
    bool ended = false;
    for (ChartElem* n = above->first; n != nullptr && n->x < gright + gap; n = n->next) {
      if (n->kind == kNodeConnector && n != connector && n->x > gright) continue;
      if (n == connector || Aio_Extent(n, gap) <= gx) {
        place = n;
        if (n->kind == kNodeBox) recorded = Aio_Extent(n, gap);
        if (n->x < gx || n == connector) continue;
      }
      ended = true;
      break;
    }
    if (ended || gx < recorded) break;
    if (!no_taller(own, above, g)) break;
    move_group(g, above, place, tree, rows);
    moved = true;
  }
  return moved;
}

// The furthest extent of the nodes before the group in its row.
std::int32_t extent_before(const Group& g) {
  std::int32_t e = INT_MIN;
  for (ChartElem* n = g.first->prev; n != nullptr; n = n->prev) {
    e = std::max(e, Aio_Extent(n, g.first->row->hgap));
  }
  return e;
}

// Whether the group fits into the row, and after which node it goes (null: first); `before` is
// the furthest extent of the nodes before the group in its own row.
bool fits(const Group& g, const ChartRow* row, std::int32_t before, ChartElem** after) {
  const std::int32_t gap = g.first->row->hgap;
  const std::int32_t gx = g.first->x;
  const std::int32_t gright = Aio_Right(g.end);
  if (before > gx + gap) return false;
  ChartElem* passed = nullptr;
  for (ChartElem* n = row->first; n != nullptr; n = n->next) {
    if (n->x > gx + gap) {
      if (n->x < gright + gap) return false;
      break;
    }
    // A node too close on the left: the row's gap would not be kept.
    if (Aio_Right(n) + gap > gx) return false;
    passed = n;
  }
  *after = passed;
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

// before: the furthest extent of the nodes before the group in its row (INT_MIN: none).
void lower(Group g, ChartTree* tree, std::int32_t before) {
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
    parent = Node_FirstBox(g.first->Up(), kLinkUp);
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
  for (ChartRow* next = g.first->row->below;
       next != nullptr && next != target && next->y < target->y; next = g.first->row->below) {
    if (parent != nullptr) {
      // A sibling in that row with a node after it in its couple group that has parents of its
      // own: the group stops above it.
      for (std::uint32_t j = 0; j < parent->DownCount(); ++j) {
        ChartElem* sibling = Node_FirstBox(parent->DownAt(j), kLinkDown);
        if (sibling != nullptr && sibling != g.first && sibling->row == next &&
            group_has_later_up_link(sibling)) {
          return;
        }
      }
    }
    ChartElem* after = nullptr;
    if (!fits(g, next, before, &after) || !no_taller(g.first->row, next, g)) return;
    move_group(g, next, after, tree);
    before = extent_before(g);
  }
}

}  // namespace

void AllInOneLayout::CollectBoxRows(ChartTree* tree) {
  boxRows_.clear();
  for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
    std::vector<ChartElem*>& boxes = boxRows_[row];
    for (ChartElem* n = row->first; n != nullptr; n = n->next) {
      if (n->kind != kNodeConnector) boxes.push_back(n);
    }
  }
}

bool AllInOneLayout::PassOne(ChartTree* tree) {
  bool moved = false;
  for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr;) {
    ChartRow* below = row->below;
    // A line alone is a group that never moves up: the walk goes from group to group over the
    // row's other nodes, which stand in the order of their x.
    const std::vector<ChartElem*>& boxes = boxRows_[row];
    for (std::size_t i = 0; i < boxes.size();) {
      Group g = group_of(boxes[i]);
      ChartElem* after = nullptr;
      for (std::size_t j = i + 1; j < boxes.size() && after == nullptr; ++j) {
        if (boxes[j]->x > g.end->x) after = boxes[j];
      }
      moved |= lift(g, tree, &boxRows_);
      if (after == nullptr) break;
      // The group may have left the row; the node after it has not.
      i = std::size_t(std::find(boxes.begin(), boxes.end(), after) - boxes.begin());
    }
    row = below;
  }
  return moved;
}

void AllInOneLayout::PassTwo(ChartTree* tree) {
  for (ChartRow* row = ChartTree_LastRow(tree); row != nullptr;) {
    ChartRow* above = row->above;
    // The furthest extent of the nodes that stay in the row before the group at hand.
    std::int32_t before = INT_MIN;
    for (ChartElem* n = row->first; n != nullptr;) {
      Group g = group_of(n);
      ChartElem* after = g.end->next;
      const bool was_last = after == nullptr;
      lower(g, tree, before);
      if (g.first->row == row) {
        for (ChartElem* m = g.first;; m = m->next) {
          before = std::max(before, Aio_Extent(m, row->hgap));
          if (m == g.end) break;
        }
      }
      if (was_last) break;
      n = after;
    }
    row = above;
  }
}

/*
 * Records hand moves of boxes as offsets from their laid-out places and replays them onto a row
 * built again later. A drop names the box by its individual and by which of his boxes it is,
 * stores the offset with the number of his boxes as a check, and shifts the nodes at once. The
 * replay numbers the boxes the same way, in node order, finds each box's entry and adds its
 * offsets to x and y. Offsets are added in place, so a replay needs a row freshly laid out; a
 * second one would move every entry's boxes twice.
 */
#include "app/trees/descendant/desc_move.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/id_set.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/descendant/desc_geometry.h"
#include "app/trees/descendant/desc_hit.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/window/view_state.h"

namespace {

// The smaller of the node count and the last array index, so a loop may run up to and including
// it; 0 for an empty array, which ends loops that start at 1 before they begin.
std::uint32_t last_node(const DescLayoutRow& row) {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(row.nodeCount, row.nodes.empty() ? 0 : row.nodes.size() - 1));
}

bool is_box(const DescLayoutRow& row, std::uint32_t node) {
  return node >= 1 && node <= last_node(row) && row.nodes[node].kind == 1 &&
         row.nodes[node].word1 != 0;
}

FamilyFile* file_of(const ViewState* view) {
  return view->owner != nullptr ? view->owner->file : nullptr;
}

void shift(DescLayoutRow& row, std::uint32_t node, std::int32_t dx, std::int32_t dy) {
  row.nodes[node].x += dx;
  row.nodes[node].y += dy;
}

// The occurrence of every node and the number of boxes of every individual, in one pass.
struct Occurrences {
  std::vector<std::uint32_t> of_node;
  std::unordered_map<std::uint32_t, std::uint16_t> shown;
};

// An individual at nodes 2, 5 and 9 gets occurrences 1, 2 and 3 there and a shown count of 3.
// Nodes that are no individual's box keep 0.
Occurrences count_occurrences(const DescLayoutRow& row) {
  Occurrences o;
  const std::uint32_t last = last_node(row);
  o.of_node.assign(last + 1, 0);
  for (std::uint32_t n = 1; n <= last; ++n) {
    if (!is_box(row, n)) continue;
    std::uint16_t& seen = o.shown[row.nodes[n].word1];
    if (seen < 0xFFFF) ++seen;
    o.of_node[n] = seen;
  }
  return o;
}

}  // namespace

// The one-column arrangement has a list of its own, so offsets made there are not applied to the
// other arrangement, where the same boxes stand elsewhere.
std::uint16_t DescMove_ListKind(const DescLayoutRow& row) {
  return (row.flags & kDescOneColumn) != 0 ? 1 : 0;
}

// Lists the node's whole unit, spouses included, then each generation below it, in ascending node
// order.
std::vector<std::uint32_t> DescMove_Subtree(const DescLayoutRow& row, std::uint32_t node) {
  std::vector<std::uint32_t> out;
  const std::uint32_t last = last_node(row);
  if (node == 0 || node > last) return out;
  // A continuation box moves alone: it heads no family of this chart.
  if (row.nodes[node].kind != 1) {
    out.push_back(node);
    return out;
  }
  const std::uint32_t unit = DescLayout_UnitAt(row, node);
  std::uint32_t begin = DescLayout_UnitFirst(row, unit);
  std::uint32_t end = std::min(DescLayout_UnitEnd(row, unit), last + 1);
  // Each generation's children stand in one run of nodes after their parents' run, so the walk
  // reads every run once and searches nothing.
  while (begin < end) {
    std::uint32_t first_child = 0;
    std::uint32_t last_child = 0;
    for (std::uint32_t n = begin; n < end; ++n) {
      out.push_back(n);
      const std::uint32_t fc = DscTree_GetFirstChild(row, n);
      const std::uint32_t lc = DscTree_GetLastChild(row, n);
      if (fc == 0 || lc == 0 || fc > last || lc > last) continue;
      // The run of children goes from the first child of the first parent that has any to the last
      // child of the last such parent: children 5 to 6 under one and 7 to 9 under another give 5
      // to 9, widened next to whole units.
      if (first_child == 0) first_child = fc;
      last_child = lc;
    }
    if (first_child == 0) break;
    const std::uint32_t next_begin = DescLayout_UnitFirst(row, DescLayout_UnitAt(row, first_child));
    const std::uint32_t next_end =
        std::min(DescLayout_UnitEnd(row, DescLayout_UnitAt(row, last_child)), last + 1);
    // Children always stand after their parents; anything else is a damaged row.
    if (next_begin < end) break;
    // The new run starts at or after the old end, so the walk ends and no node is listed twice; a
    // node listed twice would be shifted twice by the callers.
    begin = next_begin;
    end = next_end;
  }
  return out;
}

// Counts from 1 in node order, as count_occurrences does; the two must agree or a replay would
// look for the entry under another number.
std::uint32_t DescMove_Occurrence(const DescLayoutRow& row, std::uint32_t node) {
  if (!is_box(row, node)) return 0;
  const std::uint32_t individual = row.nodes[node].word1;
  std::uint32_t occurrence = 0;
  for (std::uint32_t n = 1; n <= node; ++n) {
    if (is_box(row, n) && row.nodes[n].word1 == individual) ++occurrence;
  }
  return occurrence;
}

std::uint16_t DescMove_Shown(const DescLayoutRow& row, std::uint32_t individual) {
  std::uint16_t shown = 0;
  for (std::uint32_t n = 1; n <= last_node(row); ++n) {
    if (is_box(row, n) && row.nodes[n].word1 == individual && shown < 0xFFFF) ++shown;
  }
  return shown;
}

bool DescMove_Drop(ViewState* view, DescLayoutRow& row, std::uint32_t node, bool alone,
                   std::int32_t dx, std::int32_t dy) {
  // Leaves before the undo step is begun, so a drop without movement, or one on a continuation
  // box, changes nothing.
  if ((dx == 0 && dy == 0) || !is_box(row, node)) return false;
  FamilyFile* file = file_of(view);
  const std::uint16_t kind = DescMove_ListKind(row);
  Undo_Begin(file, kDescUndoMoveBox);
  if (!BoxPos_Exists(view, view->styleSet, 0) && !BoxPos_Exists(view, view->styleSet, 1) &&
      !BoxPos_Exists(view, view->styleSet, kBoxPosPlacedKind)) {
    // The document's size at the first move tells later rebuilds how much the tree has changed.
    Style_SetValue(file, view->styleSet, 0, 0, kStyleKeyTreeWidth, view->docWidth, 0);
    Style_SetValue(file, view->styleSet, 0, 0, kStyleKeyTreeHeight, view->docHeight, 0);
  }
  const std::uint32_t individual = row.nodes[node].word1;
  // The check is the number of boxes showing the individual now, so that a later chart with
  // another number drops the entry rather than apply it to the wrong box.
  const std::uint16_t shown = DescMove_Shown(row, individual);
  BoxPos_Add(view, view->styleSet, individual, DescMove_Occurrence(row, node), shown,
             alone ? kBoxPosModeFirst : kBoxPosModeSecond, dx, dy, kind);
  if (alone) {
    shift(row, node, dx, dy);
  } else {
    for (const std::uint32_t n : DescMove_Subtree(row, node)) shift(row, n, dx, dy);
  }
  // Only the box that was dropped is marked, not those carried along with it.
  row.nodes[node].nodeFlags |= kDescNodeMoved;
  return true;
}

// Brings the stored list in line with the row: entries of individuals no longer shown go first,
// then those whose box count changed. The list is loaded again after each removal, because the
// copy in the view is what the next step reads. True when a list of this kind is left.
bool DescTree_LoadBoxPositions(ViewState* view, DescLayoutRow& row) {
  const StyleSet set = view->styleSet;
  const std::uint16_t kind = DescMove_ListKind(row);
  BoxPos_LoadForView(view, set, kind);
  if (BoxPos_ReadHeader(view->positions).count == 0) return BoxPos_Exists(view, set, kind);
  const Occurrences occ = count_occurrences(row);
  IdSet ids;
  IdSet_Init(&ids);
  for (const auto& [individual, shown] : occ.shown) {
    if (BoxPos_FindEntry(view, individual, 0) < 0) continue;
    IdSet_Add(&ids, individual);
    IdSet_SetCount(&ids, individual, shown);
  }
  BoxPos_RemoveMissing(&ids, view, set);
  IdSet_Free(&ids);
  BoxPos_LoadForView(view, set, kind);
  if (!BoxPos_Exists(view, set, kind)) return false;

  // An individual whose number of boxes changed: the occurrences no longer say which box an entry
  // meant, so his entries go, and with them those of everything hanging below his boxes, whose
  // places were reckoned from his.
  std::unordered_set<std::uint32_t> stale;
  const std::uint16_t count = BoxPos_ReadHeader(view->positions).count;
  const BoxPosEntry* entries = BoxPos_Entries(view->positions);
  for (std::uint32_t n = 1; n <= last_node(row); ++n) {
    if (!is_box(row, n)) continue;
    const std::uint32_t individual = row.nodes[n].word1;
    const std::int16_t at = BoxPos_FindEntry(view, individual, 0);
    if (at < 0 || at >= count) continue;
    // An entry stored when he had 2 boxes no longer fits once the row shows 3.
    if (entries[at].check == occ.shown.at(individual)) continue;
    for (const std::uint32_t below : DescMove_Subtree(row, n)) {
      if (is_box(row, below)) stale.insert(row.nodes[below].word1);
    }
  }
  bool remains = true;
  // Removal waits until the scan is over, so the entries it reads stay put; the set keeps an
  // individual reached through several boxes from being removed twice.
  for (const std::uint32_t individual : stale) {
    if (!BoxPos_Remove(view, set, individual, 0, kind)) {
      remains = false;
      break;
    }
  }
  BoxPos_LoadForView(view, set, kind);
  return remains && BoxPos_Exists(view, set, kind);
}

// With may_drop the stored list itself is pruned to fit the row; without it the list is only read,
// and entries that do not fit are passed over. True when at least one entry was applied.
bool DescTree_ApplyPositions(ViewState* view, DescLayoutRow& row, bool may_drop) {
  // Marks of an earlier replay go even when no list is found below.
  for (std::uint32_t n = 1; n <= last_node(row); ++n) row.nodes[n].nodeFlags &= ~kDescNodeMoved;
  FamilyFile* file = file_of(view);
  if (file == nullptr || view->styleSet == 0) return false;
  const bool loaded =
      may_drop ? DescTree_LoadBoxPositions(view, row)
               : BoxPos_Load(file, &view->positions, view->styleSet, DescMove_ListKind(row), false,
                             nullptr) &&
                     BoxPos_ReadHeader(view->positions).listKind == DescMove_ListKind(row);
  if (!loaded) {
    BoxPos_FreeCopy(&view->positions);
    return false;
  }
  const Occurrences occ = count_occurrences(row);
  const std::uint16_t count = BoxPos_ReadHeader(view->positions).count;
  const BoxPosEntry* entries = BoxPos_Entries(view->positions);
  bool moved = false;
  for (std::uint32_t n = 1; n <= last_node(row); ++n) {
    if (!is_box(row, n)) continue;
    const std::int16_t at = BoxPos_FindEntry(view, row.nodes[n].word1, occ.of_node[n]);
    if (at < 0 || at >= count) continue;
    const BoxPosEntry& e = entries[at];
    // Needed above all without may_drop, when entries with an outdated count are still in the
    // list.
    if (e.check != occ.shown.at(row.nodes[n].word1)) continue;
    row.nodes[n].nodeFlags |= kDescNodeMoved;
    // An earlier node's subtree offset has already carried this one along; its own offsets add.
    if (e.dx2 != 0 || e.dy2 != 0) {
      for (const std::uint32_t below : DescMove_Subtree(row, n)) shift(row, below, e.dx2, e.dy2);
    }
    // The second pair of offsets moves the subtree, the first only this box: with dx2 100 and dx1
    // 20 the box ends 120 to the right and those below it 100. The sums do not depend on the order
    // of the entries.
    shift(row, n, e.dx1, e.dy1);
    moved = true;
  }
  // The entries pointer reads from this copy, so it is released only after the loop.
  BoxPos_FreeCopy(&view->positions);
  return moved;
}

RECT DescTree_RowBounds(const DescLayoutRow& row) {
  RECT bounds{0, 0, 0, 0};
  bool any = false;
  for (std::uint32_t n = 1; n <= last_node(row); ++n) {
    const RECT r = DescHit_NodeRect(row, n);
    // Nodes without width are left out, and the first real box sets the bounds, so that the origin
    // is not drawn in when all boxes stand away from it. A row without boxes starts from an empty
    // rectangle at 0, 0.
    if (r.right <= r.left) continue;
    if (!any) {
      bounds = r;
      any = true;
      continue;
    }
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
  }
  if ((row.flags & kDescCaptions) != 0) {
    bounds.left -= row.captionWidth;
    // The last generation's caption stays inside, above the title, when boxes moved up.
    if (row.bandsUsed >= 2 && row.bandsUsed < row.bands.size()) {
      const DescBand& last = row.bands[row.bandsUsed];
      // With the last band at y 4800, height 900 and a caption height of 300, the bottom is at
      // least 5100, even if its boxes were moved higher.
      bounds.bottom = std::max(bounds.bottom, last.y + std::min(last.height, row.captionHeight));
    }
  }
  // Comes after the captions: the title's height is added below the lowest caption, and its width
  // is reckoned from the left edge already widened for them.
  if ((row.flags & kDescHasTitle) != 0) {
    bounds.bottom += row.titleHeight;
    bounds.right = std::max(bounds.right, bounds.left + row.titleWidth);
  }
  return bounds;
}

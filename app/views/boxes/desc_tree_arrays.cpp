/*
 * Keeps the rows of a descendant tree in two parallel blocks, one of boxes and one of id sets, and
 * measures, reports or shifts those boxes. DescTree_InitArrays has to run before any growth, and a
 * null rows pointer stands for a tree without arrays. Used rows are numbered 1 to count, but every
 * slot from 0 to capacity is constructed, so freeing goes by capacity and not by count. Functions
 * that take a DescTreeRow work on that row alone.
 */
#include "app/views/boxes/desc_tree_arrays.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "app/views/boxes/box_positions.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

constexpr std::uint16_t kFirstCapacity = 4;
constexpr std::uint16_t kGrowth = 4;

// Both ends are included. The blocks arrive as raw memory, so a row's vector must be constructed
// in place before anything assigns to it.
void make_rows(DescTreeArrays* t, std::uint16_t from, std::uint16_t to) {
  for (std::uint16_t r = from; r <= to; ++r) {
    new (&t->rows[r]) DescTreeRow();
    IdSet_Init(&t->rowSets[r][0]);
    IdSet_Init(&t->rowSets[r][1]);
  }
}

void remove_row(DescTreeArrays* t, std::uint16_t r) {
  t->rows[r].~DescTreeRow();
  IdSet_Free(&t->rowSets[r][0]);
  IdSet_Free(&t->rowSets[r][1]);
}

void move_node(DescTreeNode& n, std::int32_t dx, std::int32_t dy) {
  n.left += dx;
  n.top += dy;
}

// The subtree offset: the node's neighbourhood, then each generation of families below it. A node
// moves once however many of the ranges hold it.
void move_subtree(DescTreeRow* row, std::uint32_t node, std::int32_t dx, std::int32_t dy) {
  const auto n = static_cast<std::int64_t>(row->nodes.size());
  // Ranges can overlap, so this keeps a node from shifting twice. It also bounds the loop, since
  // each further pass needs at least one newly moved node.
  std::vector<bool> moved(row->nodes.size(), false);
  const std::uint32_t span = row->nodes[node].span;
  // Half the span is rounded down on the left and up on the right: node 5 with span 3 gives 4 to
  // 7. The type is signed because the left end can fall below 0 before the loop clamps it.
  std::int64_t first = std::int64_t{node} - span / 2;
  std::int64_t last = std::int64_t{node} + (span + 1) / 2;
  for (;;) {
    bool any = false;
    const DescTreeNode* first_family = nullptr;
    const DescTreeNode* last_family = nullptr;
    for (std::int64_t i = std::max<std::int64_t>(0, first); i <= last && i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (!moved[k]) {
        move_node(row->nodes[k], dx, dy);
        moved[k] = true;
        any = true;
      }
      // Nodes moved in an earlier pass get here too, so their families still count towards the
      // next range.
      if (!row->nodes[k].hasFamily) continue;
      if (first_family == nullptr) first_family = &row->nodes[k];
      last_family = &row->nodes[k];
    }
    // Done when the range had no family, or brought no node not moved already.
    if (!any || first_family == nullptr) return;
    // The next range runs unbroken from the first family to the last, taking in whatever lies
    // between: families 10 to 11 with span 2 and 14 to 16 with span 3 give 9 to 18.
    first = std::int64_t{first_family->familyFirst} - first_family->span / 2;
    last = std::int64_t{last_family->familyLast} + (last_family->span + 1) / 2;
  }
}

// The first visible box seeds the rectangle, as starting from zeros would stretch it to the
// origin. Without such a box the result is all zeros.
RECT bounds_of(const DescTreeRow& row) {
  RECT b{0, 0, 0, 0};
  bool any = false;
  for (const DescTreeNode& n : row.nodes) {
    if (n.width <= 0 || (n.flags & kDescTreeNodeHidden) != 0) continue;
    const RECT r{n.left, n.top, n.left + n.width, n.top + n.height};
    if (!any) {
      b = r;
      any = true;
      continue;
    }
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

}  // namespace

void DescTree_InitArrays(DescTreeArrays* t) {
  // The pointer is read here, so it must be null or a live block even before the first call.
  if (t->rows != nullptr) DescTree_FreeArrays(t);
  const std::size_t rows = kFirstCapacity + 1;
  t->rows = static_cast<DescTreeRow*>(Huge_Alloc(rows * sizeof(DescTreeRow), kErrNoMemory));
  t->rowSets = static_cast<IdSet(*)[2]>(Huge_Alloc(rows * sizeof(IdSet[2]), kErrNoMemory));
  make_rows(t, 0, kFirstCapacity);
  for (IdSet& s : t->sets) IdSet_Init(&s);
  for (Bits& b : t->bits) Bits_Init(&b);
  t->capacity = kFirstCapacity;
  t->count = 0;
  t->current = 0;
}

void DescTree_FreeArrays(DescTreeArrays* t) {
  // Makes a repeated call do nothing. Neither freeing nor initialising resets rowBase.
  if (t->rows == nullptr) return;
  // Every row the arrays have room for was made; the last first, row 0 with them.
  for (std::uint16_t r = t->capacity + 1; r-- > 0;) remove_row(t, r);
  void* rows = t->rows;
  void* sets = t->rowSets;
  Huge_Free(&rows);
  Huge_Free(&sets);
  t->rows = nullptr;
  t->rowSets = nullptr;
  for (IdSet& s : t->sets) IdSet_Free(&s);
  for (Bits& b : t->bits) Bits_Free(&b);
  t->count = 0;
  t->capacity = 0;
  t->current = 0;
}

// Growth moves the rows, so pointers and references to them end here. One call adds one step: at
// capacity 4, row 3 changes nothing and row 4 makes it 8.
void DescTree_GrowArrays(DescTreeArrays* t, std::uint16_t row) {
  if (row < t->capacity) return;
  const std::uint16_t old = t->capacity;
  const auto capacity = static_cast<std::uint16_t>(old + kGrowth);
  const std::size_t rows = capacity + std::size_t{1};
  // The rows hold vectors: they move into the new block, not byte by byte.
  auto* grown = static_cast<DescTreeRow*>(Huge_Alloc(rows * sizeof(DescTreeRow), kErrNoMemory));
  for (std::uint16_t r = 0; r <= old; ++r) {
    new (&grown[r]) DescTreeRow(std::move(t->rows[r]));
    // A moved-from row is still an object and needs its destructor before the block goes.
    t->rows[r].~DescTreeRow();
  }
  void* previous = t->rows;
  Huge_Free(&previous);
  t->rows = grown;
  t->rowSets =
      static_cast<IdSet(*)[2]>(Huge_ReAlloc(t->rowSets, rows * sizeof(IdSet[2]), kErrNoMemory));
  t->capacity = capacity;
  // Slot old already exists, so growing from 4 to 8 makes 5 to 8.
  for (std::uint16_t r = old + 1; r <= capacity; ++r) {
    new (&t->rows[r]) DescTreeRow();
    IdSet_Init(&t->rowSets[r][0]);
    IdSet_Init(&t->rowSets[r][1]);
  }
}

// Numbers start at 1: with records 7, 9, 7, node 2 gets 2. A node out of range gets 0.
std::uint32_t DescTree_CountDuplicates(const DescTreeRow& row, std::uint32_t node) {
  if (node >= row.nodes.size()) return 0;
  const std::uint32_t record = row.nodes[node].record;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i <= node; ++i) count += row.nodes[i].record == record ? 1 : 0;
  return count;
}

std::uint32_t DescTree_CountRecord(const DescTreeRow& row, std::uint32_t record) {
  return static_cast<std::uint32_t>(
      std::count_if(row.nodes.begin(), row.nodes.end(),
                    [&](const DescTreeNode& n) { return n.record == record; }));
}

void DescTree_CollectIndexRefs(const DescTreeArrays* t, DescTreeRefSink sink, void* data) {
  if (t->rows == nullptr || sink == nullptr) return;
  std::unordered_set<std::uint32_t> met;
  for (std::uint16_t r = 1; r <= t->count; ++r) {
    // Cleared for each row, so a record found in two rows is reported for both.
    met.clear();
    for (const DescTreeNode& n : t->rows[r].nodes) {
      if (n.kind != kDescTreeSpouseNode || (n.flags & kDescTreeNodeHidden) != 0) continue;
      if (!met.insert(n.record).second) continue;
      sink(n.record, std::uint32_t{r} + t->rowBase, data);
    }
  }
}

int DescTree_SelectRow(const DescTreeArrays* t, int request, RECT* out) {
  if (request != 0 && request != 1) return 0;
  if (t->rows == nullptr || t->current == 0 || t->current > t->count) return 0;
  const DescTreeRow& row = t->rows[t->current];
  if (row.nodes.empty()) return 0;
  // A start past the end falls back to the last node: start 9 among 5 nodes selects node 4.
  const std::size_t node =
      request == 0 ? std::min<std::size_t>(row.start, row.nodes.size() - 1) : row.nodes.size() - 1;
  const DescTreeNode& n = row.nodes[node];
  *out = {n.left, n.top, n.left + n.width, n.top + n.height};
  return 1;
}

// Offsets are added to the present positions, so a second call on the same layout would shift the
// boxes again. On false the nodes, their marks and the bounds stay as they were.
bool DescTree_ApplyBoxPositions(ViewState* view, DescTreeRow* row, DescTreePositionsCheck valid,
                                DescTreeMarked marked, void* data) {
  const std::uint16_t kind = (row->layoutFlags & kDescTreeRowSecondList) != 0 ? 1 : 0;
  BoxPos_LoadForView(view, view->styleSet, kind);
  if (view->positions.entries == nullptr || BoxPos_ReadHeader(view->positions).listKind != kind ||
      (valid != nullptr && !valid(view, *row, data))) {
    BoxPos_FreeCopy(&view->positions);
    return false;
  }
  // The check may have dropped entries: what is applied is the list as it now stands.
  BoxPos_LoadForView(view, view->styleSet, kind);
  const BoxPosEntry* entries = BoxPos_Entries(view->positions);
  for (std::uint32_t i = 0; i < row->nodes.size(); ++i) {
    DescTreeNode& n = row->nodes[i];
    const bool told_apart = marked != nullptr && marked(n.record, data);
    // Records not told apart look up number 1 for every box, so all their boxes share one entry.
    const std::uint32_t duplicate = told_apart ? DescTree_CountDuplicates(*row, i) : 1;
    const std::int16_t at =
        entries != nullptr ? BoxPos_FindEntry(view, n.record, duplicate) : std::int16_t{-1};
    if (at < 0) {
      n.flags = static_cast<std::uint16_t>(n.flags & ~kDescTreeNodeMoved);
      continue;
    }
    n.flags = static_cast<std::uint16_t>(n.flags | kDescTreeNodeMoved);
    const BoxPosEntry e = entries[at];
    // The subtree move includes the node itself, so its own offset comes on top: dx2 10 and dx1 3
    // move it by 13.
    if (e.dx2 != 0 || e.dy2 != 0) move_subtree(row, i, e.dx2, e.dy2);
    move_node(row->nodes[i], e.dx1, e.dy1);
  }
  BoxPos_FreeCopy(&view->positions);
  row->bounds = bounds_of(*row);
  return true;
}

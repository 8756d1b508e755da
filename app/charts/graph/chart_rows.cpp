// Rows of a tree, the tree itself and the walks over them.
#include "app/charts/graph/fan_chart.h"
#include "wrapper/memory.h"
#include "wrapper/wait_box.h"

// Keeps a tree's rows as a chain linked by above and below, and each row's nodes as a list linked
// by prev and next. The insert, remove and move operations update the links together with the
// row's node count, box sums and change counter, so these stay in step. Adding and removing rows
// also maintains the tree's row count, and the walks hand rows or nodes to a callback. Deleting a
// tree takes its own node out of its row first, then deletes the rows downwards, each with its
// nodes.
void* ChartRow::operator new(std::size_t bytes) { return Chart_Alloc(bytes); }
void ChartRow::operator delete(void* block) { Chart_Free(&block); }

// Closes the gap between the neighbours before freeing the nodes, so deleting a row leaves the
// chain whole. It does not touch the tree's rootRow or rowCount; the callers do that.
ChartRow::~ChartRow() {
  if (above != nullptr) above->below = below;
  if (below != nullptr) below->above = above;
  for (ChartElem* node = first; node != nullptr;) {
    // Read before the delete, because the node's memory is gone afterwards.
    ChartElem* next = node->next;
    delete node;
    node = next;
  }
}

void* ChartTree::operator new(std::size_t bytes) { return Chart_Alloc(bytes); }
void ChartTree::operator delete(void* block) { Chart_Free(&block); }

// The base gets a null tree, so the tree's own node is not counted here; the tree's counters are
// initialised only after the base, and would overwrite such a count anyway.
ChartTree::ChartTree(FanChartBase* owner_, std::int32_t individual_, std::int32_t family_,
                     std::uint32_t index_)
    : ChartElem(nullptr, individual_, family_, kNodeBox), index(index_), owner(owner_) {}

ChartTree::~ChartTree() {
  // The tree is itself a node of a row. Left there, it would be deleted a second time by that
  // row's destructor.
  if (row != nullptr) Row_Remove(row, this);
  ChartRow* r = rootRow != nullptr ? ChartTree_FirstRow(this) : nullptr;
  const bool progress = owner != nullptr && owner->ShowsProgress();
  while (r != nullptr) {
    ChartRow* next = r->below;
    // Taken while the row still exists; the progress report comes after its deletion.
    const std::uint32_t nodes = r->count;
    delete r;
    if (progress) owner->AdvanceDeletion(nodes);
    r = next;
  }
}

std::int32_t ChartTree_GenerationCount(const ChartTree* tree) {
  // The root's generation 0 counts too: highest 3 and lowest -2 give 6, and a tree of the root
  // alone gives 1.
  return tree->highestGeneration - tree->lowestGeneration + 1;
}

ChartRow* ChartTree_FirstRow(const ChartTree* tree) {
  // Climbs from whatever row rootRow names, so it still finds the top after a row has been
  // inserted above that one.
  ChartRow* row = tree->rootRow;
  while (row != nullptr && row->above != nullptr) row = row->above;
  return row;
}

ChartRow* ChartTree_LastRow(const ChartTree* tree) {
  ChartRow* row = tree->rootRow;
  while (row != nullptr && row->below != nullptr) row = row->below;
  return row;
}

void ChartTree_NoteGeneration(ChartTree* tree, std::int32_t generation) {
  if (generation > tree->highestGeneration) tree->highestGeneration = generation;
  if (generation < tree->lowestGeneration) tree->lowestGeneration = generation;
}

void Row_InsertAfter(ChartRow* row, ChartElem* node, ChartElem* after) {
  // Appending here for the last node also guarantees that after->next is not null below.
  if (after == nullptr || after == row->last) {
    Row_Append(row, node);
    return;
  }
  node->row = row;
  node->prev = after;
  node->next = after->next;
  after->next->prev = node;
  after->next = node;
  ++row->count;
  Row_CountBox(row, node, 1);
  ++row->changes;
}

void Row_InsertBefore(ChartRow* row, ChartElem* node, ChartElem* before) {
  // A null neighbour means the end of the row here, whereas Row_PutAfter takes null as the front.
  if (before == nullptr) {
    Row_Append(row, node);
    return;
  }
  if (before->prev != nullptr) {
    Row_InsertAfter(row, node, before->prev);
    return;
  }
  // Here before is the first node, so row->last stays as it is.
  node->row = row;
  node->prev = nullptr;
  node->next = before;
  before->prev = node;
  row->first = node;
  ++row->count;
  Row_CountBox(row, node, 1);
  ++row->changes;
}

void Row_Remove(ChartRow* row, ChartElem* node) {
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    row->first = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    row->last = node->prev;
  }
  node->prev = node->next = nullptr;
  node->row = nullptr;
  --row->count;
  // Subtracts the node's present generation. Its kind and generation must be those it joined with,
  // or the row's sums stay wrong: a box that joined as 2 and leaves as 3 leaves -1 behind.
  Row_CountBox(row, node, -1);
  ++row->changes;
}

void Row_PutAfter(ChartRow* row, ChartElem* node, ChartElem* after) {
  if (after != nullptr) {
    Row_InsertAfter(row, node, after);
  } else if (row->first != nullptr) {
    Row_InsertBefore(row, node, row->first);
  } else {
    Row_Append(row, node);
  }
}

void Row_Move(ChartElem* node, ChartRow* to, ChartElem* after) {
  // Removal comes first, as inserting overwrites the node's prev and next and would cut the old
  // list. The node to follow must be a different one, already in the target row.
  if (node->row != nullptr) Row_Remove(node->row, node);
  if (after != nullptr) {
    Row_InsertAfter(to, node, after);
  } else {
    Row_Append(to, node);
  }
}

ChartRow* Row_InsertNeighbour(ChartRow* row, ChartTree* tree, int direction) {
  auto* made = new ChartRow;
  made->tree = tree;
  if (direction == kLinkUp) {
    made->above = row->above;
    made->below = row;
    // The old neighbour is reached through row->above, so it must be relinked before that pointer
    // is overwritten.
    if (row->above != nullptr) row->above->below = made;
    row->above = made;
  } else {
    made->below = row->below;
    made->above = row;
    if (row->below != nullptr) row->below->above = made;
    row->below = made;
  }
  ++tree->rowCount;
  return made;
}

void Row_Unlink(ChartRow* row, ChartTree* tree) {
  // Moves rootRow off the row before it is deleted, since the search for the first row starts
  // there. When the only row goes, rootRow becomes null.
  if (tree->rootRow == row) tree->rootRow = row->above != nullptr ? row->above : row->below;
  delete row;  // unlinks itself; it holds no nodes
  --tree->rowCount;
  tree->rootRow = ChartTree_FirstRow(tree);
}

void Row_RemoveNeighbour(ChartRow* row, ChartTree* tree, int direction) {
  ChartRow* gone = direction == kLinkUp ? row->above : row->below;
  if (gone == nullptr) return;
  // The neighbour's nodes are deleted with it, so the chart's node total is lowered while the
  // count can still be read.
  tree->owner->UncountNodes(gone->count);
  if (tree->rootRow == gone) tree->rootRow = row;
  delete gone;
  --tree->rowCount;
  tree->rootRow = ChartTree_FirstRow(tree);
}

ChartElem* Row_NextWithLink(ChartRow* row, ChartElem* node, int direction) {
  (void)row;
  for (ChartElem* n = node->next; n != nullptr; n = n->next) {
    if (n->Count(direction) > 0) return n->FirstLink(direction);
  }
  return nullptr;
}

bool Row_IsRightSpouse(ChartRow* row, ChartElem* node) {
  // Looks only at nodes to the left of the given one, so a spouse link from a node further right
  // does not count.
  for (ChartElem* n = row->first; n != nullptr && n != node; n = n->next) {
    if (Node_HasLinkTo(n, kLinkRightSpouse, node)) return true;
  }
  return false;
}

namespace {

// The groups flag matters only in the rightward walk, where a whole couple group is handed over
// once, by its left node.
void walk(ChartTree* tree, ChartRow* row, ChartElem* node, ChartWalkCallback callback, int mode,
          void* user, bool groups) {
  if (mode == kWalkRowsUp || mode == kWalkRowsDown) {
    FanChartBase* chart = tree->owner;
    const bool progress = chart != nullptr && chart->ShowsProgress();
    std::uint32_t seen = 0;
    for (ChartRow* r = row; r != nullptr; r = mode == kWalkRowsUp ? r->above : r->below) {
      if (r->first == nullptr) continue;
      // The callback may move nodes between rows: the next row is taken after it.
      callback(tree, r, r->first, user);
      for (std::uint32_t i = 0; i < r->count; ++i) {
        // Counts nodes across rows, not rows: with rows of 70 and 50 nodes the wait box is updated
        // once, at the 30th node of the second.
        if (progress && ++seen % 100 == 0) WaitBox(seen, chart->TotalNodes(), 1);
      }
    }
    return;
  }
  if (mode == kWalkNodesRight) {
    ChartElem* n = node;
    // Starting in the middle of a group would hand over only part of it, so the walk steps back to
    // the left partner.
    if (groups && n != nullptr && n->LeftPartnerCount() > 0) n = n->FirstLink(kLinkLeftPartner);
    while (n != nullptr) {
      ChartElem* end = groups ? n->GroupEnd() : n;
      // A group's end must lie in the same row, else the walk would leave it.
      if (end->row != n->row) end = n;
      // Taken before the callback, which may move the node elsewhere in the chart.
      ChartElem* after = end->next;
      callback(tree, row, n, user);
      n = after;
    }
    return;
  }
  if (mode == kWalkNodesLeft) {
    for (ChartElem* n = node; n != nullptr;) {
      ChartElem* before = n->prev;
      callback(tree, row, n, user);
      n = before;
    }
  }
}

}  // namespace

void ChartTree_Walk(ChartTree* tree, ChartRow* row, ChartElem* node, ChartWalkCallback callback,
                    int mode, void* user) {
  walk(tree, row, node, callback, mode, user, false);
}

void ChartTree_WalkGroups(ChartTree* tree, ChartRow* row, ChartElem* node,
                          ChartWalkCallback callback, int mode, void* user) {
  walk(tree, row, node, callback, mode, user, true);
}

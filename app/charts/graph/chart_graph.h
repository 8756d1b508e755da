// The graph of an engine-A chart: nodes (ChartElem) joined by typed two-way links, the
// generation rows (ChartRow) of the all-in-one chart, and its connected trees (ChartTree).
//
// Links come in pairs: a link of direction d from a to b always has its counterpart of the
// reverse direction from b to a, and each records the position of the other in its list:
//
//   direction 0 up (a parent or a connector above) <-> 1 down (a child or a connector below)
//   direction 2 the partner on the left           <-> 3 a spouse placed on the right
//   direction 4 another appearance of the same individual, both ways
//
// Invariants (kept by every operation here):
//   (1) for every link L at position i of a's list d: L.target's list Reverse(d) holds, at
//       position L.counterpart, a link back to a whose counterpart is i, with the same data;
//   (2) a node in a row is reachable from the row's first node by next, and the row's count
//       is the number of its nodes; prev and next agree;
//   (3) the trees' and the chart's node, box and distinct counts are the nodes constructed for
//       them (nodes are never deleted while a chart is built).
//
// Memory comes from the wrapper's far heap: nodes, rows and trees with 406, grown link arrays
// with 407. Everything runs on the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct RECT;
class ChartElem;
class ChartRow;
class ChartTree;
class FanChartBase;

constexpr int kLinkUp = 0;
constexpr int kLinkDown = 1;
constexpr int kLinkLeftPartner = 2;
constexpr int kLinkRightSpouse = 3;
constexpr int kLinkSame = 4;
constexpr int kLinkDirections = 5;

// Link data the builders give.
constexpr std::int32_t kLinkDataFamily = 0;
constexpr std::int32_t kLinkDataSpouse = 1;
constexpr std::int32_t kLinkDataSame = 4;

// Node kinds.
constexpr std::int32_t kNodeBox = 0;
constexpr std::int32_t kNodeConnector = 2;

// Row gaps.
constexpr std::int32_t kRowVerticalGap = 480;
constexpr std::int32_t kRowHorizontalGap = 240;

constexpr int Link_Reverse(int direction) {
  return direction == kLinkSame ? kLinkSame : (direction ^ 1);
}

struct ChartLink {
  ChartElem* target;
  std::uint32_t counterpart;  // position of the matching link in target's reverse list
  std::int32_t data;
};

class ChartElem {
 public:
  // A node counted into tree (null: counted nowhere, as the chart's own node).
  ChartElem(ChartTree* tree, std::int32_t individual, std::int32_t family, std::int32_t kind);
  // A connector counted into its tree (the builds make millions of them).
  explicit ChartElem(ChartTree* tree);
  // Most nodes (every line's) hold no links apart from themselves: they have nothing to free.
  ~ChartElem() {
    if ((shape_ & kHoldsApart) != 0) ReleaseLinks();
  }
  ChartElem(const ChartElem&) = delete;
  ChartElem& operator=(const ChartElem&) = delete;
  // Nodes come from a pool of the far heap's blocks (406 when it cannot grow).
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block, std::size_t bytes);

  std::uint32_t UpCount() const { return UpDownCount(kLinkUp); }
  std::uint32_t DownCount() const { return UpDownCount(kLinkDown); }
  std::uint32_t PartnerCount() const { return LeftPartnerCount() + RightSpouseCount(); }
  std::uint32_t LeftPartnerCount() const { return Count(kLinkLeftPartner); }
  std::uint32_t RightSpouseCount() const { return Count(kLinkRightSpouse); }
  std::uint32_t SameCount() const { return Count(kLinkSame); }
  // A node without partner, spouse or same-person links (every line's) answers for those from
  // its own first bytes, and so does a box for a direction it has none of: the block of its
  // links lies elsewhere in memory, and the passes ask every box of a group for them.
  std::uint32_t Count(int direction) const {
    return direction < 2                                      ? UpDownCount(direction)
           : (shape_ & (kSideLinks << (direction - 2))) != 0 ? sides_->count[direction - 2]
                                                              : 0;
  }
  // The n-th target of the direction; null when n is not below its count.
  ChartElem* LinkAt(std::uint32_t n, int direction) const {
    return n < Count(direction) ? Links(direction)[n].target : nullptr;
  }
  ChartElem* FirstLink(int direction) const { return LinkAt(0, direction); }
  ChartElem* UpAt(std::uint32_t n) const { return LinkAt(n, kLinkUp); }
  ChartElem* Up() const { return UpAt(0); }
  ChartElem* UpAtRaw(std::uint32_t n) const { return Links(kLinkUp)[n].target; }
  ChartElem* FirstUpRaw() const { return UpAtRaw(0); }
  ChartElem* DownAt(std::uint32_t n) const { return LinkAt(n, kLinkDown); }
  ChartElem* FirstDown() const { return DownAt(0); }
  ChartElem* SameAt(std::uint32_t n) const { return LinkAt(n, kLinkSame); }
  ChartElem* FirstSame() const { return SameAt(0); }
  // The n-th up target's n-th left partner.
  ChartElem* OtherParentAt(std::uint32_t n) const;
  ChartElem* OtherParent() const { return OtherParentAt(0); }
  // Itself without other appearances; else the last one, followed while it has more than one.
  ChartElem* LatestAppearance();
  // The right end of the node's couple group.
  ChartElem* GroupEnd();
  const ChartLink& Link(int direction, std::uint32_t n) const { return Links(direction)[n]; }
  ChartLink& Link(int direction, std::uint32_t n) { return Links(direction)[n]; }

  // Appends a link and answers its position (raises 407 when the array cannot grow).
  std::uint32_t AppendLink(int direction, ChartElem* target, std::uint32_t counterpart,
                           std::int32_t data);
  // A fresh node (no links yet) put between the node and the target of the node's first link of
  // the direction (up or down), with that link's data: both of its links are single, so they
  // live in it and nothing can fail. The builds put millions of connectors in this way.
  template <int Direction>
  void SpliceFirst(ChartElem* node);

  std::int32_t individual;
  std::int32_t family;  // the marriage through which the node was placed
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t generation = 0;  // the box's generation: the root's 0, ancestors above 0
  std::int8_t kind;
  std::int8_t highlight = 0;  // on the relationship path
  std::int8_t natural = 1;    // 0: the first parent family's parents are not the natural ones

 private:
  // Which of the node's links are made apart from it: kSided, the block of partner, spouse and
  // same-person links; kManyUp << direction, an array of up or down links; kSideLinks <<
  // (direction - 2), links of that direction in the block.
  static constexpr std::uint8_t kSided = 1;
  static constexpr std::uint8_t kManyUp = 2;
  static constexpr std::uint8_t kSideLinks = 8;
  static constexpr std::uint8_t kHoldsApart = kSided | kManyUp | (kManyUp << 1);
  std::uint8_t shape_ = 0;
  void ReleaseLinks();
  bool Sided() const { return (shape_ & kSided) != 0; }
  bool Many(int direction) const { return (shape_ & (kManyUp << direction)) != 0; }

 public:
  ChartRow* row = nullptr;
  ChartElem* prev = nullptr;
  ChartElem* next = nullptr;
  // A connector's box at the bottom of its line (null: not known, walk down to it). A line grows
  // a connector at a time just above its lower end, through thousands of rows on a large file;
  // each new connector learns the box from the node it is put above, so finding a line's box
  // never walks the line. Only a node without partner, spouse or same-person links keeps one
  // (they share its room): for any other it is null, and setting it does nothing.
  ChartElem* LineBox() const { return Sided() ? nullptr : lineBox_; }
  void SetLineBox(ChartElem* box) {
    if (!Sided()) lineBox_ = box;
  }

 private:
  // The block of partner, spouse and same-person links, which only boxes have, made at the first
  // of them; or, before it, a line's box.
  struct Sides;
  union {
    Sides* sides_;
    ChartElem* lineBox_ = nullptr;
  };

  // A chart of a large file has millions of nodes, nearly all of them connectors with one link
  // up and one down, and every pass over the chart reads them all: a node is kept to 104 bytes,
  // everything a pass reads of a line's node in them. A link up or down lives in the node while
  // it is the only one of its direction (none: its target is null); from the second on the
  // direction's links are an array of the heap, whose count takes the lone link's place. The
  // other directions' links and their counts live in the block of sides.
  union UpDown {
    ChartLink one;
    struct {
      ChartLink* links;
      std::uint32_t count;
    } many;
  };
  std::uint32_t UpDownCount(int direction) const {
    const UpDown& u = upDown_[direction];
    return Many(direction) ? u.many.count : u.one.target != nullptr ? 1 : 0;
  }
  struct Sides {
    ChartLink* links[kLinkDirections - 2];
    std::uint32_t count[kLinkDirections - 2];
  };
  ChartLink* Links(int direction) const {
    if (direction < 2) {
      const UpDown& u = upDown_[direction];
      return Many(direction) ? u.many.links : const_cast<ChartLink*>(&u.one);
    }
    return sides_->links[direction - 2];
  }

  UpDown upDown_[2] = {};

 public:
  // Free for a pass over a tree to number its nodes (the layout's placement does).
  std::uint32_t order = 0;
};

class ChartRow {
 public:
  ChartRow() = default;
  ~ChartRow();  // deletes its nodes
  ChartRow(const ChartRow&) = delete;
  ChartRow& operator=(const ChartRow&) = delete;
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block);

  std::int32_t y = 0;
  std::int32_t height = 0;
  std::int32_t gap = kRowVerticalGap;
  std::int32_t colorIndex = 0;  // generation number for colour-coded boxes
  ChartRow* above = nullptr;
  ChartRow* below = nullptr;
  std::int32_t hgap = kRowHorizontalGap;
  ChartElem* first = nullptr;
  ChartElem* last = nullptr;
  std::uint32_t count = 0;
  // How many of its nodes are boxes (an empty parent node too), with the sum of their generations
  // and of the generations' squares: a row of a large chart holds hundreds of lines and a few
  // boxes, and whether its boxes show one generation, and which, is then known without reading
  // every line (they do when the squared sum is the count times the sum of squares).
  std::uint32_t boxes = 0;
  std::int64_t generations = 0;
  std::int64_t generationSquares = 0;
  ChartTree* tree = nullptr;  // the tree whose rows these are (null: a row made on its own)
  std::uint32_t tallest = 0;  // how many of its nodes are as tall as the row (kept by the layout)
  // Raised by every node that joins or leaves the row: a pass that repeats can tell a row it
  // has already looked at from one that changed since.
  std::uint32_t changes = 0;
  // Free for a pass over a tree to number its rows (the layout's placement does).
  std::uint32_t order = 0;
};

// A connected tree of the all-in-one chart; its own node is the box of its root individual.
class ChartTree : public ChartElem {
 public:
  ChartTree(FanChartBase* owner, std::int32_t individual, std::int32_t family, std::uint32_t index);
  ~ChartTree();  // deletes its rows from the first downwards
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block);

  std::uint32_t index;
  ChartRow* rootRow = nullptr;
  std::uint32_t rowCount = 0;
  std::uint32_t boxCount = 0;
  std::uint32_t distinctCount = 0;
  std::uint32_t nodeCount = 0;
  std::int32_t lowestGeneration = 0;   // <= 0: descendants
  std::int32_t highestGeneration = 0;  // >= 0: ancestors
  FanChartBase* owner;
  bool visible = false;  // set by the layout
};
using AllInOneTree = ChartTree;

std::int32_t ChartTree_GenerationCount(const ChartTree* tree);
ChartRow* ChartTree_FirstRow(const ChartTree* tree);
ChartRow* ChartTree_LastRow(const ChartTree* tree);
void ChartTree_NoteGeneration(ChartTree* tree, std::int32_t generation);

// The bytes of node slabs mapped from the system outside the heap (for measuring what a chart
// holds: the heap's own figures leave them out).
std::size_t ChartNodes_MappedBytes();

// ---- Links ----

void Node_Link(ChartElem* from, int direction, std::int32_t data, ChartElem* to);
// A new node between the node and the target of its link at position (or simply linked from the
// node when it has no link of the direction). Answers the new node.
ChartElem* Node_InsertBetween(ChartElem* node, ChartTree* tree, std::int32_t individual,
                              std::int32_t family, int direction, std::int32_t data,
                              std::int32_t kind, std::uint32_t position);
// A connector between the node and its first target of the direction; null (nothing made) when
// the node has no link of the direction.
ChartElem* Node_AddConnector(ChartElem* node, ChartTree* tree, int direction);
bool Node_HasLinkTo(const ChartElem* node, int direction, const ChartElem* other);
// From the node (itself included) along the first links of the direction to the first box.
ChartElem* Node_FirstBox(ChartElem* node, int direction);
bool Node_SameParents(ChartElem* a, ChartElem* b);
RECT Node_Rect(const ChartElem* node);
// Exchanges the positions of the links to a and b in the node's list of the direction.
void Node_SwapLinkSlots(ChartElem* node, int direction, ChartElem* a, ChartElem* b);
// Removes the connector that is the node's first neighbour in the direction: the node takes its
// place in its row and its link onwards; a row left empty is removed.
void Node_Collapse(ChartElem* node, ChartTree* tree, int direction);
// The links of Node_Collapse alone: the node's first link of the direction passes its connector
// to that one's onward link. Answers the connector, now joined to nothing but still in its row
// (null, nothing changed, when that neighbour is not a connector).
// Inline: the fold skips more than a million connectors of a large chart.
inline ChartElem* Node_SkipConnector(ChartElem* node, int direction) {
  ChartElem* connector = node->FirstLink(direction);
  if (connector == nullptr || connector->kind != kNodeConnector) return nullptr;
  const int reverse = Link_Reverse(direction);
  // The connector's onward link (its first of the direction) now starts at the node.
  ChartLink& from_node = node->Link(direction, 0);
  if (connector->Count(direction) > 0) {
    ChartLink onward = connector->Link(direction, 0);
    from_node.target = onward.target;
    from_node.counterpart = onward.counterpart;
    ChartLink& back = onward.target->Link(reverse, onward.counterpart);
    back.target = node;
    back.counterpart = 0;
  }
  return connector;
}
// Deletes a connector taken out of the chart's links, uncounting it from its tree and chart; the
// caller has taken it out of its row, or drops the row's list.
void Node_DeleteConnector(ChartElem* connector, ChartTree* tree);
// The same for many, their memory given back in one step (the fold takes out a row's worth).
void Node_DeleteConnectors(ChartElem* const* connectors, std::size_t count, ChartTree* tree);

// ---- Rows ----

// A box joins (by 1) or leaves (by -1) the row's count of boxes and their generations.
inline void Row_CountBox(ChartRow* row, const ChartElem* node, int by) {
  if (node->kind != kNodeBox) return;
  const std::int64_t g = node->generation;
  row->boxes = by > 0 ? row->boxes + 1 : row->boxes - 1;
  row->generations += by * g;
  row->generationSquares += by * g * g;
}

inline void Row_Append(ChartRow* row, ChartElem* node) {
  node->row = row;
  node->prev = row->last;
  node->next = nullptr;
  if (row->last != nullptr) {
    row->last->next = node;
  } else {
    row->first = node;
  }
  row->last = node;
  ++row->count;
  Row_CountBox(row, node, 1);
  ++row->changes;
}
// A connector between the node and its first target up, appended to the row above; null (nothing
// made) when the node has no link up. The builds put a row of them above a busy row, hundreds
// at a time.
ChartElem* Row_AppendUpConnector(ChartRow* above, ChartElem* node, ChartTree* tree);
// The same for each node from `from` along its row through `through` (to the row's end when
// that is not met).
void Row_AppendUpConnectors(ChartRow* above, ChartElem* from, ChartElem* through,
                            ChartTree* tree);
void Row_InsertAfter(ChartRow* row, ChartElem* node, ChartElem* after);
void Row_InsertBefore(ChartRow* row, ChartElem* node, ChartElem* before);
void Row_Remove(ChartRow* row, ChartElem* node);
// Into the row after the given node, or first in the row when it is null.
void Row_PutAfter(ChartRow* row, ChartElem* node, ChartElem* after);
// Into the row after the given node, or appended when it is null.
void Row_Move(ChartElem* node, ChartRow* to, ChartElem* after);
// A new row between the row and its neighbour above (direction 0) or below (1).
ChartRow* Row_InsertNeighbour(ChartRow* row, ChartTree* tree, int direction);
void Row_RemoveNeighbour(ChartRow* row, ChartTree* tree, int direction);
// Removes an empty row from its tree, relinking its neighbours.
void Row_Unlink(ChartRow* row, ChartTree* tree);
// The first target of the direction of the first node after the node that has such a link.
ChartElem* Row_NextWithLink(ChartRow* row, ChartElem* node, int direction);
bool Row_IsRightSpouse(ChartRow* row, ChartElem* node);

// ---- Walks ----

constexpr int kWalkRowsUp = 2;
constexpr int kWalkRowsDown = 3;
constexpr int kWalkNodesRight = 4;
constexpr int kWalkNodesLeft = 5;
using ChartWalkCallback = void (*)(ChartTree* tree, ChartRow* row, ChartElem* node, void* user);
void ChartTree_Walk(ChartTree* tree, ChartRow* row, ChartElem* node, ChartWalkCallback callback,
                    int mode, void* user);
void ChartTree_WalkGroups(ChartTree* tree, ChartRow* row, ChartElem* node,
                          ChartWalkCallback callback, int mode, void* user);

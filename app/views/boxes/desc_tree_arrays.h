// What a descendant tree keeps of its rows, and the operations the tree views share over them:
// the row arrays that grow four rows at a time, the duplicate counts that tell repeated boxes of
// one individual apart, the book index references of the spouse boxes, the rectangle of a row's
// first or last box, and the application of the user's stored box moves.
//
// A row holds its nodes in one array (node 0 first). A node's family, when it has one, is the
// range of nodes first..last (indexes into the same array) that hang below it; its span is the
// number of nodes that family covers. A stored move with a subtree offset carries the nodes
// within half the span on either side, then their families, generation by generation.
#pragma once

#include <cstdint>
#include <vector>

#include "app/store/bits.h"
#include "app/store/id_set.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

constexpr std::int16_t kDescTreeSpouseNode = 1;
constexpr std::uint16_t kDescTreeNodeHidden = 1u << 0;
constexpr std::uint16_t kDescTreeNodeMoved = 1u << 9;
// The row's layout flag that keeps its moves in the second box list (list kind 1, else 0).
constexpr std::uint16_t kDescTreeRowSecondList = 1u << 2;

struct DescTreeNode {
  std::uint32_t record = 0;
  std::int32_t left = 0, top = 0;
  std::int32_t width = 0, height = 0;
  std::uint32_t span = 0;
  std::int16_t kind = 0;
  std::uint16_t flags = 0;
  bool hasFamily = false;
  std::uint32_t familyFirst = 0, familyLast = 0;
};

struct DescTreeRow {
  std::vector<DescTreeNode> nodes;
  std::uint32_t start = 0;  // the node the row starts at
  std::uint16_t layoutFlags = 0;
  RECT bounds{0, 0, 0, 0};
};

struct DescTreeArrays {
  DescTreeRow* rows = nullptr;  // capacity + 1 rows; row 0 holds no row
  IdSet (*rowSets)[2] = nullptr;
  std::uint16_t count = 0;
  std::uint16_t capacity = 0;
  std::uint16_t current = 0;
  std::uint16_t rowBase = 0;  // added to a row's number in book references
  IdSet sets[2];
  Bits bits[3];
};

// Frees any arrays, then room for 5 rows (capacity 4, count 0) and fresh sets.
void DescTree_InitArrays(DescTreeArrays* tree);
// Removes the rows from the last to the first, then frees everything.
void DescTree_FreeArrays(DescTreeArrays* tree);
// When row reaches the capacity, the capacity grows by 4 (arrays of capacity + 1 rows).
void DescTree_GrowArrays(DescTreeArrays* tree, std::uint16_t row);

// Nodes 0..node showing the node's record.
std::uint32_t DescTree_CountDuplicates(const DescTreeRow& row, std::uint32_t node);
std::uint32_t DescTree_CountRecord(const DescTreeRow& row, std::uint32_t record);

// The index references of the arrays' rows: each row's distinct records of its visible spouse
// nodes, with the row's number plus the tree's row base, handed to the caller's sink. (The
// descendant tree's window reports the references of a book item's charts to the books itself,
// through the print layer's BookRefHooks.)
using DescTreeRefSink = void (*)(std::uint32_t record, std::uint32_t row_number, void* data);
void DescTree_CollectIndexRefs(const DescTreeArrays* tree, DescTreeRefSink sink, void* data);

// Request 0: the current row's starting node; 1: its last node. 1 with the node's rectangle in
// *out; 0 for any other request or without a current row.
int DescTree_SelectRow(const DescTreeArrays* tree, int request, RECT* out);

// Applies the stored box positions to the row: every node's moved mark follows whether the list
// has an entry for it, subtree offsets carry the node's neighbourhood and families, own offsets
// the node. `valid` checks the list against the tree (it may drop entries) and is given the
// view's copy; the row's bounds are recomputed. False when the list is missing or invalid.
using DescTreePositionsCheck = bool (*)(ViewState* view, const DescTreeRow& row, void* data);
// Whether a record's boxes are told apart by their duplicate number.
using DescTreeMarked = bool (*)(std::uint32_t record, void* data);
bool DescTree_ApplyBoxPositions(ViewState* view, DescTreeRow* row, DescTreePositionsCheck valid,
                                DescTreeMarked marked, void* data);

// Rows of the descendant tree and the node accessors the view draws and hit-tests by.
#include <utility>

#include "app/trees/descendant/desc_layout.h"
#include "app/trees/descendant/desc_view.h"

// Hands out and frees the numbered rows of a view, and answers questions about single boxes of a
// row from its packed node words. Adding gives the next row fresh limits and marks it in use;
// removing frees its arrays but leaves the row object in the deque for a later add. The readers go
// through one bounds check and then the box kind, because an individual box and a continuation box
// store different things in the same words. A node number out of range, or a box of the wrong
// kind, yields 0 or false.
std::uint16_t DescLayoutRow_Add(DescView* view) {
  ++view->row_count;
  // The view grows its row array four rows at a time.
  while (view->rows.size() <= view->row_count) {
    // The count is already raised, so the size must exceed it: the first add on an empty deque
    // makes elements 0 to 3, and the add that reaches row 4 makes 4 to 7.
    for (int i = 0; i < 4; ++i) view->rows.emplace_back();
  }
  DescLayoutRow& row = view->rows[view->row_count];
  // The element may have served a removed row, so leftover flags and state are wiped before the
  // defaults go in.
  row = DescLayoutRow{};
  row.maxGenerations = 99;
  row.generations = 99;
  row.nodeLimit = 1000000;
  row.compactFactor = 1.0f;
  row.number = view->row_count;
  row.view = view;
  row.state = kDescInUse;
  if (row.number == 1) {
    row.flags |= kDescMainRow;
    // The main chart continues nothing, so its continued-from box counts as placed.
    row.state |= kDescFromPlaced;
  }
  return row.number;
}

void DscTree_RemoveRow(DescView* view, std::uint16_t number) {
  if (number == 0 || number >= view->rows.size()) return;
  DescLayoutRow& row = view->rows[number];
  // Swapping with a temporary releases the memory, which clear() need not do.
  std::vector<DescNode>().swap(row.nodes);
  std::vector<DescBand>().swap(row.bands);
  row.nodeCapacity = 0;
  if (view->row_count > 0) --view->row_count;
  if (view->current_row == number && number != 1) {
    view->current_row = 1;
    view->selected_row = 1;
    view->selected_node = 0;
  }
  row.state &= static_cast<std::uint16_t>(~(kDescInUse | kDescFinal));
  row.flags &= static_cast<std::uint16_t>(~kDescValid);
  if (number == 1) row.state |= kDescFromPlaced;
}

namespace {

const DescNode* NodeAt(const DescLayoutRow& row, std::uint32_t node) {
  // Element 0 is a placeholder, so a link of 0 can be passed in and means no node.
  if (node == 0 || node >= row.nodes.size()) return nullptr;
  return &row.nodes[node];
}

bool IsCont(const DescNode* n) { return n != nullptr && n->kind == 0; }
bool IsIndividual(const DescNode* n) { return n != nullptr && n->kind == 1; }

}  // namespace

std::uint32_t DscTree_GetParentNode(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  if (IsIndividual(n)) return n->word2;
  return DscTree_GetParentNodeRaw(row, node);
}

// Individuals answer as for the parent; for a continuation box kDescContHangs decides which of the
// two readers returns word1, and the other returns 0.
std::uint32_t DscTree_GetAnchorNode(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  if (IsIndividual(n)) return n->word2;
  return DscTree_GetAnchorNodeRaw(row, node);
}

bool DscTree_IsNaturalChild(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  if (IsIndividual(n)) return (n->naturalFlags & 1u) != 0;
  return IsCont(n);
}

// The link names the first child's own node, not the leftmost box of its unit: with two spouses in
// slots 5 and 7, it is 6.
std::uint32_t DscTree_GetFirstChild(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  return IsIndividual(n) ? n->word3 : 0;
}

std::uint32_t DscTree_GetLastChild(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  return IsIndividual(n) ? n->word4 : 0;
}

std::uint32_t DscTree_GetNodeIndividual(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  return IsIndividual(n) ? n->word1 : 0;
}

std::int32_t DscTree_GetNodeBox(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  if (n == nullptr) return 0;
  if (IsCont(n)) return static_cast<std::int32_t>(row.continuationHeight);
  // With both flags set, boxes of one generation may lie in different bands, so the node's own
  // band gives the height.
  const bool own_band = (row.flags & kDescOneColumn) != 0 && (row.flags & kDescVariable) != 0;
  const std::uint16_t band = own_band ? n->band : n->generation;
  if (band >= row.bands.size()) return 0;
  return row.bands[band].height;
}

std::uint32_t DscTree_GetParentNodeRaw(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  if (!IsCont(n) || (n->word4 & kDescContHangs) != 0) return 0;
  return n->word1;
}

std::uint32_t DscTree_GetAnchorNodeRaw(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  if (!IsCont(n) || (n->word4 & kDescContHangs) == 0) return 0;
  return n->word1;
}

// The target is the low half of word3 and the message the high half: 0x00070003 holds target 3 and
// message 7.
std::uint16_t DscTree_GetContTarget(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  return IsCont(n) ? static_cast<std::uint16_t>(n->word3 & 0xFFFFu) : 0;
}

std::uint16_t DscTree_GetContMessage(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  return IsCont(n) ? static_cast<std::uint16_t>(n->word3 >> 16) : 0;
}

std::uint16_t DscTree_GetContNumber(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  return IsCont(n) ? static_cast<std::uint16_t>(n->word2 & 0xFFFFu) : 0;
}

std::uint16_t DscTree_GetContNumber2(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  return IsCont(n) ? static_cast<std::uint16_t>(n->word2 >> 16) : 0;
}

bool DscTree_IsContFrom(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  return IsCont(n) && (n->word4 & kDescContFrom) != 0;
}

bool DscTree_IsContOn(const DescLayoutRow& row, std::uint32_t node) {
  const DescNode* n = NodeAt(row, node);
  return IsCont(n) && (n->word4 & kDescContOn) != 0;
}

std::uint32_t DscTree_GetContHeight(const DescLayoutRow& row) { return row.continuationHeight; }

/*
 * Turns the coordinates and sizes stored in a row's nodes into rectangles and answers point and
 * person lookups on them. The point test goes through the rectangle function, so both agree on how
 * far a box reaches.
 */
#include "app/trees/descendant/desc_hit.h"

#include <algorithm>

namespace {

bool in_range(const DescLayoutRow& row, std::uint32_t node) {
  return node != 0 && node < row.nodes.size() && node <= row.nodeCount;
}

}  // namespace

RECT DescHit_NodeRect(const DescLayoutRow& row, std::uint32_t node) {
  if (!in_range(row, node)) return RECT{0, 0, 0, 0};
  // The build leaves every node's final place in x and y, stacked boxes included.
  const DescNode& n = row.nodes[node];
  const std::int32_t height =
      n.kind == 0 && n.height == 0 ? static_cast<std::int32_t>(row.continuationHeight) : n.height;
  return RECT{n.x, n.y, n.x + n.width, n.y + height};
}

std::uint32_t DescHit_Test(const DescLayoutRow& row, std::int32_t x, std::int32_t y) {
  const auto count = static_cast<std::uint32_t>(row.nodes.size());
  // Bounded by the last array index; an empty array gives 0, so the loop body never runs, and slot
  // 0, the sentinel, is not tested.
  for (std::uint32_t node = std::min(row.nodeCount, count - (count > 0 ? 1 : 0)); node >= 1;
       --node) {
    const RECT r = DescHit_NodeRect(row, node);
    if (r.right > r.left && x >= r.left && x < r.right && y >= r.top && y < r.bottom) return node;
  }
  return 0;
}

std::uint32_t DescHit_NodeOf(const DescLayoutRow& row, std::uint32_t individual) {
  if (individual == 0) return 0;
  for (std::uint32_t node = 1; in_range(row, node); ++node) {
    if (row.nodes[node].kind == 1 && DscTree_GetNodeIndividual(row, node) == individual) {
      return node;
    }
  }
  return 0;
}

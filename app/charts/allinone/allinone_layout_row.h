// Measuring and stacking one row of the all-in-one layout, shared by the placement (which takes
// each node's place on the same walk) and the last measuring after compaction.
#pragma once

#include <algorithm>
#include <cstdint>

#include "app/charts/allinone/allinone_layout.h"

// One walk along the row: a large file's rows hold hundreds of lines' nodes each, scattered in
// memory, and every walk reads all of them again. The row's height (its tallest box) is known
// only once the walk has passed every box, so the nodes take a guess as they are passed (none
// for a row without boxes, else the last height found for a row with boxes; nearly every row of
// boxes is as tall as the others) and are walked again only when it was wrong.
template <typename Each>
void AllInOneLayout::MeasureRow(ChartTree* tree, ChartRow* row, std::int32_t* y,
                                std::int32_t* guess, Each each) {
  if (row->above != nullptr) *y += row->above->height + row->above->gap;
  row->y = *y;
  const std::int32_t assumed = row->boxes == 0 ? 0 : *guess;
  std::int32_t height = 0;
  std::int32_t generation = 0;
  bool boxed = false;
  for (ChartElem* n = row->first; n != nullptr; n = n->next) {
    // Each node is read only once the one before it is: the nodes below this row's, which make
    // most of the next row (a line's next connector), are asked for meanwhile, so that the next
    // row's walk finds them at hand.
    if (const ChartElem* below = n->FirstDown()) {
      __builtin_prefetch(below);
      __builtin_prefetch(reinterpret_cast<const char*>(below) + 64);
    }
    // Every box takes its measured size, a connector none.
    if (n->kind == kNodeBox && n->individual != 0) {
      const SIZE size = MeasureBox(*n);
      n->width = size.cx;
      height = std::max(height, std::int32_t(size.cy));
      if (!boxed) {
        generation = n->generation;
        boxed = true;
      }
    } else {
      n->width = 0;
    }
    n->height = assumed;
    n->y = *y;
    each(n);
  }
  if (height != assumed) {
    for (ChartElem* n = row->first; n != nullptr; n = n->next) n->height = height;
  }
  if (row->boxes != 0) *guess = height;
  row->height = height;
  row->tallest = row->count;
  // Colour-coded boxes take one colour a generation, the top generation the first.
  row->colorIndex = tree->highestGeneration - generation + 1;
}

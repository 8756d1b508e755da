// The small geometry the layout's passes and its drawing share.
#pragma once

#include <algorithm>
#include <cstdint>

#include "app/charts/graph/chart_graph.h"

inline std::int32_t Aio_Right(const ChartElem* n) { return n->x + n->width; }
inline std::int32_t Aio_Bottom(const ChartElem* n) { return n->y + n->height; }
inline std::int32_t Aio_CentreX(const ChartElem* n) { return n->x + n->width / 2; }
// The right end a node claims: its right edge plus the gap, or its last child's centre plus the
// gap when that lies further right.
inline std::int32_t Aio_Extent(const ChartElem* n, std::int32_t gap) {
  std::int32_t e = Aio_Right(n) + gap;
  if (n->DownCount() > 0) {
    const ChartElem* child = n->DownAt(n->DownCount() - 1);
    e = std::max(e, Aio_CentreX(child) + gap);
  }
  return e;
}

// Connector lines between chart boxes, anchored on box sides, and brackets (doubled connectors).
#pragma once

#include <cstdint>

#include "app/views/boxes/box_format.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/draw/titled_border.h"

// One end of a connector.
struct ConnectorAnchor {
  const BoxFormat* box;   // only its width and height are read; null for a free point
  std::int32_t x, y;      // the box's top-left corner, or the point itself
  std::int32_t horzSide;  // -1 left side, 1 right side, 0 neither
  std::int32_t vertSide;  // -1 top, 1 bottom, 0 neither
  // Position along the side: a numerator from -den (one end) to +den (the other); 0 the middle.
  std::int32_t xNum, xDen;
  std::int32_t yNum, yDen;
};

// The point where a connector meets the anchor; false when the anchor names both a left or right
// side and a top or bottom side (it has no point then).
bool Chart_ConnectorPoint(const ConnectorAnchor* anchor, POINT* out);
// A polyline through the anchors' points; an anchor without a point is left out.
void Chart_DrawConnector(DrawCtx* ctx, const LinePen* pen, const ConnectorAnchor* anchors,
                         int count);
// Two lines gap + pen width apart (gap alone for a pen of no width) between two anchors.
void Chart_DrawBracket(DrawCtx* ctx, const LinePen* pen, std::int32_t gap,
                       const ConnectorAnchor anchors[2]);
// The two polylines of a bracket (four points each; a straight bracket repeats its ends).
void Chart_BracketLines(std::int32_t gap_and_width, const ConnectorAnchor anchors[2],
                        POINT first[4], POINT second[4]);

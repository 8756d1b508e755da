/*
 * Turns box anchors into points and draws single or doubled polylines through them. Both drawing
 * paths resolve each anchor with Chart_ConnectorPoint, then select the pen through the shared
 * cache just before drawing. A bracket is computed as two four-point lines, offset to either side
 * of the path between its anchors, before anything reaches the device.
 */
#include "app/views/draw/connectors.h"

#include <cstdlib>
#include <vector>

namespace {

// y + (num + den) * length / (2 den): num -den the start, +den the end, 0 the middle.
std::int32_t along(std::int32_t start, std::int32_t num, std::int32_t den, std::int32_t length) {
  // A zero den also takes the middle, which keeps the division below defined. For start 100,
  // length 40, num 1 and den 2 the result is 100 + 3 * 40 / 4 = 130.
  if (num == 0 || den == 0) return start + length / 2;
  return static_cast<std::int32_t>(start +
                                   (std::int64_t{num} + den) * length / (2 * std::int64_t{den}));
}

void select_pen(DrawCtx* ctx, const LinePen* pen) {
  // A context without colour draws in black (0), whatever the pen's colour.
  Draw_SelectPen(ctx->dc, pen->style, pen->width, ctx->color != 0 ? pen->color : 0);
}

void four(POINT out[4], POINT a, POINT b, POINT c, POINT d) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
}

}  // namespace

bool Chart_ConnectorPoint(const ConnectorAnchor* a, POINT* out) {
  *out = {a->x, a->y};
  if (a->box == nullptr) return true;
  const std::int32_t w = a->box->width, h = a->box->height;
  if (a->horzSide != 0) {
    // out already holds the box corner here, so a caller must test the result before using the
    // point.
    if (a->vertSide != 0) return false;
    out->y = along(a->y, a->yNum, a->yDen, h);
    out->x = a->horzSide < 0 ? a->x : a->x + w - 1;
    return true;
  }
  if (a->vertSide != 0) {
    out->x = along(a->x, a->xNum, a->xDen, w);
    out->y = a->vertSide < 0 ? a->y : a->y + h - 1;
  }
  return true;
}

void Chart_DrawConnector(DrawCtx* ctx, const LinePen* pen, const ConnectorAnchor* anchors,
                         int count) {
  std::vector<POINT> points;
  points.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    POINT p{};
    if (Chart_ConnectorPoint(&anchors[i], &p)) points.push_back(p);
  }
  // One point makes no line, so the pen cache is left untouched.
  if (points.size() < 2) return;
  select_pen(ctx, pen);
  G32_Polyline(ctx->dc, points.data(), static_cast<int>(points.size()));
}

void Chart_BracketLines(std::int32_t a, const ConnectorAnchor anchors[2], POINT first[4],
                        POINT second[4]) {
  POINT p1{}, p2{};
  Chart_ConnectorPoint(&anchors[0], &p1);
  Chart_ConnectorPoint(&anchors[1], &p2);
  const std::int32_t e = a / 2;
  if (p1.x == p2.x) {
    four(first, {p1.x + e, p1.y}, {p1.x + e, p1.y}, {p1.x + e, p2.y}, {p1.x + e, p2.y});
    // Subtracting the whole of a keeps an odd distance exact: a = 5 gives offsets +2 and -3.
    const std::int32_t x2 = p1.x + e - a;
    four(second, {x2, p1.y}, {x2, p1.y}, {x2, p2.y}, {x2, p2.y});
    return;
  }
  if (p1.y == p2.y) {
    four(first, {p1.x, p1.y + e}, {p1.x, p1.y + e}, {p2.x, p1.y + e}, {p2.x, p1.y + e});
    const std::int32_t y2 = p1.y + e - a;
    four(second, {p1.x, y2}, {p1.x, y2}, {p2.x, y2}, {p2.x, y2});
    return;
  }
  if (anchors[0].horzSide > 0 && anchors[1].horzSide < 0) {
    const std::int32_t d = std::abs(p2.x - p1.x);
    const bool down = p1.y <= p2.y;
    // The upper line turns later on the way down and earlier on the way up, so the two never
    // cross. From (0,0) to (100,60) with a = 10 they turn at x = 55 and x = 45.
    const std::int32_t mid = p1.x + (down ? d + a : d - a) / 2;
    const std::int32_t mid2 = down ? mid - a : mid + a;
    four(first, {p1.x, p1.y - e}, {mid, p1.y - e}, {mid, p2.y - e}, {p2.x, p2.y - e});
    four(second, {p1.x, p1.y + e}, {mid2, p1.y + e}, {mid2, p2.y + e}, {p2.x, p2.y + e});
    return;
  }
  if (anchors[0].vertSide > 0 && anchors[1].vertSide < 0) {
    const std::int32_t d = std::abs(p2.y - p1.y);
    const bool right = p1.x <= p2.x;
    const std::int32_t mid = p1.y + (right ? d + a : d - a) / 2;
    const std::int32_t mid2 = right ? mid - a : mid + a;
    four(first, {p1.x - e, p1.y}, {p1.x - e, mid}, {p2.x - e, mid}, {p2.x - e, p2.y});
    four(second, {p1.x + e, p1.y}, {p1.x + e, mid2}, {p2.x + e, mid2}, {p2.x + e, p2.y});
    return;
  }
  // An L: along from the first anchor, then down or up to the second.
  const std::int32_t sign = anchors[0].horzSide > 0 ? 1 : -1;
  // For a right-side start at (0,0), p2 (100,60) and a = 10, the first line turns at (105,-5) and
  // the second at (95,5).
  const std::int32_t x1 = p2.x + sign * e;
  const std::int32_t y1 = p1.y - e;
  four(first, {p1.x, y1}, {p1.x, y1}, {x1, y1}, {x1, p2.y});
  const std::int32_t x2 = x1 - sign * a;
  const std::int32_t y2 = y1 + a;
  four(second, {p1.x, y2}, {p1.x, y2}, {x2, y2}, {x2, p2.y});
}

void Chart_DrawBracket(DrawCtx* ctx, const LinePen* pen, std::int32_t gap,
                       const ConnectorAnchor anchors[2]) {
  POINT p{};
  if (!Chart_ConnectorPoint(&anchors[0], &p) || !Chart_ConnectorPoint(&anchors[1], &p)) return;
  // The distance runs between line centres, so adding the pen width leaves gap clear between the
  // strokes.
  const std::int32_t a = pen->width > 0 ? gap + pen->width : gap;
  POINT first[4], second[4];
  Chart_BracketLines(a, anchors, first, second);
  select_pen(ctx, pen);
  G32_Polyline(ctx->dc, first, 4);
  G32_Polyline(ctx->dc, second, 4);
}

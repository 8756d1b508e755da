// The rectangle tests the tree views paint and hit-test with, and the picture brightness of an
// object placed on a chart. Every rectangle here is inclusive: a point on the right or bottom
// edge is inside, and rectangles that only touch intersect. A placed box is a format's width and
// height with its top-left corner at a point.
#pragma once

#include <cstdint>

#include "app/views/boxes/box_format.h"
#include "platform/win/types.h"

// a.right >= b.left, a.left <= b.right, a.bottom >= b.top and a.top <= b.bottom.
bool Rect_Intersects(const RECT& a, const RECT& b);
// The same test under the name the trees' overlap checks use.
bool Rect_Overlaps(const RECT& a, const RECT& b);
bool Rect_PointInside(POINT point, const RECT& rect);
// The box of `format` placed at `at`.
RECT Rect_PlacedBox(const BoxFormat& format, POINT at);
bool Rect_BoxIntersects(const RECT& rect, const BoxFormat& format, POINT at);
bool Rect_BoxInside(POINT point, const BoxFormat& format, POINT origin);
// The union of the two placed boxes intersects the rectangle.
bool Rect_BoxPairIntersects(const RECT& rect, const BoxFormat& format1, POINT at1,
                            const BoxFormat& format2, POINT at2);

// The fade brightness a placed picture is drawn with for its contrast setting (its intensity,
// 0..100): 200 less twice (contrast * 9 / 10 + 10), from 0 (100, unfaded) up to 180 (0, the
// palest); a negative setting counts as 0.
std::int32_t PlacedObj_PictureBrightness(std::int16_t contrast);

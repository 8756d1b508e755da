#include "app/views/boxes/placed_rect.h"

#include <algorithm>

namespace {

// A fade's brightness runs from 0 (unfaded) up to 180 (the palest a setting gives).
constexpr std::int32_t kPalestBrightness = 180;

}  // namespace

bool Rect_Intersects(const RECT& a, const RECT& b) {
  return a.right >= b.left && a.left <= b.right && a.bottom >= b.top && a.top <= b.bottom;
}

bool Rect_Overlaps(const RECT& a, const RECT& b) { return Rect_Intersects(a, b); }

bool Rect_PointInside(POINT point, const RECT& rect) {
  return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top &&
         point.y <= rect.bottom;
}

RECT Rect_PlacedBox(const BoxFormat& format, POINT at) {
  return {at.x, at.y, at.x + format.width, at.y + format.height};
}

bool Rect_BoxIntersects(const RECT& rect, const BoxFormat& format, POINT at) {
  return Rect_Intersects(rect, Rect_PlacedBox(format, at));
}

bool Rect_BoxInside(POINT point, const BoxFormat& format, POINT origin) {
  return Rect_PointInside(point, Rect_PlacedBox(format, origin));
}

bool Rect_BoxPairIntersects(const RECT& rect, const BoxFormat& format1, POINT at1,
                            const BoxFormat& format2, POINT at2) {
  const RECT a = Rect_PlacedBox(format1, at1);
  const RECT b = Rect_PlacedBox(format2, at2);
  const RECT both{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom)};
  return Rect_Intersects(rect, both);
}

std::int32_t PlacedObj_PictureBrightness(std::int16_t contrast) {
  // The setting is signed: read as unsigned, a negative contrast would give a brightness in the
  // tens of thousands.
  const std::int32_t c = std::clamp<std::int32_t>(contrast, -100, 100);
  const std::int32_t brightness = 200 - 2 * (c * 9 / 10 + 10);
  return std::clamp(brightness, 0, kPalestBrightness);
}

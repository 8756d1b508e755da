// The inclusive rectangle tests (edges count, touching rectangles intersect) and the brightness a
// placed picture gets from its signed contrast.
#include "app/views/boxes/placed_rect.h"

#include <gtest/gtest.h>

namespace {

BoxFormat box(std::int32_t width, std::int32_t height) {
  BoxFormat f{};
  f.width = width;
  f.height = height;
  return f;
}

TEST(PlacedRect, RectanglesIntersectEdgesIncluded) {
  const RECT a{100, 100, 200, 200};
  const struct {
    RECT b;
    bool meets;
  } cases[] = {
      {{200, 200, 300, 300}, true},  // corner to corner
      {{201, 100, 300, 200}, false}, {{0, 0, 99, 300}, false},     {{150, 0, 160, 100}, true},
      {{150, 201, 160, 300}, false}, {{120, 120, 130, 130}, true}, {{0, 0, 400, 400}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.b.left << "," << c.b.top << "," << c.b.right << "," << c.b.bottom);
    EXPECT_EQ(Rect_Intersects(a, c.b), c.meets);
    EXPECT_EQ(Rect_Intersects(c.b, a), c.meets);
    EXPECT_EQ(Rect_Overlaps(a, c.b), c.meets);
  }
}

TEST(PlacedRect, PointsAndPlacedBoxes) {
  const BoxFormat f = box(2400, 1200);
  const POINT origin{600, 300};
  const struct {
    POINT p;
    bool inside;
  } points[] = {{{600, 300}, true},    {{3000, 1500}, true}, {{3001, 1500}, false},
                {{3000, 1501}, false}, {{599, 900}, false},  {{1800, 900}, true}};
  for (const auto& c : points) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(Rect_BoxInside(c.p, f, origin), c.inside);
    EXPECT_EQ(Rect_PointInside(c.p, RECT{600, 300, 3000, 1500}), c.inside);
  }
  EXPECT_TRUE(Rect_BoxIntersects(RECT{3000, 1500, 4000, 2000}, f, origin));
  EXPECT_FALSE(Rect_BoxIntersects(RECT{3001, 0, 4000, 2000}, f, origin));
  // Two boxes far apart: their union reaches a rectangle lying between them.
  const RECT between{4000, 600, 4100, 700};
  EXPECT_FALSE(Rect_BoxIntersects(between, f, origin));
  EXPECT_FALSE(Rect_BoxIntersects(between, f, POINT{9000, 300}));
  EXPECT_TRUE(Rect_BoxPairIntersects(between, f, origin, f, POINT{9000, 300}));
  EXPECT_FALSE(
      Rect_BoxPairIntersects(RECT{4000, 5000, 4100, 5100}, f, origin, f, POINT{9000, 300}));
}

TEST(PlacedRect, PictureBrightnessTakesTheContrastSigned) {
  const struct {
    std::int16_t contrast;
    std::int32_t brightness;
  } cases[] = {
      {100, 0}, {60, 72},  {50, 90},    {45, 100}, {40, 108},
      {0, 180}, {-1, 180}, {-100, 180},                // a negative setting is the palest
      {32767, 0},                                      // settings out of range count as their limit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlacedObj_PictureBrightness(c.contrast), c.brightness) << c.contrast;
  }
}

}  // namespace

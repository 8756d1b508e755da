// Objects placed on a tree: the topmost under a point is found (edges included), selected, moved
// with its move stored, and cleared; a picture's box follows its scale.
#include "app/views/boxes/placed_objects.h"

#include <gtest/gtest.h>

#include "app/views/tests/support/box_grid_frame_fixture.h"

namespace {

using PlacedObjectsTest = BoxGridFrameTest;

TEST_F(PlacedObjectsTest, TheTopmostObjectIsFoundSelectedAndMoved) {
  HWND view = Show(kTree, 100, true);
  ViewState* v = View_GetState(view);
  // Two 1000-unit objects overlapping in 1500..2000 x 1200..2000.
  ASSERT_TRUE(BoxPos_SetOffset(v, v->styleSet, -1, 1000, 1000, 11, 100));
  ASSERT_TRUE(BoxPos_SetOffset(v, v->styleSet, -1, 1500, 1200, 22, 100));
  ASSERT_EQ(BoxPos_ReadHeader(v->placedItems).count, 2u);
  PlacedObj_SetSize(v, 0, 1000, 1000);
  PlacedObj_SetSize(v, 1, 1000, 1000);

  const struct {
    POINT p;
    std::uint32_t found;
  } cases[] = {
      {{1000, 1000}, 11}, {{1200, 1900}, 11}, {{1600, 1300}, 22},  // the later one on top
      {{2000, 2000}, 22}, {{2500, 2200}, 22},                      // edges count
      {{2501, 2200}, 0},  {{1000, 999}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChartBox_Locate(v, c.p, false), c.found) << c.p.x << "," << c.p.y;
  }
  EXPECT_FALSE(View_HasCurrentBox(v)) << "looking selects nothing";
  RECT r{};
  EXPECT_EQ(ChartBox_CurrentRect(v, &r), 0);

  EXPECT_EQ(ChartBox_Locate(v, POINT{1800, 1500}, true), 22u);
  ASSERT_EQ(ChartBox_CurrentRect(v, &r), 1);
  EXPECT_EQ(r.left, 1500);
  EXPECT_EQ(r.bottom, 2200);

  // A move is stored for the object's item and the current rectangle follows it.
  ASSERT_TRUE(ChartBox_MoveCurrent(v, POINT{300, -200}));
  ASSERT_EQ(ChartBox_CurrentRect(v, &r), 1);
  EXPECT_EQ(r.left, 1800);
  EXPECT_EQ(r.top, 1000);
  const BoxPosEntry& moved = BoxPos_Entries(v->placedItems)[1];
  EXPECT_EQ(moved.key, 22u);
  EXPECT_EQ(moved.dx1, 1800);
  EXPECT_EQ(moved.dy1, 1000);
  EXPECT_EQ(BoxPos_Entries(v->placedItems)[0].dx1, 1000) << "the other object stays";

  EXPECT_EQ(View_ClearCurrentBox(v), 1);
  EXPECT_EQ(View_ClearCurrentBox(v), 0);
  EXPECT_FALSE(ChartBox_MoveCurrent(v, POINT{10, 10})) << "nothing current, nothing moved";
}

TEST_F(PlacedObjectsTest, APictureBoxFollowsItsScale) {
  const SIZE natural{4800, 3600};
  const struct {
    std::uint16_t scale;
    SIZE box;
  } cases[] = {{100, {4800, 3600}}, {50, {2400, 1800}}, {200, {9600, 7200}}, {33, {1584, 1188}}};
  for (const auto& c : cases) {
    const SIZE s = PlacedObj_PictureBox(natural, c.scale);
    EXPECT_EQ(s.cx, c.box.cx) << c.scale;
    EXPECT_EQ(s.cy, c.box.cy) << c.scale;
  }
}

}  // namespace

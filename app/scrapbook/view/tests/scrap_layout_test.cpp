// The scrapbook's arithmetic as tables: the cell grid of a client area (the window grown for one
// cell, the page capped at the 64 cell windows), the page of a position, each navigation key's
// target, and the printed page's slots (the custom grid against the built-in layout of the same
// shape, stored slots that are not sound falling back to layout 0).
#include "app/scrapbook/view/scrap_layout.h"

#include <gtest/gtest.h>

#include "platform/win/input.h"

namespace {

constexpr int kCellW = 142, kCellH = 147;

struct GridCase {
  int width, height;
  int columns, rows, first_x, first_y;
  bool grown;
  int grown_width, grown_height;
};

TEST(ScrapGridTest, ClientAreasGiveTheirGrid) {
  const GridCase cases[] = {
      // 800 x 600: W = 636 -> 4 columns, gap (636 - 568) / 3 = 22; H = 550 -> 3 rows.
      {800, 600, 4, 3, 75, 25 + (550 - 441 + 10) / 4, false, 800, 600},
      // Exactly one cell across and down: one column centred, one row centred.
      {142 + 164, 147 + 50, 1, 1, 75, 25, false, 306, 197},
      // Narrower than one cell plus 164: widened; lower than one cell plus 50: one cell + 30.
      {200, 100, 1, 1, 75, 25, true, 306, 177},
      // A client area smaller than the margins themselves.
      {10, 10, 1, 1, 75, 25, true, 306, 177},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const ScrapGrid g = ScrapGrid_Compute(c.width, c.height, kCellW, kCellH);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.first_x, c.first_x);
    EXPECT_EQ(g.first_y, c.first_y);
    EXPECT_EQ(g.grown, c.grown);
    EXPECT_EQ(g.width, c.grown_width);
    EXPECT_EQ(g.height, c.grown_height);
  }
  const ScrapGrid g = ScrapGrid_Compute(800, 600, kCellW, kCellH);
  EXPECT_EQ(g.hgap, 22);
  EXPECT_EQ(g.CellX(5, kCellW), 75 + 1 * (kCellW + 22));
  EXPECT_EQ(g.CellY(5, kCellH), g.first_y + (kCellH + g.vgap));
}

TEST(ScrapGridTest, AHugeWindowStillGetsAtMostSixtyFourCellsInFullRows) {
  // Small cells on a large screen would ask for 40 x 30 cells.
  const ScrapGrid wide = ScrapGrid_Compute(4000, 3000, 80, 90);
  EXPECT_LE(wide.Cells(), kScrapMaxCells);
  EXPECT_EQ(wide.Cells(), wide.columns * wide.rows);
  EXPECT_EQ(wide.rows, kScrapMaxCells / wide.columns);
  // More than 64 columns: one row of 64.
  const ScrapGrid strip = ScrapGrid_Compute(100000, 200, 10, 100);
  EXPECT_EQ(strip.columns, kScrapMaxCells);
  EXPECT_EQ(strip.rows, 1);
}

TEST(ScrapPageTest, PositionsFallOnTheirPage) {
  const struct {
    std::uint32_t p, cells, start;
  } cases[] = {{10, 12, 10}, {21, 12, 10}, {22, 12, 22}, {40, 12, 34}, {5, 12, 10}, {15, 1, 15}};
  for (const auto& c : cases) EXPECT_EQ(Scrap_PageStart(c.p, c.cells), c.start) << c.p;
}

TEST(ScrapKeysTest, EachKeyGoesWhereThePageAllows) {
  // A grid of 4 x 3 = 12 cells; 30 items (count 39).
  const ScrapKeyState second_page{22, 0, 39, 12, 4, 3};
  const ScrapKeyState first_page{10, 5, 39, 12, 4, 3};
  const ScrapKeyState empty{10, 0, 0, 12, 4, 3};
  const ScrapKeyState full_page{10, 3, 21, 12, 4, 3};  // count 21: the page exactly full
  const struct {
    const char* what;
    unsigned key;
    bool shift, control;
    ScrapKeyState s;
    std::uint32_t target;
  } cases[] = {
      {"tab", VK_TAB, false, false, first_page, 16},
      {"tab at the end", VK_TAB, false, false, {10, 0, 9, 12, 4, 3}, 0},
      {"shift tab", VK_TAB, true, false, first_page, 14},
      {"shift tab at 10", VK_TAB, true, false, {10, 0, 39, 12, 4, 3}, 0},
      {"page up", VK_PRIOR, false, false, second_page, 10},
      {"page up on the first page", VK_PRIOR, false, false, first_page, 0},
      {"page down", VK_NEXT, false, false, first_page, 27},
      {"page down onto the empty page", VK_NEXT, false, false, full_page, 25},
      {"page down of an empty scrapbook", VK_NEXT, false, false, empty, 0},
      {"home", VK_HOME, false, false, second_page, 22},
      {"ctrl home", VK_HOME, false, true, second_page, 10},
      {"end of a full page", VK_END, false, false, first_page, 21},
      {"end of the last page", VK_END, false, false, {34, 0, 39, 12, 4, 3}, 39},
      {"ctrl end", VK_END, false, true, first_page, 39},
      {"ctrl end of an empty scrapbook", VK_END, false, true, empty, 10},
      {"left", VK_LEFT, false, false, first_page, 14},
      {"left from the first column", VK_LEFT, false, false, {22, 4, 39, 12, 4, 3}, 17},
      {"left in the first column of the first page",
       VK_LEFT,
       false,
       false,
       {10, 4, 39, 12, 4, 3},
       0},
      {"up", VK_UP, false, false, first_page, 11},
      {"up in the first row", VK_UP, false, false, {10, 2, 39, 12, 4, 3}, 0},
      {"right", VK_RIGHT, false, false, first_page, 16},
      {"right from the last column", VK_RIGHT, false, false, {10, 7, 39, 12, 4, 3}, 26},
      {"right past count + 1", VK_RIGHT, false, false, {10, 3, 12, 12, 4, 3}, 0},
      {"down", VK_DOWN, false, false, first_page, 19},
      {"down from the last row", VK_DOWN, false, false, {10, 9, 39, 12, 4, 3}, 0},
      {"down past count + 1", VK_DOWN, false, false, {10, 1, 12, 12, 4, 3}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scrap_KeyTarget(c.key, c.shift, c.control, c.s), c.target) << c.what;
  }
}

bool same(const std::vector<ScrapSlot>& a, const std::vector<ScrapSlot>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].left != b[k].left || a[k].top != b[k].top || a[k].right != b[k].right ||
        a[k].bottom != b[k].bottom)
      return false;
  }
  return true;
}

TEST(ScrapSlotsTest, CustomGridsMatchTheBuiltInLayoutsOfTheirShape) {
  // 3 x 2 is layout 0 exactly (the second row's top 5166.67 truncated) and 3 x 3 layout 4.
  EXPECT_TRUE(same(Scrap_CustomSlots(3, 2), Scrap_BuiltInSlots(0)));
  EXPECT_TRUE(same(Scrap_CustomSlots(3, 3), Scrap_BuiltInSlots(4)));
  const std::vector<ScrapSlot> one = Scrap_CustomSlots(1, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].left, 500);
  EXPECT_EQ(one[0].top, 500);
  EXPECT_EQ(one[0].right, 9500);
  EXPECT_EQ(one[0].bottom, 9500);
  const std::vector<ScrapSlot> most = Scrap_CustomSlots(50, 50);
  EXPECT_EQ(most.size(), 2500u);
  EXPECT_LE(most.back().right, 10000);
  EXPECT_LE(most.back().bottom, 10000);
  // Out-of-range grids are brought into 1-50.
  EXPECT_EQ(Scrap_CustomSlots(0, 99).size(), 50u);
  const int counts[] = {6, 4, 3, 6, 9};
  for (int k = 0; k < kScrapBuiltInLayouts; ++k)
    EXPECT_EQ(Scrap_BuiltInSlots(k).size(), static_cast<std::size_t>(counts[k]));
}

TEST(ScrapSlotsTest, StoredSlotsThatAreNotSoundGiveLayoutZero) {
  const std::vector<ScrapSlot> four = Scrap_BuiltInSlots(1);
  const std::vector<ScrapSlot> layout0 = Scrap_BuiltInSlots(0);
  EXPECT_TRUE(same(Scrap_CheckedSlots(4, four), four));
  EXPECT_TRUE(same(Scrap_CheckedSlots(2, four), {four[0], four[1]}));
  for (std::int64_t count : {0LL, -1LL, 5LL, 2501LL, 70000LL})
    EXPECT_TRUE(same(Scrap_CheckedSlots(count, four), layout0)) << count;
  // Rectangles outside the page or turned inside out are not slots.
  std::vector<ScrapSlot> bad = four;
  bad[2] = {104, 1, 0, 0};
  EXPECT_TRUE(same(Scrap_CheckedSlots(4, bad), layout0));
  bad[2] = {100, 100, 12000, 200};
  EXPECT_TRUE(same(Scrap_CheckedSlots(4, bad), layout0));
}

}  // namespace

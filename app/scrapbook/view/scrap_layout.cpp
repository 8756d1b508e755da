/*
 * Works out where things go from plain numbers, with no window or file involved. For the screen,
 * ScrapGrid_Compute turns a client area and cell size into a grid, whose CellX and CellY then
 * place each cell; the key arithmetic relies on that same full rectangle of columns and rows. For
 * print, slots come from a constant table or from an even division of the page, and stored slots
 * are accepted whole or replaced by the table's first row. The functions keep no state between
 * calls.
 */
#include "app/scrapbook/view/scrap_layout.h"

#include <algorithm>

#include "platform/win/input.h"

namespace {

constexpr int kCellGapX = 15;
constexpr int kCellGapY = 5;
// Of the 164 pixels kept free across, 75 lie to the left and 89 to the right; the 50 down split
// into 25 and 25.
constexpr int kLeftMargin = 75;
constexpr int kTopMargin = 25;

// Layout 0 is the table's first row; every table row is a count and nine slots.
struct SlotTable {
  // Only the first count slots are meaningful; the rest of the nine are zero and have no inside.
  int count;
  ScrapSlot slots[9];
};
// Each slot is left, top, right, bottom. All but the third layout are even grids; there the single
// lower slot is centred, 2750 to 7250, as wide as the two above it.
constexpr SlotTable kBuiltIn[kScrapBuiltInLayouts] = {
    {6,
     {{250, 333, 3250, 4833},
      {3500, 333, 6500, 4833},
      {6750, 333, 9750, 4833},
      {250, 5166, 3250, 9666},
      {3500, 5166, 6500, 9666},
      {6750, 5166, 9750, 9666}}},
    {4,
     {{333, 333, 4833, 4833},
      {5166, 333, 9666, 4833},
      {333, 5166, 4833, 9666},
      {5166, 5166, 9666, 9666}}},
    {3, {{333, 333, 4833, 4833}, {5166, 333, 9666, 4833}, {2750, 5166, 7250, 9666}}},
    {6,
     {{333, 250, 4833, 3250},
      {5166, 250, 9666, 3250},
      {333, 3500, 4833, 6500},
      {5166, 3500, 9666, 6500},
      {333, 6750, 4833, 9750},
      {5166, 6750, 9666, 9750}}},
    {9,
     {{250, 250, 3250, 3250},
      {3500, 250, 6500, 3250},
      {6750, 250, 9750, 3250},
      {250, 3500, 3250, 6500},
      {3500, 3500, 6500, 6500},
      {6750, 3500, 9750, 6500},
      {250, 6750, 3250, 9750},
      {3500, 6750, 6500, 9750},
      {6750, 6750, 9750, 9750}}},
};

}  // namespace

// index counts from 0 within the page, row by row: with 3 columns, index 4 is column 1 here and
// row 1 in CellY.
int ScrapGrid::CellX(int index, int cell_width) const {
  return first_x + (index % columns) * (cell_width + hgap);
}

int ScrapGrid::CellY(int index, int cell_height) const {
  return first_y + (index / columns) * (cell_height + vgap);
}

ScrapGrid ScrapGrid_Compute(int client_width, int client_height, int cell_width, int cell_height) {
  ScrapGrid g;
  cell_width = std::max(cell_width, 1);
  cell_height = std::max(cell_height, 1);
  int w = client_width - kScrapMarginX;
  int h = client_height - kScrapMarginY;
  g.width = client_width;
  g.height = client_height;
  // The last column needs no gap after it, so one gap is added to the width before dividing.
  // Client width 800 and cells of 150 give w = 636 and 651 / 165 = 3 columns; hgap is then 186 / 2
  // = 93, and never falls below 15.
  g.columns = w + kCellGapX > 0 ? (w + kCellGapX) / (cell_width + kCellGapX) : 0;
  if (g.columns <= 0) {
    g.columns = 1;
    w = cell_width;
    g.width = cell_width + kScrapMarginX;
    g.grown = true;
  }
  g.rows = h + kCellGapY > 0 ? (h + kCellGapY) / (cell_height + kCellGapY) : 0;
  if (g.rows <= 0) {
    g.rows = 1;
    h = cell_height;
    g.height = cell_height + 30;
    g.grown = true;
  }
  // The view keeps 64 cell windows: a larger grid loses rows first, so that every page is still
  // full rows of the same columns and the keys' row arithmetic holds.
  g.columns = std::min(g.columns, kScrapMaxCells);
  g.rows = std::max(1, std::min(g.rows, kScrapMaxCells / g.columns));
  g.hgap = g.columns > 1 ? (w - cell_width * g.columns) / (g.columns - 1) : 0;
  // Space is shared above, between and below the rows. The extra 10 keeps the result at 5 or more
  // even when the rows only just fit.
  g.vgap = (h - cell_height * g.rows + 10) / (g.rows + 1);
  g.first_x = g.columns == 1 ? (w - cell_width) / 2 + kLeftMargin : kLeftMargin;
  if (g.rows == 1) {
    g.vgap = 0;
    g.first_y = (h - cell_height) / 2 + kTopMargin;
  } else {
    g.first_y = g.vgap + kTopMargin;
  }
  return g;
}

std::uint32_t Scrap_PageStart(std::uint32_t p, std::uint32_t cells) {
  if (cells == 0) cells = 1;
  if (p < kScrapFirstItem) return kScrapFirstItem;
  // With 6 cells a page, pages start at 10, 16 and 22, so position 27 gives 27 - 17 % 6 = 22.
  return p - ((p - kScrapFirstItem) % cells);
}

// Position n + 1, the empty cell after the last item, can be reached as well as the items. The
// sideways page steps hold only while cells equals columns times rows.
std::uint32_t Scrap_KeyTarget(unsigned key, bool shift, bool control, const ScrapKeyState& s) {
  const std::uint32_t f = s.first, c = s.cell, n = s.count, N = std::max(s.cells, 1u);
  const std::uint32_t K = std::max(s.columns, 1u), R = std::max(s.rows, 1u);
  const std::uint32_t at = f + c;
  switch (key) {
    case VK_TAB:
      if (shift) return at != kScrapFirstItem ? at - 1 : 0;
      return at <= n ? at + 1 : 0;
    case VK_PRIOR:
      return at >= N + kScrapFirstItem ? at - N : 0;
    case VK_NEXT:
      return n + 1 >= f + N ? at + N : 0;
    case VK_HOME:
      return control ? kScrapFirstItem : f;
    case VK_END:
      if (control) return std::max(n, kScrapFirstItem);
      return n <= f + N - 1 ? std::max(n, kScrapFirstItem) : f + N - 1;
    case VK_LEFT:
      if (c % K != 0) return at - 1;
      // Leaving the first column lands in the last column of the same row one page back: with 3
      // columns and 2 rows, 19 goes to 19 - 3 - 1 = 15. VK_RIGHT mirrors this, 12 going to 16.
      return f != kScrapFirstItem ? at - K * (R - 1) - 1 : 0;
    case VK_UP:
      return c >= K ? at - K : 0;
    case VK_RIGHT: {
      const std::uint32_t target = c % K == K - 1 ? at + K * (R - 1) + 1 : at + 1;
      return target <= n + 1 ? target : 0;
    }
    case VK_DOWN:
      return c + K < N && at + K <= n + 1 ? at + K : 0;
    default:
      return 0;
  }
}

std::vector<ScrapSlot> Scrap_BuiltInSlots(int layout) {
  if (layout < 0 || layout >= kScrapBuiltInLayouts) layout = 0;
  const SlotTable& t = kBuiltIn[layout];
  return {t.slots, t.slots + t.count};
}

std::vector<ScrapSlot> Scrap_CustomSlots(int across, int down) {
  across = std::clamp(across, kScrapGridMin, kScrapGridMax);
  down = std::clamp(down, kScrapGridMin, kScrapGridMax);
  // Single precision, as the stored layouts were computed: 3 x 2 then gives layout 0 exactly.
  const float gx = 1000.0f / static_cast<float>(across + 1);
  const float w = 9000.0f / static_cast<float>(across);
  const float gy = 1000.0f / static_cast<float>(down + 1);
  const float h = 9000.0f / static_cast<float>(down);
  std::vector<ScrapSlot> slots;
  slots.reserve(static_cast<std::size_t>(across * down));
  for (int i = 0; i < down; ++i) {
    for (int j = 0; j < across; ++j) {
      const float left = gx + static_cast<float>(j) * (gx + w);
      const float top = gy + static_cast<float>(i) * (gy + h);
      slots.push_back({static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                       static_cast<std::int16_t>(left + w), static_cast<std::int16_t>(top + h)});
    }
  }
  return slots;
}

std::vector<ScrapSlot> Scrap_CheckedSlots(std::int64_t count,
                                          const std::vector<ScrapSlot>& stored) {
  // The range is tested before the cast, so a negative count never becomes a huge unsigned one.
  if (count < 1 || count > kScrapMaxSlots || static_cast<std::size_t>(count) > stored.size())
    return Scrap_BuiltInSlots(0);
  // A slot must lie on the page and have an inside; anything else (a damaged set, or a set
  // whose 8-byte list holds something else) is no layout.
  const auto sound = [](const ScrapSlot& s) {
    return s.left >= 0 && s.top >= 0 && s.right <= 10000 && s.bottom <= 10000 && s.left < s.right &&
           s.top < s.bottom;
  };
  // One bad rectangle among the first count rejects the whole set; rectangles beyond count are
  // neither checked nor returned.
  if (!std::all_of(stored.begin(), stored.begin() + count, sound)) return Scrap_BuiltInSlots(0);
  return {stored.begin(), stored.begin() + count};
}

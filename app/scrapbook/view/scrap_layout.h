// The scrapbook's arithmetic, apart from its windows: how a page of cells fills the view's client
// area, which page a position falls on, where each key takes the selection, and the printed
// page's picture slots (the five built-in layouts and a custom grid), with the check that slots
// read back from a family file are sound before anything divides by them or reads them.
#pragma once

#include <cstdint>
#include <vector>

// Positions of the owner's attachment list: 1 the note, 2-7 the preferred pictures, 10 and on
// the album's items.
constexpr std::uint32_t kScrapFirstItem = 10;
// A page never holds more cells than the view keeps windows for.
constexpr int kScrapMaxCells = 64;
// Margins of the page around the cells: 164 pixels across, 50 down.
constexpr int kScrapMarginX = 164;
constexpr int kScrapMarginY = 50;

struct ScrapGrid {
  int columns = 1;
  int rows = 1;
  int hgap = 0;
  int vgap = 0;
  int first_x = 0;
  int first_y = 0;
  // The window's size after the layout: the client size, or larger when one cell did not fit.
  int width = 0;
  int height = 0;
  bool grown = false;
  int Cells() const { return columns * rows; }
  int CellX(int index, int cell_width) const;
  int CellY(int index, int cell_height) const;
};

// The grid for a client area and a cell size. A window too small for one cell grows to hold it;
// one large enough for more than kScrapMaxCells cells gets fewer rows (and, past 64 columns,
// fewer columns), so that the page stays a full rectangle of at most 64 cells.
ScrapGrid ScrapGrid_Compute(int client_width, int client_height, int cell_width, int cell_height);

// The first position of the page that holds position p (p >= 10, cells >= 1).
std::uint32_t Scrap_PageStart(std::uint32_t p, std::uint32_t cells);

// What the keys see: f the page's first position, c the current cell, n the list's count,
// N cells per page, K columns, R rows.
struct ScrapKeyState {
  std::uint32_t first;
  std::uint32_t cell;
  std::uint32_t count;
  std::uint32_t cells;
  std::uint32_t columns;
  std::uint32_t rows;
};
// The position a navigation key asks for, or 0 when the key does nothing there. Keys are the
// virtual key codes of Tab, Page Up and Down, Home, End and the arrows.
std::uint32_t Scrap_KeyTarget(unsigned key, bool shift, bool control, const ScrapKeyState& s);

// ---- The printed page's slots, in 1/10000 of the printable page ----

struct ScrapSlot {
  std::int16_t left, top, right, bottom;
};
constexpr int kScrapBuiltInLayouts = 5;
constexpr int kScrapCustomLayout = 5;
constexpr int kScrapMaxSlots = 2500;
constexpr int kScrapGridMin = 1;
constexpr int kScrapGridMax = 50;

// The built-in layout's slots (layout 0-4; any other number gives layout 0's).
std::vector<ScrapSlot> Scrap_BuiltInSlots(int layout);
// across x down slots, row by row, with the margins and gaps taking 1000 of the 10000 units in
// each direction (across and down are brought into 1-50).
std::vector<ScrapSlot> Scrap_CustomSlots(int across, int down);
// The slots a family file stored: count is the stored slot count and stored the rectangles read
// back. A count outside 1-2500 or larger than what is stored, or a rectangle off the page or
// without an inside, gives layout 0's slots.
std::vector<ScrapSlot> Scrap_CheckedSlots(std::int64_t count, const std::vector<ScrapSlot>& stored);

// The box-grid test kind: a grid of plain coloured boxes in the common view window, or, with
// chartBoxes, one chart box per individual of the open file (name, birth and death items). It is
// never offered to users; the tests and the benchmarks register it (under its own kind number, or
// in place of a kind whose owner is not in the program) and drive the framework through it: its
// build sets the document and lays the window out, its body draws the boxes that meet the paint
// rectangle, and it answers the framework's questions (current box, selected individual) as its
// options say. A press selects the box under the pointer (its individual is the box's number
// from 1), and the selected box can be dragged: its offset is stored as a moved box of the
// ancestor tree's list and the box is drawn moved. Its text (for copying) is a line a row of the
// boxes' numbers. Options can make the build give up (error 101)
// or raise an error while building or drawing.
#pragma once

#include <cstdint>

#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

struct BoxGridOptions {
  std::uint32_t rows = 10;
  std::uint32_t columns = 10;
  std::int32_t boxWidth = 2400;  // logical units
  std::int32_t boxHeight = 1200;
  std::int32_t gap = 600;
  COLORREF color = 0x00C06020;
  // Page mode with this many rows of boxes on each page (0: one continuous document).
  std::uint32_t rowsPerPage = 0;
  // The sheet the build lays the grid on, standing in for the printer settings (0: the page
  // geometry's own).
  std::uint32_t paperWidth = 0;
  std::uint32_t paperHeight = 0;
  RECT margins{};
  std::uint32_t overlap = 0;
  std::uint32_t showPageLines = 0;
  // The current box (row-major index; -1 for none) and the individual the view calls selected.
  std::int32_t currentBox = 0;
  std::uint32_t selected = 0;
  // Each box shows the chart box of individual row * columns + column + 1 (name, birth and
  // death): the build measures every box, the paint draws them in the line-count pass.
  bool chartBoxes = false;
  // A chart's page: the title-border style (0: none drawn by the grid), drawn in the box colour
  // on a page background of `background`, with the page-bottom block (page number and printed
  // date) below each page; blankChart as a chart printed empty.
  std::uint32_t borderStyle = 0;
  COLORREF background = kNoBrushColor;
  bool pageBottom = false;
  bool blankChart = false;
  // Raised while building (101 gives the build up) and while drawing the body; 0 for none.
  ErrorCode buildError = 0;
  ErrorCode drawError = 0;
};

struct BoxGridRecord {
  ViewState head;
  std::uint16_t size;
  char tag[2];  // "BG"
  FrameDoc* owner;
  BoxGridOptions options;
  // What the kind was asked to do, for the tests.
  std::uint32_t builds;
  std::uint32_t bodies;
  std::uint64_t boxesDrawn;
  std::uint64_t boxesMeasured;  // chart boxes measured by the last build
  std::uint32_t releases;
  // The last drop's offset in logical units and how many drops there were.
  POINT lastDrop;
  std::uint32_t drops;
};

// The options every record filled from now on takes.
BoxGridOptions& BoxGrid_Defaults();
// Registers the kind's routines under a kind number (its own by default).
bool BoxGrid_Register(int kind);
void BoxGrid_Unregister(int kind);
// The record of a box-grid window; null for any other window.
BoxGridRecord* BoxGrid_Record(HWND window);
// The box at row, column in body coordinates (page mode: on its page).
RECT BoxGrid_BoxRect(const BoxGridOptions& options, std::uint32_t row, std::uint32_t column);
// The page (from 1) a row lies on; 1 outside page mode.
std::uint32_t BoxGrid_PageOf(const BoxGridOptions& options, std::uint32_t row);
// The document's width and height (page mode: the height of one page's rows).
std::uint32_t BoxGrid_Width(const BoxGridOptions& options);
std::uint32_t BoxGrid_Height(const BoxGridOptions& options);

// A scrolled panel of comparison rows inside a dialog: a label and two values per row, the
// values of a choice row as a radio pair. Only the rows in view have windows: scrolling moves
// the windows of rows that stay, destroys those that leave and creates those that enter, so a
// pair with hundreds of differences costs only the windows of one screen. Each row keeps its
// choice whether or not it has windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/exchange/merge/compare_rows.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// The gray of the separator lines and the blue of highlighted values.
constexpr COLORREF kCompareSeparatorColor = 0x808080;
constexpr COLORREF kCompareHighlightColor = 0xFF0000;

struct ComparePanel {
  std::vector<MergeRow> rows;
  RECT area{};  // the panel in the dialog's client coordinates
  int first = 0;
  int visible = 0;
  int total = 0;
  int bar_id = 0;
  HWND bar = nullptr;
  int label_x = 0;
  int left_x = 0;
  int right_x = 0;
  int line_height = 1;
  HFONT font = nullptr;
  // The texts of a row: which -1 the label, 0 the left value, 1 the right one.
  std::function<std::string(const MergeRow& row, std::size_t n, int which)> text;
};

// Destroys every row window and the scroll bar, and empties the rows.
void ComparePanel_Clear(ComparePanel* panel);
// Measures every row, shows the panel from its first line and adds or removes its scroll bar.
void ComparePanel_Load(HWND dialog, ComparePanel* panel);
// A scroll request of the panel's bar (SB_* code, thumb position).
void ComparePanel_Scroll(HWND dialog, ComparePanel* panel, int request, int position);
// A click on a value button: the row's choice follows. False when the button is not the panel's.
bool ComparePanel_Click(ComparePanel* panel, HWND button);
// The frame of the panel and the separator rows in view.
void ComparePanel_Paint(HDC dc, const ComparePanel& panel, HPEN pen);
// The line a row starts at (rows before it summed).
int ComparePanel_RowLine(const ComparePanel& panel, std::size_t n);
// The width the scroll bar takes from the right value column.
int ComparePanel_BarWidth();

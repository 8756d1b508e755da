/*
 * Shows a list of rows in a dialog and scrolls it in units of text lines, not rows.
 * ComparePanel_Load measures each row through hidden windows, turns the pixel heights into line
 * counts and derives the scroll range from their sum. ComparePanel_Scroll changes only the first
 * line shown; both then call lay_out, which makes, moves or destroys windows to match. Choices
 * live in the rows, so a window made again later shows the same check mark. ComparePanel_Paint
 * repeats the line arithmetic of lay_out, and the two must stay in step. Geometry, font and the
 * text function must be set before loading.
 */
#include "app/exchange/merge/compare_panel.h"

#include <algorithm>

#include "app/shell/controls/flex_buttons.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "wrapper/flex_text.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelFlexText = 37;
constexpr int kLabelFlexBtn = 39;
constexpr int kLabelScrollBar = 46;
constexpr int kRowGap = 3;
constexpr int kInset = 5;

// Creation, measuring and click handling all ask here, so they agree on which rows hold radio
// buttons instead of plain text.
bool is_choice(const MergeRow& row) { return row.kind == kRowChoice || row.kind == kRowMrgChoice; }

// The handle is nulled as well, because lay_out takes a null label window to mean that the row has
// no windows yet.
void destroy(HWND* window) {
  if (*window != nullptr) DestroyWindow(*window);
  *window = nullptr;
}

void destroy_row(MergeRow* row) {
  destroy(&row->label_window);
  destroy(&row->left_window);
  destroy(&row->right_window);
}

HWND make_text(HWND dialog, const ComparePanel& panel, const std::string& text, int x, int y,
               int width, int height, bool highlight, bool visible) {
  HWND window =
      CreateWindowEx(0, Label(kLabelFlexText), "", WS_CHILD | (visible ? WS_VISIBLE : 0), x, y,
                     std::max(width, 1), std::max(height, 1), dialog, nullptr, Instance(), nullptr);
  if (window == nullptr) return nullptr;
  if (panel.font != nullptr) SendMessage(window, WM_SETFONT, WPARAM(panel.font), 0);
  if (highlight) FlexText_SetColor(window, kCompareHighlightColor);
  FlexText_SetText(window, text.c_str());
  return window;
}

HWND make_button(HWND dialog, const ComparePanel& panel, const std::string& text, int x, int y,
                 int width, int height, bool first, bool checked, bool visible) {
  // WS_GROUP on the left button starts a new radio group for each row; without it, checking a
  // value would also clear the choice of a neighbouring row.
  const DWORD style = WS_CHILD | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0) |
                      (visible ? WS_VISIBLE : 0);
  HWND window = CreateWindowEx(0, Label(kLabelFlexBtn), "", style, x, y, std::max(width, 1),
                               std::max(height, 1), dialog, nullptr, Instance(), nullptr);
  if (window == nullptr) return nullptr;
  if (panel.font != nullptr) SendMessage(window, WM_SETFONT, WPARAM(panel.font), 0);
  FlexCtl_SetText(window, text.c_str());
  // The box stands on the first line, however many lines the value takes.
  FlexCtl_SetButtonHeight(window, panel.line_height);
  SendMessage(window, BM_SETCHECK, checked ? BST_CHECKED : 0, 0);
  return window;
}

int right_edge(const ComparePanel& panel) {
  // The bar's width is left free even when there is no bar, so the measured heights do not depend
  // on whether ComparePanel_Load ends up making one.
  return panel.area.right - ComparePanel_BarWidth() - kInset;
}

// The row's three windows at y, height h (visible or only for measuring).
void create_row(HWND dialog, const ComparePanel& panel, MergeRow* row, std::size_t n, int y, int h,
                bool visible) {
  if (row->kind == kRowSeparator) return;
  // The three handles are overwritten below without being destroyed, so the row must come in
  // without windows.
  const std::string label = panel.text(*row, n, -1);
  const std::string left = panel.text(*row, n, 0);
  const std::string right = panel.text(*row, n, 1);
  row->label_window = make_text(dialog, panel, label, panel.label_x, y,
                                panel.left_x - kInset - panel.label_x, h, false, visible);
  const int left_width = panel.right_x - kInset - panel.left_x;
  const int right_width = right_edge(panel) - panel.right_x;
  if (is_choice(*row)) {
    row->left_window = make_button(dialog, panel, left, panel.left_x, y, left_width, h, true,
                                   row->choice == 0, visible);
    row->right_window = make_button(dialog, panel, right, panel.right_x, y, right_width, h, false,
                                    row->choice == 1, visible);
  } else {
    row->left_window = make_text(dialog, panel, left, panel.left_x, y, left_width, h,
                                 row->highlight != 0, visible);
    row->right_window = make_text(dialog, panel, right, panel.right_x, y, right_width, h,
                                  row->highlight != 0, visible);
  }
}

int height_of(HWND window, bool button) {
  if (window == nullptr) return 0;
  // A button is measured by the client height it has at this moment, so the call must come after
  // its text and line height are set.
  if (button) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect.bottom - rect.top;
  }
  return FlexText_FitHeight(window);
}

void place(HWND window, int x, int y, int width, int height) {
  if (window != nullptr) MoveWindow(window, x, y, std::max(width, 1), std::max(height, 1), TRUE);
}

// Windows for the rows in view, none for the others.
void lay_out(HWND dialog, ComparePanel* panel) {
  const int step = panel->line_height + kRowGap;
  const int bottom = panel->area.bottom - kInset;
  int line = 0;
  for (std::size_t n = 0; n < panel->rows.size(); ++n) {
    MergeRow& row = panel->rows[n];
    const int start = line;
    line += row.lines;
    const bool in_view = start >= panel->first && start < panel->first + panel->visible;
    if (!in_view) {
      destroy_row(&row);
      continue;
    }
    const int y = panel->area.top + kInset + (start - panel->first) * step;
    // A tall row near the end is cut at the panel's lower inset, so it does not run over the
    // frame.
    const int h = std::max(1, std::min(panel->line_height * row.lines, bottom - y));
    if (row.kind == kRowSeparator) continue;
    if (row.label_window == nullptr) {
      create_row(dialog, *panel, &row, n, y, h, true);
      continue;
    }
    // A row that stays in view keeps its windows, and with them their check state; only position
    // and size change.
    place(row.label_window, panel->label_x, y, panel->left_x - kInset - panel->label_x, h);
    place(row.left_window, panel->left_x, y, panel->right_x - kInset - panel->left_x, h);
    place(row.right_window, panel->right_x, y, right_edge(*panel) - panel->right_x, h);
  }
}

void repaint(HWND dialog, const ComparePanel& panel) {
  // Stays two pixels inside the frame and clear of the bar. The background is erased, which
  // removes separator lines drawn at their old positions.
  RECT rect = panel.area;
  rect.left += 2;
  rect.top += 2;
  rect.bottom -= 2;
  rect.right -= 2 + (panel.bar != nullptr ? ComparePanel_BarWidth() : 0);
  InvalidateRect(dialog, &rect, TRUE);
}

}  // namespace

int ComparePanel_BarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The result is in the unit of panel.first, so it can serve as a thumb position that brings row n
// to the top, as far as the clamping allows. An n past the end gives the sum of all lines.
int ComparePanel_RowLine(const ComparePanel& panel, std::size_t n) {
  int line = 0;
  for (std::size_t i = 0; i < n && i < panel.rows.size(); ++i) line += panel.rows[i].lines;
  return line;
}

void ComparePanel_Clear(ComparePanel* panel) {
  // The handles are stored in the rows, so the windows must go before the rows are cleared.
  for (MergeRow& row : panel->rows) destroy_row(&row);
  panel->rows.clear();
  destroy(&panel->bar);
  panel->first = 0;
  panel->total = 0;
}

void ComparePanel_Load(HWND dialog, ComparePanel* panel) {
  // The line height is a divisor below, so zero is raised to 1.
  panel->line_height = std::max(panel->line_height, 1);
  // Each row is measured through windows made for it and never shown.
  panel->total = 0;
  for (std::size_t n = 0; n < panel->rows.size(); ++n) {
    MergeRow& row = panel->rows[n];
    row.lines = 1;
    if (row.kind != kRowSeparator) {
      create_row(dialog, *panel, &row, n, panel->area.top, panel->line_height, false);
      row.label_height = std::uint16_t(height_of(row.label_window, false));
      row.left_height = std::uint16_t(height_of(row.left_window, is_choice(row)));
      row.right_height = std::uint16_t(height_of(row.right_window, is_choice(row)));
      destroy_row(&row);
      const int tallest =
          std::max({int(row.label_height), int(row.left_height), int(row.right_height)});
      // With a line height of 16, a tallest window of 48 pixels makes the row 3 lines; a row with
      // empty texts still takes one.
      row.lines = std::uint16_t(std::max(1, tallest / panel->line_height));
    }
    panel->total += row.lines;
  }
  const int height = panel->area.bottom - panel->area.top;
  // A height of 200 with a line height of 16 gives (200 - 10) / 19 = 10 visible lines.
  panel->visible = std::max(1, (height - 2 * kInset) / (panel->line_height + kRowGap));
  panel->first = 0;
  if (panel->total > panel->visible) {
    if (panel->bar == nullptr) {
      const int width = ComparePanel_BarWidth();
      panel->bar = CreateWindowEx(0, Label(kLabelScrollBar), "", WS_CHILD | WS_VISIBLE | SBS_VERT,
                                  panel->area.right - width, panel->area.top, width, height, dialog,
                                  reinterpret_cast<HMENU>(std::intptr_t(panel->bar_id)), Instance(),
                                  nullptr);
    }
    // The position is the first line shown: 30 lines with 10 visible give a range of 0 to 20, the
    // same limit ComparePanel_Scroll clamps to.
    SetScrollRange(panel->bar, SB_CTL, 0, panel->total - panel->visible, FALSE);
    SetScrollPos(panel->bar, SB_CTL, 0, TRUE);
  } else {
    destroy(&panel->bar);
  }
  lay_out(dialog, panel);
  repaint(dialog, *panel);
}

void ComparePanel_Scroll(HWND dialog, ComparePanel* panel, int request, int position) {
  const int last = std::max(0, panel->total - panel->visible);
  int first = panel->first;
  switch (request) {
    case SB_LINEUP:
      --first;
      break;
    case SB_LINEDOWN:
      ++first;
      break;
    case SB_PAGEUP:
      // A page keeps one line of the previous view: with 10 visible lines it moves by 9.
      first -= std::max(1, panel->visible - 1);
      break;
    case SB_PAGEDOWN:
      first += std::max(1, panel->visible - 1);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      first = position;
      break;
    default:
      return;
  }
  first = std::clamp(first, 0, last);
  // A request at either end of the range stops here, before any window is moved or repainted.
  if (first == panel->first) return;
  panel->first = first;
  if (panel->bar != nullptr) SetScrollPos(panel->bar, SB_CTL, first, TRUE);
  lay_out(dialog, panel);
  repaint(dialog, *panel);
}

bool ComparePanel_Click(ComparePanel* panel, HWND button) {
  // Rows out of view hold null handles, so a null button would otherwise match the first such
  // choice row.
  if (button == nullptr) return false;
  for (MergeRow& row : panel->rows) {
    if (!is_choice(row)) continue;
    if (button != row.left_window && button != row.right_window) continue;
    row.choice = button == row.left_window ? 0 : 1;
    // Both buttons are set from the stored choice, so the pair always shows what the row holds.
    SendMessage(row.left_window, BM_SETCHECK, row.choice == 0 ? BST_CHECKED : 0, 0);
    SendMessage(row.right_window, BM_SETCHECK, row.choice == 1 ? BST_CHECKED : 0, 0);
    return true;
  }
  return false;
}

void ComparePanel_Paint(HDC dc, const ComparePanel& panel, HPEN pen) {
  // The hollow brush keeps Rectangle from filling the interior. The frame uses the pen already in
  // the device context; the pen passed in draws only the separators.
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  Rectangle(dc, panel.area.left, panel.area.top, panel.area.right, panel.area.bottom);
  SelectObject(dc, old_brush);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  const int step = panel.line_height + kRowGap;
  int line = 0;
  for (const MergeRow& row : panel.rows) {
    const int start = line;
    line += row.lines;
    if (row.kind != kRowSeparator) continue;
    if (start < panel.first || start >= panel.first + panel.visible) continue;
    // The line runs through the middle of the separator's text line, at the position lay_out would
    // give a row starting there.
    const int y = panel.area.top + kInset + (start - panel.first) * step + panel.line_height / 2;
    const int x = row.code == kSeparatorFull ? panel.area.left + kInset : panel.left_x;
    MoveToEx(dc, x, y, nullptr);
    LineTo(dc, right_edge(panel), y);
  }
  SelectObject(dc, old_pen);
}

// Mode 2, the outline: a few leading columns (indents and markers) laid out one by one, then the
// texts of all other columns joined into one text wrapped beside them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/reports/table/report_device.h"
#include "app/reports/table/report_table.h"
#include "app/reports/table/report_table_internal.h"
#include "app/views/boxes/placed_rect.h"
#include "app/views/draw/draw_text.h"
#include "app/views/window/view_state.h"

namespace {

bool leading(const ReportColumn& c) { return (c.outlineFlags & kOutlineLeading) != 0; }

// The leading columns are the first columns with the leading flag.
std::uint16_t leading_count(const ReportTable* t) {
  // The leading columns must stand together at the front: counting stops at the first column
  // without the flag, and Outline_JoinText skips a flagged one further right, so its text would
  // land in neither part.
  std::uint16_t n = 0;
  while (n < t->columnCount && leading(t->columns[n])) ++n;
  return n;
}

TextRun first_column_run(const ReportTable* t) {
  TextRun run{};
  run.color = static_cast<COLORREF>(t->columns[0].defaultStyleA);
  run.align = static_cast<std::uint32_t>(t->columns[0].defaultStyleB);
  run.font = t->columns[0].defaultFont;
  return run;
}

ReportSize size_of(ReportTable* t, ReportRow* row) {
  // Without a RowSize callback the width stays 0 and the height is the table's common row height.
  ReportSize size{0, t->rowHeight};
  if (t->cb.RowSize != nullptr) t->cb.RowSize(t, row, &size);
  return size;
}

}  // namespace

// Estimates from the first character alone how many fit the width, then takes one off: a count of
// 12 gives 11, while 1 or less gives 0. The result is capped at 65535 to fit its type.
std::uint16_t Outline_FitCount(ViewState* view, const TextRun* run, const char* text,
                               std::int32_t width) {
  if (text == nullptr || text[0] == 0) return 0;
  ReportDevice device(view);
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, device.get(), device.get(), 1, nullptr, 0);
  const std::int32_t n = Draw_FitCharCount(&ctx, run->font, width, text[0]);
  DrawCtx_End(&ctx);
  return static_cast<std::uint16_t>(n > 0 ? std::min(n - 1, 0xFFFF) : 0);
}

// Writes whole pieces only and returns the length it was given, not the count written. The output
// needs room for at least the ending zero, even with an empty or null pattern.
int Outline_RepeatText(char* output, const char* pattern, int length) {
  const auto piece = static_cast<int>(pattern != nullptr ? std::strlen(pattern) : 0);
  int at = 0;
  if (piece > 0) {
    // Strictly less, so that the zero fits within the length: a piece of 3 fills 9 characters of a
    // length of 10, but only 6 of a length of 9.
    while (at + piece < length) {
      std::memcpy(output + at, pattern, static_cast<std::size_t>(piece));
      at += piece;
    }
  }
  output[at] = 0;
  return length;
}

void Outline_JoinText(ReportTable* table, ReportRow* row, char* output) {
  const std::int32_t capacity = table->rowTextCapacity;
  output[0] = 0;
  table->rowTextUsed = 0;
  // Each column's text is read whole before it is cut to what is left.
  std::vector<char> text(static_cast<std::size_t>(capacity) + 16);
  for (std::uint16_t c = 0; c < table->columnCount; ++c) {
    ReportColumn& column = table->columns[c];
    if (leading(column)) continue;
    // A callback that writes nothing must not leave the previous column's text to be joined twice.
    text[0] = 0;
    column.CellText(table, row, column.columnId, 0, text.data());
    // One byte is kept back for the ending zero; once the buffer is full the room is 0 and later
    // columns add nothing.
    const std::int32_t room = std::max(0, capacity - table->rowTextUsed - 1);
    const auto n = static_cast<std::int32_t>(
        strnlen(text.data(), static_cast<std::size_t>(std::min(room, capacity))));
    std::memcpy(output + table->rowTextUsed, text.data(), static_cast<std::size_t>(n));
    table->rowTextUsed += n;
    output[table->rowTextUsed] = 0;
    // The two spaces and their zero take three bytes, hence more than 2 left: with a capacity of
    // 10, 7 characters get the gap and 8 do not. An empty text adds no gap.
    if (c + 1 < table->columnCount && n != 0 && capacity - table->rowTextUsed > 2) {
      std::memcpy(output + table->rowTextUsed, "  ", 3);
      table->rowTextUsed += 2;
    }
  }
}

// Finds the widths of the measured leading columns by walking all rows once for each such column.
// Width and height only grow from what the column already holds, and rowText is overwritten on the
// way.
void Outline_Prepare(ReportTable* table, DrawCtx* dc) {
  for (std::uint16_t c = 0; c < leading_count(table); ++c) {
    ReportColumn& column = table->columns[c];
    if ((column.outlineFlags & kOutlineMeasured) == 0) continue;
    ReportRow row{};
    table->cb.ResetRow(table, &row);
    // The reset row stands before the first one, so one step is needed before the loop; a zero in
    // value[0] ends the rows.
    table->cb.NextRow(table, &row);
    while (row.value[0] != 0) {
      ReportColumn_ApplyStyle(&column, &row, &column.cellRun);
      column.CellText(table, &row, column.columnId, 0, table->rowText);
      ReportTable_LayoutText(dc, &column.cellBox, &table->textLines, &column.cellRun,
                             table->rowText);
      column.cellHeight = std::max(column.cellHeight, column.cellBox.height);
      column.width = std::max(column.width, column.cellBox.width);
      table->cb.NextRow(table, &row);
    }
  }
}

// Adds up the leading columns' widths, then wraps the joined text into what is left. With a width
// limit of 6000 and 500 of leading columns, the text gets 5500; if it lays out 3000 wide, the row
// is 3500 wide.
std::uint16_t Outline_MeasureRow(ReportTable* table, ReportRow* row, ReportSize* size,
                                 DrawCtx* dc) {
  std::uint16_t flags = 0;
  std::int64_t x = 0;
  const std::uint16_t leaders = leading_count(table);
  for (std::uint16_t c = 0; c < leaders; ++c) {
    ReportColumn& column = table->columns[c];
    if ((column.outlineFlags & kOutlineHasText) != 0) {
      ReportColumn_ApplyStyle(&column, row, &table->headingRun);
      column.CellText(table, row, column.columnId, 0, table->rowText);
      // Laid out in the heading box, so that measuring a row leaves the column's own cell box
      // alone.
      ReportTable_LayoutText(dc, &table->headingBox, &table->textLines, &table->headingRun,
                             table->rowText);
      x += table->headingBox.width;
    } else if (column.CellWidth != nullptr) {
      x += column.CellWidth(table, row, c);
    }
  }
  // Joined only now, because the leading columns used the same rowText buffer.
  Outline_JoinText(table, row, table->rowText);
  BoxFormat box = table->columns[0].cellBox;
  TextRun run = first_column_run(table);
  const BreakSet breaks = ReportTable_Breaks(table);
  // Leading columns that fill the limit still leave a width of 1 for the layout.
  const auto room = static_cast<std::int32_t>(std::max<std::int64_t>(1, table->pageWidthLimit - x));
  const int cut = ReportTable_LayoutFitted(dc, &box, &table->textLines, &breaks, &run,
                                           table->rowText, room, table->maximumLines);
  std::int32_t extent_height = 0;
  std::int32_t extent_width = 0;
  BoxText_LineExtent(dc, &run, &extent_height, &extent_width);
  table->widestLineExtent = std::max(table->widestLineExtent, extent_width);
  const auto width = static_cast<std::int32_t>(std::min<std::int64_t>(x + box.width, 0x7FFFFFFF));
  table->tableWidth = std::max(table->tableWidth, width);
  table->widestOutlineLine = std::max(table->widestOutlineLine, width);
  // Tested against the device's width, not the limit the text was wrapped to.
  if (width > table->deviceWidth) flags |= kReportRowWide;
  if (cut != 0) flags |= kReportTextCut;
  size->width = width;
  size->height = box.height;
  return flags;
}

std::int32_t Outline_RowHeight(ReportTable* table, ReportRow* row) {
  if (row->value[0] == 0) return 0;
  return size_of(table, row).height;
}

// Draws the leading columns from left to right, then the joined text in the width that remains.
// Cells outside the view's page rectangle are skipped; without a view everything is drawn.
void Outline_DrawRow(ReportTable* table, ReportRow* row, ReportPos* position, DrawCtx* dc) {
  const ReportSize size = size_of(table, row);
  const RECT paint = table->view != nullptr ? table->view->pageRect : RECT{};
  const bool clip = table->view != nullptr;
  std::int32_t x = 0;
  const std::uint16_t leaders = leading_count(table);
  for (std::uint16_t c = 0; c < leaders; ++c) {
    ReportColumn& column = table->columns[c];
    const bool has_text = (column.outlineFlags & kOutlineHasText) != 0;
    if (has_text) {
      // Text is laid out before the clip test, since its width places everything to its right even
      // when the cell itself is not drawn.
      column.CellText(table, row, column.columnId, 0, table->rowText);
      ReportTable_LayoutText(dc, &column.cellBox, &table->textLines, &column.cellRun,
                             table->rowText);
    } else {
      column.cellBox.width = column.CellWidth != nullptr ? column.CellWidth(table, row, c) : 0;
    }
    column.cellBox.height = size.height;
    const POINT at{x, position->y};
    if (!clip || Rect_BoxIntersects(paint, column.cellBox, at)) {
      ReportColumn_ApplyStyle(&column, row, &column.cellRun);
      // A column without the text flag gets its width from CellWidth, so its text is fetched only
      // once the cell is known to be drawn.
      if (!has_text) column.CellText(table, row, column.columnId, 0, table->rowText);
      ReportPos cell{x, position->y, 0};
      ReportTable_DrawCell(dc, &cell, &column.cellBox, &table->textLines, &column.cellRun,
                           table->rowText, 0);
    }
    x += column.cellBox.width;
  }
  if (leaders >= table->columnCount) return;
  ReportColumn& first_text = table->columns[leaders];
  BoxFormat box = first_text.cellBox;
  // The row's width includes the leading columns, as Outline_MeasureRow reports it: 3500 less an x
  // of 500 leaves 3000.
  box.width = std::max(0, size.width - x);
  box.height = size.height;
  const POINT at{x, position->y};
  // Tested before joining, so that a hidden text costs no CellText calls.
  if (clip && !Rect_BoxIntersects(paint, box, at)) return;
  Outline_JoinText(table, row, table->rowText);
  ReportColumn_ApplyStyle(&first_text, row, &first_text.cellRun);
  const BreakSet breaks = ReportTable_Breaks(table);
  ReportPos cell{x, position->y, 0};
  ReportTable_DrawWrappedCell(dc, &cell, &box, &table->textLines, &breaks, &first_text.cellRun,
                              table->rowText, 0, table->maximumLines);
}

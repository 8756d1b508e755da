// Page building: the rows counted once and measured, the heading and the chart title laid out,
// the rows placed page by page under the page head band, and the result fitted into the view's
// scrollable extent.
#include <algorithm>
#include <cstring>

#include "app/reports/table/report_device.h"
#include "app/reports/table/report_table.h"
#include "app/reports/table/report_table_internal.h"
#include "app/reports/table/table_view_msg.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/titled_border.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_state.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/wait_box.h"

namespace {

constexpr ErrorCode kErrPagesGrow = 407;
// Progress and Cancel are offered once in this many rows.
constexpr std::uint32_t kProgressStep = 1024;
constexpr std::uint16_t kPageCountMax = 0xFFFF;

void ensure_page(ReportTable* t, std::uint16_t page) {
  if (page < t->pageCapacity) return;
  const std::uint32_t capacity = std::min<std::uint32_t>(kPageCountMax, t->pageCapacity + 5u);
  t->pages = static_cast<ReportPage*>(
      Huge_ReAlloc(t->pages, capacity * sizeof(ReportPage), kErrPagesGrow));
  std::memset(t->pages + t->pageCapacity, 0, (capacity - t->pageCapacity) * sizeof(ReportPage));
  t->pageCapacity = static_cast<std::uint16_t>(capacity);
}

// The page head band of a page: its rows' top, the bottom reserve and the heading-shown flag.
void measure_head(ReportTable* t, std::uint16_t page, DrawCtx* dc, bool heading_shown) {
  POINT head{};
  std::int32_t remaining = 0;
  t->cb.MeasurePageHead(t, page, dc, &head, &remaining);
  ReportPage& p = t->pages[page];
  p.top = head.y;
  p.bottomReserve = t->pageHeight - head.y - remaining;
  p.headingShown = heading_shown ? 1 : 0;
}

// The width of the columns left after the last one was dropped.
std::int32_t columns_width(const ReportTable* t) {
  std::int64_t width = 0;
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    width += std::int64_t{t->columns[c].spaceBefore} + t->columns[c].width;
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, 0x7FFFFFFF));
}

// Fits the pages into the view's limits: pages dropped, or in mode 0 columns and view items.
std::uint16_t fit_extent(ReportTable* t) {
  std::uint16_t flags = 0;
  ViewState* v = t->view;
  for (;;) {
    if (t->tableWidth > t->pageWidthLimit) flags |= kReportTableWide;
    t->widestWidth = std::max(t->widestWidth, t->tableWidth);
    if (v == nullptr ||
        View_SetExtentPagesOf(v, static_cast<std::uint32_t>(t->tableWidth), t->pageCount)) {
      break;
    }
    if (v->tooTall != 0) {
      flags |= kReportPagesReduced;
      if (t->pageCount <= 1) break;  // nothing left to drop
      --t->pageCount;
      continue;
    }
    flags |= kReportWidthRefused;
    if (t->mode != kReportColumns) break;  // these modes have no columns to drop
    if (t->columnCount > 1) {
      --t->columnCount;
      if (v->items.count > 1) View_DeleteItem(v, 0, 0, 1);
      t->tableWidth = columns_width(t);
    } else {
      if (t->tableWidth <= 10) break;
      t->columns[0].width = t->tableWidth;
      t->tableWidth -= 10;
      t->chartTitleWidth = t->tableWidth;
    }
  }
  return flags;
}

void build(ReportTable* t, DrawCtx* ctx, std::uint16_t* flags) {
  ReportTableCallbacks& cb = t->cb;
  if (t->view != nullptr) ReportTable_SetHeading(t, ChartBox_CountText(t->view));
  WaitBox_Begin();
  WaitBox_SetLabel(t->waitLabel);
  WaitBox_SetRange(0, 99);
  ReportRow row{};
  if (t->rowCount == 0) {
    cb.ResetRow(t, &row);
    cb.NextRow(t, &row);
    std::uint32_t count = 0;
    while (cb.IsRow(t, &row)) {
      if (++count % kProgressStep == 0) WaitBox(1, 99, 1);
      cb.NextRow(t, &row);
    }
    t->rowCount = count;
  }
  if (cb.Prepare != nullptr) cb.Prepare(t, ctx);
  ReportSize size{};
  cb.ResetRow(t, &row);
  cb.NextRow(t, &row);
  if (t->fixedWidths != 0 && t->wrapCells == 0) {
    // Every row has the height of the first.
    if (cb.MeasureRow != nullptr && cb.IsRow(t, &row)) cb.MeasureRow(t, &row, &size, ctx);
  } else {
    std::uint32_t number = 0;
    while (cb.IsRow(t, &row)) {
      *flags |= cb.MeasureRow != nullptr ? cb.MeasureRow(t, &row, &size, ctx) : kReportAllFlags;
      if (cb.AfterMeasureRow != nullptr) cb.AfterMeasureRow(t, &row, &size);
      if (++number % kProgressStep == 0 && number <= t->rowCount) WaitBox(number, t->rowCount, 1);
      cb.NextRow(t, &row);
    }
  }
  if (cb.FinishWidths != nullptr) cb.FinishWidths(t, ctx);
  WaitBox_SetRange(99, 100);
  cb.Paginate(t, t->view, ctx);
  t->tableWidth = std::max(t->tableWidth, t->pageWidth);
  *flags |= fit_extent(t);
  WaitBox_End();
}

}  // namespace

std::int32_t ReportTable_HeightOf(ReportTable* table, ReportRow* row) {
  return table->cb.RowHeight != nullptr ? table->cb.RowHeight(table, row) : table->rowHeight;
}

std::int32_t ReportTable_GapOf(ReportTable* table, ReportRow* row) {
  return table->cb.RowGap != nullptr ? table->cb.RowGap(table, row) : table->rowGap;
}

std::uint16_t ReportTable_BuildPages(ReportTable* table) {
  table->pagesBuilt = 0;
  table->tableWidth = 0;
  std::uint16_t flags = 0;
  ReportDevice device(table->view);
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, device.get(), device.get(), 1, nullptr, 0);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { build(table, &ctx, &flags); });
  DrawCtx_End(&ctx);
  if (code != 0) {
    if (code == kErrCancelled) {
      // The next build counts again.
      table->pageCount = 1;
      table->rowCount = 0;
    }
    ErrorLongJmp(code);
  }
  table->pagesBuilt = 1;
  return flags;
}

std::uint16_t ReportTable_Paginate(ReportTable* table, ViewState* view, DrawCtx* dc) {
  std::uint16_t flags = 0;
  if (table->headingText[0] != 0) {
    table->headingRun.color = static_cast<COLORREF>(table->headingStyleA);
    table->headingRun.align = static_cast<std::uint32_t>(table->headingStyleB);
    table->headingRun.font = table->headingFont;
    ReportTable_LayoutText(dc, &table->headingBox, &table->textLines, &table->headingRun,
                           table->headingText);
    table->tableWidth = std::max(table->tableWidth, table->headingBox.width);
  }
  SIZE size{};
  table->chartTitleShown = 0;
  if (table->cb.MeasureChartTitle != nullptr && view != nullptr &&
      table->cb.MeasureChartTitle(view, dc, &size) != 0) {
    // A title taller than a page is left out rather than placed.
    if (size.cy <= table->pageHeight) {
      table->chartTitleShown = 1;
      table->chartTitleWidth = size.cx;
      table->chartTitleHeight = size.cy;
      if (size.cx > table->tableWidth) {
        table->tableWidth = size.cx;
        if (size.cx > table->pageWidthLimit) flags |= kReportTableWide;
        table->widestWidth = std::max(table->widestWidth, table->tableWidth);
      }
    }
  }
  // A view rendered as a book item tells the book which individuals each page shows.
  const BookRefHooks& refs = Print_BookRefHooks();
  const bool book = view != nullptr && refs.is_active != nullptr && refs.is_active(view);
  if (book && refs.begin_item != nullptr) refs.begin_item(view);
  ReportRow row{};
  table->cb.ResetRow(table, &row);
  table->cb.NextRow(table, &row);
  table->pageCount = 1;
  table->cb.FillPage(table, 1, dc, &row);
  while (table->cb.IsRow(table, &row)) {
    if (table->pageCount == kPageCountMax) {
      // The rows beyond the last page a view can number are not shown.
      flags |= kReportPagesReduced;
      break;
    }
    ++table->pageCount;
    table->cb.FillPage(table, table->pageCount, dc, &row);
  }
  if (book && refs.end_item != nullptr) refs.end_item(view);
  return flags;
}

namespace {

// The book's references of a placed row: its individual, and the second person of a couple's
// row (the marriage reports); other reports keep a value index, a field or a marriage there.
void add_book_refs(ReportTable* table, std::uint16_t page, const ReportRow& row) {
  const BookRefHooks& refs = Print_BookRefHooks();
  ViewState* view = table->view;
  if (view == nullptr || refs.add == nullptr || refs.is_active == nullptr ||
      !refs.is_active(view) || row.value[0] == 0) {
    return;
  }
  const std::uint32_t people[2] = {row.value[0], row.value[1]};
  const bool couple = row.value[1] != 0 && ReportTable_RowsHaveCouples(table);
  refs.add(view, page, people, couple ? 2 : 1);
}

}  // namespace

std::uint16_t ReportTable_FillPage(ReportTable* table, std::uint16_t page, DrawCtx* dc,
                                   ReportRow* row) {
  ReportTableCallbacks& cb = table->cb;
  ensure_page(table, page);
  ReportRow previous{};
  cb.ResetRow(table, &previous);
  table->pages[page].firstRow = *row;
  measure_head(table, page, dc, table->headingEveryPage != 0 || page == 1);
  ReportPos position{0, table->pages[page].top, 0};
  if (table->columnHeadsShown != 0) {
    position.y += table->columns[0].headHeight + table->headsGap;
  }
  for (;;) {
    ReportPos next{};
    if (cb.PlaceRow(table, page, &previous, row, &position, &next) == kReportPageFull) break;
    previous = *row;
    position = next;
    add_book_refs(table, page, previous);
    cb.NextRow(table, row);
    if (!cb.IsRow(table, row)) {
      table->pageCount = page;
      break;
    }
  }
  ReportRow last = previous;
  if (!cb.IsRow(table, &previous) && cb.IsRow(table, row)) {
    // A row taller than a page stands alone on its page and is cut when drawn; the chart
    // title, if it follows, goes below it.
    last = *row;
    cb.NextRow(table, row);
    if (!cb.IsRow(table, row)) table->pageCount = page;
  }
  if (!cb.IsRow(table, row) && table->chartTitleShown != 0 && cb.PlaceChartTitle != nullptr) {
    cb.PlaceChartTitle(table, page, dc, &last, &position);
  }
  return 0;
}

void ReportTable_PlaceChartTitle(ReportTable* table, std::uint16_t page, DrawCtx* dc,
                                 ReportRow* last, ReportPos* last_position) {
  std::int32_t y = last_position->y + ReportTable_HeightOf(table, last) + table->chartTitleGap;
  if (y + table->chartTitleHeight > table->pageHeight - table->pages[page].bottomReserve &&
      page < kPageCountMax) {
    const auto next = static_cast<std::uint16_t>(page + 1);
    table->pageCount = next;
    ensure_page(table, next);
    table->cb.ResetRow(table, &table->pages[next].firstRow);
    measure_head(table, next, dc, table->headingEveryPage != 0);
    y = table->pages[next].top;
  }
  table->chartTitleX = 0;
  table->chartTitleY = y;
}

void ReportTable_HeadBand(ReportTable* table, std::uint16_t page, DrawCtx* dc, std::int32_t width,
                          POINT* head, std::int32_t* remaining, int draw) {
  TextRun run{};
  const bool heading = page == 1 || table->headingEveryPage != 0;
  run.text = heading ? table->headingText : "";
  run.length = heading ? ReportText_Length(table->headingText) : 0;
  run.color = static_cast<COLORREF>(table->headingStyleA);
  run.align = static_cast<std::uint32_t>(table->headingStyleB);
  run.font = table->headingFont;
  const LinePen pen{table->bandPen[0], table->bandPen[1], static_cast<COLORREF>(table->bandPen[2])};
  Draw_HeadingRule(dc, table->bandRuleStyle, &pen, &run, POINT{0, 0}, width, table->pageHeight,
                   table->headingGap, head, remaining, draw);
}

void ReportTable_MeasurePageHead(ReportTable* table, std::uint16_t page, DrawCtx* dc, POINT* head,
                                 std::int32_t* remaining) {
  ReportTable_HeadBand(table, page, dc, table->pageWidth, head, remaining, 0);
}

void ReportTable_LayoutText(DrawCtx* dc, BoxFormat* box, BoxLineSet* lines, TextRun* run,
                            const char* text, std::uint16_t maximum_lines) {
  const std::uint16_t length = ReportText_Length(text);
  if (length == 0) {
    box->width = box->height = 0;
    return;
  }
  run->text = text;
  run->length = length;
  BoxText_Reset(dc, lines);
  box->width = box->height = 0;
  BoxFmt_Init(box);
  // Up to maximum_lines lines, each ended by a CR LF: the column widens to the widest, and the
  // run ends with its text (it is not filled out with empty lines).
  const unsigned one_run = maximum_lines > 1 ? kBoxOneLine : 0u;
  BoxText_Layout(dc, box, lines, run, &kReportNoBreaks, 0,
                 std::max<std::uint16_t>(maximum_lines, 1), kBoxGrow | kBoxWiden | one_run, 0);
}

int ReportTable_LayoutFitted(DrawCtx* dc, BoxFormat* box, BoxLineSet* lines, const BreakSet* breaks,
                             TextRun* run, const char* text, std::int32_t width,
                             std::uint16_t maximum_lines) {
  run->text = text != nullptr ? text : "";
  run->length = ReportText_Length(text);
  box->width = width;
  box->height = 0;
  BoxText_Reset(dc, lines);
  BoxFmt_Init(box);
  BoxTextMeasure measure{};
  int result =
      BoxText_LayoutMeasure(dc, box, lines, run, breaks, 0, std::max<int>(1, maximum_lines),
                            kBoxGrow | kBoxOneLine, 0, &measure);
  if (box->height == 0 && result == kBoxTextOk) {
    result = BoxText_Layout(dc, box, lines, run, &kReportNoBreaks, 0, 1, kBoxGrow, 0);
  }
  if (run->length == 0) {
    box->width = 0;
    return 0;
  }
  if (result == kBoxTextOk) box->width = measure.width;
  return result;
}

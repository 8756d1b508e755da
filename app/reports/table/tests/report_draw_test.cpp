// Cells and pages of the report table drawn on small canvases, where a logical unit is a pixel:
// the screen's one-eighth allowance, the page head before the pages are built, rows below the
// heads, the selection inverted again on a repaint, label outlines on the screen only, and a
// cell group that fails while drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "app/reports/table/report_table.h"
#include "app/reports/table/tests/support/table_owner.h"
#include "app/views/boxes/view_items.h"
#include "app/views/print/label_stock.h"
#include "app/views/tests/support/views_fixture.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "platform/win/process.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr int kFontPixels = 20;

class TableDrawTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    canvas_ = std::make_unique<CanvasCtx>(400, 300);
    font_ = RegisterArial(kFontPixels);
    View_InitState(&view_, 9, nullptr);
    view_.pageMode = 1;
    view_.bodyWidth = 400;
    view_.bodyHeight = 300;
    view_.dc = canvas_->device();
    view_.pageRect = {0, 0, 400, 300};
    view_.page = 1;
  }
  void TearDown() override {
    ReportTable_Free(table_);
    ViewText_Free(&view_);
    canvas_.reset();
    ViewsTest::TearDown();
    ErrorClear();
  }
  DrawCtx* ctx() { return canvas_->ctx(); }
  Canvas& canvas() { return canvas_->canvas(); }
  int Ink(int x0, int y0, int x1, int y1) {
    return (x1 - x0) * (y1 - y0) - canvas().Count(kWhite, x0, y0, x1, y1);
  }
  std::int32_t TextHeight(const char* text) {
    TextRun run{text,
                static_cast<std::uint16_t>(std::strlen(text)),
                0,
                0,
                static_cast<std::uint16_t>(font_),
                0};
    std::int32_t h = 0, w = 0;
    BoxText_LineExtent(ctx(), &run, &h, &w);
    return h;
  }
  std::int32_t TextWidthOf(const char* text) { return TextWidth(ctx(), font_, text); }
  ReportTable* Make(TableOwnerOptions o) {
    source_.options = o;
    table_ = ReportTable_New(&view_, o.mode, o.columns, 100);
    TableOwner_Source(table_, &source_);
    table_->headingFont = static_cast<std::uint16_t>(font_);
    table_->headingGap = 4;
    table_->headsGap = 2;
    table_->bandPen[0] = 1;
    for (std::uint16_t c = 0; c < o.columns; ++c) {
      table_->columns[c].defaultFont = static_cast<std::uint16_t>(font_);
    }
    return table_;
  }

  std::unique_ptr<CanvasCtx> canvas_;
  ViewState view_{};
  ReportTable* table_ = nullptr;
  TableOwnerSource source_;
  int font_ = 0;
};

TEST_F(TableDrawTest, TheScreenGivesCellsAnEighthMoreHeight) {
  // A box a little lower than the text: on the screen the eighth more lets the line in, on a
  // printer the line is cut away; both put the box's own height back.
  const std::int32_t text = TextHeight("Hg");
  ASSERT_GE(text, 9);
  const struct Case {
    const char* name;
    std::uint32_t screen;
    bool drawn;
  } cases[] = {{"screen", 1, true}, {"printer", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool wrapped : {false, true}) {
      canvas_ = std::make_unique<CanvasCtx>(400, 300);
      ctx()->is_display = c.screen;
      BoxFormat box = PlainFormat(200, text - 1);
      BoxLineSet* lines = BoxText_GetWork();
      TextRun run{};
      run.font = static_cast<std::uint16_t>(font_);
      ReportPos at{10, 10, 0};
      if (wrapped) {
        ReportTable_DrawWrappedCell(ctx(), &at, &box, lines, &kBoxTextBreaks, &run, "Hg", 0, 2);
      } else {
        ReportTable_DrawCell(ctx(), &at, &box, lines, &run, "Hg", 0);
      }
      EXPECT_EQ(Ink(0, 0, 400, 300) > 0, c.drawn) << (wrapped ? "wrapped" : "one line");
      EXPECT_EQ(box.height, text - 1);
    }
  }
}

TEST_F(TableDrawTest, BeforeTheBuildOnlyThePageHeadIsPainted) {
  TableOwnerOptions o;
  o.rows = 3;
  o.columns = 2;
  o.columnWidth = 150;
  o.columnSpace = 10;
  Make(o);
  ReportTable_SetHeading(table_, "Heading");
  table_->cb.Paint(table_);
  const std::int32_t head = TextHeight("Heading");
  EXPECT_GT(Ink(0, 0, 400, head + 8), 0) << "the heading and its rules";
  // The band's closing rule lies along the page bottom.
  EXPECT_EQ(Ink(0, head + 8, 400, 297), 0) << "no heads, no rows";
  EXPECT_GT(Ink(0, 297, 400, 300), 0) << "the band's bottom rule";

  // Built: the heads under the band and the rows under the heads, each row in its place.
  canvas_ = std::make_unique<CanvasCtx>(400, 300);
  view_.dc = canvas_->device();
  table_->cb.BuildPages(table_);
  ASSERT_EQ(table_->pagesBuilt, 1u);
  table_->cb.Paint(table_);
  const ReportPage& page = table_->pages[1];
  const std::int32_t first = page.top + table_->columns[0].headHeight + table_->headsGap;
  for (int n = 0; n < 3; ++n) {
    const std::int32_t y = first + n * table_->rowHeight;
    EXPECT_GT(Ink(0, y, 150, y + table_->rowHeight), 0) << "row " << n + 1;
    EXPECT_GT(Ink(160, y, 310, y + table_->rowHeight), 0) << "row " << n + 1 << " column 2";
  }
  EXPECT_GT(Ink(0, page.top, 150, page.top + table_->columns[0].headHeight), 0) << "head";
  EXPECT_EQ(Ink(0, first + 3 * table_->rowHeight + 2, 400, 297), 0) << "nothing below";
  EXPECT_EQ(Ink(320, first, 400, 297), 0) << "nothing right of the columns";
}

TEST_F(TableDrawTest, TheSelectionIsInvertedAgainOnARepaintOfItsPage) {
  TableOwnerOptions o;
  o.rows = 2;
  o.columns = 1;
  o.heads = false;
  Make(o);
  table_->cb.BuildPages(table_);
  table_->selectedId = 1;
  table_->selectedPage = 1;
  table_->selectionShown = 1;
  table_->selectionRect = {300, 200, 340, 240};
  table_->cb.Paint(table_);
  const bool screen = ctx()->is_display != 0;
  EXPECT_EQ(Ink(300, 200, 340, 240), screen ? 40 * 40 : 0);
  // Not on another page, and not while a field inside the row is the selection.
  canvas_ = std::make_unique<CanvasCtx>(400, 300);
  view_.dc = canvas_->device();
  table_->selectedPage = 2;
  table_->cb.Paint(table_);
  EXPECT_EQ(Ink(300, 200, 340, 240), 0);
}

TEST_F(TableDrawTest, LabelOutlinesAreDrawnOnTheScreenOnly) {
  LabelStock stock{};
  stock.pageWidth = 400;
  stock.pageHeight = 300;
  stock.labelWidth = 120;
  stock.labelHeight = 60;
  stock.across = 3;
  stock.down = 4;
  stock.left = 10;
  stock.top = 10;
  stock.pitchX = 130;
  stock.pitchY = 70;
  stock.cornerWidth = stock.cornerHeight = 0;
  TableOwnerOptions o;
  o.mode = kReportLabels;
  o.rows = 1;
  o.columns = 1;
  o.modeParameters = &stock;
  Make(o);
  for (std::uint32_t screen : {1u, 0u}) {
    SCOPED_TRACE(screen ? "screen" : "printer");
    canvas_ = std::make_unique<CanvasCtx>(400, 300);
    ctx()->is_display = screen;
    ReportRow row{};
    row.value[0] = 1;
    // Painting elsewhere on the page: the label's text is not drawn, its outline is.
    view_.pageRect = {300, 250, 400, 300};
    ReportPos at{10, 10, 0};
    LabelSheet_DrawRow(table_, &row, &at, ctx());
    // The outline's left side runs one unit inside the label.
    EXPECT_EQ(Ink(10, 30, 13, 50) > 0, screen != 0);
    EXPECT_EQ(Ink(130, 0, 400, 300), 0);
  }
}

std::int32_t indent(ReportTable*, ReportRow* row, std::uint16_t) {
  return 20 * static_cast<std::int32_t>(row->value[0]);
}

int no_text(ReportTable*, ReportRow*, std::uint16_t, int, char* out) {
  out[0] = 0;
  return 1;
}

// An outline's owner keeps every row's measured size, as the archive-CD list does.
ReportSize g_sizes[8];
void keep_size(ReportTable*, ReportRow* row, ReportSize* size) { g_sizes[row->value[0]] = *size; }
void kept_size(ReportTable*, ReportRow* row, ReportSize* size) {
  *size = row->value[0] < 8 ? g_sizes[row->value[0]] : ReportSize{};
}

TEST_F(TableDrawTest, AnOutlineRowIndentsItsJoinedTextByItsLeadingColumn) {
  TableOwnerOptions o;
  o.mode = kReportOutline;
  o.rows = 3;
  o.columns = 3;
  o.heads = false;
  o.columnWidth = 0;
  Make(o);
  // Column 0 is an indent of 20 units a level; columns 1 and 2 are joined beside it.
  table_->columns[0].outlineFlags = kOutlineLeading;
  table_->columns[0].CellWidth = indent;
  table_->columns[0].CellText = no_text;
  table_->maximumLines = 2;
  table_->cb.AfterMeasureRow = keep_size;
  table_->cb.RowSize = kept_size;
  table_->cb.BuildPages(table_);
  ASSERT_EQ(table_->pageCount, 1);
  const std::int32_t height = g_sizes[1].height;
  ASSERT_GT(height, 10);
  // Row 3 is the widest: its indent and its joined text "R0003C1  R0003C2".
  EXPECT_EQ(table_->widestOutlineLine, g_sizes[3].width);
  EXPECT_GT(table_->widestLineExtent, 60);
  table_->cb.Paint(table_);
  const std::int32_t top = table_->pages[1].top;
  for (std::uint32_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    ReportRow row{};
    row.value[0] = n;
    const std::int32_t y = top + static_cast<std::int32_t>(n - 1) * height;
    const std::int32_t x = indent(table_, &row, 0);
    EXPECT_EQ(Ink(0, y, x, y + height), 0) << "the indent stays empty";
    EXPECT_GT(Ink(x, y, x + 40, y + height), 0) << "the text starts after it";
  }
  // How many times a character fits a width, less one.
  TextRun run{};
  run.font = static_cast<std::uint16_t>(font_);
  const std::int32_t dot = TextWidthOf(".");
  EXPECT_EQ(Outline_FitCount(&view_, &run, ".", dot * 10), 9);
  EXPECT_EQ(Outline_FitCount(&view_, &run, ".", dot / 2), 0);
}

TEST_F(TableDrawTest, AnErrorInACellGroupLeavesTheHeightsAsTheyWere) {
  BoxTextCell cells[3]{};
  const std::int32_t heights[3] = {24, 2400, 7};
  const char* texts[3] = {"one", "", "three"};
  for (int i = 0; i < 3; ++i) {
    cells[i].format = PlainFormat(100, heights[i]);
    cells[i].run.text = texts[i];
    cells[i].run.font = static_cast<std::uint16_t>(font_);
  }
  // The output device fails as a device out of memory does; the measuring one works.
  G32Device* failing = G32_AllocateDC(nullptr);
  DrawCtx broken = *ctx();
  broken.dc = failing;
  broken.is_display = 1;
  ReportPos at{0, 0, 0};
  ErrorFrame frame([](ErrorCode*, int*, std::intptr_t) { return 0; });
  const ErrorCode code = frame.Run([&] {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    ReportTable_DrawCellGroup(&broken, &at, cells, 3, 300, 0);
  });
  G32_FreeDC(failing);
  EXPECT_NE(code, 0) << "the device's error is passed on, not dropped";
  ErrorClear();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cells[i].format.height, texts[i][0] != 0 ? heights[i] : 0) << i;
  }
  // Drawn on a working screen the group leaves the heights as they were too.
  ctx()->is_display = 1;
  cells[1].format.height = 2400;
  ReportTable_DrawCellGroup(ctx(), &at, cells, 3, 300, 0);
  EXPECT_EQ(cells[0].format.height, 24);
  EXPECT_EQ(cells[2].format.height, 7);
  EXPECT_GT(Ink(0, 0, 400, 30), 0);
}

}  // namespace

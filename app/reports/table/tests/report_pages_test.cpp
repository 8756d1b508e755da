// Page building of the report table over a test owner with set row sizes: the paging, heading
// and title rules as tables of cases, a model test of random row and head heights against a
// plain reference paginator, fitting the view's limits, and the failures of a build.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/reports/table/report_table.h"
#include "app/reports/table/tests/support/table_owner.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/font_table.h"
#include "app/views/print/label_stock.h"
#include "app/views/tests/support/views_fixture.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "platform/win/dc.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"

namespace {

constexpr std::int32_t kPageWidth = 19200;   // 8 inches
constexpr std::int32_t kPageHeight = 24000;  // 10 inches

class TablePagesTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    font_ = RegisterArial(200);
    View_InitState(&view_, 9, nullptr);
    view_.pageMode = 1;
    view_.bodyWidth = view_.setupWidth = kPageWidth;
    view_.bodyHeight = view_.setupHeight = kPageHeight;
    view_.paperWidth = kPageWidth + 2400;
    view_.paperHeight = kPageHeight + 2400;
    view_.margins = {1200, 1200, 1200, 1200};
  }
  void TearDown() override {
    ReportTable_Free(table_);
    ViewText_Free(&view_);
    if (view_.printDC != nullptr) G32_FreeDC(view_.printDC);
    if (screen_ != nullptr) ReleaseDC(nullptr, screen_);
    ViewsTest::TearDown();
    ErrorClear();
  }

  // A table of the owner's rows; the build is the caller's.
  ReportTable* Make(const TableOwnerOptions& options) {
    ReportTable_Free(table_);
    source_ = TableOwnerSource{};
    source_.options = options;
    table_ = ReportTable_New(&view_, options.mode, options.columns, 255);
    TableOwner_Source(table_, &source_);
    table_->headingFont = static_cast<std::uint16_t>(font_);
    for (std::uint16_t c = 0; c < std::max<std::uint16_t>(1, options.columns); ++c) {
      table_->columns[c].defaultFont = static_cast<std::uint16_t>(font_);
    }
    return table_;
  }

  // The rows of each page: the first row's number up to the row before the next page's.
  std::vector<std::vector<std::uint32_t>> Pages() {
    std::vector<std::vector<std::uint32_t>> pages;
    for (std::uint16_t p = 1; p <= table_->pageCount; ++p) {
      std::vector<std::uint32_t> rows;
      ReportRow row = table_->pages[p].firstRow;
      const std::uint32_t next = p < table_->pageCount ? table_->pages[p + 1].firstRow.value[0] : 0;
      while (row.value[0] != 0 && row.value[0] != next) {
        rows.push_back(row.value[0]);
        table_->cb.NextRow(table_, &row);
      }
      pages.push_back(rows);
    }
    return pages;
  }

  ViewState view_{};
  ReportTable* table_ = nullptr;
  TableOwnerSource source_;
  int font_ = 0;
  HDC screen_ = nullptr;
};

// The reference: rows in order, a page full when the next row's bottom passes the room; a row
// that does not fit an empty page stands alone.
std::vector<std::vector<std::uint32_t>> ReferencePages(const std::vector<std::int32_t>& heights,
                                                       std::int32_t gap, std::int32_t first_room,
                                                       std::int32_t room) {
  std::vector<std::vector<std::uint32_t>> pages(1);
  std::int64_t used = 0;
  std::int32_t limit = first_room;
  for (std::uint32_t n = 1; n <= heights.size(); ++n) {
    const std::int32_t h = heights[n - 1];
    const std::int64_t y = pages.back().empty() ? 0 : used + gap;
    if (!pages.back().empty() && y + h > limit) {
      pages.emplace_back();
      limit = room;
      used = 0;
    }
    const std::int64_t top = pages.back().empty() ? 0 : used + gap;
    pages.back().push_back(n);
    used = top + h;
    if (pages.back().size() == 1 && h > limit) {
      // Alone on its page: the next row starts a new one.
      pages.emplace_back();
      limit = room;
      used = 0;
    }
  }
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

TEST_F(TablePagesTest, RowsFillPagesUnderTheHeadBand) {
  // Room below the band and the heads: the page height less the band (no heading text) and the
  // heads' height and gap, which the table measures; each case's heights are fractions of it.
  TableOwnerOptions probe;
  probe.rows = 1;
  const std::int32_t one[] = {100};
  probe.heights = one;
  probe.heightCount = 1;
  Make(probe);
  table_->cb.BuildPages(table_);
  const std::int32_t top = table_->pages[1].top + table_->columns[0].headHeight + table_->headsGap;
  const std::int32_t room = kPageHeight - table_->pages[1].bottomReserve - top;
  ASSERT_GT(room, 20000);

  const struct Case {
    const char* name;
    std::vector<std::int32_t> heights;
    std::int32_t gap;
    std::vector<std::vector<std::uint32_t>> pages;
  } cases[] = {
      {"no rows: one page whose first row is empty", {}, 0, {{}}},
      {"the last row ends exactly at the page bottom",
       {room / 4, room / 4, room / 4, room / 4},
       0,
       {{1, 2, 3, 4}}},
      {"one unit more starts a page",
       {room / 4, room / 4, room / 4, room / 4 + 4},
       0,
       {{1, 2, 3}, {4}}},
      {"gaps count between rows",
       {room / 4, room / 4, room / 4, room / 4 - 30},
       20,
       {{1, 2, 3}, {4}}},
      {"a row taller than a page stands alone",
       {1000, room + 500, 1000, 1000},
       0,
       {{1}, {2}, {3, 4}}},
      {"a tall first row", {room * 2, 1000}, 0, {{1}, {2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableOwnerOptions o;
    o.rows = static_cast<std::uint32_t>(c.heights.size());
    o.heights = c.heights.empty() ? one : c.heights.data();
    o.heightCount = c.heights.empty() ? 1 : static_cast<std::uint32_t>(c.heights.size());
    o.rowGap = c.gap;
    Make(o);
    const std::uint16_t flags = table_->cb.BuildPages(table_);
    EXPECT_EQ(flags & (kReportWidthRefused | kReportPagesReduced), 0);
    EXPECT_EQ(table_->pagesBuilt, 1u);
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_EQ(table_->rowCount, o.rows);
    EXPECT_EQ(view_.pagesDown, table_->pageCount) << "the view's extent follows the pages";
  }
}

TEST_F(TablePagesTest, RandomRowsAndHeadsMatchAReferencePaginator) {
  std::mt19937 random(20261218);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::uniform_int_distribution<int> count(0, 400);
    std::uniform_int_distribution<std::int32_t> height(1, kPageHeight / 3);
    std::vector<std::int32_t> heights(static_cast<std::size_t>(count(random)));
    for (auto& h : heights) h = round % 7 == 0 ? height(random) * 4 : height(random) / 8 + 1;
    TableOwnerOptions o;
    o.rows = static_cast<std::uint32_t>(heights.size());
    o.heights = heights.data();
    o.heightCount = static_cast<std::uint32_t>(heights.size());
    o.heights = heights.empty() ? nullptr : heights.data();
    o.rowGap = static_cast<std::int32_t>(random() % 200);
    o.heads = round % 2 == 0;
    o.bandRuleStyle = static_cast<std::int32_t>(random() % 6);
    Make(o);
    if (heights.empty()) table_->cb.RowHeight = nullptr;
    table_->bandPen[0] = static_cast<std::int32_t>(random() % 60);
    table_->headsGap = static_cast<std::int32_t>(random() % 500);
    table_->cb.BuildPages(table_);

    // Every row on exactly one page, in order.
    const auto pages = Pages();
    std::vector<std::uint32_t> all;
    for (const auto& p : pages) all.insert(all.end(), p.begin(), p.end());
    std::vector<std::uint32_t> expected(heights.size());
    for (std::uint32_t n = 0; n < expected.size(); ++n) expected[n] = n + 1;
    ASSERT_EQ(all, expected);
    // No page overfull unless its single row is.
    for (std::uint16_t p = 1; p <= table_->pageCount; ++p) {
      const auto& rows = pages[p - 1];
      std::int64_t bottom =
          table_->pages[p].top +
          (table_->columnHeadsShown ? table_->columns[0].headHeight + table_->headsGap : 0);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        bottom += (i == 0 ? 0 : o.rowGap) + heights[rows[i] - 1];
      }
      if (rows.size() > 1) {
        EXPECT_LE(bottom, kPageHeight - table_->pages[p].bottomReserve) << p;
      }
    }
    // And the same breaks as the reference.
    const std::int32_t top =
        table_->pages[1].top +
        (table_->columnHeadsShown ? table_->columns[0].headHeight + table_->headsGap : 0);
    const std::int32_t room = kPageHeight - table_->pages[1].bottomReserve - top;
    auto reference = ReferencePages(heights, o.rowGap, room, room);
    if (heights.empty()) reference = {{}};
    EXPECT_EQ(pages, reference);
  }
}

SIZE g_title{0, 0};
int test_title(ViewState*, DrawCtx*, SIZE* size) {
  *size = g_title;
  return g_title.cy != 0;
}

TEST_F(TablePagesTest, TheChartTitleFollowsTheLastRowOrOpensAPage) {
  TableOwnerOptions o;
  const std::int32_t heights[] = {6000};
  o.heights = heights;
  o.heightCount = 1;
  const struct Case {
    const char* name;
    std::uint32_t rows;
    SIZE title;
    std::uint16_t pages;
    bool shown;
    std::int32_t y;  // -1: the top of the title's page
  } cases[] = {
      {"no rows: below the rows' start", 0, {4000, 1000}, 1, true, 1200},
      {"after the last row and the gap", 2, {4000, 1000}, 1, true, 12000 + 1200},
      {"one too many for the page opens a page", 3, {4000, 6000}, 2, true, -1},
      {"taller than a page: left out", 1, {4000, kPageHeight + 1}, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o.rows = c.rows;
    o.heads = false;
    o.bandRuleStyle = 0;
    Make(o);
    g_title = c.title;
    table_->cb.MeasureChartTitle = test_title;
    table_->cb.BuildPages(table_);
    EXPECT_EQ(table_->pageCount, c.pages);
    EXPECT_EQ(table_->chartTitleShown != 0, c.shown);
    if (!c.shown) continue;
    const std::int32_t top = table_->pages[table_->pageCount].top;
    EXPECT_EQ(table_->chartTitleY, c.y < 0 ? top : top + c.y);
    EXPECT_EQ(table_->chartTitleHeight, c.title.cy);
    if (c.pages > 1) {
      EXPECT_EQ(table_->pages[c.pages].firstRow.value[0], 0u) << "the title's page holds no row";
    }
  }
}

TEST_F(TablePagesTest, TheHeadingReservesRoomOnPageOneOrOnEveryPage) {
  TableOwnerOptions o;
  o.rows = 60;
  const std::int32_t heights[] = {2000};
  o.heights = heights;
  o.heightCount = 1;
  o.heads = false;
  for (bool every : {false, true}) {
    SCOPED_TRACE(every ? "every page" : "page one");
    o.headingEveryPage = every;
    Make(o);
    // The heading comes from the view's title; the pages are placed as the build does.
    ReportTable_SetHeading(table_, "Family Report");
    DrawCtx ctx{};
    HDC screen = GetDC(nullptr);
    G32Device* device = G32_AllocateDC(screen);
    DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
    table_->cb.Paginate(table_, &view_, &ctx);
    DrawCtx_End(&ctx);
    G32_FreeDC(device);
    ReleaseDC(nullptr, screen);
    ASSERT_GE(table_->pageCount, 3);
    const ReportPage& one = table_->pages[1];
    const ReportPage& two = table_->pages[2];
    EXPECT_EQ(one.headingShown, 1u);
    EXPECT_EQ(two.headingShown, every ? 1u : 0u);
    if (every) {
      EXPECT_EQ(two.top, one.top);
    } else {
      EXPECT_LT(two.top, one.top) << "later pages keep only the band's rules";
      EXPECT_GT(two.top, 0) << "the rule under the heading stays";
    }
    EXPECT_GT(table_->headingBox.width, 0);
  }
}

TEST_F(TablePagesTest, ColumnsTooWideForTheViewAreDroppedFromTheRight) {
  // A print device that draws at most about ten inches across: one page of 8.5 inches.
  screen_ = GetDC(nullptr);
  view_.printDC = G32_AllocateDC(screen_);
  G32_SetMapMode(view_.printDC, MM_ANISOTROPIC);
  G32_SetWindowExtEx(view_.printDC, 2147483, 2147483, nullptr);
  G32_SetViewportExtEx(view_.printDC, 1, 1, nullptr);
  TableOwnerOptions o;
  o.rows = 10;
  o.columnWidth = 6000;
  o.columnSpace = 240;
  o.heads = false;
  Make(o);
  const std::uint16_t flags = table_->cb.BuildPages(table_);
  EXPECT_NE(flags & kReportWidthRefused, 0);
  EXPECT_EQ(table_->columnCount, 3);
  EXPECT_EQ(table_->tableWidth, 6000 * 3 + 240 * 2);
  EXPECT_EQ(view_.tooWide, 0u);
  // A label sheet has nothing to drop: the build ends keeping the flag.
  o.mode = kReportLabels;
  LabelStock stock{};
  LabelStock_Get(LabelStock_Find(425), &stock);
  LabelStock_ToUnits(&stock);
  o.modeParameters = &stock;
  Make(o);
  table_->cb.MeasureRow = nullptr;
  table_->pageWidth = 40000;  // the sheet is wider than the device draws
  EXPECT_NE(table_->cb.BuildPages(table_) & kReportWidthRefused, 0);
  EXPECT_EQ(table_->pagesBuilt, 1u);
}

TEST_F(TablePagesTest, AFailingRowSourcePassesItsErrorAndACancelCountsAgain) {
  const struct Case {
    const char* name;
    ErrorCode error;
    std::uint32_t at;
  } cases[] = {
      {"cancelled while counting", kErrCancelled, 3000},
      {"a read error while counting", 705, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableOwnerOptions o;
    o.rows = 5000;
    o.failError = c.error;
    o.failAt = c.at;
    Make(o);
    table_->pageCount = 7;
    ErrorFrame frame([](ErrorCode*, int*, std::intptr_t) { return 0; });
    const ErrorCode code = frame.Run([&] { table_->cb.BuildPages(table_); });
    EXPECT_EQ(code, c.error);
    ErrorClear();
    EXPECT_EQ(table_->pagesBuilt, 0u);
    EXPECT_EQ(table_->rowCount, 0u);
    EXPECT_EQ(table_->pageCount, c.error == kErrCancelled ? 1 : 7);
    // The table is still sound: the next build, with the source mended, counts and pages.
    source_.options.failError = 0;
    table_->cb.BuildPages(table_);
    EXPECT_EQ(table_->rowCount, 5000u);
    EXPECT_EQ(table_->pagesBuilt, 1u);
  }
}

TEST_F(TablePagesTest, RowsAreCountedOnceAndFixedRowsMeasuredOnce) {
  TableOwnerOptions o;
  o.rows = 3000;
  o.heads = false;
  Make(o);
  table_->cb.RowHeight = nullptr;
  table_->wrapCells = 0;  // fixed widths, no wrapping: every row as high as the first
  table_->cb.BuildPages(table_);
  const std::uint32_t first = source_.nextCalls;
  EXPECT_LT(first, 3 * 3000u + 10) << "count, one measured row, placing";
  table_->cb.BuildPages(table_);
  EXPECT_LT(source_.nextCalls - first, first - 2900) << "the count is kept";
  EXPECT_GT(table_->rowHeight, 0);
}

}  // namespace

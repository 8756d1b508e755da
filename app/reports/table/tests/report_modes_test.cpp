// The modes' own rules as tables: label positions on a sheet, the outline's joined text and
// repeated patterns, column widths grown to the texts or fixed and cut, and the construction of
// each mode's callback table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/reports/table/report_table.h"
#include "app/reports/table/tests/support/table_owner.h"
#include "app/views/boxes/view_items.h"
#include "app/views/print/label_stock.h"
#include "app/views/tests/support/views_fixture.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"

namespace {

class TableModesTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    View_InitState(&view_, 9, nullptr);
    view_.bodyWidth = 19200;
    view_.bodyHeight = 24000;
  }
  void TearDown() override {
    ReportTable_Free(table_);
    ViewText_Free(&view_);
    ViewsTest::TearDown();
  }
  ViewState view_{};
  ReportTable* table_ = nullptr;
};

TEST_F(TableModesTest, EachModeInstallsItsCallbacks) {
  const struct Case {
    std::uint32_t mode;
    bool prepare, finish, fit, page_head, place_title, draw_row;
  } cases[] = {
      {kReportColumns, true, true, false, true, true, true},
      {kReportLabels, false, false, false, false, false, true},
      {kReportOutline, true, false, true, true, true, true},
      // The Kithseek report installs its own after construction.
      {kReportKithseek, false, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    table_ = ReportTable_New(&view_, c.mode, 0, 100);
    const ReportTableCallbacks& cb = table_->cb;
    EXPECT_EQ(cb.Prepare != nullptr, c.prepare);
    EXPECT_EQ(cb.FinishWidths != nullptr, c.finish);
    EXPECT_EQ(cb.FitCount != nullptr, c.fit);
    EXPECT_EQ(cb.DrawPageHead != nullptr, c.page_head);
    EXPECT_EQ(cb.PlaceChartTitle != nullptr, c.place_title);
    EXPECT_EQ(cb.DrawRow != nullptr, c.draw_row);
    EXPECT_NE(cb.BuildPages, nullptr);
    EXPECT_NE(cb.NextRow, nullptr);
    // Zero columns still give one cleared entry.
    EXPECT_EQ(table_->columnCount, 0);
    EXPECT_EQ(table_->columns[0].CellText, ReportColumn_DefaultText);
    EXPECT_EQ(table_->columns[0].width, 0);
    EXPECT_EQ(table_->pageCapacity, 5);
    EXPECT_EQ(table_->maximumLines, 1);
    EXPECT_EQ(table_->waitLabel, 6145);
    EXPECT_EQ(table_->pageHeight, 24000);
    EXPECT_EQ(table_->deviceWidth % 2400, 0) << "whole inches only";
    EXPECT_EQ(table_->pageWidthLimit, table_->deviceWidth);
    ReportTable_Free(table_);
    table_ = nullptr;
  }
  ReportTable_Free(nullptr);
  // Texts longer than 256 characters are cut.
  table_ = ReportTable_New(&view_, 0, 1, 10);
  const std::string long_text(400, 'x');
  ReportTable_SetHeading(table_, long_text.c_str());
  ReportColumn_SetHead(&table_->columns[0], long_text.c_str());
  EXPECT_EQ(std::strlen(table_->headingText), 256u);
  EXPECT_EQ(std::strlen(table_->columns[0].headText), 256u);
}

TEST_F(TableModesTest, LabelsGoAcrossThenDownThenToTheNextSheet) {
  LabelStock stock{};
  LabelStock_Get(LabelStock_Find(425), &stock);  // three across, ten down
  LabelStock_ToUnits(&stock);
  table_ = ReportTable_New(&view_, kReportLabels, 1, 100);
  table_->modeParameters = &stock;
  ReportRow previous{};
  ReportRow row{};
  row.value[0] = 1;
  ReportPos at{};
  ReportPos next{};
  struct Placed {
    std::int32_t x, y;
    int answer;
  };
  std::vector<Placed> placed;
  for (int n = 1; n <= 31; ++n) {
    const int answer = table_->cb.PlaceRow(table_, 1, &previous, &row, &at, &next);
    placed.push_back({next.x, next.y, answer});
    if (answer == kReportPageFull) {
      // A new sheet: the label starts again at the first position.
      ReportRow empty{};
      table_->cb.PlaceRow(table_, 2, &empty, &row, &at, &next);
      placed.back() = {next.x, next.y, kReportPageFull};
    }
    previous = row;
    at = next;
  }
  EXPECT_EQ(placed[0].x, stock.left);
  EXPECT_EQ(placed[0].y, stock.top);
  EXPECT_EQ(placed[2].x, stock.left + 2 * stock.pitchX);
  EXPECT_EQ(placed[3].x, stock.left) << "the fourth label starts the second line";
  EXPECT_EQ(placed[3].y, stock.top + stock.pitchY);
  EXPECT_EQ(placed[29].y, stock.top + 9 * stock.pitchY);
  for (int n = 0; n < 30; ++n) EXPECT_EQ(placed[n].answer, kReportRowFits) << n;
  EXPECT_EQ(placed[30].answer, kReportPageFull);
  EXPECT_EQ(placed[30].x, stock.left);
  EXPECT_EQ(placed[30].y, stock.top);
  ReportSize size{};
  table_->cb.RowSize(table_, &row, &size);
  EXPECT_EQ(size.width, 6300);
  EXPECT_EQ(size.height, 2400);
}

TEST(OutlineTextTest, RepeatTextFitsCopiesBelowTheLength) {
  const struct {
    const char* pattern;
    int length;
    const char* out;
  } cases[] = {
      {"abc", 10, "abcabcabc"}, {".", 5, "...."}, {"long", 3, ""},
      {"ab", 4, "ab"},          {"", 8, ""},      {"-", 1, ""},
  };
  for (const auto& c : cases) {
    char out[32];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(Outline_RepeatText(out, c.pattern, c.length), c.length);
    EXPECT_STREQ(out, c.out) << c.pattern << " " << c.length;
  }
}

int texts(ReportTable*, ReportRow* row, std::uint16_t column, int, char* out) {
  static const char* const kTexts[][4] = {{"", "Anna", "", "1850"}, {"", "Ben", "born", ""}};
  std::strcpy(out, kTexts[row->value[0] - 1][column]);
  return 1;
}

TEST_F(TableModesTest, OutlineJoinsTheTextColumnsWithinTheRowText) {
  const struct Case {
    std::int32_t capacity;
    std::uint32_t row;
    const char* joined;
  } cases[] = {
      // No separator after an empty text or after the last column.
      {100, 1, "Anna  1850"},
      {100, 2, "Ben  born  "},  // the last column is empty, not the text before it
      // Cut at the capacity, the terminating zero kept inside it.
      {8, 1, "Anna  1"},
      {5, 2, "Benb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joined);
    table_ = ReportTable_New(&view_, kReportOutline, 4, c.capacity);
    table_->columns[0].outlineFlags = kOutlineLeading;
    for (int i = 0; i < 4; ++i) {
      table_->columns[i].CellText = texts;
      table_->columns[i].columnId = static_cast<std::uint16_t>(i);
    }
    ReportRow row{};
    row.value[0] = c.row;
    Outline_JoinText(table_, &row, table_->rowText);
    EXPECT_STREQ(table_->rowText, c.joined);
    EXPECT_EQ(table_->rowTextUsed, static_cast<std::int32_t>(std::strlen(c.joined)));
    EXPECT_LT(table_->rowTextUsed, c.capacity);
    ReportTable_Free(table_);
    table_ = nullptr;
  }
}

TEST_F(TableModesTest, ColumnsGrowToTheirTextsOrKeepAFixedWidthAndCut) {
  const int font = RegisterArial(200);
  TableOwnerSource source;
  source.options.rows = 3;
  source.options.columns = 2;
  source.options.heads = true;
  for (bool fixed : {false, true}) {
    for (bool wrap : {false, true}) {
      if (wrap && !fixed) continue;
      SCOPED_TRACE(std::string(fixed ? "fixed" : "grown") + (wrap ? ", wrapped" : ""));
      source.options.columnWidth = fixed ? 300 : 0;  // narrower than any text
      table_ = ReportTable_New(&view_, kReportColumns, 2, 100);
      TableOwner_Source(table_, &source);
      table_->wrapCells = wrap ? 1 : 0;
      table_->maximumLines = 2;
      for (int c = 0; c < 2; ++c) table_->columns[c].defaultFont = static_cast<std::uint16_t>(font);
      const std::uint16_t flags = table_->cb.BuildPages(table_);
      EXPECT_EQ(table_->columnHeadsShown, 1u);
      if (!fixed) {
        EXPECT_GT(table_->columns[0].width, 300) << "grown to the text";
        EXPECT_GE(table_->columns[0].width, table_->columns[0].cellBox.width);
      } else {
        EXPECT_EQ(table_->columns[0].width, 300);
      }
      EXPECT_EQ((flags & kReportTextCut) != 0, wrap) << "a cut is flagged only in wrap mode";
      EXPECT_EQ(table_->columns[1].x, table_->columns[0].width + source.options.columnSpace);
      ReportTable_Free(table_);
      table_ = nullptr;
    }
  }
}

}  // namespace

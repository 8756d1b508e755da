// The table's default row source over the name index of a small family file, and the default
// cell text read from the row's individual.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/records/fact_display.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/index_fixture.h"
#include "app/reports/table/report_table.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

class TableRowsTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    StartDataLayer();
    String_Initialize();
    locale_reset();
    FldValue_RegisterCallbacks();
    Locale_Initialize();
    FactText_InitBuffer();
    Fact_InitBuffers();
    Draw_Init();
    View_InitState(&view_, 9, nullptr);
    table_ = ReportTable_New(&view_, kReportColumns, 1, 40);
    table_->file = file_;
  }
  void TearDown() override {
    ReportTable_Free(table_);
    Draw_Term();
    Fact_FreeBuffers();
    FactText_FreeBuffer();
    Locale_Uninitialize();
    locale_reset();
    IndexTest::TearDown();
  }
  std::vector<std::uint32_t> Walk(void (*step)(ReportTable*, ReportRow*)) {
    std::vector<std::uint32_t> ids;
    ReportRow row{};
    ReportTable_ResetRow(table_, &row);
    for (step(table_, &row); ReportTable_IsRow(table_, &row); step(table_, &row)) {
      ids.push_back(row.value[0]);
      if (ids.size() > 100) break;
    }
    return ids;
  }
  ViewState view_{};
  ReportTable* table_ = nullptr;
};

TEST_F(TableRowsTest, TheNameIndexIsWalkedBothWays) {
  EXPECT_TRUE(ReportTable_IsEmpty(table_)) << "an empty index has no row";
  EXPECT_TRUE(Walk(ReportTable_NextRow).empty());
  EXPECT_TRUE(Walk(ReportTable_PrevRow).empty());

  const std::uint32_t zoe = Add({{"Zoe", "", "Smith", ""}, {}, 2});
  const std::uint32_t adam = Add({{"Adam", "", "Smith", ""}, {}, 2});
  const std::uint32_t mary = Add({{"Mary", "", "Jones", ""}, {}, 2});
  EXPECT_FALSE(ReportTable_IsEmpty(table_));
  const std::vector<std::uint32_t> forward = Walk(ReportTable_NextRow);
  EXPECT_EQ(forward, (std::vector<std::uint32_t>{mary, adam, zoe})) << "in the index's order";
  const std::vector<std::uint32_t> back = Walk(ReportTable_PrevRow);
  EXPECT_EQ(back, (std::vector<std::uint32_t>{zoe, adam, mary})) << "from the last entry";
  // From the first entry, a step back gives the empty row.
  ReportRow row{};
  ReportTable_NextRow(table_, &row);
  ReportTable_PrevRow(table_, &row);
  EXPECT_FALSE(ReportTable_IsRow(table_, &row));

  // The default cell text is the field of the row's individual, cut to the row text's size.
  ReportTable_NextRow(table_, &row);
  std::string text(table_->rowTextSize + 16, '\0');
  EXPECT_EQ(ReportColumn_DefaultText(table_, &row, IND_NAME, 0, text.data()), 1);
  EXPECT_NE(std::string(text.c_str()).find("Jones"), std::string::npos) << text.c_str();
  const std::string long_surname(60, 'W');
  Change(mary, {{"Mary", "", long_surname, ""}, {}, 2});
  row = ReportRow{};
  row.value[0] = mary;
  ReportColumn_DefaultText(table_, &row, IND_NAME, 0, text.data());
  EXPECT_EQ(std::string(text.c_str()).size(), 40u);
}

}  // namespace

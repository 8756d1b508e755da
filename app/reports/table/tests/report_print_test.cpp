// A long report in the real main frame: the test owner shown by the view switch, its pages built
// by the view's rebuild and painted in the view window, then exported through the views' PDF
// export and read back with poppler: pdfinfo gives the page count the view reports, pdftotext
// puts each row on the page the table placed it, with the column heads on every page.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/reports/table/report_table.h"
#include "app/reports/table/tests/support/table_owner.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/print/pdf_export.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

// A report kind with a record of its own whose report the program does not build yet (the
// labels and cards): the column reports' kinds share the program's column report record.
constexpr int kReportKind = 10;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

int pdf_pages(const std::string& pdf) {
  const std::string info = CommandOutput("pdfinfo " + quoted(pdf) + " 2>&1");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string pdf_page_text(const std::string& pdf, int page) {
  return CommandOutput("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) +
                       " " + quoted(pdf) + " - 2>/dev/null");
}

class ReportPrintTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    TableOwnerOptions o;
    o.rows = 230;
    o.columns = 4;
    o.columnWidth = 0;  // widths grown to the texts
    TableOwner_Defaults() = o;
    TableOwner_Register(kReportKind);
  }
  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Report.gvx"), 4, 1);
    OpenFile(Path("Report.gvx"));
    Ini_PutString("Options", "Warnings", "False");
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    Ini_PutString("Options", "Warnings", nullptr);
    FrameFixture::TearDown();
    TableOwner_Unregister(kReportKind);
    TableOwner_Defaults() = TableOwnerOptions{};
    Draw_Term();
    ErrorClear();
  }
  std::vector<std::string> boxes_;
};

TEST_F(ReportPrintTest, EveryRowIsPrintedOnThePageTheTablePlacedIt) {
  ShowView(kReportKind);
  TableOwnerRecord* record = TableOwner_Record(State().view_window);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->table, nullptr);
  ReportTable* table = record->table;
  ViewState* v = &record->head;
  ASSERT_EQ(table->pagesBuilt, 1u);
  ASSERT_GE(table->pageCount, 3) << "a report of several pages";
  EXPECT_EQ(v->pagesDown, table->pageCount);
  // Painting the view window draws its pages without trouble.
  InvalidateRect(State().view_window, nullptr, TRUE);
  UpdateWindow(State().view_window);

  const std::string pdf = Path("report.pdf");
  ASSERT_NE(Pdf_ExportFile(v, pdf.c_str()), 0) << (boxes_.empty() ? "" : boxes_.back());
  ASSERT_EQ(pdf_pages(pdf), table->pageCount);
  std::uint32_t expected_row = 1;
  for (std::uint16_t p = 1; p <= table->pageCount; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    const std::string text = pdf_page_text(pdf, p);
    for (int c = 0; c < 4; ++c) {
      EXPECT_NE(text.find("Head " + std::to_string(c)), std::string::npos) << "heads on every page";
    }
    const std::uint32_t next = p < table->pageCount ? table->pages[p + 1].firstRow.value[0] : 231;
    EXPECT_EQ(table->pages[p].firstRow.value[0], expected_row);
    for (; expected_row < next; ++expected_row) {
      for (std::uint16_t c = 0; c < 4; ++c) {
        EXPECT_NE(text.find(TableOwner_CellText(expected_row, c)), std::string::npos)
            << TableOwner_CellText(expected_row, c);
      }
    }
    // The row before the page and the row after it are not on it.
    if (table->pages[p].firstRow.value[0] > 1) {
      EXPECT_EQ(text.find(TableOwner_CellText(table->pages[p].firstRow.value[0] - 1, 0)),
                std::string::npos);
    }
    if (next <= 230) {
      EXPECT_EQ(text.find(TableOwner_CellText(next, 0)), std::string::npos);
    }
  }
  EXPECT_EQ(expected_row, 231u);
}

}  // namespace

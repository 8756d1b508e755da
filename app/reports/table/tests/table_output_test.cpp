// The report table's text output in the real main frame, over the test owner with cells the test
// chooses: the clipboard block and its rich text (copied twice, equal), comma- and tab-separated
// files read back by Python's csv module (RFC 4180 and excel-tab), the name splitting by the
// owner's report kind, the rich-text file read by unrtf, a file that cannot be made, and the
// upload file, whose pieces join to the clipboard text and which never stays behind.
#include "app/reports/table/table_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/reports/table/report_table.h"
#include "app/reports/table/tests/support/table_owner.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_messages.h"
#include "platform/win/clipboard.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

constexpr int kOutputOwnerKind = 10;

// The cells of the rows the test shows: row n (from 1) is cells[n - 1].
std::vector<std::vector<std::string>>& OutputCells() {
  static std::vector<std::vector<std::string>> cells;
  return cells;
}

int output_cell(ReportTable* t, ReportRow* row, std::uint16_t column_id, int, char* out) {
  out[0] = 0;
  const std::uint32_t n = row->value[0];
  if (n == 0 || n > OutputCells().size()) return 1;
  const std::vector<std::string>& cells = OutputCells()[n - 1];
  const std::uint16_t c = static_cast<std::uint16_t>(column_id - 1);
  if (c >= cells.size()) return 1;
  const std::size_t size = std::min<std::size_t>(cells[c].size(), t->rowTextSize);
  std::memcpy(out, cells[c].data(), size);
  out[size] = 0;
  return 1;
}

std::string OutputSlurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Python's csv reader over a file: rows of fields.
std::vector<std::vector<std::string>> OutputReadCsv(const std::string& path, const char* dialect) {
  const std::string out = CommandOutput(
      "/usr/bin/python3 -c \"import csv,sys\n"
      "d=csv.excel_tab if sys.argv[2]=='tab' else csv.excel\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252'),dialect=d))\n"
      "sys.stdout.write(chr(30).join(chr(31).join(r) for r in rows))\" '" +
      path + "' " + dialect);
  std::vector<std::vector<std::string>> rows;
  std::size_t at = 0;
  while (at <= out.size() && !out.empty()) {
    std::size_t end = out.find('\x1e', at);
    if (end == std::string::npos) end = out.size();
    std::vector<std::string> fields;
    const std::string line = out.substr(at, end - at);
    std::size_t f = 0;
    while (true) {
      const std::size_t next = line.find('\x1f', f);
      fields.push_back(line.substr(f, next == std::string::npos ? std::string::npos : next - f));
      if (next == std::string::npos) break;
      f = next + 1;
    }
    rows.push_back(fields);
    at = end + 1;
  }
  return rows;
}

class TableOutputTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    TableOwnerOptions o;
    o.columns = 3;
    o.columnWidth = 2400;
    o.heading = "Test, Report";
    TableOwner_Defaults() = o;
    TableOwner_Register(kOutputOwnerKind);
  }
  void SetUp() override {
    ViewFrameFixture::SetUp();
    // The rich text goes through the narrative reports' pool, which gvx makes at start-up.
    GenRpt_InitMemory();
    MakeFile(Path("Output.gvx"), 4, 1);
    OpenFile(Path("Output.gvx"));
    Ini_PutString("Options", "Warnings", "False");
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      if (on_box_) on_box_(text);
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    Ini_PutString("Options", "Warnings", nullptr);
    Ini_PutString("Options", "OnlineUploadVerifyFile", nullptr);
    // What the last copy left on the clipboard is released with it.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    FrameFixture::TearDown();
    GenRpt_FreeMemory();
    TableOwner_Unregister(kOutputOwnerKind);
    TableOwner_Defaults() = TableOwnerOptions{};
    OutputCells().clear();
    Draw_Term();
    ErrorClear();
  }

  // The owner shown with these rows; its columns take their cells from OutputCells() and are items
  // 1 to 3 of the view (the first a name when `name_column`).
  ReportTable* Show(const std::vector<std::vector<std::string>>& cells, int report_kind = 0,
                    bool name_column = false) {
    OutputCells() = cells;
    TableOwner_Defaults().rows = static_cast<std::uint32_t>(cells.size());
    ShowView(kOutputOwnerKind);
    record_ = TableOwner_Record(State().view_window);
    EXPECT_NE(record_, nullptr);
    // The record was filled when the frame opened: the rows and the heading are set again.
    record_->source.options.rows = static_cast<std::uint32_t>(cells.size());
    SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
    ReportTable* t = record_->table;
    ReportTable_SetHeading(t, "Test, Report");
    t->reportKind = static_cast<std::uint16_t>(report_kind);
    const std::uint32_t codes[3] = {name_column ? IND_NAME : 8u, 8u, 8u};
    View_UseItemList(&record_->head, codes, 3);
    for (std::uint16_t c = 0; c < t->columnCount; ++c) {
      t->columns[c].CellText = output_cell;
      t->columns[c].columnId = static_cast<std::uint16_t>(c + 1);
    }
    return t;
  }

  // CopyText with the clipboard open, as Edit > Copy holds it: the block's text and the rich
  // text put beside it.
  std::string Copy(ReportTable* t, std::string* rtf) {
    EXPECT_TRUE(OpenClipboard(State().view_window));
    EmptyClipboard();
    HGLOBAL block = nullptr;
    t->cb.CopyText(t, &block);
    std::string text;
    if (block != nullptr) {
      text = static_cast<const char*>(GlobalLock(block));
      GlobalUnlock(block);
      GlobalFree(block);
    }
    if (rtf != nullptr) {
      rtf->clear();
      if (HANDLE h = GetClipboardData(RegisterClipboardFormat("Rich Text Format"))) {
        *rtf = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(h)));
        GlobalUnlock(static_cast<HGLOBAL>(h));
      }
    }
    CloseClipboard();
    return text;
  }

  TableOwnerRecord* record_ = nullptr;
  std::vector<std::string> boxes_;
  std::function<void(const std::string&)> on_box_;
};

TEST_F(TableOutputTest, CopyGivesTheTabbedTextAndTheRichTextAndASecondCopyEqualsTheFirst) {
  ReportTable* t = Show({{"Ann", "1 Jan 1900", "a\tb"}, {"Bob {x}", "", "line\r\nbreak"}});
  std::string rtf1, rtf2;
  const std::string first = Copy(t, &rtf1);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(first,
            "Test, Report\r\nHead 0\tHead 1\tHead 2\r\n"
            "Ann\t1 Jan 1900\ta\tb\r\nBob {x}\t\tline\r\nbreak\r\n");
  const std::string second = Copy(t, &rtf2);
  EXPECT_EQ(second, first);
  ASSERT_FALSE(rtf1.empty());
  EXPECT_EQ(rtf2, rtf1) << "the second production writes its rows too";

  // The rich text read back by unrtf: the heading, the heads and every cell.
  const std::string path = Path("copy.rtf");
  std::ofstream(path, std::ios::binary) << rtf1;
  const std::string words = WordsOf(CommandOutput("unrtf --text '" + path + "' 2>/dev/null"));
  for (const char* expected :
       {"Test, Report", "Head 0 Head 1 Head 2", "Ann 1 Jan 1900 a b", "Bob {x} line break"}) {
    EXPECT_NE(words.find(expected), std::string::npos) << expected << " in " << words;
  }
}

TEST_F(TableOutputTest, AnEmptyTableGivesTheHeadingAndTheHeadsOnly) {
  ReportTable* t = Show({});
  EXPECT_EQ(Copy(t, nullptr), "Test, Report\r\nHead 0\tHead 1\tHead 2\r\n");
}

TEST_F(TableOutputTest, CommaModeFieldsReadBackByPythonsCsv) {
  // The name column of the kinship report (kind 6, which splits names), then two plain columns.
  const struct {
    std::vector<std::string> cells;
    std::vector<std::string> fields;
  } cases[] = {
      {{"Smith, John", "plain 12", " trimmed  "}, {"Smith", "John", "plain 12", "trimmed"}},
      {{"Smith, John Paul, Jr.", "a,b", "say \"hi\""},
       {"Smith", "John Paul, Jr.", "a,b", "say \"hi\""}},
      {{"Madonna", "two\r\nlines", "x"}, {"Madonna", "", "two  lines", "x"}},
      {{"O\"Neil, Sean", "=1+2", "@cmd"}, {"O\"Neil", "Sean", "'=1+2", "'@cmd"}},
      {{"Lee, \"Al\"", "-5", "+x"}, {"Lee", "\"Al\"", "'-5", "'+x"}},
  };
  std::vector<std::vector<std::string>> cells;
  for (const auto& c : cases) cells.push_back(c.cells);
  ReportTable* t = Show(cells, 6);
  const std::string path = Path("kin.csv");
  ASSERT_TRUE(ReportTable_ExportDelimited(t, path.c_str(), true, 0, true));
  const auto rows = OutputReadCsv(path, "comma");
  ASSERT_EQ(rows.size(), std::size(cases) + 2) << OutputSlurp(path);
  EXPECT_EQ(rows[0], std::vector<std::string>{"Test, Report"});
  EXPECT_EQ(rows[1], (std::vector<std::string>{"Head 0", "", "Head 1", "Head 2"}))
      << "the split name takes two fields under its head";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(rows[i + 2], cases[i].fields) << "row " << i + 1;
  }
}

TEST_F(TableOutputTest, AReportThatKeepsNamesWholeQuotesTheNameAsOneField) {
  // The medical report (26) does not split: a name column is told by its item's field.
  ReportTable* t = Show({{"Smith, John", "x", "y"}, {"Plain", "x", "y"}}, 26, true);
  const std::string path = Path("medical.csv");
  ASSERT_TRUE(ReportTable_ExportDelimited(t, path.c_str(), false, 0, true));
  const std::string bytes = OutputSlurp(path);
  EXPECT_EQ(bytes, "Head 0,Head 1,Head 2\r\n\"Smith, John\",x,y\r\n\"Plain\",x,y\r\n");
  EXPECT_EQ(OutputReadCsv(path, "comma")[1], (std::vector<std::string>{"Smith, John", "x", "y"}));
}

TEST_F(TableOutputTest, TabModeWritesCellsAsTheyAreAndExcelTabReadsThem) {
  ReportTable* t = Show({{"Smith, John", "say \"hi\"", "1 Jan 1900"}, {"a\tb", "c", "d"}}, 6);
  const std::string path = Path("kin.txt");
  ASSERT_TRUE(ReportTable_ExportDelimited(t, path.c_str(), true, 0, false));
  const std::string bytes = OutputSlurp(path);
  EXPECT_EQ(bytes,
            "Test, Report\r\nHead 0\tHead 1\tHead 2\r\n"
            "Smith, John\tsay \"hi\"\t1 Jan 1900\r\na\tb\tc\td\r\n");
  const auto rows = OutputReadCsv(path, "tab");
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[2], (std::vector<std::string>{"Smith, John", "say \"hi\"", "1 Jan 1900"}));
}

TEST_F(TableOutputTest, RichTextSavedTwiceIsTheSameAndUnrtfReadsEveryCell) {
  std::vector<std::vector<std::string>> cells;
  for (int n = 1; n <= 40; ++n) {
    cells.push_back({"Name" + std::to_string(n), "\\back{slash}", std::string(300, 'w')});
  }
  ReportTable* t = Show(cells);
  const std::string a = Path("a.rtf"), b = Path("b.rtf");
  ASSERT_TRUE(ReportTable_SaveAs(t, a.c_str(), kReportSaveRtf));
  ASSERT_TRUE(ReportTable_SaveAs(t, b.c_str(), kReportSaveRtf));
  EXPECT_EQ(OutputSlurp(a), OutputSlurp(b));
  const std::string words = WordsOf(CommandOutput("unrtf --text '" + a + "' 2>/dev/null"));
  for (int n = 1; n <= 40; ++n) {
    EXPECT_NE(words.find("Name" + std::to_string(n) + " \\back{slash} w"), std::string::npos) << n;
  }
  // As a web page, read back by an independent parser in its strict mode: every name is
  // there and the page holds no parse error.
  boxes_.clear();
  ASSERT_TRUE(ReportTable_SaveAs(t, Path("c.htm").c_str(), kReportSaveHtml));
  EXPECT_TRUE(boxes_.empty());
  const std::string page = WordsOf(CommandOutput(
      "/usr/bin/python3 -c \"import html5lib,sys; d = html5lib.HTMLParser(strict=True).parse("
      "open(sys.argv[1],'rb')); print(' '.join(''.join(d.itertext()).split()))\" '" +
      Path("c.htm") + "' 2>&1"));
  for (int n = 1; n <= 40; ++n) {
    EXPECT_NE(page.find("Name" + std::to_string(n) + " \\back{slash} w"), std::string::npos)
        << n << page.substr(0, 400);
  }
  // The page is titled with the report's name, as its title block shows it.
  const std::string title = CommandOutput(
      "/usr/bin/python3 -c \"import html5lib,sys; d = html5lib.HTMLParser(strict=True).parse("
      "open(sys.argv[1],'rb')); print(d.find('.//{http://www.w3.org/1999/xhtml}title').text)\" '" +
      Path("c.htm") + "' 2>&1");
  const std::string name = ChartBox_CountText(&record_->head);
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(title, name + "\n");
}

TEST_F(TableOutputTest, ARichTextThatCannotBeImportedIsReportedAndNoFileIsLeft) {
  ReportTable* t = Show({{"a", "b", "c"}});
  // Without the pool the document cannot be made: 493, passed on without a message by the
  // engine, is shown by the save.
  GenRpt_FreeMemory();
  boxes_.clear();
  const std::string path = Path("none.rtf");
  EXPECT_FALSE(ReportTable_SaveAs(t, path.c_str(), kReportSaveRtf));
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(std::ifstream(path).good());
  GenRpt_InitMemory();
}

TEST_F(TableOutputTest, ACancelLeavesNoHalfCopyAndNoHalfFileAndSaysNothing) {
  ReportTable* t = Show({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
  // The row source stops at row 2 as a confirmed Cancel of the progress box does.
  record_->source.options.failError = kErrCancelled;
  record_->source.options.failAt = 2;
  boxes_.clear();
  std::string rtf = "unset";
  EXPECT_EQ(Copy(t, &rtf), "");
  EXPECT_EQ(rtf, "") << "nothing of the copy reaches the clipboard";
  const std::string path = Path("cancelled.csv");
  EXPECT_FALSE(ReportTable_ExportDelimited(t, path.c_str(), true, 0, true));
  EXPECT_FALSE(std::ifstream(path).good());
  EXPECT_FALSE(ReportTable_SaveAs(t, Path("cancelled.rtf").c_str(), kReportSaveRtf));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  record_->source.options.failError = 0;
}

TEST_F(TableOutputTest, AFileThatCannotBeMadeIsReportedAndNothingIsLeft) {
  ReportTable* t = Show({{"a", "b", "c"}});
  boxes_.clear();
  const std::string path = Path("no/such/folder/out.csv");
  EXPECT_FALSE(ReportTable_ExportDelimited(t, path.c_str(), true, 0, true));
  EXPECT_EQ(boxes_.size(), 1u) << "the file error is shown";
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(TableOutputTest, TheUploadFileJoinsToTheClipboardTextAndNeverStaysBehind) {
  // Long enough for several pieces of 30,000 bytes.
  std::vector<std::vector<std::string>> cells;
  for (int n = 1; n <= 400; ++n) {
    cells.push_back({"Person " + std::to_string(n), std::string(150, 'x'), "end"});
  }
  ReportTable* t = Show(cells, 27);
  const std::string clipboard = Copy(t, nullptr);
  ASSERT_GT(clipboard.size(), 60000u);
  Ini_PutString("Options", "OnlineUploadVerifyFile", "True");
  std::string uploaded, temp;
  on_box_ = [&](const std::string& text) {
    const std::string marker = "Created file: ";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return;
    temp = text.substr(at + marker.size());
    uploaded = OutputSlurp(temp);
  };
  HGLOBAL rest = nullptr;
  t->cb.PublishUpload(t, &rest);
  ASSERT_FALSE(temp.empty()) << "the verification message names the file before it goes";
  EXPECT_EQ(uploaded, clipboard);
  EXPECT_FALSE(std::ifstream(temp).good()) << "the temporary file is deleted";
  ASSERT_NE(rest, nullptr);
  const std::string last = static_cast<const char*>(GlobalLock(rest));
  GlobalUnlock(rest);
  GlobalFree(rest);
  EXPECT_FALSE(last.empty());
  EXPECT_EQ(clipboard.substr(clipboard.size() - last.size()), last);
  EXPECT_EQ(ReportTable_UploadKind(27), 13);
  EXPECT_EQ(ReportTable_UploadKind(41), 3);
}

}  // namespace

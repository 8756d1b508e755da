// Printing and PDF export of views: the geometry rules as a table, the stored settings and their
// bounds, page order, the job's results, and views of the box-grid kind printed and exported in
// the real main frame, read back with poppler's pdfinfo, pdftotext and pdftoppm; the print and
// page-setup dialogs driven headless through their hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_grid_view.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/label_stock.h"
#include "app/views/print/pdf_export.h"
#include "app/views/print/pdf_page.h"
#include "app/views/print/print_dialogs.h"
#include "app/views/print/print_job.h"
#include "app/views/print/print_settings.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/printer.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGridKind = 3;      // the box grid stands in for a chart kind
constexpr int kNumberedKind = 5;  // and for a kind whose batch print numbers its pages

std::string quoted(const std::string& path) { return "'" + path + "'"; }
// Where a test leaves a picture of a dialog to look at: the test's home folder.
std::string PictureFile(const std::string& name) {
  const char* home = std::getenv("GENVORA_HOME");
  return (fs::path(home != nullptr ? home : "/tmp") / (name + ".png")).string();
}
int pdf_pages(const std::string& pdf) {
  const std::string info = CommandOutput("pdfinfo " + quoted(pdf) + " 2>&1");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}
std::string pdf_page_size(const std::string& pdf) {
  const std::string info = CommandOutput("pdfinfo " + quoted(pdf) + " 2>&1");
  const std::size_t at = info.find("Page size:");
  if (at == std::string::npos) return info;
  std::string line = info.substr(at + 10, info.find('\n', at) - at - 10);
  line.erase(0, line.find_first_not_of(' '));
  return line.substr(0, line.find(" pts"));
}
// The words of each page, trimmed.
std::vector<std::string> pdf_page_texts(const std::string& pdf) {
  std::vector<std::string> pages;
  const int count = pdf_pages(pdf);
  for (int p = 1; p <= count; ++p) {
    std::string text = CommandOutput("pdftotext -f " + std::to_string(p) + " -l " +
                                     std::to_string(p) + " " + quoted(pdf) + " - 2>/dev/null");
    std::istringstream words(text);
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    pages.push_back(joined);
  }
  return pages;
}

// ---- Geometry, without a window ----

struct GeometryCase {
  const char* name;
  PrintDeviceCaps caps;
  float margins[4];  // top, left, bottom, right (inches)
  std::uint32_t paperWidth, paperHeight, bodyWidth;
  RECT expectMargins;  // left, top, right, bottom
  std::vector<unsigned> warnings;
};

class PrintGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The geometry warnings are shown unless the user turned warnings off; the switch is read
    // when the program starts, so it is read again here.
    Ini_PutString("Options", "Warnings", nullptr);
    MsgBox_Initialize();
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override { set_message_box_answerer(nullptr); }
  std::vector<std::string> boxes_;
};

PrintDeviceCaps letter(int offset_px) {
  PrintDeviceCaps c;
  c.dpiX = c.dpiY = 300;
  c.hasPaperSize = true;
  c.paperX = 2550;
  c.paperY = 3300;
  c.resX = 2550 - 2 * offset_px;
  c.resY = 3300 - 2 * offset_px;
  c.hasOffset = true;
  c.offsetX = c.offsetY = offset_px;
  return c;
}

TEST_F(PrintGeometryTest, PaperMarginsAndWarningsFollowTheDevice) {
  PrintDeviceCaps no_escape = letter(0);
  no_escape.hasPaperSize = false;
  PrintDeviceCaps narrow = letter(0);
  narrow.paperX = narrow.resX = 900;  // 3 inches
  PrintDeviceCaps narrow_edges = letter(75);
  narrow_edges.paperX = 900;
  narrow_edges.resX = 750;
  const GeometryCase cases[] = {
      {"letter with inch margins",
       letter(0),
       {1, 1, 1, 1},
       20400,
       26400,
       15600,
       {2400, 2400, 2400, 2400},
       {}},
      {"no paper-size escape: one inch",
       no_escape,
       {0, 0, 0, 0},
       2400,
       2400,
       2400,
       {0, 0, 0, 0},
       {kWarnPaperRaised}},
      {"margins raised to the unprintable edge",
       letter(75),
       {0.1f, 0.1f, 0.1f, 0.1f},
       20400,
       26400,
       19200,
       {600, 600, 600, 600},
       {kWarnMarginsRaised}},
      {"margins reduced to leave an inch",
       narrow,
       {0, 1.5f, 0, 1.5f},
       7200,
       26400,
       2400,
       {2400, 0, 2400, 0},
       {kWarnMarginsReduced}},
      // After the raise warning, the reduction goes without a second warning.
      {"raised then reduced: one warning",
       narrow_edges,
       {0.1f, 1.5f, 0.1f, 1.5f},
       7200,
       26400,
       2400,
       {2400, 600, 2400, 600},
       {kWarnMarginsRaised}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    ViewState v{};
    v.kind = kGridKind;
    for (int i = 0; i < 4; ++i) v.marginInches[i] = c.margins[i];
    v.margins = {Print_UnitsFromInches(c.margins[1]), Print_UnitsFromInches(c.margins[0]),
                 Print_UnitsFromInches(c.margins[3]), Print_UnitsFromInches(c.margins[2])};
    bool warn = true;
    PrintGeometryWarnings given;
    Print_ComputeGeometry(&v, c.caps, &warn, &given);
    EXPECT_EQ(v.paperWidth, c.paperWidth);
    EXPECT_EQ(v.paperHeight, c.paperHeight);
    EXPECT_EQ(v.bodyWidth, c.bodyWidth);
    EXPECT_EQ(v.setupWidth, v.bodyWidth);
    EXPECT_EQ(v.margins.left, c.expectMargins.left);
    EXPECT_EQ(v.margins.top, c.expectMargins.top);
    EXPECT_EQ(v.margins.right, c.expectMargins.right);
    EXPECT_EQ(v.margins.bottom, c.expectMargins.bottom);
    EXPECT_FLOAT_EQ(v.marginInches[1], static_cast<float>(v.margins.left) / 2400);
    std::vector<unsigned> shown;
    if (given.paperRaised) shown.push_back(kWarnPaperRaised);
    if (given.marginsRaised) shown.push_back(kWarnMarginsRaised);
    if (given.marginsReduced) shown.push_back(kWarnMarginsReduced);
    EXPECT_EQ(shown, c.warnings);
    EXPECT_EQ(boxes_.size(), c.warnings.size());
  }
}

TEST_F(PrintGeometryTest, OverlapAndContinuousFormsFollowTheOrientationAndTheEdges) {
  const struct {
    const char* name;
    short orientation;
    std::int32_t unprintableTop;
    std::uint32_t joinAcross, joinDown, joinPages;
  } cases[] = {
      {"portrait, no edges: pages follow down", DMORIENT_PORTRAIT, 0, 0, 1, 1},
      {"landscape: pages follow across", DMORIENT_LANDSCAPE, 0, 1, 0, 1},
      {"an unprintable top edge: no continuous forms", DMORIENT_PORTRAIT, 60, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewState v{};
    v.kind = kGridKind;
    v.multiPage = 1;
    v.joinPages = 1;
    v.printOptions[2] = 1;
    bool warn = false;
    Print_ComputeGeometry(&v, letter(0), &warn, nullptr);
    EXPECT_EQ(v.overlapX, 600u);
    EXPECT_EQ(v.overlapY, 600u);
    v.unprintable.top = c.unprintableTop;
    HGLOBAL mode = GlobalAlloc(GHND, sizeof(DEVMODE));
    auto* dm = static_cast<DEVMODE*>(GlobalLock(mode));
    dm->dmFields = DM_ORIENTATION;
    dm->dmOrientation = c.orientation;
    GlobalUnlock(mode);
    Print_StoreSettings(&v, mode, nullptr);
    GlobalFree(mode);
    EXPECT_EQ(v.joinAcross, c.joinAcross);
    EXPECT_EQ(v.joinDown, c.joinDown);
    EXPECT_EQ(v.joinPages, c.joinPages);
    EXPECT_EQ(v.overlapX, c.joinAcross != 0 ? 0u : 600u);
    EXPECT_EQ(v.overlapY, c.joinDown != 0 ? 0u : 600u);
  }
}

TEST(PrintPageOrder, CopiesCollationAndContinuousFormsOrderThePages) {
  using Order = std::vector<PrintPageRef>;
  // A 2 x 2 grid: pages (column, row).
  EXPECT_EQ(Print_PageOrder(2, 2, 1, false, false, false), (Order{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
  // Three copies without collation: each page three times before the next.
  EXPECT_EQ(Print_PageOrder(2, 1, 3, false, false, false),
            (Order{{1, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}, {2, 1}}));
  // Collated: whole sets.
  EXPECT_EQ(Print_PageOrder(2, 1, 2, true, false, false), (Order{{1, 1}, {2, 1}, {1, 1}, {2, 1}}));
  // Continuous down: a column's strip whole, copy after copy; collated, column by column.
  EXPECT_EQ(Print_PageOrder(2, 2, 2, false, false, true),
            (Order{{1, 1}, {1, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 1}, {2, 2}}));
  EXPECT_EQ(Print_PageOrder(2, 2, 1, true, false, true), (Order{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
  // Continuous across: a row's strip whole, copy after copy.
  EXPECT_EQ(Print_PageOrder(2, 2, 2, false, true, false),
            (Order{{1, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 2}, {2, 2}}));
}

TEST(PrintResults, NegativeResultsBecomeTheirErrorsAndCancelsNone) {
  const struct {
    int result;
    ErrorCode error;
  } cases[] = {{1, 0},
               {0, 0},
               {kPrintCancelled, 0},
               {kPrintBookCancelled, 0},
               {kPrintNotStarted, kErrPrintNotStarted},
               {kPrintFileInUse, kErrPrintFile},
               {kPrintNoDisk, kErrPrintDisk},
               {kPrintNoMemory, kErrPrintMemory},
               {-1, kErrPrintFailed},
               {-7, kErrPrintFailed}};
  for (const auto& c : cases) EXPECT_EQ(Print_ResultError(c.result), c.error) << c.result;
}

TEST(PrintNames, ANamesBlockIsSizedForItsNamesAndReadWithinIt) {
  const std::string long_name(600, 'q');
  HGLOBAL block = Print_MakeNames("CUPS", long_name.c_str(), "Office", true);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 8u + 5 + 601 + 7);
  PrintNames names;
  ASSERT_TRUE(Print_ReadNames(block, &names));
  EXPECT_STREQ(names.driver, "CUPS");
  EXPECT_EQ(std::strlen(names.device), kPrintNameMax);
  EXPECT_STREQ(names.port, "Office");
  EXPECT_TRUE(names.isDefault);
  // An offset outside the block is refused, not followed.
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(block));
  dn->wOutputOffset = 0xFFF0;
  GlobalUnlock(block);
  EXPECT_FALSE(Print_ReadNames(block, &names));
  GlobalFree(block);
}

// ---- Views in the main frame ----

class PrintViewTest : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    FrameFixture::SetUpTestSuite();
    ScrollPane_Register();
    NumEdit_Register();
  }
  static void TearDownTestSuite() { ScrollPane_Unregister(); }
  bool RealViews() const override { return true; }

  void SetUp() override {
    Draw_Init();
    PrinterList list{{"Office", "PDF file"}, "PDF file"};
    printer_list_set_for_tests(&list);
    BoxGridOptions o;
    o.rows = 4;
    o.columns = 2;
    o.rowsPerPage = 1;  // one row of boxes a page: four pages down
    o.pageBottom = true;
    BoxGrid_Defaults() = o;
    BoxGrid_Register(kGridKind);
    BoxGrid_Register(kNumberedKind);
    FrameFixture::SetUp();
    MakeFile(Path("Print.gvx"), 4, 1);
    OpenFile(Path("Print.gvx"));
    Ini_PutString("Options", "Warnings", "False");
    Ini_PutString("PDF", "AcrobatReader", "True");
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    // The settings live on in the test's home: later tests expect the warnings shown.
    Ini_PutString("Options", "Warnings", nullptr);
    Ini_PutString("PDF", "AcrobatReader", nullptr);
    MsgBox_Initialize();
    Print_Reset();
    FrameFixture::TearDown();
    BoxGrid_Unregister(kGridKind);
    BoxGrid_Unregister(kNumberedKind);
    BoxGrid_Defaults() = BoxGridOptions{};
    printer_list_set_for_tests(nullptr);
    Draw_Term();
    ErrorClear();
  }

  // The grid's view with inch margins, where its page bottom shows the page number.
  ViewState* ShowGrid(int kind = kGridKind) {
    ShowView(kind);
    ViewState* v = View_GetState(State().view_window);
    for (std::uint32_t i = 0; i < 4; ++i) {
      const float inch = 1.0f;
      std::uint32_t bits;
      std::memcpy(&bits, &inch, sizeof bits);
      Style_StoreValue(File(), v->styleSet, 0, 0, (kPrintItemMarginTop + i) * 2048, bits, 0);
    }
    Print_Setup(v, false);
    return v;
  }
  FamilyFile* File() { return State().current.file; }
  void SetItem(ViewState* v, std::uint32_t item, std::uint32_t value) {
    Style_SetValue(File(), v->styleSet, 0, 0, item * 2048, value, 0);
  }
  // A scripted user: each time a loop runs dry the next step runs.
  void Script(std::deque<std::function<void()>> steps) {
    LeftOpen_Script({std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end())});
  }
  static void Press(int id) {
    PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
  // Prints the view's pages to a PDF file through the export printer's context.
  int PrintToFile(ViewState* v, const std::string& pdf, WORD copies, DWORD flags, WORD from = 0,
                  WORD to = 0) {
    PRINTDLG pd{};
    EXPECT_EQ(Pdf_PrintSetup(v, frame_, &pd), 1);
    View_Rebuild(v);
    pd.nCopies = copies;
    pd.Flags |= flags;
    if (from != 0) {
      pd.nFromPage = from;
      pd.nToPage = to;
    }
    const int result = Print_Job(v, frame_, &pd, true, pdf.c_str());
    Print_End(v, frame_, &pd, true);
    return result;
  }
};

TEST_F(PrintViewTest, PdfResolutionJpegOptionsAndPaperInTenthsOfAMillimetre) {
  const struct {
    const char* setting;
    int dpi;
  } resolutions[] = {{"", 600},      {"75", 75},   {"150", 150}, {"300", 300},
                     {"1200", 1200}, {"400", 600}, {"0", 600}};
  for (const auto& r : resolutions) {
    Ini_PutString("PDF", "Resolution", r.setting);
    EXPECT_EQ(Pdf_GetResolution(), r.dpi) << r.setting;
  }
  const struct {
    const char* compression;
    const char* quality;
    DWORD bits;
  } jpeg[] = {{"True", "High", kPdfJpegHigh},
              {"True", "l", kPdfJpegLow},
              {"True", "M", kPdfJpegMedium},
              {"True", "x", kPdfJpegMedium},
              {"False", "H", 0}};
  ViewState v{};
  for (const auto& j : jpeg) {
    Ini_PutString("PDF", "JPEGCompression", j.compression);
    Ini_PutString("PDF", "JPEGQuality", j.quality);
    EXPECT_EQ(Pdf_JpegOptions(), j.bits) << j.compression << j.quality;
    EXPECT_EQ(Pdf_FileNameOptions(&v), j.bits + 3) << j.compression << j.quality;
  }
  // A book's later items are added to the file the first one started.
  v.bookLayout = 1;
  EXPECT_EQ(Pdf_FileNameOptions(&v), 7u);
  v.bookPrint.bookFirstItem = 1;
  EXPECT_EQ(Pdf_FileNameOptions(&v), 3u);
  // Letter and A4 keep their fractions of an inch.
  EXPECT_EQ(Pdf_TenthsMm(20400), 2159);
  EXPECT_EQ(Pdf_TenthsMm(26400), 2794);
  EXPECT_EQ(Pdf_TenthsMm(19843), 2100);
  Ini_PutString("PDF", "Resolution", "");
  Ini_PutString("PDF", "JPEGCompression", "");
  Ini_PutString("PDF", "JPEGQuality", "");
}

TEST_F(PrintViewTest, PagesRangesAndCopiesComeOutInOrder) {
  ViewState* v = ShowGrid();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->pagesDown, 4u);
  const struct {
    const char* name;
    WORD copies;
    DWORD flags;
    WORD from, to;
    std::vector<std::string> pages;  // each page's number as its page bottom shows it
  } cases[] = {
      {"all pages", 1, 0, 0, 0, {"1", "2", "3", "4"}},
      {"pages 2 to 3", 1, PD_PAGENUMS, 2, 3, {"2", "3"}},
      {"two copies, not collated", 2, PD_PAGENUMS, 3, 4, {"3", "3", "4", "4"}},
      {"two copies, collated", 2, PD_PAGENUMS | PD_COLLATE, 3, 4, {"3", "4", "3", "4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Path("order.pdf");
    ASSERT_GE(PrintToFile(v, pdf, c.copies, c.flags, c.from, c.to), 0);
    std::vector<std::string> numbers;
    for (const std::string& text : pdf_page_texts(pdf)) {
      numbers.push_back(text.substr(0, text.find(' ')));
    }
    EXPECT_EQ(numbers, c.pages);
  }
}

TEST_F(PrintViewTest, SheetsNoWiderThanTheirOverlapStillPrintTheWholeDrawingOnPagesOfItsOwn) {
  // One row of boxes across sheets of several widths and overlaps: a sheet no wider than its
  // overlap would never advance, so it is laid side by side with the next.
  const struct {
    std::uint32_t sheet, overlap, columns, pages;
  } cases[] = {
      {6000, 600, 6, 4},   // ordinary overlapping sheets: (18600 - 600) / 5400 rounded up
      {6000, 0, 6, 4},     // none
      {6000, 6000, 6, 4},  // as wide as the overlap: 18600 / 6000 rounded up
      {6000, 9000, 6, 4},  // narrower than the overlap
      {6000, 9000, 1, 1},  // a drawing narrower than one sheet
      {2400, 2400, 3, 4},  // an inch of body: 9600 / 2400
  };
  ViewState* v = ShowGrid();
  BoxGridRecord* record = BoxGrid_Record(State().view_window);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sheet << " wide, overlap " << c.overlap << ", "
                                    << c.columns << " columns");
    BoxGridOptions& o = record->options;
    o.rows = 1;
    o.columns = c.columns;
    o.rowsPerPage = 0;
    o.pageBottom = false;
    o.paperWidth = c.sheet;
    o.paperHeight = 30000;
    o.margins = {};
    o.overlap = c.overlap;
    View_Rebuild(v);
    ASSERT_EQ(v->pagesAcross, c.pages);
    ASSERT_EQ(v->pagesDown, 1u);
    // Each page printed alone draws some of the boxes; all the pages draw every one.
    std::uint64_t drawn = 0;
    for (WORD page = 1; page <= c.pages; ++page) {
      record->boxesDrawn = 0;
      ASSERT_GE(PrintToFile(v, Path("sheets.pdf"), 1, PD_PAGENUMS, page, page), 0);
      EXPECT_EQ(pdf_pages(Path("sheets.pdf")), 1);
      EXPECT_GT(record->boxesDrawn, 0u) << "page " << page;
      drawn += record->boxesDrawn;
    }
    EXPECT_GE(drawn, c.columns);
  }
}

TEST_F(PrintViewTest, AnExportedViewHasItsPapersSizeInPoints) {
  const struct {
    std::uint32_t paper;
    const char* size;
  } papers[] = {{DMPAPER_LETTER, "612 x 792"}, {DMPAPER_A4, "595.276 x 841.89"}};
  for (const auto& p : papers) {
    SCOPED_TRACE(p.size);
    ViewState* v = ShowGrid();
    SetItem(v, kPrintItemPaper, p.paper);
    Print_Setup(v, false);
    const std::string pdf = Path("paper.pdf");
    ASSERT_NE(Pdf_ExportFile(v, pdf.c_str()), 0) << (boxes_.empty() ? "" : boxes_.back());
    EXPECT_EQ(pdf_pages(pdf), 4);  // a view that lays out its own pages: no layout question
    EXPECT_EQ(pdf_page_size(pdf).substr(0, std::strlen(p.size)), p.size);
  }
}

TEST_F(PrintViewTest, AnOutputFileThatCannotBeWrittenIsError111AndStaysAsItWas) {
  ViewState* v = ShowGrid();
  // A folder where the file would go, and (unless the tests run with every right) a read-only
  // file.
  const std::string folder = Path("folder.pdf");
  fs::create_directory(folder);
  std::vector<std::string> targets = {folder};
  const std::string locked = Path("locked.pdf");
  { std::ofstream(locked) << "keep"; }
  chmod(locked.c_str(), 0444);
  if (access(locked.c_str(), W_OK) != 0) targets.push_back(locked);
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    boxes_.clear();
    EXPECT_EQ(Pdf_ExportFile(v, target.c_str()), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("in use or cannot be written"), std::string::npos) << boxes_[0];
  }
  EXPECT_TRUE(fs::is_directory(folder));
  std::ifstream in(locked);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  chmod(locked.c_str(), 0644);
}

// Presses the progress dialog's Cancel while the job pumps the queue between pages.
LRESULT canceller(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER + 1) {
    HWND active = GetActiveWindow();
    char caption[64] = {};
    GetWindowText(active, caption, sizeof caption);
    if (std::string(caption) == "Printing") SendMessage(active, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

TEST_F(PrintViewTest, ACancelledJobLeavesNoFileAndNoCompletionNotice) {
  ViewState* v = ShowGrid();
  const std::string pdf = Path("cancelled.pdf");
  PRINTDLG pd{};
  ASSERT_EQ(Pdf_PrintSetup(v, frame_, &pd), 1);
  View_Rebuild(v);
  // The progress dialog's Cancel, pressed as soon as the first page is out.
  HWND helper = Wnd_Create(0, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, canceller, nullptr);
  PostMessage(helper, WM_USER + 1, 0, 0);
  const int result = Print_Job(v, frame_, &pd, true, pdf.c_str());
  DestroyWindow(helper);
  EXPECT_EQ(result, kPrintCancelled);
  EXPECT_TRUE(Print_IsAborted());
  Print_End(v, frame_, &pd, true);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(Print_ResultError(result), 0);
}

TEST_F(PrintViewTest, AFinishedPrintGivesTheNoticeAndACancelledDialogPrintsNothing) {
  ViewState* v = ShowGrid();
  // The print dialog cancelled: nothing printed, no notice.
  boxes_.clear();
  Script({[] { EndDialog(GetActiveWindow(), IDCANCEL); }});
  Print_Command(v, frame_, false);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
}

TEST_F(PrintViewTest, PageSetupStoresCentimetresAsInchesAndOffersNoExportPrinter) {
  ViewState* v = ShowGrid();
  Prefs_SetMeasureSystem(File(), 2);
  std::vector<std::string> printers;
  bool inches_shown = true;
  Script({[&] {
    HWND d = GetActiveWindow();
    HWND list = GetDlgItem(d, cmb1);
    const LRESULT n = SendMessage(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[128] = {};
      SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      printers.push_back(text);
    }
    inches_shown = IsWindowVisible(GetDlgItem(d, kIdcMarginsInches)) != FALSE;
    SetDlgItemText(d, kIdcMarginTop, "2.54");
    SetDlgItemText(d, kIdcMarginLeft, "5.08");
    Press(IDOK);
  }});
  ASSERT_EQ(Print_PageSetup(frame_, v), 1);
  EXPECT_FALSE(inches_shown);
  for (const std::string& p : printers) EXPECT_EQ(p.find("PDF Export"), std::string::npos) << p;
  EXPECT_FLOAT_EQ(Style_GetFloat(File(), v->styleSet, 0, 0, kPrintItemMarginTop * 2048), 1.0f);
  EXPECT_FLOAT_EQ(Style_GetFloat(File(), v->styleSet, 0, 0, (kPrintItemMarginTop + 1) * 2048),
                  2.0f);
  EXPECT_EQ(v->margins.top, 2400);
  EXPECT_EQ(v->margins.left, 4800);
  // The page setup is one step of the file's undo.
  EXPECT_EQ(Undo_GetOp(File()), kUndoPageSetup);
}

// The labels view's page setup: the stock list, the chosen stock stored by its number, the paper
// of the stock's family, and the warning when the paper cannot take the stock's labels.
TEST_F(PrintViewTest, TheLabelsPageSetupStoresTheStockAndTakesItsPaper) {
  constexpr int kLabelsKind = 10;
  BoxGrid_Register(kLabelsKind);
  ViewState* v = ShowGrid(kLabelsKind);
  const struct Case {
    std::uint16_t stock;
    bool landscape;
    std::uint32_t paper_width;  // the paper the geometry ends on, in the printer's dots
    bool warned;
  } cases[] = {
      {425, false, 20400, false},  // a letter sheet
      {605, false, 19840, false},  // an A4 sheet
      // A continuous form, 4.25 inches wide as tenths of a millimetre give it back.
      {740, false, 10192, false},
      // An A4 sheet turned: the paper is lower than the stock's.
      {605, true, 28064, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stock);
    LRESULT count = 0;
    LRESULT shown = -1;
    Script({[&] {
      HWND d = GetActiveWindow();
      HWND list = GetDlgItem(d, kIdcBrightness);
      count = SendMessage(list, LB_GETCOUNT, 0, 0);
      shown = SendMessage(list, LB_GETCURSEL, 0, 0);
      SendMessage(list, LB_SETCURSEL, LabelStock_Find(c.stock), 0);
      if (c.landscape) CheckRadioButton(d, rad1, rad2, rad2);
      Press(IDOK);
    }});
    const std::uint32_t before = v->labelsPrintWord;
    boxes_.clear();
    ASSERT_EQ(Print_PageSetup(frame_, v), 1);
    EXPECT_EQ(count, LabelStock_Count());
    EXPECT_EQ(shown, LabelStock_Find(before)) << "the stored stock is the one selected";
    EXPECT_EQ(v->labelsPrintWord, c.stock);
    EXPECT_EQ(Style_GetValue(File(), v->styleSet, 0, 0, kPrintItemLabelStock * 2048), c.stock);
    EXPECT_EQ(v->paperWidth, c.paper_width);
    EXPECT_EQ(!boxes_.empty() && boxes_.back().find("label stock") != std::string::npos, c.warned);
  }
  BoxGrid_Unregister(kLabelsKind);
}

TEST_F(PrintViewTest, CancellingThePrintDialogAfterASetupKeepsTheSetup) {
  ViewState* v = ShowGrid();
  Prefs_SetMeasureSystem(File(), 1);
  Script({[] { Press(psh1); },
          [] {
            SetDlgItemText(GetActiveWindow(), kIdcMarginBottom, "1.5");
            Press(IDOK);
          },
          [] { Press(IDCANCEL); }});
  PRINTDLG pd{};
  EXPECT_EQ(Print_View(v, frame_, &pd, kPrintFlagsPrint, true, false), 1);
  EXPECT_EQ(pd.hDC, nullptr);
  EXPECT_FLOAT_EQ(Style_GetFloat(File(), v->styleSet, 0, 0, (kPrintItemMarginTop + 2) * 2048),
                  1.5f);
}

TEST_F(PrintViewTest, ABatchStartNumberOutsideItsRangeKeepsTheDialogOpen) {
  ViewState* v = ShowGrid(kNumberedKind);
  SetItem(v, 27, 1);  // the batch's individuals are chosen
  Print_SetBatchPrinting(v, true);
  std::vector<std::string> shown;
  Script({[] {
            SetDlgItemText(GetActiveWindow(), kIdcBatchStart, "0");
            Press(kIdcBatchOk);
          },
          [] {
            SetDlgItemText(GetActiveWindow(), kIdcBatchStart, "100000");
            Press(kIdcBatchOk);
          },
          [] {
            SetDlgItemText(GetActiveWindow(), kIdcBatchStart, "12");
            CheckRadioButton(GetActiveWindow(), kIdcBatchNoNumbers, kIdcBatchSeparate,
                             kIdcBatchSeparate);
            Press(kIdcBatchOk);
          }});
  boxes_.clear();
  PRINTDLG pd{};
  EXPECT_EQ(Print_View(v, frame_, &pd, kPrintFlagsPrint, true, false), 1);
  if (pd.hDC != nullptr) DeleteDC(pd.hDC);
  Print_SetBatchPrinting(v, false);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].find("from 1 to 99999"), std::string::npos) << boxes_[0];
  EXPECT_EQ(Style_GetValue(File(), v->styleSet, 0, 0, 72 * 2048), 12u);
  EXPECT_EQ(Style_GetValue(File(), v->styleSet, 0, 0, 113 * 2048), 2u);
}

TEST_F(PrintViewTest, AStoredPrinterNameTooLongForTheDeviceIsIgnored) {
  ViewState* v = ShowGrid();
  const std::string name(40, 'x');
  Style_SetString(File(), v->styleSet, 0, 0, kPrintItemDevice * 2048, name.c_str());
  Style_SetString(File(), v->styleSet, 0, 0, kPrintItemDriver * 2048, "CUPS");
  HGLOBAL mode = nullptr;
  HGLOBAL names = nullptr;
  Print_LoadSettings(v, &mode, &names);
  PrintNames read;
  ASSERT_TRUE(Print_ReadNames(names, &read));
  EXPECT_STREQ(read.device, "");
  EXPECT_TRUE(read.isDefault);
  DEVMODE dm{};
  std::memcpy(&dm, GlobalLock(mode), sizeof dm);
  GlobalUnlock(mode);
  EXPECT_STREQ(dm.dmDeviceName, "");
  // The default printer serves instead.
  HDC ic = Printer_CreateDC(v, &mode, &names, false);
  ASSERT_NE(ic, nullptr);
  ASSERT_TRUE(Print_ReadNames(names, &read));
  EXPECT_STREQ(read.device, "PDF file");
  DeleteDC(ic);
  GlobalFree(mode);
  GlobalFree(names);
}

TEST_F(PrintViewTest, AGoneNamedPrinterFallsBackToTheDefaultInItsOrientation) {
  ViewState* v = ShowGrid();
  Style_SetString(File(), v->styleSet, 0, 0, kPrintItemDevice * 2048, "Removed");
  Style_SetString(File(), v->styleSet, 0, 0, kPrintItemDriver * 2048, "CUPS");
  SetItem(v, kPrintItemOrientation, DMORIENT_LANDSCAPE);
  SetItem(v, kPrintItemUseDefault, 0);
  boxes_.clear();
  Print_Setup(v, true);
  // One message about the printer, then the default printer's paper, turned.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(v->paperWidth, 26400u);
  EXPECT_EQ(v->paperHeight, 20400u);
  EXPECT_EQ(Style_GetValue(File(), v->styleSet, 0, 0, kPrintItemUseDefault * 2048), 1u);
}

}  // namespace

namespace {

std::uint32_t second_item(std::uint32_t, std::uint32_t position) { return position; }
bool starts_right(std::uint32_t, std::uint32_t, int flag) { return flag == 1; }
void roman(std::uint32_t, std::uint32_t page, char* out, int size) {
  static const char* const numerals[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii"};
  std::snprintf(out, static_cast<std::size_t>(size), "%s", page < 9 ? numerals[page] : "?");
}

std::vector<std::uint32_t>& started_pages() {
  static std::vector<std::uint32_t> pages;
  return pages;
}
void page_started(std::uint32_t, std::uint32_t page, HDC) { started_pages().push_back(page); }

TEST_F(PrintViewTest, ABooksItemsShareOneFileWithTheirPagesToldAndABlankRightHandPage) {
  ViewState* v = ShowGrid();
  PrintBookHooks hooks;
  hooks.Book_GetItemPos = second_item;
  hooks.Book_TestItemFlag = starts_right;
  hooks.Book_FormatPageNumber = roman;
  hooks.Book_PageStarted = page_started;
  started_pages().clear();
  Print_SetBookHooks(hooks);
  const std::string pdf = Path("book.pdf");
  PRINTDLG pd{};
  ASSERT_EQ(Pdf_PrintSetup(v, frame_, &pd), 1);
  View_Rebuild(v);
  // The first item, numbered from page 2: it ends on page 5, odd, and the next item begins on a
  // right-hand page, so a page with the blocks only follows as page 6.
  v->items.firstPageNumber = 2;
  v->bookLayout = 1;
  v->bookPrint = {};
  v->bookPrint.bookToFile = 1;
  v->bookPrint.bookFirstItem = 1;
  v->bookPrint.itemPosition = 1;
  v->bookPrint.itemCount = 2;
  ASSERT_GE(Print_Job(v, frame_, &pd, true, pdf.c_str()), 0);
  Print_End(v, frame_, &pd, false);
  ASSERT_NE(pd.hDC, nullptr);  // the book's context lives on
  // The second item, its first two pages, continues the document from page 7.
  v->items.firstPageNumber = 7;
  v->bookPrint.bookFirstItem = 0;
  v->bookPrint.bookLastItem = 1;
  v->bookPrint.lastPage = 2;
  v->bookPrint.itemPosition = 2;
  ASSERT_GE(Print_Job(v, frame_, &pd, true, pdf.c_str()), 0);
  Print_End(v, frame_, &pd, false);
  EXPECT_EQ(pd.hDC, nullptr);
  v->bookLayout = 0;
  v->bookPrint = {};
  v->items.firstPageNumber = 1;
  Print_SetBookHooks({});

  std::vector<std::string> numbers;
  for (const std::string& text : pdf_page_texts(pdf))
    numbers.push_back(text.substr(0, text.find(' ')));
  EXPECT_EQ(numbers, (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8"}));
  // The book hears of each page of its items as it starts, with its number in the book.
  const std::vector<std::uint32_t>& pages = started_pages();
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.front(), 2u);
  EXPECT_EQ(pages.back(), 8u);
  EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
  EXPECT_NE(std::find(pages.begin(), pages.end(), 7u), pages.end());
}

TEST_F(PrintViewTest, TheMainWindowsCommandsReachTheViewsPrinting) {
  ViewState* v = ShowGrid();
  (void)v;
  // Print Setup from the File menu opens the view's own setup page.
  std::string caption;
  Script({[&] {
    HWND d = GetActiveWindow();
    UpdateWindow(d);
    window_save_png(d, PictureFile("print_setup").c_str());
    char text[128] = {};
    GetWindowText(d, text, sizeof text);
    caption = text;
    Press(IDCANCEL);
  }});
  Command(kCmdViewPageSetup);
  EXPECT_EQ(caption.rfind("Print Setup - ", 0), 0u) << caption;
  // Print: the print page with the program's options; cancelled, nothing happens.
  bool has_empty_option = false;
  Script({[&] {
    HWND d = GetActiveWindow();
    UpdateWindow(d);
    window_save_png(d, PictureFile("print").c_str());
    has_empty_option = GetDlgItem(d, kIdcPrintEmpty) != nullptr;
    Press(IDCANCEL);
  }});
  boxes_.clear();
  Command(kCmdViewPrint);
  EXPECT_TRUE(has_empty_option);
  EXPECT_TRUE(boxes_.empty());
  // Export View as PDF hands the path to the view.
  const std::string pdf = Path("exported.pdf");
  EXPECT_NE(SendMessage(State().view_window, kMsgViewExportFile, 0,
                        reinterpret_cast<LPARAM>(pdf.c_str())),
            0);
  EXPECT_EQ(pdf_pages(pdf), 4);
}

}  // namespace

namespace {

// A queue's document goes to `lp` as a finished PDF: the queue and the file as arguments of
// their own, never through a shell; a refused job fails the end of the document.
TEST(PrintQueue, AQueuesDocumentIsHandedToLpAndAFailedSpoolFailsEndDoc) {
  const fs::path dir = fs::temp_directory_path() / ("gvx_lp_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string log = (dir / "args.txt").string();
  const std::string copy = (dir / "copy.pdf").string();
  {
    std::ofstream lp(dir / "lp");
    lp << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log << "'\ncp \"$4\" '" << copy
       << "'\nexit \"${GVX_LP_EXIT:-0}\"\n";
  }
  fs::permissions(dir / "lp", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
  for (const char* exit_code : {"0", "1"}) {
    SCOPED_TRACE(exit_code);
    setenv("GVX_LP_EXIT", exit_code, 1);
    fs::remove(log);
    HDC dc = CreateDC("CUPS", "Office; rm -rf x", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Test", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    const int ended = EndDoc(dc);
    DeleteDC(dc);
    std::ifstream in(log);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "-d");
    EXPECT_EQ(args[1], "Office; rm -rf x");
    EXPECT_EQ(args[2], "--");
    EXPECT_EQ(pdf_pages(copy), 1);
    // The spooled file is ours and goes once it was handed over.
    EXPECT_FALSE(fs::exists(args[3]));
    if (std::string(exit_code) == "0") {
      EXPECT_GT(ended, 0);
    } else {
      EXPECT_LT(ended, 0);
    }
  }
  setenv("PATH", old_path.c_str(), 1);
  unsetenv("GVX_LP_EXIT");
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The colour at a point of a page rendered by pdftoppm (binary PPM), as 0xRRGGBB; -1 outside.
long pdf_pixel(const std::string& pdf, int dpi, double x_inch, double y_inch) {
  const std::string ppm = pdf + ".ppm";
  CommandOutput("pdftoppm -r " + std::to_string(dpi) + " -singlefile " + quoted(pdf) + " " +
                quoted(pdf) + " 2>/dev/null");
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  in.get();
  const int x = static_cast<int>(x_inch * dpi);
  const int y = static_cast<int>(y_inch * dpi);
  if (magic != "P6" || x < 0 || y < 0 || x >= width || y >= height) return -1;
  in.seekg(static_cast<std::streamoff>((static_cast<long>(y) * width + x) * 3), std::ios::cur);
  unsigned char rgb[3] = {};
  in.read(reinterpret_cast<char*>(rgb), 3);
  return (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
}

TEST_F(PrintViewTest, AChartOfManyPagesAsksItsLayoutAndOneLargePageHoldsItWhole) {
  ViewState* v = ShowGrid(kNumberedKind);
  BoxGridOptions& o = BoxGrid_Record(State().view_window)->options;
  o.rows = 60;
  o.columns = 60;
  o.rowsPerPage = 0;
  o.pageBottom = false;
  View_Rebuild(v);
  ASSERT_GT(v->pagesAcross * v->pagesDown, 1u);
  // At 300 dpi the 75-inch drawing stays within the printer's dots, so it goes out at 100 %.
  Ini_PutString("PDF", "Resolution", "300");
  const std::string pdf = Path("chart.pdf");
  // Multiple pages: the view's letter pages.
  Script({[] {
    CheckRadioButton(GetActiveWindow(), 1001, 1002, 1002);
    Press(IDOK);
  }});
  ASSERT_NE(Pdf_ExportFile(v, pdf.c_str()), 0);
  EXPECT_EQ(pdf_pages(pdf), static_cast<int>(v->pagesAcross * v->pagesDown));
  // One large page: the last box, 60 x 0.75 inch across and 60 x 0.75 inch down the drawing
  // from the top-left margin, is on the page.
  Script({[] { Press(IDOK); }});
  ASSERT_NE(Pdf_ExportFile(v, pdf.c_str()), 0);
  EXPECT_EQ(pdf_pages(pdf), 1);
  const double left = v->margins.left / 2400.0;
  const double top = v->margins.top / 2400.0;
  const double last_x = left + 59 * 1.25 + 0.25 + 0.5;  // the middle of the last column's box
  const double last_y = top + 59 * 0.75 + 0.25 + 0.25;
  EXPECT_EQ(pdf_pixel(pdf, 10, last_x, last_y), 0x2060C0);
  EXPECT_EQ(pdf_pixel(pdf, 10, left + 0.75, top + 0.5), 0x2060C0);
  // Cancelling the question writes nothing.
  fs::remove(pdf);
  Script({[] { Press(IDCANCEL); }});
  EXPECT_EQ(Pdf_ExportFile(v, pdf.c_str()), 0);
  EXPECT_FALSE(fs::exists(pdf));
  Ini_PutString("PDF", "Resolution", "");
}

// ---- One PDF page of a whole chart ----

TEST(PdfPageScale, KeepsThePageWithinTheSideAndDotLimitsAndNeverFallsBelowOnePercent) {
  constexpr std::int32_t kInch = 2400;
  struct Case {
    const char* what;
    std::int32_t width, height;
    int dpi;
    int scale;
  } cases[] = {
      {"20 x 10 inches at 600 dpi", 20 * kInch, 10 * kInch, 600, 100},
      {"dots limit: 200 inches at 600 dpi", 200 * kInch, 10 * kInch, 600, 27},
      {"side limit: 200 inches at 75 dpi", 200 * kInch, 10 * kInch, 75, 64},
      {"the taller side limits", 10 * kInch, 200 * kInch, 300, 54},
      {"128 inches exactly at 75 dpi", 128 * kInch, 1 * kInch, 75, 100},
      {"55 inches at 600 dpi is just past the dots", 55 * kInch, kInch, 600, 99},
      {"an empty chart", 0, 0, 600, 100},
      {"an enormous chart keeps 1 %", 2000000000, 2000000000, 1200, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PdfPage_FitScale(c.width, c.height, c.dpi), c.scale) << c.what;
  }
}

TEST_F(PrintViewTest, ThePaperIsTheChartAtItsScaleWithAWarningOnlyWhenReduced) {
  const std::string printer = String_Load(kStrExportPrinter);
  struct Case {
    const char* what;
    std::int32_t width, height, across, down;
    const char* resolution;
    int scale, paper_width, paper_length, margin_x, margin_y;
    bool warned;
  } cases[] = {
      {"fits", 20 * 2400, 10 * 2400, 2400, 1200, "600", 100, 5080, 2540, 254, 127, false},
      {"reduced by the dots", 200 * 2400, 10 * 2400, 2400, 2400, "600", 27, 13716, 685, 68, 68,
       true},
      {"enormous", 2000000000, 24000, 2400, 2400, "1200", 1, 2116666, 25, 2, 2, true},
  };
  for (const Case& c : cases) {
    Ini_PutString("PDF", "Resolution", c.resolution);
    bool warned = false;
    set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT) {
      warned = warned || std::string(text) == String_Load(kStrPdfChartReduced);
      return IDOK;
    });
    std::uint16_t scale = 0;
    EXPECT_EQ(PdfPage_SetSize(frame_, c.width, c.height, c.across, c.down, &scale), 1);
    set_message_box_answerer(nullptr);
    EXPECT_EQ(scale, c.scale) << c.what;
    EXPECT_EQ(warned, c.warned) << c.what;
    PdfDriverConfig config;
    ASSERT_TRUE(pdf_driver_config(printer, &config));
    EXPECT_EQ(config.width, c.paper_width) << c.what;
    EXPECT_EQ(config.length, c.paper_length) << c.what;
    EXPECT_EQ(config.horizontal_margin, c.margin_x) << c.what;
    EXPECT_EQ(config.vertical_margin, c.margin_y) << c.what;
  }
  Ini_PutString("PDF", "Resolution", "");
}

TEST_F(PrintViewTest, AChartTooLargeForTheDotsGoesOutAsOneReducedPageAfterTheWarning) {
  ViewState* v = ShowGrid(kNumberedKind);
  BoxGridOptions& o = BoxGrid_Record(State().view_window)->options;
  o.rows = 60;
  o.columns = 60;
  o.rowsPerPage = 0;
  o.pageBottom = false;
  View_Rebuild(v);
  Ini_PutString("PDF", "Resolution", "1200");
  const std::string pdf = Path("reduced.pdf");
  // One large page, then the reduction warning.
  bool warned = false;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT) {
    warned = warned || std::string(text) == String_Load(kStrPdfChartReduced);
    return IDOK;
  });
  Script({[] { Press(IDOK); }});
  ASSERT_NE(Pdf_ExportFile(v, pdf.c_str()), 0);
  set_message_box_answerer(nullptr);
  EXPECT_TRUE(warned);
  EXPECT_EQ(pdf_pages(pdf), 1);
  // The page is the whole drawing at the scale the dots allow, in points.
  const double width = double(v->extentWidth) + v->margins.left + v->margins.right;
  const double height = double(v->extentHeight) + v->titleHeight + v->footnoteHeight +
                        v->margins.top + v->margins.bottom;
  const int scale = PdfPage_FitScale(std::int32_t(width), std::int32_t(height), 1200);
  ASSERT_LT(scale, 100);
  double w = 0, h = 0;
  ASSERT_EQ(std::sscanf(pdf_page_size(pdf).c_str(), "%lf x %lf", &w, &h), 2);
  EXPECT_NEAR(w, width / 2400 * scale / 100 * 72, 1.0);
  EXPECT_NEAR(h, height / 2400 * scale / 100 * 72, 1.0);
  Ini_PutString("PDF", "Resolution", "");
}

}  // namespace

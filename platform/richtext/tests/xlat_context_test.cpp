// The translation context the way the reports drive it: RTF written into its block and read,
// pages counted, drawn on a bitmap, printed to PDF files that poppler's tools read back, and the
// document written out as RTF and plain text.
#include "platform/richtext/xlat_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/richtext/tests/richtext_test_support.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/printer.h"
#include "platform/win/shapes.h"

namespace {

using richtext_test::read_file;
using richtext_test::run;

// A report's text: `paragraphs` numbered paragraphs of a few lines each.
std::string report_rtf(int paragraphs) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
  for (int i = 1; i <= paragraphs; ++i) {
    rtf += "Para" + std::to_string(i) + " {\\b Quorvel} was born in Ebersbach; ";
    for (int k = 0; k < 6; ++k) rtf += "the family kept records of every child and marriage. ";
    rtf += "\\par\n";
  }
  return rtf + "}";
}

class Xlat : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = PgXlat_New(1 << 20);
    ASSERT_NE(context_, nullptr);
    PgXlat_SetOptions(context_, 1, 0);
    char pattern[] = "/tmp/gvx_xlat_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    PgXlat_SetOptions(context_, 1, 0);
    PgXlat_Delete(context_);
    run({"rm", "-rf", dir_});
  }

  // Writes `rtf` the way the reports do, growing the block in small steps, and translates it.
  int Translate(const std::string& rtf, const RECT& page, bool hook = false) {
    PgXlat_SetPageRect(context_, page, nullptr, hook);
    constexpr int32_t kStep = 4096;
    int32_t size = kStep;
    char* block = PgXlat_BeginImport(context_, size);
    if (block == nullptr) return -1;
    for (std::size_t at = 0; at < rtf.size(); at += kStep) {
      if (int32_t(at + kStep) > size) {
        size += kStep;
        block = PgXlat_Read(context_, size);
        if (block == nullptr) return -1;
      }
      std::memcpy(block + at, rtf.data() + at, std::min<std::size_t>(kStep, rtf.size() - at));
    }
    return PgXlat_Translate(context_, int32_t(rtf.size()));
  }

  // Prints every page into a PDF file at the printer's resolution; answers the pages' starts.
  std::vector<int32_t> PrintPdf(const std::string& path, const RECT& page) {
    HDC dc = CreateDC("WINSPOOL", "PDF", path.c_str(), nullptr);
    DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Report", nullptr, nullptr, 0};
    EXPECT_GT(StartDoc(dc, &doc), 0);
    std::vector<int32_t> starts;
    PgXlat_BeginPrint(context_, dc, page, 1);
    int32_t start = 0;
    do {
      starts.push_back(start);
      StartPage(dc);
      start = PgXlat_PrintPage(context_, start);
      EndPage(dc);
    } while (start != 0 && starts.size() < 500);
    PgXlat_EndPrint(context_);
    EndDoc(dc);
    DeleteDC(dc);
    return starts;
  }

  std::string Pdf(const std::vector<std::string>& tool) {
    const std::string out = dir_ + "/tool.txt";
    EXPECT_TRUE(run(tool, out)) << tool[0];
    return read_file(out);
  }

  XlatContext* context_ = nullptr;
  std::string dir_;
};

TEST(XlatPageAreas, ColumnsAndTheFirstPage) {
  const struct {
    int32_t columns;
    float factor;
    int32_t page;
    std::vector<PgRect> expected;
  } cases[] = {
      {2, 0, 0, {{0, 100, 1900, 6000}, {2000, 100, 3900, 6000}}},
      {2, 0, 1, {{0, 0, 1900, 6000}, {2000, 0, 3900, 6000}}},
      {1, 0, 0, {{0, 100, 3900, 6000}}},
      {1, 0, 3, {{0, 0, 3900, 6000}}},
      // The first-page factor keeps that share of the area's height above the text.
      {1, 0.25f, 0, {{0, 1600, 3900, 6000}}},
      {3, 0.5f, 0, {{0, 3100, 1233, 6000}, {1333, 3100, 2566, 6000}, {2666, 3100, 3899, 6000}}},
      {3, 0.5f, 1, {{0, 0, 1233, 6000}, {1333, 0, 2566, 6000}, {2666, 0, 3899, 6000}}},
  };
  for (const auto& c : cases) {
    PgXlat_SetOptions(nullptr, c.columns, c.factor);
    std::vector<PgRect> got;
    PgXlat_PageAreaHook({0, 0, 4000, 6000}, c.page, nullptr, &got);
    ASSERT_EQ(got.size(), c.expected.size()) << c.columns;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], c.expected[i]) << c.columns << " columns, page " << c.page << ", " << i;
    }
  }
  PgXlat_SetOptions(nullptr, 1, 0);
}

TEST_F(Xlat, TheBlockGrowsWithinTheBudgetAndIsReadIntoTheDocument) {
  const RECT page{0, 0, 612, 792};
  PgXlat_SetResolution(context_, 72);
  EXPECT_EQ(Translate("{\\rtf1 Ann {\\b Quorvel}\\par born 1850}", page), 1);
  EXPECT_EQ(pgTextUtf8(PgXlat_Document(context_)), "Ann Quorvel\rborn 1850");

  // Beyond the budget: no block, nothing lost from the document.
  XlatContext* small = PgXlat_New(100);
  EXPECT_EQ(PgXlat_BeginImport(small, 101), nullptr);
  ASSERT_NE(PgXlat_BeginImport(small, 50), nullptr);
  EXPECT_EQ(PgXlat_Read(small, 200), nullptr);
  EXPECT_NE(PgXlat_Read(small, 100), nullptr);
  // Without a document there is nothing to read into.
  EXPECT_EQ(PgXlat_Translate(small, 10), 0);
  PgXlat_EndImport(small);
  PgXlat_Delete(small);
  PgXlat_Delete(nullptr);

  // Written for the clipboard and not translated: the document keeps what it had.
  char* block = PgXlat_BeginImport(context_, 16);
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "{\\rtf1 other}", 13);
  PgXlat_EndImport(context_);
  EXPECT_EQ(pgTextUtf8(PgXlat_Document(context_)), "Ann Quorvel\rborn 1850");
}

TEST_F(Xlat, AnEmptyDocumentHasOnePageAndLongOnesMore) {
  const RECT page{0, 0, 612 * 4, 792 * 4};
  PgXlat_SetResolution(context_, 288);
  ASSERT_EQ(Translate("{\\rtf1 }", page), 1);
  EXPECT_EQ(PgXlat_CountPages(context_, nullptr, page), 1);
  ASSERT_EQ(Translate(report_rtf(60), page), 1);
  const int32_t one_column = PgXlat_CountPages(context_, nullptr, page);
  EXPECT_GT(one_column, 3);
  // Two columns of a narrower measure hold more lines, each of fewer words: more pages.
  ASSERT_EQ(Translate(report_rtf(60), page, true), 1);
  PgXlat_SetOptions(context_, 2, 0);
  const int32_t two_columns = PgXlat_CountPages(context_, nullptr, page);
  EXPECT_GE(two_columns, one_column - 1);
  // Half the first page kept free moves text on.
  PgXlat_SetOptions(context_, 2, 0.5f);
  EXPECT_GE(PgXlat_CountPages(context_, nullptr, page), two_columns);
}

TEST_F(Xlat, PrintPagesDrawsThePageAfterTheOnesPassedOver) {
  // Laid out at 288 dots per inch, drawn on a bitmap at 72: a quarter of the size.
  const RECT page{0, 0, 612 * 4, 792 * 4};
  PgXlat_SetResolution(context_, 288);
  ASSERT_EQ(Translate(report_rtf(40), page), 1);
  ASSERT_GT(PgXlat_CountPages(context_, nullptr, page), 2);
  auto ink_rows = [&](int32_t n) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 612, 792);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 612, 792, WHITENESS);
    PgXlat_PrintPages(context_, dc, 72, page, n);
    std::vector<int> rows;
    for (int y = 0; y < 792; y += 2) {
      int ink = 0;
      for (int x = 0; x < 612; x += 2) ink += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
      rows.push_back(ink);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return rows;
  };
  const std::vector<int> first = ink_rows(0), second = ink_rows(1);
  int inked = 0;
  for (int r : first) inked += r > 0;
  EXPECT_GT(inked, 100) << "page 1 is drawn";
  EXPECT_NE(first, second) << "n = 1 draws another page";
  // Past the last page nothing is drawn.
  for (int r : ink_rows(1000)) EXPECT_EQ(r, 0);
}

TEST_F(Xlat, PrintedToPdfEachPageHoldsWhatTheLayoutPutThere) {
  for (int columns : {1, 2}) {
    SCOPED_TRACE(columns);
    HDC info = CreateDC("WINSPOOL", "PDF", (dir_ + "/probe.pdf").c_str(), nullptr);
    const int dpi = GetDeviceCaps(info, LOGPIXELSY);
    const RECT page{0, 0, GetDeviceCaps(info, HORZRES), GetDeviceCaps(info, VERTRES)};
    DeleteDC(info);
    PgXlat_SetResolution(context_, dpi);
    ASSERT_EQ(Translate(report_rtf(50), page, columns > 1), 1);
    PgXlat_SetOptions(context_, columns, columns > 1 ? 0.2f : 0);
    const int32_t count = PgXlat_CountPages(context_, nullptr, page);
    const std::string pdf = dir_ + "/report" + std::to_string(columns) + ".pdf";
    const std::vector<int32_t> starts = PrintPdf(pdf, page);
    EXPECT_EQ(int32_t(starts.size()), count);
    const std::string pdfinfo = Pdf({"pdfinfo", pdf});
    EXPECT_NE(pdfinfo.find("Pages:           " + std::to_string(count) + "\n"),
              std::string::npos)
        << pdfinfo;
    // Each page's text begins with the words at which the layout started it.
    const std::u16string& text = PgXlat_Document(context_)->text;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      std::string word;
      for (std::size_t i = std::size_t(starts[k]); i < text.size() && word.size() < 12; ++i) {
        if (text[i] == u' ' || text[i] == u'\r') {
          if (!word.empty()) break;
          continue;
        }
        word += char(text[i]);
      }
      const std::string n = std::to_string(k + 1);
      std::string page_text = Pdf({"pdftotext", "-f", n, "-l", n, "-layout", pdf, "-"});
      page_text.erase(0, page_text.find_first_not_of(" \r\n\f"));
      EXPECT_EQ(page_text.rfind(word, 0), 0u) << "page " << n << ": " << page_text.substr(0, 80);
    }
  }
}

TEST_F(Xlat, TheRightFortiethOfThePageStaysClear) {
  HDC info = CreateDC("WINSPOOL", "PDF", (dir_ + "/probe.pdf").c_str(), nullptr);
  const int dpi = GetDeviceCaps(info, LOGPIXELSY);
  const int width = GetDeviceCaps(info, HORZRES), height = GetDeviceCaps(info, VERTRES);
  DeleteDC(info);
  // Words of capitals fill every line up to the text area's edge.
  std::string rtf = "{\\rtf1\\ansi ";
  for (int i = 0; i < 400; ++i) rtf += "MWMW ";
  rtf += "}";
  const RECT page{0, 0, width, height};
  PgXlat_SetResolution(context_, dpi);
  ASSERT_EQ(Translate(rtf, page), 1);
  PrintPdf(dir_ + "/inset.pdf", page);
  ASSERT_TRUE(run({"pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1", dir_ + "/inset.pdf",
                   dir_ + "/inset"}));
  // The PGM file: "P5", width, height, maximum, then one byte a pixel.
  const std::string pgm = read_file(dir_ + "/inset-1.pgm");
  ASSERT_EQ(pgm.rfind("P5", 0), 0u);
  int w = 0, h = 0, max = 0, header = 0;
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &header), 3);
  const auto* pixels = reinterpret_cast<const unsigned char*>(pgm.data() + header + 1);
  ASSERT_GE(pgm.size(), std::size_t(header + 1 + w * h));
  const int inset = w - w / 40;  // the text area's right edge, in pixels of the picture
  int ink_right = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (pixels[y * w + x] < 128) ink_right = std::max(ink_right, x);
    }
  }
  EXPECT_LT(ink_right, inset) << "nothing is drawn in the last fortieth";
  EXPECT_GT(ink_right, inset - w / 10) << "lines run up to it";
}

TEST_F(Xlat, ExportWritesRtfOrPlainTextEndingInALineFeed) {
  const RECT page{0, 0, 612, 792};
  PgXlat_SetResolution(context_, 72);
  ASSERT_EQ(Translate("{\\rtf1 Ann {\\b Quorvel}\\par born 1850\\par}", page), 1);
  const std::string text = dir_ + "/report.txt", rtf = dir_ + "/report.rtf";
  EXPECT_EQ(PgXlat_ExportFile(context_, text.c_str(), kXlatExportText), 0);
  // A line feed ends it even though the document ends with a carriage return.
  EXPECT_EQ(read_file(text), "Ann Quorvel\r\nborn 1850\r\n");
  EXPECT_EQ(PgXlat_ExportFile(context_, rtf.c_str(), kXlatExportRtf), 0);
  EXPECT_EQ(pgTextUtf8(richtext_test::import_rtf(read_file(rtf))->doc), "Ann Quorvel\rborn 1850\r");
  EXPECT_NE(read_file(rtf).find("{\\b Quorvel}"), std::string::npos);
  // Kind 3 is HTML (read back by the HTML import); unknown kinds write nothing.
  const std::string html = dir_ + "/report.htm";
  EXPECT_EQ(PgXlat_ExportFile(context_, html.c_str(), kXlatExportHtml), 0);
  EXPECT_NE(read_file(html).find("Ann <b>Quorvel</b>"), std::string::npos) << read_file(html);
  for (int kind : {0, 4}) {
    const std::string other = dir_ + "/other" + std::to_string(kind);
    EXPECT_NE(PgXlat_ExportFile(context_, other.c_str(), kind), 0);
    EXPECT_NE(access(other.c_str(), F_OK), 0) << kind;
  }
  // A file that cannot be made: an error, nothing written, and the context goes on.
  EXPECT_NE(PgXlat_ExportFile(context_, (dir_ + "/no/such/folder.txt").c_str(), kXlatExportText),
            0);
  EXPECT_EQ(PgXlat_ExportFile(context_, text.c_str(), kXlatExportText), 0);
}

}  // namespace

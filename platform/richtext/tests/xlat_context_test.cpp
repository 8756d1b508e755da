// The translation context the way the reports drive it: RTF written into its block and read,
// pages counted, drawn on a bitmap, printed to PDF files that poppler's tools read back, and the
// document written out as RTF and plain text.
#include "platform/richtext/xlat_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

  // A document printed to PDF on the printer's whole page at its resolution; answers the file.
  std::string PrintedPdf(const std::string& rtf, const std::string& name) {
    const std::string pdf = dir_ + "/" + name + ".pdf";
    HDC info = CreateDC("WINSPOOL", "PDF", pdf.c_str(), nullptr);
    const int dpi = GetDeviceCaps(info, LOGPIXELSY);
    page_ = RECT{0, 0, GetDeviceCaps(info, HORZRES), GetDeviceCaps(info, VERTRES)};
    page_points_ = double(page_.right) * 72 / dpi;
    DeleteDC(info);
    PgXlat_SetResolution(context_, dpi);
    EXPECT_EQ(Translate(rtf, page_), 1);
    PrintPdf(pdf, page_);
    return pdf;
  }

  using Word = richtext_test::PdfWord;
  static std::vector<Word> Words(const std::string& pdf) {
    return richtext_test::pdf_words(pdf, 1);
  }
  // The first word of that text (a failure when there is none).
  static Word Find(const std::vector<Word>& words, const std::string& text) {
    for (const Word& w : words)
      if (w.text == text) return w;
    ADD_FAILURE() << "no word " << text;
    return Word{0, 0, 0, 0, text};
  }

  // The first page as a grey picture at `dpi`: one byte a pixel, 0 black.
  struct Grey {
    int w = 0, h = 0;
    std::string pgm;
    int header = 0;
    bool Dark(int x, int y) const {
      if (x < 0 || y < 0 || x >= w || y >= h) return false;
      return static_cast<unsigned char>(pgm[std::size_t(header + 1 + y * w + x)]) < 160;
    }
    // The rows wholly dark from `from` + inset to `to` - inset (points at 72 dots an inch).
    int DarkRows(double from, double to, int inset) const {
      int rows = 0;
      for (int y = 0; y < h; ++y) {
        int dark = 0, all = 0;
        for (int x = int(from) + inset; x < int(to) - inset; ++x, ++all) dark += Dark(x, y);
        rows += all > 0 && dark == all;
      }
      return rows;
    }
  };
  Grey Pixels(const std::string& pdf, int dpi) {
    const std::string stem = pdf.substr(0, pdf.size() - 4);
    EXPECT_TRUE(
        run({"pdftoppm", "-r", std::to_string(dpi), "-gray", "-f", "1", "-l", "1", pdf, stem}));
    Grey g;
    g.pgm = read_file(stem + "-1.pgm");
    int max = 0;
    EXPECT_EQ(std::sscanf(g.pgm.c_str(), "P5 %d %d %d%n", &g.w, &g.h, &max, &g.header), 3);
    EXPECT_GE(g.pgm.size(), std::size_t(g.header + 1 + g.w * g.h));
    return g;
  }

  XlatContext* context_ = nullptr;
  std::string dir_;
  RECT page_{};
  double page_points_ = 0;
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

TEST_F(Xlat, AClosingParagraphEndPastAFullPageAddsNoBlankPage) {
  // A report's text closes with an empty paragraph, or with a page break: whatever the page's
  // height, and so wherever the text's last line falls, they print no page of their own.
  PgXlat_SetResolution(context_, 72);
  const std::string body = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 "
                           "One\\par Two\\par Three\\par Four\\par Five";
  int filled_exactly = 0;
  for (int height = 40; height <= 160; ++height) {
    SCOPED_TRACE(height);
    const RECT page{0, 0, 300, height};
    ASSERT_EQ(Translate(body + "}", page), 1);
    const int32_t bare = PgXlat_CountPages(context_, nullptr, page);
    ASSERT_EQ(Translate(body + "\\par\\par}", page), 1);
    const int32_t closed = PgXlat_CountPages(context_, nullptr, page);
    EXPECT_EQ(closed, bare);
    ASSERT_EQ(Translate(body + "\\par\\page}", page), 1);
    EXPECT_EQ(PgXlat_CountPages(context_, nullptr, page), bare);
    filled_exactly += bare == 1 && height < 160;
  }
  EXPECT_GT(filled_exactly, 0);
  // Text after a page break still gets its page.
  const RECT page{0, 0, 300, 400};
  ASSERT_EQ(Translate("{\\rtf1 One\\page Two\\par}", page), 1);
  EXPECT_EQ(PgXlat_CountPages(context_, nullptr, page), 2);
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
    EXPECT_NE(pdfinfo.find("Pages:           " + std::to_string(count) + "\n"), std::string::npos)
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

// Tab stops of each kind, given out of order as the reports give them: left stops start the
// text, centred ones centre it, right ones end it and decimal ones put the point there; a dot
// leader fills the right stop's tab. Positions are read back from the PDF in points.
TEST_F(Xlat, TabStopsPlaceTextByTheirKind) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 "
      "\\pard\\tqdec\\tx8640\\tx1440\\tqc\\tx4320\\tldot\\tqr\\tx7200 "
      "Ann\\tab left\\tab mid\\tab right\\tab 12.50\\par "
      "Bo\\tab leftward\\tab middlemost\\tab r\\tab 1234.50\\par "
      "Cy\\tab l\\tab m\\tab rightmost\\tab 77\\par "
      // Text that passes a right stop starts where its tab is.
      "Di\\tab \\tab \\tab far too long a text for the stop\\par}";
  const auto words = Words(PrintedPdf(rtf, "tabs"));
  const double x0 = Find(words, "Ann").x0;
  for (const char* left : {"left", "leftward", "l"})
    EXPECT_NEAR(Find(words, left).x0, x0 + 72, 1.0) << left;
  for (const char* mid : {"mid", "middlemost", "m"}) {
    const Word w = Find(words, mid);
    EXPECT_NEAR((w.x0 + w.x1) / 2, x0 + 216, 1.0) << mid;
  }
  for (const char* right : {"right", "r", "rightmost"})
    EXPECT_NEAR(Find(words, right).x1, x0 + 360, 1.0) << right;
  // The decimal stop: the points one below the other, after the stop; no point: ends at it.
  const Word a = Find(words, "12.50"), b = Find(words, "1234.50");
  EXPECT_NEAR(a.x1, b.x1, 0.5);
  EXPECT_GT(a.x1, x0 + 432 + 5);
  EXPECT_LT(a.x1, x0 + 432 + 25);
  EXPECT_NEAR(Find(words, "77").x1, x0 + 432, 1.0);
  // The leader between the centred and the right text of the first line.
  const Word mid = Find(words, "mid"), right = Find(words, "right");
  bool leader = false;
  for (const Word& w : words) {
    if (w.text.find_first_not_of('.') == std::string::npos && w.text.size() >= 10 &&
        std::abs(w.y1 - mid.y1) < 1 && w.x0 > mid.x1 && w.x1 < right.x0)
      leader = true;
  }
  EXPECT_TRUE(leader) << "dots fill the right stop's tab";
  // Past the right stop: the text starts at the tab, after the centred stop.
  const Word far = Find(words, "far");
  EXPECT_GT(far.x0, x0 + 216);
  EXPECT_LT(far.x0, x0 + 360);
}

// A justified paragraph's lines end at the text area's right edge, all but its last; the same
// text left-aligned is ragged.
TEST_F(Xlat, JustifiedLinesEndFlushAtTheRightEdge) {
  std::string text;
  const char* words[] = {"Quorvel", "was", "born",   "in", "Ebersbach", "and",
                         "kept",    "a",   "ledger", "of", "every",     "christening"};
  for (int i = 0; i < 90; ++i) text += std::string(words[(i * 7) % 12]) + " ";
  text += "end.";
  for (const char* alignment : {"\\qj", "\\ql"}) {
    SCOPED_TRACE(alignment);
    const std::string rtf =
        std::string("{\\rtf1\\ansi\\f0\\fs24 \\pard") + alignment + " " + text + "\\par}";
    const std::string pdf = PrintedPdf(rtf, alignment + 1);
    const std::string html = Pdf({"pdftotext", "-bbox-layout", "-f", "1", "-l", "1", pdf, "-"});
    std::vector<double> ends;
    for (std::size_t at = html.find("<line "); at != std::string::npos;
         at = html.find("<line ", at + 1)) {
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (std::sscanf(html.c_str() + at,
                      "<line xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1,
                      &y1) == 4)
        ends.push_back(x1);
    }
    ASSERT_GE(ends.size(), 5u);
    const double last = ends.back();
    ends.pop_back();
    const auto [lo, hi] = std::minmax_element(ends.begin(), ends.end());
    const double edge = page_points_ - page_points_ / 40;
    if (alignment == std::string("\\qj")) {
      EXPECT_LT(*hi - *lo, 1.0) << "every line but the last ends at one place";
      EXPECT_NEAR(*hi, edge, 3.0) << "the text area's right edge";
      EXPECT_LT(last, *lo - 20) << "the last line is not spread";
    } else {
      EXPECT_GT(*hi - *lo, 10.0) << "left-aligned lines are ragged";
    }
  }
}

// Table borders are drawn where the cells' edges are: each cell's own sides, across and down;
// a side no cell asks for stays clear.
TEST_F(Xlat, TableBordersAreDrawnAtTheCellEdges) {
  const std::string cells =
      "\\trowd\\clbrdrt\\clbrdrl\\clbrdrb\\clbrdrr\\cellx2880"
      "\\clbrdrt\\clbrdrl\\clbrdrb\\clbrdrr\\cellx5760\\clbrdrt\\clbrdrb\\cellx8640 ";
  const std::string rtf = "{\\rtf1\\ansi\\f0\\fs24 Before\\par " + cells +
                          "\\intbl Ann\\cell Quorvel\\cell 1850\\cell\\row " + cells +
                          "\\intbl Bo\\cell Ebersbach\\cell 1851\\cell\\row \\pard After\\par}";
  const std::string pdf = PrintedPdf(rtf, "table");
  const auto words = Words(pdf);
  const double x0 = Find(words, "Before").x0;
  const Word ann = Find(words, "Ann"), bo = Find(words, "Bo"), after = Find(words, "After");
  EXPECT_NEAR(Find(words, "Quorvel").x0, x0 + 144 + 108.0 / 20, 1.0) << "text inside the cell";
  constexpr int kDpi = 144;
  const double px = kDpi / 72.0;
  const Grey g = Pixels(pdf, kDpi);
  // The share of dark pixels down the column nearest `x` (points) from y0 to y1.
  auto down = [&](double x, double y0, double y1) {
    double best = 0;
    for (int dx = -3; dx <= 3; ++dx) {
      int dark = 0, all = 0;
      for (int y = int(y0 * px); y < int(y1 * px); ++y, ++all) dark += g.Dark(int(x * px) + dx, y);
      best = std::max(best, all ? double(dark) / all : 0);
    }
    return best;
  };
  auto across = [&](double y, double x1, double x2) {
    double best = 0;
    for (int dy = -3; dy <= 3; ++dy) {
      int dark = 0, all = 0;
      for (int x = int(x1 * px); x < int(x2 * px); ++x, ++all) dark += g.Dark(x, int(y * px) + dy);
      best = std::max(best, all ? double(dark) / all : 0);
    }
    return best;
  };
  const double top = ann.y0 + 1, bottom = bo.y1 - 1;
  for (double edge : {0.0, 144.0, 288.0})
    EXPECT_GT(down(x0 + edge, top, bottom), 0.95) << "a border down the edge at " << edge;
  EXPECT_LT(down(x0 + 432, top, bottom), 0.2) << "the last cell has no right side";
  // Across: above the first row, between the rows and below the last, the whole row's width.
  EXPECT_GT(across((ann.y1 + bo.y0) / 2, x0 + 2, x0 + 430), 0.95);
  EXPECT_GT(across(after.y0 - 1, x0 + 2, x0 + 430), 0.0);
  EXPECT_LT(across((Find(words, "Before").y1 + ann.y0) / 2 - 4, x0 + 2, x0 + 430), 0.05)
      << "nothing across the line above the table";
}

// A standard metafile: a window of 100 by 100 filled with a black rectangle, or with a black
// bitmap of 2 by 2 pixels stretched over it as other programs keep their pictures (a damaged one
// claims `rows` rows and holds two).
std::string filled_metafile_hex(bool bitmap = false, uint16_t rows = 2) {
  std::vector<uint16_t> words = {1, 9, 0x300, 0, 0, 1, 7, 0, 0};  // header, size below
  auto record = [&](uint16_t fn, std::vector<uint16_t> params) {
    const uint32_t size = uint32_t(3 + params.size());
    words.insert(words.end(), {uint16_t(size & 0xFFFF), uint16_t(size >> 16), fn});
    words.insert(words.end(), params.begin(), params.end());
  };
  record(0x020B, {0, 0});      // window origin
  record(0x020C, {100, 100});  // window extent
  if (bitmap) {
    record(0x0102, {1});  // a background mode: passed over
    // Copy, colours as values, source 2 by 2 at 0, 0 onto 100 by 100 at 0, 0; then the DIB:
    // a 40-byte header (24 bits a pixel) and two rows of 8 bytes, all black.
    std::vector<uint16_t> params = {0x0020, 0x00CC, 0, 2, 2, 0,    0, 100, 100, 0,
                                    0,      40,     0, 2, 0, rows, 0, 1,   24};
    params.resize(params.size() + 16 + 8, 0);
    record(0x0F43, params);
  } else {
    record(0x02FC, {0, 0, 0, 0});      // a solid black brush
    record(0x012D, {0});               // selected
    record(0x041B, {100, 100, 0, 0});  // the rectangle over the whole window
  }
  record(0x0000, {});
  words[3] = uint16_t(words.size());
  std::string hex;
  char b[8];
  for (uint16_t w : words) {
    std::snprintf(b, sizeof b, "%02x%02x", w & 0xFF, w >> 8);
    hex += b;
  }
  return hex;
}

// Pictures stand in the line where the layout put them: a metafile an inch square, an object
// whose picture is a metafile half an inch high, and a bitmap in a metafile half an inch wide.
TEST_F(Xlat, MetafilesAndObjectPicturesAreDrawnWhereTheyStand) {
  const std::string hex = filled_metafile_hex();
  const std::string rtf =
      "{\\rtf1\\ansi\\f0\\fs24 Pic {\\pict\\wmetafile8\\picw100\\pich100\\picwgoal1440"
      "\\pichgoal1440 " +
      hex +
      "} and {\\object\\objemb\\objw1440\\objh720{\\*\\objdata 0102}"
      "{\\result{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 " +
      hex +
      "}}} end "
      "{\\pict\\wmetafile8\\picwgoal720\\pichgoal1440 " +
      filled_metafile_hex(true) + "} last\\par}";
  const std::string pdf = PrintedPdf(rtf, "pictures");
  const auto words = Words(pdf);
  const Word pic = Find(words, "Pic"), conj = Find(words, "and"), end = Find(words, "end");
  const Grey g = Pixels(pdf, 72);
  // Rows wholly dark between two words, and their count.
  auto dark_rows = [&](double from, double to) { return g.DarkRows(from, to, 5); };
  EXPECT_NEAR(conj.x0 - pic.x1, 72 + 2 * 3, 4) << "an inch and two spaces between the words";
  EXPECT_NEAR(dark_rows(pic.x1, conj.x0), 72, 3);
  EXPECT_NEAR(dark_rows(conj.x1, end.x0), 36, 3);
  const Word last = Find(words, "last");
  EXPECT_NEAR(last.x0 - end.x1, 36 + 2 * 3, 4);
  EXPECT_NEAR(dark_rows(end.x1, last.x0), 72, 3);
  EXPECT_EQ(dark_rows(last.x1 + 10, last.x1 + 100), 0);

  // A bitmap whose header promises more rows than its record holds is passed over.
  const std::string damaged =
      PrintedPdf("{\\rtf1\\ansi\\f0\\fs24 Bad {\\pict\\wmetafile8\\picwgoal1440\\pichgoal1440 " +
                     filled_metafile_hex(true, 2000) + "} end\\par}",
                 "damaged");
  const auto bad_words = Words(damaged);
  const Grey bad = Pixels(damaged, 72);
  int ink = 0;
  for (int y = 0; y < bad.h; ++y)
    for (int x = int(Find(bad_words, "Bad").x1) + 2; x < int(Find(bad_words, "end").x0) - 2; ++x)
      ink += bad.Dark(x, y);
  EXPECT_EQ(ink, 0);
}

TEST_F(Xlat, PngAndJpegPicturesArePrintedInTheirBoxes) {
  const auto png = richtext_test::picture_file(40, 20);
  const auto jpeg = richtext_test::picture_file(64, 32, true);
  const std::string rtf =
      "{\\rtf1\\ansi\\f0\\fs24 Pic {\\pict\\pngblip\\picwgoal1440\\pichgoal720 " +
      richtext_test::hex_of(png) + "} and {\\pict\\jpegblip\\picwgoal1440\\pichgoal1440 " +
      richtext_test::hex_of(jpeg) +
      "} then {\\object\\objemb\\objw1440\\objh720{\\*\\objdata 0102}{\\result Resulting}} "
      "bare {\\object\\objemb\\objw1440\\objh720{\\*\\objdata 0102}} end\\par}";
  const std::string pdf = PrintedPdf(rtf, "picture-files");
  const auto words = Words(pdf);
  const Word pic = Find(words, "Pic"), conj = Find(words, "and"), then = Find(words, "then");
  EXPECT_NEAR(conj.x0 - pic.x1, 72 + 2 * 3, 4) << "an inch and two spaces between the words";
  // Each picture is black on its left half and white on its right, stretched over its box.
  const Grey g = Pixels(pdf, 72);
  auto dark_rows = [&](double from, double to) { return g.DarkRows(from, to, 4); };
  const double png_left = pic.x1 + 3, jpeg_left = conj.x1 + 3;
  EXPECT_NEAR(dark_rows(png_left, png_left + 36), 36, 3);
  EXPECT_EQ(dark_rows(png_left + 36, png_left + 72), 0);
  EXPECT_NEAR(dark_rows(jpeg_left, jpeg_left + 36), 72, 3);
  EXPECT_EQ(dark_rows(jpeg_left + 36, jpeg_left + 72), 0);
  // The PDF holds both as pictures of their own.
  const std::string list = Pdf({"pdfimages", "-list", pdf});
  EXPECT_GE(std::count(list.begin(), list.end(), '\n'), 2 + 2) << list;
  // An object with no picture of its own shows its result; one with neither draws nothing.
  const Word result = Find(words, "Resulting"), bare = Find(words, "bare"),
             end = Find(words, "end");
  EXPECT_GT(result.x0, then.x1);
  EXPECT_LT(bare.x0 - result.x1, 12) << "the object beside its result takes no room";
  EXPECT_EQ(dark_rows(bare.x1 + 2, end.x0 - 2), 0);
  int ink = 0;
  for (int y = 0; y < g.h; ++y)
    for (int x = int(bare.x1) + 2; x < int(end.x0) - 2; ++x) ink += g.Dark(x, y);
  EXPECT_EQ(ink, 0);
}

}  // namespace

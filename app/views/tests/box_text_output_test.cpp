// One line set laid out once and drawn on a PDF printer page: pdftotext -bbox (poppler-utils)
// finds each printed line where the layout put it, within a point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/views/boxes/box_text.h"
#include "app/views/draw/font_table.h"
#include "platform/win/dc.h"
#include "platform/win/metafile.h"
#include "platform/win/printer.h"
#include "support/views_fixture.h"
#include "wrapper/dc_wrappers.h"

namespace {

// At this scale one point is 2400 / 72, or about 33.3 units.
constexpr int kUnitsPerInch = 2400;
const char kText[] = "Alpha Beta Gamma Delta Epsilon Zeta";

// Maps 2400 logical units onto one inch of the device in each direction. The mode comes first
// because the extents count only in a mode that lets them be set.
void map_units(G32Device* d) {
  G32_SetMapMode(d, MM_ANISOTROPIC);
  G32_SetWindowExtEx(d, kUnitsPerInch, kUnitsPerInch, nullptr);
  G32_SetViewportExtEx(d, GetDeviceCaps(G32_HDC(d), LOGPIXELSX),
                       GetDeviceCaps(G32_HDC(d), LOGPIXELSY), nullptr);
}

// Position of the word's top left corner, in points from the page's top left.
struct Word {
  double x_min, y_min;
  std::string text;
};

// Has pdftotext write the word boxes to a file beside the PDF and reads them back in output order.
// If the command fails or its output can't be opened the result is empty, which the caller's count
// check turns into a failure.
std::vector<Word> pdf_words(const std::string& pdf) {
  std::vector<Word> words;
  const std::string html = pdf + ".html";
  const std::string command = "pdftotext -bbox '" + pdf + "' '" + html + "' 2>&1";
  if (std::system(command.c_str()) != 0) return words;
  FILE* f = std::fopen(html.c_str(), "r");
  if (!f) return words;
  std::string all;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) all.append(buffer, n);
  std::fclose(f);
  // The text is captured as written in the HTML, entities included, so it compares directly only
  // for plain words such as those of kText.
  const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(all.begin(), all.end(), word); it != std::sregex_iterator();
       ++it) {
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
  }
  return words;
}

using BoxTextOutput = ViewsTest;

TEST_F(BoxTextOutput, LinesOnAPrinterPageAreWhereTheLayoutPutThem) {
  const std::string dir = std::getenv("GENVORA_HOME") ? std::getenv("GENVORA_HOME") : "/tmp";
  std::filesystem::create_directories(dir);
  const std::string pdf = dir + "/box_text_lines.pdf";
  HDC printer = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  G32Device* page = G32_AllocateDC(printer);
  map_units(page);
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Lines", pdf.c_str(), nullptr, 0};
  ASSERT_GT(StartDoc(printer, &doc), 0);
  ASSERT_GT(StartPage(printer), 0);

  // Laid out once on the printer, the reference device.
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, page, page, 1, nullptr, 0);
  const int font = RegisterArial(300);  // 9 points
  // One inch wide and two inches high, narrow enough to wrap the text.
  BoxFormat f = PlainFormat(2400, 4800);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(&ctx, set);
  TextRun run{kText, sizeof kText - 1, 0, kAlignLeft, static_cast<std::uint16_t>(font), 0};
  // Up to ten lines are allowed; kBoxOneLine keeps the set from being padded with empty ones,
  // which would have no printed word to find.
  ASSERT_EQ(BoxText_Layout(&ctx, &f, set, &run, &kBoxTextBreaks, 0, 10, kBoxOneLine, 0), 0);
  ASSERT_GE(set->count, 3);
  const POINT origin{2400, 2400};  // one inch in
  BoxText_Draw(&ctx, set, &f, origin, 0, 0);
  DrawCtx_End(&ctx);
  // The page and document must be ended before pdftotext reads the file.
  ASSERT_GT(EndPage(printer), 0);
  ASSERT_GT(EndDoc(printer), 0);

  // Each line's first word starts at the box's left and one line height below the last.
  const std::vector<Word> words = pdf_words(pdf);
  std::vector<Word> firsts;
  int line = 0;
  for (const Word& w : words) {
    // Only a word that begins the next expected line is taken, so the others on a line are passed
    // over. This relies on the words of kText being distinct.
    if (line < set->count && w.text == LineText(set->lines[line]).substr(0, w.text.size())) {
      firsts.push_back(w);
      ++line;
    }
  }
  // Stops here on a mismatch, since the loop below indexes firsts by line.
  ASSERT_EQ(static_cast<int>(firsts.size()), set->count) << "words found: " << words.size();
  // 72 / 2400 is 0.03 points a unit, so the origin's 2400 units are expected at 72 points.
  const double points = 72.0 / kUnitsPerInch;
  for (int i = 0; i < set->count; ++i) {
    EXPECT_NEAR(firsts[i].x_min, origin.x * points, 1.0) << i;
    if (i > 0) {
      // Measured from the first line, so the gap between a line's top and its word's box cancels
      // out.
      EXPECT_NEAR(firsts[i].y_min - firsts[0].y_min, i * set->lines[0].height * points, 1.0) << i;
    }
  }
  G32_FreeDC(page);
  DeleteDC(printer);
}

}  // namespace

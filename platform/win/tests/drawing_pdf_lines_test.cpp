// Lines on a PDF page: the solid outlines a page gathers into one stroke look as they did drawn
// one call at a time, and whatever is drawn between them stays in its place. Pages are written
// at 72 dots per inch and turned back into pixels by pdftoppm (poppler-utils), one dot a pixel.
// A page of thousands of figures keeps every one of them in its order, and costs cairo work in
// proportion to their number (the page's operators are read back with qpdf, its words with
// pdftotext).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pixman.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/printer.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"

// Every union of two regions cairo asks of pixman comes through here first (the test program
// stands before pixman in the lookup of its symbols), and is counted by the rectangles of the
// two regions: what it costs pixman to merge them.
namespace {
std::uint64_t region_rectangles_merged = 0;

long rectangles_of(const pixman_region32_t* region) {
  return region->data != nullptr ? region->data->numRects : 1;
}
}  // namespace

extern "C" pixman_bool_t pixman_region32_union(pixman_region32_t* into, const pixman_region32_t* a,
                                               const pixman_region32_t* b) {
  using Union =
      pixman_bool_t (*)(pixman_region32_t*, const pixman_region32_t*, const pixman_region32_t*);
  static const auto real = reinterpret_cast<Union>(dlsym(RTLD_NEXT, "pixman_region32_union"));
  region_rectangles_merged += static_cast<std::uint64_t>(rectangles_of(a) + rectangles_of(b));
  return real(into, a, b);
}

namespace {

constexpr int kSide = 216;  // the page in dots (and pixels): 762 tenths of a millimetre exactly

std::string out_dir() {
  const char* home = std::getenv("GENVORA_HOME");
  std::filesystem::path dir = home ? home : "/tmp";
  std::filesystem::create_directories(dir);
  return dir.string();
}

struct Raster {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  COLORREF At(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

// The PPM pdftoppm writes of the file's first page.
Raster rasterize(const std::string& pdf) {
  Raster r;
  const std::string base = pdf.substr(0, pdf.size() - 4);
  const std::string command = "pdftoppm -r 72 -singlefile '" + pdf + "' '" + base + "' 2>&1";
  if (std::system(command.c_str()) != 0) return r;
  FILE* f = std::fopen((base + ".ppm").c_str(), "rb");
  if (!f) return r;
  int depth = 0;
  if (std::fscanf(f, "P6 %d %d %d", &r.width, &r.height, &depth) == 3 && depth == 255) {
    std::fgetc(f);
    r.rgb.resize(static_cast<std::size_t>(r.width) * r.height * 3);
    if (std::fread(r.rgb.data(), 1, r.rgb.size(), f) != r.rgb.size()) r.rgb.clear();
  }
  std::fclose(f);
  return r;
}

// Calls `draw` on one square page of `side` dots (a multiple of 72) of a new PDF file and gives
// back the file's path.
std::string write_page(const std::string& name, int side, const std::function<void(HDC)>& draw) {
  DEVMODE mode{};
  mode.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY;
  mode.dmPaperWidth = mode.dmPaperLength =
      static_cast<short>(side * 254 / 72);  // tenths of a millimetre
  mode.dmPrintQuality = 72;
  const std::string file = out_dir() + "/" + name + ".pdf";
  HDC dc = CreateDC("WINSPOOL", "PDF", file.c_str(), &mode);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), side);
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Lines", nullptr, nullptr, 0};
  EXPECT_GT(StartDoc(dc, &doc), 0);
  StartPage(dc);
  draw(dc);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  return file;
}

// Calls `draw` on one page of a new PDF file and gives back its pixels. `between` is what the
// drawing does after each figure.
using Between = std::function<void(HDC)>;
Raster draw_page(const std::string& name, const std::function<void(HDC, const Between&)>& draw,
                 const Between& between) {
  return rasterize(write_page(name, kSide, [&](HDC dc) { draw(dc, between); }));
}

// Removing a clip region the context does not have changes nothing drawn, but the outlines
// gathered so far are stroked: each figure is drawn on its own.
void stroke_now(HDC dc) { SelectClipRgn(dc, nullptr); }
void keep_gathering(HDC) {}

struct Difference {
  int pixels = 0;
  int most = 0;  // the largest difference of one channel
};

Difference compare(const Raster& a, const Raster& b) {
  Difference d;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a.rgb[i + c] - b.rgb[i + c]));
    if (most > 0) ++d.pixels;
    d.most = std::max(d.most, most);
  }
  return d;
}

void with_pen(HDC dc, int style, int width, COLORREF color, const std::function<void()>& draw) {
  HPEN pen = CreatePen(style, width, color);
  HGDIOBJ old = SelectObject(dc, pen);
  draw();
  SelectObject(dc, old);
  DeleteObject(pen);
}

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// A family's connectors as the all-in-one chart draws them: a line down from the parents, a bar
// across (one of no length), and a line down to each child.
void connectors(HDC dc, const Between& between) {
  for (int i = 0; i < 4; ++i) {
    const int x = 20 + i * 45;
    line(dc, x, 20, x, 60);
    between(dc);
    line(dc, x - 15, 60, x + 15, 60);
    between(dc);
    line(dc, x, 60, x, 60);
    between(dc);
    line(dc, x - 15, 60, x - 15, 90);
    between(dc);
    line(dc, x + 15, 60, x + 15, 90);
    between(dc);
  }
}

void zigzag(HDC dc, const Between& between) {
  const POINT points[] = {{20, 110}, {60, 180}, {100, 110}, {140, 180}, {180, 110}};
  Polyline(dc, points, 5);
  between(dc);
  const POINT twice[] = {{20, 150}, {180, 150}, {100, 100}, {100, 190}};
  const DWORD counts[] = {2, 2};
  PolyPolyline(dc, twice, counts, 2);
  between(dc);
}

void boxes(HDC dc, const Between& between) {
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  for (int i = 0; i < 5; ++i) {
    Rectangle(dc, 10 + i * 30, 100 + i * 10, 60 + i * 30, 150 + i * 10);
    between(dc);
  }
}

// Pens, modes and figures drawn gathered and one figure at a time. Level and upright solid
// outlines of the copying mode are gathered; where two of them meet, the antialiased edge of one
// stroke is no longer laid over the other's, so a few pixels there differ slightly. Slanted
// outlines, dashed pens and the other modes are never gathered and come out the same to the
// pixel (a zigzag is crossed by a level and an upright line drawn in one call).
TEST(PdfLines, GatheredOutlinesLookAsDrawnOneAtATime) {
  struct Case {
    const char* name;
    int style;
    int width;
    int rop2;
    void (*figures)(HDC, const Between&);
    int most_pixels;  // that may differ
    int most_difference;
  };
  const Case cases[] = {
      {"thin-connectors", PS_SOLID, 0, R2_COPYPEN, connectors, 12, 16},  // 8 pixels, by 2
      {"wide-connectors", PS_SOLID, 5, R2_COPYPEN, connectors, 40, 64},  // 28 pixels, by 53
      {"thin-zigzag", PS_SOLID, 1, R2_COPYPEN, zigzag, 0, 0},
      {"wide-zigzag", PS_SOLID, 7, R2_COPYPEN, zigzag, 0, 0},
      {"thin-boxes", PS_SOLID, 0, R2_COPYPEN, boxes, 0, 0},
      {"frame-boxes", PS_INSIDEFRAME, 4, R2_COPYPEN, boxes, 0, 0},
      {"dashed", PS_DASH, 0, R2_COPYPEN, connectors, 0, 0},
      {"xor", PS_SOLID, 3, R2_XORPEN, zigzag, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&c](HDC dc, const Between& between) {
      SetROP2(dc, c.rop2);
      with_pen(dc, c.style, c.width, RGB(20, 40, 160), [&] { c.figures(dc, between); });
    };
    const Raster gathered = draw_page(std::string("gathered-") + c.name, draw, keep_gathering);
    const Raster single = draw_page(std::string("single-") + c.name, draw, stroke_now);
    ASSERT_EQ(gathered.width, kSide);
    ASSERT_EQ(single.width, kSide);
    ASSERT_FALSE(gathered.rgb.empty());
    // The figures are there at all.
    int inked = 0;
    for (unsigned char v : gathered.rgb) inked += v < 200 ? 1 : 0;
    EXPECT_GT(inked, 100);
    const Difference d = compare(gathered, single);
    EXPECT_LE(d.pixels, c.most_pixels) << "largest difference " << d.most;
    EXPECT_LE(d.most, c.most_difference) << d.pixels << " pixels";
  }
}

// Whatever is drawn between two gathered lines, and every change of the state that draws them,
// keeps its place in the page's order: each case names pixels and the colour that must be on
// top there.
TEST(PdfLines, WhatComesBetweenTwoLinesStaysInOrder) {
  constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);
  constexpr COLORREF kWhite = RGB(255, 255, 255);
  struct Spot {
    int x, y;
    COLORREF color;
  };
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
    std::vector<Spot> spots;
  };
  const std::vector<Case> cases = {
      {"pen",
       [&](HDC dc) {
         with_pen(dc, PS_SOLID, 9, kRed, [&] { line(dc, 20, 100, 180, 100); });
         with_pen(dc, PS_SOLID, 9, kBlue, [&] { line(dc, 100, 20, 100, 180); });
         with_pen(dc, PS_SOLID, 9, kRed, [&] { line(dc, 20, 140, 180, 140); });
       },
       {{100, 100, kBlue}, {100, 140, kRed}, {40, 100, kRed}}},
      {"mode",
       [&](HDC dc) {
         with_pen(dc, PS_SOLID, 9, kRed, [&] { line(dc, 20, 100, 180, 100); });
         SetROP2(dc, R2_XORPEN);  // drawn as the copying mode on a page, in its turn
         with_pen(dc, PS_SOLID, 9, kBlue, [&] { line(dc, 100, 20, 100, 180); });
         SetROP2(dc, R2_COPYPEN);
         with_pen(dc, PS_SOLID, 9, kGreen, [&] { line(dc, 20, 100, 180, 100); });
       },
       {{100, 100, kGreen}, {100, 60, kBlue}}},
      {"clip",
       [&](HDC dc) {
         with_pen(dc, PS_SOLID, 9, kRed, [&] {
           line(dc, 20, 60, 180, 60);
           IntersectClipRect(dc, 0, 0, 100, kSide);
           line(dc, 20, 140, 180, 140);
         });
       },
       {{160, 60, kRed}, {40, 140, kRed}, {160, 140, kWhite}}},
      {"text",
       [&](HDC dc) {
         with_pen(dc, PS_SOLID, 9, kRed, [&] { line(dc, 20, 100, 180, 100); });
         // An opaque text's cell over the red line, then a blue line across the cell.
         SetBkMode(dc, OPAQUE);
         SetBkColor(dc, kGreen);
         HFONT font = CreateFont(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                                 "Arial");
         HGDIOBJ old = SelectObject(dc, font);
         TextOut(dc, 80, 80, "    ", 4);
         SelectObject(dc, old);
         DeleteObject(font);
         with_pen(dc, PS_SOLID, 9, kBlue, [&] { line(dc, 100, 20, 100, 180); });
       },
       {{90, 100, kGreen}, {100, 100, kBlue}, {30, 100, kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Raster page = draw_page(std::string("order-") + c.name,
                                  [&](HDC dc, const Between&) { c.draw(dc); }, keep_gathering);
    ASSERT_EQ(page.width, kSide);
    for (const Spot& s : c.spots) {
      EXPECT_EQ(page.At(s.x, s.y), s.color) << s.x << "," << s.y;
    }
  }
}

// A line of no length: a one-pixel pen draws nothing there on a page, as on the screen; a wide
// pen draws its round end on both.
TEST(PdfLines, ALineOfNoLengthIsDrawnAsOnTheScreen) {
  for (const int width : {0, 1, 9}) {
    SCOPED_TRACE(width);
    const bool dot = width > 1;
    const Raster page = draw_page(
        "dot-" + std::to_string(width),
        [&](HDC dc, const Between&) {
          with_pen(dc, PS_SOLID, width, RGB(0, 0, 0), [&] {
            line(dc, 50, 50, 50, 50);
            const POINT same[] = {{150, 150}, {150, 150}};
            Polyline(dc, same, 2);
          });
        },
        keep_gathering);
    ASSERT_EQ(page.width, kSide);
    EXPECT_EQ(page.At(50, 50) != RGB(255, 255, 255), dot);
    EXPECT_EQ(page.At(150, 150) != RGB(255, 255, 255), dot);

    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kSide, kSide);
    HGDIOBJ old_bitmap = SelectObject(screen, bitmap);
    PatBlt(screen, 0, 0, kSide, kSide, WHITENESS);
    with_pen(screen, PS_SOLID, width, RGB(0, 0, 0), [&] { line(screen, 50, 50, 50, 50); });
    EXPECT_EQ(GetPixel(screen, 50, 50) != RGB(255, 255, 255), dot);
    SelectObject(screen, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(screen);
  }
}

// ---- Pages of many figures ----

// The page (dots a side) and its cells, each a box with its label below it.
constexpr int kChartPage = 864, kCell = 18, kColumns = kChartPage / kCell;

// A chart's page: `cells` boxes in rows, each filled and then labelled with its number, so that
// fills and texts alternate, every box and label apart from the others. Written on a page of
// its own; the file's path.
std::string boxes_and_labels(const std::string& name, int cells) {
  return write_page(name, kChartPage, [&](HDC dc) {
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 200));
    HFONT font = CreateFont(-6, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < cells; ++i) {
      const int x = (i % kColumns) * kCell, y = (i / kColumns) * kCell;
      const RECT box{x + 1, y + 1, x + kCell - 2, y + kCell / 2};
      FillRect(dc, &box, brush);
      const std::string label = std::to_string(i);
      TextOut(dc, x + 2, y + kCell / 2, label.c_str(), static_cast<int>(label.size()));
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteObject(brush);
  });
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The painting operators of the first page's content, in their order: "f" for a fill, "T" for
// a text shown, "S" for a stroke, "I" for a picture. The content is read uncompressed from the
// form qpdf writes; strings and arrays (a text's glyphs) are stepped over.
std::string painting_operators(const std::string& pdf) {
  const std::string plain = pdf + ".qdf";
  const std::string command =
      "qpdf --qdf --object-streams=disable '" + pdf + "' '" + plain + "' 2>&1";
  if (std::system(command.c_str()) != 0) return "(qpdf failed)";
  const std::string text = read_text(plain);
  std::size_t at = text.find("%% Contents for page 1");
  if (at == std::string::npos || (at = text.find("stream\n", at)) == std::string::npos) return {};
  const std::size_t end = text.find("endstream", at);
  std::string ops;
  std::size_t i = at + 7;
  while (i < end) {
    const char c = text[i];
    if (c == '(') {  // a literal string: escapes and balanced parentheses
      int depth = 0;
      for (; i < end; ++i) {
        if (text[i] == '\\') {
          ++i;
        } else if (text[i] == '(') {
          ++depth;
        } else if (text[i] == ')' && --depth == 0) {
          break;
        }
      }
      ++i;
    } else if (c == '<' && text[i + 1] != '<') {  // a hexadecimal string
      i = text.find('>', i) + 1;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '*' || c == '\'') {
      std::size_t j = i;
      while (j < end && (std::isalpha(static_cast<unsigned char>(text[j])) || text[j] == '*' ||
                         text[j] == '\'')) {
        ++j;
      }
      const std::string op = text.substr(i, j - i);
      if (op == "f" || op == "f*") ops += 'f';
      if (op == "Tj" || op == "TJ" || op == "'") ops += 'T';
      if (op == "S" || op == "s") ops += 'S';
      if (op == "Do") ops += 'I';
      i = j;
    } else if (c == '/') {  // a name: stepped over with its letters
      ++i;
      while (i < end && !std::isspace(static_cast<unsigned char>(text[i])) &&
             std::strchr("/[]()<>", text[i]) == nullptr) {
        ++i;
      }
    } else {
      ++i;
    }
  }
  return ops;
}

// Every fill and every text of the page is there, in the order drawn, after the paper the page
// begins with; and each label reads back as its number, in its box.
TEST(PdfPage, FillsAndTextsThatAlternateKeepTheirOrder) {
  constexpr int kCells = 300;
  const std::string pdf = boxes_and_labels("alternating", kCells);
  std::string expected = "f";  // the white paper
  for (int i = 0; i < kCells; ++i) expected += "fT";
  EXPECT_EQ(painting_operators(pdf), expected);

  const std::string words = pdf + ".html";
  ASSERT_EQ(std::system(("pdftotext -bbox '" + pdf + "' '" + words + "'").c_str()), 0);
  const std::string html = read_text(words);
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([0-9]+)</word>)re");
  std::set<int> seen;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word);
       it != std::sregex_iterator(); ++it) {
    const int n = std::stoi((*it)[3]);
    const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
    EXPECT_NEAR(x, (n % kColumns) * kCell + 2, 1.0) << n;
    EXPECT_NEAR(y, (n / kColumns) * kCell + kCell / 2, 2.0) << n;
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCells));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(*seen.rbegin(), kCells - 1);
}

// A page of four times the figures costs cairo about four times the work when the page ends,
// not sixteen: cairo's PDF surface unites the extents of each of a page's operations into a
// region when the page ends, and that region must not grow with them.
TEST(PdfPage, WorkOfAPageGrowsWithItsFigures) {
  const auto work = [](int cells) {
    const std::uint64_t before = region_rectangles_merged;
    boxes_and_labels("work-" + std::to_string(cells), cells);
    return region_rectangles_merged - before;
  };
  const std::uint64_t small = work(500), large = work(2000);
  ASSERT_GT(small, 0u) << "cairo's region unions were not seen";
  EXPECT_LT(large, 5 * small) << small << " rectangles merged for 500 boxes, " << large
                              << " for 2,000";
}

}  // namespace

// Writing one large PDF page of many small figures, as a one-page chart export does: N families'
// connectors (a line down from the parents, a bar across, a bar of no length and a line down to
// each of two children) and then N boxes with a border and a name, through the printer context
// of the platform layer. The time per family should stay the same from 10,000 to 100,000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/printer.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"

namespace {

constexpr int kDpi = 600;  // keeps the paper of 100,000 families within DEVMODE's sizes
constexpr int kCellWidth = 80;  // dots a family takes on the page
constexpr int kCellHeight = 60;

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// One page of n families in a square of cells, written to a file of the temporary folder.
void write_page(int n, const std::string& file) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(n)));
  const int rows = (n + columns - 1) / columns;
  DEVMODE mode{};
  mode.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY;
  mode.dmPaperWidth = static_cast<short>((columns + 1) * kCellWidth * 254 / kDpi);
  mode.dmPaperLength = static_cast<short>((rows + 1) * kCellHeight * 254 / kDpi);
  mode.dmPrintQuality = kDpi;
  HDC dc = CreateDC("WINSPOOL", "PDF", file.c_str(), &mode);
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Chart", nullptr, nullptr, 0};
  StartDoc(dc, &doc);
  StartPage(dc);
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 128));
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 225));
  HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < n; ++i) {
    const int x = (i % columns) * kCellWidth + kCellWidth / 2, y = (i / columns) * kCellHeight;
    line(dc, x, y + 20, x, y + 40);
    line(dc, x - 20, y + 40, x + 20, y + 40);
    line(dc, x, y + 40, x, y + 40);
    line(dc, x - 20, y + 40, x - 20, y + 60);
    line(dc, x + 20, y + 40, x + 20, y + 60);
  }
  char name[32];
  for (int i = 0; i < n; ++i) {
    const int x = (i % columns) * kCellWidth + kCellWidth / 2, y = (i / columns) * kCellHeight;
    Rectangle(dc, x - 30, y + 2, x + 30, y + 20);
    const int length = std::snprintf(name, sizeof name, "Person %d", i);
    TextOut(dc, x - 26, y + 4, name, length);
  }
  SelectObject(dc, old_font);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(font);
  DeleteObject(brush);
  DeleteObject(pen);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
}

void BM_PdfPageOfFamilies(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const char* tmp = std::getenv("TMPDIR");
  const std::string file = std::string(tmp != nullptr ? tmp : "/tmp") + "/bench_pdf_page.pdf";
  for (auto _ : state) write_page(n, file);
  std::remove(file.c_str());
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["families"] = n;
}
BENCHMARK(BM_PdfPageOfFamilies)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

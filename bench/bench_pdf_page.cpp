// Writing large PDF pages of many small figures.
//   PdfPageOfFamilies: one page as a one-page chart export draws it: N families' connectors (a
//                      line down from the parents, a bar across, a bar of no length and a line
//                      down to each of two children) and then N boxes with a border and a name,
//                      through the printer context of the platform layer. The time per family
//                      should stay the same from 10,000 to 100,000.
//   PdfPageOfLabelledBoxes: N boxes apart, each filled and then labelled, fills and texts
//                      alternating as on a timeline's or a fan chart's page. The same time per
//                      box at 10,000 and 40,000.
//   TimelineToPdf, DescendantFanToPdf: famtool render, a process of its own, writing the timeline
//                      (view 53, every individual) and the descendant fan chart (view 48, of the
//                      individual with the most descendants) of a generated file of 10,000
//                      individuals, kept in $TMPDIR/gvx_bench_pdf_page between runs; the whole
//                      run timed, with the median and worst as counters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/printer.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "tools/famtool/tests/support/run_famtool.h"

namespace {

constexpr int kDpi = 600;       // keeps the paper of 100,000 families within DEVMODE's sizes
constexpr int kCellWidth = 80;  // dots a family takes on the page
constexpr int kCellHeight = 60;

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

std::string temporary_file(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
}

// One page of n cells in a square, drawn by `draw` (the context, the number of columns) and
// written to `file`.
void write_cells(int n, const std::string& file, const std::function<void(HDC, int)>& draw) {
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
  draw(dc, columns);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
}

// One page of n families: their connectors, then their boxes.
void write_page(int n, const std::string& file) {
  write_cells(n, file, [n](HDC dc, int columns) {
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
  });
}

void BM_PdfPageOfFamilies(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string file = temporary_file("bench_pdf_page.pdf");
  for (auto _ : state) write_page(n, file);
  std::remove(file.c_str());
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["families"] = n;
}
BENCHMARK(BM_PdfPageOfFamilies)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// n boxes, each filled and then labelled with its number below it, a few points apart from
// the others all round.
void write_labelled_boxes(int n, const std::string& file) {
  write_cells(n, file, [n](HDC dc, int columns) {
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 225));
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    char label[32];
    for (int i = 0; i < n; ++i) {
      const int x = (i % columns) * kCellWidth, y = (i / columns) * kCellHeight;
      const RECT box{x + 4, y + 4, x + 44, y + 24};
      FillRect(dc, &box, brush);
      const int length = std::snprintf(label, sizeof label, "%d", i);
      TextOut(dc, x + 4, y + 40, label, length);
    }
    SelectObject(dc, old_font);
    DeleteObject(font);
    DeleteObject(brush);
  });
}

void BM_PdfPageOfLabelledBoxes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string file = temporary_file("bench_pdf_boxes.pdf");
  for (auto _ : state) write_labelled_boxes(n, file);
  std::remove(file.c_str());
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["boxes"] = n;
}
BENCHMARK(BM_PdfPageOfLabelledBoxes)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

constexpr std::uint32_t kPeople = 10000;
constexpr int kSamples = 5;

struct Subject {
  std::string file;
  std::uint32_t fan_root = 0;
};

const Subject& TheSubject() {
  static Subject s;
  if (!s.file.empty()) return s;
  FamilyGen_Init();
  s.file = FamilyGen_ProgramFile("gvx_bench_pdf_page", kPeople);
  if (FamilyFile* file = DB_OpenPath(s.file.c_str(), nullptr)) {
    s.fan_root = FamilyGen_MostDescendants(file);
    DB_Close(file);
  }
  return s;
}

// famtool render of the subject with these view arguments, timed kSamples times.
void RenderToPdf(benchmark::State& state, const std::vector<std::string>& view) {
  const Subject& s = TheSubject();
  if (s.fan_root == 0) {
    state.SkipWithError("the generated file did not open");
    return;
  }
  const std::filesystem::path dir = std::filesystem::path(s.file).parent_path();
  const std::string out = (dir / "chart.pdf").string();
  std::vector<std::string> args = {"render", s.file, out};
  args.insert(args.end(), view.begin(), view.end());
  std::vector<double> times;
  for (int i = 0; i < kSamples; ++i) {
    std::filesystem::remove(out);
    FamtoolOutcome run;
    times.push_back(Bench_Timed([&] {
      run = RunFamtool(args, (dir / "render.out").string(), (dir / "render.err").string());
    }));
    if (run.status != 0) {
      state.SkipWithError(("famtool render failed: " + run.err).c_str());
      return;
    }
  }
  Bench_ReportTimes(state, times);
  state.counters["pdf_kb"] = static_cast<double>(std::filesystem::file_size(out)) / 1024;
  std::filesystem::remove(out);
}

void TimelineToPdf(benchmark::State& state) { RenderToPdf(state, {"--view", "53"}); }
BENCHMARK(TimelineToPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

void DescendantFanToPdf(benchmark::State& state) {
  RenderToPdf(state, {"--view", "48", "--ind", std::to_string(TheSubject().fan_root)});
}
BENCHMARK(DescendantFanToPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace

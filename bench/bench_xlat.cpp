// The translation context over a register-style narrative report of the generated 100,000-person
// file, about 1,000 pages: the RTF written into the context's block, read and its pages counted;
// one page drawn on a screen bitmap at 96 dots per inch; every page printed to a PDF file; the
// document exported as RTF. The report is laid out on US Letter at 300 dots per inch, the PDF
// printer's resolution. max_rss_MB is the process's resident peak after each benchmark.
//
//   ./go bench, or: taskset -c 7 build/release/bench/bench_xlat
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/narrative_rtf.h"
#include "platform/richtext/xlat_context.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/printer.h"
#include "bench/work_files.h"

namespace {

constexpr int32_t kDpi = 300;
constexpr RECT kPage{0, 0, 8 * kDpi + kDpi / 2 - 2 * kDpi, 11 * kDpi - 2 * kDpi};  // 1" margins

const std::string& Report() {
  static const std::string rtf = NarrativeRtf(2450 * 1000);
  return rtf;
}

std::string TempDir() {
  return Bench_Folder("gvx_bench_xlat");
}

double MaxRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// A context holding the report, translated, as the reports make it.
XlatContext* Translated() {
  XlatContext* context = PgXlat_New(64 << 20);
  PgXlat_SetResolution(context, kDpi);
  PgXlat_SetPageRect(context, kPage, nullptr, false);
  const std::string& rtf = Report();
  char* block = PgXlat_BeginImport(context, int32_t(rtf.size()));
  std::memcpy(block, rtf.data(), rtf.size());
  PgXlat_Translate(context, int32_t(rtf.size()));
  return context;
}

void TranslateAndCount(benchmark::State& state) {
  Report();
  int32_t pages = 0;
  for (auto _ : state) {
    XlatContext* context = Translated();
    pages = PgXlat_CountPages(context, nullptr, kPage);
    PgXlat_Delete(context);
  }
  state.counters["pages"] = pages;
  state.counters["max_rss_MB"] = MaxRssMb();
}
BENCHMARK(TranslateAndCount)->Unit(benchmark::kMillisecond)->Iterations(3);

void DrawOnePageOnScreen(benchmark::State& state) {
  XlatContext* context = Translated();
  const int32_t pages = PgXlat_CountPages(context, nullptr, kPage);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 816, 1056);
  HGDIOBJ old = SelectObject(dc, bitmap);
  int32_t n = 0;
  for (auto _ : state) {
    PatBlt(dc, 0, 0, 816, 1056, WHITENESS);
    PgXlat_PrintPages(context, dc, 96, kPage, n);
    n = (n + 97) % pages;  // pages all over the report
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  PgXlat_Delete(context);
  state.counters["max_rss_MB"] = MaxRssMb();
}
BENCHMARK(DrawOnePageOnScreen)->Unit(benchmark::kMillisecond)->Iterations(50);

void PrintAllToPdf(benchmark::State& state) {
  XlatContext* context = Translated();
  const std::string path = TempDir() + "/report.pdf";
  int32_t printed = 0;
  for (auto _ : state) {
    HDC dc = CreateDC("WINSPOOL", "PDF", path.c_str(), nullptr);
    DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Register", nullptr, nullptr, 0};
    StartDoc(dc, &doc);
    PgXlat_BeginPrint(context, dc, kPage, 1);
    int32_t start = 0;
    printed = 0;
    do {
      StartPage(dc);
      start = PgXlat_PrintPage(context, start);
      EndPage(dc);
      ++printed;
    } while (start != 0);
    PgXlat_EndPrint(context);
    EndDoc(dc);
    DeleteDC(dc);
  }
  PgXlat_Delete(context);
  state.counters["pages"] = printed;
  state.counters["pdf_MB"] = double(std::filesystem::file_size(path)) / 1e6;
  state.counters["max_rss_MB"] = MaxRssMb();
}
BENCHMARK(PrintAllToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void ExportRtf(benchmark::State& state) {
  XlatContext* context = Translated();
  const std::string path = TempDir() + "/report.rtf";
  for (auto _ : state) PgXlat_ExportFile(context, path.c_str(), 1);
  PgXlat_Delete(context);
  state.counters["rtf_MB"] = double(std::filesystem::file_size(path)) / 1e6;
  state.counters["max_rss_MB"] = MaxRssMb();
}
BENCHMARK(ExportRtf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

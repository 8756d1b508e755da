// The outline descendant tree in the running program: gvx starts on the headless display with a
// generated family file of 100,000 individuals, and the outline shows the individual with the
// most descendants, every generation of them.
//   Collect:   the rows collected (options, direct-line choice, the walk and the numbers).
//   Layout:    the report table set up and laid out: every row measured into pages, with the
//              width fitting.
//   FirstPage: from the view switch to the first page painted: collection, the report table's
//              layout of every row into pages, and the paint.
//   PrintPdf:  the whole outline printed to one PDF file through the print job.
// Counters: rows and pages of the outline.
// The generated file is kept in $TMPDIR/gvx_bench_outline between runs; the PDF is written to
// $TMPDIR/gvx_bench_outline_pdf.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/reports/table/report_table.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/trees/outline/outline_view.h"
#include "app/views/print/pdf_export.h"
#include "app/views/print/print_job.h"
#include "app/views/print/print_settings.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr int kSamples = 5;
constexpr int kPdfSamples = 2;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::uint32_t rows = 0, pages = 0, root = 0;
  std::vector<double> collect, layout, first, pdf;
};

// The individual without parents with the most descendants, each counted once.
std::uint32_t most_descendants(FamilyFile* file) {
  const std::uint32_t limit = Ind_Limit(file);
  std::vector<std::uint32_t> seen(limit, 0);
  std::uint32_t best = 0, best_count = 0;
  std::vector<std::uint32_t> stack;
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (!Ind_IsLive(file, id) || Ind_GetParentsCount(file, id) != 0) continue;
    std::uint32_t count = 0;
    stack.assign(1, id);
    seen[id] = id;
    while (!stack.empty()) {
      const std::uint32_t p = stack.back();
      stack.pop_back();
      for (std::uint32_t m = 1; m <= Ind_GetMarriageCount(file, p); ++m) {
        const std::uint32_t family = Ind_GetMarriage(file, p, m);
        for (std::uint32_t c = 1; family != 0 && c <= Mrg_GetChildCount(file, family); ++c) {
          const std::uint32_t child = Mrg_GetChild(file, family, c);
          if (child == 0 || child >= limit || seen[child] == id) continue;
          seen[child] = id;
          ++count;
          stack.push_back(child);
        }
      }
    }
    if (count > best_count) {
      best_count = count;
      best = id;
    }
  }
  return best;
}

void paint(HWND view) {
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
}

void measure(HWND main, Samples& s) {
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  FamilyFile* file = Frame_GetFile(main);
  s.failed = "the main window has no file";
  if (file == nullptr) return;
  s.root = most_descendants(file);
  // Every generation of them, not only the view's first ten.
  Style_SetValue(file, Style_GetSet(file, View_KindToStyleSet(kViewKindOutlineDescendantTree)), 0,
                 0, kStyleKeyGenerations, kOutlineMaxDepth, 0);
  Frame_SetSelection(main, s.root, 0);
  for (int i = 0; i < kSamples; ++i) {
    Frame_SwitchView(main, kViewKindFamilyPage, true, false, false, true, false);
    BenchGvx_Pump();
    s.first.push_back(Bench_Timed([&] {
      Frame_SwitchView(main, kViewKindOutlineDescendantTree, true, false, false, true, false);
      paint(Frame_GetViewWnd(main));
    }));
  }
  HWND view = Frame_GetViewWnd(main);
  OutlineViewState* r = Outline_Record(view);
  s.failed = "the outline was not shown";
  if (r == nullptr || r->table == nullptr) return;
  s.rows = r->entryCount;
  s.pages = r->table->pageCount;
  for (int i = 0; i < kSamples; ++i) {
    s.collect.push_back(Bench_Timed([&] { Outline_Collect(r); }));
  }
  for (int i = 0; i < kSamples; ++i) {
    s.layout.push_back(Bench_Timed([&] {
      Outline_SetupTable(r);
      Outline_FitWidth(r);
    }));
  }
  View_Rebuild(&r->head);
  const fs::path dir = fs::temp_directory_path() / "gvx_bench_outline_pdf";
  fs::create_directories(dir);
  const std::string path = (dir / "outline.pdf").string();
  for (int i = 0; i < kPdfSamples; ++i) {
    s.pdf.push_back(Bench_Timed([&] {
      PRINTDLG pd{};
      if (Pdf_PrintSetup(&r->head, main, &pd) == 0) return;
      View_Rebuild(&r->head);
      Print_Job(&r->head, main, &pd, true, path.c_str());
      Print_End(&r->head, main, &pd, true);
      Print_Setup(&r->head, false);
    }));
  }
  s.shown = true;
}

Samples RunProgram(const std::string& path) {
  Samples s;
  set_message_box_answerer([](HWND, LPCSTR text, LPCSTR, UINT) {
    std::fprintf(stderr, "box: %s\n", text);
    return IDOK;
  });
  if (!BenchGvx_MeasureProgram(path, [&](HWND main) { measure(main, s); },
                               {{"Options", "Warnings", "False"}})) {
    s.failed = "the file did not open";
  }
  return s;
}

const Samples& Measured() {
  static const Samples samples = RunProgram(FamilyGen_ProgramFile("gvx_bench_outline", kPeople));
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Measured();
  const std::vector<double>& times = s.*which;
  if (!s.shown || times.empty()) {
    state.SkipWithError(s.failed);
    return;
  }
  Bench_ReportTimes(state, times);
  state.counters["rows"] = static_cast<double>(s.rows);
  state.counters["pages"] = static_cast<double>(s.pages);
}

void BM_Collect(benchmark::State& state) { Report(state, &Samples::collect); }
void BM_Layout(benchmark::State& state) { Report(state, &Samples::layout); }
void BM_FirstPage(benchmark::State& state) { Report(state, &Samples::first); }
void BM_PrintPdf(benchmark::State& state) { Report(state, &Samples::pdf); }
BENCHMARK(BM_Collect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_Layout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_FirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_PrintPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPdfSamples);

}  // namespace

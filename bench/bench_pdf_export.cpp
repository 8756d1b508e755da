// PDF export of a view in the running program: gvx starts on the headless display with a small
// generated family file, and the box-grid test kind (100 x 100 boxes, 10,000 in all, on letter
// paper with inch margins) is exported.
//   LetterPages: the chart as its letter pages, through the print job into one PDF file.
//   OneLargePage: the whole chart on one page.
//   OnePageView: a grid of 3 x 3 boxes, one page.
// Each sample writes the file anew into $TMPDIR/gvx_bench_pdf.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/program/program_start.h"
#include "app/program/winmain.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/boxes/box_grid_view.h"
#include "app/views/boxes/box_text.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/pdf_export.h"
#include "app/views/print/print_job.h"
#include "app/views/print/print_settings.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/display.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/running_copies.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSamples = 5;

struct Samples {
  bool shown = false;
  std::uint32_t pages = 0;
  std::vector<double> letter;
  std::vector<double> large;
  std::vector<double> one;
};

void set_inch_margins(ViewState* v) {
  FamilyFile* file = v->owner->file;
  for (std::uint32_t i = 0; i < 4; ++i) {
    const float inch = 1.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &inch, sizeof bits);
    Style_StoreValue(file, v->styleSet, 0, 0, (kPrintItemMarginTop + i) * 2048, bits, 0);
  }
  Style_SetValue(file, v->styleSet, 0, 0, kPrintItemPaper * 2048, DMPAPER_LETTER, 0);
  Print_Setup(v, false);
}

void measure(HWND main, Samples& s) {
  Frame_SetSelection(main, 1, 0);
  Frame_SwitchView(main, kViewKindBoxGrid, true, false, false, true, false);
  HWND view = Frame_GetViewWnd(main);
  ViewState* v = View_GetState(view);
  if (v == nullptr) return;
  set_inch_margins(v);
  s.shown = true;
  s.pages = v->pagesAcross * v->pagesDown;
  const fs::path dir = fs::temp_directory_path() / "gvx_bench_pdf";
  fs::create_directories(dir);
  const std::string pages_pdf = (dir / "pages.pdf").string();
  for (int i = 0; i < kSamples; ++i) {
    s.letter.push_back(Bench_Timed([&] {
      PRINTDLG pd{};
      if (Pdf_PrintSetup(v, main, &pd) == 0) return;
      View_Rebuild(v);
      Print_Job(v, main, &pd, true, pages_pdf.c_str());
      Print_End(v, main, &pd, true);
      Print_Setup(v, false);
    }));
  }
  for (int i = 0; i < kSamples; ++i) {
    s.large.push_back(
        Bench_Timed([&] { Pdf_ConfigureExport(v, dir.string().c_str(), "large.pdf", true); }));
  }
  BoxGridRecord* grid = BoxGrid_Record(view);
  grid->options.rows = 3;
  grid->options.columns = 3;
  View_Rebuild(v);
  for (int i = 0; i < kSamples; ++i) {
    s.one.push_back(
        Bench_Timed([&] { Pdf_ConfigureExport(v, dir.string().c_str(), "one.pdf", true); }));
  }
}

Samples RunProgram(const std::string& path) {
  Samples s;
  Program_Start();
  const ShellHooks hooks = Program_Hooks();
  // The Family Page is not what is measured: a plain window stands in for it.
  Frame_SetViewStandIn(kViewKindFamilyPage, BenchGvx_StandInFamilyPage);
  BoxGridOptions& grid = BoxGrid_Defaults();
  grid.rows = 100;
  grid.columns = 100;
  BoxGrid_Register(kViewKindBoxGrid);
  BenchGvx_Settings({{"Options", "Warnings", "False"}, {"PDF", "AcrobatReader", "True"}});
  BenchGvx_MeasureOnce(path, hooks, [&](HWND main) { measure(main, s); });
  return s;
}

const Samples& Measured() {
  static const Samples samples = RunProgram(FamilyGen_ProgramFile("gvx_bench_pdf", 1000));
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Measured();
  const std::vector<double>& times = s.*which;
  if (!s.shown || times.empty()) {
    state.SkipWithError("the file did not open or the view was not shown");
    return;
  }
  Bench_ReportTimes(state, times);
  state.counters["chart_pages"] = static_cast<double>(s.pages);
}

void BM_LetterPages(benchmark::State& state) { Report(state, &Samples::letter); }
void BM_OneLargePage(benchmark::State& state) { Report(state, &Samples::large); }
void BM_OnePageView(benchmark::State& state) { Report(state, &Samples::one); }
BENCHMARK(BM_LetterPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_OneLargePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_OnePageView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace

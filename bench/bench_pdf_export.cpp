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
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/frame/view_switch.h"
#include "app/shell/winmain.h"
#include "app/views/box_grid_view.h"
#include "app/views/box_text.h"
#include "app/views/draw_ctx.h"
#include "app/views/pdf_export.h"
#include "app/views/print_job.h"
#include "app/views/print_settings.h"
#include "app/views/view_frame.h"
#include "app/views/view_kinds.h"
#include "app/views/view_window.h"
#include "bench/family_gen.h"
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

LRESULT stand_in_view(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgViewMayAct) return 1;
  if (message >= 2024 && message <= 2095) return 0;
  return DefWindowProc(window, message, wparam, lparam);
}
HWND create_family_page(const ViewCreateContext& context) {
  return Wnd_Create(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, context.frame, nullptr,
                    stand_in_view, nullptr);
}

template <typename Work>
double timed(Work&& work) {
  const Clock::time_point t0 = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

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
    s.letter.push_back(timed([&] {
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
        timed([&] { Pdf_ConfigureExport(v, dir.string().c_str(), "large.pdf", true); }));
  }
  BoxGridRecord* grid = BoxGrid_Record(view);
  grid->options.rows = 3;
  grid->options.columns = 3;
  View_Rebuild(v);
  for (int i = 0; i < kSamples; ++i) {
    s.one.push_back(timed([&] { Pdf_ConfigureExport(v, dir.string().c_str(), "one.pdf", true); }));
  }
}

Samples RunProgram(const std::string& path) {
  Samples s;
  display_set(make_headless_display(2400, 1600, 96));
  ShellHooks hooks;
  hooks.create_view[kViewFamilyPage] = create_family_page;
  hooks.Draw_Init = Draw_Init;
  hooks.BoxText_InitMetrics = BoxText_InitMetrics;
  hooks.Draw_Term = Draw_Term;
  View_InstallShellHooks(hooks);
  Shell_SetHooks(hooks);
  BoxGridOptions& grid = BoxGrid_Defaults();
  grid.rows = 100;
  grid.columns = 100;
  BoxGrid_Register(kViewKindBoxGrid);
  Ini_Initialize(nullptr);
  Ini_PutString("Options", "BackupOnClose", "0");
  Ini_PutString("Options", "Splash", "False");
  Ini_PutString("Options", "Warnings", "False");
  Ini_PutString("Preferences", "CueCards", "4294967295");
  Ini_PutString("PDF", "AcrobatReader", "True");
  const std::string title = fs::path(path).filename().string();
  bool done = false;
  headless_set_idle_handler([&] {
    HWND main = FindWindow("GVXClassWnd", nullptr);
    if (!done && main != nullptr) {
      char caption[512] = {};
      GetWindowText(main, caption, sizeof caption);
      if (std::string(caption).find(title) != std::string::npos) measure(main, s);
      done = true;
      PostMessage(main, WM_CLOSE, 0, 0);
      return;
    }
    PostQuitMessage(0);
  });
  WinMain(GetModuleHandle(nullptr), nullptr, path.c_str(), 1);
  headless_set_idle_handler(nullptr);
  running_copies_release();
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
  std::size_t i = 0;
  for (auto _ : state) state.SetIterationTime(times[i++ % times.size()]);
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  state.counters["median_ms"] = sorted[sorted.size() / 2] * 1000;
  state.counters["worst_ms"] = sorted.back() * 1000;
  state.counters["chart_pages"] = static_cast<double>(s.pages);
}

void BM_LetterPages(benchmark::State& state) { Report(state, &Samples::letter); }
void BM_OneLargePage(benchmark::State& state) { Report(state, &Samples::large); }
void BM_OnePageView(benchmark::State& state) { Report(state, &Samples::one); }
BENCHMARK(BM_LetterPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_OneLargePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_OnePageView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace

// The common view window in the running program: gvx starts on the headless display with a
// generated family file of 100,000 individuals, and the box-grid test kind (a grid of 100 x 100
// boxes, 10,000 in all) is shown in a view window of 1600 x 1000 pixels at 100 %.
//   CreateAndFirstPaint: the view switch from the Family Page to the grid: the window made, the
//     contents built and laid out, and the first paint (only the boxes that meet the window).
//   LineScroll / PageScroll: a line (a quarter inch) or a page (half the window) down or up: the
//     window's contents moved and the uncovered strip painted.
//   FitToWindow: the zoom set to fit the window: the layout and the paint that follows it.
// The counter boxes_per_paint is how many boxes the first paint drew. The generated file is kept
// in $TMPDIR/gvx_bench_views between runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/frame/view_switch.h"
#include "app/shell/winmain.h"
#include "app/views/box_grid_view.h"
#include "app/views/box_text.h"
#include "app/views/draw_ctx.h"
#include "app/views/view_coords.h"
#include "app/views/view_frame.h"
#include "app/views/view_kinds.h"
#include "app/views/view_messages.h"
#include "app/views/view_state.h"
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

constexpr std::uint32_t kPeople = 100000;
constexpr int kSamples = 60;
constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 1000;

struct Samples {
  bool shown = false;
  int width = 0;
  int height = 0;
  std::uint64_t first_paint_boxes = 0;
  std::vector<double> create;
  std::vector<double> line;
  std::vector<double> page;
  std::vector<double> fit;
};

void show_grid(HWND main) {
  Frame_SetSelection(main, 1, 0);
  Frame_SwitchView(main, kViewKindBoxGrid, true, false, false, true, false);
}
void show_family_page(HWND main) {
  Frame_SwitchView(main, kViewFamilyPage, true, false, false, true, false);
}

void measure(HWND main, Samples& s) {
  show_grid(main);
  BenchGvx_SizeView(main, kViewWidth, kViewHeight);
  HWND view = Frame_GetViewWnd(main);
  ViewState* v = View_GetState(view);
  if (v == nullptr) return;
  View_ApplyZoom(v, 100);
  RECT client{};
  GetClientRect(view, &client);
  s.width = client.right;
  s.height = client.bottom;
  s.shown = true;

  auto* grid = reinterpret_cast<BoxGridRecord*>(v);
  for (int i = 0; i < kSamples; ++i) {
    show_family_page(main);
    const std::uint64_t before = grid->boxesDrawn;
    s.create.push_back(Bench_Timed([&] { show_grid(main); }));
    s.first_paint_boxes = grid->boxesDrawn - before;
  }
  view = Frame_GetViewWnd(main);
  v = View_GetState(view);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);

  for (int i = 0; i < kSamples; ++i) {
    const WPARAM code = (i / 10) % 2 == 0 ? SB_LINEDOWN : SB_LINEUP;
    s.line.push_back(Bench_Timed([&] { SendMessage(view, WM_VSCROLL, code, 0); }));
  }
  for (int i = 0; i < kSamples; ++i) {
    const WPARAM code = (i / 10) % 2 == 0 ? SB_PAGEDOWN : SB_PAGEUP;
    s.page.push_back(Bench_Timed([&] { SendMessage(view, WM_VSCROLL, code, 0); }));
  }
  for (int i = 0; i < kSamples; ++i) {
    s.fit.push_back(Bench_Timed([&] { View_ApplyZoom(v, 0); }));
    View_ApplyZoom(v, 100);
  }
}

Samples RunProgram(const std::string& path) {
  Samples s;
  ShellHooks hooks;
  // The Family Page is not what is measured: a plain window stands in for it.
  hooks.create_view[kViewFamilyPage] = BenchGvx_StandInFamilyPage;
  hooks.Draw_Init = Draw_Init;
  hooks.BoxText_InitMetrics = BoxText_InitMetrics;
  hooks.Draw_Term = Draw_Term;
  View_InstallShellHooks(hooks);
  BoxGridOptions& grid = BoxGrid_Defaults();
  grid.rows = 100;
  grid.columns = 100;
  BoxGrid_Register(kViewKindBoxGrid);
  BenchGvx_Settings();
  BenchGvx_MeasureOnce(path, hooks, [&](HWND main) { measure(main, s); });
  return s;
}

const Samples& Measured() {
  static const Samples samples = RunProgram(FamilyGen_ProgramFile("gvx_bench_views", kPeople));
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
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height));
  state.counters["boxes_per_paint"] = static_cast<double>(s.first_paint_boxes);
}

void BM_CreateAndFirstPaint(benchmark::State& state) { Report(state, &Samples::create); }
void BM_LineScroll(benchmark::State& state) { Report(state, &Samples::line); }
void BM_PageScroll(benchmark::State& state) { Report(state, &Samples::page); }
void BM_FitToWindow(benchmark::State& state) { Report(state, &Samples::fit); }
BENCHMARK(BM_CreateAndFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSamples);
BENCHMARK(BM_LineScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_PageScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_FitToWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace

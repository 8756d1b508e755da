// The common view window in the running program: gvx starts on the headless display with a
// generated family file of 100,000 individuals, and the box-grid test kind (a grid of 100 x 100
// boxes, 10,000 in all, each the chart box of one individual: name, birth and death) is shown in a
// view window of 1600 x 1000 pixels at 100 %. Every step is timed with the repaint it causes.
//   CreateAndFirstPaint: the view switch from the Family Page to the grid: the window made, the
//     contents built and laid out, and the first paint (only the boxes that meet the window).
//   LineScroll / PageScroll: a line (a quarter inch) or a page (half the window) down or up: the
//     window's contents moved and the uncovered strip painted.
//   WheelScroll: a wheel notch down or up (three lines).
//   FitToWindow: the zoom set to fit the window: the layout and the paint that follows it.
//   ZoomStep: Zoom In or Zoom Out (the menu commands) between 50 %, 75 % and 100 %: the
//     layout at the new zoom and the repaint of the window.
//   DragMove: a box dragged with the mouse: each move of the pointer takes the dotted outline
//     off its old place and draws it at the new one.
// The counter boxes_per_paint is how many boxes the first paint drew. The generated file is kept
// in $TMPDIR/gvx_bench_views between runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/program/program_start.h"
#include "app/program/winmain.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/box_grid_view.h"
#include "app/views/boxes/box_text.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_input.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_state.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/display.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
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
// The kind the grid is dragged in: a tree's, whose boxes move.
constexpr int kDragKind = 3;
// One notch of the wheel.
constexpr int kWheelNotch = 120;

struct Samples {
  bool shown = false;
  int width = 0;
  int height = 0;
  std::uint64_t first_paint_boxes = 0;
  std::vector<double> create;
  std::vector<double> line;
  std::vector<double> page;
  std::vector<double> wheel;
  std::vector<double> fit;
  std::vector<double> zoom;
  std::vector<double> drag;
  std::uint32_t dragged = 0;  // outlines the drag moved
};

void show_grid(HWND main) {
  Frame_SetSelection(main, 1, 0);
  Frame_SwitchView(main, kViewKindBoxGrid, true, false, false, true, false);
}
void show_family_page(HWND main) {
  Frame_SwitchView(main, kViewKindFamilyPage, true, false, false, true, false);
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

  // Each step ends with the window painted.
  auto step = [&](auto&& work) {
    return Bench_Timed([&] {
      work();
      UpdateWindow(view);
    });
  };
  for (int i = 0; i < kSamples; ++i) {
    const WPARAM code = (i / 10) % 2 == 0 ? SB_LINEDOWN : SB_LINEUP;
    s.line.push_back(step([&] { SendMessage(view, WM_VSCROLL, code, 0); }));
  }
  for (int i = 0; i < kSamples; ++i) {
    const WPARAM code = (i / 10) % 2 == 0 ? SB_PAGEDOWN : SB_PAGEUP;
    s.page.push_back(step([&] { SendMessage(view, WM_VSCROLL, code, 0); }));
  }
  RECT frame{};
  GetWindowRect(view, &frame);
  const LPARAM centre = MAKELPARAM((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
  for (int i = 0; i < kSamples; ++i) {
    const int notch = (i / 10) % 2 == 0 ? -kWheelNotch : kWheelNotch;
    s.wheel.push_back(step([&] {
      SendMessage(view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(notch)), centre);
    }));
  }
  for (int i = 0; i < kSamples; ++i) {
    s.fit.push_back(step([&] { View_ApplyZoom(v, 0); }));
    View_ApplyZoom(v, 100);
  }
  // 100 -> 75 -> 50 -> 75 -> 100 ...
  for (int i = 0; i < kSamples; ++i) {
    const WPARAM command = (i / 2) % 2 == 0 ? kViewCmdZoomOut : kViewCmdZoomIn;
    s.zoom.push_back(step([&] { SendMessage(view, WM_COMMAND, command, 0); }));
  }
  View_ApplyZoom(v, 100);
  UpdateWindow(view);
  // The same grid as a tree whose boxes may be moved: a press on its first box, then past the
  // threshold, and the drag is under way.
  Frame_SwitchView(main, kDragKind, true, false, false, true, false);
  view = Frame_GetViewWnd(main);
  v = View_GetState(view);
  if (v == nullptr) return;
  Style_SetValue(v->owner->file, v->styleSet, 0, 0, kStyleKeyTreeType, 1, 0);
  View_ApplyZoom(v, 100);
  UpdateWindow(view);
  grid = reinterpret_cast<BoxGridRecord*>(v);
  const BoxGridOptions& o = grid->options;
  const RECT first = BoxGrid_BoxRect(o, 0, 0);
  POINT at{0, 0};
  View_LPtoDP(view, ViewPoint{(first.left + first.right) / 2, (first.top + first.bottom) / 2, 0, 1},
              &at);
  SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessage(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 10, at.y + 10));
  for (int i = 0; i < kSamples; ++i) {
    // Back and forth within the window, clear of the edges that scroll.
    const int x = at.x + 10 + (i % 20 < 10 ? i % 10 : 10 - i % 10) * 7;
    const int y = at.y + 10 + (i % 20 < 10 ? i % 10 : 10 - i % 10) * 3;
    s.drag.push_back(
        Bench_Timed([&] { SendMessage(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }));
  }
  s.dragged = v->drag.rectCount;
  // The drop goes back to where the drag began: nothing is stored.
  SendMessage(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessage(view, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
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
  grid.chartBoxes = true;
  BoxGrid_Register(kViewKindBoxGrid);
  BoxGrid_Register(kDragKind);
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
  state.counters["outlines"] = static_cast<double>(s.dragged);
}

void BM_CreateAndFirstPaint(benchmark::State& state) { Report(state, &Samples::create); }
void BM_LineScroll(benchmark::State& state) { Report(state, &Samples::line); }
void BM_PageScroll(benchmark::State& state) { Report(state, &Samples::page); }
void BM_WheelScroll(benchmark::State& state) { Report(state, &Samples::wheel); }
void BM_FitToWindow(benchmark::State& state) { Report(state, &Samples::fit); }
void BM_ZoomStep(benchmark::State& state) { Report(state, &Samples::zoom); }
void BM_DragMove(benchmark::State& state) { Report(state, &Samples::drag); }
BENCHMARK(BM_CreateAndFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSamples);
BENCHMARK(BM_LineScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_PageScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_WheelScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_FitToWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_ZoomStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_DragMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace

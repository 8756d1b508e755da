// The fan and all-in-one chart views in the running program: gvx starts on the headless display
// with a generated family file, in a view window of 1920 x 1080 pixels at 100 %.
//   FanRebuildToPaint: the ancestor fan of 10 generations of the individual with the deepest
//                      pedigree of the 100,000-person file, at its own size: the view's rebuild
//                      and its first paint of the whole window.
//   FanClick:          a click answered (the box under it selected, or none), at points spread
//                      over the fan.
//   AllInOneScreen:    a screenful of the all-in-one tree of the middle individual of the
//                      10,000-person file painted, at scroll positions spread over the chart.
//   AllInOneClick:     a click on the all-in-one tree answered.
// The counter boxes is the chart's box count. The generated files are kept in
// $TMPDIR/gvx_bench_chartviews between runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/charts/allinone/allinone_chart.h"
#include "app/charts/fans/fan_layout.h"
#include "app/charts/view/tree_view.h"
#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

constexpr int kSamples = 30;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr std::uint32_t kFanGenerations = 10;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::uint32_t boxes = 0;
  std::vector<double> build;
  std::vector<double> paint;
  std::vector<double> click;
};

void Paint(HWND view) {
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
}

// Clicks at document points spread over the chart's rectangle.
void Clicks(HWND view, const TreeViewState* tv, Samples& s) {
  for (int i = 0; i < kSamples; ++i) {
    ViewPoint p{std::int32_t(tv->head.docWidth) * (i % 6) / 6 + 500,
                std::int32_t(tv->head.docHeight) * (i / 6) / 5 + 500, 0, 1};
    s.click.push_back(Bench_Timed([&] {
      SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&p));
    }));
  }
}

HWND ShowKind(HWND main, int kind, std::uint32_t root, Samples& s) {
  // More than 10,000 boxes are asked about: go on.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  Frame_SetSelection(main, root, 0);
  Frame_SwitchView(main, kind, true, false, false, true, false);
  HWND view = Frame_GetViewWnd(main);
  s.failed = "the view was not shown";
  if (TreeView_Record(view) == nullptr) return nullptr;
  BenchGvx_SizeView(main, kViewWidth, kViewHeight);
  View_ApplyZoom(View_GetState(view), 100);
  return view;
}

void MeasureFan(HWND main, Samples& s) {
  FamilyFile* file = Frame_GetFile(main);
  if (file == nullptr) return;
  const std::uint32_t root = FamilyGen_DeepestPedigree(file);
  const StyleSet set = Style_GetSet(file, View_KindToStyleSet(kViewKindFanAncestorChart));
  Style_SetValue(file, set, 0, 0, kStyleKeyTreeType, 1, 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyGenerations, kFanGenerations, 0);
  HWND view = ShowKind(main, kViewKindFanAncestorChart, root, s);
  if (view == nullptr) return;
  for (int i = 0; i < kSamples; ++i) {
    s.build.push_back(Bench_Timed([&] {
      SendMessage(view, kMsgViewRebuild, 0, 0);
      Paint(view);
    }));
  }
  TreeViewState* tv = TreeView_Record(view);
  s.failed = "the fan was not built";
  if (tv == nullptr || tv->fanLayout == nullptr) return;
  s.boxes = std::uint32_t(tv->fanLayout->NodeCount());
  s.shown = true;
  Clicks(view, tv, s);
}

void MeasureAllInOne(HWND main, Samples& s) {
  FamilyFile* file = Frame_GetFile(main);
  if (file == nullptr) return;
  HWND view = ShowKind(main, kViewKindAllInOneTree, Ind_Limit(file) / 2, s);
  if (view == nullptr) return;
  BenchGvx_Pump();
  TreeViewState* tv = TreeView_Record(view);
  s.failed = "the all-in-one tree was not built";
  if (tv == nullptr || tv->aioLayout == nullptr) return;
  s.boxes = tv->chart->TotalBoxes();
  s.shown = true;
  s.paint = BenchGvx_TimeScreens(view, kSamples);
  Clicks(view, tv, s);
}

Samples RunProgram(const std::string& path, void (*measure)(HWND, Samples&)) {
  Samples s;
  BenchGvx_MeasureProgram(path, [&](HWND main) { measure(main, s); });
  return s;
}

const Samples& Fan() {
  static const Samples samples =
      RunProgram(FamilyGen_ProgramFile("gvx_bench_chartviews", 100000), MeasureFan);
  return samples;
}

const Samples& AllInOne() {
  static const Samples samples =
      RunProgram(FamilyGen_ProgramFile("gvx_bench_chartviews", 10000), MeasureAllInOne);
  return samples;
}

void Report(benchmark::State& state, const Samples& s, const std::vector<double> Samples::*which) {
  const std::vector<double>& times = s.*which;
  if (!s.shown || times.empty()) {
    state.SkipWithError(s.failed);
    return;
  }
  Bench_ReportTimes(state, times);
  state.counters["boxes"] = double(s.boxes);
}

void BM_FanRebuildToPaint(benchmark::State& state) { Report(state, Fan(), &Samples::build); }
void BM_FanClick(benchmark::State& state) { Report(state, Fan(), &Samples::click); }
void BM_AllInOneScreen(benchmark::State& state) { Report(state, AllInOne(), &Samples::paint); }
void BM_AllInOneClick(benchmark::State& state) { Report(state, AllInOne(), &Samples::click); }
BENCHMARK(BM_FanRebuildToPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSamples);
BENCHMARK(BM_FanClick)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kSamples);
BENCHMARK(BM_AllInOneScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_AllInOneClick)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kSamples);

}  // namespace

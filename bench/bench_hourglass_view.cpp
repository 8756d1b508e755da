// The hourglass chart view in the running program: gvx starts on the headless display with the
// generated 100,000-person file, in a view window of 1920 x 1080 pixels at 100 %, showing the
// hourglass of the engine's benchmark (bench_hourglass.cpp: ten generations up and ten down from
// the individual with the most descendants, duplicates shown), with the automatic descendant
// arrangement (one column, then horizontal, and one column again only when it prints on fewer
// pages).
//   RebuildToPaint: the view's rebuild (options, the tree grown, the layout passes) and its first
//                   paint of the whole window.
//   Screen:         a screenful painted, at scroll positions spread over the chart.
//   Click:          a click answered (the box under it selected, or none), at points spread over
//                   the chart.
// The counter boxes is the chart's box count. The generated file is kept in
// $TMPDIR/gvx_bench_hourglassview between runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/charts/hourglass/hourglass_view.h"
#include "app/charts/hourglass/tree.h"
#include "app/charts/hourglass/tree_stages.h"
#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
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
#include "bench/hourglass_root.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

constexpr int kSamples = 30;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr std::uint32_t kGenerations = 11;  // ten beyond the root each way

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

std::uint32_t CountBoxes(Tree* tree) {
  struct Count final : LayStage {
    Count() : LayStage("eCount") {}
    int Run(Tree*, int) override { return 1; }
    int Visit(Tree*, TreeNode*, int) override {
      ++n;
      return 1;
    }
    std::uint32_t n = 0;
  } count;
  TreeNode* root = tree->GetAbsoluteRoot();
  if (root == nullptr) return 0;
  root->Walk(tree, &count, iNode::dirAncestors);
  root->Walk(tree, &count, iNode::dirDescendants);
  return count.n - 1;  // the root is in both halves
}

void Measure(HWND main, Samples& s) {
  FamilyFile* file = Frame_GetFile(main);
  if (file == nullptr) return;
  const std::uint32_t root = bench_hourglass::MostDescendants(file);
  const StyleSet set = Style_GetSet(file, kHrgViewSet);
  Style_SetValue(file, set, 0, 0, kStyleKeyAncestors, kGenerations, 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyDescendants, kGenerations, 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyDescArrangement, 0, 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyLayout, 1, 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyDuplicates, 1, 0);
  // The size question past the box limit is answered OK, as a user who wants the chart does.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  Frame_SetSelection(main, root, 0);
  Frame_SwitchView(main, kViewKindHourglassTree, true, false, false, true, false);
  HWND view = Frame_GetViewWnd(main);
  s.failed = "the view was not shown";
  HrgViewState* hv = HrgView_Record(view);
  if (hv == nullptr) return;
  BenchGvx_SizeView(main, kViewWidth, kViewHeight);
  View_ApplyZoom(View_GetState(view), 100);
  for (int i = 0; i < kSamples; ++i) {
    s.build.push_back(Bench_Timed([&] {
      SendMessage(view, kMsgViewRebuild, 0, 0);
      Paint(view);
    }));
  }
  s.failed = "the chart was not built";
  if (hv->tree == nullptr || hv->tree->GetAbsoluteRoot() == nullptr) return;
  s.boxes = CountBoxes(hv->tree);
  s.shown = true;
  const int pages_down = std::max<int>(1, int(hv->head.docHeight / 1440));
  for (int i = 0; i < kSamples; ++i) {
    if (i % 10 == 0) SendMessage(view, WM_VSCROLL, SB_TOP, 0);
    for (int k = 0; k < (i % 10) * pages_down / 10; ++k) {
      SendMessage(view, WM_VSCROLL, SB_PAGEDOWN, 0);
    }
    const WPARAM across[] = {SB_TOP, SB_PAGEDOWN, SB_BOTTOM};
    SendMessage(view, WM_HSCROLL, SB_TOP, 0);
    SendMessage(view, WM_HSCROLL, across[i % 3], 0);
    BenchGvx_Pump();
    s.paint.push_back(Bench_Timed([&] { Paint(view); }));
  }
  for (int i = 0; i < kSamples; ++i) {
    ViewPoint p{std::int32_t(hv->head.docWidth) * (i % 6) / 6 + 1500,
                std::int32_t(hv->head.docHeight) * (i / 6) / 5 + 1500, 0, 1};
    s.click.push_back(Bench_Timed([&] {
      SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&p));
    }));
  }
}

const Samples& Run() {
  static const Samples samples = [] {
    Samples s;
    // The file's folder first: it holds the program's settings for the run.
    BenchGvx_MeasureProgram(FamilyGen_ProgramFile("gvx_bench_hourglassview", 100000),
                            [&](HWND main) { Measure(main, s); });
    return s;
  }();
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Run();
  const std::vector<double>& times = s.*which;
  if (!s.shown || times.empty()) {
    state.SkipWithError(s.failed);
    return;
  }
  Bench_ReportTimes(state, times);
  state.counters["boxes"] = double(s.boxes);
}

void BM_HourglassRebuildToPaint(benchmark::State& state) { Report(state, &Samples::build); }
void BM_HourglassScreen(benchmark::State& state) { Report(state, &Samples::paint); }
void BM_HourglassClick(benchmark::State& state) { Report(state, &Samples::click); }
BENCHMARK(BM_HourglassRebuildToPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSamples);
BENCHMARK(BM_HourglassScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_HourglassClick)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kSamples);

}  // namespace

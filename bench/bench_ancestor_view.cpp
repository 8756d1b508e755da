// The ancestor tree view in the running program: gvx starts on the headless display with a
// generated family file of 100,000 individuals, the individual with the deepest pedigree is made
// current and the ancestor tree shows 14 generations of them as a Custom tree with empty boxes
// for unknown parents (16,383 boxes), in a view window of 1920 x 1080 pixels at 100 %.
//   ScreenPaint: the whole window painted again, at 60 scroll positions spread over the chart
//                (down it, and across at its root's end, its middle and its far end).
//   LineScroll:  a line down or up at the chart's fullest columns: the window's contents moved
//                and the uncovered strip painted.
//   HitTest:     the box under a point, for points spread over the chart.
// The counter boxes is the chart's box count. The generated file is kept in
// $TMPDIR/gvx_bench_ancview between runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/views/boxes/box_text.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_frame.h"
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

constexpr std::uint32_t kPeople = 100000;
constexpr int kSamples = 60;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr std::uint32_t kGenerations = 14;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  int width = 0;
  int height = 0;
  std::uint32_t boxes = 0;
  std::vector<double> paint;
  std::vector<double> line;
  std::vector<double> hit;
};

void measure(HWND main, Samples& s) {
  // More than 10,000 boxes are asked about: go on.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  FamilyFile* file = Frame_GetFile(main);
  if (file == nullptr) return;
  Frame_SetSelection(main, FamilyGen_DeepestPedigree(file), 0);
  Frame_SwitchView(main, kViewKindAncestorTree, true, false, false, true, false);
  HWND view = Frame_GetViewWnd(main);
  ViewState* v = View_GetState(view);
  s.failed = "the view was not shown";
  if (v == nullptr) return;
  Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyTreeType, kAncCustom, 0);
  Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyEmptyBranches, 1, 0);
  Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyGenerations, kGenerations, 0);
  View_ApplyZoom(v, 100);
  View_Rebuild(v);
  BenchGvx_Pump();
  BenchGvx_SizeView(main, kViewWidth, kViewHeight);
  BenchGvx_Pump();
  AncTreeState* record = AncTree_State(view);
  s.failed = "the chart was not laid out";
  if (record == nullptr || record->anc == nullptr) return;
  const AncLayoutRow* row = AncView_Row(record->anc, 1);
  s.boxes = row->nodeCount;
  RECT client{};
  GetClientRect(view, &client);
  s.width = client.right;
  s.height = client.bottom;
  s.shown = true;

  // Screenfuls at positions spread over the chart: down it, and across at the root's end, the
  // middle and the far end where the columns are fullest.
  s.paint = BenchGvx_TimeScreens(view, kSamples);
  SendMessage(view, WM_VSCROLL, SB_TOP, 0);
  for (int k = 0; k < 20; ++k) SendMessage(view, WM_VSCROLL, SB_PAGEDOWN, 0);
  SendMessage(view, WM_HSCROLL, SB_BOTTOM, 0);
  BenchGvx_Pump();
  for (int i = 0; i < kSamples; ++i) {
    const WPARAM code = (i / 10) % 2 == 0 ? SB_LINEDOWN : SB_LINEUP;
    s.line.push_back(Bench_Timed([&] { SendMessage(view, WM_VSCROLL, code, 0); }));
  }
  // Points over the chart's whole document, on boxes and between them.
  for (int i = 0; i < kSamples; ++i) {
    const std::uint32_t n = 1 + static_cast<std::uint32_t>(i) * (row->nodeCount / kSamples);
    RECT box = AncTree_BoxRect(record, n);
    const POINT at{(box.left + box.right) / 2 + (i % 2) * 3000, (box.top + box.bottom) / 2};
    std::uint32_t found = 0;
    s.hit.push_back(Bench_Timed([&] { found = AncTree_HitTest(record, at); }));
    benchmark::DoNotOptimize(found);
  }
}

Samples RunProgram(const std::string& path) {
  Samples s;
  BenchGvx_MeasureProgram(path, [&](HWND main) { measure(main, s); });
  return s;
}

const Samples& Measured() {
  static const Samples samples = RunProgram(FamilyGen_ProgramFile("gvx_bench_ancview", kPeople));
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
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height));
  state.counters["boxes"] = static_cast<double>(s.boxes);
}

void BM_ScreenPaint(benchmark::State& state) { Report(state, &Samples::paint); }
void BM_LineScroll(benchmark::State& state) { Report(state, &Samples::line); }
void BM_HitTest(benchmark::State& state) { Report(state, &Samples::hit); }
BENCHMARK(BM_ScreenPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_LineScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_HitTest)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kSamples);

}  // namespace

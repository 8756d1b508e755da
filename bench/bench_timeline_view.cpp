// The timeline view in the running program: gvx starts on the headless display with the
// generated 100,000-person file, in a view window of 1920 x 1080 pixels at 100 %, showing the
// timeline of a group of 1,000 individuals (the first thousand of the file), sorted by birth.
//   RebuildToPaint: the view's rebuild (its rows built again and laid out) and its first paint
//                   of the whole window.
//   Screen:         a screenful painted, at scroll positions spread over the chart.
//   HitTest:        a press answered (the row under it selected, or none), at points spread over
//                   the chart.
// The counter rows is the timeline's row count. The generated file is kept in
// $TMPDIR/gvx_bench_timeline between runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/charts/timeline/timeline_view.h"
#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/records/ind_group.h"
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
constexpr std::uint32_t kGroupSize = 1000;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::uint32_t rows = 0;
  std::vector<double> build;
  std::vector<double> paint;
  std::vector<double> hit;
};

void Paint(HWND view) {
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
}

// The first kGroupSize live individuals, as a group of the file the timeline is set to show.
std::uint32_t FirstThousand(FamilyFile* file) {
  const std::uint32_t group = Group_New(file);
  Group_SetSort(file, group, kGroupStored);
  for (std::uint32_t id = 1; id < Ind_Limit(file) && Group_GetCount(file, group) < kGroupSize;
       ++id) {
    if (Ind_IsLive(file, id)) Group_Add(file, group, id);
  }
  Group_Save(file, group);
  return group;
}

void Measure(HWND main, Samples& s) {
  FamilyFile* file = Frame_GetFile(main);
  if (file == nullptr) return;
  const StyleSet set = Style_GetSet(file, kTimelineStyleSet);
  Style_SetValue(file, set, 0, 0, kStyleKeyGroup, FirstThousand(file), 0);
  Style_SetValue(file, set, 0, 0, kStyleKeySortField, kTimelineByBirth, 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyShowEvents, 0, 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyTimelineScale, 1, 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyTickEvery, 2, 0);
  // The undated individuals are told about: go on.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  Frame_SetSelection(main, 1, 0);
  Frame_SwitchView(main, kViewKindTimeline, true, false, false, true, false);
  HWND view = Frame_GetViewWnd(main);
  s.failed = "the timeline was not shown";
  TimelineView* tl = Timeline_Record(view);
  if (tl == nullptr) return;
  BenchGvx_SizeView(main, kViewWidth, kViewHeight);
  View_ApplyZoom(View_GetState(view), 100);
  BenchGvx_Pump();
  for (int i = 0; i < kSamples; ++i) {
    // The rows are built again, as after an edit of the file.
    tl->rows_cancelled = 1;
    s.build.push_back(Bench_Timed([&] {
      SendMessage(view, kMsgViewRebuild, 0, 0);
      Paint(view);
    }));
  }
  s.failed = "the timeline has no rows";
  if (tl->row_count == 0 || tl->entry_count == 0) return;
  s.rows = tl->row_count;
  s.shown = true;
  s.paint = BenchGvx_TimeScreens(view, kSamples);
  // Presses on the bars of rows spread down the chart, and on the paper between them.
  for (int i = 0; i < kSamples; ++i) {
    const TimelineRow& row = tl->rows[1 + std::uint32_t(i) * (tl->row_count - 1) / kSamples];
    ViewPoint p{row.bar_x + (i % 2 == 0 ? 10 : -240), row.bar_y + 10, 0, 1};
    s.hit.push_back(Bench_Timed([&] {
      SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&p));
    }));
  }
}

const Samples& Run() {
  static const Samples samples = [] {
    Samples s;
    BenchGvx_MeasureProgram(FamilyGen_ProgramFile("gvx_bench_timeline", 100000),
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
  state.counters["rows"] = double(s.rows);
}

void BM_TimelineRebuildToPaint(benchmark::State& state) { Report(state, &Samples::build); }
void BM_TimelineScreen(benchmark::State& state) { Report(state, &Samples::paint); }
void BM_TimelineHitTest(benchmark::State& state) { Report(state, &Samples::hit); }
BENCHMARK(BM_TimelineRebuildToPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSamples);
BENCHMARK(BM_TimelineScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_TimelineHitTest)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kSamples);

}  // namespace

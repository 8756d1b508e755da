// The Map view in the running program: gvx starts on the headless display with the generated
// 100,000-person file, the view window 1920 x 1080 pixels at 100 %.
//   MapBuildToPaint: View > Map's rebuild (every place of every individual gathered, looked up
//                    in the gazetteer, its labels made, measured and placed) and its first paint
//                    of the whole window.
//   MapScreen:       a screenful of the map repainted, at scroll positions spread over the page.
//   NextLayerFit:    the fitting of a selection of a 12-layer map picture to a page.
// The counters: places, the distinct place texts; labels, the labels made. The generated file is
// kept in $TMPDIR/gvx_bench_map between runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/maps/map_image.h"
#include "app/maps/map_view.h"
#include "app/program/frame/view_switch.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"

namespace {

constexpr int kSamples = 30;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::size_t places = 0;
  std::size_t labels = 0;
  std::vector<double> build;
  std::vector<double> paint;
};

void Paint(HWND view) {
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
}

void MeasureMap(HWND main, Samples& s) {
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  // The message about facts the map could not place is the user's to read, not the timing's:
  // switched off, as a user may. (The generated places are partly in the gazetteer, so the two
  // messages that cannot be switched off do not come.)
  Ini_PutBool("Options", "ShowFactErr", 0);
  Frame_SetSelection(main, 1, 0);
  Frame_SwitchView(main, kViewKindMap, true, false, false, true, false);
  HWND view = Frame_GetViewWnd(main);
  s.failed = "the map was not shown";
  MapViewState* map = MapView_Record(view);
  if (map == nullptr) return;
  BenchGvx_SizeView(main, kViewWidth, kViewHeight);
  View_ApplyZoom(View_GetState(view), 100);
  BenchGvx_Pump();
  for (int i = 0; i < kSamples; ++i) {
    s.build.push_back(Bench_Timed([&] {
      SendMessage(view, kMsgViewRebuild, 0, 0);
      Paint(view);
    }));
  }
  s.failed = "the map has no labels";
  if (map->data == nullptr || map->data->labels.empty()) return;
  s.places = map->data->places.places.size();
  s.labels = map->data->labels.size();
  s.shown = true;
  for (int i = 0; i < kSamples; ++i) {
    const WPARAM down[] = {SB_TOP, SB_PAGEDOWN, SB_BOTTOM};
    SendMessage(view, WM_VSCROLL, down[i % 3], 0);
    SendMessage(view, WM_HSCROLL, i % 2 == 0 ? SB_TOP : SB_PAGEDOWN, 0);
    BenchGvx_Pump();
    s.paint.push_back(Bench_Timed([&] { Paint(view); }));
  }
}

const Samples& Map() {
  static const Samples samples = [] {
    Samples s;
    // The file's folder first: it holds the program's settings for the run.
    BenchGvx_MeasureProgram(FamilyGen_ProgramFile("gvx_bench_map", 100000),
                            [&](HWND main) { MeasureMap(main, s); });
    return s;
  }();
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Map();
  const std::vector<double>& times = s.*which;
  if (!s.shown || times.empty()) {
    state.SkipWithError(s.failed);
    return;
  }
  Bench_ReportTimes(state, times);
  state.counters["places"] = double(s.places);
  state.counters["labels"] = double(s.labels);
}

void BM_MapBuildToPaint(benchmark::State& state) { Report(state, &Samples::build); }
void BM_MapScreen(benchmark::State& state) { Report(state, &Samples::paint); }

void BM_NextLayerFit(benchmark::State& state) {
  // A 60,000 x 40,000 map: layers halve down to 64 pixels (12 of them).
  MapImage map;
  MapImage_Init(&map);
  std::uint32_t w = 60000, h = 40000;
  while (true) {
    map.layers.insert(map.layers.begin(), MapImageLayer{w, h});
    if (w <= 64 && h <= 64) break;
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  map.layerCount = static_cast<std::uint16_t>(map.layers.size());
  map.largest = SIZE{60000, 40000};
  int layer = 0;
  double factor = 0;
  std::int32_t page = 2400;
  for (auto _ : state) {
    page = page % 48000 + 977;
    benchmark::DoNotOptimize(MapImage_NextLayerFit(&map, SIZE{page, page * 3 / 4}, SIZE{300, 200},
                                                   SIZE{600, 400}, &layer, &factor));
    benchmark::DoNotOptimize(factor);
  }
  state.counters["layers"] = map.layerCount;
}

BENCHMARK(BM_MapBuildToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_MapScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_NextLayerFit)->Unit(benchmark::kNanosecond);

}  // namespace

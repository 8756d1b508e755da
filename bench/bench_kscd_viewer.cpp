// The archive-CD viewer window on the headless display, on the generated 10,000,000-entry
// name-index CD (bench/ks_cd_gen.h, written once, untimed) in a CD drive of the drive layer's
// folder seam, its position registered (the CD has no About pictures and no terms document):
//   OpenToFirstPaint: Kithseek > Archive CD's work, ArchCD_Create on the frame's view area, to
//     the first painted viewer; then the window destroyed (untimed).
//   FullRepaint: a 1280 x 1024 viewer invalidated and painted again (frame tiles, tabs, title).
//   CdWatchTick: one tick of the viewer's 55-ms CD watch (timer 1 with the focus in the viewer).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/shell/frame/frame_state.h"
#include "bench/ks_cd_gen.h"
#include "bench/kscd_bench_session.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/drives.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/error.h"

namespace {

constexpr int kWidth = kKsBenchWidth;
constexpr int kHeight = kKsBenchHeight;
constexpr int kEntries = 10000000;

// The viewer's layers and the stand-in frame, without the panes.
struct Program {
  Program() {
    KsBench_StartLayers();
    drives_use_cd_folder(KsBench_NameIndexCd(kEntries).folder, "NAMES");
    frame = KsBench_MakeFrame(&doc);
  }
  HWND frame = nullptr;
  FrameDoc doc;
};

Program& program() {
  static Program* p = new Program;
  return *p;
}

void Drain() { KsBench_Drain(); }

// A viewer opened once so that the CD's position is registered: later opens are return visits.
HWND Open(KsViewRecord* record) {
  ArchCD_Init(record, &program().doc);
  HWND window = nullptr;
  ErrorFrame frame;
  if (frame.Run([&] { window = ArchCD_Create(record, 0); }) != 0) return nullptr;
  return window;
}

void OpenToFirstPaint(benchmark::State& state) {
  auto* record = new KsViewRecord;
  HWND first = Open(record);
  if (first == nullptr) {
    state.SkipWithError("the viewer does not open");
    return;
  }
  DestroyWindow(first);
  for (auto _ : state) {
    HWND window = Open(record);
    if (window == nullptr) state.SkipWithError("the viewer does not open");
    UpdateWindow(window);
    state.PauseTiming();
    DestroyWindow(window);
    Drain();
    state.ResumeTiming();
  }
  delete record;
  state.counters["entries"] = kEntries;
}
BENCHMARK(OpenToFirstPaint)->Unit(benchmark::kMillisecond);

void FullRepaint(benchmark::State& state) {
  auto* record = new KsViewRecord;
  HWND window = Open(record);
  if (window == nullptr) {
    state.SkipWithError("the viewer does not open");
    return;
  }
  UpdateWindow(window);
  for (auto _ : state) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  state.counters["tabs"] = record->tabCount;
  DestroyWindow(window);
  delete record;
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond);

// The parts of a repaint alone, into a memory surface of the window's size: the nine tiles, the
// tab strip.
void RepaintParts(benchmark::State& state) {
  auto* record = new KsViewRecord;
  HWND window = Open(record);
  if (window == nullptr) {
    state.SkipWithError("the viewer does not open");
    return;
  }
  HDC screen = GetDC(window);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, kWidth, kHeight);
  ReleaseDC(window, screen);
  HGDIOBJ old = SelectObject(dc, surface);
  const RECT all{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    if (state.range(0) == 0) {
      ArchCD_PaintFrame(record, dc, 0, 1, kWidth, kHeight, &all);
    } else {
      KsTabs_Paint(dc, record);
    }
  }
  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteDC(dc);
  DestroyWindow(window);
  delete record;
}
BENCHMARK(RepaintParts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void CdWatchTick(benchmark::State& state) {
  auto* record = new KsViewRecord;
  HWND window = Open(record);
  if (window == nullptr) {
    state.SkipWithError("the viewer does not open");
    return;
  }
  SetFocus(window);
  // The tick checks the CD only while the program is the active task; a process without one
  // times the check itself.
  const bool active = Task_IsActive() != 0;
  for (auto _ : state) {
    if (active) {
      SendMessage(window, WM_TIMER, kKsTimerCd, 0);
    } else {
      benchmark::DoNotOptimize(ArchCD_CheckCd(record));
    }
  }
  state.counters["through_timer"] = active ? 1 : 0;
  if (record->flags & kKsFlagReopen) state.SkipWithError("the CD counted as changed");
  DestroyWindow(window);
  delete record;
}
BENCHMARK(CdWatchTick)->Unit(benchmark::kMicrosecond);

}  // namespace

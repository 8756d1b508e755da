// The archive-CD viewer's index list on the headless display, in a 1280 x 1024 viewer, over the
// generated name-index CDs of 1,000,000 and 10,000,000 entries with sparse numbers
// (bench/ks_cd_gen.h; written once, untimed):
//   CreateAndPaint: the list created on the index tab (mode 0, 60 rows) and its first page
//     painted; its destruction is not timed.
//   PageDown, PageUp, LineDown: one key to the painted list, from varied places.
//   EndHome: End then Home, each painted (the figure is per key).
//   ThumbRelease: the thumb released at a random step of the 10,000-step scale, painted; the
//     entry shown is checked against the mapping.
//   TypeAhead: one key of a name: the key lookup, the list moved to the entry and painted.
//   PagingMemory: resident memory after 10,000 pages against after the first (counter rss_kb).
//   PaintMode2Page, PaintMode0Page: a full page of the list painted again, mode 2 made by the
//     viewer's set-up on the indirect tab, mode 0 on the index tab (argument 0: the archive CD of
//     1,000,000 entries whose entries lay out four text lines).
//   MoveCurrent: Down in a mode-2 list from a random current entry: header lines copied, title
//     cells rewritten, the two rows repainted.
//   RelayoutHits: the mode-2 list laid out again for hit mode on or off (each call repainting).
// GVX_KS_INDEX_PNG=<path> saves the list after its pages as a picture to look at;
// GVX_KS_MODE2_PNG=<path> the mode-2 list of the last PaintMode2Page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/indexlist/ks_title.h"
#include "app/kithseekcd/viewer/archcd_design.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "bench/ks_cd_gen.h"
#include "bench/resident.h"
#include "platform/win/display.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kRows = 60;
constexpr int kLine = 16;

struct Viewer {
  Viewer() {
    ::setenv("GENVORA_DISPLAY", "headless", 1);
    // A screen the whole viewer fits on: the default headless screen would clip the list.
    display_set(make_headless_display(kWidth + 64, kHeight + 64));
    SetInstance(GetModuleHandle(nullptr));
    Error_Initialize();
    Ini_Initialize(nullptr);
    String_Initialize();
    Locale_Initialize();
    Brush_Initialize();
    Bitmap_Initialize();
    Wnd_RegisterClass();
    BmButton_RegisterClass();
    KsView_RegisterIndexClass();
    KsView_RegisterTitleClass();
    ArchCD_Init(&record, nullptr);
    KsView_InitMarkSets(&record);
    window = Wnd_Create(0, "viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth, kHeight,
                        nullptr, nullptr, nullptr, nullptr);
    Wnd_SetState(window, &record.head);
    record.hwnd = window;
    GetClientRect(window, &record.paneRect);
    record.idxName = 0;
    record.tabOfIndex = 0;
    record.curTab = 0;
    record.indexPos = -1;
  }
  void Open(int entries) {
    if (open_entries == entries) return;
    if (record.db != nullptr) AdbIndex_Close(&record.db);
    // Size 0 is the archive CD of four-line entries.
    const KsBenchCd& cd = entries == 0 ? KsBench_ArchiveCd(1000000) : KsBench_NameIndexCd(entries);
    if (AdbIndex_Open(&record.db, cd.folder.c_str(), window, nullptr) != kAdbOk) std::abort();
    open_entries = entries;
  }
  HWND Create() {
    KsIndexList* list = KsIndex_NewRecord(&record);
    list->mode = 0;
    list->field = 0;
    list->marks = &record.markSets[0];
    list->lineHeight = kLine;
    list->normalBrush = list->normalBack = 29999;
    list->normalText = 29998;
    list->selBrush = list->selBack = 29998;
    list->selText = 29999;
    HWND made = KsIndex_CreateWindow(list, 40, 60, kWidth - 60, 60 + 4 + kRows * kLine);
    UpdateWindow(made);
    return made;
  }
  // The list of a tab (0 the index, 1 the indirect tab) as the viewer's set-up makes it, painted.
  HWND CreateOnTab(int tab) {
    record.look = ArchCDDesign_Get(0);
    record.tabCount = 2;
    record.tabs[0] = KsTab{};
    record.tabs[0].kind = kKsPaneIndex;
    record.tabs[1] = KsTab{};
    record.tabs[1].kind = kKsPaneEntry;
    record.tabOfIndex = 0;
    record.tabOfIndirect = 1;
    record.tabOfRecord = -1;
    record.idxIndirect = 0;
    record.curTab = static_cast<std::int16_t>(tab);
    record.indexPos = record.indirectPos = record.indirectPos2 = -1;
    HWND made = KsIndex_Create(&record);
    if (made == nullptr) std::abort();
    UpdateWindow(made);
    return made;
  }
  void DestroyTab() { KsIndex_DestroyControls(&record); }
  KsViewRecord record{};
  HWND window = nullptr;
  int open_entries = -1;  // no CD yet (0 is the archive CD)
};

Viewer& TheViewer(int entries) {
  static Viewer* viewer = new Viewer;
  viewer->Open(entries);
  return *viewer;
}

void Key(HWND list, int key) {
  SendMessage(list, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
  UpdateWindow(list);
}

// The list at a random top entry, painted.
void Somewhere(HWND list, std::mt19937& random) {
  SendMessage(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, random() % kKsScrollSteps), 0);
  UpdateWindow(list);
}

long ResidentKb() { return static_cast<long>(Bench_ResidentBytes() / 1024); }

void CreateAndPaint(benchmark::State& state) {
  Viewer& v = TheViewer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    HWND list = v.Create();
    state.PauseTiming();
    DestroyWindow(list);
    v.record.indexPos = -1;
    state.ResumeTiming();
  }
}
BENCHMARK(CreateAndPaint)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

template <int KeyCode>
void OneKey(benchmark::State& state) {
  Viewer& v = TheViewer(static_cast<int>(state.range(0)));
  HWND list = v.Create();
  std::mt19937 random(7);
  for (auto _ : state) {
    state.PauseTiming();
    Somewhere(list, random);
    state.ResumeTiming();
    Key(list, KeyCode);
  }
  DestroyWindow(list);
}
void PageDown(benchmark::State& state) { OneKey<VK_NEXT>(state); }
void PageUp(benchmark::State& state) { OneKey<VK_PRIOR>(state); }
void LineDown(benchmark::State& state) { OneKey<VK_DOWN>(state); }
BENCHMARK(PageDown)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(PageUp)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(LineDown)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void EndHome(benchmark::State& state) {
  Viewer& v = TheViewer(static_cast<int>(state.range(0)));
  HWND list = v.Create();
  for (auto _ : state) {
    Key(list, VK_END);
    Key(list, VK_HOME);
  }
  state.counters["keys"] = benchmark::Counter(
      2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  DestroyWindow(list);
}
BENCHMARK(EndHome)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void ThumbRelease(benchmark::State& state) {
  Viewer& v = TheViewer(static_cast<int>(state.range(0)));
  HWND list = v.Create();
  KsIndexList* record = KsIndex_Record(list);
  std::mt19937 random(11);
  for (auto _ : state) {
    const int p = static_cast<int>(random() % (kKsScrollSteps - 1));
    SendMessage(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, p), 0);
    UpdateWindow(list);
    state.PauseTiming();
    const std::int32_t n = KsIndex_NumberOfThumb(p, record->topLimit, record->scrollMax);
    const std::int32_t want =
        KsDb_Seek(v.window, v.record.db, 0, n, kAdbSeekAtOrAfter, kAdbAnyGroup);
    if (record->topEntry != std::min(want, record->topLimit)) {
      state.SkipWithError("the thumb shows another entry than the mapping names");
    }
    state.ResumeTiming();
  }
  DestroyWindow(list);
}
BENCHMARK(ThumbRelease)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void TypeAhead(benchmark::State& state) {
  Viewer& v = TheViewer(static_cast<int>(state.range(0)));
  HWND list = v.Create();
  const char* names[] = {"B", "DU", "HUGHES4", "KELLER12", "LUND9", "ABBOTT77"};
  int k = 0;
  for (auto _ : state) {
    std::int32_t entry = -1;
    AdbIndex_FindKey(v.record.db, 0, v.window, names[k++ % 6], 0, 1, &entry);
    SendMessage(list, kKsMsgGoToEntry, 1, entry);
    UpdateWindow(list);
  }
  DestroyWindow(list);
}
BENCHMARK(TypeAhead)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void PagingMemory(benchmark::State& state) {
  Viewer& v = TheViewer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    HWND list = v.Create();
    Key(list, VK_HOME);
    Key(list, VK_NEXT);
    const long first = ResidentKb();
    for (int page = 0; page < 10000; ++page) Key(list, VK_NEXT);
    state.counters["rss_kb"] = static_cast<double>(ResidentKb() - first);
    if (const char* png = std::getenv("GVX_KS_INDEX_PNG")) window_save_png(list, png);
    DestroyWindow(list);
    v.record.indexPos = -1;
  }
}
BENCHMARK(PagingMemory)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void Repaint(HWND list) {
  InvalidateRect(list, nullptr, FALSE);
  UpdateWindow(list);
}

void PaintMode2Page(benchmark::State& state) {
  Viewer& v = TheViewer(static_cast<int>(state.range(0)));
  HWND list = v.CreateOnTab(1);
  std::mt19937 random(3);
  for (auto _ : state) {
    state.PauseTiming();
    Somewhere(list, random);
    state.ResumeTiming();
    Repaint(list);
  }
  if (const char* png = std::getenv("GVX_KS_MODE2_PNG")) window_save_png(v.window, png);
  v.DestroyTab();
}
BENCHMARK(PaintMode2Page)->Arg(0)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void PaintMode0Page(benchmark::State& state) {
  Viewer& v = TheViewer(static_cast<int>(state.range(0)));
  HWND list = v.CreateOnTab(0);
  std::mt19937 random(5);
  for (auto _ : state) {
    state.PauseTiming();
    Somewhere(list, random);
    state.ResumeTiming();
    Repaint(list);
  }
  v.DestroyTab();
}
BENCHMARK(PaintMode0Page)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void MoveCurrent(benchmark::State& state) {
  Viewer& v = TheViewer(static_cast<int>(state.range(0)));
  HWND list = v.CreateOnTab(1);
  KsIndexList* record = KsIndex_Record(list);
  std::mt19937 random(9);
  for (auto _ : state) {
    state.PauseTiming();
    Somewhere(list, random);
    // The current entry on the page, so that Down moves it within the page.
    SendMessage(list, kKsMsgGoToEntry, 0, record->topEntry);
    UpdateWindow(list);
    state.ResumeTiming();
    Key(list, VK_DOWN);
  }
  v.DestroyTab();
}
BENCHMARK(MoveCurrent)->Arg(0)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void RelayoutHits(benchmark::State& state) {
  Viewer& v = TheViewer(static_cast<int>(state.range(0)));
  HWND list = v.CreateOnTab(1);
  for (auto _ : state) {
    v.record.flags ^= kKsFlagHitMode;
    KsIndex_Relayout(list, 1);
  }
  v.record.flags &= ~kKsFlagHitMode;
  v.DestroyTab();
}
BENCHMARK(RelayoutHits)->Arg(0)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

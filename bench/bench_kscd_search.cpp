// Searches of a data CD in the archive-CD viewer with its panes on the headless display, on the
// generated name-index CDs of 1,000,000 and 10,000,000 entries (bench/ks_cd_gen.h, written once,
// untimed) in a CD drive of the drive layer's folder seam, the entry tab shown:
//   SearchToFirstHit: what Start Search does with a surname typed (the row checked, handed to the
//     engine, remembered) and the search run for the tab, to the list painted at its first hit;
//     hit mode is cleared afterwards (untimed). The surnames are "GARCIA*" and the like: one
//     twelfth of the entries are hits.
//   SearchOneSurname: the same for a whole generated surname (a handful of hits), without the
//     name check, which would ask about its digits.
//   StepHit: the next hit (the previous one from the last) with the list painted, in hit mode.
//   RowChecks: the checks of five filled rows (a name, a region, a date, five digits, a number
//     with an A).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/archivedb/adb_query.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_hits.h"
#include "app/kithseekcd/engine/srch_entry.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/shell/frame/frame_state.h"
#include "bench/ks_cd_gen.h"
#include "bench/kscd_bench_session.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

void Drain() { KsBench_Drain(); }

// The viewer on the CD of `entries` entries, its entry tab shown and painted; one, kept.
KsViewRecord* viewer_on(int entries) {
  static FrameDoc doc;
  static HWND frame = KsBench_StartViewer(&doc);
  (void)frame;
  KsViewRecord* record = KsBench_KeptViewer(&doc, KsBench_NameIndexCd(entries).folder, 6);
  if (record != nullptr) UpdateWindow(record->hwnd);
  return record;
}

// What Start Search and the search run do for a surname in the first row (with check: the row's
// name check first).
int search(KsViewRecord* record, const char* surname, bool check = true) {
  char row[kSrchRowTextSize] = {};
  std::snprintf(row, sizeof row, "%s", surname);
  char* text = row;
  if (check && !SrchEntry_CheckText(record->hwnd, nullptr, 0x10000, &text)) return 0;
  KsDb_BeginQuery(record->hwnd, record->db);
  if (AdvSearch_RunRow(record->db, 0, text) != kAdbOk) return 0;
  AdbQuery_SetMode(record->db, kAdbModeField);
  AdvSearch_SaveFields(record->db);
  const int answer = KsHits_Rerun(record);
  UpdateWindow(record->hwnd);
  return answer;
}

// Searches for the names in turn, each timed to its first hit painted, hit mode cleared after
// each (untimed).
void run_searches(benchmark::State& state, const char* const (&names)[4], bool check) {
  KsViewRecord* record = viewer_on(static_cast<int>(state.range(0)));
  if (record == nullptr || record->curTab != record->tabOfIndirect) {
    state.SkipWithError("the viewer does not open on its entry tab");
    return;
  }
  int k = 0;
  int found = 0;
  for (auto _ : state) {
    search(record, names[k++ % 4], check);
    state.PauseTiming();
    if (record->flags & kKsFlagHitMode) ++found;
    SendMessage(record->hwnd, WM_COMMAND, kKsCmdClearSearch, 0);
    Drain();
    state.ResumeTiming();
  }
  if (found != k) state.SkipWithError("a search found nothing");
}

void SearchToFirstHit(benchmark::State& state) {
  // The generated surnames carry numbers, which the name check would ask about: each search is
  // for one of the twelve surnames followed by any number.
  static const char* const kNames[] = {"GARCIA*", "ABBOTT*", "JENSEN*", "LUND*"};
  run_searches(state, kNames, true);
}
BENCHMARK(SearchToFirstHit)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The same for whole generated surnames, of about one entry in 1,200,000: their digits would
// make the name check ask, so the check is left out here (RowChecks times it).
void SearchOneSurname(benchmark::State& state) {
  // Surnames of entries among the first 400,000 the generator writes, so on both CDs.
  static const char* const kNames[] = {"GARCIA42301", "GARCIA82920", "ABBOTT5000", "JENSEN2946"};
  run_searches(state, kNames, false);
}
BENCHMARK(SearchOneSurname)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void StepHit(benchmark::State& state) {
  KsViewRecord* record = viewer_on(static_cast<int>(state.range(0)));
  if (record == nullptr || !search(record, "BAKER*") || !(record->flags & kKsFlagHitMode)) {
    state.SkipWithError("no search with hits");
    return;
  }
  HWND list = GetDlgItem(record->hwnd, kKsIndexId);
  int direction = 1;
  for (auto _ : state) {
    const LRESULT before = SendMessage(list, kKsMsgListCurrent, 0, 0);
    KsHits_Step(record, direction);
    UpdateWindow(record->hwnd);
    if (SendMessage(list, kKsMsgListCurrent, 0, 0) == before) direction = -direction;
  }
  SendMessage(record->hwnd, WM_COMMAND, kKsCmdClearSearch, 0);
}
BENCHMARK(StepHit)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void RowChecks(benchmark::State& state) {
  viewer_on(1000000);
  struct Row {
    std::uint32_t type;
    const char* text;
  } const rows[] = {{0x10000, "  John   Smith "},
                    {0x5000D, "new y"},
                    {0x60008, "3 Mar 1851"},
                    {0x20003, "84101"},
                    {0x90002, "12a"}};
  for (auto _ : state) {
    int accepted = 0;
    for (const Row& r : rows) {
      char buffer[kSrchRowTextSize] = {};
      std::snprintf(buffer, sizeof buffer, "%s", r.text);
      char* text = buffer;
      accepted += SrchEntry_CheckText(nullptr, nullptr, r.type, &text) ? 1 : 0;
    }
    if (accepted != 5) state.SkipWithError("a row was refused");
    benchmark::DoNotOptimize(accepted);
  }
}
BENCHMARK(RowChecks)->Unit(benchmark::kMicrosecond);

}  // namespace

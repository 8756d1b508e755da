// The column reports in the running program: gvx starts on the headless display with a generated
// family file of 100,000 individuals.
//   CustomFirstPage: the custom report of everybody sorted by name (surname first) then birth
//                    date, from the command to its first page painted: the sort, the table's
//                    pages and the paint.
//   CustomSort:      the sort alone over every member.
//   LastPage:        the view scrolled from its first page to its last and painted.
//   KinshipFirstPage: the kinship report of an individual in the middle of the file, from the
//                    command to its first page painted (the walk made afresh each time).
// Counters: rows and pages of the report, a digest of its layout, and the resident memory the
// report added (KiB).
// The generated file is kept in $TMPDIR/gvx_bench_columns between runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/records/field_codes.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/reports/columns/col_report.h"
#include "app/reports/columns/multi_sort.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/resident.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr int kSamples = 5;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::uint32_t rows = 0, pages = 0;
  double layout_digest = 0;
  long memory_kib = 0;
  std::vector<double> first, sort, last, kinship;
};

long resident_kib() { return static_cast<long>(Bench_ResidentBytes() / 1024); }

void paint(HWND view) {
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
}

// A digest of the custom report's layout: its widths, row height and each page's first row, so
// that a change to the report's speed can be seen to leave its pages as they were.
double layout_digest(const ReportTable* t) {
  std::uint32_t h = 2166136261u;
  const auto mix = [&h](std::uint32_t v) { h = (h ^ v) * 16777619u; };
  mix(static_cast<std::uint32_t>(t->tableWidth));
  mix(static_cast<std::uint32_t>(t->rowHeight));
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    mix(static_cast<std::uint32_t>(t->columns[c].x));
    mix(static_cast<std::uint32_t>(t->columns[c].width));
  }
  for (std::uint16_t p = 1; p <= t->pageCount && p < t->pageCapacity; ++p) {
    for (const std::uint32_t v : t->pages[p].firstRow.value) mix(v);
  }
  return static_cast<double>(h);
}

void measure(HWND main, Samples& s) {
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  FamilyFile* file = Frame_GetFile(main);
  if (file == nullptr) return;
  const StyleSet set = Style_GetSet(file, ColReport_StyleSet(kViewKindCustomListReport));
  MultiSortKeyEntry keys[2] = {{IND_NAME, 15, 0, 1, {}}, {IND_DATE_0, 0, 0, 1, {}}};
  Style_SetArray56(file, set, 0, 0, kStyleKeyCustomSort, keys, 0, 2);
  Frame_SetSelection(main, Ind_Limit(file) / 2, 0);
  const long before = resident_kib();
  for (int i = 0; i < kSamples; ++i) {
    Frame_SwitchView(main, kViewKindFamilyPage, true, false, false, true, false);
    BenchGvx_Pump();
    s.first.push_back(Bench_Timed([&] {
      Frame_SwitchView(main, kViewKindCustomListReport, true, false, false, true, false);
      paint(Frame_GetViewWnd(main));
    }));
  }
  s.memory_kib = resident_kib() - before;
  HWND view = Frame_GetViewWnd(main);
  ColReportState* r = ColReportView_Record(view);
  s.failed = "the report was not shown";
  if (r == nullptr || r->table == nullptr) return;
  s.rows = MultiSort_Count(0, 0);
  s.pages = r->table->pageCount;
  s.layout_digest = layout_digest(r->table);
  for (int i = 0; i < kSamples; ++i) {
    // The sorted array as the report filled it, sorted again from name order.
    for (std::uint32_t n = 0; n < s.rows; ++n) {
      int kind = 0;
      const std::uint32_t ind = Group_GetAt(file, kGroupEverybody, n, &kind);
      *MultiSort_Slot(n) = MultiSortSlot{ind, static_cast<std::uint32_t>(kind)};
    }
    MultiSortKeyEntry k[2] = {keys[0], keys[1]};
    s.sort.push_back(Bench_Timed([&] { MultiSort_Sort(file, s.rows, k, 2); }));
  }
  for (int i = 0; i < kSamples; ++i) {
    SendMessage(view, WM_VSCROLL, SB_TOP, 0);
    paint(view);
    s.last.push_back(Bench_Timed([&] {
      SendMessage(view, WM_VSCROLL, SB_BOTTOM, 0);
      paint(view);
    }));
  }
  for (int i = 0; i < kSamples; ++i) {
    Frame_SwitchView(main, kViewKindFamilyPage, true, false, false, true, false);
    BenchGvx_Pump();
    s.kinship.push_back(Bench_Timed([&] {
      Frame_SwitchView(main, kViewKindKinshipReport, true, false, false, true, false);
      paint(Frame_GetViewWnd(main));
    }));
  }
  s.shown = true;
}

Samples RunProgram(const std::string& path) {
  Samples s;
  if (!BenchGvx_MeasureProgram(path, [&](HWND main) { measure(main, s); })) {
    s.failed = "the file did not open";
  }
  return s;
}

const Samples& Measured() {
  static const Samples samples = RunProgram(FamilyGen_ProgramFile("gvx_bench_columns", kPeople));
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
  state.counters["rows"] = static_cast<double>(s.rows);
  state.counters["pages"] = static_cast<double>(s.pages);
  state.counters["layout_digest"] = s.layout_digest;
  state.counters["added_kib"] = static_cast<double>(s.memory_kib);
}

void BM_CustomFirstPage(benchmark::State& state) { Report(state, &Samples::first); }
void BM_CustomSort(benchmark::State& state) { Report(state, &Samples::sort); }
void BM_LastPage(benchmark::State& state) { Report(state, &Samples::last); }
void BM_KinshipFirstPage(benchmark::State& state) { Report(state, &Samples::kinship); }
BENCHMARK(BM_CustomFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_CustomSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_LastPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_KinshipFirstPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSamples);

}  // namespace

// The data checks in the running program: gvx starts on the headless display with a generated
// family file of 100,000 individuals.
//   DataErrorsReport: the data errors report of everybody, from the view switch to its first page
//                     painted: every check over every individual, and the table's pages.
//   FindErrorScan:    Find Error's scan (names and dates) from the first individual to the end,
//                     going on past each problem as Find next does, without the dialog.
//   EntryCheck:       the check of one individual after data entry (names and dates).
// Counters: the report's problems and pages.
// The generated file is kept in $TMPDIR/gvx_bench_checks between runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/names/name_key.h"
#include "app/program/frame/view_switch.h"
#include "app/records/ind_record.h"
#include "app/reports/columns/col_report.h"
#include "app/reports/find_error.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/window/view_window.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr int kSamples = 3;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::uint32_t problems = 0, pages = 0, scanned = 0;
  std::vector<double> report, scan, entry;
};

void measure(HWND main, Samples& s) {
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  FamilyFile* file = Frame_GetFile(main);
  s.failed = "the frame has no file";
  if (file == nullptr) return;
  Frame_SetSelection(main, 1, 0);
  for (int i = 0; i < kSamples; ++i) {
    Frame_SwitchView(main, kViewKindFamilyPage, true, false, false, true, false);
    BenchGvx_Pump();
    s.report.push_back(Bench_Timed([&] {
      Frame_SwitchView(main, kViewKindDataErrorsReport, true, false, false, true, false);
      HWND view = Frame_GetViewWnd(main);
      InvalidateRect(view, nullptr, TRUE);
      UpdateWindow(view);
    }));
  }
  ColReportState* r = ColReportView_Record(Frame_GetViewWnd(main));
  s.failed = "the report was not shown";
  if (r == nullptr || r->table == nullptr) return;
  s.problems = r->errorCount;
  s.pages = r->table->pageCount;
  NameKeyContext* titles = NameKey_NewBuiltIn(0x50002, 0);
  for (int i = 0; i < kSamples; ++i) {
    // The whole scan, as Find next pressed on every problem would walk it, without the dialog.
    FindErrorState scan;
    scan.checkNames = 1;
    scan.checkDates = 1;
    scan.context = titles;
    std::uint32_t found = 0;
    s.scan.push_back(Bench_Timed([&] {
      FindError_Init(file, &scan);
      while (FindError_Scan(&scan) != 0) {
        ++found;
        ++scan.index;
      }
    }));
    s.scanned = found;
  }
  for (int i = 0; i < kSamples; ++i) {
    const std::uint32_t one = Ind_Limit(file) / 2 + static_cast<std::uint32_t>(i);
    FindErrorState scan;
    scan.single = 1;
    scan.individual = one;
    scan.checkNames = 1;
    scan.checkDates = 1;
    scan.context = titles;
    s.entry.push_back(Bench_Timed([&] {
      FindError_Init(file, &scan);
      FindError_Scan(&scan);
    }));
  }
  NameKey_Free(titles);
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
  static const Samples samples = RunProgram(FamilyGen_ProgramFile("gvx_bench_checks", kPeople));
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
  state.counters["problems"] = static_cast<double>(s.problems);
  state.counters["pages"] = static_cast<double>(s.pages);
  state.counters["scan_stops"] = static_cast<double>(s.scanned);
}

void BM_DataErrorsReport(benchmark::State& state) { Report(state, &Samples::report); }
void BM_FindErrorScan(benchmark::State& state) { Report(state, &Samples::scan); }
void BM_EntryCheck(benchmark::State& state) { Report(state, &Samples::entry); }
BENCHMARK(BM_DataErrorsReport)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSamples);
BENCHMARK(BM_FindErrorScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_EntryCheck)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kSamples);

}  // namespace

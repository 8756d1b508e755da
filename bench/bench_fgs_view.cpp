// The family group sheet's view in the running program: gvx starts on the headless display with
// the generated file of 100,000 individuals.
//   SwitchToSheet:         View > Family Group Sheet from another view for a family of the file,
//                          the sheet built and its first page painted in the view window.
//   BatchPrintFamilies:    the sheets of 1,000 families of the common group printed by the batch
//                          driver into one PDF document.
// Counters: the families and pages printed.
// The file is kept in $TMPDIR/gvx_bench_fgs_view between runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/fgs/view/fgs_view.h"
#include "app/program/frame/view_switch.h"
#include "app/records/family_links.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint32_t kBatchFamilies = 1000;
// Serves three ends: the most husbands measure_switch asks for, so at most one timed switch each
// for 20 couples, and the iteration count registered for BM_SwitchToSheet.
constexpr int kSwitchSamples = 20;
constexpr int kBatchSamples = 1;

struct Samples {
  bool shown = false;
  // Holds the reason for a stop before it happens: each stage sets its message ahead of the check
  // that may return, so an early return leaves the right text for Report. The initial text stands
  // when the frame has no file.
  const char* failed = "the file did not open";
  std::uint32_t families = 0, pages = 0;
  std::vector<double> switches, batch;
};

// Couples of the file with children, spread over its numbers.
std::vector<std::uint32_t> couples(FamilyFile* file, std::uint32_t wanted) {
  std::vector<std::uint32_t> found;
  // Steps by 7, so numbers 1, 8, 15 and so on are tried until enough are found or the file ends;
  // the list may be shorter than wanted, or empty.
  for (std::uint32_t id = 1; id < Ind_Limit(file) && found.size() < wanted; id += 7) {
    if (!Ind_IsLive(file, id) || Ind_GetMarriageCount(file, id) == 0) continue;
    const std::uint32_t m = Ind_GetMarriage(file, id, 1);
    // The list holds husbands' individual numbers, not marriage numbers. A wife's number met on
    // the way is passed over, and only the first marriage is looked at.
    if (m != 0 && Mrg_GetHusband(file, m) == id) found.push_back(id);
  }
  return found;
}

void measure_switch(HWND main, FamilyFile* file, Samples& s) {
  const std::vector<std::uint32_t> husbands = couples(file, kSwitchSamples);
  s.failed = "no family to show";
  if (husbands.empty()) return;
  for (const std::uint32_t husband : husbands) {
    // Leaving the sheet and choosing the next couple stay outside the timing, so each sample
    // starts from the family page with its selection already made.
    Frame_SwitchView(main, kViewKindFamilyPage, true, false, false, true, false);
    BenchGvx_Pump();
    Frame_SetSelection(main, husband, Ind_GetMarriage(file, husband, 1));
    s.switches.push_back(Bench_Timed([&] {
      Frame_SwitchView(main, kViewKindFamilyGroupSheet, true, false, false, true, false);
      HWND view = Frame_GetViewWnd(main);
      // UpdateWindow paints the invalidated window before it returns, which keeps the painting
      // inside the timed call instead of leaving it to a later message.
      InvalidateRect(view, nullptr, TRUE);
      UpdateWindow(view);
    }));
  }
  s.failed = "the sheet was not shown";
  // Checked once, after the last switch. Clearing the times makes RunProgram skip the batch and
  // Report give the message instead of figures.
  if (FGSheet_Record(Frame_GetViewWnd(main)) == nullptr) s.switches.clear();
}

void measure_batch(HWND main, FamilyFile* file, Samples& s, const std::string& pdf) {
  Frame_SwitchView(main, kViewKindFamilyGroupSheet, true, false, false, true, false);
  ViewState* v = View_GetState(Frame_GetViewWnd(main));
  s.failed = "the sheet was not shown for the batch";
  if (v == nullptr) return;
  // Emptied first so that members already in the group do not add to the families printed.
  Group_Clear(file, kGroupCommon);
  for (const std::uint32_t husband : couples(file, kBatchFamilies)) {
    Group_Add(file, kGroupCommon, husband);
  }
  for (int i = 0; i < kBatchSamples; ++i) {
    const BenchBatchPrint batch = BenchGvx_BatchPrint(main, v, pdf);
    s.batch.push_back(batch.seconds);
    s.failed = "the batch failed";
    // A negative result drops the time just stored as well, so a failed batch leaves no samples to
    // report.
    if (batch.result < 0) {
      s.batch.clear();
      return;
    }
    s.families = batch.items;
    s.pages = batch.pages;
  }
}

Samples RunProgram(const std::string& path, const std::string& pdf) {
  Samples s;
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  const auto measure = [&](HWND main) {
    FamilyFile* file = Frame_GetFile(main);
    if (file == nullptr) return;
    BenchGvx_SizeView(main, 1200, 900);
    measure_switch(main, file, s);
    if (s.switches.empty()) return;
    measure_batch(main, file, s, pdf);
    s.shown = !s.batch.empty() && s.families != 0;
  };
  BenchGvx_MeasureProgram(path, measure, {{"Options", "Warnings", "False"}});
  return s;
}

const Samples& Measured() {
  // The program runs once, on the first call, and both benchmarks read the same samples; running
  // either one alone still measures both.
  static const Samples samples = [] {
    const std::string path = FamilyGen_ProgramFile("gvx_bench_fgs_view", kPeople);
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return RunProgram(path, dir + "/batch.pdf");
  }();
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Measured();
  const std::vector<double>& times = s.*which;
  // Each benchmark fails on its own list: when only the batch fails, the switch times are still
  // reported, with both counters at 0.
  if (times.empty()) {
    state.SkipWithError(s.failed);
    return;
  }
  Bench_ReportTimes(state, times);
  state.counters["families"] = static_cast<double>(s.families);
  state.counters["pages"] = static_cast<double>(s.pages);
}

void BM_SwitchToSheet(benchmark::State& state) { Report(state, &Samples::switches); }
void BM_BatchPrintFamilies(benchmark::State& state) { Report(state, &Samples::batch); }
// The times were taken in Measured, outside the benchmark's own loop, hence manual time.
BENCHMARK(BM_SwitchToSheet)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSwitchSamples);
BENCHMARK(BM_BatchPrintFamilies)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kBatchSamples);

}  // namespace

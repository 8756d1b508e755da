// Batch printing and the bibliography in the running program: gvx starts on the headless
// display with a copy of the generated file of 100,000 individuals with master sources and
// citations.
//   BatchPrintDescendantTrees: the descendant tree of each of 100 individuals of the common
//                              group printed by the batch driver into one PDF document.
//   BibliographyCollect:       the bibliography of everybody: the cited sources collected and
//                              sorted (the report's construction, before its text is written).
// Counters: trees and pages printed, sources listed.
// The copied file is kept in $TMPDIR/gvx_bench_batch between runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/program/frame/view_switch.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/reports/bibliography/bibliography.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/message_box.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint32_t kTrees = 100;
constexpr int kSamples = 3;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::uint32_t trees = 0, pages = 0, sources = 0;
  std::vector<double> batch, bibliography;
};

void measure_batch(HWND main, FamilyFile* file, Samples& s, const std::string& pdf) {
  Frame_SwitchView(main, kViewKindDescendantTree, true, false, false, true, false);
  ViewState* v = View_GetState(Frame_GetViewWnd(main));
  s.failed = "the descendant tree was not shown";
  if (v == nullptr) return;
  Group_Clear(file, kGroupCommon);
  for (std::uint32_t id = 1; id < Ind_Limit(file) && Group_GetCount(file, kGroupCommon) < kTrees;
       id += 997) {
    if (Ind_IsLive(file, id)) Group_Add(file, kGroupCommon, id);
  }
  for (int i = 0; i < kSamples; ++i) {
    const BenchBatchPrint batch = BenchGvx_BatchPrint(main, v, pdf);
    s.batch.push_back(batch.seconds);
    s.failed = "the batch failed";
    if (batch.result < 0) return;
    s.trees = batch.items;
    s.pages = batch.pages;
  }
}

void measure_bibliography(HWND main, FamilyFile* file, Samples& s) {
  // The document report view shows the kind its preference word names.
  Prefs_SetWord122(file, kViewKindBibliographyReport);
  Frame_SetSelection(main, Ind_Limit(file) / 2, 0);
  Frame_SwitchView(main, kViewKindBibliographyReport, true, false, false, true, false);
  ViewState* v = View_GetState(Frame_GetViewWnd(main));
  s.failed = "the bibliography was not shown";
  if (v == nullptr || v->kind != kViewKindBibliographyReport) return;
  for (int i = 0; i < kSamples; ++i) {
    s.bibliography.push_back(Bench_Timed([&] {
      BibliographyReport report(v, file, v->styleSet);
      s.sources = static_cast<std::uint32_t>(report.sources.size());
    }));
  }
}

Samples RunProgram(const std::string& path, const std::string& pdf) {
  Samples s;
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  BenchGvx_MeasureProgram(path, [&](HWND main) {
    FamilyFile* file = Frame_GetFile(main);
    if (file == nullptr) return;
    measure_bibliography(main, file, s);
    if (s.bibliography.empty()) return;
    measure_batch(main, file, s, pdf);
    s.shown = !s.batch.empty() && s.trees != 0;
  });
  return s;
}

const Samples& Measured() {
  static const Samples samples = [] {
    // The program's own folder (settings, running-copy slots), and a copy of the shared file
    // with sources, which the runs change (the common group, the report's settings).
    const std::string tree = FamilyGen_ProgramFile("gvx_bench_batch", 1000);
    const std::string dir = std::filesystem::path(tree).parent_path().string();
    const std::string path = dir + "/sources_" + std::to_string(kPeople) + ".gvx";
    if (!std::filesystem::exists(path))
      std::filesystem::copy_file(FamilyGen_SourcesAndNotesFile(kPeople), path);
    return RunProgram(path, dir + "/batch.pdf");
  }();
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
  state.counters["trees"] = static_cast<double>(s.trees);
  state.counters["pages"] = static_cast<double>(s.pages);
  state.counters["sources"] = static_cast<double>(s.sources);
}

void BM_BatchPrintDescendantTrees(benchmark::State& state) { Report(state, &Samples::batch); }
void BM_BibliographyCollect(benchmark::State& state) { Report(state, &Samples::bibliography); }
BENCHMARK(BM_BatchPrintDescendantTrees)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSamples);
BENCHMARK(BM_BibliographyCollect)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSamples);

}  // namespace

// The file merge from end to end (app/exchange/merge/file_merge.h) on generated family trees
// (bench/family_gen.h).
//   MergeIntoCopy/N: a generated N-person tree merged into a copy of itself, as the File menu's
//                    append runs it: the companion copy made, the second file brought in, every
//                    pair found, the exact pairs merged, every likely pair chosen and merged. The
//                    dialogs are answered by the benchmark (merge, choose every likely pair,
//                    continue). Counters: the individuals brought in, and those left in the
//                    file afterwards (N when every newcomer was folded into its original).
//   MergeReport/*:   in the running program on the headless display, a generated 10,000-person
//                    file merged into its copy, and the detailed report after the merge shown in
//                    a mini view as the merge dialog hosts it: Build (the view made and the
//                    report's lines and pages built), FirstPage (its first page painted) and
//                    SaveText (the tab-separated text made). Counters: lines and pages.
// The trees are made once in $TMPDIR/gvx_bench_file_merge and kept for later runs; each run
// merges into a fresh copy, made outside the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/exchange/merge/companion_copy.h"
#include "app/exchange/merge/file_merge.h"
#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/merge_report.h"
#include "app/exchange/merge/mini_view.h"
#include "app/exchange/merge/tests/support/include_everyone.h"
#include "app/program/program_start.h"
#include "app/records/ind_record.h"
#include "app/reports/table/report_table.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/trees/pedigree/pedigree_start.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/work_files.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/instance.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() { return Bench_Folder("gvx_bench_file_merge"); }

std::string TreeFile(std::uint32_t people) {
  const std::string path = Folder() + "/family_" + std::to_string(people) + ".gvx";
  if (!fs::exists(path)) {
    FamilyGenOptions options;
    options.individuals = people;
    options.seed = 81;
    MakeFamilyFile(path, options);
  }
  return path;
}

// The user's answers: merge, choose every likely pair, go on.
void AnswerDialogs() {
  FileMergeUi ui;
  ui.include = IncludeEveryone;
  ui.decide = [](MergeContext*, MatchContext*, int) { return 1; };
  ui.sources = [](MergeContext*, int) { return 1; };
  ui.likely = [](MergeContext* context, MatchContext*) {
    MatchList* likely = MergeContext_List(context, kMergeLikely);
    for (std::uint32_t i = 0; i < MatchList_Count(likely); ++i) {
      MatchEntry e;
      if (MatchList_Get(likely, i, &e) == 0) continue;
      e.flags |= kMatchUserChoseMerge;
      MatchList_Set(likely, i, &e);
    }
    return 1;
  };
  ui.unmatched = [](MergeContext*) { return 1; };
  ui.complete = [](HWND, MergeContext*, MatchContext*) {};
  FileMerge_SetUi(&ui);
}

void BM_MergeIntoCopy(benchmark::State& state) {
  const std::uint32_t people = std::uint32_t(state.range(0));
  FamilyGen_Init();
  Pedigree_Start();
  AnswerDialogs();
  const std::string original = TreeFile(people);
  const std::string second = Folder() + "/second_" + std::to_string(people) + ".gvx";
  const std::string work = Folder() + "/work_" + std::to_string(people) + ".gvx";
  fs::copy_file(original, second, fs::copy_options::overwrite_existing);
  std::uint32_t left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(original, work, fs::copy_options::overwrite_existing);
    FrameDoc doc;
    doc.file = DB_OpenPath(work.c_str(), nullptr);
    std::snprintf(doc.file_path.data(), doc.file_path.size(), "%s", work.c_str());
    state.ResumeTiming();
    const int merged =
        Merge_Files(nullptr, &doc, doc.file, second.c_str(), nullptr, nullptr, 0, 1, nullptr, 0, 0);
    state.PauseTiming();
    if (merged != 1) state.SkipWithError("the merge did not complete");
    left = Ind_InUseCount(doc.file);
    DB_Close(doc.file);
    std::error_code ignored;
    fs::remove(work, ignored);
    fs::remove(FamCopy_Path(work.c_str(), kFamCopyMerge), ignored);
    state.ResumeTiming();
  }
  FileMerge_SetUi(nullptr);
  state.counters["brought_in"] = double(people);
  state.counters["left"] = double(left);
}
BENCHMARK(BM_MergeIntoCopy)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- The report in the running program.

constexpr std::uint32_t kReportPeople = 10000;
constexpr int kReportSamples = 3;

struct ReportSamples {
  const char* failed = "the file did not open";
  std::uint32_t lines = 0, pages = 0;
  std::vector<double> build, first, text;
  HWND main = nullptr;
} report_samples;

void measure_report(HWND, MergeContext* context, MatchContext* scoring) {
  ReportSamples& s = report_samples;
  for (int i = 0; i < kReportSamples; ++i) {
    MergeReportView view;
    ReportView_Init(&view, context->fileState);
    view.context = context;
    view.options = scoring;
    view.mode = 1;
    HWND mini = CreateWindowEx(0, "GVXClassMiniView", "", WS_CHILD | WS_VISIBLE, 0, 0, 1200, 900,
                               s.main, nullptr, Instance(), nullptr);
    MiniViewAttach attach;
    s.build.push_back(Bench_Timed([&] {
      MiniView_Attach(mini, &attach, ReportView_WndProc, &view.head);
      BenchGvx_Pump();
    }));
    if (view.window == nullptr || view.table == nullptr) {
      s.failed = "the report was not shown";
      DestroyWindow(mini);
      return;
    }
    s.first.push_back(Bench_Timed([&] {
      InvalidateRect(view.window, nullptr, TRUE);
      UpdateWindow(view.window);
    }));
    std::string text;
    s.text.push_back(Bench_Timed([&] { MergeReport_ExportText(&view, &text); }));
    s.lines = view.lineCount;
    s.pages = view.table->pageCount;
    DestroyWindow(mini);
  }
  s.failed = nullptr;
}

const ReportSamples& MeasuredReport() {
  static bool done = false;
  if (done) return report_samples;
  done = true;
  FamilyGen_Init();
  Pedigree_Start();
  Program_Start();
  const ShellHooks hooks = Program_Hooks();
  BenchGvx_Settings();
  const std::string path = FamilyGen_ProgramFile("gvx_bench_file_merge", kReportPeople);
  const std::string second = Folder() + "/report_second.gvx";
  fs::copy_file(path, second, fs::copy_options::overwrite_existing);
  AnswerDialogs();
  FileMergeUi ui = FileMerge_Ui();
  ui.complete = measure_report;
  FileMerge_SetUi(&ui);
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDNO; });
  BenchGvx_MeasureOnce(path, hooks, [&](HWND main) {
    report_samples.main = main;
    report_samples.failed = "the merge did not complete";
    MiniView_Register();
    Merge_Files(main, Frame_GetDoc(main), Frame_GetFile(main), second.c_str(), nullptr, nullptr, 1,
                0, nullptr, 0, 0);
  });
  set_message_box_answerer(nullptr);
  FileMerge_SetUi(nullptr);
  return report_samples;
}

void BM_MergeReport(benchmark::State& state, std::vector<double> ReportSamples::*which) {
  const ReportSamples& s = MeasuredReport();
  if (s.failed != nullptr) {
    state.SkipWithError(s.failed);
    return;
  }
  Bench_ReportTimes(state, s.*which);
  state.counters["lines"] = double(s.lines);
  state.counters["pages"] = double(s.pages);
}
BENCHMARK_CAPTURE(BM_MergeReport, Build, &ReportSamples::build)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kReportSamples);
BENCHMARK_CAPTURE(BM_MergeReport, FirstPage, &ReportSamples::first)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kReportSamples);
BENCHMARK_CAPTURE(BM_MergeReport, SaveText, &ReportSamples::text)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kReportSamples);

}  // namespace

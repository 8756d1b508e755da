// Find and Replace in the running program: gvx starts on the headless display with a copy of the
// generated file of 100,000 individuals with master sources, citations and notes.
//   FindNothing: a run through every pass that finds nothing.
//   ReplaceAllPlace: Replace All of a country name that ends about 10,000 place texts; the
//                    counter replacements counts them, undo_steps the undo steps the run made.
//   UndoReplaceAll: Undo of that run.
// Counters rss_growth_first_kb and rss_growth_last_kb: the resident memory the first and the
// last run through every pass added (flat: one text is held at a time).
// The copied file is kept in $TMPDIR/gvx_bench_replace between runs and given back its texts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/resident.h"
#include "platform/win/message_box.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr int kSamples = 3;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::vector<double> nothing, replace_all, undo;
  double replacements = 0;
  double undo_steps = 0;
  long rss_first = 0, rss_last = 0;
};

long resident_kb() { return static_cast<long>(Bench_ResidentBytes() / 1024); }

// One run as command 655 makes it, without a window to tell: nothing is shown or posted.
bool run(FrameState* frame, FamilyFile* file, const char* find, const char* replace,
         std::int32_t action) {
  SrchRplState* state = &frame->replace;
  SrchRpl_InitState(state);
  std::strcpy(state->pattern, find);
  std::strcpy(state->replacement, replace);
  state->options = kSrchRplWholeWords | kSrchRplMatchCase;
  state->action = action;
  SrchRpl_SetReplaceAll(state);
  const bool done = SrchRpl_Run(state, nullptr, file);
  DB_SetNoUndo(file, 0);
  return done;
}

void measure(HWND main, Samples& s) {
  FrameState* frame = Frame_GetState(main);
  FamilyFile* file = Frame_GetFile(main);
  if (frame == nullptr || file == nullptr) return;
  s.failed = "a run failed";
  for (int i = 0; i < kSamples; ++i) {
    const long before = resident_kb();
    bool done = false;
    s.nothing.push_back(
        Bench_Timed([&] { done = run(frame, file, "Nowhere", "x", kSrchRplFindNext); }));
    const long grown = resident_kb() - before;
    if (i == 0) s.rss_first = grown;
    s.rss_last = grown;
    if (!done || frame->replace.found != 0) return;
  }
  for (int i = 0; i < kSamples; ++i) {
    DB_Commit(file);
    bool done = false;
    s.replace_all.push_back(
        Bench_Timed([&] { done = run(frame, file, "France", "Frankreich", kSrchRplReplaceAll); }));
    if (!done) return;
    s.replacements = frame->replace.replacements;
    // One step: the file changed since the commit and Undo's operation is the run's.
    s.undo_steps = DB_GetMode(file) == 1 && Undo_GetOp(file) == kUndoOpSearchReplace ? 1 : 0;
    s.undo.push_back(Bench_Timed([&] { Undo_Toggle(file); }));
    DB_Commit(file);
  }
  s.shown = true;
}

const Samples& Measured() {
  static const Samples samples = [] {
    Samples s;
    const std::string tree = FamilyGen_ProgramFile("gvx_bench_replace", 1000);
    const std::string dir = std::filesystem::path(tree).parent_path().string();
    const std::string path = dir + "/sources_" + std::to_string(kPeople) + ".gvx";
    std::filesystem::copy_file(FamilyGen_SourcesAndNotesFile(kPeople), path,
                               std::filesystem::copy_options::overwrite_existing);
    set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
    BenchGvx_MeasureProgram(path, [&](HWND main) { measure(main, s); });
    return s;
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
  state.counters["replacements"] = s.replacements;
  state.counters["undo_steps"] = s.undo_steps;
  state.counters["rss_growth_first_kb"] = static_cast<double>(s.rss_first);
  state.counters["rss_growth_last_kb"] = static_cast<double>(s.rss_last);
}

void BM_FindNothing(benchmark::State& state) { Report(state, &Samples::nothing); }
void BM_ReplaceAllPlace(benchmark::State& state) { Report(state, &Samples::replace_all); }
void BM_UndoReplaceAll(benchmark::State& state) { Report(state, &Samples::undo); }
BENCHMARK(BM_FindNothing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_ReplaceAllPlace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_UndoReplaceAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace

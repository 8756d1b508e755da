// The result build of the report model at the size of a large search: a generated tree of
// 100,000 individuals with ten matches each (1,000,000): one in a family-grouped volume, one in
// a volume with one match a record (ten individuals a record), eight on records of their own in
// a third; scores spread over the classes from three stars up. The report is written as the
// search leaves it.
//   BuildResults: the results task opened (grouped: keys 3 and 6) and closed again; the
//   counters shown (result lines shown) and peak_mb (the process's peak memory, getrusage).
//   Rebuild: the journal's lines rebuilt with a full journal of 1,899 tasks.
// The generated file is kept in $TMPDIR/gvx_bench_ks_model between runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/model/ks_model.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "bench/ks_report_bench.h"

namespace {

struct Bench {
  KsReportBench report;
  FamilyFile* file = nullptr;
  KsModel model;
  StyleSet set = 0;
};

Bench* TheBench() {
  static Bench* bench = [] {
    auto* b = new Bench;
    if (!KsBench_Open(&b->report, 8)) return b;
    b->file = b->report.file;
    std::uint32_t i = 0;
    for (std::uint32_t n = KsFile_NextMatch(&b->report.ks, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&b->report.ks, n)) {
      *KsFile_MatchWord(&b->report.ks, n) |= (11 + i++ % 4) << kKsWordScoreShift;
    }
    KsFile_Rewrite(&b->report.ks);
    b->set = Style_NewSet(b->file, 0);
    for (const StyleKey key : {0x6b000u, 0x6b800u}) Style_SetValue(b->file, b->set, 0, 0, key, 1, 0);
    Style_SetValue(b->file, b->set, 0, 0, 0x6a800, 387, 0);
    KsModel_Construct(&b->model);
    KsModel_Attach(&b->model, &b->report.ks, &b->report.volumes.t, b->file);
    return b;
  }();
  return bench;
}

void BM_BuildResults(benchmark::State& state) {
  Bench* b = TheBench();
  if (b->file == nullptr) {
    state.SkipWithError("the family file cannot be opened");
    return;
  }
  KsCursor none;
  KsModel_Rebuild(&b->model, 0, b->set, kKsSetReport, &none);
  KsCursor results;
  KsModel_FindResultsTodo(&b->model, &results);
  for (auto _ : state) {
    benchmark::DoNotOptimize(KsModel_Expand(&b->model, &results, b->set, kKsSetReport));
    state.PauseTiming();
    KsModel_Collapse(&b->model, &results);
    state.ResumeTiming();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["shown"] = KsModel_ShownCount(&b->model);
  state.counters["peak_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_BuildResults)->Unit(benchmark::kMillisecond);

void BM_Rebuild(benchmark::State& state) {
  Bench* b = TheBench();
  if (b->file == nullptr) {
    state.SkipWithError("the family file cannot be opened");
    return;
  }
  while (KsModel_CanAddTodo(&b->model)) {
    const std::uint32_t n = TodoList_Add(&b->model.todo, false);
    if (n == 0) break;
    TodoList_SetType(&b->model.todo, n, 3);
  }
  while (const std::uint32_t n = TodoList_Add(&b->model.todo, true)) {
    TodoList_SetType(&b->model.todo, n, kTodoTypeAutomatic);
  }
  state.counters["tasks"] = TodoList_CountOrdinary(&b->model.todo) + TodoList_CountAutomatic(&b->model.todo);
  for (auto _ : state) {
    KsCursor none;
    KsModel_Rebuild(&b->model, 0, b->set, kKsSetJournal, &none);
  }
  state.counters["lines"] = KsModel_LineCount(&b->model);
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

}  // namespace

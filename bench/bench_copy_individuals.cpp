// Copying individuals into the clipboard family file, as Edit > Copy does, on the generated tree
// of 100,000 people (bench/family_gen.h):
//   CopyMarked/10000:   10,000 individuals marked (every tenth) copied with their marriages,
//                       facts and sources into a new family file, which is then closed; the
//                       copied individuals per second as a counter.
//   MarkDescendants:    the descendants of the tree's oldest individual marked (the walk of
//                       Copy Individual and Descendants).
// The generated file is made once in $TMPDIR/gvx_bench_copy and kept; each run opens a copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/records/copy_records.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/lineage_marks.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  return Bench_Folder("gvx_bench_copy");
}

FamilyFile* TheTree() {
  static FamilyFile* file = Bench_OpenWorkCopy(Folder(), 100000, 66);
  return file;
}

void BM_CopyMarked(benchmark::State& state) {
  FamilyFile* file = TheTree();
  const auto marked = static_cast<std::uint32_t>(state.range(0));
  const std::string clip = Folder() + "/clipboard.gvx";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(clip);
    Ind_ClearAllMarks(file);
    const std::uint32_t step = (Ind_Limit(file) - 1) / marked;
    for (std::uint32_t n = 1, k = 0; k < marked && n < Ind_Limit(file); n += step, ++k) {
      Ind_SetFlag(file, n, IND_TEMP_1, 1);
    }
    std::uint32_t selected = 1;
    state.ResumeTiming();
    FamilyFile* target = DB_CreateDefault(clip.c_str());
    DB_CopyRecords(file, target, IND_TEMP_1, 0, 1, 0, 0, 0, 36, 1, &selected);
    DB_Close(target);
  }
  state.counters["individuals/s"] =
      benchmark::Counter(double(marked) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyMarked)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MarkDescendants(benchmark::State& state) {
  FamilyFile* file = TheTree();
  for (auto _ : state) KsDlg_SearchIndividual(file, nullptr, 1, 0);
  state.counters["marked"] = DB_GetSlotValue(file);
}
BENCHMARK(BM_MarkDescendants)->Unit(benchmark::kMillisecond);

}  // namespace

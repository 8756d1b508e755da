// Privatize File and Compact on the generated tree of 100,000 people (bench/family_gen.h): the
// copy each command builds before it swaps files.
//   PrivatizedCopy: every live individual copied into a new family file and everyone in it who
//                   may be living made private; the new file closed.
//   CompactedCopy:  every live individual copied into a new family file, which is closed.
// The generated file is made once in $TMPDIR/gvx_bench_privatize and kept; each run opens a copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/program/frame/privatize.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  return Bench_Folder("gvx_bench_privatize");
}

FamilyFile* TheTree() {
  static FamilyFile* file = Bench_OpenWorkCopy(Folder(), 100000, 66);
  return file;
}

void Run(benchmark::State& state, void (*build)(FamilyFile*, const std::string&),
         const char* name) {
  FamilyFile* file = TheTree();
  const std::string copy = Folder() + "/" + name;
  for (auto _ : state) {
    build(file, copy);
    state.PauseTiming();
    fs::remove(copy);
    state.ResumeTiming();
  }
  state.counters["individuals/s"] = benchmark::Counter(
      static_cast<double>(Ind_InUseCount(file)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

void BM_PrivatizedCopy(benchmark::State& state) {
  Run(state, [](FamilyFile* f, const std::string& p) { Frame_BuildPrivatizedCopy(f, p); },
      "work.TMP");
}
void BM_CompactedCopy(benchmark::State& state) {
  Run(state, [](FamilyFile* f, const std::string& p) { Frame_BuildCompactedCopy(f, p); },
      "work.FCT");
}

BENCHMARK(BM_PrivatizedCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompactedCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

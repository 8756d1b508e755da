// The family-file generator that the other benchmarks use.
//   MakeFamily/N/bulk/every: a new family file of N individuals made, with families, committed
//   and closed; the figure is individuals created per second, names, dates, places and the name
//   and birth-date indexes included. bulk 1: the indexes are built in one pass at the end (the
//   generator's default); bulk 0: they are kept up to date as each individual is made. every:
//   commits after every so many individuals as long operations do (0: one transaction).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

std::string NewPath(const std::string& name) {
  const std::string dir = Bench_Folder("gvx_bench_family_gen");
  return dir + "/" + name;
}

void BM_MakeFamily(benchmark::State& state) {
  FamilyGen_Init();
  FamilyGenOptions options;
  options.individuals = static_cast<std::uint32_t>(state.range(0));
  options.bulk_index = state.range(1) != 0;
  options.commit_every = static_cast<std::uint32_t>(state.range(2));
  const std::uint32_t n = options.individuals;
  const std::string path = NewPath("family.gvx");
  for (auto _ : state) {
    MakeFamilyFile(path, options);
    state.PauseTiming();
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
    fs::remove(path);
    state.ResumeTiming();
  }
  state.counters["individuals/s"] =
      benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MakeFamily)
    ->ArgNames({"n", "bulk", "every"})
    ->Args({10000, 1, 10000})
    ->Args({10000, 0, 10000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_MakeFamily)
    ->ArgNames({"n", "bulk", "every"})
    ->Args({100000, 1, 10000})
    ->Args({100000, 1, 0})
    ->Args({100000, 0, 10000})
    ->Args({1000000, 1, 10000})
    ->Args({1000000, 1, 0})
    ->Args({1000000, 0, 10000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

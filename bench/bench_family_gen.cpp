// The family-file generator that the other benchmarks use.
//   MakeFamily/N/bulk: a new family file of N individuals made, with families, committed and
//   closed; the figure is individuals created per second, names, dates, places and the name and
//   birth-date indexes included. bulk 1: the indexes are built in one pass at the end (the
//   generator's default); bulk 0: they are kept up to date as each individual is made.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/family_gen.h"

namespace {

namespace fs = std::filesystem;

std::string NewPath(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/gvx_bench_family_gen";
  fs::create_directories(dir);
  return dir + "/" + name;
}

void BM_MakeFamily(benchmark::State& state) {
  FamilyGen_Init();
  FamilyGenOptions options;
  options.individuals = static_cast<std::uint32_t>(state.range(0));
  options.bulk_index = state.range(1) != 0;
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
    ->ArgNames({"n", "bulk"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_MakeFamily)
    ->ArgNames({"n", "bulk"})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

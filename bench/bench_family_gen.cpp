// The family-file generator that the other benchmarks use.
//   MakeFamily/N: a new family file of N individuals made, committed and closed; the figure is
//   individuals created per second, names, dates and places included.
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
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string path = NewPath("family.gvx");
  for (auto _ : state) {
    MakeFamilyFile(path, n, 1);
    state.PauseTiming();
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
    fs::remove(path);
    state.ResumeTiming();
  }
  state.counters["individuals/s"] =
      benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MakeFamily)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MakeFamily)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

// The file checker on generated family trees (bench/family_gen.h) of 10,000 and 100,000
// individuals with their marriages and children.
//   Check/N: a whole run without repair and without output (the frame's silent check):
//   individuals per second, every pass included (header, labels, individuals, attachments and
//   marriages, objects).
//   Repair/N: the same run in repair mode, writing its journal.
// The generated files are kept in $TMPDIR/gvx_bench_checker between runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/records/ind_record.h"
#include "app/records/record_check.h"
#include "app/store/check_context.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "wrapper/error.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

std::string PathFor(std::uint32_t n) {
  const std::string dir = Bench_Folder("gvx_bench_checker");
  return dir + "/family_" + std::to_string(n) + ".gvx";
}

FamilyFile* Open(std::uint32_t n) {
  FamilyGen_Init();
  const std::string path = PathFor(n);
  if (!fs::exists(path)) MakeFamilyFile(path, n, 16);
  return DB_OpenPath(path.c_str(), nullptr);
}

void Run(benchmark::State& state, bool repair) {
  const std::uint32_t n = std::uint32_t(state.range(0));
  FamilyFile* file = Open(n);
  if (file == nullptr) {
    state.SkipWithError("the family file cannot be opened");
    return;
  }
  std::uint32_t findings = 0;
  for (auto _ : state) {
    CheckContext context;
    Check_InitState(&context, nullptr, file);
    context.to_list = 0;
    context.repair = repair ? 1 : 0;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { benchmark::DoNotOptimize(Check_Run(&context)); });
    if (code != 0) {
      ErrorClear();
      state.SkipWithError("the run raised an error");
    }
    findings = context.errors;
    Check_ReleaseState(&context);
  }
  state.counters["findings"] = findings;
  state.SetItemsProcessed(std::int64_t(state.iterations()) * Ind_InUseCount(file));
  DB_Close(file);
}

void Check(benchmark::State& state) { Run(state, false); }
void Repair(benchmark::State& state) { Run(state, true); }

BENCHMARK(Check)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Repair)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

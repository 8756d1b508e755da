// Date estimation on a generated 100,000-person family tree (bench/family_gen.h), with the
// program's own rules (resource 1800):
//   EstimateAll/N: the birth-year range of every individual without a usable birth year, and
//   the may-be-living answer at today's date for every individual; the time per individual is
//   the counter us_per_individual.
// The generated file is kept in $TMPDIR/gvx_bench_estimate between runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/familypage/estimate/date_estimate.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

std::string PathFor(std::uint32_t n) {
  const std::string dir = Bench_Folder("gvx_bench_estimate");
  return dir + "/family_" + std::to_string(n) + ".gvx";
}

void EstimateAll(benchmark::State& state) {
  const std::uint32_t n = std::uint32_t(state.range(0));
  FamilyGen_Init();
  const std::string path = PathFor(n);
  if (!fs::exists(path)) MakeFamilyFile(path, n, 58);
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  if (file == nullptr) {
    state.SkipWithError("the family file cannot be opened");
    return;
  }
  DateEstRules* rules = DateEst_LoadRules(kDateEstRulesResource);
  const PackedDate today = DateSystem();
  const std::uint32_t limit = Ind_Limit(file);
  std::uint64_t people = 0, estimated = 0, ranges = 0, living = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      for (std::uint32_t ind = 1; ind < limit; ++ind) {
        if (Ind_GetFlag(file, ind, IND_DELETED)) continue;
        ++people;
        if (DateEst_UsableYear(Ind_GetFactDate(file, ind, IND_DATE_0)) == 0) {
          ++estimated;
          if (DateEst_Individual(rules, file, ind) != 0) ++ranges;
        }
        living += DateEst_MayBeLiving(rules, file, ind, today);
      }
    });
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0) {
      ErrorClear();
      state.SkipWithError("the estimates raised an error");
      break;
    }
  }
  state.counters["people"] = double(people) / double(state.iterations());
  state.counters["estimated"] = double(estimated) / double(state.iterations());
  state.counters["with_range"] = double(ranges) / double(state.iterations());
  state.counters["living"] = double(living) / double(state.iterations());
  state.counters["us_per_individual"] = seconds * 1e6 / double(people == 0 ? 1 : people);
  DateEst_FreeRules(&rules);
  DB_Close(file);
}

BENCHMARK(EstimateAll)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

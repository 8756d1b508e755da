// GEDCOM export of a whole generated family file with the fixed options (the program's own
// destination, GEDCOM 5.5, ANSI): 10,000 and 100,000 individuals with their families, master
// sources, citations and notes (FamilyGen_AddSourcesAndNotes). One iteration writes the whole
// file. The counters give the output's size and how much the process's peak memory grew while
// writing it (0 once the first run has passed: the export holds one record's lines and a
// 64 KB block of output, never the file).
//
//   ./go bench, or: build/release/bench/bench_gedcom_export --benchmark_filter=Export
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/exchange/gedcom/ged_export.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "wrapper/error.h"
#include "bench/work_files.h"

namespace {

std::string Folder() {
  return Bench_Folder("gvx_bench_export");
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ExportWholeFile(benchmark::State& state) {
  const std::uint32_t n = std::uint32_t(state.range(0));
  const std::string source = FamilyGen_SourcesAndNotesFile(n);
  const std::string out = Folder() + "/people" + std::to_string(n) + ".ged";
  FamilyFile* file = nullptr;
  ErrorFrame frame;
  if (frame.Run([&] { file = DB_OpenPath(source.c_str(), nullptr); }) != 0 || file == nullptr) {
    state.SkipWithError("the family file could not be opened");
    return;
  }
  // One run first: what the data layer caches on first reading is not the export's memory.
  Ged_ExportToFile(nullptr, file, out.c_str(), 0, 1);
  const long peak_before = PeakKilobytes();
  for (auto _ : state) Ged_ExportToFile(nullptr, file, out.c_str(), 0, 1);
  state.counters["output_MB"] = double(std::filesystem::file_size(out)) / (1 << 20);
  state.counters["peak_growth_KB"] = double(PeakKilobytes() - peak_before);
  ErrorFrame close_frame;
  close_frame.Run([&] { DB_Close(file); });
}
BENCHMARK(BM_ExportWholeFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

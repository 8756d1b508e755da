// The production line's service layer at the sizes of a day's run: existence tests of missing
// files (one for each of thousands of submissions), appending stage-log lines, and listing a tree
// of 10,000 files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/production/zkr_files.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_utilities.h"
#include "wrapper/error.h"

namespace {

std::filesystem::path BenchFolder(const char* name) {
  const auto folder = std::filesystem::temp_directory_path() /
                      (std::string("bench_production_") + name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A missing file is not busy: the test answers without the retry pause.
void BM_ExistsMissingFile(benchmark::State& state) {
  const auto folder = BenchFolder("exists");
  const std::string path = (folder / "F00001234.GVX").string();
  for (auto _ : state) benchmark::DoNotOptimize(Zkr_Exists(path.c_str()));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ExistsMissingFile)->Unit(benchmark::kMicrosecond);

// 100,000 lines of a stage log with a file, each opened exclusively, appended and closed, and
// offered to the run log (which has no file here).
void BM_StageLogLines(benchmark::State& state) {
  Error_Initialize();
  ZkrStringLib_Load();
  const auto folder = BenchFolder("stagelog");
  const auto lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(folder / "MUNGE.LOG");
    ZkrStageLog log{};
    ZkrStageLog_Open(&log, "MUNGE");
    ZkrStageLog_SetPath(&log, (folder / "MUNGE.LOG").c_str());
    state.ResumeTiming();
    for (int i = 0; i < lines; ++i) ZkrStageLog_Write(&log, kZkrLogNote, i);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  std::filesystem::remove_all(folder);
  ZkrStringLib_Free();
}
BENCHMARK(BM_StageLogLines)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A received-files tree of 10,000 files in 20 group folders.
void BM_ListFiles(benchmark::State& state) {
  const auto folder = BenchFolder("list");
  for (int g = 0; g < 20; ++g) {
    char name[32];
    std::snprintf(name, sizeof name, "%08d", g * 500);
    const auto group = folder / name;
    std::filesystem::create_directories(group);
    for (int f = 0; f < 500; ++f) {
      std::snprintf(name, sizeof name, "F%d.GED", f);
      std::ofstream(group / name) << "x";
    }
  }
  auto* table = new ZkrFileTable;
  for (auto _ : state) benchmark::DoNotOptimize(Zkr_ListFiles(folder.c_str(), table));
  delete table;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ListFiles)->Unit(benchmark::kMillisecond);

}  // namespace

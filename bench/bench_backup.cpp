// Backup and restore of the generated tree of 100,000 people (bench/family_gen.h) on a fixed
// disk, through the store's copy driver as the File menu runs them:
//   Backup:  the family file imploded into one backup volume;
//   Restore: that volume checked and exploded into a new family file.
// Counters: the family file's and the backup's sizes, and how much the process's peak resident
// memory grew during the runs (constant memory: it should not grow with the file).
// The generated file is made once in $TMPDIR/gvx_bench_backup and kept.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/exchange/backup/backup.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  return Bench_Folder("gvx_bench_backup");
}

std::string TheTree() {
  static const std::string path = [] {
    FamilyGen_Init();
    Backup_InitModule();
    return Bench_GeneratedFile(Folder(), 100000, 66);
  }();
  return path;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool BackUp(const std::string& source, const std::string& target) {
  return Backup_Run(nullptr, source.c_str(), 100000, 11, 0, 36, source.c_str(), target.c_str());
}

void BM_Backup(benchmark::State& state) {
  const std::string source = TheTree();
  const std::string target = Folder() + "/family.fbk";
  const long before = PeakKilobytes();
  for (auto _ : state) {
    // A file already at the target would be asked about (it is no family file).
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
    if (!BackUp(source, target)) state.SkipWithError("the backup failed");
  }
  state.counters["family_MB"] = double(fs::file_size(source)) / 1e6;
  state.counters["backup_MB"] = double(fs::file_size(target)) / 1e6;
  state.counters["peak_growth_MB"] = double(PeakKilobytes() - before) / 1e3;
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Restore(benchmark::State& state) {
  const std::string source = TheTree();
  const std::string backup = Folder() + "/family.fbk";
  if (!fs::exists(backup)) BackUp(source, backup);
  const std::string restored = Folder() + "/restored.gvx";
  const long before = PeakKilobytes();
  for (auto _ : state) {
    if (!Backup_RestoreRun(nullptr, restored.c_str(), backup.c_str())) {
      state.SkipWithError("the restore failed");
    }
  }
  state.counters["peak_growth_MB"] = double(PeakKilobytes() - before) / 1e3;
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

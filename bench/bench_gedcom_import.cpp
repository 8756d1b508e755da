// The GEDCOM import of generated files (bench/ged_gen.h: names, events with dates and places,
// families, notes, master sources and citations) into a new family file, as `famtool import`
// runs it: the three passes, the records, the name and birth-date indexes and the commits.
//   ImportGedcom/people:N/details:D: N individuals, with every detail of the generator (D 1) or
//   names, sexes, births, deaths and families only (D 0: a million people with every detail
//   are more than a family file's 4,000,000 blocks hold; the import stops with error 301). Each run
//   is a fresh process forked from this one, so that the peak memory it reports (peak_MB, the
//   process's resident high-water mark, the store's page pool included) is that run's own. The time
//   is the import's alone, from the new empty family file to the import's return; people_per_s
//   follows from it.
//   RefuseTooLarge/people:1000000: the million with every detail, refused by the fit check
//   within its first records: the time to the refusal and the blocks taken until then.
// The generated files are kept in $TMPDIR/gvx_bench_gedcom_import between runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/exchange/gedcom/ged_import.h"
#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/ged_gen.h"
#include "platform/win/display.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string BenchFolder() {
  return Bench_Folder("gvx_bench_gedcom_import");
}

// Runs work in a child process and returns what it wrote; empty when the child failed.
template <typename Work>
std::string InChild(Work&& work) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    const std::string out = work();
    const ssize_t written = ::write(ends[1], out.data(), out.size());
    ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  ::close(ends[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, std::size_t(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

std::string GeneratedFile(std::uint32_t n, bool details) {
  const std::string path =
      BenchFolder() + "/people_" + std::to_string(n) + (details ? "" : "_plain") + ".ged";
  if (!fs::exists(path)) {
    // Made in a child too, so that this process stays small for the runs it forks.
    const std::string made = InChild([&] {
      GedGenOptions options;
      options.individuals = n;
      options.seed = 80;
      options.details = details;
      return GedGen_WriteFile(path + ".part", options) ? std::string("ok") : std::string();
    });
    if (made != "ok") return {};
    fs::rename(path + ".part", path);
  }
  return path;
}

// A run's child starts the layers as famtool does, with no family file at out.
void StartRun(const std::string& out) {
  display_set(make_headless_display());
  FldValue_RegisterCallbacks();
  FunctionSet_Global_String(Fact_Name);
  FamilyGen_Init();
  fs::remove(out);
}

void BM_ImportGedcom(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string ged = GeneratedFile(n, state.range(1) != 0);
  if (ged.empty()) {
    state.SkipWithError("the GEDCOM file could not be made");
    return;
  }
  const std::string out = BenchFolder() + "/import.gvx";
  double peak_mb = 0;
  for (auto _ : state) {
    const std::string result = InChild([&] {
      StartRun(out);
      std::int32_t problems = -1;
      double seconds = -1;
      ErrorFrame frame;
      const ErrorCode code = frame.Run([&] {
        FamilyFile* file = DB_CreateDefault(out.c_str());
        const auto start = Clock::now();
        Ged_Import(nullptr, nullptr, file, out.c_str(), ged.c_str(), 0, nullptr, &problems);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        DB_Close(file);
      });
      rusage usage{};
      ::getrusage(RUSAGE_SELF, &usage);
      std::ostringstream text;
      if (code == 0) text << seconds << ' ' << usage.ru_maxrss << ' ' << problems;
      return text.str();
    });
    std::istringstream in(result);
    double seconds = 0;
    long peak_kb = 0;
    std::int32_t problems = 0;
    if (!(in >> seconds >> peak_kb >> problems)) {
      state.SkipWithError("the import failed");
      return;
    }
    state.SetIterationTime(seconds);
    peak_mb = std::max(peak_mb, double(peak_kb) / 1024);
    state.counters["problems"] = problems;
    state.counters["people_per_s"] = seconds > 0 ? double(n) / seconds : 0;
  }
  fs::remove(out);
  state.counters["peak_MB"] = peak_mb;
}
BENCHMARK(BM_ImportGedcom)
    ->ArgNames({"people", "details"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A million people with every detail of the generator need about twice the blocks a family file
// holds: the import's fit check stops it with error 301 within its first records. Measured: the
// time from the new empty family file to the refusal, and the blocks the file took until then
// (the file holds 4,000,000).
void BM_RefuseTooLarge(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string ged = GeneratedFile(n, true);
  if (ged.empty()) {
    state.SkipWithError("the GEDCOM file could not be made");
    return;
  }
  const std::string out = BenchFolder() + "/refused.gvx";
  for (auto _ : state) {
    const std::string result = InChild([&] {
      StartRun(out);
      double seconds = -1;
      std::uint32_t blocks = 0;
      ErrorFrame frame([](ErrorCode*, int*, std::intptr_t) { return 0; });
      FamilyFile* file = nullptr;
      const ErrorCode code = frame.Run([&] {
        file = DB_CreateDefault(out.c_str());
        const auto start = Clock::now();
        ErrorFrame import_frame([](ErrorCode*, int*, std::intptr_t) { return 0; });
        const ErrorCode refused = import_frame.Run([&] {
          Ged_Import(nullptr, nullptr, file, out.c_str(), ged.c_str(), 0, nullptr, nullptr);
        });
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        blocks = Block_GetCount(file);
        if (refused != 0) ErrorLongJmp(refused);
      });
      std::ostringstream text;
      text << code << ' ' << seconds << ' ' << blocks;
      return text.str();
    });
    fs::remove(out);
    fs::remove(out + "-journal");
    std::istringstream in(result);
    ErrorCode code = 0;
    double seconds = 0;
    std::uint32_t blocks = 0;
    if (!(in >> code >> seconds >> blocks) || code != kErrAuxFull) {
      state.SkipWithError("the import was not refused with error 301");
      return;
    }
    state.SetIterationTime(seconds);
    state.counters["blocks_taken"] = blocks;
  }
}
BENCHMARK(BM_RefuseTooLarge)
    ->ArgNames({"people"})
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

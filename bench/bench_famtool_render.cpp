// famtool render as a user or a script runs it: a process of its own that starts the program's
// layers, opens a generated family file of 100,000 individuals read-only in the main frame,
// shows the ancestor tree of the file's root (the individual with the deepest pedigree) at 10
// generations and writes it to PDF through File > Export View.
//   AncestorTreeToPdf: the whole run, from the process's start to its end, the file in the
//                      system's cache.
// cpu_ms is the median of the processor time the process used (user and system), which a loaded
// machine does not stretch as it does the times. The counters pages and individuals are what
// famtool reported. The generated file is kept in
// $TMPDIR/gvx_bench_render between runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "tools/famtool/tests/support/run_famtool.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr int kSamples = 10;

struct Subject {
  std::string file;
  std::uint32_t root = 0;
  int depth = 0;
};

const Subject& TheSubject() {
  static Subject s;
  if (!s.file.empty()) return s;
  FamilyGen_Init();
  s.file = FamilyGen_ProgramFile("gvx_bench_render", kPeople);
  FamilyFile* file = DB_OpenPath(s.file.c_str(), nullptr);
  if (file != nullptr) {
    s.root = FamilyGen_DeepestPedigree(file, &s.depth);
    DB_Close(file);
  }
  return s;
}

// The processor time the finished children of this process used so far, in seconds.
double ChildrenCpu() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The number after "name " in famtool's report (0 when absent).
double Reported(const std::string& out, const std::string& name) {
  const std::size_t at = out.find(name + " ");
  return at == std::string::npos ? 0 : std::atof(out.c_str() + at + name.size() + 1);
}

void AncestorTreeToPdf(benchmark::State& state) {
  const Subject& s = TheSubject();
  if (s.root == 0) {
    state.SkipWithError("the generated file did not open");
    return;
  }
  const std::filesystem::path dir = std::filesystem::path(s.file).parent_path();
  const std::string out = (dir / "tree.pdf").string();
  std::vector<double> times, cpu;
  FamtoolOutcome last;
  for (int i = 0; i < kSamples; ++i) {
    std::filesystem::remove(out);
    const double cpu_before = ChildrenCpu();
    times.push_back(Bench_Timed([&] {
      last = RunFamtool({"render", s.file, out, "--view", "ancestor-tree", "--ind",
                         std::to_string(s.root), "--generations", "10"},
                        (dir / "render.out").string(), (dir / "render.err").string());
    }));
    cpu.push_back(ChildrenCpu() - cpu_before);
    if (last.status != 0) {
      state.SkipWithError(("famtool render failed: " + last.err).c_str());
      return;
    }
  }
  Bench_ReportTimes(state, times);
  std::sort(cpu.begin(), cpu.end());
  state.counters["cpu_ms"] = cpu[cpu.size() / 2] * 1000;
  state.counters["pages"] = Reported(last.out, "pages");
  state.counters["individuals"] = Reported(last.out, "individuals");
  state.counters["root_depth"] = s.depth;
  std::filesystem::remove(out);
}

BENCHMARK(AncestorTreeToPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace

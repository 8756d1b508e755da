// The hourglass chart as a book of Letter pages, on the generated program file of 100,000
// people, from the individual with the most descendants, ten generations up and ten down (the
// root of bench_hourglass.cpp).
//   BookSplit:  NewRoot and the book layout: the page splitter fitting page after page
//               (boxes measured by a renderer double of set sizes). Counters: boxes, pages.
//   NoXpg:      the page-border stage alone over the screen layout of a larger hourglass (the
//               engine benchmark's file and root, fifteen generations down) on Letter pages
//               overlapping a quarter inch; each sample lays the chart out afresh first, untimed.
//   BookToPdf:  famtool render --view 51 of that book, as a user or a script runs it: a process
//               that opens the file read-only, lays the book out in the real view and writes
//               every page to PDF. Counter: pages, as famtool reports them.
// The generated file is kept in $TMPDIR/gvx_bench_hourglass_pages between runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/charts/hourglass/tree.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/charts/hourglass/tree_source.h"
#include "app/charts/hourglass/tree_stages.h"
#include "app/names/style_access.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/hourglass_root.h"
#include "bench/hourglass_sizes.h"
#include "bench/work_files.h"
#include "platform/win/message_box.h"
#include "tools/famtool/tests/support/run_famtool.h"

namespace {

namespace fs = std::filesystem;

// Letter pages less half-inch margins, as the view lays out a book without a printer.
constexpr std::int32_t kPageWidth = 18000;
constexpr std::int32_t kPageHeight = 24000;
constexpr std::int32_t kOverlap = 600;
constexpr std::uint16_t kHourglassSet = 46;
constexpr int kSamples = 5;

struct Subject {
  std::string path;  // the file famtool renders: book layout kept in the hourglass's settings
  FamilyFile* file = nullptr;
  std::uint32_t root = 0;
};

Subject& TheSubject() {
  static Subject s = [] {
    FamilyGen_Init();
    // The size question past 10,000 boxes is answered OK, as a user who wants the chart does.
    set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
    Subject subject;
    subject.path = FamilyGen_ProgramFile("gvx_bench_hourglass_pages", 100000);
    FamilyFile* file = DB_OpenPath(subject.path.c_str(), nullptr);
    if (file == nullptr) return subject;
    subject.root = bench_hourglass::MostDescendants(file);
    const StyleSet set = Style_GetSet(file, kHourglassSet);
    Style_SetValue(file, set, 0, 0, kStyleKeyTreeType, 1, 0);
    Style_SetValue(file, set, 0, 0, kStyleKeyAncestors, 11, 0);
    Style_SetValue(file, set, 0, 0, kStyleKeyDescendants, 11, 0);
    DB_Close(file);
    // The engine reads a copy, so that famtool opens the file as nothing else holds it.
    const std::string work = (fs::path(subject.path).parent_path() / "work.gvx").string();
    fs::copy_file(subject.path, work, fs::copy_options::overwrite_existing);
    subject.file = DB_OpenPath(work.c_str(), nullptr);
    return subject;
  }();
  return s;
}

// The engine benchmark's file (bench_hourglass.cpp), whose founder has the larger family: the
// page-border stage's subject.
FamilyFile* WideFile() {
  static FamilyFile* file = [] {
    TheSubject();
    const std::string dir = Bench_Folder("gvx_bench_hourglass");
    const std::string kept = dir + "/family.gvx";
    if (!fs::exists(kept)) {
      FamilyGenOptions options;
      options.individuals = 100000;
      MakeFamilyFile(kept + ".part", options);
      fs::rename(kept + ".part", kept);
    }
    const std::string work = dir + "/pages_work.gvx";
    fs::copy_file(kept, work, fs::copy_options::overwrite_existing);
    return DB_OpenPath(work.c_str(), nullptr);
  }();
  return file;
}

struct Engine {
  bench_hourglass::SetSizes renderer{kPageWidth, kPageHeight};
  TreeSource* source;
  Tree* tree;
  Engine(FamilyFile* file, int ancestors, int descendants)
      : source(TreeSource_New(file)), tree(Tree_New(source, &renderer, 240, 240, 1200)) {
    tree->fAncestors = tree->fDescendants = 1;
    tree->SetGenerationLimits(-ancestors, descendants);
    tree->pageWidth = tree->printPage[0] = kPageWidth;
    tree->pageHeight = tree->printPage[1] = kPageHeight;
    tree->printPage[2] = tree->printPage[3] = kOverlap;
  }
  ~Engine() {
    tree->Release();
    source->Release();
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

void BM_BookSplit(benchmark::State& state) {
  Subject& s = TheSubject();
  if (s.file == nullptr) {
    state.SkipWithError("the generated file did not open");
    return;
  }
  Engine engine(s.file, 10, 10);
  // The view's book overrides.
  engine.tree->fPaged = 1;
  engine.tree->ancStyle = 2;
  engine.tree->dscStyle = 1;
  for (auto _ : state) {
    engine.tree->NewRoot(s.root);
    engine.tree->Layout();
    benchmark::DoNotOptimize(engine.tree->GetNumPages());
  }
  if (engine.tree->fCanceled) state.SkipWithError("the split failed");
  state.counters["boxes"] = double(engine.source->GetBoxCount());
  state.counters["pages"] = engine.tree->GetNumPages();
}
BENCHMARK(BM_BookSplit)->Unit(benchmark::kMillisecond);

void BM_NoXpg(benchmark::State& state) {
  FamilyFile* file = WideFile();
  if (file == nullptr) {
    state.SkipWithError("the generated file did not open");
    return;
  }
  Engine engine(file, 10, 15);
  engine.tree->NewRoot(bench_hourglass::MostDescendants(file));
  LayStage* stage = engine.tree->Stage(kStageLayNoXpg);
  for (auto _ : state) {
    state.PauseTiming();
    engine.tree->fOverlapBreaks = 1;
    engine.tree->Layout();
    engine.tree->FirstPage();
    state.ResumeTiming();
    stage->Run(engine.tree, 0);
  }
  state.counters["boxes"] = double(engine.source->GetBoxCount());
  state.counters["width_pages"] = double(engine.tree->chartWidth) / (kPageWidth - kOverlap);
}
BENCHMARK(BM_NoXpg)->Unit(benchmark::kMillisecond);

// The number after "name " in famtool's report (0 when absent).
double Reported(const std::string& out, const std::string& name) {
  const std::size_t at = out.find(name + " ");
  return at == std::string::npos ? 0 : std::atof(out.c_str() + at + name.size() + 1);
}

void BM_BookToPdf(benchmark::State& state) {
  Subject& s = TheSubject();
  if (s.root == 0) {
    state.SkipWithError("the generated file did not open");
    return;
  }
  const fs::path dir = fs::path(s.path).parent_path();
  const std::string out = (dir / "book.pdf").string();
  std::vector<double> times;
  FamtoolOutcome last;
  for (int i = 0; i < kSamples; ++i) {
    fs::remove(out);
    times.push_back(Bench_Timed([&] {
      last = RunFamtool({"render", s.path, out, "--view", "51", "--ind", std::to_string(s.root)},
                        (dir / "render.out").string(), (dir / "render.err").string());
    }));
    if (last.status != 0) {
      state.SkipWithError(("famtool render failed: " + last.err).c_str());
      return;
    }
  }
  Bench_ReportTimes(state, times);
  state.counters["pages"] = Reported(last.out, "pages");
  state.counters["root"] = s.root;
  fs::remove(out);
}
BENCHMARK(BM_BookToPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace

// The hourglass chart engine on the generated family file of 100,000 people (bench/family_gen.h),
// from the individual with the most descendants (descendants and their spouses, one reached
// twice counted twice), ten generations up and ten down, duplicates shown as the chart's
// defaults show them.
//   NewRootLayout:    NewRoot (the tree of nodes grown through the source) and the screen layout
//                     (measuring through a renderer double of set sizes, the placement stages,
//                     the relationship highlight's check of its settings). Counter: boxes.
//   MarkIndividuals:  the marks of every individual shown, over the laid-out tree.
// The generated file is made once in $TMPDIR/gvx_bench_hourglass and kept; each run reads a copy.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/charts/hourglass/tree.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/charts/hourglass/tree_source.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "bench/family_gen.h"
#include "bench/hourglass_root.h"
#include "bench/hourglass_sizes.h"
#include "bench/work_files.h"
#include "platform/win/message_box.h"

namespace {

namespace fs = std::filesystem;

struct Subject {
  FamilyFile* file = nullptr;
  std::uint32_t root = 0;
};

Subject& TheSubject() {
  static Subject s = [] {
    FamilyGen_Init();
    // The size question past 10,000 boxes is answered OK, as a user who wants the chart does.
    set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
    const std::string dir = Bench_Folder("gvx_bench_hourglass");
    const std::string kept = dir + "/family.gvx";
    if (!fs::exists(kept)) {
      FamilyGenOptions options;
      options.individuals = 100000;
      MakeFamilyFile(kept + ".part", options);
      fs::rename(kept + ".part", kept);
    }
    const std::string work = dir + "/work.gvx";
    fs::copy_file(kept, work, fs::copy_options::overwrite_existing);
    Subject subject;
    subject.file = DB_OpenPath(work.c_str(), nullptr);
    subject.root = bench_hourglass::MostDescendants(subject.file);
    return subject;
  }();
  return s;
}

struct Engine {
  bench_hourglass::SetSizes renderer;
  TreeSource* source;
  Tree* tree;
  explicit Engine(FamilyFile* file)
      : source(TreeSource_New(file)), tree(Tree_New(source, &renderer, 240, 240, 1200)) {
    tree->fAncestors = tree->fDescendants = 1;
    tree->SetGenerationLimits(-10, 10);
  }
  ~Engine() {
    tree->Release();
    source->Release();
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

void BM_NewRootLayout(benchmark::State& state) {
  Subject& s = TheSubject();
  Engine engine(s.file);
  for (auto _ : state) {
    engine.tree->NewRoot(s.root);
    engine.tree->Layout();
    benchmark::DoNotOptimize(engine.tree->chartWidth);
  }
  state.counters["boxes"] = double(engine.source->GetBoxCount());
  state.counters["generations"] = engine.tree->totalGenerations;
}
BENCHMARK(BM_NewRootLayout)->Unit(benchmark::kMillisecond);

void BM_MarkIndividuals(benchmark::State& state) {
  Subject& s = TheSubject();
  Engine engine(s.file);
  engine.tree->NewRoot(s.root);
  engine.tree->Layout();
  for (auto _ : state) engine.tree->MarkIndividuals(IND_TEMP_1);
  state.counters["boxes"] = double(engine.source->GetBoxCount());
}
BENCHMARK(BM_MarkIndividuals)->Unit(benchmark::kMillisecond);

}  // namespace

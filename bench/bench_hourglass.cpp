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
#include "bench/work_files.h"
#include "platform/win/message_box.h"

namespace {

namespace fs = std::filesystem;

// Boxes of a few widths, as names differ in length; nothing is drawn.
class SetSizes final : public iRenderer {
 public:
  void Release() override {}
  void GetPageSize(std::int32_t* w, std::int32_t* h) override { *w = *h = 10; }
  void SetTarget(DrawCtx*, std::int32_t, std::int32_t, const RECT*) override {}
  void MeasureBox(int cont, std::int32_t who, std::uint32_t, std::uint32_t, std::int32_t* w,
                  std::int32_t* h, int, int) override {
    *w = cont ? 1800 : 2400 + (who % 4) * 300;
    *h = 1200;
  }
  void MeasureContinuation(int c, std::int32_t p, std::uint32_t d, std::uint32_t m, std::int32_t* w,
                           std::int32_t* h) override {
    MeasureBox(c, p, d, m, w, h, 0, 0);
  }
  void* HitTestBox(int* item, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, RECT*,
                   int, int) override {
    *item = 0;
    return nullptr;
  }
  void DrawBox(int, int, std::int32_t, std::uint32_t, std::uint32_t, int, int, int, int, int, int,
               std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void DrawPlainBox(int, int, std::int32_t, std::uint32_t, std::uint32_t, int, int, int, int,
                    std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void MeasureRowLabel(int, std::int32_t* w, std::int32_t* h) override {
    *w = 1800;
    *h = 300;
  }
  void DrawRowLabel(int, std::int32_t, std::int32_t, std::int32_t) override {}
  void AfterDraw() override {}
  void AfterHitTest() override {}
  void Hook(int) override {}
  void MoveTo(std::int32_t, std::int32_t) override {}
  void LineTo(std::int32_t, std::int32_t, int) override {}
  void DrawHLine(std::int32_t, std::int32_t, std::int32_t, int) override {}
  void DrawVLine(std::int32_t, std::int32_t, std::int32_t, int) override {}
  void BeginIndex() override {}
  int AddIndexEntry(int, std::uint32_t, int) override { return 1; }
  int EndIndex() override { return 1; }
  void BeginProgress() override {}
  void BeginProgressVertical() override {}
  void SetProgressRange(int, int) override {}
  int Progress(int, int) override { return 1; }
  void EndProgress() override {}
  void WarnTooLarge(int) override {}
  void SetViewBusy() override {}
};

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
  SetSizes renderer;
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

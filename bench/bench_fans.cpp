// The fan charts' layouts and shapes on generated family files (bench/family_gen.h), the file
// made once in $TMPDIR/gvx_bench_fans and kept; each run reads a copy.
//   AncestorFan:    an ancestor fan of 8 full generations (255 boxes, a pedigree added to the
//                   copy) in a half circle, "Condensed": the layout's run, the shape's build
//                   (ring widths, centre radius, packing and both compactions), boxes measured by
//                   a double of set sizes.
//   DescendantFan:  the descendant fan of the individual with the most descendants in the
//                   100,000-person file, 10 generations, full circle, "Generous" (which also grows
//                   the item gap). Counter: boxes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/charts/fans/fan_charts.h"
#include "app/charts/fans/fan_shape.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "platform/win/message_box.h"

namespace {

class SetSizes : public FanBoxMeasure {
 public:
  FanBoxSize Measure(const FanLayout& layout, int node, int) override {
    // Names differ in length: boxes of a few depths.
    return {1800 + int(layout.Record(node) % 4) * 300, 1200};
  }
};

FamilyFile* TheFile() {
  static FamilyFile* file = [] {
    FamilyGen_Init();
    // A fan past 10,000 boxes asks first: the user who wants it answers OK.
    set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
    return Bench_OpenWorkCopy(Bench_Folder("gvx_bench_fans"), 100000, 65);
  }();
  return file;
}

// A full pedigree of the given depth above a new individual.
std::uint32_t FullPedigree(FamilyFile* file, int generations) {
  const std::uint32_t root = Fam_NewIndividual(file, kSexMale);
  std::vector<std::uint32_t> row = {root};
  for (int g = 1; g < generations; ++g) {
    std::vector<std::uint32_t> next;
    for (std::uint32_t child : row) {
      const std::uint32_t f = Fam_NewIndividual(file, kSexMale);
      const std::uint32_t m = Fam_NewIndividual(file, kSexFemale);
      const std::uint32_t family = Fam_NewMarriage(file);
      Fam_AttachSpouse(file, f, family, 1, 1);
      Fam_AttachSpouse(file, m, family, 0, 1);
      Ind_AddToParents(file, child, family, kParentLinkNatural, 0, 0);
      next.push_back(f);
      next.push_back(m);
    }
    row = next;
  }
  return root;
}

// Descendants counted along every marriage, an individual reached twice counted twice.
std::uint64_t Descendants(FamilyFile* file, std::uint32_t ind, std::vector<std::uint64_t>& memo,
                          int depth) {
  if (memo[ind] != 0 || depth > 200) return memo[ind];
  std::uint64_t count = 1;
  for (std::uint32_t m = 1; m <= Ind_GetMarriageCount(file, ind); ++m) {
    const std::uint32_t mrg = Ind_GetMarriage(file, ind, m);
    for (std::uint32_t c = 1; c <= Mrg_GetChildCount(file, mrg); ++c) {
      const std::uint32_t child = Mrg_GetChild(file, mrg, c);
      if (child != 0 && child < memo.size()) count += Descendants(file, child, memo, depth + 1);
    }
  }
  return memo[ind] = count;
}

std::uint32_t MostDescendants(FamilyFile* file) {
  std::vector<std::uint64_t> memo(Ind_Limit(file), 0);
  std::uint32_t most = 1;
  for (std::uint32_t id = 1; id < memo.size(); ++id) {
    if (Descendants(file, id, memo, 0) > memo[most]) most = id;
  }
  return most;
}

StyleSet Settings(FamilyFile* file, std::uint32_t root, std::uint32_t density) {
  const StyleSet set = Style_NewSet(file, 0);
  for (auto [key, value] : {std::pair{kStyleKeyGenerations, 10u},
                            {kStyleKeyFanDensityAncestors, density},
                            {kStyleKeyDirectLine, 1u},
                            {kStyleKeyIndA, root},
                            {kStyleKeyIndB, root}}) {
    Style_SetValue(file, set, 0, 0, key, value, 0);
  }
  return set;
}

template <typename Chart, typename Shape>
int LayOut(FamilyFile* file, std::uint32_t root, StyleSet set, double sweep, std::uint32_t flags) {
  std::unique_ptr<FanChartBase> chart(new Chart(file));
  FanChart_Build(chart.get(), nullptr, root, set);
  FanLayout* layout = FanChart_Layout(chart.get());
  Shape shape(0, sweep, layout->Generations(), kFanRingGap, kFanItemGap);
  SetSizes boxes;
  shape.Build(file, set, layout, &boxes, flags);
  benchmark::DoNotOptimize(shape.GetBounds());
  return layout->NodeCount();
}

void BM_AncestorFan(benchmark::State& state) {
  FamilyFile* file = TheFile();
  static const std::uint32_t root = FullPedigree(file, 8);
  const StyleSet set = Settings(file, root, kFanCondensed);
  Style_SetValue(file, set, 0, 0, kStyleKeyGenerations, 8, 0);
  int boxes = 0;
  for (auto _ : state) {
    boxes = LayOut<AncFanChart, AncFanShape>(file, root, set, Fan_Pi, 0);
  }
  state.counters["boxes"] = boxes;
}
BENCHMARK(BM_AncestorFan)->Unit(benchmark::kMillisecond);

void BM_DescendantFan(benchmark::State& state) {
  FamilyFile* file = TheFile();
  static const std::uint32_t root = MostDescendants(file);
  const StyleSet set = Settings(file, root, kFanGenerous);
  int boxes = 0;
  for (auto _ : state) {
    boxes = LayOut<DescFanChart, DescFanShape>(file, root, set, 2 * Fan_Pi, kFanBuildDescendant);
  }
  state.counters["boxes"] = boxes;
}
BENCHMARK(BM_DescendantFan)->Unit(benchmark::kMillisecond);

}  // namespace

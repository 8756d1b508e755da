// The all-in-one chart on generated family files (bench/family_gen.h), made once in
// $TMPDIR/gvx_bench_allinone and kept; each run reads a copy.
//   Chart/10000:  the chart of the middle individual of the 10,000-person file as the view's
//                 defaults build it (all generations, step families, the unrelated trees too),
//                 laid out with both compactions, boxes measured by a double of fixed sizes.
//                 Counters: boxes, nodes (boxes and lines), rows.
//   Build/10000:  the same chart built only, without the layout, to tell the two apart
//                 (counters: nodes, rows).
//   Count/1000000: the file statistics' counting build of the 1,000,000-person file (the most
//                 generations of any tree), with the heap it holds at its largest per individual
//                 (bytes/person, from the allocator's own count of bytes in use).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/charts/allinone/allinone_chart.h"
#include "app/charts/allinone/allinone_layout.h"
#include "app/names/style_access.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "platform/win/message_box.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/gvx_bench_allinone";
  fs::create_directories(dir);
  return dir;
}

FamilyFile* TheFile(std::uint32_t people) {
  static std::map<std::uint32_t, FamilyFile*> files;
  FamilyFile*& file = files[people];
  if (file != nullptr) return file;
  FamilyGen_Init();
  // The size question of a chart past 10,000 boxes is answered OK, as a user who wants it does.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  const std::string path = Folder() + "/family_" + std::to_string(people) + ".gvx";
  if (!fs::exists(path)) MakeFamilyFile(path, people, 65);
  const std::string work = Folder() + "/work_" + std::to_string(people) + ".gvx";
  fs::copy_file(path, work, fs::copy_options::overwrite_existing);
  file = DB_OpenPath(work.c_str(), nullptr);
  return file;
}

class Boxes : public AllInOneBoxes {
 public:
  SIZE Measure(const ChartElem& node, std::uint32_t) override {
    return SIZE{node.individual % 3 == 0 ? 2400 : 1800, 720};
  }
  void Draw(DrawCtx*, const ChartElem&, std::uint32_t, const AioBoxLook&) override {}
};

void BM_Chart(benchmark::State& state) {
  FamilyFile* file = TheFile(std::uint32_t(state.range(0)));
  const StyleSet set = Style_NewSet(file, 0);
  for (auto [key, value] : {std::pair{kAioKeyAllGenerations, 1u},
                            {kAioKeyUnrelated, 1u},
                            {kAioKeyStepFamilies, 1u},
                            {kAioKeySolitary, 0u},
                            {kAioKeySiblingOrder, 0u}}) {
    Style_SetValue(file, set, 0, 0, key, value, 0);
  }
  const std::uint32_t root = std::uint32_t(state.range(0) / 2);
  Boxes boxes;
  AioSettings settings;
  settings.optimizations = 0;
  settings.secondPass = true;
  std::uint32_t made = 0;
  std::uint32_t rows = 0;
  std::uint32_t nodes = 0;
  for (auto _ : state) {
    auto* chart = new AllInOneChart(file);
    AllInOneChart_Build(chart, nullptr, root, set);
    AllInOneLayout layout(chart, &boxes, settings);
    layout.Layout();
    made = chart->TotalBoxes();
    rows = layout.RowTotal();
    nodes = chart->TotalNodes();
    state.PauseTiming();
    AllInOneChart_Delete(&chart);
    state.ResumeTiming();
  }
  state.counters["boxes"] = made;
  state.counters["rows"] = rows;
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_Chart)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Build(benchmark::State& state) {
  FamilyFile* file = TheFile(std::uint32_t(state.range(0)));
  const StyleSet set = Style_NewSet(file, 0);
  for (auto [key, value] :
       {std::pair{kAioKeyAllGenerations, 1u}, {kAioKeyUnrelated, 1u}, {kAioKeyStepFamilies, 1u}}) {
    Style_SetValue(file, set, 0, 0, key, value, 0);
  }
  std::uint32_t rows = 0;
  std::uint32_t nodes = 0;
  for (auto _ : state) {
    auto* chart = new AllInOneChart(file);
    AllInOneChart_Build(chart, nullptr, std::uint32_t(state.range(0) / 2), set);
    rows = 0;
    for (std::uint32_t n = 1; n < chart->TreeCount(); ++n) rows += chart->Tree(n)->rowCount;
    nodes = chart->TotalNodes();
    state.PauseTiming();
    AllInOneChart_Delete(&chart);
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_Build)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Count(benchmark::State& state) {
  FamilyFile* file = TheFile(std::uint32_t(state.range(0)));
  const std::uint32_t people = Ind_InUseCount(file);
  std::uint32_t root = 1;
  while (!Ind_IsLive(file, root)) ++root;
  double per_person = 0;
  std::int32_t most = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    auto* chart = new AllInOneChart(file);
    AllInOneChart_Build(chart, nullptr, root, 0);
    most = 0;
    for (std::uint32_t n = 1; n < chart->TreeCount(); ++n) {
      most = std::max(most, ChartTree_GenerationCount(chart->Tree(n)));
    }
    per_person = double(mallinfo2().uordblks - before) / people;
    AllInOneChart_Delete(&chart);
  }
  state.counters["generations"] = most;
  state.counters["bytes/person"] = per_person;
}
BENCHMARK(BM_Count)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

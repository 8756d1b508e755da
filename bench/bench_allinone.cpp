// The all-in-one chart on generated family files (bench/family_gen.h), made once in
// $TMPDIR/gvx_bench_allinone and kept; each run reads a copy.
//   Chart/10000:  the chart of the middle individual of the 10,000-person file as the view's
//                 defaults build it (all generations, step families, the unrelated trees too),
//                 laid out with both compactions, boxes measured by a double of fixed sizes.
//                 Counters: boxes, nodes (boxes and lines), rows; the label gives the
//                 chart's digest (below).
//   ChartDigest:  the digests of the same chart of several other roots, laid out once each, so
//                 that a change to the layout's speed can be seen to leave the charts as they
//                 were.
//   Build/10000:  the same chart built only, without the layout, to tell the two apart
//                 (counters: nodes, rows).
//   Count/1000000: the file statistics' counting build of the 1,000,000-person file (the most
//                 generations of any tree), with the heap it holds at its largest per individual
//                 (bytes/person, from the allocator's own count of bytes in use, mapped blocks
//                 included).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>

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

// A digest of everything the drawing reads: each visible tree's rows (top, height, gap) and their
// nodes in order (kind, individual, position, size, highlight), each with the nodes its links
// join, by their place in that order, so a line that joins other nodes, bends elsewhere or runs
// through other rows changes it.
std::uint32_t ChartDigest(AllInOneChart* chart) {
  std::uint32_t h = 2166136261u;
  auto mix = [&h](std::int64_t v) { h = (h ^ std::uint32_t(v)) * 16777619u; };
  std::unordered_map<const ChartElem*, std::uint32_t> order;
  order.reserve(chart->TotalNodes());
  for (std::uint32_t t = 1; t < chart->TreeCount(); ++t) {
    ChartTree* tree = chart->Tree(t);
    if (!tree->visible) continue;
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        order.emplace(n, std::uint32_t(order.size()));
      }
    }
  }
  for (std::uint32_t t = 1; t < chart->TreeCount(); ++t) {
    ChartTree* tree = chart->Tree(t);
    if (!tree->visible) continue;
    mix(t);
    for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
      mix(row->y);
      mix(row->height);
      mix(row->gap);
      mix(row->count);
      for (ChartElem* n = row->first; n != nullptr; n = n->next) {
        for (std::int64_t v : {std::int64_t(n->kind), std::int64_t(n->individual),
                               std::int64_t(n->x), std::int64_t(n->y), std::int64_t(n->width),
                               std::int64_t(n->height), std::int64_t(n->highlight)}) {
          mix(v);
        }
        for (int d = 0; d < kLinkDirections; ++d) {
          mix(n->Count(d));
          for (std::uint32_t k = 0; k < n->Count(d); ++k) {
            auto found = order.find(n->LinkAt(k, d));
            mix(found != order.end() ? std::int64_t(found->second) : -1);
          }
        }
      }
    }
  }
  return h;
}

// The chart of the root as the view's defaults build it, laid out with both compactions.
StyleSet ChartSet(FamilyFile* file) {
  const StyleSet set = Style_NewSet(file, 0);
  for (auto [key, value] : {std::pair{kAioKeyAllGenerations, 1u},
                            {kAioKeyUnrelated, 1u},
                            {kAioKeyStepFamilies, 1u},
                            {kAioKeySolitary, 0u},
                            {kAioKeySiblingOrder, 0u}}) {
    Style_SetValue(file, set, 0, 0, key, value, 0);
  }
  return set;
}

AioSettings ChartSettings() {
  AioSettings settings;
  settings.optimizations = 0;
  settings.secondPass = true;
  return settings;
}

void BM_Chart(benchmark::State& state) {
  FamilyFile* file = TheFile(std::uint32_t(state.range(0)));
  const StyleSet set = ChartSet(file);
  const std::uint32_t root = std::uint32_t(state.range(0) / 2);
  Boxes boxes;
  const AioSettings settings = ChartSettings();
  std::uint32_t digest = 0;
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
    digest = ChartDigest(chart);
    AllInOneChart_Delete(&chart);
    state.ResumeTiming();
  }
  state.counters["boxes"] = made;
  state.counters["rows"] = rows;
  state.counters["nodes"] = nodes;
  char label[32];
  std::snprintf(label, sizeof label, "digest %08x", digest);
  state.SetLabel(label);
}
BENCHMARK(BM_Chart)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChartDigest(benchmark::State& state) {
  FamilyFile* file = TheFile(std::uint32_t(state.range(0)));
  const StyleSet set = ChartSet(file);
  Boxes boxes;
  std::string label;
  for (auto _ : state) {
    label.clear();
    for (std::uint32_t root : {1u, 2500u, 7500u, 9999u}) {
      for (bool second : {false, true}) {
        AioSettings settings = ChartSettings();
        settings.secondPass = second;
        auto* chart = new AllInOneChart(file);
        AllInOneChart_Build(chart, nullptr, root, set);
        AllInOneLayout layout(chart, &boxes, settings);
        layout.Layout();
        char part[16];
        std::snprintf(part, sizeof part, "%s%08x", label.empty() ? "" : " ", ChartDigest(chart));
        label += part;
        AllInOneChart_Delete(&chart);
      }
    }
  }
  state.SetLabel(label);
}
BENCHMARK(BM_ChartDigest)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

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

// The allocator's bytes in use, the large blocks it maps on their own and the chart's node slabs
// mapped from the system too.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + ChartNodes_MappedBytes();
}

void BM_Count(benchmark::State& state) {
  FamilyFile* file = TheFile(std::uint32_t(state.range(0)));
  const std::uint32_t people = Ind_InUseCount(file);
  std::uint32_t root = 1;
  while (!Ind_IsLive(file, root)) ++root;
  double per_person = 0;
  std::int32_t most = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    auto* chart = new AllInOneChart(file);
    AllInOneChart_Build(chart, nullptr, root, 0);
    most = 0;
    for (std::uint32_t n = 1; n < chart->TreeCount(); ++n) {
      most = std::max(most, ChartTree_GenerationCount(chart->Tree(n)));
    }
    per_person = double(HeapInUse() - before) / people;
    AllInOneChart_Delete(&chart);
  }
  state.counters["generations"] = most;
  state.counters["bytes/person"] = per_person;
}
BENCHMARK(BM_Count)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

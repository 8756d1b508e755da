// The master-source list on a family file of 100,000 master sources with distinct titles:
//   BuildList: the list made afresh from the records (what the first open of a file that never
//     had one does): a pass over AUX.DB, every title read, sorted, the nodes laid down.
//   FindByTitle: a title looked up (one accessor, a descent and a search in the leaf that reads
//     a record's title per comparison).
//   AtPosition: the source at a random position (one accessor, a descent by subtree counts).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "app/names/master_source.h"
#include "app/sources/sources_start.h"
#include "app/sources/src_tree.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSources = 100000;

std::u16string TitleOf(int n) {
  // Scattered, so that the list's order is not the order of creation.
  const unsigned scrambled = (unsigned(n) * 2654435761u) % 1000003u;
  char text[48];
  std::snprintf(text, sizeof text, "Register of parish %07u, volume %d", scrambled, n % 17);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

FamilyFile* SourcesFile() {
  static FamilyFile* file = [] {
    FamilyGen_Init();
    Sources_Start();
    const std::string dir = Bench_Folder("gvx_bench_sources");
    const std::string path = dir + "/sources.gvx";
    fs::remove(path);
    FamilyFile* f = DB_CreateDefault(path.c_str());
    for (int i = 0; i < kSources; ++i) {
      const std::u16string title = TitleOf(i);
      const char16_t* texts[kMasterSourceTexts] = {title.c_str(), u"Clerk of the parish"};
      MasterSource_CreateWithFields(f, 0, texts, 0);
    }
    DB_Commit(f);
    return f;
  }();
  return file;
}

void BM_BuildList(benchmark::State& state) {
  FamilyFile* file = SourcesFile();
  for (auto _ : state) {
    SrcTree_Build(file);
    benchmark::DoNotOptimize(MasterSource_Count(file));
  }
  state.counters["sources"] = double(MasterSource_Count(file));
}
BENCHMARK(BM_BuildList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindByTitle(benchmark::State& state) {
  FamilyFile* file = SourcesFile();
  std::mt19937 rng(5);
  for (auto _ : state) {
    const std::u16string title = TitleOf(int(rng() % kSources));
    benchmark::DoNotOptimize(MasterSource_FindByTitle(file, title.c_str()));
  }
}
BENCHMARK(BM_FindByTitle)->Unit(benchmark::kMicrosecond);

void BM_AtPosition(benchmark::State& state) {
  FamilyFile* file = SourcesFile();
  std::mt19937 rng(9);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MasterSource_At(file, std::uint32_t(rng() % kSources)));
  }
}
BENCHMARK(BM_AtPosition)->Unit(benchmark::kMicrosecond);

}  // namespace

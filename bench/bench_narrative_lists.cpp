// The generation lists of the narrative reports on the generated 1,000,000-person file (seed 65,
// made once in $TMPDIR/gvx_bench_narrative_lists and kept; each run opens a copy).
//   DescendantList: the descendant list of the file's largest line (the individual with the
//                   most descendants counted along every line), all generations, built as a
//                   Register report builds it. Counters: entries, generations, bytes/entry (heap in use
//                   while the list lives, from the allocator's own count).
//   DescendantListDeep: the same over a 1,000,000-person file whose births span from 1200 (the
//                   usual span from 1700 gives short lines).
//   AncestorList:   the ancestor list of 30 generations of the root of the file's deepest
//                   pedigree, as the Ahnentafel report builds it. Same counters.
//
//   taskset -c 7 build/release/bench/bench_narrative_lists
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/reports/narrative/generation_list.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

constexpr std::uint32_t kPeople = 1000000;
constexpr std::uint64_t kSeed = 65;

FamilyFile* TheFile() {
  static FamilyFile* file = [] {
    FamilyGen_Init();
    return Bench_OpenWorkCopy(Bench_Folder("gvx_bench_narrative_lists"), kPeople, kSeed);
  }();
  return file;
}

FamilyFile* TheDeepFile() {
  static FamilyFile* file = [] {
    FamilyGen_Init();
    const std::string dir = Bench_Folder("gvx_bench_narrative_lists");
    const std::string kept = dir + "/deep_1000000.gvx";
    if (!std::filesystem::exists(kept)) {
      FamilyGenOptions options;
      options.individuals = kPeople;
      options.seed = kSeed;
      options.first_year = 1200;
      MakeFamilyFile(kept + ".part", options);
      std::filesystem::rename(kept + ".part", kept);
    }
    const std::string work = dir + "/deep_work.gvx";
    std::filesystem::copy_file(kept, work, std::filesystem::copy_options::overwrite_existing);
    return DB_OpenPath(work.c_str(), nullptr);
  }();
  return file;
}

// The people below an individual through the children who belong under each marriage, counted
// with overlap (a memo per individual): enough to find the largest line without building every
// list.
std::uint64_t Below(FamilyFile* file, std::uint32_t ind, std::vector<std::uint64_t>& memo) {
  if (memo[ind] != 0) return memo[ind] - 1;
  memo[ind] = 1;  // a loop in the links counts nothing more
  std::uint64_t below = 0;
  const std::uint32_t marriages = Ind_GetMarriageCount(file, ind);
  for (std::uint32_t m = 1; m <= marriages; ++m) {
    const std::uint32_t mrg = Ind_GetMarriage(file, ind, m);
    const std::uint32_t children = Mrg_GetChildCount(file, mrg);
    for (std::uint32_t c = 1; c <= children; ++c) {
      const std::uint32_t child = Mrg_GetChild(file, mrg, c);
      if (child != 0 && child < memo.size()) below += 1 + Below(file, child, memo);
    }
  }
  memo[ind] = below + 1;
  return below;
}

std::uint32_t LargestLine(FamilyFile* file) {
  static std::map<FamilyFile*, std::uint32_t> roots;
  auto [it, added] = roots.try_emplace(file, 0);
  if (!added) return it->second;
  it->second = [file] {
    std::vector<std::uint64_t> memo(Ind_Limit(file), 0);
    std::uint32_t best = 1;
    std::uint64_t most = 0;
    for (std::uint32_t id = 1; id < memo.size(); ++id) {
      const std::uint64_t below = Below(file, id, memo);
      if (below > most) {
        most = below;
        best = id;
      }
    }
    return best;
  }();
  return it->second;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

template <typename List>
void Measure(benchmark::State& state, FamilyFile* file, std::uint32_t root,
             std::uint16_t generations) {
  std::uint32_t entries = 0;
  std::uint32_t filled = 0;
  double bytes = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    auto list = std::make_unique<List>(file, root, generations);
    bytes = double(HeapInUse() - before);
    entries = list->Count();
    filled = 0;
    for (std::uint32_t g = 1; g <= generations; ++g) {
      const GenerationRange r = list->RangeOf(g);
      if (r.end > r.first) filled = g;
    }
    benchmark::DoNotOptimize(list->RecordAt(entries - 1));
  }
  state.counters["entries"] = entries;
  state.counters["generations"] = filled;
  state.counters["bytes/entry"] = entries != 0 ? bytes / entries : 0;
}

void BM_DescendantList(benchmark::State& state) {
  Measure<DescGenerationList>(state, TheFile(), LargestLine(TheFile()), 1000);
}
BENCHMARK(BM_DescendantList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DescendantListDeep(benchmark::State& state) {
  Measure<DescGenerationList>(state, TheDeepFile(), LargestLine(TheDeepFile()), 1000);
}
BENCHMARK(BM_DescendantListDeep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AncestorList(benchmark::State& state) {
  Measure<AncGenerationList>(state, TheFile(), FamilyGen_DeepestPedigree(TheFile()), 30);
}
BENCHMARK(BM_AncestorList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

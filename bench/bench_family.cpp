// Walking the family graph of a generated 100,000-person family tree (about 39,000 marriages).
//   Children:         every child of every marriage, by position; children/s.
//   Spouses:          every marriage of every individual with its other partner; spouses/s.
//   Parents:          father and mother of every individual's first parent family; parents/s.
//   NaturalParents:   the natural father and mother of every individual over all its parent
//                     families; individuals/s.
//   Siblings:         the sibling before and after every individual in its first parent
//                     family; lookups/s.
//   InsertRemoveChild: a child put at the front of a family and taken out again, both ends of
//                     the link written each time; edits/s (two per round).
// The file is made once per run in the temporary folder and opened with the largest page pool.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPeople = 100000;

struct Tree {
  FamilyFile* file = nullptr;
  std::vector<std::uint32_t> people;
  std::vector<std::uint32_t> marriages;
};

Tree& TheTree() {
  static Tree tree = [] {
    const std::string dir = Bench_Folder("gvx_bench_family");
    const std::string path = dir + "/tree.gvx";
    Tree t;
    for (const GeneratedPerson& p : MakeFamilyFile(path, kPeople, 1)) t.people.push_back(p.id);
    t.file = DB_OpenPath(path.c_str(), nullptr);
    const std::uint32_t blocks = Block_GetCount(t.file);
    for (std::uint32_t n = 1; n < blocks; ++n) {
      if (Rec_IsMarriage(t.file, n)) t.marriages.push_back(n);
    }
    return t;
  }();
  return tree;
}

void Rate(benchmark::State& state, std::uint64_t items, const char* what) {
  state.counters[what] = benchmark::Counter(double(items), benchmark::Counter::kIsRate);
}

void BM_Children(benchmark::State& state) {
  Tree& t = TheTree();
  std::uint64_t visited = 0;
  for (auto _ : state) {
    for (std::uint32_t mrg : t.marriages) {
      const std::uint32_t n = Mrg_GetChildCount(t.file, mrg);
      for (std::uint32_t i = 1; i <= n; ++i) benchmark::DoNotOptimize(Mrg_GetChild(t.file, mrg, i));
      visited += n;
    }
  }
  Rate(state, visited, "children/s");
  state.counters["marriages"] = double(t.marriages.size());
}
BENCHMARK(BM_Children)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Spouses(benchmark::State& state) {
  Tree& t = TheTree();
  std::uint64_t visited = 0;
  for (auto _ : state) {
    for (std::uint32_t ind : t.people) {
      const std::uint32_t n = Ind_GetMarriageCount(t.file, ind);
      for (std::uint32_t i = 1; i <= n; ++i) {
        benchmark::DoNotOptimize(Mrg_GetSpouseOf(t.file, ind, Ind_GetMarriage(t.file, ind, i)));
      }
      visited += n;
    }
  }
  Rate(state, visited, "spouses/s");
}
BENCHMARK(BM_Spouses)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Parents(benchmark::State& state) {
  Tree& t = TheTree();
  std::uint64_t visited = 0;
  for (auto _ : state) {
    for (std::uint32_t ind : t.people) {
      benchmark::DoNotOptimize(Ind_GetFather(t.file, ind, 0));
      benchmark::DoNotOptimize(Ind_GetMother(t.file, ind, 0));
    }
    visited += 2 * t.people.size();
  }
  Rate(state, visited, "parents/s");
}
BENCHMARK(BM_Parents)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NaturalParents(benchmark::State& state) {
  Tree& t = TheTree();
  std::uint64_t visited = 0;
  for (auto _ : state) {
    for (std::uint32_t ind : t.people) {
      benchmark::DoNotOptimize(Ind_FindNaturalFathers(t.file, ind));
      benchmark::DoNotOptimize(Ind_FindNaturalMothers(t.file, ind));
    }
    visited += t.people.size();
  }
  Rate(state, visited, "individuals/s");
}
BENCHMARK(BM_NaturalParents)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Siblings(benchmark::State& state) {
  Tree& t = TheTree();
  std::uint64_t visited = 0;
  for (auto _ : state) {
    for (std::uint32_t ind : t.people) {
      if (Ind_GetParentsCount(t.file, ind) == 0) continue;
      benchmark::DoNotOptimize(Ind_GetSibling(t.file, ind, 1, 0));
      benchmark::DoNotOptimize(Ind_GetSibling(t.file, ind, 1, 1));
      visited += 2;
    }
  }
  Rate(state, visited, "lookups/s");
}
BENCHMARK(BM_Siblings)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertRemoveChild(benchmark::State& state) {
  Tree& t = TheTree();
  std::uint64_t edits = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    // A family with children and someone who is in no family, taken in turn.
    const std::uint32_t mrg = t.marriages[k % t.marriages.size()];
    const std::uint32_t child = t.people[(k * 7919) % t.people.size()];
    ++k;
    if (Mrg_FindChild(t.file, mrg, child) != 0 || Mrg_GetHusband(t.file, mrg) == child ||
        Mrg_GetWife(t.file, mrg) == child) {
      continue;
    }
    Mrg_InsertChild(t.file, mrg, kParentLinkNatural, child, 1, 0);
    Mrg_RemoveChild(t.file, mrg, child);
    edits += 2;
  }
  Txn_RollBack(t.file);
  Rate(state, edits, "edits/s");
}
BENCHMARK(BM_InsertRemoveChild)->UseRealTime();

}  // namespace

// The pedigree walk and relative marking on generated family trees of 100,000 and 1,000,000
// people (bench/family_gen.h) and on a synthetic pedigree that meets itself in every generation.
//   Mark/N:             PedWalk_Mark without limits from the individual in the middle of the
//                       N-person tree (by id, so born mid-way through its years); records made
//                       and records/s as counters. The hash is freed between runs, untimed.
//   IsAncestor/N:       PedWalk_IsAncestor from the same individual to one who is not among its
//                       ancestors, so that every ancestor is looked at.
//   HaveCommonAncestor/N: the same individual and the one 1000 ids further on.
//   MarkImplex/40:      PedWalk_Mark from the youngest of a pedigree of 40 generations with two
//                       couples in each, each child's parents being one of the two couples
//                       above (about 2^40 paths up; every ancestor reached along very many).
// The generated files are made once in $TMPDIR/gvx_bench_pedigree and kept for later runs; each
// run opens a copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/trees/pedigree/pedigree_start.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/trees/pedigree/relatives.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  return Bench_Folder("gvx_bench_pedigree");
}

struct Tree {
  FamilyFile* file = nullptr;
  std::uint32_t middle = 0;
  std::uint32_t other = 0;  // not an ancestor of middle
};

Tree& TheTree(std::uint32_t people) {
  static std::map<std::uint32_t, Tree> trees;
  Tree& t = trees[people];
  if (t.file != nullptr) return t;
  FamilyGen_Init();
  Pedigree_Start();
  const std::string path = Folder() + "/family_" + std::to_string(people) + ".gvx";
  if (!fs::exists(path)) MakeFamilyFile(path, people, 65);
  // The run works on a copy: the kept file stays closed properly whatever becomes of the run.
  const std::string work = Folder() + "/work_" + std::to_string(people) + ".gvx";
  fs::copy_file(path, work, fs::copy_options::overwrite_existing);
  t.file = DB_OpenPath(work.c_str(), nullptr);
  t.middle = people / 2;
  t.other = people / 2 + 1000;
  while (PedWalk_IsAncestor(t.file, t.middle, t.other)) ++t.other;
  return t;
}

void BM_Mark(benchmark::State& state) {
  Tree& t = TheTree(std::uint32_t(state.range(0)));
  std::uint32_t made = 0;
  for (auto _ : state) {
    made = PedWalk_Mark(t.file, t.middle, 0, 0, 0, false, false);
    state.PauseTiming();
    PedWalk_FreeHash(t.file);
    state.ResumeTiming();
  }
  state.counters["records"] = made;
  state.counters["records/s"] =
      benchmark::Counter(double(made) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mark)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IsAncestor(benchmark::State& state) {
  Tree& t = TheTree(std::uint32_t(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(PedWalk_IsAncestor(t.file, t.middle, t.other));
  }
}
BENCHMARK(BM_IsAncestor)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_HaveCommonAncestor(benchmark::State& state) {
  Tree& t = TheTree(std::uint32_t(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(PedWalk_HaveCommonAncestor(t.file, t.middle, t.other));
  }
}
BENCHMARK(BM_HaveCommonAncestor)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_MarkImplex(benchmark::State& state) {
  FamilyGen_Init();
  Pedigree_Start();
  const std::string path = Folder() + "/implex.gvx";
  std::remove(path.c_str());
  FamilyFile* file = DB_CreateDefault(path.c_str());
  std::vector<std::uint32_t> men = {Fam_NewIndividual(file, kSexMale),
                                    Fam_NewIndividual(file, kSexMale)};
  std::vector<std::uint32_t> women = {Fam_NewIndividual(file, kSexFemale),
                                      Fam_NewIndividual(file, kSexFemale)};
  const auto child = [&](std::uint32_t family, int sex) {
    const std::uint32_t c = Fam_NewIndividual(file, sex);
    Ind_AddToParents(file, c, family, kParentLinkNatural, 0, 0);
    return c;
  };
  const auto couple = [&](std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t family = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, husband, family, 1, 1);
    Fam_AttachSpouse(file, wife, family, 0, 1);
    return family;
  };
  for (int g = 1; g < state.range(0); ++g) {
    const std::uint32_t a = couple(men[0], women[0]);
    const std::uint32_t b = couple(men[1], women[1]);
    men = {child(a, kSexMale), child(b, kSexMale)};
    women = {child(b, kSexFemale), child(a, kSexFemale)};
  }
  const std::uint32_t root = child(couple(men[0], women[0]), kSexMale);
  std::uint32_t made = 0;
  for (auto _ : state) {
    made = PedWalk_Mark(file, root, 0, 0, 0, false, false);
    state.PauseTiming();
    PedWalk_FreeHash(file);
    state.ResumeTiming();
  }
  state.counters["records"] = made;
  DB_Close(file);
}
BENCHMARK(BM_MarkImplex)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

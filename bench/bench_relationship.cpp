// The relationship wording on a generated 10,000-person tree (bench/family_gen.h).
//   DescribePath/10000: every relative of the individual in the middle of the tree, marked with
//                       the pedigree walk (closest path only, untimed), described in turn: code,
//                       text id, library text and numbers filled. items_per_second is paths per
//                       second; the time is for all of them (the "paths" counter).
//   HashLibraryCodes:   Rel_CodeToTextId of every code the relationship text library holds
//                       (read from the table generator's listing), the time for all of them.
// The generated file is made once in $TMPDIR/gvx_bench_relationship and kept for later runs;
// each run opens a copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/records/ind_record.h"
#include "app/relationship/relationship_code.h"
#include "app/store/family_file.h"
#include "app/trees/pedigree/pedigree_start.h"
#include "app/trees/pedigree/relatives.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

struct Marked {
  FamilyFile* file = nullptr;
  std::uint32_t reference = 0;
  std::vector<RelationPath> paths;
};

Marked& TheRelatives(std::uint32_t people) {
  static Marked m;
  if (m.file != nullptr) return m;
  FamilyGen_Init();
  Pedigree_Start();
  const std::string dir = Bench_Folder("gvx_bench_relationship");
  const std::string path = dir + "/family_" + std::to_string(people) + ".gvx";
  if (!fs::exists(path)) MakeFamilyFile(path, people, 65);
  const std::string work = dir + "/work_" + std::to_string(people) + ".gvx";
  fs::copy_file(path, work, fs::copy_options::overwrite_existing);
  m.file = DB_OpenPath(work.c_str(), nullptr);
  m.reference = people / 2;
  PedWalk_Mark(m.file, m.reference, 0, 0, 0, false, true);
  for (std::uint32_t id = 1; id < Ind_Limit(m.file); ++id) {
    const PedVisit* v = PedWalk_FindVisit(m.file, id, nullptr);
    if (v != nullptr) m.paths.push_back(RelationPath{v->id, v->up, v->down, v->flags});
  }
  return m;
}

void DescribePath(benchmark::State& state) {
  Marked& m = TheRelatives(std::uint32_t(state.range(0)));
  std::size_t characters = 0;
  for (auto _ : state) {
    for (const RelationPath& path : m.paths) {
      characters += Rel_DescribePath(m.file, m.reference, path).size();
    }
  }
  benchmark::DoNotOptimize(characters);
  state.counters["paths"] = static_cast<double>(m.paths.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(m.paths.size()));
}
BENCHMARK(DescribePath)->Arg(10000)->Unit(benchmark::kMicrosecond);

void HashLibraryCodes(benchmark::State& state) {
  std::vector<RelationshipCode> codes;
  std::ifstream listing(GVX_RELTEXT_LISTING);
  std::string code, id, text;
  while (listing >> code >> id && std::getline(listing, text)) {
    if (code != "-") codes.push_back(std::stoul(code, nullptr, 16));
  }
  for (auto _ : state) {
    unsigned sum = 0;
    for (RelationshipCode c : codes) sum += Rel_CodeToTextId(c);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["codes"] = static_cast<double>(codes.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(codes.size()));
}
BENCHMARK(HashLibraryCodes)->Unit(benchmark::kMicrosecond);

}  // namespace

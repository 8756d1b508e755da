// The match scoring of a file merge on generated family trees (bench/family_gen.h).
//   ScorePairs/100000:  Match_Score over pairs of name-index neighbours (each individual with
//                       the next four entries) of a 100,000-person tree, with one scoring
//                       context for the run that has read everybody once already (a merge
//                       scores each individual against many): pairs scored per second.
//   ScorePairsFirstPass/100000: the same pairs with a new context each time, so that every
//                       individual's name parts, dates and name keys are read inside the
//                       timing (in id order, Match_ReadIndividuals, as the candidate search
//                       of a merge starts).
//   Candidates/N:       a generated N-person tree appended to a copy of itself (2N people), and
//                       Match_FindCandidates for every individual of the first half, as the file
//                       merge pairs an appended file: the scoring context is made and reads
//                       everybody inside the timing; candidates found and pairs kept in the
//                       merge's lists as counters.
// The files are made once in $TMPDIR/gvx_bench_match and kept for later runs; each run opens a
// copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_context.h"
#include "app/records/name_index.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/trees/pedigree/pedigree_start.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  return Bench_Folder("gvx_bench_match");
}

struct Tree {
  FamilyFile* file = nullptr;
  std::uint32_t base = 0;  // the first id of the copy (0: no copy)
};

// The tree of n people, or (doubled) n people followed by the same n people drawn again.
Tree& TheTree(std::uint32_t people, bool doubled) {
  static std::map<std::pair<std::uint32_t, bool>, Tree> trees;
  Tree& t = trees[{people, doubled}];
  if (t.file != nullptr) return t;
  FamilyGen_Init();
  Pedigree_Start();
  const std::string name = "family_" + std::to_string(people) + (doubled ? "_twice" : "");
  const std::string path = Folder() + "/" + name + ".gvx";
  FamilyGenOptions options;
  options.individuals = people;
  options.seed = 81;
  if (!fs::exists(path)) {
    std::remove(path.c_str());
    FamilyFile* file = DB_CreateDefault(path.c_str());
    FillFamilyFile(file, options);
    if (doubled) FillFamilyFile(file, options);
    DB_Commit(file);
    DB_Close(file);
  }
  const std::string work = Folder() + "/work_" + name + ".gvx";
  fs::copy_file(path, work, fs::copy_options::overwrite_existing);
  t.file = DB_OpenPath(work.c_str(), nullptr);
  if (doubled) t.base = people + 1;  // a new file numbers its individuals from 1
  return t;
}

// The individuals in name-index order (main names only).
std::vector<std::uint32_t> InNameOrder(FamilyFile* file) {
  const std::uint32_t entries = NameIndex_GetCount(file, 0);
  std::vector<std::uint32_t> ids;
  for (std::uint32_t j = 0; j < entries; ++j) {
    int kind = 0;
    const std::uint32_t id = NameIndex_GetAt(file, j, 0, &kind);
    if (kind == 0) ids.push_back(id);
  }
  return ids;
}

// Scores each individual against the next four; answers the pairs scored.
std::uint64_t ScoreNeighbours(FamilyFile* file, const std::vector<std::uint32_t>& ids,
                              MatchContext* context, std::uint64_t* candidates) {
  std::uint64_t pairs = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    for (std::size_t k = i + 1; k < ids.size() && k <= i + 4; ++k) {
      std::uint32_t flags = 0;
      int prefix = 0, veto = 0;
      const MatchScore s = Match_Score(file, ids[i], ids[k], context, &flags, &prefix, &veto);
      *candidates += Match_IsCandidate(s);
      ++pairs;
    }
  }
  return pairs;
}

void BM_ScorePairs(benchmark::State& state) {
  Tree& t = TheTree(std::uint32_t(state.range(0)), false);
  const std::vector<std::uint32_t> ids = InNameOrder(t.file);
  MatchContext context;
  Match_InitContext(&context, t.file);
  std::uint64_t pairs = 0, candidates = 0;
  ScoreNeighbours(t.file, ids, &context, &candidates);  // everybody read once
  candidates = 0;
  for (auto _ : state) pairs += ScoreNeighbours(t.file, ids, &context, &candidates);
  Match_FreeContext(&context);
  state.counters["pairs/s"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
  state.counters["candidates"] = double(candidates) / double(state.iterations());
}
BENCHMARK(BM_ScorePairs)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScorePairsFirstPass(benchmark::State& state) {
  Tree& t = TheTree(std::uint32_t(state.range(0)), false);
  const std::vector<std::uint32_t> ids = InNameOrder(t.file);
  std::uint64_t pairs = 0, candidates = 0;
  for (auto _ : state) {
    MatchContext context;
    Match_InitContext(&context, t.file);
    Match_ReadIndividuals(&context);
    pairs += ScoreNeighbours(t.file, ids, &context, &candidates);
    Match_FreeContext(&context);
  }
  state.counters["pairs/s"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScorePairsFirstPass)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Candidates(benchmark::State& state) {
  const std::uint32_t people = std::uint32_t(state.range(0));
  Tree& t = TheTree(people, true);
  const std::uint32_t entries = NameIndex_GetCount(t.file, 0);
  std::uint64_t found = 0, scored = 0;
  for (auto _ : state) {
    MergeContext merge;
    MergeContext_Init(&merge, nullptr, nullptr, t.file);
    merge.appendBase = t.base;
    MergeContext_InitLists(&merge);
    MatchContext context;
    Match_InitContext(&context, t.file);
    Match_ReadIndividuals(&context);
    std::uint32_t ids[kMatchCandidateCapacity];
    MatchScore scores[kMatchCandidateCapacity];
    std::uint32_t flags[kMatchCandidateCapacity];
    found = 0;
    for (std::uint32_t j = 0; j < entries; ++j) {
      int kind = 0;
      const std::uint32_t a = NameIndex_GetAt(t.file, j, 0, &kind);
      if (kind != 0 || a >= t.base) continue;
      found +=
          Match_FindCandidates(&merge, a, j, ids, scores, flags, kMatchCandidateCapacity, &context);
    }
    scored = MatchList_Count(merge.lists[kMergeWeak]) +
             MatchList_Count(merge.lists[kMergeRelativesConflict]) + found;
    Match_FreeContext(&context);
    MergeContext_Free(&merge);
  }
  state.counters["candidates"] = double(found);
  state.counters["kept_pairs"] = double(scored);
}
BENCHMARK(BM_Candidates)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

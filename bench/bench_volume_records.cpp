// A collection volume's records at a full volume's size: 1,000 generated trees of 1,000
// individuals. The index records are built tree by tree and appended as a stream (one tree's
// buffer at a time), then read back and written as the individual index text; the tree
// summaries walk the same trees. Twenty generated family files of different seeds stand for the
// 1,000 trees, each walked in turn.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/maps/region_codes.h"
#include "app/production/zkr_index_record.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_tree_summary.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "wrapper/string_res.h"

namespace {

// Times two passes over the same set of open family files: one builds, flushes, rereads and prints
// index records, the other summarises trees. Both get their people and marriage lists from
// Trees(), which does its slow setup on the first call and is called before the timed loop. Each
// benchmark loads its own place matcher, walks the trees by number modulo the distinct count, and
// closes the matcher after the loop.
constexpr std::uint32_t kTreePeople = 1000;
constexpr int kDistinctTrees = 20;

struct Tree {
  // Copies of a Tree share this pointer, and nothing here closes it: the files stay open for both
  // benchmarks.
  FamilyFile* file = nullptr;
  std::vector<std::uint32_t> people;
  std::vector<std::uint32_t> marriages;
};

// Built once, by whichever benchmark runs first, and then shared; a failed build is kept as it is
// and not tried again.
std::vector<Tree>& Trees() {
  static std::vector<Tree> trees = [] {
    FamilyGen_Init();
    String_Initialize();
    ZkrStringLib_Load();
    const std::string folder = Bench_Folder("gvx_bench_volume_records");
    std::vector<Tree> made;
    for (int seed = 1; seed <= kDistinctTrees; ++seed) {
      Tree tree;
      tree.file = Bench_OpenWorkCopy(folder, kTreePeople, static_cast<std::uint64_t>(seed),
                                     "work" + std::to_string(seed) + ".gvx");
      // A file that cannot be opened shortens the list, which the callers detect by comparing its
      // size with kDistinctTrees.
      if (tree.file == nullptr) continue;
      // A marriage is reached from each of its spouses; the set keeps it once and in ascending
      // order.
      std::set<std::uint32_t> marriages;
      for (std::uint32_t id = 1; id < Ind_Limit(tree.file); ++id) {
        if (!Ind_IsLive(tree.file, id)) continue;
        tree.people.push_back(id);
        for (std::uint32_t m = 1; m <= Ind_GetMarriageCount(tree.file, id); ++m) {
          marriages.insert(Ind_GetMarriage(tree.file, id, m));
        }
      }
      tree.marriages.assign(marriages.begin(), marriages.end());
      made.push_back(tree);
    }
    return made;
  }();
  return trees;
}

// The peak of the whole process so far, which never falls; Linux gives it in kilobytes.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// range(0) trees: every individual's index record built and flushed tree by tree, then the whole
// record file read back, stamped with volume and tree, and written as the index text.
void BM_IndexRecordsAndText(benchmark::State& state) {
  std::vector<Tree>& trees = Trees();
  if (trees.size() != kDistinctTrees) {
    state.SkipWithError("cannot make the generated trees");
    return;
  }
  LocApprox matcher;
  if (LocApprox_Load(&matcher, nullptr) != kApproxNone) {
    state.SkipWithError("no place words");
    return;
  }
  const std::string folder = Bench_Folder("gvx_bench_volume_records") + "/";
  char records[kZkrVolumePathSize], text_path[kZkrVolumePathSize];
  IndexFile_Path(records, folder.c_str(), 0);
  IndexText_Path(text_path, folder.c_str(), 0);
  // Taken once the trees and the matcher are loaded, so their memory is not counted as growth.
  const long peak_before = PeakKilobytes();
  std::uint64_t individuals = 0;
  for (auto _ : state) {
    std::filesystem::remove(records);
    std::filesystem::remove(text_path);
    IndexFile file;
    if (IndexFile_Create(&file, records, nullptr) != kZkrNone) state.SkipWithError("create");
    for (long t = 0; t < state.range(0); ++t) {
      // Trees repeat after twenty: t = 20 walks the first tree again, but its records carry tree
      // number 21.
      const Tree& tree = trees[static_cast<std::size_t>(t % kDistinctTrees)];
      IndexFile_Reserve(&file, static_cast<std::uint32_t>(tree.people.size()));
      for (const std::uint32_t id : tree.people) {
        IndexRecord record;
        const ZkrError built = IndexRecord_Build(
            &record, &matcher, static_cast<std::int32_t>(t + 1), tree.file, id, false);
        // An individual whose record fails to build is left out, so the item count comes from what
        // the flush reports, not from the size of the people list.
        if (built == kZkrNone) IndexFile_Add(&file, record);
      }
      std::uint32_t written = 0;
      if (IndexFile_Flush(&file, &written) != kZkrNone) state.SkipWithError("flush");
      individuals += written;
    }
    // The record file must still be on disk after this call, as it is reopened by path just below.
    IndexFile_Discard(&file);
    std::uint32_t count = 0;
    ZkrVolumeFile text;
    if (IndexFile_OpenRead(&file, records, &count) != kZkrNone ||
        IndexText_Create(&text, text_path, nullptr) != kZkrNone) {
      state.SkipWithError("reopen");
      break;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      IndexRecord record;
      IndexFile_Read(&file, i, &record);
      // Puts 1 in the upper 16 bits and keeps the lower 16: 0x00000015 becomes 0x00010015.
      record.first_word = (1u << 16) | (record.first_word & 0xFFFFu);
      IndexText_Write(&text, record);
    }
    IndexFile_Close(&file);
    IndexText_Close(&text);
  }
  LocApprox_Close(&matcher);
  state.SetItemsProcessed(static_cast<std::int64_t>(individuals));
  state.counters["peak_growth_MB"] = static_cast<double>(PeakKilobytes() - peak_before) / 1024.0;
  // Measured after the loop, so the record file has to outlast the last iteration.
  state.counters["index_file_MB"] =
      static_cast<double>(std::filesystem::file_size(records)) / (1024.0 * 1024.0);
}
// With 1000, each of the twenty trees is walked fifty times; with 10, only the first ten are used.
BENCHMARK(BM_IndexRecordsAndText)->Arg(10)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

// range(0) trees summarised: every individual and marriage added, then the title and tables.
void BM_TreeSummaries(benchmark::State& state) {
  std::vector<Tree>& trees = Trees();
  if (trees.size() != kDistinctTrees) {
    state.SkipWithError("cannot make the generated trees");
    return;
  }
  LocApprox matcher;
  if (LocApprox_Load(&matcher, nullptr) != kApproxNone) {
    state.SkipWithError("no place words");
    return;
  }
  std::uint64_t individuals = 0;
  for (auto _ : state) {
    for (long t = 0; t < state.range(0); ++t) {
      const Tree& tree = trees[static_cast<std::size_t>(t % kDistinctTrees)];
      ContentsRecord record;
      // Begin comes before the adds and End after them, with a new record for each tree.
      TreeSummary_Begin(&record, tree.file, nullptr, &matcher, false);
      for (const std::uint32_t id : tree.people) {
        TreeSummary_AddIndividual(&record, tree.file, id, false);
      }
      for (const std::uint32_t m : tree.marriages) TreeSummary_AddMarriage(&record, tree.file, m);
      if (TreeSummary_End(&record) != kZkrNone) state.SkipWithError("summary");
      individuals += tree.people.size();
      // Keeps the compiler from dropping the title as an unused result.
      benchmark::DoNotOptimize(record.title);
    }
  }
  LocApprox_Close(&matcher);
  state.SetItemsProcessed(static_cast<std::int64_t>(individuals));
}
BENCHMARK(BM_TreeSummaries)->Arg(10)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// The name and birth-date indexes on generated family files (bench/family_gen.h) of 10,000,
// 100,000 and 1,000,000 individuals.
//   Build/N: both indexes emptied and refilled from the records (Index_RebuildAll): entries
//   entered per second, each entry going into both indexes.
//   MakeIndexed/N: the generator with every individual entered in both indexes as it is made.
//   FindPrefix/N: the position of a typed beginning of a surname (one to five letters, the
//   Index of Individuals' typing), with the file's pages cached by earlier searches.
//   GetAt/N: the entry at a random position (a descent from the root).
//   Step/N: the entry at the position after the last one served (the cursor walks the leaves).
//   Walk/N: every entry in order, as a list scrolled from top to bottom: entries per second.
//   Reinsert/N: an entry removed from both indexes and entered again, at random: inserts (and
//   as many removals) per second, each insertion going into one index.
// The generated files are kept in $TMPDIR/gvx_bench_names between runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/records/birth_index.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/index_tree.h"
#include "app/records/name_index.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  return Bench_Folder("gvx_bench_names");
}

void EnsureModules() { FamilyGen_Init(); }

// The family file of n generated individuals with both indexes built (the generator pauses index
// upkeep and rebuilds them once at the end, as a bulk load of individuals does), shared with the
// other benchmarks.
std::string FileOf(std::uint32_t n) { return FamilyGen_SharedFile(n); }

// Typed texts: beginnings of the surnames the file holds, in a fixed random order.
std::vector<std::string> TypedTexts(FamilyFile* file, std::size_t count) {
  std::mt19937 random(17);
  std::vector<std::string> texts;
  const std::uint32_t entries = NameIndex_GetCount(file, kIndexViewAll);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = std::uniform_int_distribution<std::uint32_t>(0, entries - 1)(random);
    int kind = 0;
    const std::uint32_t id = NameIndex_GetAt(file, p, kIndexViewAll, &kind);
    unsigned char name[kStoredNameSize];
    char text[kSortTextSize];
    Index_RenderName(Ind_GetName(file, id, kind ? IND_AKA : IND_NAME, name), text, sizeof text);
    const std::size_t length = 1 + random() % 5;
    texts.emplace_back(std::string(text).substr(0, length));
  }
  return texts;
}

// The generated file of the benchmark's size, open for the benchmark's length; what it changed
// is rolled back.
class Opened {
 public:
  explicit Opened(const benchmark::State& state)
      : file_(DB_OpenPath(FileOf(static_cast<std::uint32_t>(state.range(0))).c_str(), nullptr)) {}
  ~Opened() {
    Txn_RollBack(file_);
    DB_Close(file_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  FamilyFile* get() const { return file_; }

 private:
  FamilyFile* file_;
};

// Entries per second over the benchmark's iterations.
benchmark::Counter EntryRate(std::uint32_t entries, const benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(entries) * static_cast<double>(state.iterations()),
                            benchmark::Counter::kIsRate);
}

void BM_Build(benchmark::State& state) {
  const Opened opened(state);
  FamilyFile* file = opened.get();
  for (auto _ : state) Index_RebuildAll(file);
  const std::uint32_t entries = NameIndex_GetCount(file, kIndexViewAll);
  state.counters["entries"] = entries;
  state.counters["entries/s"] = EntryRate(entries, state);
  state.counters["nodes"] = NameIndex_StoreSize(file) / kIndexNodeSize;
}

// The generator with the record layer entering every individual in both indexes as it goes
// (creation, then name and birth date, each re-keying its entry): compare with the generator's
// own figure without indexing (bench_family_gen).
void BM_MakeIndexed(benchmark::State& state) {
  EnsureModules();
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string path = Folder() + "/indexed.gvx";
  for (auto _ : state) MakeFamilyFile(path, n, 1);
  state.counters["individuals/s"] = EntryRate(n, state);
  fs::remove(path);
}

void BM_FindPrefix(benchmark::State& state) {
  const Opened opened(state);
  FamilyFile* file = opened.get();
  const std::vector<std::string> texts = TypedTexts(file, 64);
  std::uint64_t sum = 0;
  for (const std::string& text : texts) sum += NameIndex_FindPrefix(file, text.c_str(), nullptr, 0);
  std::size_t i = 0;
  for (auto _ : state) {
    sum += NameIndex_FindPrefix(file, texts[i++ % texts.size()].c_str(), nullptr, kIndexViewAll);
  }
  benchmark::DoNotOptimize(sum);
}

void BM_GetAt(benchmark::State& state) {
  const Opened opened(state);
  FamilyFile* file = opened.get();
  const std::uint32_t entries = NameIndex_GetCount(file, kIndexViewAll);
  std::mt19937 random(3);
  std::vector<std::uint32_t> positions(4096);
  for (std::uint32_t& p : positions) p = random() % entries;
  std::uint64_t sum = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    int kind;
    sum += NameIndex_GetAt(file, positions[i++ % positions.size()], kIndexViewAll, &kind);
  }
  benchmark::DoNotOptimize(sum);
}

void BM_Step(benchmark::State& state) {
  const Opened opened(state);
  FamilyFile* file = opened.get();
  const std::uint32_t entries = NameIndex_GetCount(file, kIndexViewAll);
  std::uint64_t sum = 0;
  std::uint32_t p = entries / 3;
  for (auto _ : state) {
    int kind;
    sum += NameIndex_GetAt(file, p, kIndexViewAll, &kind);
    if (++p == entries) p = 0;
  }
  benchmark::DoNotOptimize(sum);
}

void BM_Walk(benchmark::State& state) {
  const Opened opened(state);
  FamilyFile* file = opened.get();
  const std::uint32_t entries = NameIndex_GetCount(file, kIndexViewAll);
  std::uint64_t sum = 0;
  for (auto _ : state) {
    for (std::uint32_t p = 0; p < entries; ++p) {
      int kind;
      sum += NameIndex_GetAt(file, p, kIndexViewAll, &kind);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["entries/s"] = EntryRate(entries, state);
}

void BM_Reinsert(benchmark::State& state) {
  const Opened opened(state);
  FamilyFile* file = opened.get();
  const std::uint32_t limit = Ind_Limit(file);
  std::mt19937 random(5);
  for (auto _ : state) {
    std::uint32_t id;
    do {
      id = 1 + random() % (limit - 1);
    } while (!Ind_IsLive(file, id));
    NameIndex_Remove(file, id, 0);
    BirthIndex_Remove(file, id, 0);
    NameIndex_Insert(file, id, 0);
    BirthIndex_Insert(file, id, 0);
  }
  state.counters["inserts/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2, benchmark::Counter::kIsRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {10000, 100000, 1000000}) b->Arg(n);
}

BENCHMARK(BM_Build)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// 1,000,000 individuals entered one by one take too long for a routine run.
BENCHMARK(BM_MakeIndexed)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_FindPrefix)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetAt)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step)->Apply(Sizes);
BENCHMARK(BM_Walk)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Reinsert)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

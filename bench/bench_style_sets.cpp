// Property sets: typed reads and writes of 100,000 keys spread over 50 sets (2,000 keys a set,
// 500 items with four sub-indexes each, so every set grows to about 32 KB), all children of
// set 0.
//   Write/0 and Read/0 (cached): the keys of one set after another, so the set stays in the
//   cache while its keys are written or read.
//   Write/1 and Read/1 (uncached): the sets taken in turn for every key, so each operation finds
//   another set in the cache's one slot for their depth and reads its whole chain first.
//   WriteText and ReadText: the same keys as 8-byte texts in blobs, cached.
// A write of a new key moves the entries after its bucket up by 16 bytes and writes them through
// to the chain, so writes cost more as a set fills.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "wrapper/error.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSets = 50;
constexpr std::uint32_t kKeysPerSet = 2000;
constexpr std::uint32_t kKeys = kSets * kKeysPerSet;

std::string NewPath(const std::string& name) {
  const std::string dir = Bench_Folder("gvx_bench_style_sets");
  const std::string path = dir + "/" + name;
  fs::remove(path);
  return path;
}

void EnsureStore() { FamilyGen_Init(); }

StyleKey KeyOf(std::uint32_t k) { return StyleKey_Make(16 + k / 4, k % 4); }

struct Sets {
  std::string path;
  FamilyFile* file = nullptr;
  std::vector<StyleSet> sets;

  explicit Sets(const std::string& name) : path(NewPath(name)) {
    file = DB_CreateDefault(path.c_str());
    const StyleSet root = Style_NewSet(file, 0);
    Style_PutSet(file, 0, root);
    for (int s = 0; s < kSets; ++s) sets.push_back(Style_NewSet(file, root));
    DB_Commit(file);
  }
  ~Sets() {
    DB_Close(file);
    fs::remove(path);
  }
  // Visits every (set, key) once: set by set, or the sets in turn for every key.
  template <typename Visit>
  void ForAll(bool uncached, Visit&& visit) const {
    if (uncached) {
      for (std::uint32_t k = 0; k < kKeysPerSet; ++k) {
        for (StyleSet set : sets) visit(set, k);
      }
    } else {
      for (StyleSet set : sets) {
        for (std::uint32_t k = 0; k < kKeysPerSet; ++k) visit(set, k);
      }
    }
  }
};

void Rate(benchmark::State& state) {
  state.counters["keys/s"] =
      benchmark::Counter(double(kKeys) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Write(benchmark::State& state) {
  EnsureStore();
  const bool uncached = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Sets sets("write.gvx");
      state.ResumeTiming();
      sets.ForAll(uncached, [&](StyleSet set, std::uint32_t k) {
        Style_SetValue(sets.file, set, 0, 0, KeyOf(k), k + 1, 0);
      });
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  Rate(state);
}
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

const Sets& Filled() {
  static const Sets* sets = [] {
    auto* s = new Sets("read.gvx");
    s->ForAll(false, [&](StyleSet set, std::uint32_t k) {
      Style_SetValue(s->file, set, 0, 0, KeyOf(k), k + 1, 0);
    });
    DB_Commit(s->file);
    return s;
  }();
  return *sets;
}

void BM_Read(benchmark::State& state) {
  EnsureStore();
  const Sets& sets = Filled();
  const bool uncached = state.range(0) != 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    Style_FlushCache(sets.file);
    sets.ForAll(uncached, [&](StyleSet set, std::uint32_t k) {
      sum += Style_GetValue(sets.file, set, 0, 0, KeyOf(k));
    });
  }
  if (sum != std::uint64_t{kSets} * kKeysPerSet * (kKeysPerSet + 1) / 2 * state.iterations()) {
    state.SkipWithError("a value read back wrong");
  }
  Rate(state);
}
BENCHMARK(BM_Read)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteText(benchmark::State& state) {
  EnsureStore();
  for (auto _ : state) {
    state.PauseTiming();
    {
      Sets sets("text.gvx");
      state.ResumeTiming();
      sets.ForAll(false, [&](StyleSet set, std::uint32_t k) {
        Style_SetString(sets.file, set, 0, 0, KeyOf(k), "settings");
      });
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  Rate(state);
}
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ReadText(benchmark::State& state) {
  EnsureStore();
  static const Sets* texts = [] {
    auto* s = new Sets("texts.gvx");
    s->ForAll(false, [&](StyleSet set, std::uint32_t k) {
      Style_SetString(s->file, set, 0, 0, KeyOf(k), "settings");
    });
    DB_Commit(s->file);
    return s;
  }();
  char buffer[16];
  std::uint64_t length = 0;
  for (auto _ : state) {
    texts->ForAll(false, [&](StyleSet set, std::uint32_t k) {
      length +=
          std::string(Style_GetString(texts->file, set, 0, 0, KeyOf(k), buffer, sizeof buffer))
              .size();
    });
  }
  if (length != 8 * std::uint64_t{kKeys} * state.iterations()) {
    state.SkipWithError("a text read back wrong");
  }
  Rate(state);
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

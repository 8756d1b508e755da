// The core containers' hot paths: IdSet inserts and lookups (std::set beside them), the generic
// sort on a million records (std::sort of the same records beside it) and HugeBuf growth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "app/store/huge_buf.h"
#include "app/store/id_set.h"
#include "app/store/sort.h"

namespace {

// The same seed gives the same ids in every run, which lets the IdSet and std::set benchmarks work
// on identical input. Duplicates are possible, so a set may end up with fewer than n members.
std::vector<std::uint32_t> RandomIds(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> ids(n);
  for (auto& id : ids) id = static_cast<std::uint32_t>(rng());
  return ids;
}

// Individual numbers as a walk over the file gives them: ascending.
void BM_IdSetAddAscending(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    // Each pass begins with an empty set, so growth and release are part of the time measured.
    IdSet set;
    IdSet_Init(&set);
    // Adds 2, 4, 6 and so on up to 2n, each id above all those before it.
    for (std::uint32_t id = 1; id <= n; ++id) IdSet_Add(&set, id * 2);
    benchmark::DoNotOptimize(set.count_);
    IdSet_Free(&set);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IdSetAddAscending)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Individual numbers as a tree walk gives them: in no order.
void BM_IdSetAddRandom(benchmark::State& state) {
  // Drawn before the loop, so that generating the numbers is not timed.
  const auto ids = RandomIds(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    IdSet set;
    IdSet_Init(&set);
    for (std::uint32_t id : ids) IdSet_Add(&set, id);
    benchmark::DoNotOptimize(set.count_);
    IdSet_Free(&set);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(BM_IdSetAddRandom)->Arg(10000)->Arg(65535)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_StdSetAddRandom(benchmark::State& state) {
  const auto ids = RandomIds(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    // Destroyed at the end of each pass inside the timed part, as IdSet_Free is in the benchmark
    // above.
    std::set<std::uint32_t> set(ids.begin(), ids.end());
    benchmark::DoNotOptimize(set.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(BM_StdSetAddRandom)->Arg(10000)->Arg(65535)->Arg(200000)->Unit(benchmark::kMillisecond);

// Lookups of random present and absent ids in a set of n ids.
void BM_IdSetFind(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  IdSet set;
  IdSet_Init(&set);
  // Only even ids go in, which leaves every odd number as an absent id to look for. Lookups leave
  // the contents alone, so one set serves all passes.
  for (std::uint32_t id = 1; id <= n; ++id) IdSet_Add(&set, id * 2);
  std::mt19937 rng(2);
  std::vector<std::uint32_t> probes(4096);
  // Draws from 0 to 2n + 1, of which n values are in the set, so about half the probes hit. For n
  // = 65535 that is 65535 present ids among 131072 possible values.
  for (auto& p : probes) p = static_cast<std::uint32_t>(rng() % (2 * n + 2));
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index back to 0 after 4095. It must stay one less than the number of
    // probes, which has to be a power of two.
    benchmark::DoNotOptimize(IdSet_Find(&set, probes[i++ & 4095]));
  }
  IdSet_Free(&set);
}
BENCHMARK(BM_IdSetFind)->Arg(65535)->Arg(1000000);

void BM_StdSetFind(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  std::set<std::uint32_t> set;
  for (std::uint32_t id = 1; id <= n; ++id) set.insert(id * 2);
  // Same seed and range as in BM_IdSetFind, so both containers answer the same probes.
  std::mt19937 rng(2);
  std::vector<std::uint32_t> probes(4096);
  for (auto& p : probes) p = static_cast<std::uint32_t>(rng() % (2 * n + 2));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(set.find(probes[i++ & 4095]));
  }
}
BENCHMARK(BM_StdSetFind)->Arg(65535)->Arg(1000000);

// A report row: the key it sorts by and what comes with it.
struct Record {
  std::uint32_t key;
  // The position before sorting. The comparisons ignore it.
  std::uint32_t id;
  std::uint64_t payload;
};

// The values are the benchmark arguments, cast back to Shape in the loops' setup. They must stay
// consecutive, because BM_StdSort runs through them as a range.
enum Shape { kRandom, kSorted, kReversed, kAllEqual, kFewDistinct };

std::vector<Record> MakeRecords(Shape shape, std::uint32_t n) {
  std::mt19937 rng(3);
  std::vector<Record> records(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t key = 0;
    switch (shape) {
      case kRandom:
        key = static_cast<std::uint32_t>(rng());
        break;
      case kSorted:
        key = i;
        break;
      case kReversed:
        // Runs from n down to 1, so no two keys are equal.
        key = n - i;
        break;
      case kAllEqual:
        key = 7;
        break;
      case kFewDistinct:
        // Keys are 0, 1 or 2, which gives long runs of equal keys once sorted.
        key = static_cast<std::uint32_t>(rng() % 3);
        break;
    }
    records[i] = {key, i, i * 3ull};
  }
  return records;
}

// Compares by index, since the sort sees the array only as a void pointer. Testing both ways
// avoids the wrap of an unsigned subtraction: 0 minus 3,000,000,000 would come out as
// 1,294,967,296 and look greater. Equal keys give 0.
int CompareRecords(void* items, std::uint32_t i, std::uint32_t j) {
  const auto* r = static_cast<const Record*>(items);
  return r[i].key < r[j].key ? -1 : r[i].key > r[j].key ? 1 : 0;
}

// Exchanges whole records, so id and payload travel with their key.
void SwapRecords(void* items, std::uint32_t i, std::uint32_t j) {
  auto* r = static_cast<Record*>(items);
  std::swap(r[i], r[j]);
}

constexpr std::uint32_t kSortCount = 1000000;

void BM_SortRun(benchmark::State& state) {
  const auto input = MakeRecords(static_cast<Shape>(state.range(0)), kSortCount);
  const auto method = state.range(1) ? SortMethod::kHeap : SortMethod::kQuick;
  std::vector<Record> records;
  for (auto _ : state) {
    // Every pass needs the input in its original shape, or the second would sort records already
    // in order. The copy that restores it is kept out of the time.
    state.PauseTiming();
    records = input;
    state.ResumeTiming();
    sort_run_with(method, records.data(), kSortCount, CompareRecords, SwapRecords, 0);
    benchmark::DoNotOptimize(records.data());
  }
}

void BM_StdSort(benchmark::State& state) {
  // MakeRecords uses a fixed seed, so this sorts exactly the records BM_SortRun gets for the same
  // shape.
  const auto input = MakeRecords(static_cast<Shape>(state.range(0)), kSortCount);
  std::vector<Record> records;
  for (auto _ : state) {
    state.PauseTiming();
    records = input;
    state.ResumeTiming();
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a.key < b.key; });
    benchmark::DoNotOptimize(records.data());
  }
}

// Shapes: 0 random, 1 sorted, 2 reversed, 3 all equal, 4 three distinct keys. Second argument
// of BM_SortRun: 0 quicksort (the default), 1 heap sort ([Options] UseHeapSort).
BENCHMARK(BM_SortRun)
    ->ArgsProduct({{kRandom, kSorted, kReversed, kAllEqual, kFewDistinct}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
// One run for each of the five shapes, without the second argument that BM_SortRun takes for its
// method.
BENCHMARK(BM_StdSort)->DenseRange(kRandom, kFewDistinct)->Unit(benchmark::kMillisecond);

// A report built a line at a time into one buffer.
void BM_HugeBufAppendLines(benchmark::State& state) {
  const auto lines = static_cast<int>(state.range(0));
  const char line[] = "Smith, John\t1 Jan 1850\tSpringfield\n";
  for (auto _ : state) {
    HugeBuf buf;
    // Leaves out the terminating zero, so 35 bytes are added per line: 300,000 lines make
    // 10,500,000 bytes. The buffer starts empty in each pass, so its growth is timed.
    for (int i = 0; i < lines; ++i) HugeBuf_Append(&buf, line, sizeof line - 1);
    benchmark::DoNotOptimize(HugeBuf_Length(&buf));
    HugeBuf_Free(&buf);
  }
  state.SetBytesProcessed(state.iterations() * lines * static_cast<std::int64_t>(sizeof line - 1));
}
BENCHMARK(BM_HugeBufAppendLines)->Arg(1000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace

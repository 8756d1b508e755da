// Blocks and chains of AUX.DB.
//   Alloc1M: 1,000,000 blocks allocated in a new family file, eight to an owner, with
//   DB_CommitGuarded every 10,000 blocks as long operations do (the pool of 4096 frames holds a
//   quarter of them: the rest spills and is committed).
//   Free1M/0 and Free1M/1: the same 1,000,000 blocks freed in the order they were allocated,
//   and in random order (the allocation is not timed). In random order nearly every free meets a
//   page that is not in the pool: the figure is the page pool's and the storage's.
//   ChainWrite/N: a new chain of N bytes written in one call and freed again.
//   ChainRead/N: a chain of N bytes read whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "wrapper/error.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBlocks = 1000000;
constexpr std::uint16_t kType = 50;

std::string NewPath(const std::string& name) {
  const std::string dir = Bench_Folder("gvx_bench_blocks");
  const std::string path = dir + "/" + name;
  fs::remove(path);
  return path;
}

void EnsureStore() { FamilyGen_Init(); }

std::vector<std::uint32_t> AllocateAll(FamilyFile* file) {
  std::vector<std::uint32_t> blocks(kBlocks);
  for (std::uint32_t i = 0; i < kBlocks; ++i) {
    blocks[i] = Block_Alloc(file, kType, 1 + i / 8, 0);
    if (i % 10000 == 9999) DB_CommitGuarded(file);
  }
  return blocks;
}

void BM_Alloc1M(benchmark::State& state) {
  EnsureStore();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = NewPath("alloc.gvx");
    FamilyFile* file = DB_CreateDefault(path.c_str());
    state.ResumeTiming();
    const auto blocks = AllocateAll(file);
    DB_Commit(file);
    state.PauseTiming();
    state.counters["pages"] = Block_GetCount(file) / 64.0;
    DB_Close(file);
    fs::remove(path);
    state.ResumeTiming();
  }
  state.counters["blocks/s"] =
      benchmark::Counter(double(kBlocks) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Alloc1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Free1M(benchmark::State& state) {
  EnsureStore();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = NewPath("free.gvx");
    FamilyFile* file = DB_CreateDefault(path.c_str());
    auto blocks = AllocateAll(file);
    DB_Commit(file);
    if (state.range(0) == 1) std::shuffle(blocks.begin(), blocks.end(), std::mt19937(1));
    state.ResumeTiming();
    for (std::uint32_t i = 0; i < kBlocks; ++i) {
      Block_Free(file, blocks[i]);
      if (i % 10000 == 9999) DB_CommitGuarded(file);
    }
    DB_Commit(file);
    state.PauseTiming();
    DB_Close(file);
    fs::remove(path);
    state.ResumeTiming();
  }
  state.counters["blocks/s"] =
      benchmark::Counter(double(kBlocks) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Free1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One file for the chain benchmarks, with some blocks in use around the chains.
FamilyFile* ChainFile() {
  static FamilyFile* file = [] {
    EnsureStore();
    FamilyFile* f = DB_CreateDefault(NewPath("chains.gvx").c_str());
    for (int i = 0; i < 5000; ++i) Block_Alloc(f, kType, i, 0);
    DB_Commit(f);
    return f;
  }();
  return file;
}

std::vector<unsigned char> Content(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

void BM_ChainWrite(benchmark::State& state) {
  FamilyFile* file = ChainFile();
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto bytes = Content(n);
  for (auto _ : state) {
    std::uint32_t ref = 0;
    Chain_Write(file, &ref, bytes.data(), 0, n, n, 23, 7);
    Chain_Free(file, &ref);
  }
  DB_Commit(file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_ChainWrite)->Arg(50)->Arg(500)->Arg(4096)->Arg(65535);

void BM_ChainRead(benchmark::State& state) {
  FamilyFile* file = ChainFile();
  const auto n = static_cast<std::uint32_t>(state.range(0));
  auto bytes = Content(n);
  std::uint32_t ref = 0;
  Chain_Write(file, &ref, bytes.data(), 0, n, n, 23, 7);
  DB_Commit(file);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Chain_Read(file, ref, bytes.data(), 0, n));
  }
  Chain_Free(file, &ref);
  DB_Commit(file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_ChainRead)->Arg(50)->Arg(500)->Arg(4096)->Arg(65535);

}  // namespace

// The family-file store on generated files.
//   PoolHits: pages read and written through the pool while they all fit in it.
//   PoolMisses: a walk over every page of a file twice the size of the pool: every page
//   is a miss, read from the storage.
//   Commit/N/M: N pages changed, spread over the AUX.DB stream of an M MB family file (1 GB and
//   64 MB), then committed; the cost should follow N, not the file's size.
//   WalkMemory: the process's peak resident memory (VmHWM, reset before the walk) while every
//   page of the 1 GB file is read through a pool of 4096 frames (16 MB), beside the resident
//   memory before the file was opened (run it alone for a clean figure:
//   --benchmark_filter=WalkMemory). Opening a file reads its storage's allocation tables, about
//   16 MB a GB; the walk itself should add nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "wrapper/error.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPage = 4096;
constexpr std::uint32_t kGigabytePages = (1u << 30) / kPage;

std::string Folder() { return Bench_Folder("gvx_bench_store"); }

void Remove(const std::string& path) {
  fs::remove(path);
  fs::remove(path + "-journal");
}

// The pages of a new family file's own AUX.DB: the benchmarks' pages follow them, so that what
// they read and change is never a record the store reads on opening the file.
std::uint32_t FirstPage() {
  static const std::uint32_t first = [] {
    const std::string path = Folder() + "/empty.gvx";
    Remove(path);
    DB_Close(DB_CreateDefault(path.c_str()));
    IStorage* root = nullptr;
    IStream* aux = nullptr;
    ULARGE_INTEGER end = 0;
    if (StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                       &root) != S_OK ||
        root->OpenStream(u"AUX.DB", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &aux) != S_OK) {
      std::abort();
    }
    aux->Seek(0, STREAM_SEEK_END, &end);
    aux->Release();
    root->Release();
    Remove(path);
    return static_cast<std::uint32_t>((end + kPage - 1) / kPage);
  }();
  return first;
}

// A family file whose AUX.DB holds `pages` pages after its own, written straight into the
// storage (the store itself would take the long road through its spill).
std::string MakeFile(const std::string& name, std::uint32_t pages) {
  const std::string path = Folder() + "/" + name;
  if (fs::exists(path)) return path;
  Remove(path + ".part");
  const std::string part = path + ".part";
  DB_Close(DB_CreateDefault(part.c_str()));
  IStorage* root = nullptr;
  if (StgOpenStorage(part.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                     &root) != S_OK) {
    std::abort();
  }
  IStream* aux = nullptr;
  root->OpenStream(u"AUX.DB", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &aux);
  // After the new file's own records, which opening it reads.
  aux->Seek(static_cast<LARGE_INTEGER>(FirstPage()) * kPage, STREAM_SEEK_SET, nullptr);
  std::vector<unsigned char> page(kPage);
  for (std::uint32_t p = 0; p < pages; ++p) {
    std::memset(page.data(), static_cast<int>(p & 0xFF), kPage);
    ULONG put = 0;
    aux->Write(page.data(), kPage, &put);
  }
  aux->Release();
  if (root->Commit(STGC_OVERWRITE) != S_OK) std::abort();
  root->Release();
  fs::rename(part, path);
  return path;
}

void EnsureStore() { FamilyGen_Init(); }

std::uint64_t StatusKB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0) return std::strtoull(line.c_str() + n, nullptr, 10);
  }
  return 0;
}
std::uint64_t PeakResidentKB() { return StatusKB("VmHWM:"); }
std::uint64_t ResidentKB() { return StatusKB("VmRSS:"); }

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_PoolHits(benchmark::State& state) {
  EnsureStore();
  const std::string path = MakeFile("pool_hits.gvx", 1024);
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  std::uint32_t p = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    const int row = Cache_GetPage(file, (FirstPage() + p % 1024) * kPage, kPageAux);
    sum += Cache_PageData(row, 0)[p % kPage];
    ++p;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  DB_Close(file);
}
BENCHMARK(BM_PoolHits);

void BM_PoolMisses(benchmark::State& state) {
  EnsureStore();
  const std::uint32_t pages = 2 * kPoolMaxFrames;
  const std::string path = MakeFile("pool_misses.gvx", pages);
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  std::uint32_t p = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    const int row = Cache_GetPage(file, (FirstPage() + p % pages) * kPage, kPageAux);
    sum += Cache_PageData(row, 0)[7];
    ++p;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  DB_Close(file);
}
BENCHMARK(BM_PoolMisses)->UseRealTime();

void BM_Commit(benchmark::State& state) {
  EnsureStore();
  const auto changed = static_cast<std::uint32_t>(state.range(0));
  const auto file_pages = static_cast<std::uint32_t>(state.range(1) << 20) / kPage;
  const std::string path =
      file_pages == kGigabytePages
          ? MakeFile("aux_1024mb.gvx", kGigabytePages)
          : MakeFile("aux_" + std::to_string(state.range(1)) + "mb.gvx", file_pages);
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  std::uint32_t round = 0;
  for (auto _ : state) {
    // Spread the changed pages over the whole stream.
    for (std::uint32_t i = 0; i < changed; ++i) {
      const std::uint32_t p = (i * (file_pages / changed) + round * 7) % file_pages;
      Cache_PageData(Cache_GetPage(file, (FirstPage() + p) * kPage, kPageAux), 1)[0] =
          static_cast<unsigned char>(round);
    }
    DB_Commit(file);
    ++round;
  }
  state.counters["pages"] = changed;
  DB_Close(file);
}
// Arguments: pages changed, file size in MB.
BENCHMARK(BM_Commit)
    ->Args({1, 1024})
    ->Args({100, 1024})
    ->Args({10000, 1024})
    ->Args({1, 64})
    ->Args({100, 64})
    ->Args({10000, 64})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WalkMemory(benchmark::State& state) {
  EnsureStore();
  const std::string path = MakeFile("aux_1024mb.gvx", kGigabytePages);
  std::uint64_t peak_kb = 0;
  for (auto _ : state) {
    state.counters["RSS_before_open_MB"] = static_cast<double>(ResidentKB()) / 1024;
    FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
    ResetPeakResident();
    const std::uint64_t before_kb = PeakResidentKB();
    std::uint64_t sum = 0;
    for (std::uint32_t p = 0; p < kGigabytePages; ++p) {
      sum += Cache_PageData(Cache_GetPage(file, (FirstPage() + p) * kPage, kPageAux), 0)[11];
    }
    benchmark::DoNotOptimize(sum);
    peak_kb = PeakResidentKB();
    state.counters["VmHWM_before_walk_MB"] = static_cast<double>(before_kb) / 1024;
    DB_Close(file);
  }
  state.counters["VmHWM_MB"] = static_cast<double>(peak_kb) / 1024;
  state.counters["pool_MB"] = static_cast<double>(Cache_PoolSizeKB()) / 1024;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path) >> 20);
}
BENCHMARK(BM_WalkMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

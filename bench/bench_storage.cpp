// The compound file's throughput beside plain file access to the same bytes, and the cost of a
// commit by the number of pages it changed.
//   Write/Read: a 100 MB stream in 4096-byte pages (with the commit) against pwrite and pread
//   of a plain file (with its fsync), in the same run and folder.
//   Commit/N/M: change N pages spread over an M MB stream, then commit; the cost should follow
//   N, not M.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "bench/work_files.h"

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kTotal = 100u << 20;
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::string Folder() {
  std::string dir = Bench_Folder("gvx_bench_storage");
  return dir;
}

std::vector<char> PageBytes() {
  std::vector<char> page(kPage);
  for (std::size_t i = 0; i < kPage; ++i) page[i] = static_cast<char>(i * 31 + 7);
  return page;
}

void Remove(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-journal");
}

// Writes the 100 MB stream "AUX.DB" into a new compound file and commits it.
void WriteStorage(const std::string& path, std::size_t total) {
  Remove(path);
  IStorage* root = nullptr;
  StgCreateDocfile(path.c_str(), kRW, 0, &root);
  IStream* s = nullptr;
  root->CreateStream(u"AUX.DB", kRW, 0, 0, &s);
  const auto page = PageBytes();
  ULONG n = 0;
  for (std::size_t off = 0; off < total; off += kPage) s->Write(page.data(), kPage, &n);
  s->Release();
  if (root->Commit(STGC_OVERWRITE) != S_OK) std::abort();
  root->Release();
}

void BM_PlainFileWrite(benchmark::State& state) {
  const std::string path = Folder() + "/plain.bin";
  const auto page = PageBytes();
  for (auto _ : state) {
    std::filesystem::remove(path);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    for (std::size_t off = 0; off < kTotal; off += kPage)
      if (::pwrite(fd, page.data(), kPage, static_cast<off_t>(off)) != kPage) std::abort();
    ::fdatasync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StorageWrite(benchmark::State& state) {
  const std::string path = Folder() + "/storage.gvx";
  for (auto _ : state) WriteStorage(path, kTotal);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_StorageWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PlainFileRead(benchmark::State& state) {
  const std::string path = Folder() + "/plain.bin";
  std::vector<char> buf(kPage);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    for (std::size_t off = 0; off < kTotal; off += kPage)
      if (::pread(fd, buf.data(), kPage, static_cast<off_t>(off)) != kPage) std::abort();
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_StorageRead(benchmark::State& state) {
  const std::string path = Folder() + "/storage.gvx";
  std::vector<char> buf(kPage);
  for (auto _ : state) {
    IStorage* root = nullptr;
    if (StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                       &root) != S_OK)
      std::abort();
    IStream* s = nullptr;
    root->OpenStream(u"AUX.DB", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    ULONG n = 0;
    for (std::size_t off = 0; off < kTotal; off += kPage) {
      s->Read(buf.data(), kPage, &n);
      if (n != kPage) std::abort();
    }
    s->Release();
    root->Release();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_StorageRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Arguments: pages changed, stream size in MB.
void BM_Commit(benchmark::State& state) {
  const std::size_t changed = static_cast<std::size_t>(state.range(0));
  const std::size_t total = static_cast<std::size_t>(state.range(1)) << 20;
  const std::string path = Folder() + "/commit-" + std::to_string(state.range(1)) + ".gvx";
  WriteStorage(path, total);
  IStorage* root = nullptr;
  StgOpenStorage(path.c_str(), nullptr, kRW, nullptr, 0, &root);
  IStream* s = nullptr;
  root->OpenStream(u"AUX.DB", nullptr, kRW, 0, &s);
  auto page = PageBytes();
  const std::size_t pages = total / kPage;
  std::size_t round = 0;
  for (auto _ : state) {
    // Spread the changed pages over the whole stream.
    for (std::size_t i = 0; i < changed; ++i) {
      const std::size_t p = (i * (pages / changed) + round) % pages;
      page[0] = static_cast<char>(round);
      ULONG n = 0;
      s->Seek(static_cast<LARGE_INTEGER>(p * kPage), STREAM_SEEK_SET, nullptr);
      s->Write(page.data(), kPage, &n);
    }
    if (root->Commit(STGC_OVERWRITE) != S_OK) std::abort();
    ++round;
  }
  s->Release();
  root->Release();
  state.counters["pages"] = static_cast<double>(changed);
}
BENCHMARK(BM_Commit)
    ->Args({1, 100})
    ->Args({100, 100})
    ->Args({10000, 100})
    ->Args({1, 10})
    ->Args({100, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

// RTF import of a narrative report of about 10 MB (some 2,000 pages): the report's RTF is made
// from the people of the generated 100,000-person file (their names, sexes, years and places of
// the file's name lists) the way the narrative reports write it: a page mark for every page,
// index keys for every person, bold names, a heading style, tabs, accented names as hex escapes
// and characters outside the code page as \u. One iteration imports the whole text into a new
// document. The counters give the source's size and the import's peak memory (every allocation
// the import made and had not yet freed, at its highest) as a multiple of it.
//
//   ./go bench, or: taskset -c 7 build/release/bench/bench_rtf_import
#include <benchmark/benchmark.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "bench/narrative_rtf.h"
#include "platform/richtext/rtf_import.h"

namespace {

// Bytes allocated and not yet freed, and the highest that reached, counted by the allocation
// functions below.
std::atomic<std::int64_t> live_bytes{0};
std::atomic<std::int64_t> peak_bytes{0};

void note_alloc(std::size_t size) {
  const std::int64_t now = live_bytes += std::int64_t(size);
  std::int64_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// Each block carries its size in front, so that freeing can count it.
void* operator new(std::size_t size) {
  auto* block = static_cast<std::size_t*>(std::malloc(size + 16));
  if (!block) throw std::bad_alloc();
  block[0] = size;
  note_alloc(size);
  return reinterpret_cast<char*>(block) + 16;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  if (!p) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - 16);
  live_bytes -= std::int64_t(block[0]);
  std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

void ImportNarrative(benchmark::State& state) {
  static const std::string rtf = NarrativeRtf(10 * 1000 * 1000);
  std::int64_t peak = 0;
  std::int32_t characters = 0;
  for (auto _ : state) {
    const std::int64_t before = live_bytes.load();
    peak_bytes = before;
    pg_ref doc = pgNew({0, 0, 432, 648});
    RtfImportFilter filter;
    std::string source = rtf;  // the filter reads it from memory, as the reports hand it over
    state.PauseTiming();
    const std::int64_t with_source = live_bytes.load();
    peak_bytes = with_source;
    state.ResumeTiming();
    filter.Open(&source, &pgScrapMemoryRead, 0, -1);
    if (filter.Import(doc, -1, 0xFFFFFF, 1, 0) != kPgNoError) state.SkipWithError("import failed");
    peak = peak_bytes.load() - with_source;
    characters = pgTextSize(doc);
    pgDispose(doc);
  }
  state.counters["source_MB"] = double(rtf.size()) / 1e6;
  state.counters["characters"] = characters;
  state.counters["peak_memory_x_source"] = double(peak) / double(rtf.size());
}
BENCHMARK(ImportNarrative)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

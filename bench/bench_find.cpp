// The search engine over generated family files:
//   NameNoMatch: a name search that matches nobody, so the whole file is read (every name).
//   BirthRange: a birth-date range search run to its end (every match marked).
//   AllTextNoMatch: the all-text search that matches nobody: every name, place, address,
//     citation, note and marriage of the file read.
//   NextOfMany: one Search_FindNext while nearly everybody matches (the step of Find next).
// 1,000,000 individuals (the shared generated file) and 100,000 with master sources, citations
// and notes (FamilyGen_SourcesAndNotesFile, shared with bench_gedcom_export). The counter
// new_per_scan counts the operator new calls of one whole scan: the engine allocates nothing per
// individual.
//
//   ./go bench, or: build/release/bench/bench_find --benchmark_filter=NameNoMatch
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "app/records/field_codes.h"
#include "app/sources/find/search.h"
#include "app/sources/sources_start.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "wrapper/date_parse.h"
#include "wrapper/error.h"

namespace {
std::atomic<std::uint64_t> g_news{0};
}  // namespace

void* operator new(std::size_t size) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Arg 0: 1,000,000 plain; 100,000 with sources and notes.
FamilyFile* Open(std::uint32_t n) {
  static std::uint32_t open_n = 0;
  static FamilyFile* file = nullptr;
  if (file != nullptr && open_n == n) return file;
  FamilyGen_Init();
  Sources_Start();
  if (file != nullptr) DB_Close(file);
  const std::string path =
      n >= 1000000 ? FamilyGen_SharedFile(n) : FamilyGen_SourcesAndNotesFile(n);
  ErrorFrame frame;
  frame.Run([&] { file = DB_OpenPath(path.c_str(), nullptr); });
  open_n = n;
  // Closed at exit, so that the kept file is not left as one that was not closed properly, which
  // the next run could not open without the question.
  static const bool closes = [] {
    std::atexit([] {
      if (file != nullptr) DB_Close(file);
      file = nullptr;
    });
    return true;
  }();
  (void)closes;
  return file;
}

// Runs a whole scan (Search_Begin, the setter, Search_FindNext to its end); answers the matches.
template <typename Set>
std::uint32_t Scan(FamilyFile* file, Set set) {
  Search_Begin(file);
  set();
  std::uint32_t found = 0;
  while (Search_FindNext() != 0) ++found;
  return found;
}

template <typename Set>
void RunScans(benchmark::State& state, Set set) {
  FamilyFile* file = Open(std::uint32_t(state.range(0)));
  if (file == nullptr) {
    state.SkipWithError("the family file could not be opened");
    return;
  }
  Scan(file, [&] { set(file); });  // the pages come into the pool once
  std::uint32_t found = 0;
  std::uint64_t news = 0;
  for (auto _ : state) {
    const std::uint64_t before = g_news.load();
    found = Scan(file, [&] { set(file); });
    news = g_news.load() - before;
  }
  state.counters["found"] = double(found);
  state.counters["new_per_scan"] = double(news);
}

void BM_NameNoMatch(benchmark::State& state) {
  RunScans(state,
           [](FamilyFile* file) { Search_SetText(file, IND_NAME, kSearchOpContains, "zqxj"); });
}
BENCHMARK(BM_NameNoMatch)->Arg(1000000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BirthRange(benchmark::State& state) {
  RunScans(state, [](FamilyFile* file) {
    Search_SetDate(file, IND_DATE_0, kSearchOpAtLeast, DateFromString(file, "1850", 0, 0, nullptr),
                   kSearchOpAtMost, DateFromString(file, "1860", 0, 0, nullptr));
  });
}
BENCHMARK(BM_BirthRange)->Arg(1000000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AllTextNoMatch(benchmark::State& state) {
  RunScans(state, [](FamilyFile* file) {
    Search_SetText(file, SRCH_TEXT_ALL, kSearchOpContains, "zqxj");
  });
}
BENCHMARK(BM_AllTextNoMatch)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NextOfMany(benchmark::State& state) {
  FamilyFile* file = Open(std::uint32_t(state.range(0)));
  if (file == nullptr) {
    state.SkipWithError("the family file could not be opened");
    return;
  }
  Search_Begin(file);
  Search_SetText(file, IND_NAME, kSearchOpNotEmpty, "");
  for (auto _ : state) {
    if (Search_FindNext() == 0) {
      state.PauseTiming();
      Search_Begin(file);
      Search_SetText(file, IND_NAME, kSearchOpNotEmpty, "");
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_NextOfMany)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

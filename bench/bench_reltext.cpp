// The relationship text library as the program meets it: loaded at start-up, then asked for texts
// by id. LookupAllIds asks for every id that has a text into a caller's buffer (the time is for
// the whole set); LoadLibrary maps the library afresh, resolves both exports and reads one text,
// the cost it adds to start-up (the unmapping after each run is not timed). The library is opened
// by path rather than linked, so that every LoadLibrary run really maps it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using RelTextStringFn = int (*)(std::uint32_t, char*, std::int32_t);
using RelTextStringLoadFn = const char* (*)(std::uint32_t);

void* OpenLibrary() {
  void* library = dlopen(GVX_RELTEXT_PATH, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    std::abort();
  }
  return library;
}

void LookupAllIds(benchmark::State& state) {
  void* library = OpenLibrary();
  auto text = reinterpret_cast<RelTextStringFn>(dlsym(library, "RelTextString"));
  char buffer[256];
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id = 0; id < 0x10000; ++id) {
    if (text(id, buffer, sizeof buffer) > 0) ids.push_back(id);
  }
  for (auto _ : state) {
    int total = 0;
    for (std::uint32_t id : ids) total += text(id, buffer, sizeof buffer);
    benchmark::DoNotOptimize(total);
  }
  state.counters["ids"] = static_cast<double>(ids.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
  dlclose(library);
}
BENCHMARK(LookupAllIds)->Unit(benchmark::kMicrosecond);

void LoadLibrary(benchmark::State& state) {
  for (auto _ : state) {
    void* library = OpenLibrary();
    auto load = reinterpret_cast<RelTextStringLoadFn>(dlsym(library, "RelTextString_Load"));
    auto text = reinterpret_cast<RelTextStringFn>(dlsym(library, "RelTextString"));
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(load(44922));
    // Start-up maps the library once and never unmaps it: the unload is not part of the cost.
    state.PauseTiming();
    dlclose(library);
    state.ResumeTiming();
  }
}
BENCHMARK(LoadLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace

// The runtime core's hot paths: opening and closing error frames around work that succeeds,
// unwinding through one, and the wrapper's allocator beside the C library's.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

void BM_FrameAroundSuccess(benchmark::State& state) {
  int value = 0;
  for (auto _ : state) {
    ErrorFrame frame;
    benchmark::DoNotOptimize(frame.Run([&] { ++value; }));
  }
}
BENCHMARK(BM_FrameAroundSuccess);

void BM_FrameUnwind(benchmark::State& state) {
  for (auto _ : state) {
    ErrorFrame frame;
    benchmark::DoNotOptimize(frame.Run([] { Error(kErrCancelled, 0); }));
    ErrorClear();
  }
}
BENCHMARK(BM_FrameUnwind);

void BM_GvxMallocFree(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    void* p = GVX_Malloc(bytes);
    benchmark::DoNotOptimize(p);
    GVX_Free(&p);
  }
}
BENCHMARK(BM_GvxMallocFree)->Arg(64)->Arg(4096);

void BM_CallocFree(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    void* p = std::calloc(1, bytes);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_CallocFree)->Arg(64)->Arg(4096);

}  // namespace

// The process's resident set, for the benchmarks that count what a run keeps in memory.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>

// The resident bytes as /proc/self/statm gives them; 0 when it cannot be read.
inline std::uint64_t Bench_ResidentBytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2 || resident < 0) resident = 0;
  std::fclose(f);
  return static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

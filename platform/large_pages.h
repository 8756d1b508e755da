// Large blocks backed by huge pages where the system offers them: a page-sized picture (a scan of
// 2,480 x 3,508 pixels is 35 MB) otherwise takes some nine thousand page faults as it is first
// written, which on a loaded machine cost more than decoding it.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Asks for huge pages for the whole 2 MB stretches inside a block that has not been written yet
// (the advice only shapes how its pages are first made; nothing changes for what it holds).
// Blocks under 4 MB are left alone.
inline void LargePages_Advise(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (data == nullptr || bytes < 2 * kHuge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

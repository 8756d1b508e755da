// Pool memory blocks for the archive-CD engine: runs of clean kind-11 frames keyed by a 24-bit
// handle. The first u32 of a block holds its frame count; the caller's data starts 4 bytes in.
// The engine calls these through C-style callbacks, so no error may unwind out of them.
#include <cstdint>

#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

std::uint32_t BlockOffset(std::uint32_t handle) { return (handle & 0xFFFFFFu) * 256u; }

template <typename Work>
std::int32_t Guarded(Work&& work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code != 0) ErrorClear();
  return code;
}

}  // namespace

std::int32_t PoolMem_Alloc(FamilyFile* file, std::uint32_t handle, std::uint32_t size,
                           void** data) {
  *data = nullptr;
  return Guarded([&] {
    const std::uint64_t frames = (std::uint64_t{size} + 4) / kPageSize + 1;
    if (frames > static_cast<std::uint64_t>(g_pool.size)) Error(kErrDbNoFrame, 0);
    const int n = static_cast<int>(frames);
    const int row = Cache_AllocRows(n, file, BlockOffset(handle), 0, kPagePoolMemory, 0);
    unsigned char* frame = Pool_Frame(row);
    Le_Put32(frame, 0, static_cast<std::uint32_t>(n));
    *data = frame + 4;
  });
}

std::int32_t PoolMem_Get(FamilyFile* file, std::uint32_t handle, void** data) {
  *data = nullptr;
  return Guarded([&] {
    const std::uint32_t offset = BlockOffset(handle);
    const int row = Cache_FindRun(file, offset, kPagePoolMemory, 1);
    if (row < 0) return;
    const int n = Le_Get16(Pool_Frame(row), 0);
    if (n < 1 || Cache_FindRun(file, offset, kPagePoolMemory, n) != row) return;
    for (int i = 0; i < n; ++i) Cache_PageDataClean(row + i);
    *data = Pool_Frame(row) + 4;
  });
}

std::int32_t PoolMem_FreeAll(FamilyFile* file) {
  return Guarded([&] { Cache_DropKind(file, kPagePoolMemory); });
}

/*
 * Hands out heap blocks behind opaque handles, so a block's bytes can move while its handle stays
 * the same. A set of live handles decides whether a handle may be followed, and a map from each
 * block's first byte leads back to its handle. Allocation enters a block in both, resizing re-keys
 * the map, and freeing removes it from both, so the two must change together.
 */
#include "platform/win/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/win/process.h"

struct HGLOBAL__ {
  std::byte* bytes;
  std::size_t size;
  UINT flags;
  unsigned locks;
};

namespace {

// Live handles and the handle behind each block's first byte, so that a stale or foreign handle
// is answered as invalid instead of being followed.
std::unordered_set<HGLOBAL>& live() {
  static std::unordered_set<HGLOBAL> handles;
  return handles;
}
std::unordered_map<const void*, HGLOBAL>& by_address() {
  static std::unordered_map<const void*, HGLOBAL> map;
  return map;
}
int failures_to_inject = 0;

bool inject_failure() {
  if (failures_to_inject <= 0) return false;
  --failures_to_inject;
  return true;
}

// Looks up the pointer value without dereferencing it, so an already freed handle can still be
// tested.
bool valid(HGLOBAL block) { return block != nullptr && live().count(block) != 0; }

// Blocks always have at least one byte so that each has a distinct address.
std::byte* allocate_bytes(std::size_t bytes) {
  return static_cast<std::byte*>(std::malloc(bytes == 0 ? 1 : bytes));
}

}  // namespace

void global_memory_fail_next(int n) { failures_to_inject = n; }

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  if (inject_failure()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::byte* data = allocate_bytes(bytes);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) std::memset(data, 0, bytes == 0 ? 1 : bytes);
  // The size kept is the one requested: a zero-byte block owns one byte but reports 0.
  auto* block = new HGLOBAL__{data, bytes, flags, 0};
  live().insert(block);
  by_address()[data] = block;
  return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags) {
  if (!valid(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (block->locks != 0 && (block->flags & GMEM_MOVEABLE)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a locked moveable block cannot move
    return nullptr;
  }
  // Comes after the handle and lock checks, so a call they reject does not use up an injected
  // failure.
  if (inject_failure()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::byte* data = allocate_bytes(bytes);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Growing 10 bytes to 16 copies 10 and can zero the other 6; shrinking 16 to 10 copies 10 and
  // zeroes none.
  const std::size_t kept = bytes < block->size ? bytes : block->size;
  std::memcpy(data, block->bytes, kept);
  if ((flags & GMEM_ZEROINIT) && bytes > kept) std::memset(data + kept, 0, bytes - kept);
  // The old address is the map's key, so it must go before the bytes are replaced. Pointers
  // obtained earlier dangle from here on, though the handle stays good.
  by_address().erase(block->bytes);
  std::free(block->bytes);
  block->bytes = data;
  block->size = bytes;
  by_address()[data] = block;
  return block;
}

void* GlobalLock(HGLOBAL block) {
  if (!valid(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Stops at 255, so the count fits the mask GlobalFlags applies.
  if (block->locks < GMEM_LOCKCOUNT) ++block->locks;
  return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL block) {
  if (!valid(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (block->locks > 0) --block->locks;
  // Clears the error so that a FALSE meaning "unlocked" can be told from one for an invalid
  // handle.
  SetLastError(ERROR_SUCCESS);
  return block->locks != 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!valid(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  live().erase(block);
  by_address().erase(block->bytes);
  std::free(block->bytes);
  delete block;
  return nullptr;
}

std::size_t GlobalSize(HGLOBAL block) { return valid(block) ? block->size : 0; }

UINT GlobalFlags(HGLOBAL block) {
  if (!valid(block)) return GMEM_INVALID_HANDLE;
  return block->locks & GMEM_LOCKCOUNT;
}

HGLOBAL GlobalHandle(const void* bytes) {
  auto it = by_address().find(bytes);
  return it == by_address().end() ? nullptr : it->second;
}

// The cast comes before the shift because 1 << 31 does not fit a 32-bit signed int.
std::size_t GlobalCompact(DWORD) { return static_cast<std::size_t>(1) << 31; }

/*
 * Supplies the program's memory from two separate sources: the runtime heap (the GVX_, Huge_ and
 * Far_ functions) and the system's global handles (the Global_ functions). Most allocators loop,
 * raising a retryable error after each failure, while Global_SmartAlloc frees caches and may give
 * up with null. A block must go back through the family it came from. The heap names all end in
 * GVX_Malloc, GVX_Realloc and GVX_Free, so those are interchangeable.
 */
#include "wrapper/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/win/global_memory.h"
#include "wrapper/instance.h"

namespace {

int failures_to_inject = 0;

// Uses up one injected failure per attempt, retries included: after memory_fail_next(2) a
// GVX_Malloc raises its error twice and succeeds on the third try.
bool inject_failure() {
  if (failures_to_inject <= 0) return false;
  --failures_to_inject;
  return true;
}

// Zero-sized requests still get a distinct block, as the runtime heap gives.
std::size_t at_least_one(std::size_t bytes) { return bytes == 0 ? 1 : bytes; }

void* try_malloc(std::size_t bytes) {
  if (inject_failure()) return nullptr;
  void* block = std::malloc(at_least_one(bytes));
  // Clears all the usable bytes, not just those requested, because try_realloc relies on it. If a
  // 10-byte request gets 24 usable bytes and grows to 20 in place, nothing is cleared then, yet
  // bytes 10 to 19 must read as zero.
  if (block != nullptr) std::memset(block, 0, malloc_usable_size(block));
  return block;
}

void* try_realloc(void* block, std::size_t bytes) {
  if (inject_failure()) return nullptr;
  const std::size_t old_usable = block ? malloc_usable_size(block) : 0;
  // A size of 0 is raised to 1, since realloc with 0 may free the block and return null, which
  // would look like a shortage.
  void* grown = std::realloc(block, at_least_one(bytes));
  if (grown != nullptr) {
    const std::size_t new_usable = malloc_usable_size(grown);
    if (new_usable > old_usable) {
      std::memset(static_cast<char*>(grown) + old_usable, 0, new_usable - old_usable);
    }
  }
  return grown;
}

constexpr std::size_t kSmartAllocRetryLimit = 1024 * 1024;

}  // namespace

void memory_fail_next(int n) { failures_to_inject = n; }

void* GVX_Malloc(std::size_t bytes) {
  for (;;) {
    if (void* block = try_malloc(bytes)) return block;
    Error(kErrHeapExhausted, 1);
  }
}

void* GVX_MallocDebug(std::size_t bytes) { return GVX_Malloc(bytes); }

void* GVX_Realloc(void* block, std::size_t bytes) {
  for (;;) {
    // A failed attempt leaves the old block intact, so the loop can pass it again, and after
    // Cancel the caller still owns it. A null block acts as a new allocation.
    if (void* grown = try_realloc(block, bytes)) return grown;
    Error(kErrHeapExhausted, 1);
  }
}

void* GVX_ReallocDebug(void* block, std::size_t bytes) { return GVX_Realloc(block, bytes); }

void** GVX_Free(void** variable) {
  if (variable != nullptr && *variable != nullptr) {
    std::free(*variable);
    *variable = nullptr;
  }
  // Returns the address it was given, not the freed block.
  return variable;
}

void** GVX_FreeDebug(void** variable) { return GVX_Free(variable); }

// The caller's code is not used: on this system huge blocks come from the runtime heap, whose
// shortage is always 406.
void* Huge_Alloc(std::size_t bytes, ErrorCode) { return GVX_Malloc(bytes); }
void* Huge_Alloc_Dump(std::size_t bytes, ErrorCode code, int, int) { return Huge_Alloc(bytes, code); }
void* Far_Alloc(std::size_t bytes, ErrorCode code) { return Huge_Alloc(bytes, code); }
void* Far_Alloc_Dump(std::size_t bytes, ErrorCode code, int, int) { return Huge_Alloc(bytes, code); }
void* Huge_ReAlloc(void* block, std::size_t bytes, ErrorCode) { return GVX_Realloc(block, bytes); }
void* Far_ReAlloc(void* block, std::size_t bytes, ErrorCode code) {
  return Huge_ReAlloc(block, bytes, code);
}

int Huge_Free(void** variable) {
  GVX_Free(variable);
  return 1;
}

int Far_Free(void** variable) { return Huge_Free(variable); }

HGLOBAL Global_Alloc(std::size_t bytes, ErrorCode code) {
  for (;;) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (block == nullptr) block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (block != nullptr) return block;
    Error(code, 1);
  }
}

HGLOBAL Global_Alloc_Dump(std::size_t bytes, ErrorCode code) { return Global_Alloc(bytes, code); }

HGLOBAL Global_ReAlloc(HGLOBAL block, std::size_t bytes, ErrorCode code) {
  for (;;) {
    // The caller must go on with the returned handle. On failure the old one stays valid for the
    // next attempt.
    HGLOBAL grown = GlobalReAlloc(block, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (grown == nullptr) grown = GlobalReAlloc(block, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (grown != nullptr) return grown;
    Error(code, 1);
  }
}

void* Global_Lock(HGLOBAL block) {
  void* bytes = GlobalLock(block);
  if (bytes == nullptr) Error(kErrMemoryLock, 0);
  return bytes;
}

int Global_Unlock(HGLOBAL block) {
  // GlobalUnlock gives nonzero while locks remain, so nested locks are reported: a block locked
  // twice reaches ErrorCheck at its first unlock.
  if (GlobalUnlock(block)) return ErrorCheck(kErrMemoryStillLocked, 0);
  return 0;
}

void Global_Free(HGLOBAL* variable) {
  if (variable == nullptr || *variable == nullptr) return;
  GlobalFree(*variable);
  *variable = nullptr;
}

bool Global_Valid(HGLOBAL block) { return (GlobalFlags(block) & GMEM_INVALID_HANDLE) == 0; }

std::size_t Global_Size(HGLOBAL block) { return Global_Valid(block) ? GlobalSize(block) : 0; }

// Up to 1048576 bytes there are three attempts: at once, after compaction, and after the callbacks
// and another compaction. A larger request is tried once; the callbacks still run, but it then
// returns null. The block is zero-filled only if flags ask for it.
HGLOBAL Global_SmartAlloc(std::uint16_t flags, std::size_t bytes) {
  if (HGLOBAL block = GlobalAlloc(flags, bytes)) return block;
  if (bytes <= kSmartAllocRetryLimit) {
    GlobalCompact(0xFFFFFFFFu);
    GlobalCompact(0xFFFFFFFFu);
    if (HGLOBAL block = GlobalAlloc(flags, bytes)) return block;
  }
  const WrapperCallbacks& callbacks = Wrapper_Callbacks();
  // Either callback may be unregistered, so each is tested by itself.
  if (callbacks.image_cache_release) callbacks.image_cache_release(0);
  if (callbacks.pcd_picker_flush) callbacks.pcd_picker_flush();
  if (bytes > kSmartAllocRetryLimit) return nullptr;
  GlobalCompact(0xFFFFFFFFu);
  GlobalCompact(0xFFFFFFFFu);
  return GlobalAlloc(flags, bytes);
}

void Handle_DumpStatus() {}
void Uninit_Dump() {}

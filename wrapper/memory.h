// The memory layer. Allocations never return null for lack of memory: they raise their error
// code as retryable and try again after the user chose Retry (Cancel unwinds to the caller's
// frame). Releasing functions take the address of the caller's variable and clear it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/types.h"
#include "wrapper/error.h"

// Runtime heap. Blocks are zero-filled; a grown block has its added bytes zero-filled.
void* GVX_Malloc(std::size_t bytes);
void* GVX_MallocDebug(std::size_t bytes);
void* GVX_Realloc(void* block, std::size_t bytes);
void* GVX_ReallocDebug(void* block, std::size_t bytes);
void** GVX_Free(void** variable);
void** GVX_FreeDebug(void** variable);

// Typed form of GVX_Free: frees *variable and clears it.
template <typename T>
void GVX_FreeVar(T*& variable) {
  void* p = const_cast<void*>(static_cast<const void*>(variable));
  GVX_Free(&p);
  variable = nullptr;
}

// Huge and far blocks. On this system they are runtime-heap blocks. Far sizes were 16-bit once;
// a larger size is allocated in full, never cut.
void* Huge_Alloc(std::size_t bytes, ErrorCode code);
void* Huge_Alloc_Dump(std::size_t bytes, ErrorCode code, int tag1, int tag2);
void* Far_Alloc(std::size_t bytes, ErrorCode code);
void* Far_Alloc_Dump(std::size_t bytes, ErrorCode code, int tag1, int tag2);
void* Huge_ReAlloc(void* block, std::size_t bytes, ErrorCode code);
void* Far_ReAlloc(void* block, std::size_t bytes, ErrorCode code);
int Huge_Free(void** variable);
int Far_Free(void** variable);

// Handle-based global memory.
HGLOBAL Global_Alloc(std::size_t bytes, ErrorCode code);
HGLOBAL Global_Alloc_Dump(std::size_t bytes, ErrorCode code);
HGLOBAL Global_ReAlloc(HGLOBAL block, std::size_t bytes, ErrorCode code);
void* Global_Lock(HGLOBAL block);
int Global_Unlock(HGLOBAL block);
void Global_Free(HGLOBAL* variable);
bool Global_Valid(HGLOBAL block);
std::size_t Global_Size(HGLOBAL block);
// The one allocation that may return null: it asks the main program to release its caches first.
HGLOBAL Global_SmartAlloc(std::uint16_t flags, std::size_t bytes);

void Handle_DumpStatus();
void Uninit_Dump();

// Test seam: the next n runtime-heap allocations fail as if memory were short.
void memory_fail_next(int n);

// Handle-based global memory: moveable blocks that a caller locks to reach their bytes. The
// clipboard and a few older interfaces pass data this way.
#pragma once

#include <cstddef>

#include "platform/win/types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_SHARE = GMEM_DDESHARE;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

// Null when the block cannot be had; the bytes are zero when GMEM_ZEROINIT is given.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// Resizes an unlocked (or fixed) block; added bytes are zero with GMEM_ZEROINIT. Null on failure,
// with the old block left as it was.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
// Null for an invalid handle; otherwise the bytes, and the lock count grows by one.
void* GlobalLock(HGLOBAL block);
// FALSE when the block is now unlocked (or was never locked), TRUE while it is still locked.
BOOL GlobalUnlock(HGLOBAL block);
// Null on success, the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// The lock count in the low byte, GMEM_INVALID_HANDLE for a handle that is not a live block.
UINT GlobalFlags(HGLOBAL block);
// The handle whose bytes start at this address, or null.
HGLOBAL GlobalHandle(const void* bytes);
// Nothing to compact on this system: answers the largest block one could ask for.
std::size_t GlobalCompact(DWORD min_free);

// Test seam: the next n allocations and reallocations fail as if memory were short.
void global_memory_fail_next(int n);

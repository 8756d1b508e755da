// The page pool: one program-wide set of 4096-byte frames shared by every open family file.
// It caches stream pages, holds the three pinned context pages of every open FamilyFile, the
// memory-only mark-bitmap pages and memory blocks lent to the archive-CD engine.
//
// Reading and writing: Cache_GetPage finds (or loads) the row of a page, Cache_PageData gives
// its 4096 bytes and, for a write, marks it dirty. An address stays valid only until the frame
// is reused; data pages are never pinned, and the frame touched last is the last one the
// replacement picks, so callers hold only the few pages they are working on.
//
// Which copy of a page a reader sees depends on the file's transaction mode (transaction.h):
// in mode 2 (undone) changed pages are hidden, in modes 3 and 4 (redone, maintenance) the
// changed or spilled copy wins over the committed one.
#pragma once

#include <cstdint>

#include "app/store/family_file.h"

constexpr std::uint32_t kPageSize = 4096;
constexpr int kPoolMinFrames = 64;
// 128 MB at most: copying or importing a file of 100,000 people works on two files of some 40 MB
// each, and merging such a file into a copy of itself on a file of some 70 MB beside the second
// one; a smaller pool reads most pages back several times and commits at every spill. The hash
// links are 16-bit row numbers, the pool size itself standing for "none" (and rows fit the
// signed 16-bit slots of the mark-page table).
constexpr int kPoolMaxFrames = 32768;
static_assert(kPoolMaxFrames < 0xFFFF && kPoolMaxFrames - 1 <= INT16_MAX);
// The page hash: a class of buckets each for IND.DB pages, AUX.DB pages and the rest, each as
// wide as the largest pool, so that a page shares its bucket with few others however full the
// pool is.
constexpr int kPoolBucketsPerClass = 32768;
constexpr int kPoolBuckets = 3 * kPoolBucketsPerClass;

// Sizing from the settings (at start-up, through DB_InitModule); 614 (with Retry) when not even
// the smallest pool can be had.
void Cache_Init();
// Allocates a pool of n frames, n clamped to kPoolMinFrames-kPoolMaxFrames; false when memory is
// short.
bool Cache_AllocPool(int n);
void Cache_FreePool();
int Cache_PoolSizeKB();
int Cache_PoolFrames();

// The row holding the page of `kind` that contains byte `offset` of the file's stream, loading
// it when needed. A page at or past the end of its stream comes back zero-filled and dirty.
int Cache_GetPage(FamilyFile* file, std::uint32_t offset, std::uint32_t kind);
// The row's 4096 bytes; a dirty touch marks the row changed (and a transactional kind's file
// changed). Every touch makes the row the most recently used.
unsigned char* Cache_PageData(int row, int dirty);
inline unsigned char* Cache_PageDataDirty(int row) { return Cache_PageData(row, 1); }
inline unsigned char* Cache_PageDataClean(int row) { return Cache_PageData(row, 0); }
// The page's bytes in one call: Cache_PageData(Cache_GetPage(file, offset, kind), dirty).
unsigned char* Cache_GetPageData(FamilyFile* file, std::uint32_t offset, std::uint32_t kind,
                                 int dirty);
// A hint that the `bytes` bytes from `offset` (within one page) are read soon: their memory is
// asked for where the look-up memory names the page's row. Nothing is loaded, touched or
// changed, so that the pool behaves as it would without the hint.
void Cache_PrefetchPageData(FamilyFile* file, std::uint32_t offset, std::uint32_t kind,
                            std::uint32_t bytes);

// n consecutive frames labelled with consecutive pages from offset (kind 11: offset + 1 each).
// With kind 2 and no file, a new context: the owner of the rows is the first frame's address.
int Cache_AllocRows(int n, FamilyFile* file, std::uint32_t offset, int dirty, std::uint32_t kind,
                    int zero);
// The first of n consecutive frames already holding consecutive pages, or -1.
int Cache_FindRun(FamilyFile* file, std::uint32_t offset, std::uint32_t kind, int n);
void Cache_ReadPage(int row);
void Cache_WritePage(int row);
void Cache_ReadContext(int row);
void Cache_WriteContext(FamilyFile* file);
// Writes every dirty page of the file except mark pages; nothing for a read-only file.
void Cache_FlushFile(FamilyFile* file);
// Return rows to the free list without writing. Cache_DropFile frees the context itself.
void Cache_DropFile(FamilyFile* file);
void Cache_DropKind(FamilyFile* file, std::uint32_t kind);
void Cache_FreeRow(int row);
// The next row of the file and kind after *pos (start with -1): its page address and offset;
// null with *pos = -1 at the end.
unsigned char* Cache_NextRowOfKind(FamilyFile* file, std::uint32_t kind, int* pos,
                                   std::uint32_t* offset);
// The row of a pool address, -1 when the address is not in the pool.
int Cache_RowOfAddress(const void* address);

// Mark bitmap: one bit per record number in memory-only pages.
// The row of the page holding that byte of the bitmap: created zero-filled when create is set,
// else -1 when absent.
int Mark_GetPage(FamilyFile* file, std::uint32_t byte_offset, int create);
void Cache_ResetKind9(FamilyFile* file, int ignored);
std::uint32_t DB_GetSlotValue(FamilyFile* file);
// The record number of the set bit of rank k (from 0); 0 when k is not below the count.
std::uint32_t Cache_SeekRecord(FamilyFile* file, int ignored, std::uint32_t k);
constexpr std::uint32_t kMarkHighestBit = 184u * 32768u - 1u;

// Pool memory blocks lent to the archive-CD engine: each runs under its own error frame and
// returns the error code it caught (0 on success). Blocks are clean and may vanish whenever
// their frames are needed; PoolMem_Get then answers a null address and 0.
std::int32_t PoolMem_Alloc(FamilyFile* file, std::uint32_t handle, std::uint32_t size, void** data);
std::int32_t PoolMem_Get(FamilyFile* file, std::uint32_t handle, void** data);
std::int32_t PoolMem_FreeAll(FamilyFile* file);

// The pool's self-check; show reports each broken rule's code and ends with "Completed".
bool Cache_Check(int show);

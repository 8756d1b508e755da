// HugeBuf: the program's growable byte buffer. Report lines, search results, network messages,
// text pools, arrays of fixed-size elements and compressed streams all live in one.
//
// A buffer is one pointer to one heap block: a u32 length (bytes in use), a u32 capacity (the
// whole block, this 8-byte head included), then the data. A null block is an empty buffer.
// Capacity only grows; nothing shrinks a block before HugeBuf_Free. A first block is what was
// asked for, rounded up to the next 16 bytes (32 KB for the Large forms); a block that must grow
// grows to that or to half as large again, whichever is more, so a buffer built a piece at a
// time is not copied over for every piece. Growing may move the block: a pointer into the data
// does not survive an operation that lengthens the buffer.
//
// Ownership: the buffer owns its block, but nothing frees it implicitly: every owner calls
// HugeBuf_Free itself before dropping the buffer. The type cannot be copied; HugeBuf_Swap
// exchanges two blocks.
//
// Offsets and counts are the caller's to keep within the data, except where an operation says
// it checks them. Memory shortage raises 406 (new block) or 407 (grown block).
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/win/files.h"

struct HugeBufBlock;

struct HugeBuf {
  HugeBuf() = default;
  ~HugeBuf() = default;  // HugeBuf_Destroy: the owner frees the block
  HugeBuf(const HugeBuf&) = delete;
  HugeBuf& operator=(const HugeBuf&) = delete;

  HugeBufBlock* block_ = nullptr;
};

constexpr std::int32_t kErrHugeBufAlloc = 406;
constexpr std::int32_t kErrHugeBufRealloc = 407;
constexpr std::int32_t kErrImplode = 210;
constexpr std::int32_t kErrExplode = 211;
constexpr std::int32_t kErrCompressWorkArea = 541;
// A write to a file fell short: 530 when the disk is full, 527 otherwise.
constexpr std::int32_t kErrWriteShort = 527;
constexpr std::int32_t kErrDiskFull = 530;

void HugeBuf_Init(HugeBuf* buf);
void HugeBuf_Destroy(HugeBuf* buf);
// Releases the block; the buffer may be used again.
void HugeBuf_Free(HugeBuf* buf);

std::uint32_t HugeBuf_Length(const HugeBuf* buf);
// Size of the whole block, head included; 0 without a block.
std::uint32_t huge_buf_capacity(const HugeBuf* buf);
// REQUIRES: the buffer has a block.
std::uint8_t* HugeBuf_Ptr(const HugeBuf* buf, std::uint32_t off);

// Makes room for n data bytes; with `set` nonzero the length becomes n (which may shrink it).
// Bytes the buffer never used read as zero.
void HugeBuf_Reserve(HugeBuf* buf, std::uint32_t n, int set);
void HugeBuf_ReserveLarge(HugeBuf* buf, std::uint32_t n, int set);

void HugeBuf_Append(HugeBuf* buf, const void* bytes, std::uint32_t n);
void HugeBuf_AppendLarge(HugeBuf* buf, const void* bytes, std::uint32_t n);
// Appends a 0-terminated 8-bit text with its terminator.
void HugeBuf_AppendZ(HugeBuf* buf, const char* text);
// Keeps the buffer as one 0-terminated text: a trailing 0 is dropped before the text and its
// terminator are appended.
void HugeBuf_AppendString(HugeBuf* buf, const char* text);
void HugeBuf_AppendBuf(HugeBuf* buf, const HugeBuf* other);
// Appends bytes off..off+n-1 of other; nothing when they are not all within it.
void HugeBuf_AppendRange(HugeBuf* buf, const HugeBuf* other, std::uint32_t off, std::uint32_t n);
// An offset past the end inserts at the end.
void HugeBuf_Insert(HugeBuf* buf, std::uint32_t off, std::uint32_t n, const void* bytes);
void HugeBuf_InsertText(HugeBuf* buf, std::uint32_t off, const char* text);
// Removes n bytes at off; a range reaching past the end removes only what is there.
void HugeBuf_Delete(HugeBuf* buf, std::uint32_t off, std::uint32_t n);
// Copies at most n bytes from off; returns the count copied.
std::uint32_t HugeBuf_CopyOut(const HugeBuf* buf, void* dest, std::uint32_t off, std::uint32_t n);
// Shortens to n; never grows.
void HugeBuf_Truncate(HugeBuf* buf, std::uint32_t n);
// Zeroes the bytes in use and sets the length to 0; the block stays.
void HugeBuf_Clear(HugeBuf* buf);
void HugeBuf_Swap(HugeBuf* buf, HugeBuf* other);

// Writing the data out in 32000-byte pieces. Every piece is checked: a write that fails or
// falls short raises 530 (disk full) or 527, retryable, and Retry writes the rest of the piece
// again. The file and handle forms print "Writing:" progress lines on the standard output.
// `file` comes from the classic file calls (_lopen, _lcreat); `handle` is a system file
// descriptor, the platform having no handle-based file writes.
void HugeBuf_WriteFile(const HugeBuf* buf, HFILE file);
void HugeBuf_WriteHandle(const HugeBuf* buf, int handle);
void HugeBuf_WriteStream(const HugeBuf* buf, std::FILE* stream);

// Compresses src and appends the result to dest (whatever dest held stays in front); `raw`
// nonzero chooses the binary mode, 0 the text mode. Failure raises 210.
void HugeBuf_Implode(HugeBuf* dest, const HugeBuf* src, int raw);
// Decompresses src and appends the result to dest. Failure raises 211.
void HugeBuf_Explode(HugeBuf* dest, const HugeBuf* src);

// Overlap-safe byte move; returns dest.
void* Mem_Move(void* dest, const void* src, std::uint32_t n);

// Element views: the buffer as an array of fixed-size elements. The count is the length divided
// by the element size; setting a count reserves count x size bytes with the length set.
std::uint32_t huge_buf_element_count(const HugeBuf* buf, std::uint32_t size);
void huge_buf_set_element_count(HugeBuf* buf, std::uint32_t count, std::uint32_t size);

void HugeBuf_SetShortCount(HugeBuf* buf, std::uint32_t count);
std::uint32_t HugeBuf_LongCount(const HugeBuf* buf);
void HugeBuf_SetLongCount(HugeBuf* buf, std::uint32_t count);
std::uint32_t* HugeBuf_LongAt(const HugeBuf* buf, std::uint32_t i);
void PointBuf_Reserve(HugeBuf* buf, std::uint32_t count);
std::uint32_t KsModel_Count16(const HugeBuf* buf);
std::uint32_t KsItems_Count(const HugeBuf* buf);
void KsItems_SetCount(HugeBuf* buf, std::uint32_t count);

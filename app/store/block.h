// Blocks: the 64-byte units of AUX.DB that hold marriages, sub-records, chains, attachments,
// sources and the store's own lists, and the allocator that hands them out.
//
// Block n lies at byte n * 64 of AUX.DB, so page k holds blocks 64k to 64k + 63. Block 0 is
// never used: 0 means "no block" in every reference. An address returned here points into a
// page-pool page and stays valid while that page stays in the pool (the pool reuses the least
// recently touched frame first), so code holds the addresses of only the few blocks it is working
// on, and fetches a block again after a call that may allocate many pages.
//
// Layout of a block (kBlock* offsets):
//   bytes  width  field
//    0-58     59  payload, laid out by the block's type
//      59      1  type: the low 8 bits of the field code of what the block holds
//   60-63      4  owner: the record that owns the block, 0 for none; on a listed free block,
//                 the next listed block
// A free block has type AUX_DELETED; the u16 at bytes 0-1 is 1 while the block is on the free
// list. The free list names pages, not blocks: it holds at most one block of a page, never the
// page's first usable block, and a page joins it only while it has 16 or more free blocks.
//
// Allocation prefers locality: the page of the last allocation, then the most recently used
// pages in the pool, one that holds blocks of the same owner and record class first, then pages
// of the free list, and only then a new page at the end of the stream. AUX.DB never shrinks.
//
// Numbered errors: 523 for a block number of 0 or past the block count and for any damaged
// count, link or list read from the file; 301 when AUX.DB is full (4,000,000 blocks).
#pragma once

#include <cstdint>

struct FamilyFile;

constexpr std::uint32_t kBlockSize = 64;
constexpr std::uint32_t kBlocksPerPage = 64;
constexpr std::uint32_t kBlockPayloadSize = 59;
constexpr std::uint32_t kBlockType = 59;   // u8
constexpr std::uint32_t kBlockOwner = 60;  // u32
constexpr std::uint32_t kBlockListed = 0;  // u16 of a free block: 1 while on the free list
constexpr std::uint32_t kBlockNextListed = 60;
constexpr std::uint32_t kMaxBlocks = 4000000;
// A page joins the free list from this many free blocks on.
constexpr std::uint32_t kFreePageThreshold = 16;

constexpr std::int32_t kErrAuxFull = 301;  // AUX.DB holds 4,000,000 blocks

// Raises a numbered error of the block layer, which never comes back (no Retry).
[[noreturn]] void Block_Raise(std::int32_t code);

// The address of block n; for_write marks its page dirty. 523 for n = 0 or n >= the count.
unsigned char* Block_Get(FamilyFile* file, std::uint32_t n, int for_write);
// A new block of type fc owned by owner, its payload zeroed and preset by type; never 0. kind is
// the record class of the owner (0 individual, 9 marriage, 14 source, 20 fact label, 8 nodes of
// a block array, 15 the object storage's lists).
std::uint32_t Block_Alloc(FamilyFile* file, std::uint16_t fc, std::uint32_t owner, int kind);
// Frees block n; n = 0 and a block that is already free change nothing.
void Block_Free(FamilyFile* file, std::uint32_t n);

std::uint32_t Block_GetCount(FamilyFile* file);
std::uint32_t Block_GetUsed(FamilyFile* file);
// The size AUX.DB must have: the block count times 64.
std::uint64_t Block_GetStreamBytes(FamilyFile* file);

// Accessors by field id: the type with AUX_FIELDCODE, the owner with AUX_OWNER; any other id
// reads 0 and writes nothing (Block_SetFieldCode still marks the page dirty).
std::uint32_t Block_GetFieldCode(FamilyFile* file, std::uint32_t n, int field_id);
void Block_SetFieldCode(FamilyFile* file, std::uint32_t n, int field_id, std::uint16_t fc);
std::uint32_t Block_GetOwner(FamilyFile* file, std::uint32_t n, int field_id);
void Block_SetOwner(FamilyFile* file, std::uint32_t n, int field_id, std::uint32_t owner);
bool Block_IsFree(FamilyFile* file, std::uint32_t n);

// A copy of block n (payload and type) in the target file with the given owner; 0 for n = 0.
// References inside the payload are copied as they are.
std::uint32_t Block_CopyTo(FamilyFile* source, std::uint32_t n, FamilyFile* target,
                           std::uint32_t owner);
// The block *reference names, for writing; a new one (type fc, kind 0, or kind 9 for the second
// form) is stored into *reference first when it is 0.
unsigned char* Block_GetOrCreate(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference,
                                 std::uint16_t fc);
unsigned char* Block_GetOrCreate9(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference,
                                  std::uint16_t fc);

// The 128-byte record of individual n in IND.DB; 523 for n = 0 or n >= the record-slot count.
unsigned char* Ind_RecordAddress(FamilyFile* file, std::uint32_t n, int for_write);
// The block of marriage n.
unsigned char* Mrg_RecordAddress(FamilyFile* file, std::uint32_t n, int for_write);
// Hints that individual n's record or block n is read soon (Cache_PrefetchPageData); a number
// out of range is passed over.
void Ind_PrefetchRecord(FamilyFile* file, std::uint32_t n);
void Block_Prefetch(FamilyFile* file, std::uint32_t n);

// What the book model uses of the store.
unsigned char* Store_BlockRead(FamilyFile* file, std::uint32_t n);
unsigned char* Store_BlockWrite(FamilyFile* file, std::uint32_t n);
std::uint32_t Store_AllocBlock(FamilyFile* file, std::uint16_t fc, std::uint32_t owner, int kind);
void Store_FreeBlock(FamilyFile* file, std::uint32_t n);
// The store root block, made (type FIELDCODE_NONE, owner 0) and recorded in the header on
// first use; 0 for a null file.
std::uint32_t Store_RootBlock(FamilyFile* file);

// The allocator's steps, for its tests.
struct BlockPageScan {
  std::uint32_t same_owner;  // blocks of the owner and kind asked for
  std::uint32_t free;        // free blocks not on the free list
  std::uint32_t free_block;  // the lowest of them, 0 when none
};
// Scans the page holding block first_of_page (a multiple of 64). 523 when a block of the page
// has type AUX_OWNER or AUX_FIELDCODE.
BlockPageScan Block_ScanPage(const unsigned char* page, std::uint32_t first_of_page,
                             std::uint32_t owner, int kind);

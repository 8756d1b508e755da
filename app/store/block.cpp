// Block addresses, the accessors of the block header bytes, the record addresses of individuals
// and marriages, and the store root of the book model.
#include "app/store/block.h"

#include <cstring>

#include "app/store/block_types.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "app/store/page_pool.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

constexpr std::uint32_t kIndRecordSize = 128;
// 4096 / 128 = 32 records to a page.
constexpr std::uint32_t kIndRecordsPerPage = kPageSize / kIndRecordSize;
// Record offsets are 32-bit: no slot count read from the header may reach past them.
constexpr std::uint32_t kMaxIndSlots = 0xFFFFFFFFu / kIndRecordSize;

}  // namespace

void Block_Raise(std::int32_t code) {
  Error(code, 0);
  ErrorLongJmp(code);
}

// The cache takes the byte offset of the block itself and returns the start of its page, so the
// place within the page is added afterwards: block 130 is at byte 8320, on page 2, 2 * 64 = 128
// bytes in.
unsigned char* Block_Get(FamilyFile* file, std::uint32_t n, int for_write) {
  // The count comes from the header; a damaged one larger than AUX.DB can be must not carry a
  // block number past the stream's 32-bit offsets.
  if (n == 0 || n >= Block_GetCount(file) || n >= kMaxBlocks) DB_BadRecord(file, n, kPageAux);
  unsigned char* page = Cache_GetPageData(file, n * kBlockSize, kPageAux, for_write);
  return page + (n % kBlocksPerPage) * kBlockSize;
}

std::uint32_t Block_GetCount(FamilyFile* file) {
  return Le_Get32(DB_Image(file), kGdBlockCount.offset);
}

std::uint32_t Block_GetUsed(FamilyFile* file) {
  return Le_Get32(DB_Image(file), kGdBlocksInUse.offset);
}

// Widened before the multiplication: a damaged count of 0x04000000 would wrap to 0 in 32 bits.
std::uint64_t Block_GetStreamBytes(FamilyFile* file) {
  return std::uint64_t{Block_GetCount(file)} * kBlockSize;
}

// Another id returns before the block is looked up, so it reads 0 even for a block number that
// would raise 523.
std::uint32_t Block_GetFieldCode(FamilyFile* file, std::uint32_t n, int field_id) {
  if (field_id != AUX_FIELDCODE) return 0;
  return Le_Get8(Block_Get(file, n, 0), kBlockType);
}

// The lookup comes before the id test, so a bad n raises 523 whatever the id is. Only the low 8
// bits of fc are kept.
void Block_SetFieldCode(FamilyFile* file, std::uint32_t n, int field_id, std::uint16_t fc) {
  unsigned char* block = Block_Get(file, n, 1);
  if (field_id == AUX_FIELDCODE) Le_Put8(block, kBlockType, static_cast<std::uint8_t>(fc));
}

std::uint32_t Block_GetOwner(FamilyFile* file, std::uint32_t n, int field_id) {
  if (field_id != AUX_OWNER) return 0;
  return Le_Get32(Block_Get(file, n, 0), kBlockOwner);
}

void Block_SetOwner(FamilyFile* file, std::uint32_t n, int field_id, std::uint32_t owner) {
  if (field_id == AUX_OWNER) Le_Put32(Block_Get(file, n, 1), kBlockOwner, owner);
}

// Block 0 counts as not free, while a number past the block count still raises 523 in Block_Get.
bool Block_IsFree(FamilyFile* file, std::uint32_t n) {
  return n != 0 && Le_Get8(Block_Get(file, n, 0), kBlockType) == AUX_DELETED;
}

std::uint32_t Block_CopyTo(FamilyFile* source, std::uint32_t n, FamilyFile* target,
                           std::uint32_t owner) {
  if (n == 0) return 0;
  // Copied out first: allocating in the target may take the source page's frame.
  unsigned char payload[kBlockPayloadSize];
  const unsigned char* from = Block_Get(source, n, 0);
  std::memcpy(payload, from, kBlockPayloadSize);
  const std::uint8_t type = Le_Get8(from, kBlockType);
  // Block_Alloc sets the type and owner of the copy, so the payload copy below stops short of both
  // and replaces only the presets. Kind 0 makes the allocator look for a page with
  // individual-class blocks of this owner.
  const std::uint32_t copy = Block_Alloc(target, type, owner, 0);
  std::memcpy(Block_Get(target, copy, 1), payload, kBlockPayloadSize);
  return copy;
}

namespace {

unsigned char* GetOrCreate(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference,
                           std::uint16_t fc, int kind) {
  // The store happens after Block_Alloc, which may load pages, so reference must still point to
  // valid memory then. A caller that passes a local copy has to write the new number back to its
  // record.
  if (*reference == 0) *reference = Block_Alloc(file, fc, owner, kind);
  return Block_Get(file, *reference, 1);
}

}  // namespace

unsigned char* Block_GetOrCreate(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference,
                                 std::uint16_t fc) {
  return GetOrCreate(file, owner, reference, fc, kRecordClassIndividual);
}

unsigned char* Block_GetOrCreate9(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference,
                                  std::uint16_t fc) {
  return GetOrCreate(file, owner, reference, fc, kRecordClassMarriage);
}

// Works as Block_Get does, with 32 records to a page: individual 41 is at byte 5248, on page 1, 9
// * 128 = 1152 bytes in. The slot limit is one past the highest number accepted.
unsigned char* Ind_RecordAddress(FamilyFile* file, std::uint32_t n, int for_write) {
  const std::uint32_t slots = Le_Get32(DB_Image(file), kGdIndLimit.offset);
  if (n == 0 || n >= slots || n >= kMaxIndSlots) DB_BadRecord(file, n, kPageInd);
  unsigned char* page = Cache_GetPageData(file, n * kIndRecordSize, kPageInd, for_write);
  return page + (n % kIndRecordsPerPage) * kIndRecordSize;
}

// Tests the same bounds as Ind_RecordAddress but returns instead of raising, since a mere hint
// must not end the caller's work.
void Ind_PrefetchRecord(FamilyFile* file, std::uint32_t n) {
  const std::uint32_t slots = Le_Get32(DB_Image(file), kGdIndLimit.offset);
  if (n == 0 || n >= slots || n >= kMaxIndSlots) return;
  Cache_PrefetchPageData(file, n * kIndRecordSize, kPageInd, kIndRecordSize);
}

void Block_Prefetch(FamilyFile* file, std::uint32_t n) {
  if (n == 0 || n >= Block_GetCount(file) || n >= kMaxBlocks) return;
  Cache_PrefetchPageData(file, n * kBlockSize, kPageAux, kBlockSize);
}

// A marriage number is a plain block number; the block's type is not checked here.
unsigned char* Mrg_RecordAddress(FamilyFile* file, std::uint32_t n, int for_write) {
  return Block_Get(file, n, for_write);
}

// Writing through this address would leave the page unmarked as dirty; changes go through
// Store_BlockWrite.
unsigned char* Store_BlockRead(FamilyFile* file, std::uint32_t n) { return Block_Get(file, n, 0); }

unsigned char* Store_BlockWrite(FamilyFile* file, std::uint32_t n) { return Block_Get(file, n, 1); }

std::uint32_t Store_AllocBlock(FamilyFile* file, std::uint16_t fc, std::uint32_t owner, int kind) {
  return Block_Alloc(file, fc, owner, kind);
}

void Store_FreeBlock(FamilyFile* file, std::uint32_t n) { Block_Free(file, n); }

// The first call for a file allocates, so even a caller that only wants to read can change the
// header and AUX.DB, or meet error 301.
std::uint32_t Store_RootBlock(FamilyFile* file) {
  if (file == nullptr) return 0;
  std::uint32_t root = Le_Get32(DB_Image(file), kGdStoreRoot.offset);
  if (root == 0) {
    root = Block_Alloc(file, FIELDCODE_NONE, 0, 0);
    Le_Put32(DB_Image(file), kGdStoreRoot.offset, root);
  }
  return root;
}

// Chains: reading, writing with growth and cuts, freeing, copying and retyping.
#include "app/store/chain.h"

#include <algorithm>
#include <cstring>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/chain_walk.h"
#include "app/store/family_file.h"
#include "platform/le_bytes.h"
#include "wrapper/memory.h"

namespace {

// The type Chain_Replace gives the blocks it adds.
constexpr std::uint16_t kReplaceBlockType = 8;

// Null until Chain_SetPairTypeLookup is called; Chain_Retype then takes the code itself as the
// type. There is one lookup for all files.
ChainPairTypeFn g_pair_type = nullptr;

// Block n of a chain. A free block in a chain means the chain was freed, cut or linked into
// itself behind the reference's back.
unsigned char* ChainBlock(FamilyFile* file, std::uint32_t n, int for_write) {
  unsigned char* block = Block_Get(file, n, for_write);
  if (Le_Get8(block, kBlockType) == AUX_DELETED) DB_BadRecord(file, n, 1);
  return block;
}

// Frees the blocks from n to the end of the chain.
void FreeFrom(FamilyFile* file, ChainWalk& walk, std::uint32_t n) {
  // The caller passes its walk in, so a cut that Chain_Write has begun still knows the blocks it
  // keeps: a link from the tail back into them raises before the block is freed. The next link is
  // read and cleared before Block_Free, since the freed block no longer belongs to the chain.
  while (n != 0) {
    unsigned char* block = walk.Block(file, n, 1);
    const std::uint32_t next = Le_Get32(block, kChainNext);
    Le_Put32(block, kChainNext, 0);
    Block_Free(file, n);
    n = next;
  }
}

// Calls visit(n) for every block of the chain, in order.
template <typename Visit>
void ForEachBlock(FamilyFile* file, std::uint32_t first, Visit&& visit) {
  ChainWalk walk;
  for (std::uint32_t n = first; n != 0;) {
    // The link is taken before the visit, so the visit may write to block n or fetch other blocks
    // without disturbing the walk.
    const std::uint32_t next = Le_Get32(walk.Block(file, n, 0), kChainNext);
    visit(n);
    n = next;
  }
}

// Owns a temporary buffer for one scope, so leaving Chain_Replace frees it. A size of 0 is raised
// to 1, which lets an empty chain go through the same path. Copying is disabled because two owners
// would free the same memory.
struct FarBuffer {
  explicit FarBuffer(std::size_t bytes)
      : data(static_cast<unsigned char*>(Far_Alloc(std::max<std::size_t>(bytes, 1), 614))) {}
  ~FarBuffer() {
    void* p = data;
    Far_Free(&p);
  }
  FarBuffer(const FarBuffer&) = delete;
  FarBuffer& operator=(const FarBuffer&) = delete;
  unsigned char* data;
};

}  // namespace

// slots_ points into the object itself until Grow moves the marks to the heap.
ChainWalk::ChainWalk() : inline_{}, slots_(inline_) {}
ChainWalk::~ChainWalk() = default;

unsigned char* ChainWalk::Block(FamilyFile* file, std::uint32_t n, int for_write) {
  // The limit is 2 * 1311 = 2622 blocks, so even a run of distinct blocks ends, and the slot table
  // stays bounded at 8192 entries.
  if (++passed_ > 2 * kMaxChainBlocks) DB_BadRecord(file, n, 1);
  if (n != 0) {  // block 0 is refused by the read below; 0 marks an empty slot
    // Open addressing, at most half full.
    if (2 * passed_ > mask_ + 1) Grow();
    // The product wraps at 32 bits and its top bits pick the slot. With 32 slots the shift is 27,
    // so block 1 starts at slot 19 and block 2 at slot 7.
    std::uint32_t slot = (n * 2654435761u) >> shift_;
    // Probing ends at an empty slot, and there is one because Grow ran before the table could pass
    // half full. Meeting n on the way means the chain has come back to it.
    for (; slots_[slot] != 0; slot = (slot + 1) & mask_) {
      if (slots_[slot] == n) DB_BadRecord(file, n, 1);
    }
    slots_[slot] = n;
  }
  return ChainBlock(file, n, for_write);
}

void ChainWalk::Grow() {
  const std::uint32_t old_size = mask_ + 1;
  const std::uint32_t size = 2 * old_size;
  std::unique_ptr<std::uint32_t[]> bigger(new std::uint32_t[size]());
  for (std::uint32_t i = 0; i < old_size; ++i) {
    const std::uint32_t n = slots_[i];
    if (n == 0) continue;
    // The doubled table uses one more hash bit, hence shift_ - 1; the member itself changes only
    // at the end. The old entries are distinct, so no comparison is needed here.
    std::uint32_t slot = (n * 2654435761u) >> (shift_ - 1);
    while (bigger[slot] != 0) slot = (slot + 1) & (size - 1);
    bigger[slot] = n;
  }
  // This releases the previous heap table, if there was one, so it must follow the loop that reads
  // slots_, and slots_ must be redirected at once.
  heap_ = std::move(bigger);
  slots_ = heap_.get();
  mask_ = size - 1;
  --shift_;
}

std::uint32_t Chain_GetLength(FamilyFile* file, std::uint32_t first) {
  if (first == 0) return 0;
  const std::uint32_t length = Le_Get32(ChainBlock(file, first, 0), kChainLength);
  if (length > kMaxChainLength) DB_BadRecord(file, first, 1);
  return length;
}

std::uint32_t Chain_Read(FamilyFile* file, std::uint32_t first, void* destination,
                         std::uint32_t offset, std::uint32_t count) {
  if (first == 0) return 0;
  // The first block gives the length and starts the walk: it is looked up once.
  ChainWalk walk;
  const unsigned char* block = walk.Block(file, first, 0);
  const std::uint32_t length = Le_Get32(block, kChainLength);
  if (length > kMaxChainLength) DB_BadRecord(file, first, 1);
  // The sum is made in 64 bits: in 32 bits, offset 0xFFFFFFF0 with count 32 would wrap to 16 and
  // pass the test.
  if (std::uint64_t{offset} + count > length) return 0;
  auto* out = static_cast<unsigned char*>(destination);
  std::uint32_t left = count;
  // The length bounds the walk: a link of 0 before the end reaches block 0 (523).
  for (bool at_first = true; left > 0; at_first = false) {
    if (!at_first) block = walk.Block(file, Le_Get32(block, kChainNext), 0);
    // Whole blocks before the range are only stepped over. For offset 120 and count 40, the offset
    // falls to 70 and then 20, 30 bytes come from the third block and 10 from the fourth.
    if (offset >= kChainBytesPerBlock) {
      offset -= kChainBytesPerBlock;
    } else {
      const std::uint32_t take = std::min(left, kChainBytesPerBlock - offset);
      std::memcpy(out, block + kChainData + offset, take);
      out += take;
      left -= take;
      offset = 0;
    }
  }
  return count;
}

void Chain_Write(FamilyFile* file, std::uint32_t* reference, const void* source,
                 std::uint32_t offset, std::uint32_t count, std::uint32_t new_length,
                 std::uint16_t fc, std::uint32_t owner) {
  if (new_length > kMaxChainLength || std::uint64_t{offset} + count > new_length)
    Block_Raise(kErrChainTooLong);
  if (new_length == 0 && *reference == 0) return;
  const std::uint32_t old_length = Chain_GetLength(file, *reference);
  const std::uint32_t old_blocks = Chain_BlocksFor(old_length);
  const std::uint32_t new_blocks = Chain_BlocksFor(new_length);
  const bool cut = old_blocks > new_blocks;
  // The bytes this write stores: the source's, and zeros where the chain grows past its old end
  // without the source covering it.
  const std::uint32_t grow_from = std::min(old_length, new_length);
  // [low, high) spans the bytes that may change. Growing from 60 to 200 with 30 bytes written at
  // 120 gives 60 to 200; writing 20 bytes at 10 without changing the length gives 10 to 30.
  std::uint32_t low = grow_from, high = new_length;
  if (count > 0) {
    low = std::min(low, offset);
    high = std::max(grow_from < new_length ? new_length : 0, offset + count);
  } else if (grow_from == new_length) {
    low = high = 0;
  }
  const auto* src = static_cast<const unsigned char*>(source);
  // The walk goes no further than the last changed block, but visits the first one whenever
  // content remains, because the length is stored there. A cut instead walks all the kept blocks:
  // from 130 to 60 bytes it stops after two, with previous at the second and n at the third.
  std::uint32_t walk = std::max(Chain_BlocksFor(high), new_length > 0 ? 1u : 0u);
  if (cut) walk = new_blocks;

  ChainWalk chain;
  std::uint32_t previous = 0, n = *reference;
  for (std::uint32_t i = 0; i < walk; ++i) {
    if (n == 0) {
      n = Block_Alloc(file, fc, owner, 0);  // zero payload: no link, no length
      if (previous == 0) {
        *reference = n;
      } else {
        // Fetched through ChainBlock and not the walk, which has already passed this block and
        // would report it as met twice.
        Le_Put32(ChainBlock(file, previous, 1), kChainNext, n);
      }
    }
    unsigned char* block = chain.Block(file, n, 0);
    const std::uint32_t start = i * kChainBytesPerBlock;
    const std::uint32_t from = std::max(low, start);
    const std::uint32_t to = std::min(high, start + kChainBytesPerBlock);
    if (i == 0 || from < to) {
      // Only a block that changes is fetched for writing. The walk has just checked it, and asking
      // the walk again would count as a repeat.
      block = Block_Get(file, n, 1);
      if (i == 0) Le_Put32(block, kChainLength, new_length);
      for (std::uint32_t b = from; b < to; ++b) {
        unsigned char& byte = block[kChainData + b - start];
        // Bytes in the span that match neither case keep their value. Growing from 100 to 200 with
        // 20 bytes written at 10, bytes 10-29 take the source, 30-99 stay and 100-199 become 0.
        if (b >= offset && b < offset + count) {
          byte = src != nullptr ? src[b - offset] : 0;
        } else if (b >= old_length) {
          byte = 0;  // grown: never held before
        }
      }
    }
    previous = n;
    n = Le_Get32(block, kChainNext);
  }
  if (cut) {
    if (new_blocks == 0) {
      n = *reference;
      *reference = 0;
    } else {
      // The kept part is ended before the tail is freed, so it does not link to free blocks.
      Le_Put32(ChainBlock(file, previous, 1), kChainNext, 0);
    }
    FreeFrom(file, chain, n);
  }
}

void Chain_Extend(FamilyFile* file, std::uint32_t first, std::uint32_t new_length, std::uint16_t fc,
                  std::uint32_t owner) {
  if (first == 0) return;  // the new chain's reference would be lost
  const std::uint32_t length = Chain_GetLength(file, first);
  // The local copy of first is enough: the chain exists and only grows, so its first block stays
  // the same.
  if (length < new_length) Chain_Write(file, &first, nullptr, length, 0, new_length, fc, owner);
}

void Chain_Free(FamilyFile* file, std::uint32_t* reference) {
  // The caller's reference is cleared before the walk, so it does not point at a partly freed
  // chain if damage stops the freeing.
  const std::uint32_t first = *reference;
  *reference = 0;
  ChainWalk walk;
  FreeFrom(file, walk, first);
}

void Chain_FreeIfAny(FamilyFile* file, std::uint32_t* reference) {
  if (*reference != 0) Chain_Free(file, reference);
}

std::uint32_t Chain_Copy(FamilyFile* source, std::uint32_t first, FamilyFile* target,
                         std::uint32_t owner) {
  std::uint32_t copy_first = 0, previous = 0;
  ForEachBlock(source, first, [&](std::uint32_t n) {
    // A copied link would still hold a block number of the source file, so each copy's link is
    // replaced once the next copy exists.
    const std::uint32_t copy = Block_CopyTo(source, n, target, owner);
    if (previous == 0) {
      copy_first = copy;
    } else {
      Le_Put32(Block_Get(target, previous, 1), kChainNext, copy);
    }
    previous = copy;
  });
  // The last copy keeps the source's link of 0.
  return copy_first;
}

std::uint32_t Chain_Replace(FamilyFile* source, std::uint32_t first, FamilyFile* target,
                            std::uint32_t target_first) {
  const std::uint32_t length = Chain_GetLength(source, first);
  // The whole content is held in memory before the target is touched. An empty source gives length
  // 0, which frees the target chain and returns 0.
  FarBuffer content(length);
  Chain_Read(source, first, content.data, 0, length);
  const std::uint32_t owner = first != 0 ? Block_GetOwner(source, first, AUX_OWNER) : 0;
  Chain_Write(target, &target_first, content.data, 0, length, length, kReplaceBlockType, owner);
  return target_first;
}

void Chain_SetFieldCode(FamilyFile* file, std::uint32_t first, std::uint16_t fc) {
  ForEachBlock(file, first, [&](std::uint32_t n) {
    // The type is one byte, so only the low 8 bits of fc are kept.
    Le_Put8(Block_Get(file, n, 1), kBlockType, static_cast<std::uint8_t>(fc));
  });
}

void Chain_Retype(FamilyFile* file, std::uint32_t first, std::uint16_t code) {
  std::uint16_t type = g_pair_type != nullptr ? g_pair_type(file, code) : code;
  // Tested after the lookup, so it covers the lookup's result too. Without it, code 2050 would be
  // cut to 2 and pass for a built-in type.
  if (FieldCode_IsCustom(type)) type = FACTREF_OTHER;
  Chain_SetFieldCode(file, first, type);
}

void Chain_SetPairTypeLookup(ChainPairTypeFn lookup) { g_pair_type = lookup; }

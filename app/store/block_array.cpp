// Block arrays: positioning in the tree, reads, writes and freeing.
//
// Every access is positioned from the root, one leaf at a time: a slot-12 leaf costs eight
// block lookups, each a hash probe in the page pool, and positioning never needs to keep block
// addresses across allocations. The cursor says only which array was opened last.
#include "app/store/block_array.h"

#include <algorithm>
#include <cstring>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/family_file.h"
#include "platform/le_bytes.h"

namespace {

struct Cursor {
  FamilyFile* file = nullptr;  // compared, never used: the file may be closed since
  std::uint32_t root = 0;
  bool open = false;
};
Cursor g_cursor;

[[noreturn]] void Damaged(FamilyFile* file, std::uint32_t n) { DB_BadRecord(file, n, 1); }

// Block n of the tree, which must be an array block.
unsigned char* TreeBlock(FamilyFile* file, std::uint32_t n, int for_write) {
  unsigned char* block = Block_Get(file, n, for_write);
  if (Le_Get8(block, kBlockType) != AUX_ALTCHAIN) Damaged(file, n);
  return block;
}

std::uint32_t DepthOf(FamilyFile* file, std::uint32_t root) {
  const std::uint32_t depth = Le_Get16(TreeBlock(file, root, 0), kArrayDepth);
  if (depth > kArrayMaxDepth) Damaged(file, root);
  return depth;
}

std::uint32_t NewBlock(FamilyFile* file, std::uint32_t owner) {
  return Block_Alloc(file, AUX_ALTCHAIN, owner, kBlockKindArrayNode);
}

struct LeafPosition {
  std::uint32_t leaf;    // 0 when absent (reading only)
  std::uint32_t offset;  // in the leaf
};

// The leaf holding byte index; when writing, the nodes and the leaf on the way are made.
LeafPosition Locate(FamilyFile* file, std::uint32_t root, std::uint32_t depth, std::uint64_t index,
                    bool write) {
  const std::uint64_t span = kArrayCapacity[depth];
  const std::uint32_t slot =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(index / span, kArraySlotCount - 1));
  const std::uint32_t levels = slot < kArraySlotCount - 1 ? depth : kArrayLastSlotLevels;
  std::uint64_t rest = index - slot * span;
  // Leaves lie on 59-byte steps from the slot's start, present or not.
  const auto offset = static_cast<std::uint32_t>(rest % kArrayLeafBytes);
  // The link being followed: which block holds it, and where.
  std::uint32_t holder = root, at = kArraySlots + 4 * slot;
  for (std::uint32_t level = levels + 1; level-- > 0;) {
    std::uint32_t link = Le_Get32(TreeBlock(file, holder, 0), at);
    if (link == 0) {
      if (!write) return {0, offset};
      link = NewBlock(file, root);
      Le_Put32(TreeBlock(file, holder, 1), at, link);
    }
    if (level == 0) {
      TreeBlock(file, link, 0);
      return {link, offset};
    }
    const std::uint64_t below = kArrayCapacity[level - 1];
    const std::uint32_t j = static_cast<std::uint32_t>(rest / below);
    rest -= j * below;
    holder = link;
    at = 4 * j;
  }
  return {0, offset};  // not reached: level 0 returns
}

void Bind(FamilyFile* file, std::uint32_t root) {
  g_cursor.file = file;
  g_cursor.root = root;
  g_cursor.open = true;
}

void CheckRange(FamilyFile* file, std::uint32_t root, std::uint32_t index, std::uint32_t count) {
  if (std::uint64_t{index} + count > std::uint64_t{0xFFFFFFFF} + 1) Damaged(file, root);
}

// Frees the subtree under n, levels interior levels deep, children before their node.
void FreeTree(FamilyFile* file, std::uint32_t n, std::uint32_t levels) {
  if (n == 0) return;
  if (levels > 0) {
    std::uint32_t links[kArrayNodeLinks];
    const unsigned char* node = TreeBlock(file, n, 0);
    for (std::uint32_t j = 0; j < kArrayNodeLinks; ++j) links[j] = Le_Get32(node, 4 * j);
    for (std::uint32_t link : links) FreeTree(file, link, levels - 1);
  }
  // Checked again: a block named twice in the tree has been freed by now.
  TreeBlock(file, n, 0);
  Block_Free(file, n);
}

}  // namespace

std::uint32_t AltChain_DepthForHint(std::uint32_t size_hint) {
  const std::uint32_t h = size_hint / 12;
  std::uint32_t depth = 0;
  while (depth < kArrayMaxDepth && h > kArrayCapacity[depth]) ++depth;
  return depth;
}

void AltChain_Open(FamilyFile* file, std::uint32_t* reference, std::uint32_t size_hint) {
  if (*reference == 0) {
    const std::uint32_t root = NewBlock(file, 0);
    Le_Put16(Block_Get(file, root, 1), kArrayDepth,
             static_cast<std::uint16_t>(AltChain_DepthForHint(size_hint)));
    *reference = root;
  }
  Bind(file, *reference);
}

void AltChain_Read(FamilyFile* file, std::uint32_t* reference, void* destination,
                   std::uint32_t index, std::uint32_t count) {
  auto* out = static_cast<unsigned char*>(destination);
  if (*reference == 0) {
    std::memset(out, 0, count);
    return;
  }
  const std::uint32_t root = *reference;
  CheckRange(file, root, index, count);
  Bind(file, root);
  const std::uint32_t depth = DepthOf(file, root);
  std::uint64_t at = index;
  for (std::uint32_t left = count; left > 0;) {
    const LeafPosition position = Locate(file, root, depth, at, false);
    const std::uint32_t take = std::min(left, kArrayLeafBytes - position.offset);
    if (position.leaf == 0) {
      std::memset(out, 0, take);
    } else {
      std::memcpy(out, Block_Get(file, position.leaf, 0) + position.offset, take);
    }
    out += take;
    at += take;
    left -= take;
  }
}

void AltChain_Write(FamilyFile* file, std::uint32_t* reference, const void* source,
                    std::uint32_t index, std::uint32_t count) {
  if (!g_cursor.open || g_cursor.file != file || g_cursor.root != *reference || *reference == 0) {
    AltChain_Open(file, reference, 1);
  }
  const std::uint32_t root = *reference;
  CheckRange(file, root, index, count);
  if (count == 0) return;
  const std::uint32_t depth = DepthOf(file, root);
  const auto* in = static_cast<const unsigned char*>(source);
  std::uint64_t at = index;
  for (std::uint32_t left = count; left > 0;) {
    const LeafPosition position = Locate(file, root, depth, at, true);
    const std::uint32_t take = std::min(left, kArrayLeafBytes - position.offset);
    std::memcpy(Block_Get(file, position.leaf, 1) + position.offset, in, take);
    in += take;
    at += take;
    left -= take;
  }
  const std::uint32_t last = index + (count - 1);
  unsigned char* block = Block_Get(file, root, 0);
  if (Le_Get32(block, kArrayHighest) < last)
    Le_Put32(Block_Get(file, root, 1), kArrayHighest, last);
}

std::uint64_t AltChain_Count(FamilyFile* file, std::uint32_t reference) {
  if (reference == 0) return 0;
  return std::uint64_t{Le_Get32(TreeBlock(file, reference, 0), kArrayHighest)} + 1;
}

void AltChain_Free(FamilyFile* file, std::uint32_t* reference) {
  const std::uint32_t root = *reference;
  if (root == 0) return;
  const std::uint32_t depth = DepthOf(file, root);
  std::uint32_t slots[kArraySlotCount];
  const unsigned char* block = TreeBlock(file, root, 0);
  for (std::uint32_t s = 0; s < kArraySlotCount; ++s) {
    slots[s] = Le_Get32(block, kArraySlots + 4 * s);
  }
  for (std::uint32_t s = 0; s < kArraySlotCount; ++s) {
    FreeTree(file, slots[s], s < kArraySlotCount - 1 ? depth : kArrayLastSlotLevels);
  }
  TreeBlock(file, root, 0);
  Block_Free(file, root);
  *reference = 0;
  if (g_cursor.file == file && g_cursor.root == root) g_cursor.open = false;
}

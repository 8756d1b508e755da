// Block arrays: sparse byte arrays of up to 4 GB kept in AUX.DB blocks of type AUX_ALTCHAIN as
// a tree, so that any byte is reached in a fixed number of block reads and unwritten ranges take
// no blocks. The fact-label lists keep their 59-byte records in them, one record a leaf.
//
// Capacity of a subtree k levels deep: T[k] = 59 * 14^k bytes (k = 0-6).
//
// Root block (type 198, owner 0):
//   bytes  width  field
//     0-3      4  highest byte index written so far (0 for a new array)
//    4-55     52  slots 0-12: the block of each slot's subtree, 0 when absent
//   56-57      2  depth d (0-6): interior levels under slots 0-11
// Slot s < 12 holds bytes s * T[d] to (s + 1) * T[d] - 1 through d levels of interior nodes
// (with d = 0 the slot names a leaf); slot 12 holds every byte from 12 * T[d] on through 7 levels.
// Interior node (type 198, owner the root): 14 u32 links at bytes 0-55. Leaf (type 198, owner
// the root): 59 data bytes.
//
// A read never allocates: a range whose leaves were never written reads as zeros. The depth,
// the links and the types of the tree are checked as they are met (523).
#pragma once

#include <cstdint>

struct FamilyFile;

constexpr std::uint32_t kArrayHighest = 0;
constexpr std::uint32_t kArraySlots = 4;
constexpr std::uint32_t kArraySlotCount = 13;
constexpr std::uint32_t kArrayDepth = 56;
constexpr std::uint32_t kArrayNodeLinks = 14;
constexpr std::uint32_t kArrayLeafBytes = 59;
constexpr std::uint32_t kArrayMaxDepth = 6;
constexpr std::uint32_t kArrayLastSlotLevels = 7;

constexpr std::uint64_t kArrayCapacity[kArrayMaxDepth + 1] = {59,      826,      11564,    161896,
                                                              2266544, 31731616, 444242624};

// Binds the array cursor to the array *reference names; a reference of 0 first gets a new root
// whose depth suits an array of size_hint bytes.
void AltChain_Open(FamilyFile* file, std::uint32_t* reference, std::uint32_t size_hint);
// Reads count bytes from index; bytes never written read as 0.
void AltChain_Read(FamilyFile* file, std::uint32_t* reference, void* destination,
                   std::uint32_t index, std::uint32_t count);
// Writes count bytes at index, adding nodes and leaves as needed (a new array, when *reference
// is 0, is opened with size hint 1); raises the highest index to index + count - 1.
void AltChain_Write(FamilyFile* file, std::uint32_t* reference, const void* source,
                    std::uint32_t index, std::uint32_t count);
// 0 for reference 0, else the highest index + 1.
std::uint64_t AltChain_Count(FamilyFile* file, std::uint32_t reference);
// Frees every block of the array and clears *reference.
void AltChain_Free(FamilyFile* file, std::uint32_t* reference);

// The depth a new root gets for a size hint.
std::uint32_t AltChain_DepthForHint(std::uint32_t size_hint);

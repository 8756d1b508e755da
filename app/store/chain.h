// Chains: byte strings of up to 65,535 bytes in linked AUX.DB blocks. A record keeps a chain by
// the number of its first block (0 for an empty chain); texts, lists of record numbers, citation
// lists, style sets and book texts are chains.
//
// Layout of a chain's blocks (kChain* offsets):
//   bytes  width  first block                       following blocks
//     0-3      4  next block, 0 in the last         same
//     4-7      4  total length of the content       0
//    8-57     50  content bytes 0-49                the next 50 content bytes
//      58      1  reserved, 0                       same
//      59      1  type: the chain's field code      same
//   60-63      4  owner record                      same
// Content byte i lies in block i / 50 of the chain at byte 8 + i % 50; a chain of length L has
// ceil(L / 50) blocks.
//
// Lengths are bounded before use: a chain longer than 65,535 bytes is never written (311), and a
// stored length above it, a link to a free block, a link of 0 before the content ends or a
// cycle is damage (523).
#pragma once

#include <cstdint>

struct FamilyFile;

constexpr std::uint32_t kChainNext = 0;
constexpr std::uint32_t kChainLength = 4;
constexpr std::uint32_t kChainData = 8;
constexpr std::uint32_t kChainBytesPerBlock = 50;
constexpr std::uint32_t kMaxChainLength = 65535;
constexpr std::uint32_t kMaxChainBlocks =
    (kMaxChainLength + kChainBytesPerBlock - 1) / kChainBytesPerBlock;

constexpr std::int32_t kErrChainTooLong = 311;  // a write would pass 65,535 bytes

constexpr std::uint32_t Chain_BlocksFor(std::uint32_t length) {
  return (length + kChainBytesPerBlock - 1) / kChainBytesPerBlock;
}

// The stored length; 0 for first block 0.
std::uint32_t Chain_GetLength(FamilyFile* file, std::uint32_t first);
// Copies count bytes from offset into destination and returns count; 0 (nothing copied) for an
// empty chain or a range past the length.
std::uint32_t Chain_Read(FamilyFile* file, std::uint32_t first, void* destination,
                         std::uint32_t offset, std::uint32_t count);
// Writes count bytes of source (zeros for a null source) at offset and makes new_length the
// chain's length: blocks are added (type fc, owner, kind 0) or freed as needed, and bytes neither
// written now nor held before read as 0. *reference changes when the chain is made or emptied.
// REQUIRES: offset + count <= new_length; 311 when new_length passes 65,535.
void Chain_Write(FamilyFile* file, std::uint32_t* reference, const void* source,
                 std::uint32_t offset, std::uint32_t count, std::uint32_t new_length,
                 std::uint16_t fc, std::uint32_t owner);
// Grows a chain to new_length with zero bytes; a chain at least that long, or none, is left.
void Chain_Extend(FamilyFile* file, std::uint32_t first, std::uint32_t new_length, std::uint16_t fc,
                  std::uint32_t owner);
void Chain_Free(FamilyFile* file, std::uint32_t* reference);
void Chain_FreeIfAny(FamilyFile* file, std::uint32_t* reference);
// A block-for-block copy in the target file (same types, the given owner); 0 for an empty chain.
std::uint32_t Chain_Copy(FamilyFile* source, std::uint32_t first, FamilyFile* target,
                         std::uint32_t owner);
// Writes the source chain's content over the target chain (new blocks typed 8, owned by the
// source's owner) and returns the target's first block.
std::uint32_t Chain_Replace(FamilyFile* source, std::uint32_t first, FamilyFile* target,
                            std::uint32_t target_first);
void Chain_SetFieldCode(FamilyFile* file, std::uint32_t first, std::uint16_t fc);
// Types the chain by the companion code of a fact field code; a user-defined code becomes
// FACTREF_OTHER.
void Chain_Retype(FamilyFile* file, std::uint32_t first, std::uint16_t code);

// The companion code of a fact field code (the base fact's part for a marriage variant), set
// by the fact layer when it starts; absent, a code is its own companion.
using ChainPairTypeFn = std::uint16_t (*)(FamilyFile* file, std::uint16_t code);
void Chain_SetPairTypeLookup(ChainPairTypeFn lookup);

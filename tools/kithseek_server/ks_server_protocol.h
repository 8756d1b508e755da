// The requests of the local search server (README.md beside this file), shared by the server and
// the clients that test against it. All integers are little-endian; a block is a u32 length and
// that many bytes; a text is 8-bit and NUL-ended.
#pragma once

#include <cstdint>

enum KsServerRequest : std::uint32_t {
  // -> u32 edition, text index name (of the CD folder served; 0 and "" without one)
  kKsReqHello = 1,
  // block -> the same block
  kKsReqEcho = 2,
  // block -> a block of its bytes imploded (ASCII coding, 4096-byte dictionary)
  kKsReqEchoImploded = 3,
  // block -> its bytes as one text
  kKsReqText = 4,
  // -> redirect: u32 IPv4 address (bytes in network order), u16 port, 8-byte token. The address
  // names the server's second listener (or --redirect-to); a connection there whose first 8
  // bytes are the token is answered with the text "redirected" and served as the first was.
  kKsReqRedirect = 5,
  // u32 count, u32 size -> count blocks of size bytes, byte j of block i being (i * 7 + j) % 251
  kKsReqBlocks = 6,
  // block of NUL-ended names -> u32 count, then each name as a delta against the one before
  // (the first against the empty name)
  kKsReqNames = 7,
  // u32 n -> the first n bytes of the block of kKsReqEcho for "0123456789" followed by the text
  // "0123456789", then the connection closes
  kKsReqCut = 8,
  // -> the volume list of the CD folder served: u32 edition, u32 entry total, a block of the u16
  // volume numbers in position order; then u16 positions ended by 0 -> for each asked position
  // a block of its imploded volume entry list (u16 position, 20 texts)
  kKsReqVolumes = 9,
  // u32 detail keys ended by 0 -> u8 answer 0 and the texts "Given k", "Surname k" of each key
  // k, or (--details bulk) u8 1 and the pairs in one imploded block, preceded by their exploded
  // size for editions of 0x1000000 and later
  kKsReqDetails = 10,
  // The search of a batch of individuals in the CD folder served: u32 count, then per individual
  // u32 number, text name "Given /Surname/" (at most 127 bytes), u16 birth year, u16 death year
  // (0: none) -> per individual in the order asked: u32 number, u32 hit count, then per hit u16
  // volume position, u32 record id low and high halves, the given names and the surname as
  // deltas (each against the previous hit's, the answer's first against the empty name), text
  // birth date as the CD writes it (at most 63 bytes). Every individual is found with the engine's query of the CD search.
  kKsReqSearch = 11,
};
// The most individuals one search request may carry.
constexpr std::uint32_t kKsSearchBatchMax = 10000;

// The answer of kKsReqCut before it is cut: a 4-byte length, 10 bytes, 11 bytes of text.
constexpr std::uint32_t kKsCutWhole = 4 + 10 + 11;

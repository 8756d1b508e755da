// The store's one little-endian codec: every field of a stored layout (the GENERAL.DB image,
// pages, blocks, spill entries) is read and written through these, at explicit byte offsets.
// No struct is ever copied to or from stored bytes.
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint8_t Le_Get8(const unsigned char* base, std::size_t at) { return base[at]; }
inline std::uint16_t Le_Get16(const unsigned char* base, std::size_t at) {
  return static_cast<std::uint16_t>(base[at] | (base[at + 1] << 8));
}
inline std::uint32_t Le_Get32(const unsigned char* base, std::size_t at) {
  return static_cast<std::uint32_t>(base[at]) | (static_cast<std::uint32_t>(base[at + 1]) << 8) |
         (static_cast<std::uint32_t>(base[at + 2]) << 16) |
         (static_cast<std::uint32_t>(base[at + 3]) << 24);
}
inline std::uint64_t Le_Get64(const unsigned char* base, std::size_t at) {
  return static_cast<std::uint64_t>(Le_Get32(base, at)) |
         (static_cast<std::uint64_t>(Le_Get32(base, at + 4)) << 32);
}
inline void Le_Put8(unsigned char* base, std::size_t at, std::uint8_t v) { base[at] = v; }
inline void Le_Put16(unsigned char* base, std::size_t at, std::uint16_t v) {
  base[at] = static_cast<unsigned char>(v);
  base[at + 1] = static_cast<unsigned char>(v >> 8);
}
inline void Le_Put32(unsigned char* base, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) base[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void Le_Put64(unsigned char* base, std::size_t at, std::uint64_t v) {
  Le_Put32(base, at, static_cast<std::uint32_t>(v));
  Le_Put32(base, at + 4, static_cast<std::uint32_t>(v >> 32));
}

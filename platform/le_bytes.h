// The program's one little-endian codec: every multi-byte number kept in bytes that leave the
// process or outlive it (family-file pages and blocks, the compound file and its journal, the
// compressed stream, resources, bitmaps, metafiles, the clipboard's and the registry's values)
// is read and written through these, least-significant byte first, whatever the host's order.
// No struct is ever copied to or from such bytes.
//
// Each call takes a base and a byte offset (`at`, 0 when left out), so a stored layout reads as
// its table of offsets: Le_Get32(page, kPageNext). The bytes need no alignment.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace le_bytes_detail {

// A whole-word copy is what the compiler turns into one load or store; the swap is there only
// on a big-endian host, so the bytes mean the same number everywhere.
template <typename T>
inline T load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof v == 2) v = __builtin_bswap16(v);
    if constexpr (sizeof v == 4) v = __builtin_bswap32(v);
    if constexpr (sizeof v == 8) v = __builtin_bswap64(v);
  }
  return v;
}
template <typename T>
inline void store(unsigned char* p, T v) {
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof v == 2) v = __builtin_bswap16(v);
    if constexpr (sizeof v == 4) v = __builtin_bswap32(v);
    if constexpr (sizeof v == 8) v = __builtin_bswap64(v);
  }
  std::memcpy(p, &v, sizeof v);
}

}  // namespace le_bytes_detail

inline std::uint8_t Le_Get8(const unsigned char* base, std::size_t at = 0) { return base[at]; }
inline std::uint16_t Le_Get16(const unsigned char* base, std::size_t at = 0) {
  return le_bytes_detail::load<std::uint16_t>(base + at);
}
// Three bytes, as a packed colour (blue, green, red) or a 24-bit count is kept.
inline std::uint32_t Le_Get24(const unsigned char* base, std::size_t at = 0) {
  return Le_Get16(base, at) | static_cast<std::uint32_t>(base[at + 2]) << 16;
}
inline std::uint32_t Le_Get32(const unsigned char* base, std::size_t at = 0) {
  return le_bytes_detail::load<std::uint32_t>(base + at);
}
inline std::uint64_t Le_Get64(const unsigned char* base, std::size_t at = 0) {
  return le_bytes_detail::load<std::uint64_t>(base + at);
}

inline void Le_Put8(unsigned char* base, std::size_t at, std::uint8_t v) { base[at] = v; }
inline void Le_Put16(unsigned char* base, std::size_t at, std::uint16_t v) {
  le_bytes_detail::store(base + at, v);
}
// The low three bytes of v.
inline void Le_Put24(unsigned char* base, std::size_t at, std::uint32_t v) {
  Le_Put16(base, at, static_cast<std::uint16_t>(v));
  base[at + 2] = static_cast<unsigned char>(v >> 16);
}
inline void Le_Put32(unsigned char* base, std::size_t at, std::uint32_t v) {
  le_bytes_detail::store(base + at, v);
}
inline void Le_Put64(unsigned char* base, std::size_t at, std::uint64_t v) {
  le_bytes_detail::store(base + at, v);
}

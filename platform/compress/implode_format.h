// The compressed form shared by implode and explode (private to this folder).
//
// A stream starts with two bytes: the literal coding (0 binary, 1 ASCII) and the dictionary size
// as its base-2 logarithm less 6 (4, 5 or 6 for 1024, 2048 and 4096 bytes). Then come tokens in a
// bit stream filled from the lowest bit of each byte up. Each token opens with one bit: 0 for a
// literal, 1 for a repeat.
// - A literal is 8 plain bits in binary coding, or the byte's code from the fixed literal code in
//   ASCII coding.
// - A repeat is a length symbol from the fixed length code with its extra bits (length = base +
//   extra), then a distance symbol from the fixed distance code giving the high 6 bits of
//   distance - 1, followed by its low bits in plain: 2 of them for a length of 2, else as many as
//   the dictionary's header byte says. The length 519 is the end mark and has no distance.
//   A repeat may overlap the bytes it produces.
// - Plain bits (literals, extra and low bits) go lowest bit first. The codes are canonical
//   prefix codes given by their bit lengths, sent with every bit inverted, highest bit first.
// After the end mark the last byte is padded with zero bits.
#pragma once

#include <array>
#include <cstdint>

namespace implode_format {

constexpr int kMinMatch = 2;
constexpr int kMaxMatch = 518;
constexpr int kEndLength = 519;
constexpr int kMaxDictBits = 6;      // 4096-byte dictionary
constexpr int kMaxWindow = 4096;     // the farthest back any stream may reach
constexpr int kShortDistBits = 2;    // low distance bits of a length-2 repeat
constexpr int kMaxShortDist = 256;   // so a length-2 repeat reaches 64 << 2 bytes back
constexpr int kLiteralMaxBits = 13;  // longest literal code
constexpr int kLengthMaxBits = 7;
constexpr int kDistMaxBits = 8;

constexpr std::array<uint16_t, 16> kLengthBase = {3,  2,  4,  5,  6,  7,  8,   9,
                                                  10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<uint8_t, 16> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// Code bit lengths of the 16 length symbols, the 64 distance symbols and the 256 literals.
constexpr std::array<uint8_t, 16> kLengthCodeBits = {2, 3, 3, 3, 4, 4, 4, 5,
                                                     5, 5, 5, 6, 6, 6, 7, 7};
constexpr std::array<uint8_t, 64> kDistCodeBits = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
constexpr std::array<uint8_t, 256> kLiteralCodeBits = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  // 0x00
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  // 0x10
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   // 0x20
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  // 0x30
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   // 0x40
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   // 0x50
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   // 0x60
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,  // 0x70
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x80
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x90
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xA0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xB0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xC0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xD0
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  // 0xE0
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xF0
};

// One symbol's code as it goes into the bit stream: `bits` are sent lowest first.
struct Code {
  uint16_t bits;
  uint8_t length;
};

// The canonical code of each symbol (symbols of one length take consecutive values in symbol
// order, shorter lengths first), turned into stream order: inverted and highest bit first.
template <std::size_t N>
constexpr std::array<Code, N> make_codes(const std::array<uint8_t, N>& lengths) {
  std::array<int, 17> count{};
  for (uint8_t len : lengths) ++count[len];
  count[0] = 0;
  std::array<int, 17> next{};
  int code = 0;
  for (int len = 1; len <= 16; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  std::array<Code, N> codes{};
  for (std::size_t s = 0; s < N; ++s) {
    const int len = lengths[s];
    const int canonical = next[len]++;
    int stream = 0;
    for (int i = 0; i < len; ++i) {
      const int bit = ((canonical >> (len - 1 - i)) & 1) ^ 1;
      stream |= bit << i;
    }
    codes[s] = {static_cast<uint16_t>(stream), static_cast<uint8_t>(len)};
  }
  return codes;
}

inline constexpr auto kLiteralCodes = make_codes(kLiteralCodeBits);
inline constexpr auto kLengthCodes = make_codes(kLengthCodeBits);
inline constexpr auto kDistCodes = make_codes(kDistCodeBits);

// Decoding by table: entry v of a table of 2^B entries holds the symbol whose code is the low
// bits of v, and that code's length (symbol | length << 8). All three codes are complete, so
// every entry names a symbol.
template <int B, std::size_t N>
constexpr std::array<uint16_t, (1u << B)> make_decode(const std::array<Code, N>& codes) {
  std::array<uint16_t, (1u << B)> table{};
  for (std::size_t s = 0; s < N; ++s) {
    const int step = 1 << codes[s].length;
    for (int v = codes[s].bits; v < (1 << B); v += step) {
      table[v] = static_cast<uint16_t>(s | (codes[s].length << 8));
    }
  }
  return table;
}

inline constexpr auto kLiteralDecode = make_decode<kLiteralMaxBits>(kLiteralCodes);
inline constexpr auto kLengthDecode = make_decode<kLengthMaxBits>(kLengthCodes);
inline constexpr auto kDistDecode = make_decode<kDistMaxBits>(kDistCodes);

}  // namespace implode_format

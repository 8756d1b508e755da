// crc32 in the library's calling form: the standard check value, and any split of the data
// folds to the same CRC.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/compress/implode.h"
#include "platform/compress/tests/support/sample_data.h"

namespace {

// The calling form takes size and start by address, so these by-value copies let the tests pass
// plain literals.
uint32_t crc_of(const void* data, unsigned int size, uint32_t start) {
  return crc32(static_cast<const char*>(data), &size, &start);
}

TEST(Crc32, StandardCheckValues) {
  EXPECT_EQ(~crc_of("123456789", 9, 0xFFFFFFFFu), 0xCBF43926u);
  // With no bytes to fold, the start value comes back unchanged, and its complement is 0.
  EXPECT_EQ(~crc_of("", 0, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(~crc_of("a", 1, 0xFFFFFFFFu), 0xE8B7BE43u);
  const char* fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(~crc_of(fox, static_cast<unsigned int>(std::strlen(fox)), 0xFFFFFFFFu), 0x414FA339u);
}

TEST(Crc32, RunningValueOverPiecesEqualsWhole) {
  const auto data = sample_data::random_bytes(10007, 3);
  const uint32_t whole = crc_of(data.data(), static_cast<unsigned int>(data.size()), 0xFFFFFFFFu);
  // 10007 is a multiple of none of these but 1, so the other sizes end on a short piece: 7 leaves
  // 4 bytes, 4096 leaves 1815.
  for (std::size_t piece : {1, 7, 8, 9, 1000, 4096}) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t at = 0; at < data.size(); at += piece) {
      const std::size_t n = std::min(piece, data.size() - at);
      // The raw value carries over uncomplemented, since inverting between pieces would change the
      // fold.
      crc = crc_of(data.data() + at, static_cast<unsigned int>(n), crc);
    }
    EXPECT_EQ(crc, whole) << "piece " << piece;
  }
}

}  // namespace

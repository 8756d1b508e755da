// The little-endian codec: the bytes of a stored number are the same on every host, least
// significant first, at any offset, aligned or not.
#include "platform/le_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// 0x01 0x02 ... after one byte of padding, so that every read below is unaligned.
constexpr std::array<unsigned char, 12> kBytes = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                  0x06, 0x07, 0x08, 0xF9, 0xFA, 0xFB};

TEST(LeBytes, ReadsLeastSignificantByteFirstAtAnyOffset) {
  const unsigned char* b = kBytes.data();
  EXPECT_EQ(Le_Get8(b, 1), 0x01u);
  EXPECT_EQ(Le_Get16(b, 1), 0x0201u);
  EXPECT_EQ(Le_Get24(b, 1), 0x030201u);
  EXPECT_EQ(Le_Get32(b, 1), 0x04030201u);
  EXPECT_EQ(Le_Get64(b, 1), 0x0807060504030201ull);
  // The offset defaults to 0, and high bits come back unsigned.
  EXPECT_EQ(Le_Get16(b + 9), 0xFAF9u);
  EXPECT_EQ(Le_Get24(b + 9), 0xFBFAF9u);
  EXPECT_EQ(Le_Get32(b, 8), 0xFBFAF908u);
}

TEST(LeBytes, WritesExactlyItsOwnBytes) {
  std::array<unsigned char, 12> out;
  out.fill(0xAA);
  Le_Put16(out.data(), 1, 0x0201);
  Le_Put24(out.data(), 3, 0xFF050403);  // only the low three bytes are written
  Le_Put32(out.data(), 6, 0x09080706);
  EXPECT_EQ(out, (std::array<unsigned char, 12>{0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                0x08, 0x09, 0xAA, 0xAA}));
  out.fill(0xAA);
  Le_Put64(out.data(), 3, 0xF8F7F6F5F4F3F2F1ull);
  Le_Put8(out.data(), 11, 0x7F);
  EXPECT_EQ(out, (std::array<unsigned char, 12>{0xAA, 0xAA, 0xAA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5,
                                                0xF6, 0xF7, 0xF8, 0x7F}));
  EXPECT_EQ(Le_Get64(out.data(), 3), 0xF8F7F6F5F4F3F2F1ull);
}

}  // namespace

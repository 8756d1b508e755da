// explode: a stream made by hand, the results for broken headers and streams, and damaged or
// hostile input, which must end in an error result and never in a crash, an overrun or a hang.
#include <gtest/gtest.h>

#include <string>

#include "platform/compress/implode.h"
#include "platform/compress/tests/support/codec.h"
#include "platform/compress/tests/support/sample_data.h"

namespace {

TEST(Explode, KnownStream) {
  // Binary coding, 1024-byte dictionary: "AI", then a repeat of 11 from 2 back, then the end.
  const Bytes stream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
  const CodecRun run = run_explode(stream);
  EXPECT_EQ(run.result, kCompressOk);
  EXPECT_EQ(std::string(run.output.begin(), run.output.end()), "AIAIAIAIAIAIA");
}

TEST(Explode, HeaderErrors) {
  struct Case {
    Bytes stream;
    unsigned int result;
  };
  const Case cases[] = {
      {{}, kCompressBadData},
      {{0x00}, kCompressBadData},
      {{0x02, 0x04, 0x00, 0xFF}, kCompressBadMode},
      {{0xFF, 0x06, 0x00, 0xFF}, kCompressBadMode},
      {{0x00, 0x03, 0x00, 0xFF}, kCompressBadDictSize},
      {{0x01, 0x07, 0x00, 0xFF}, kCompressBadDictSize},
  };
  for (const Case& c : cases) {
    const CodecRun run = run_explode(c.stream);
    EXPECT_EQ(run.result, c.result) << testing::PrintToString(c.stream);
    EXPECT_TRUE(run.output.empty());
  }
}

TEST(Explode, RepeatBeforeTheFirstByteIsBadData) {
  // "aaaa" codes as the literal "a" and a repeat of 3 from 1 back; dropping the literal's 9 bits
  // leaves the repeat as the first token.
  const Bytes stream = implode_ok(to_bytes("aaaa"), kImplodeBinary, kImplodeDict1024);
  const Bytes body(stream.begin() + 2, stream.end());
  Bytes shifted = {stream[0], stream[1]};
  uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 9; i < body.size() * 8; ++i) {
    acc |= ((body[i / 8] >> (i % 8)) & 1u) << bits;
    if (++bits == 8) {
      shifted.push_back(static_cast<uint8_t>(acc));
      acc = 0;
      bits = 0;
    }
  }
  if (bits > 0) shifted.push_back(static_cast<uint8_t>(acc));
  Bytes plain;
  ASSERT_TRUE(reference_explode(stream, &plain));
  EXPECT_FALSE(reference_explode(shifted, &plain));
  EXPECT_EQ(run_explode(shifted).result, kCompressBadData);
}

TEST(Explode, EveryTruncationIsBadData) {
  for (unsigned int type : {kImplodeBinary, kImplodeAscii}) {
    const Bytes stream = implode_ok(sample_data::gedcom_like_text(3000, 1), type, kImplodeDict2048);
    for (std::size_t n = 2; n < stream.size(); ++n) {
      const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
      ASSERT_EQ(run_explode(cut).result, kCompressBadData) << "cut at " << n;
    }
  }
}

TEST(Explode, IgnoresBytesAfterTheEndMark) {
  const Bytes text = sample_data::gedcom_like_text(5000, 2);
  Bytes stream = implode_ok(text, kImplodeAscii, kImplodeDict4096);
  const Bytes tail = sample_data::random_bytes(10000, 3);
  stream.insert(stream.end(), tail.begin(), tail.end());
  const CodecRun run = run_explode(stream);
  EXPECT_EQ(run.result, kCompressOk);
  EXPECT_TRUE(run.output == text);
}

// The write callback bounds the output: it takes what it wants and the expander stops.
TEST(Explode, StopsWhenTheWriterTakesLess) {
  const Bytes run_of_a(1 << 20, 'a');
  const Bytes stream = implode_ok(run_of_a, kImplodeBinary, kImplodeDict4096);
  CodecLimits limits;
  limits.write_limit = 65536;
  const CodecRun run = run_explode(stream, limits);
  EXPECT_EQ(run.result, kCompressAbort);
  EXPECT_EQ(run.output.size(), 65536u);
}

TEST(Explode, ReaderClaimingMoreThanAskedIsBadData) {
  const Bytes stream = implode_ok(to_bytes("abcabcabc"), kImplodeBinary, kImplodeDict1024);
  CodecLimits limits;
  limits.read_overclaim = 100000;
  EXPECT_EQ(run_explode(stream, limits).result, kCompressBadData);
}

// Damage at every byte of real streams: the result is an error or some output, never a crash
// (the sanitizers watch every access); and whatever explode accepts, the plain decoder accepts
// with the same bytes.
TEST(Explode, DamagedStreamsAreRefusedOrDecodedConsistently) {
  const Bytes inputs[] = {sample_data::gedcom_like_text(2500, 8), sample_data::binary_pages(1, 9)};
  for (const Bytes& input : inputs) {
    for (unsigned int type : {kImplodeBinary, kImplodeAscii}) {
      const Bytes stream = implode_ok(input, type, kImplodeDict1024);
      for (std::size_t at = 0; at < stream.size(); ++at) {
        for (uint8_t flip : {0x04, 0xFF}) {
          Bytes bad = stream;
          bad[at] ^= flip;
          const CodecRun run = run_explode(bad);
          ASSERT_LE(run.result, kCompressBadData);
          Bytes plain;
          const bool plain_ok = reference_explode(bad, &plain);
          ASSERT_EQ(run.result == kCompressOk, plain_ok) << "byte " << at << " flip " << +flip;
          if (plain_ok) {
            ASSERT_TRUE(run.output == plain);
          }
        }
      }
    }
  }
}

TEST(Explode, RandomBytesBehindValidHeaders) {
  for (uint32_t seed = 0; seed < 600; ++seed) {
    Bytes stream = sample_data::random_bytes(1 + seed * 7, seed);
    stream.insert(stream.begin(),
                  {static_cast<uint8_t>(seed & 1), static_cast<uint8_t>(4 + seed % 3)});
    CodecLimits limits;
    limits.read_piece = 1 + seed % 13;
    const CodecRun run = run_explode(stream, limits);
    ASSERT_TRUE(run.result == kCompressOk || run.result == kCompressBadData) << seed;
    Bytes plain;
    ASSERT_EQ(run.result == kCompressOk, reference_explode(stream, &plain)) << seed;
  }
}

}  // namespace

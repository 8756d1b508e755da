// implode: every coding and dictionary size over edge and everyday inputs, read back by our
// explode and by the plain decoder, the header and the results callers see.
#include "platform/compress/implode.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "platform/compress/tests/support/codec.h"
#include "platform/compress/tests/support/sample_data.h"

namespace {

// case_name puts the name into the gtest case name, so it must be unique in the list and use only
// letters, digits and underscores.
struct Input {
  const char* name;
  Bytes bytes;
};

// The list is built on the first call and kept, so an index stands for the same input when the
// cases are registered, named and run.
const std::vector<Input>& inputs() {
  static const std::vector<Input> all = [] {
    std::vector<Input> v;
    v.push_back({"empty", {}});
    v.push_back({"one_byte", {0x41}});
    v.push_back({"two_bytes", {0x00, 0xFF}});
    v.push_back({"run_a", Bytes(100000, 'a')});
    v.push_back({"run_zero", Bytes(5000, 0)});
    Bytes period3;
    // Repeats at distance 3 can run far longer than their distance, so a decoder must copy bytes
    // it has only just written.
    for (int i = 0; i < 20000; ++i) period3.push_back(static_cast<uint8_t>("xyz"[i % 3]));
    v.push_back({"period3", period3});
    v.push_back({"random", sample_data::random_bytes(70000, 7)});
    v.push_back({"gedcom", sample_data::gedcom_like_text(150000, 3)});
    v.push_back({"pages", sample_data::binary_pages(12, 5)});
    // A 1000-byte random block repeated at distances around each dictionary size.
    Bytes spaced;
    const Bytes block = sample_data::random_bytes(1000, 11);
    // Successive blocks start 1000 + gap bytes apart: 1000, 1024, 2048, 2049, 4096 and 4097 for
    // the first six gaps. The block thus returns exactly at the reach of each dictionary, and one
    // byte beyond it for the two larger ones, where an off-by-one in the distance limit would
    // show.
    for (int gap : {0, 24, 1048, 1049, 3096, 3097, 5000}) {
      spaced.insert(spaced.end(), block.begin(), block.end());
      const Bytes filler = sample_data::random_bytes(gap, gap + 1);
      spaced.insert(spaced.end(), filler.begin(), filler.end());
    }
    v.push_back({"spaced_repeats", spaced});
    Bytes all_bytes;
    // In the first pass each byte value is new and cannot be copied from earlier data, so all 256
    // have to go out as literals.
    for (int r = 0; r < 3; ++r)
      for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<uint8_t>(b));
    v.push_back({"all_byte_values", all_bytes});
    return v;
  }();
  return all;
}

using Case = std::tuple<unsigned int, unsigned int, std::size_t>;  // coding, dictionary, input

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, ExplodesToTheSameBytes) {
  const auto [type, dict, index] = GetParam();
  const Input& in = inputs()[index];
  const Bytes packed = implode_ok(in.bytes, type, dict);
  // The header bytes are indexed next, so a shorter result has to stop the test here.
  ASSERT_GE(packed.size(), 3u);
  EXPECT_EQ(packed[0], type);
  // The header stores the dictionary as a shift of 64: 64 << 4 is 1024, 64 << 5 is 2048 and 64 <<
  // 6 is 4096.
  EXPECT_EQ(packed[1], dict == 1024 ? 4 : dict == 2048 ? 5 : 6);

  const CodecRun back = run_explode(packed);
  EXPECT_EQ(back.result, kCompressOk);
  EXPECT_TRUE(back.output == in.bytes) << in.name;

  // Matching mistakes in implode and explode would cancel out in the check above; this second
  // decoder has its own bit reading and code lookup.
  Bytes plain;
  EXPECT_TRUE(reference_explode(packed, &plain)) << in.name;
  EXPECT_TRUE(plain == in.bytes) << in.name;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  const unsigned int type = std::get<0>(info.param);
  return std::string(type == kImplodeAscii ? "ascii" : "binary") +
         std::to_string(std::get<1>(info.param)) + "_" + inputs()[std::get<2>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(AllModes, RoundTrip,
                         ::testing::Combine(::testing::Values(kImplodeBinary, kImplodeAscii),
                                            ::testing::Values(kImplodeDict1024, kImplodeDict2048,
                                                              kImplodeDict4096),
                                            ::testing::Range<std::size_t>(0, inputs().size())),
                         case_name);

TEST(Implode, InputAndOutputInAnyPieces) {
  const Bytes text = sample_data::gedcom_like_text(20000, 9);
  const Bytes whole = implode_ok(text, kImplodeAscii, kImplodeDict4096);
  // The packed bytes must equal those of the unlimited run, so the choice of repeats may not
  // depend on where a read ends. On the way back, a piece of 1 splits even the two header bytes.
  for (std::size_t piece : {1, 3, 517, 4096}) {
    CodecLimits limits;
    limits.read_piece = piece;
    const CodecRun run = run_implode(text, kImplodeAscii, kImplodeDict4096, limits);
    EXPECT_EQ(run.result, kCompressOk);
    EXPECT_TRUE(run.output == whole) << "read piece " << piece;
    const CodecRun back = run_explode(run.output, limits);
    EXPECT_EQ(back.result, kCompressOk);
    EXPECT_TRUE(back.output == text) << "read piece " << piece;
  }
}

TEST(Implode, EmptyInputIsHeaderAndEndMark) {
  const Bytes packed = implode_ok({}, kImplodeBinary, kImplodeDict4096);
  EXPECT_EQ(packed.size(), 4u);  // 2 header bytes, then 16 bits of end mark
  EXPECT_EQ(run_explode(packed).output.size(), 0u);
}

// A real LZ77 coder: text and pages shrink well, ASCII coding beats binary on text, random bytes
// grow by no more than the literal flag bits, and a run costs 3 bytes per longest repeat.
TEST(Implode, CompressesTextAndPages) {
  const Bytes text = read_file(testdata_path("gedcom/royal92.ged"));
  // read_file returns no bytes for a file it cannot open, so this stops the test before the
  // ratios.
  ASSERT_GT(text.size(), 100000u);
  const std::size_t ascii = implode_ok(text, kImplodeAscii, kImplodeDict4096).size();
  const std::size_t binary = implode_ok(text, kImplodeBinary, kImplodeDict4096).size();
  EXPECT_LT(ascii, text.size() * 35 / 100);
  EXPECT_LT(ascii, binary);
  EXPECT_LT(implode_ok(text, kImplodeAscii, kImplodeDict1024).size(), text.size() * 40 / 100);

  const Bytes pages = sample_data::binary_pages(32, 1);
  EXPECT_LT(implode_ok(pages, kImplodeBinary, kImplodeDict4096).size(), pages.size() * 40 / 100);

  const Bytes noise = sample_data::random_bytes(40000, 2);
  // A binary literal takes 9 bits, so 40000 bytes come to 45000 when nothing repeats; the 8 more
  // cover the header, the end mark and rounding up.
  EXPECT_LE(implode_ok(noise, kImplodeBinary, kImplodeDict4096).size(), noise.size() * 9 / 8 + 8);
  // 100000 / 518 is 193 whole repeats, and the room of two more covers the first literal, the
  // remainder and the end mark: 195 * 3 + 2 header bytes = 587.
  EXPECT_LE(implode_ok(Bytes(100000, 'a'), kImplodeBinary, kImplodeDict4096).size(),
            (100000 / 518 + 2) * 3 + 2);
}

TEST(Implode, RefusesUnknownDictionaryAndCodingWithoutOutput) {
  const Bytes text = to_bytes("some text");
  struct Bad {
    unsigned int type, dict, result;
  };
  // Each row breaks one argument only, so the expected result does not depend on which is checked
  // first.
  for (const Bad& bad :
       {Bad{kImplodeBinary, 512, kCompressBadDictSize},
        Bad{kImplodeAscii, 4097, kCompressBadDictSize}, Bad{kImplodeAscii, 0, kCompressBadDictSize},
        Bad{2, kImplodeDict4096, kCompressBadMode}}) {
    const CodecRun run = run_implode(text, bad.type, bad.dict);
    EXPECT_EQ(run.result, bad.result) << bad.type << " " << bad.dict;
    EXPECT_TRUE(run.output.empty());
    // The arguments must be checked before the caller's input is touched.
    EXPECT_EQ(run.read_calls, 0u);
  }
}

TEST(Implode, StopsWhenTheWriterTakesLess) {
  const Bytes noise = sample_data::random_bytes(50000, 4);
  CodecLimits limits;
  // Random bytes do not shrink, so the stream is sure to pass 3000 bytes. write_cb then keeps the
  // part that fits and lowers the size, which is how the coder learns of it.
  limits.write_limit = 3000;
  const CodecRun run = run_implode(noise, kImplodeBinary, kImplodeDict4096, limits);
  EXPECT_EQ(run.result, kCompressAbort);
  EXPECT_EQ(run.output.size(), 3000u);
}

TEST(Implode, ReaderClaimingMoreThanAskedIsAnError) {
  CodecLimits limits;
  // read_cb then returns one more than the size it was offered, a count that would run past the
  // coder's buffer if believed.
  limits.read_overclaim = 1;
  EXPECT_EQ(run_implode(to_bytes("abcdef"), kImplodeBinary, kImplodeDict1024, limits).result,
            kCompressBadData);
}

// The work area may come at any address: a misaligned one is used from its first aligned byte.
TEST(Implode, WorksInAMisalignedWorkArea) {
  const Bytes text = sample_data::gedcom_like_text(30000, 6);
  // The spare byte leaves a full kImplodeWorkSize after the shifted start.
  std::vector<char> area(kImplodeWorkSize + 1);
  struct Io {
    const Bytes* in;
    std::size_t pos;
    Bytes out;
  } io{&text, 0, {}};
  auto rd = [](char* buf, unsigned int* size, void* p) -> unsigned int {
    auto* s = static_cast<Io*>(p);
    const std::size_t n = std::min<std::size_t>(*size, s->in->size() - s->pos);
    std::copy_n(s->in->begin() + static_cast<std::ptrdiff_t>(s->pos), n, buf);
    s->pos += n;
    return static_cast<unsigned int>(n);
  };
  // Leaving *size as it was tells the coder that everything was taken.
  auto wr = [](char* buf, unsigned int* size, void* p) {
    static_cast<Io*>(p)->out.insert(static_cast<Io*>(p)->out.end(), buf, buf + *size);
  };
  unsigned int type = kImplodeBinary, dict = kImplodeDict2048;
  // The vector's storage is aligned for any basic type, so one byte further is sure to be
  // misaligned.
  ASSERT_EQ(implode(rd, wr, area.data() + 1, &io, &type, &dict), kCompressOk);
  EXPECT_TRUE(io.out == implode_ok(text, kImplodeBinary, kImplodeDict2048));
}

// A cancelled operation unwinds out of a callback: the exception passes through both coders.
TEST(Codec, CallbackExceptionsPassThrough) {
  struct Cancelled {};
  auto read_cancels = [](char*, unsigned int*, void*) -> unsigned int { throw Cancelled{}; };
  auto write_cancels = [](char*, unsigned int*, void*) { throw Cancelled{}; };
  auto read_text = [](char* buf, unsigned int* size, void* param) -> unsigned int {
    auto* left = static_cast<Bytes*>(param);
    const unsigned int n = std::min<unsigned int>(*size, static_cast<unsigned int>(left->size()));
    std::copy_n(left->begin(), n, buf);
    left->erase(left->begin(), left->begin() + n);
    return n;
  };
  // Both areas are used again after a throw, so a coder may not rely on what an abandoned run left
  // in them.
  std::vector<char> implode_work(kImplodeWorkSize), explode_work(kExplodeWorkSize);
  unsigned int type = kImplodeAscii, dict = kImplodeDict4096;
  Bytes text = sample_data::gedcom_like_text(10000, 1);
  // read_cancels takes nothing from text, so the next call still finds it whole and can get as far
  // as writing.
  EXPECT_THROW(implode(read_cancels, write_cancels, implode_work.data(), &text, &type, &dict),
               Cancelled);
  EXPECT_THROW(implode(read_text, write_cancels, implode_work.data(), &text, &type, &dict),
               Cancelled);
  // The text is generated afresh because read_text erases what it hands out from the first copy.
  Bytes stream = implode_ok(sample_data::gedcom_like_text(10000, 1), type, dict);
  EXPECT_THROW(explode(read_cancels, write_cancels, explode_work.data(), &stream), Cancelled);
  EXPECT_THROW(explode(read_text, write_cancels, explode_work.data(), &stream), Cancelled);
}

}  // namespace

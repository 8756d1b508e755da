/*
 * Runs the coders over byte vectors in memory and decodes streams a second, independent way. Each
 * run function sets up its own Io and passes its address as the callback parameter; read_cb and
 * write_cb then move the input position and the output on, within the limits the test chose. Runs
 * therefore share no state. reference_explode goes without callbacks: it reads the stream through
 * PlainBits and finds symbols in PlainCode tables rebuilt from the bit lengths in implode_format.
 */
#include "platform/compress/tests/support/codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/compress/implode.h"
#include "platform/compress/implode_format.h"
#include "platform/compress/tests/support/reference_implode.h"

namespace {

// The run functions fill this by position, so the order of the fields matters. The input is
// borrowed and must outlive the run.
struct Io {
  const Bytes* input;
  std::size_t read_pos = 0;
  std::size_t read_calls = 0;
  CodecLimits limits;
  Bytes output;
};

unsigned int read_cb(char* buf, unsigned int* size, void* param) {
  auto* io = static_cast<Io*>(param);
  ++io->read_calls;
  const std::size_t left = io->input->size() - io->read_pos;
  const std::size_t n = std::min({static_cast<std::size_t>(*size), left, io->limits.read_piece});
  // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
  if (n > 0) std::memcpy(buf, io->input->data() + io->read_pos, n);
  io->read_pos += n;
  // The claim is added to the size asked for, not to n, so it is too large even after a short
  // piece. At the end of input 0 is still returned.
  if (io->limits.read_overclaim != 0 && n > 0) return *size + io->limits.read_overclaim;
  return static_cast<unsigned int>(n);
}

void write_cb(char* buf, unsigned int* size, void* param) {
  auto* io = static_cast<Io*>(param);
  const std::size_t room =
      io->limits.write_limit - std::min(io->limits.write_limit, io->output.size());
  // With a limit of 3000 and 2048 bytes already held, room is 952: a piece of 2048 is cut to 952,
  // and the lowered size reports the short write.
  const std::size_t n = std::min(static_cast<std::size_t>(*size), room);
  io->output.insert(io->output.end(), buf, buf + n);
  *size = static_cast<unsigned int>(n);
}

}  // namespace

Bytes to_bytes(const std::string& text) { return {text.begin(), text.end()}; }

CodecRun run_implode(const Bytes& input, unsigned int type, unsigned int dict,
                     const CodecLimits& limits) {
  Io io{&input, 0, 0, limits, {}};
  // Exactly the size callers allocate, so that the sanitizer sees any step past it.
  std::vector<char> work(kImplodeWorkSize);
  const unsigned int result = implode(read_cb, write_cb, work.data(), &io, &type, &dict);
  return {result, std::move(io.output), io.read_calls};
}

CodecRun run_reference_implode(const Bytes& input, unsigned int type, unsigned int dict,
                               const CodecLimits& limits) {
  // No work area is set up here, since reference_implode allocates its own.
  Io io{&input, 0, 0, limits, {}};
  const unsigned int result = reference_implode(read_cb, write_cb, &io, &type, &dict);
  return {result, std::move(io.output), io.read_calls};
}

CodecRun run_explode(const Bytes& input, const CodecLimits& limits) {
  Io io{&input, 0, 0, limits, {}};
  std::vector<char> work(kExplodeWorkSize);
  const unsigned int result = explode(read_cb, write_cb, work.data(), &io);
  return {result, std::move(io.output), io.read_calls};
}

// A failed run is recorded but does not end the test, and the output so far is still returned;
// callers that index into it check its size first.
Bytes implode_ok(const Bytes& input, unsigned int type, unsigned int dict) {
  CodecRun run = run_implode(input, type, dict);
  EXPECT_EQ(run.result, kCompressOk);
  return std::move(run.output);
}

namespace {

class PlainBits {
 public:
  explicit PlainBits(const Bytes& s) : s_(s) {}
  // Bits come lowest first within each byte: position 10 is bit 2 of byte 1. At the end of the
  // data *b is left unset.
  bool bit(int* b) {
    if (pos_ >= s_.size() * 8) return false;
    *b = (s_[pos_ / 8] >> (pos_ % 8)) & 1;
    ++pos_;
    return true;
  }
  // The first bit read is the lowest, so 1, 1, 0 gives 3. With n = 0 it succeeds with 0, as a
  // length without extra bits needs.
  bool plain(int n, int* v) {
    *v = 0;
    for (int i = 0; i < n; ++i) {
      int b;
      if (!bit(&b)) return false;
      *v |= b << i;
    }
    return true;
  }

 private:
  const Bytes& s_;
  std::size_t pos_ = 0;
};

// A canonical prefix code from bit lengths, looked up by (length, code value).
class PlainCode {
 public:
  template <std::size_t N>
  explicit PlainCode(const std::array<uint8_t, N>& lengths) {
    std::array<int, 17> count{};
    for (uint8_t l : lengths) ++count[l];
    int code = 0;
    std::array<int, 17> next{};
    // The first code of each length follows from the codes of the shorter ones. Lengths {1, 2, 3,
    // 3} give first codes 0, 2 and 6, so the symbols get 0, 10, 110 and 111.
    for (int l = 1; l <= 16; ++l) {
      code = (code + count[l - 1]) << 1;
      next[l] = code;
    }
    for (std::size_t s = 0; s < N; ++s) {
      const int l = lengths[s];
      auto& row = by_length_[l];
      const int c = next[l]++;
      // Values below the first code of a length stay -1; they begin with a shorter code.
      if (row.size() <= static_cast<std::size_t>(c)) row.resize(c + 1, -1);
      row[c] = static_cast<int>(s);
    }
  }
  bool decode(PlainBits& in, int* symbol) const {
    int code = 0;
    for (int l = 1; l <= 16; ++l) {
      int b;
      if (!in.bit(&b)) return false;
      code = (code << 1) | (b ^ 1);  // bits are sent inverted, highest first
      const auto& row = by_length_[l];
      // No code is the start of another, so the first hit is final.
      if (static_cast<std::size_t>(code) < row.size() && row[code] >= 0) {
        *symbol = row[code];
        return true;
      }
    }
    return false;
  }

 private:
  std::array<std::vector<int>, 17> by_length_;
};

}  // namespace

bool reference_explode(const Bytes& stream, Bytes* out) {
  using namespace implode_format;
  static const PlainCode literals(kLiteralCodeBits);
  static const PlainCode lengths(kLengthCodeBits);
  static const PlainCode distances(kDistCodeBits);
  out->clear();
  if (stream.size() < 2 || stream[0] > 1 || stream[1] < 4 || stream[1] > 6) return false;
  const bool ascii = stream[0] == 1;
  const int dict_bits = stream[1];
  const std::size_t dict_size = std::size_t{64} << dict_bits;
  // The body starts after the header, so bit 0 is the first flag. PlainBits keeps only a reference
  // to it.
  const Bytes body(stream.begin() + 2, stream.end());
  PlainBits in(body);
  for (;;) {
    int flag;
    if (!in.bit(&flag)) return false;
    if (flag == 0) {
      int byte;
      if (!(ascii ? literals.decode(in, &byte) : in.plain(8, &byte))) return false;
      out->push_back(static_cast<uint8_t>(byte));
      continue;
    }
    int sym, extra;
    if (!lengths.decode(in, &sym) || !in.plain(kLengthExtra[sym], &extra)) return false;
    const int len = kLengthBase[sym] + extra;
    // The end mark carries no distance, so it has to be caught before one is read. This is the
    // only way to succeed; running out of bits is a failure.
    if (len == kEndLength) return true;
    const int low_bits = len == 2 ? 2 : dict_bits;
    int high, low;
    if (!distances.decode(in, &high) || !in.plain(low_bits, &low)) return false;
    // With 6 low bits, high 3 and low 5 give 3 * 64 + 5 + 1 = 198; the 1 makes the nearest
    // distance 1.
    const std::size_t dist = (static_cast<std::size_t>(high) << low_bits) + low + 1;
    if (dist > out->size() || dist > dict_size) return false;
    // size() grows with each byte, so a repeat may overlap itself: after "ab", distance 2 and
    // length 5 append "ababa".
    for (int i = 0; i < len; ++i) out->push_back((*out)[out->size() - dist]);
  }
}

Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string testdata_path(const std::string& relative) {
  const std::filesystem::path beside = std::filesystem::path(GVX_TESTDATA_DIR) / relative;
  if (std::filesystem::exists(beside)) return beside.string();
  // This path is not checked, so a file missing from both places shows up as an empty read_file
  // result.
  return (std::filesystem::path(GVX_SOURCE_DIR) / "../../shared/testdata" / relative).string();
}

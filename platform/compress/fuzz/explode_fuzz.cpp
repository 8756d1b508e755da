// libFuzzer target over explode: any input is a stream. Whatever happens must be a result code,
// never a crash, an overrun or a hang (the target is built with AddressSanitizer and
// UndefinedBehaviorSanitizer); the output is capped through the write callback; and whatever
// explodes, implode in the stream's own coding and dictionary and explode again give it back,
// and implode writes exactly the bytes of the earlier entry-by-entry match search.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/compress/implode.h"
#include "platform/compress/tests/support/reference_implode.h"

namespace {

constexpr std::size_t kOutputCap = 1 << 20;
constexpr std::size_t kRoundTripMax = 1 << 16;

struct Io {
  const uint8_t* in;
  std::size_t in_size;
  std::size_t in_pos;
  std::size_t piece;
  std::vector<uint8_t> out;
};

unsigned int read_cb(char* buf, unsigned int* size, void* param) {
  auto* io = static_cast<Io*>(param);
  std::size_t n = io->in_size - io->in_pos;
  if (n > *size) n = *size;
  if (n > io->piece) n = io->piece;
  if (n > 0) std::memcpy(buf, io->in + io->in_pos, n);
  io->in_pos += n;
  return static_cast<unsigned int>(n);
}

void write_cb(char* buf, unsigned int* size, void* param) {
  auto* io = static_cast<Io*>(param);
  std::size_t n = kOutputCap - io->out.size();
  if (n > *size) n = *size;
  io->out.insert(io->out.end(), buf, buf + n);
  *size = static_cast<unsigned int>(n);
}

unsigned int run_explode(const uint8_t* data, std::size_t size, std::size_t piece,
                         std::vector<uint8_t>* out) {
  Io io{data, size, 0, piece, {}};
  std::vector<char> work(kExplodeWorkSize);
  const unsigned int result = explode(read_cb, write_cb, work.data(), &io);
  *out = std::move(io.out);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The input's size picks how the read callback hands it out: a byte at a time, in odd
  // pieces, or all that is asked for.
  const std::size_t piece = size % 3 == 0 ? 1 : size % 3 == 1 ? 13 : size + 1;
  std::vector<uint8_t> out;
  const unsigned int result = run_explode(data, size, piece, &out);
  if (result > kCompressAbort || out.size() > kOutputCap) std::abort();
  if (result != kCompressOk || out.size() > kRoundTripMax) return 0;

  unsigned int type = data[0];
  unsigned int dict = 64u << data[1];
  Io io{out.data(), out.size(), 0, out.size() + 1, {}};
  std::vector<char> work(kImplodeWorkSize);
  if (implode(read_cb, write_cb, work.data(), &io, &type, &dict) != kCompressOk) std::abort();
  Io oracle{out.data(), out.size(), 0, out.size() + 1, {}};
  unsigned int oracle_type = data[0];
  unsigned int oracle_dict = 64u << data[1];
  if (reference_implode(read_cb, write_cb, &oracle, &oracle_type, &oracle_dict) != kCompressOk ||
      oracle.out != io.out) {
    std::abort();
  }
  std::vector<uint8_t> again;
  if (run_explode(io.out.data(), io.out.size(), io.out.size() + 1, &again) != kCompressOk ||
      again != out) {
    std::abort();
  }
  return 0;
}

// Expanding a compressed stream (the form is described in implode_format.h).
//
// Everything lives in the caller's work area: a window that keeps the last 4096 bytes produced
// followed by room for up to 4096 new ones, and an input buffer. The decoder trusts nothing it
// reads: a repeat that reaches before the first byte, or a stream that ends before its end mark,
// stops it with kCompressBadData, and the window has room for the longest repeat past its flush
// point, so no stream can make it write out of bounds or run forever.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/compress/implode.h"
#include "platform/compress/implode_format.h"
#include "platform/le_bytes.h"

namespace {

using namespace implode_format;

constexpr std::size_t kWindow = kMaxWindow;
// New bytes are handed to the write callback once this many stand in the window.
constexpr std::size_t kFlushAt = 2 * kWindow;
// A repeat copies in 8-byte steps and may write up to 7 bytes past its end.
constexpr std::size_t kCopySlack = 8;
constexpr std::size_t kOutSize = kFlushAt + kMaxMatch + kCopySlack;
constexpr std::size_t kInSize = 3840;

struct ExplodeWork {
  uint8_t out[kOutSize];
  uint8_t in[kInSize];
};
static_assert(sizeof(ExplodeWork) <= kExplodeWorkSize);

// The bit stream, lowest bit first. Refills keep at least 32 bits in `bits` while input lasts;
// past the end, zero bits follow and `count` goes negative once a token used any of them.
class BitReader {
 public:
  BitReader(CompressReadFn read, void* param, uint8_t* buf)
      : read_(read), param_(param), buf_(buf), next_(buf), end_(buf) {}

  void refill() {
    if (end_ - next_ >= 8) {
      const uint64_t v = Le_Get64(next_);
      // Loads whole bytes up to 56..63 bits; the partial byte above them is the true next byte,
      // so loading it again later changes nothing.
      bits_ |= v << count_;
      next_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    refill_slow();
  }

  uint64_t bits() const { return bits_; }
  void drop(int n) {
    bits_ >>= n;
    count_ -= n;
  }
  // True once a token used bits that the stream does not have.
  bool overrun() const { return count_ < 0; }
  int count() const { return count_; }
  bool bad_read() const { return bad_read_; }

 private:
  void refill_slow() {
    while (count_ <= 56) {
      if (next_ == end_) {
        if (eof_) return;
        fetch();
        continue;
      }
      bits_ |= uint64_t{*next_++} << count_;
      count_ += 8;
    }
  }

  void fetch() {
    unsigned int size = kInSize;
    const unsigned int got = read_(reinterpret_cast<char*>(buf_), &size, param_);
    next_ = buf_;
    if (got == 0 || got > kInSize) {
      bad_read_ = got > kInSize;
      eof_ = true;
      end_ = buf_;
      return;
    }
    end_ = buf_ + got;
  }

  CompressReadFn read_;
  void* param_;
  uint8_t* buf_;
  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t bits_ = 0;
  int count_ = 0;
  bool eof_ = false;
  bool bad_read_ = false;
};

// Copies len bytes from dist bytes back; the source may overlap what is being written.
inline void copy_repeat(uint8_t* dst, std::size_t dist, int len) {
  const uint8_t* src = dst - dist;
  if (dist >= 8) {
    do {
      std::memcpy(dst, src, 8);
      dst += 8;
      src += 8;
      len -= 8;
    } while (len > 0);
  } else if (dist == 1) {
    std::memset(dst, *src, static_cast<std::size_t>(len));
  } else {
    for (int i = 0; i < len; ++i) dst[i] = src[i];
  }
}

// Hands bytes to the write callback; false when it took fewer.
bool deliver(CompressWriteFn write, void* param, uint8_t* bytes, std::size_t n) {
  if (n == 0) return true;
  unsigned int size = static_cast<unsigned int>(n);
  write(reinterpret_cast<char*>(bytes), &size, param);
  return size >= n;
}

}  // namespace

unsigned int explode(CompressReadFn read_buf, CompressWriteFn write_buf, char* work_buf,
                     void* param) {
  auto* work = new (work_buf) ExplodeWork;
  BitReader in(read_buf, param, work->in);

  in.refill();
  if (in.count() < 16) return kCompressBadData;
  const unsigned coding = in.bits() & 0xFF;
  const int dict_bits = static_cast<int>((in.bits() >> 8) & 0xFF);
  in.drop(16);
  if (coding != kImplodeBinary && coding != kImplodeAscii) return kCompressBadMode;
  if (dict_bits < 4 || dict_bits > kMaxDictBits) return kCompressBadDictSize;
  const bool ascii = coding == kImplodeAscii;

  uint8_t* out = work->out;
  std::size_t pos = 0;      // next byte of the window to produce
  std::size_t flushed = 0;  // window bytes before this were handed out already
  for (;;) {
    in.refill();
    uint64_t b = in.bits();
    if ((b & 1) == 0) {
      unsigned literal;
      int used;
      if (ascii) {
        const uint16_t e = kLiteralDecode[(b >> 1) & ((1u << kLiteralMaxBits) - 1)];
        literal = e & 0xFF;
        used = 1 + (e >> 8);
      } else {
        literal = (b >> 1) & 0xFF;
        used = 9;
      }
      in.drop(used);
      if (in.overrun()) return kCompressBadData;
      out[pos++] = static_cast<uint8_t>(literal);
    } else {
      const uint16_t le = kLengthDecode[(b >> 1) & ((1u << kLengthMaxBits) - 1)];
      const unsigned sym = le & 0xFF;
      int used = 1 + (le >> 8);
      b >>= used;
      const int extra = kLengthExtra[sym];
      const int len = kLengthBase[sym] + static_cast<int>(b & ((1u << extra) - 1));
      b >>= extra;
      used += extra;
      if (len == kEndLength) {
        in.drop(used);
        if (in.overrun() || in.bad_read()) return kCompressBadData;
        break;
      }
      const int low_bits = len == 2 ? kShortDistBits : dict_bits;
      const uint16_t de = kDistDecode[b & ((1u << kDistMaxBits) - 1)];
      b >>= de >> 8;
      const std::size_t dist =
          ((std::size_t{de & 0xFFu} << low_bits) | (b & ((1u << low_bits) - 1))) + 1;
      used += (de >> 8) + low_bits;
      in.drop(used);
      if (in.overrun() || dist > pos) return kCompressBadData;
      copy_repeat(out + pos, dist, len);
      pos += static_cast<std::size_t>(len);
    }
    if (pos >= kFlushAt) {
      if (!deliver(write_buf, param, out + flushed, pos - flushed)) return kCompressAbort;
      std::memmove(out, out + pos - kWindow, kWindow);
      pos = kWindow;
      flushed = kWindow;
    }
  }
  if (!deliver(write_buf, param, out + flushed, pos - flushed)) return kCompressAbort;
  return kCompressOk;
}

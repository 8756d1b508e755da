// The coder's earlier match search, kept as the oracle the tests hold implode to: it walks each
// 3-byte prefix's hash chain entry by entry, which fixes the repeat chosen at every position
// (and so every stored stream's bytes). implode must write exactly what this writes.
#include "platform/compress/tests/support/reference_implode.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/compress/implode_format.h"
#include "platform/le_bytes.h"

namespace {

using namespace implode_format;

constexpr int kWindow = kMaxWindow;
constexpr int kHashBits = 12;
constexpr int kHashSize = 1 << kHashBits;
// Bytes kept ahead of the coding position while input lasts: the longest repeat at the next
// position, which the lazy comparison looks at.
constexpr int kLookahead = kMaxMatch + 2;
constexpr int kBufData = 2 * kWindow + kLookahead;
// Match comparison loads 8 bytes at a time and may look up to 7 bytes past the data.
constexpr int kBufSize = kBufData + 8;
constexpr int kOutSize = 2048;

// Search effort: how many chain links to follow, the length that ends a search at once, and the
// length from which the next position is not tried (long repeats are taken as found). Searching
// deeper than this gains well under 1% on text and store pages at half the speed.
constexpr int kMaxChain = 256;
constexpr int kNiceLength = 258;
constexpr int kLazyLimit = 32;
// A repeat at least this long already is compared against the next with a quarter of the effort.
constexpr int kGoodLength = 8;

struct ImplodeWork {
  uint16_t head[kHashSize];   // latest position of each 3-byte prefix hash; 0 = none
  uint16_t prev[kWindow];     // earlier position with the same hash, by position mod 4096
  uint16_t head2[kHashSize];  // latest position of each 2-byte prefix hash
  uint8_t buf[kBufSize];
  uint8_t out[kOutSize];
};

// A repeat's length part as it goes into the stream: the repeat flag, the length code and its
// extra bits, for every length from 2 to the end mark.
struct LengthEntry {
  uint32_t bits;
  uint8_t count;
};
constexpr std::array<LengthEntry, kEndLength + 1> make_length_entries() {
  std::array<LengthEntry, kEndLength + 1> t{};
  for (int sym = 0; sym < 16; ++sym) {
    for (int e = 0; e < (1 << kLengthExtra[sym]); ++e) {
      const int len = kLengthBase[sym] + e;
      const Code& c = kLengthCodes[sym];
      t[len] = {1u | (uint32_t{c.bits} << 1) | (uint32_t(e) << (1 + c.length)),
                static_cast<uint8_t>(1 + c.length + kLengthExtra[sym])};
    }
  }
  return t;
}
constexpr auto kLengthEntries = make_length_entries();

// Hashes and comparisons read the buffer as little-endian numbers, so that the coder picks the
// same repeats, and writes the same stream, on every host. hash3 loads 4 bytes and keeps 3 (the
// buffer has room past its data).
inline uint32_t hash3(const uint8_t* p) {
  return ((Le_Get32(p) & 0xFFFFFF) * 0x9E3779B1u) >> (32 - kHashBits);
}
inline uint32_t hash2(const uint8_t* p) { return (Le_Get16(p) * 0x9E3779B1u) >> (32 - kHashBits); }

// How many bytes at a and b agree, up to limit.
inline int match_length(const uint8_t* a, const uint8_t* b, int limit) {
  int n = 0;
  while (n < limit) {
    const uint64_t diff = Le_Get64(a, n) ^ Le_Get64(b, n);
    if (diff != 0) {
      // The lowest differing bit lies in the first differing byte.
      return std::min(n + (std::countr_zero(diff) >> 3), limit);
    }
    n += 8;
  }
  return limit;
}

class Imploder {
 public:
  Imploder(ImplodeWork* w, CompressReadFn read, CompressWriteFn write, void* param, bool ascii,
           int dict_bits)
      : w_(w),
        read_(read),
        write_(write),
        param_(param),
        ascii_(ascii),
        dict_bits_(dict_bits),
        dict_size_(64 << dict_bits) {
    std::memset(w_->head, 0, sizeof w_->head);
    std::memset(w_->prev, 0, sizeof w_->prev);
    std::memset(w_->head2, 0, sizeof w_->head2);
    std::memset(w_->buf, 0, sizeof w_->buf);
  }

  unsigned int run();

 private:
  struct Match {
    int len = 0;
    int dist = 0;
  };

  bool fill();
  void slide();
  void insert(int p);
  Match find(int p, int max_chain) const;
  bool worth(const Match& m, int p) const;
  void put(uint64_t bits, int count);
  void put_literal(uint8_t byte);
  void put_match(const Match& m);
  bool flush_out();

  ImplodeWork* w_;
  CompressReadFn read_;
  CompressWriteFn write_;
  void* param_;
  bool ascii_;
  int dict_bits_;
  int dict_size_;

  // Coding position and end of the data in buf. Position 0 stands for "none" in the hash
  // tables, so the data starts at 1; after a slide position 0 lies beyond every dictionary.
  int pos_ = 1;
  int end_ = 1;
  bool eof_ = false;
  bool bad_read_ = false;

  uint64_t acc_ = 0;  // bits not yet stored in out, lowest first
  int acc_count_ = 0;
  int out_len_ = 0;
};

// Reads until the lookahead is full or the input ends; false when the read callback misbehaved.
bool Imploder::fill() {
  while (!eof_ && end_ - pos_ < kLookahead) {
    if (end_ == kBufData) slide();
    const unsigned int want = static_cast<unsigned int>(kBufData - end_);
    unsigned int size = want;
    const unsigned int got = read_(reinterpret_cast<char*>(w_->buf + end_), &size, param_);
    if (got > want) {
      bad_read_ = true;
      return false;
    }
    if (got == 0) eof_ = true;
    end_ += static_cast<int>(got);
  }
  return true;
}

// Drops the oldest 4096 bytes; 4096 bytes of history remain, all any dictionary reaches.
void Imploder::slide() {
  std::memmove(w_->buf, w_->buf + kWindow, static_cast<std::size_t>(end_ - kWindow));
  pos_ -= kWindow;
  end_ -= kWindow;
  auto rebase = [](uint16_t* t, int n) {
    for (int i = 0; i < n; ++i) t[i] = t[i] >= kWindow ? static_cast<uint16_t>(t[i] - kWindow) : 0;
  };
  rebase(w_->head, kHashSize);
  rebase(w_->prev, kWindow);
  rebase(w_->head2, kHashSize);
}

void Imploder::insert(int p) {
  const int avail = end_ - p;
  const uint8_t* s = w_->buf + p;
  if (avail >= 3) {
    const uint32_t h = hash3(s);
    w_->prev[p & (kWindow - 1)] = w_->head[h];
    w_->head[h] = static_cast<uint16_t>(p);
  }
  if (avail >= 2) w_->head2[hash2(s)] = static_cast<uint16_t>(p);
}

// The longest repeat for position p (the nearest among equals), before p itself is inserted.
Imploder::Match Imploder::find(int p, int max_chain) const {
  Match best;
  const int limit = std::min(end_ - p, kMaxMatch);
  if (limit < kMinMatch) return best;
  const uint8_t* cur = w_->buf + p;
  if (limit >= 3) {
    int best_len = 2;  // only repeats of 3 or more are looked for along the chains
    int cand = w_->head[hash3(cur)];
    const uint32_t first2 = Le_Get16(cur);
    for (int links = max_chain; cand > 0 && p - cand <= dict_size_ && links > 0; --links) {
      const uint8_t* m = w_->buf + cand;
      if (m[best_len] == cur[best_len] && Le_Get16(m) == first2) {
        const int len = match_length(m, cur, limit);
        if (len > best_len) {
          best_len = len;
          best = {len, p - cand};
          if (len >= kNiceLength || len == limit) break;
        }
      }
      const int next = w_->prev[cand & (kWindow - 1)];
      if (next >= cand) break;
      cand = next;
    }
    if (best.len >= 3) return best;
  }
  const int cand = w_->head2[hash2(cur)];
  if (cand > 0 && p - cand <= kMaxShortDist && Le_Get16(w_->buf + cand) == Le_Get16(cur)) {
    best = {2, p - cand};
  }
  return best;
}

// True when the repeat takes fewer bits than the literals it stands for.
bool Imploder::worth(const Match& m, int p) const {
  if (m.len < kMinMatch) return false;
  const int low_bits = m.len == 2 ? kShortDistBits : dict_bits_;
  const int cost =
      kLengthEntries[m.len].count + kDistCodes[(m.dist - 1) >> low_bits].length + low_bits;
  if (!ascii_) return cost < 9 * m.len;
  // An ASCII literal takes at least 5 bits and a repeat at most 30.
  if (m.len >= 6) return true;
  int literals = 0;
  for (int i = 0; i < m.len; ++i) literals += 1 + kLiteralCodes[w_->buf[p + i]].length;
  return cost < literals;
}

void Imploder::put(uint64_t bits, int count) {
  acc_ |= bits << acc_count_;
  acc_count_ += count;
  if (acc_count_ >= 32) {
    Le_Put32(w_->out, out_len_, static_cast<uint32_t>(acc_));
    out_len_ += 4;
    acc_ >>= 32;
    acc_count_ -= 32;
  }
}

void Imploder::put_literal(uint8_t byte) {
  if (ascii_) {
    const Code& c = kLiteralCodes[byte];
    put(uint64_t{c.bits} << 1, 1 + c.length);
  } else {
    put(uint64_t{byte} << 1, 9);
  }
}

void Imploder::put_match(const Match& m) {
  const LengthEntry& le = kLengthEntries[m.len];
  const int low_bits = m.len == 2 ? kShortDistBits : dict_bits_;
  const unsigned d = static_cast<unsigned>(m.dist - 1);
  const Code& dc = kDistCodes[d >> low_bits];
  const uint64_t dist_bits = dc.bits | (uint64_t{d & ((1u << low_bits) - 1)} << dc.length);
  put(le.bits | (dist_bits << le.count), le.count + dc.length + low_bits);
}

// Hands the whole bytes of the output buffer to the write callback; false when it took fewer.
bool Imploder::flush_out() {
  if (out_len_ == 0) return true;
  unsigned int size = static_cast<unsigned int>(out_len_);
  write_(reinterpret_cast<char*>(w_->out), &size, param_);
  if (size < static_cast<unsigned int>(out_len_)) return false;
  out_len_ = 0;
  return true;
}

unsigned int Imploder::run() {
  w_->out[0] = ascii_ ? kImplodeAscii : kImplodeBinary;
  w_->out[1] = static_cast<uint8_t>(dict_bits_);
  out_len_ = 2;

  if (!fill()) return kCompressBadData;
  Match cur;
  bool found = false;  // cur holds the search result for pos_
  while (pos_ < end_) {
    if (!found) {
      cur = find(pos_, kMaxChain);
      insert(pos_);
    }
    found = false;
    if (!worth(cur, pos_)) {
      put_literal(w_->buf[pos_]);
      ++pos_;
    } else {
      int covered = 1;  // positions of the repeat already inserted
      if (cur.len < kLazyLimit && pos_ + 1 < end_) {
        const Match next = find(pos_ + 1, cur.len >= kGoodLength ? kMaxChain / 4 : kMaxChain);
        insert(pos_ + 1);
        if (next.len > cur.len && worth(next, pos_ + 1)) {
          put_literal(w_->buf[pos_]);
          ++pos_;
          cur = next;
          found = true;
        } else {
          covered = 2;
        }
      }
      if (!found) {
        put_match(cur);
        for (int i = covered; i < cur.len; ++i) insert(pos_ + i);
        pos_ += cur.len;
      }
    }
    if (out_len_ >= kOutSize - 8 && !flush_out()) return kCompressAbort;
    if (!fill()) return kCompressBadData;
  }

  put(kLengthEntries[kEndLength].bits, kLengthEntries[kEndLength].count);
  while (acc_count_ > 0) {
    w_->out[out_len_++] = static_cast<uint8_t>(acc_);
    acc_ >>= 8;
    acc_count_ -= 8;
  }
  return flush_out() ? kCompressOk : kCompressAbort;
}

}  // namespace

unsigned int reference_implode(CompressReadFn read_buf, CompressWriteFn write_buf, void* param,
                               unsigned int* type, unsigned int* dsize) {
  int dict_bits;
  switch (*dsize) {
    case kImplodeDict1024:
      dict_bits = 4;
      break;
    case kImplodeDict2048:
      dict_bits = 5;
      break;
    case kImplodeDict4096:
      dict_bits = 6;
      break;
    default:
      return kCompressBadDictSize;
  }
  if (*type != kImplodeBinary && *type != kImplodeAscii) return kCompressBadMode;

  auto work = std::make_unique<ImplodeWork>();
  Imploder coder(work.get(), read_buf, write_buf, param, *type == kImplodeAscii, dict_bits);
  return coder.run();
}

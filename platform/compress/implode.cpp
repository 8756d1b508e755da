// Compressing into the stream form described in implode_format.h.
//
// A classic LZ77 coder: hash chains over 3-byte prefixes find the longest earlier repeat within
// the dictionary, a small table of 2-byte prefixes finds the short repeats the form allows for
// near distances, and each position is compared with the next before a repeat is taken (lazy
// matching). Since every code of the form is fixed, the coder knows the exact bit cost of a
// repeat and of the literals it would replace, and takes a repeat only when it is cheaper.
//
// The repeat chosen at each position is fixed for good, since streams written before and after
// any change must be the same bytes: it is what a walk of at most 256 entries (64 for the lazy
// comparison after a repeat of 8 or more) down the position's chain finds within the dictionary,
// the longest, the nearest among equals, or the first of 258 bytes or of all that is left.
// Repetitive data (store pages, arrays of records) fills a chain with positions that all repeat
// the same few bytes, and most of the walk cannot beat the repeat found first. So once the repeat
// found is 7 bytes or longer the walk goes on down a chain of 8-byte strings instead, the one a
// longer repeat would end with, which holds only the positions that can still beat it; every
// position's count in its 3-byte chain says where the chain walk would have stopped. Where that
// chain is crowded with other strings (runs of zeros in store pages), the walk goes back to the
// 3-byte chain once it has passed as many entries as the 3-byte walk had left.
//
// All state is in the caller's work area: the hash tables, a buffer that holds 4096 bytes of
// history, 4096 bytes to code and the lookahead of the longest repeat, and an output buffer.
#include "platform/compress/implode.h"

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
// length from which the next position is not tried (long repeats are taken as found). These fix
// the stream's bytes: see the top of the file.
constexpr int kMaxChain = 256;
constexpr int kNiceLength = 258;
constexpr int kLazyLimit = 32;
// A repeat at least this long already is compared against the next with a quarter of the effort.
constexpr int kGoodLength = 8;

// The chain of 8-byte strings: a search whose repeat has reached kGramFrom bytes goes on down it.
constexpr int kGram = 8;
constexpr int kGramFrom = kGram - 1;
constexpr int kGramHashBits = 12;
// With fewer entries of the walk left than this, the walk finishes as it is.
constexpr int kGramWorth = 8;
// Its entries reach from 4096 bytes back to the longest repeat ahead, so it has twice the slots.
constexpr int kGramSlots = 2 * kWindow;

struct ImplodeWork {
  uint16_t head[kHashSize];   // latest position of each 3-byte prefix hash; 0 = none
  uint16_t prev[kWindow];     // earlier position with the same hash, by position mod 4096
  uint16_t head2[kHashSize];  // latest position of each 2-byte prefix hash
  uint16_t count[kHashSize];  // positions inserted under each 3-byte prefix hash (mod 65536)
  uint16_t number[kWindow];   // each position's count when it was inserted, by position mod 4096
  uint16_t gram_head[1 << kGramHashBits];  // latest position of each 8-byte string hash
  uint16_t gram_prev[kGramSlots];  // earlier position with the same hash, by position mod 8192
  uint8_t buf[kBufSize];
  uint8_t out[kOutSize];
};
static_assert(sizeof(ImplodeWork) + alignof(ImplodeWork) - 1 <= kImplodeWorkSize);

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
inline uint32_t hash_gram(const uint8_t* p) {
  return static_cast<uint32_t>((Le_Get64(p) * 0x9E3779B97F4A7C15u) >> (64 - kGramHashBits));
}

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
    std::memset(w_->count, 0, sizeof w_->count);
    std::memset(w_->gram_head, 0, sizeof w_->gram_head);
    std::memset(w_->gram_prev, 0, sizeof w_->gram_prev);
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
  void enter_grams(int stop);
  bool find_in_grams(int p, int from, int budget, int max_chain, Match* best);
  Match find(int p, int max_chain);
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
  int grams_entered_ = 1;  // positions before this one are in the chain of 8-byte strings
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
  // Moving every position down by 4096 moves its slot to the other half.
  for (int i = 0; i < kWindow; ++i) {
    const uint16_t low = w_->gram_prev[i];
    w_->gram_prev[i] = w_->gram_prev[i + kWindow];
    w_->gram_prev[i + kWindow] = low;
  }
  rebase(w_->gram_prev, kGramSlots);
  rebase(w_->gram_head, 1 << kGramHashBits);
  // Positions not entered yet that lie beyond every dictionary now are never needed.
  grams_entered_ = std::max(grams_entered_ - kWindow, 1);
}

void Imploder::insert(int p) {
  const int avail = end_ - p;
  const uint8_t* s = w_->buf + p;
  if (avail >= 3) {
    const uint32_t h = hash3(s);
    w_->prev[p & (kWindow - 1)] = w_->head[h];
    w_->head[h] = static_cast<uint16_t>(p);
    w_->number[p & (kWindow - 1)] = w_->count[h]++;
  }
  if (avail >= 2) w_->head2[hash2(s)] = static_cast<uint16_t>(p);
}

// Enters into the chain of 8-byte strings every position before stop. A search needs no more
// than the 8 bytes ending where a longer repeat would: positions it has no use for would only be
// passed over, and every position gets entered by the searches after it.
void Imploder::enter_grams(int stop) {
  for (int& q = grams_entered_; q < stop; ++q) {
    const uint32_t h = hash_gram(w_->buf + q);
    w_->gram_prev[q & (kGramSlots - 1)] = w_->gram_head[h];
    w_->gram_head[h] = static_cast<uint16_t>(q);
  }
}

// Goes on with find's walk for p from the repeat found at `from` (best), down the chain of the
// 8-byte strings a longer repeat would end with: it passes the positions that matter in the order
// of p's chain and skips the rest. There a position's count says how far down p's chain it lies,
// which ends the walk where max_chain entries would have. True when the search is done; false
// when the walk passed more than budget entries (the chain is dense with other strings), and
// find's own walk is cheaper.
bool Imploder::find_in_grams(int p, int from, int budget, int max_chain, Match* best) {
  const int limit = std::min(end_ - p, kMaxMatch);
  const uint8_t* cur = w_->buf + p;
  const uint16_t newest = static_cast<uint16_t>(w_->count[hash3(cur)] - 1);
  const uint32_t first3 = Le_Get32(cur) & 0xFFFFFF;
  int best_len = best->len;
  int offset = 0;  // where the 8 bytes start
  int entry = 0;
  // A longer repeat ends with p's 8 bytes before byte best_len + 1. The repeat found does not
  // have them (its next byte differs), so the walk starts at the chain's head and passes over
  // the positions from `from` on, which find has looked at.
  auto restart = [&] {
    offset = best_len + 1 - kGram;
    enter_grams(p + offset);
    entry = w_->gram_head[hash_gram(cur + offset)];
  };
  restart();
  for (; entry > 0; --budget) {
    if (budget == 0) return false;
    const int q = entry - offset;
    const int next = w_->gram_prev[entry & (kGramSlots - 1)];
    if (q < from) {
      if (q <= 0 || p - q > dict_size_) return true;
      const uint8_t* m = w_->buf + q;
      // Another string of the same hash has another prefix too; of p's prefix, positions lie
      // ever farther down its chain.
      if ((Le_Get32(m) & 0xFFFFFF) == first3) {
        if (static_cast<uint16_t>(newest - w_->number[q & (kWindow - 1)]) >= max_chain) {
          return true;
        }
        if (m[best_len] == cur[best_len]) {
          const int len = match_length(m, cur, limit);
          if (len > best_len) {
            best_len = len;
            *best = {len, p - q};
            if (len >= kNiceLength || len == limit) return true;
            from = q;
            // The chain walked holds every longer repeat too; another is worth starting only
            // when its 8 bytes lie past the ones walked.
            if (best_len + 1 - kGram >= offset + kGram) {
              restart();
              continue;
            }
          }
        }
      }
    }
    if (next >= entry) return true;
    entry = next;
  }
  return true;
}

// The longest repeat for position p (the nearest among equals), before p itself is inserted:
// what a walk of max_chain entries down p's chain finds. Once the repeat found is kGramFrom
// bytes or longer, the rest of the walk is left to find_in_grams, unless that proves dearer.
Imploder::Match Imploder::find(int p, int max_chain) {
  Match best;
  const int limit = std::min(end_ - p, kMaxMatch);
  if (limit < kMinMatch) return best;
  const uint8_t* cur = w_->buf + p;
  if (limit >= 3) {
    int best_len = 2;  // only repeats of 3 or more are looked for along the chains
    int cand = w_->head[hash3(cur)];
    const uint32_t first2 = Le_Get16(cur);
    bool grams_tried = false;
    for (int links = max_chain; cand > 0 && p - cand <= dict_size_ && links > 0; --links) {
      const uint8_t* m = w_->buf + cand;
      if (m[best_len] == cur[best_len] && Le_Get16(m) == first2) {
        const int len = match_length(m, cur, limit);
        if (len > best_len) {
          best_len = len;
          best = {len, p - cand};
          if (len >= kNiceLength || len == limit) return best;
          if (len >= kGramFrom && !grams_tried && links > kGramWorth) {
            // Any repeat the walk still finds beats this one, so it is found as well from
            // here on down the chain (what was passed over cannot be longer).
            grams_tried = true;
            if (find_in_grams(p, cand, links - 1, max_chain, &best)) return best;
            best_len = best.len;
          }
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

unsigned int implode(CompressReadFn read_buf, CompressWriteFn write_buf, char* work_buf,
                     void* param, unsigned int* type, unsigned int* dsize) {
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

  void* area = work_buf;
  std::size_t space = kImplodeWorkSize;
  area = std::align(alignof(ImplodeWork), sizeof(ImplodeWork), area, space);
  auto* work = new (area) ImplodeWork;
  Imploder coder(work, read_buf, write_buf, param, *type == kImplodeAscii, dict_bits);
  return coder.run();
}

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
// the same few bytes, and most of the walk cannot beat the repeat found first. A longer repeat
// than the one in hand holds the 3 bytes that end one past it, and their chain holds mostly
// positions that can still beat it. So once the repeat found is 7 bytes or longer (or 3, with a
// few entries passed), and every candidate left lies far enough back for those bytes to have been
// entered, the walk goes on down that chain instead; every position's count in its own chain says
// where the walk of its chain would have stopped. Where that chain is crowded with other strings
// (runs of zeros in store pages), the walk goes back to its own chain once it has passed as many
// entries as the walk had left. The comparison with the next position is only ever won by a
// longer repeat, so it looks for nothing shorter; mostly the head of the chain such a repeat
// would go on down shows at once that none is in reach.
//
// Each position is entered into the chains once; the inside of a repeat is entered in one pass,
// with runs of one prefix kept in a register, and the tables are rebased only once every 16 KB.
//
// All state is in the caller's work area: the hash tables, a buffer that holds 4096 bytes of
// history, 16 KB to code and the lookahead of the longest repeat, and an output buffer.
#include "platform/compress/implode.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// When the buffer is full its oldest kSlide bytes are dropped, leaving the 4096 bytes any
// dictionary reaches and the lookahead. A multiple of 8192, so that moving every position down
// by it keeps each position's slot in the tables kept by position; the longer it is, the rarer
// the tables are rebased.
constexpr int kSlide = 4 * kWindow;
constexpr int kBufData = kSlide + kWindow + kLookahead;
static_assert(kBufData < 65536, "positions are kept in 16 bits");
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

// A search goes on down the chain of the 3 bytes a longer repeat would end with once its repeat
// has reached kSkipFrom bytes, or 3 bytes with kSkipAfter entries of its own chain passed; with
// kSkipWorth entries of the walk left or fewer, the walk finishes as it is.
constexpr int kSkipFrom = 7;
constexpr int kSkipAfter = 8;
constexpr int kSkipWorth = 8;
static_assert(kMaxChain / 4 > kSkipWorth, "every search may go down the further chain at once");
static_assert(kLazyLimit < kMaxMatch);

// A head of the 3-byte prefixes keeps a position in its low 16 bits and in its high 16 bits how
// many positions were entered under that hash (mod 65536). Each position keeps the head it
// found, its link and its number (the count before it) in one word, stored as it stands. The
// difference of a head's count and a position's number is how far down its chain it lies.
constexpr uint32_t kPosMask = 0xFFFF;
constexpr uint32_t kCountOne = 0x10000;

struct ImplodeWork {
  uint32_t head[kHashSize];  // latest position of each 3-byte prefix hash (0 = none), and count
  // By position mod 4096: the head as the position found it, so the earlier position of the same
  // hash in the low 16 bits and the position's number among its hash's in the high 16.
  uint32_t link[kWindow];
  uint16_t head2[kHashSize];  // latest position of each 2-byte prefix hash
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

// In binary coding a repeat of 3 bytes or more always takes fewer bits than its literals, even
// at the farthest distance of the largest dictionary.
constexpr bool long_repeats_pay() {
  for (int len = 3; len <= kMaxMatch; ++len) {
    if (kLengthEntries[len].count + kDistMaxBits + kMaxDictBits >= 9 * len) return false;
  }
  return true;
}
constexpr bool kLongRepeatsPay = long_repeats_pay();
static_assert(kLongRepeatsPay);

// Hashes and comparisons read the buffer as little-endian numbers, so that the coder picks the
// same repeats, and writes the same stream, on every host. Both prefix hashes come from one
// 4-byte load (the buffer has room past its data).
inline uint32_t hash3_of(uint32_t four) { return ((four & 0xFFFFFF) * 0x9E3779B1u) >> (32 - kHashBits); }
inline uint32_t hash2_of(uint32_t four) { return ((four & 0xFFFF) * 0x9E3779B1u) >> (32 - kHashBits); }
inline uint32_t hash3(const uint8_t* p) { return hash3_of(Le_Get32(p)); }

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

// Moves the positions kept in the low 16 bits of n entries down by kSlide; those dropped become
// 0 (none). That is a saturating subtraction from each entry's low half, 16 bytes a step.
template <typename T>
void rebase(T* t, int n) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  int i = 0;
#if defined(__SSE2__)
  constexpr int kStep = 16 / sizeof(T);
  const __m128i slide = sizeof(T) == 4 ? _mm_set1_epi32(kSlide) : _mm_set1_epi16(kSlide);
  for (; i + kStep <= n; i += kStep) {
    auto* at = reinterpret_cast<__m128i*>(t + i);
    _mm_storeu_si128(at, _mm_subs_epu16(_mm_loadu_si128(at), slide));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t v = t[i];
    const uint32_t pos = v & kPosMask;
    t[i] = static_cast<T>((v & ~kPosMask) | (pos >= kSlide ? pos - kSlide : 0));
  }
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
    // Only the heads need clearing: every other entry is written before it is read.
    std::memset(w_->head, 0, sizeof w_->head);
    std::memset(w_->head2, 0, sizeof w_->head2);
    std::memset(w_->buf + end_, 0, 8);
  }

  unsigned int run();

 private:
  struct Match {
    int len = 0;
    int dist = 0;  // 0: none
  };

  // A position's two prefix hashes and its chain's head, taken once for its search and its
  // insert (the search changes no table).
  struct Probe {
    uint32_t h3;
    uint32_t h2;
    uint32_t head;
  };

  bool fill();
  void slide();
  Probe probe(int p) const {
    const uint32_t four = Le_Get32(w_->buf + p);
    const uint32_t h3 = hash3_of(four);
    return {h3, hash2_of(four), w_->head[h3]};
  }
  void insert(int p, const Probe& pr);
  void insert_run(int from, int to);
  bool find_beyond(int p, int from, int offset, int budget, int max_chain, uint32_t newest,
                   Match* best);
  // find where p's chain holds a position in reach and a longer repeat fits, else none.
  Match search(int p, const Probe& pr, int max_chain, int shorter) {
    const int cand = static_cast<int>(pr.head & kPosMask);
    // shorter is below kLazyLimit, so the longest repeat is never what leaves no room.
    if (cand == 0 || p - cand > dict_size_ || end_ - p <= shorter) return {};
    // With a repeat of kSkipFrom bytes in hand, find's first step goes down the chain of the
    // 3 bytes that end one past it, and ends there when no position in reach begins that chain.
    if (shorter >= kSkipFrom && cand + shorter - 2 < p) {
      const int offset = shorter - 2;
      const int entry = static_cast<int>(w_->head[hash3(w_->buf + p + offset)] & kPosMask);
      if (entry - offset < std::max(p - dict_size_, 1)) return {};
    }
    return find(p, pr.head, max_chain, shorter);
  }
  Match find(int p, uint32_t head, int max_chain, int shorter);
  Match find_short(int p, const Probe& pr) const;
  bool worth(const Match& m, int p) const {
    if (m.len < kMinMatch) return false;
    // Long repeats pay in binary coding (kLongRepeatsPay); an ASCII literal takes at least 5 bits
    // and a repeat at most 30.
    if (m.len >= (ascii_ ? 6 : 3)) return true;
    return short_worth(m, p);
  }
  bool short_worth(const Match& m, int p) const;
  void prefetch_heads(int p) const {
    const uint32_t four = Le_Get32(w_->buf + p);
    __builtin_prefetch(&w_->head[hash3_of(four)]);
    __builtin_prefetch(&w_->head2[hash2_of(four)]);
  }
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
    // What the comparisons read past the data is defined, though it never decides anything.
    std::memset(w_->buf + end_, 0, 8);
  }
  return true;
}

// Drops the oldest kSlide bytes; 4096 bytes of history remain, all any dictionary reaches.
void Imploder::slide() {
  std::memmove(w_->buf, w_->buf + kSlide, static_cast<std::size_t>(end_ - kSlide));
  pos_ -= kSlide;
  end_ -= kSlide;
  rebase(w_->head, kHashSize);
  rebase(w_->link, kWindow);
  rebase(w_->head2, kHashSize);
}

void Imploder::insert(int p, const Probe& pr) {
  const int avail = end_ - p;
  if (avail >= 3) {
    w_->link[p & (kWindow - 1)] = pr.head;
    w_->head[pr.h3] = (pr.head & ~kPosMask) + kCountOne + static_cast<uint32_t>(p);
  }
  if (avail >= 2) w_->head2[pr.h2] = static_cast<uint16_t>(p);
}

// insert for every position from `from` to before `to`, the inside of a repeat, in one pass, two
// positions a step.
// Runs of one prefix (zeros in store pages and saved records) keep their chain's head in a
// register instead of reading back what the last position stored.
void Imploder::insert_run(int from, int to) {
  const int full = std::min(to, end_ - 2);  // positions with 3 bytes of data
  const uint8_t* const buf = w_->buf;
  uint32_t* const head = w_->head;
  uint16_t* const head2 = w_->head2;
  int q = from;
  if (q < full) {
    uint32_t h = hash3(buf + q);
    uint32_t v = head[h];  // the chain's head and count as the next position finds them
    while (q < full) {
      // Up to where the links wrap round, so that they are stored in order.
      const int stop = std::min(full, (q | (kWindow - 1)) + 1);
      uint32_t* const link = w_->link + (q & (kWindow - 1));
      const uint8_t* const s = buf + q;
      const int n = stop - q;
      const uint32_t first = kCountOne + static_cast<uint32_t>(q);
      auto enter = [&](int i) {
        const uint32_t four = Le_Get32(s + i);
        const uint32_t qh = hash3_of(four);
        if (qh != h) {
          head[h] = v;
          h = qh;
          v = head[h];
        }
        link[i] = v;
        v = (v & ~kPosMask) + (first + static_cast<uint32_t>(i));
        head2[hash2_of(four)] = static_cast<uint16_t>(first + static_cast<uint32_t>(i));
      };
      int i = 0;
      for (; i + 2 <= n; i += 2) {
        enter(i);
        enter(i + 1);
      }
      if (i < n) enter(i);
      q = stop;
    }
    head[h] = v;
  }
  for (; q < to; ++q) insert(q, probe(q));
}

// Goes on with find's walk for p from the repeat found so far (best), down the chain of a
// 3-byte string that any longer repeat holds at `offset`: it passes the positions that matter in
// the order of p's chain and skips the rest. Candidates from `from` on have been looked at. There
// a position's count says how far down p's chain it lies, which ends the walk where max_chain
// entries would have. True when the search is done; false when the walk passed more than budget
// entries (the chain is dense with other strings), and find's own walk is cheaper.
// REQUIRES: from + offset <= p (every candidate left has its string entered).
bool Imploder::find_beyond(int p, int from, int offset, int budget, int max_chain, uint32_t newest,
                           Match* best) {
  const int limit = std::min(end_ - p, kMaxMatch);
  const uint8_t* const buf = w_->buf;
  const uint32_t* const link = w_->link;
  const uint8_t* cur = buf + p;
  const uint32_t first3 = Le_Get32(cur) & 0xFFFFFF;
  const int lowest = std::max(p - dict_size_, 1);  // the farthest position in reach
  int best_len = best->len;
  int entry = static_cast<int>(w_->head[hash3(cur + offset)] & kPosMask);
  for (; entry > 0; --budget) {
    if (budget == 0) return false;
    const int q = entry - offset;
    const int next = static_cast<uint16_t>(link[entry & (kWindow - 1)]);
    if (q < from) {
      if (q < lowest) return true;
      const uint8_t* m = buf + q;
      // Another string of the same hash has another prefix too; of p's prefix, positions lie
      // ever farther down its chain.
      if ((Le_Get32(m) & 0xFFFFFF) == first3) {
        const uint32_t number = link[q & (kWindow - 1)] >> 16;
        if (((newest - number) & 0xFFFF) >= static_cast<uint32_t>(max_chain)) return true;
        if (m[best_len] == cur[best_len]) {
          const int len = match_length(m, cur, limit);
          if (len > best_len) {
            best_len = len;
            *best = {len, p - q};
            if (len >= kNiceLength || len == limit) return true;
            from = q;
            // The string ending where a still longer repeat would is sparser; its chain holds
            // every candidate left once they all lie offset bytes before p.
            const int further = best_len - 2;
            if (further > offset && from + further <= p) {
              offset = further;
              entry = static_cast<int>(w_->head[hash3(cur + offset)] & kPosMask);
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

// The longest repeat for position p longer than `shorter` bytes (2 or more), before p itself is
// inserted, given the head of its chain (a position in reach, and room for a longer repeat):
// what a walk of max_chain entries down p's chain finds, the nearest among the longest, or the
// first of kNiceLength bytes or of all that is left; none (dist 0) when no repeat in reach is
// longer. A repeat longer than best_len bytes holds p's 3 bytes that end at best_len, and
// those are rarer than p's first 3 when the repeat in hand is long: once it is kSkipFrom bytes or
// more, and every candidate left lies far enough back to have those bytes entered, the rest of
// the walk is left to find_beyond, unless that proves dearer.
Imploder::Match Imploder::find(int p, uint32_t head, int max_chain, int shorter) {
  Match best{shorter, 0};
  const int limit = std::min(end_ - p, kMaxMatch);
  const uint8_t* cur = w_->buf + p;
  int cand = static_cast<int>(head & kPosMask);
  const uint32_t newest = (head >> 16) - 1;
  bool skip_tried = false;
  int best_len = best.len;
  const uint32_t first2 = Le_Get16(cur);
  const int lowest = std::max(p - dict_size_, 1);  // the farthest position in reach
  for (int links = max_chain; cand >= lowest && links > 0; --links) {
    if (!skip_tried && (best_len >= kSkipFrom || (best_len >= 3 && max_chain - links >= kSkipAfter)) &&
        cand + best_len - 2 < p && links > kSkipWorth) {
      // Any repeat the walk still finds beats this one; those from cand down all have their
      // 3 bytes at best_len - 2 entered.
      skip_tried = true;
      if (find_beyond(p, cand + 1, best_len - 2, links, max_chain, newest, &best)) {
        return best.dist != 0 ? best : Match{};
      }
      best_len = best.len;
    }
    const uint8_t* m = w_->buf + cand;
    if (m[best_len] == cur[best_len] && Le_Get16(m) == first2) {
      const int len = match_length(m, cur, limit);
      if (len > best_len) {
        best_len = len;
        best = {len, p - cand};
        if (len >= kNiceLength || len == limit) return best;
      }
    }
    const int next = static_cast<uint16_t>(w_->link[cand & (kWindow - 1)]);
    if (next >= cand) break;
    cand = next;
  }
  return best.dist != 0 ? best : Match{};
}

// A 2-byte repeat for p, where no longer one is in reach: the latest position of p's 2-byte
// hash, when it is near enough and holds the same 2 bytes.
Imploder::Match Imploder::find_short(int p, const Probe& pr) const {
  if (end_ - p < kMinMatch) return {};
  const uint8_t* cur = w_->buf + p;
  const int cand = w_->head2[pr.h2];
  if (cand > 0 && p - cand <= kMaxShortDist && Le_Get16(w_->buf + cand) == Le_Get16(cur)) {
    return {2, p - cand};
  }
  return {};
}

// True when the repeat takes fewer bits than the literals it stands for.
bool Imploder::short_worth(const Match& m, int p) const {
  const int low_bits = m.len == 2 ? kShortDistBits : dict_bits_;
  const int cost =
      kLengthEntries[m.len].count + kDistCodes[(m.dist - 1) >> low_bits].length + low_bits;
  if (!ascii_) return cost < 9 * m.len;
  int literals = 0;
  for (int i = 0; i < m.len; ++i) literals += 1 + kLiteralCodes[w_->buf[p + i]].length;
  return cost < literals;
}

// A token takes at most 30 bits, so the accumulator never holds more than 61. Its low 32 bits are
// stored every time and kept when they are whole: which tokens fill them is as good as random,
// and a branch on it would be mispredicted at every other repeat.
inline void Imploder::put(uint64_t bits, int count) {
  acc_ |= bits << acc_count_;
  acc_count_ += count;
  Le_Put32(w_->out, out_len_, static_cast<uint32_t>(acc_));
  const int whole = acc_count_ >> 5;  // 0 or 1
  out_len_ += 4 * whole;
  acc_ >>= 32 * whole;
  acc_count_ -= 32 * whole;
}

inline void Imploder::put_literal(uint8_t byte) {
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
      const Probe pr = probe(pos_);
      cur = search(pos_, pr, kMaxChain, kMinMatch);
      if (cur.dist == 0) cur = find_short(pos_, pr);
      insert(pos_, pr);
    }
    found = false;
    if (!worth(cur, pos_)) {
      put_literal(w_->buf[pos_]);
      ++pos_;
    } else {
      int covered = 1;  // positions of the repeat already inserted
      if (cur.len < kLazyLimit && pos_ + 1 < end_) {
        // Only a longer repeat at the next position would be taken instead.
        const Probe pr = probe(pos_ + 1);
        const Match next =
            search(pos_ + 1, pr, cur.len >= kGoodLength ? kMaxChain / 4 : kMaxChain, cur.len);
        insert(pos_ + 1, pr);
        if (next.dist != 0 && worth(next, pos_ + 1)) {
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
        // The next search starts with these heads: their fetch overlaps the inserts.
        prefetch_heads(pos_ + cur.len);
        insert_run(pos_ + covered, pos_ + cur.len);
        pos_ += cur.len;
      }
    }
    if (out_len_ >= kOutSize - 8 && !flush_out()) return kCompressAbort;
    if (end_ - pos_ < kLookahead && !fill()) return kCompressBadData;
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

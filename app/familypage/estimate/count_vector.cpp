/*
 * Stores weights for a run of consecutive integers and computes with them as distributions:
 * counts[i] is the weight of the value first + i, and total is the scale the weights are read
 * against. The total is kept apart from the counts, so after scaling it is the requested figure
 * even where rounding leaves the real sum a little lower. Growth goes through SetCount, which may
 * move the array, so pointers into counts do not survive it. Scaling, convolution and averaging
 * end by trimming zero entries at the ends, which can move first. Sums and differences are formed
 * in 64 bits before they are narrowed back.
 */
#include "app/familypage/estimate/count_vector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/le_bytes.h"
#include "wrapper/memory.h"

namespace {

// The smallest multiple of the step above n.
std::uint32_t CapacityFor(std::uint32_t n) { return (n / kCountVecStep + 1) * kCountVecStep; }

// Four bytes per entry; the code is what a failed allocation is reported with.
std::uint32_t* NewCounts(std::uint32_t capacity, ErrorCode code) {
  return static_cast<std::uint32_t*>(Far_Alloc(std::size_t(capacity) * 4, code));
}

// Far_Free takes the address of a void pointer, so a local copy is passed and the caller's own
// pointer is nulled here.
void FreeCounts(std::uint32_t*& counts) {
  void* block = counts;
  Far_Free(&block);
  counts = nullptr;
}

// Makes room for n entries (capacity above n); the new entries are 0.
void Reserve(CountVector* v, std::uint32_t n) {
  // Tested before SetCount narrows n to the 16-bit count.
  if (n > kCountVecMaxEntries) Error(kErrCountVecGrow, 0);
  // n equal to the capacity grows as well, so the array keeps at least one entry to spare.
  if (n < v->capacity) return;
  const std::uint32_t capacity = CapacityFor(n);
  std::uint32_t* counts = NewCounts(capacity, kErrCountVecGrow);
  // Just the entries in use move over; SetCount zeroes those that join.
  if (v->count != 0) std::memcpy(counts, v->counts, std::size_t(v->count) * 4);
  FreeCounts(v->counts);
  v->counts = counts;
  v->capacity = capacity;
}

// Sets count = n, zeroing what leaves the vector and what joins it.
void SetCount(CountVector* v, std::uint32_t n) {
  // Comes first because it may replace the array that the fills below write to. The total is left
  // alone here and is the caller's to adjust.
  Reserve(v, n);
  if (n < v->count) {
    std::fill(v->counts + n, v->counts + v->count, 0u);
  } else {
    std::fill(v->counts + v->count, v->counts + n, 0u);
  }
  v->count = static_cast<std::uint16_t>(n);
}

// Summed in 64 bits, as a few large 32-bit entries already exceed 32.
std::uint64_t SumOf(const std::uint32_t* counts, std::uint32_t n) {
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < n; ++i) sum += counts[i];
  return sum;
}

// first 10 with 3 entries gives 12. An empty vector gives first - 1, so loops from first to here
// do not run.
std::int64_t LastValue(const CountVector* v) { return std::int64_t(v->first) + v->count - 1; }

// A vector with nothing in it: what the scaling operations leave when they have no scale.
void MakeEmpty(CountVector* v) {
  std::fill(v->counts, v->counts + v->count, 0u);
  v->count = 0;
  v->first = 0;
  v->total = 0;
}

// Spreads the weight r taken out of v over the entries left, in proportion to them, with the
// rounding remainder carried upwards (the total stays).
void Spread(CountVector* v, std::uint64_t r) {
  // Example: total 100 with 20 removed leaves 50 and 30, so keep is 80. The first gains 1000 / 80
  // = 12 with 40 carried, the second (40 + 600) / 80 = 8, giving 62 and 38, again 100.
  const std::uint64_t t = v->total;
  // Also keeps the divisor from becoming 0.
  if (r >= t) return;  // everything removed: nothing to scale by
  const std::uint64_t keep = t - r;
  std::uint64_t s = 0;
  for (std::uint32_t i = 0; i < v->count; ++i) {
    const std::uint64_t x = v->counts[i];
    const std::uint64_t e = (s + r * x) / keep;
    v->counts[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(x + e, 0xFFFFFFFFu));
    s = (s + r * x) - e * keep;
  }
}

// The packed range left when the weight b is taken off each end: the upper entry is where the
// sum from the top first reaches b, the lower one where the sum from the bottom does (starting,
// with carry_over, from what the upper search took beyond b); 0 when they meet.
std::uint32_t RangeSearch(const CountVector* v, std::uint64_t b, bool carry_over) {
  // With no entries, count - 1 below would wrap round.
  if (v->count == 0) return 0;
  std::uint64_t sum = 0;
  std::uint32_t upper = v->count - 1;
  while (sum < b && upper > 0) sum += v->counts[upper--];
  std::uint64_t lower_sum = 0;
  // Example: counts 10, 20, 40, 20, 10 and b 15. The upper search takes 10 + 20 and stops at index
  // 2. Without the carry the lower search also takes 30 and meets it at 2, giving 0; with it, the
  // surplus 15 already satisfies b and the range is index 0 to 2.
  if (carry_over && sum > b) lower_sum = sum - b;
  std::uint32_t lower = 0;
  while (lower_sum < b && lower < upper) lower_sum += v->counts[lower++];
  if (lower == upper) return 0;
  return CountVec_MakeRange(v->first + std::int32_t(lower), v->first + std::int32_t(upper));
}

void WriteAll(HFILE file, const std::string& bytes) {
  // A short write counts as a failure too, not just an error return.
  if (_lwrite(file, bytes.data(), UINT(bytes.size())) != bytes.size()) Error(kErrCountVecWrite, 0);
}

}  // namespace

// ---- Construction and release.

CountVector::CountVector(const std::uint32_t* source, std::uint32_t n, std::int32_t start) {
  if (n > kCountVecMaxEntries) Error(kErrCountVecNew, 0);
  capacity = CapacityFor(n);
  counts = NewCounts(capacity, kErrCountVecNew);
  count = static_cast<std::uint16_t>(n);
  first = start;
  // Without a source neither entries nor total are filled in here; CountVec_NewUniform and
  // CountVec_ReadMem do both straight after construction.
  if (source != nullptr && n != 0) {
    std::memcpy(counts, source, std::size_t(n) * 4);
    total = static_cast<std::uint32_t>(SumOf(counts, n));
  }
}

CountVector::~CountVector() { FreeCounts(counts); }

// The object itself comes from Far_Alloc, so the matching delete below has to give it back with
// Far_Free.
void* CountVector::operator new(std::size_t bytes) { return Far_Alloc(bytes, kErrCountVecNew); }

void CountVector::operator delete(void* block) { Far_Free(&block); }

// The constructor sums the total afresh from the counts, whereas CountVec_CopyInto takes over the
// stored total as it is.
CountVector* CountVec_Copy(const CountVector* v) {
  return new CountVector(v->counts, v->count, v->first);
}

// Reuses dst's array when it is large enough. Copying a vector onto itself is a no-op.
void CountVec_CopyInto(CountVector* dst, const CountVector* src) {
  if (dst == src) return;
  SetCount(dst, src->count);
  if (src->count != 0) std::memcpy(dst->counts, src->counts, std::size_t(src->count) * 4);
  dst->total = src->total;
  dst->first = src->first;
}

CountVector* CountVec_NewUniform(std::int32_t a, std::int32_t b) {
  // Worked out in 64 bits, since b - a can exceed 32. A reversed range gives 0 entries and ends as
  // an empty vector with first 0.
  const std::int64_t n = b < a ? 0 : std::int64_t(b) - a + 1;
  if (n > kCountVecMaxEntries) Error(kErrCountVecNew, 0);
  CountVector* v = new CountVector(nullptr, std::uint32_t(n), a);
  std::fill(v->counts, v->counts + v->count, 1u);
  v->total = v->count;
  // Example: 1 to 4 has the scale 16383.75, and the carried fractions give 16383, 16384, 16384,
  // 16384, which add up to 65535.
  CountVec_Rescale(v, 65535);
  return v;
}

void CountVec_Clear(CountVector* v) {
  if (v == nullptr) return;
  // Wipes the whole capacity, not just the entries in use, and keeps the array for reuse.
  std::fill(v->counts, v->counts + v->capacity, 0u);
  v->total = 0;
  v->first = 0;
  v->count = 0;
}

// Nulls the caller's pointer, so a second call does nothing.
void CountVec_Free(CountVector** v) {
  if (v == nullptr || *v == nullptr) return;
  delete *v;
  *v = nullptr;
}

// ---- The binary format.

CountVector* CountVec_ReadMem(const unsigned char** cursor, const unsigned char* end) {
  const unsigned char* p = *cursor;
  // The header must be there in full before its fields are read.
  if (p == nullptr || end < p || std::size_t(end - p) < kCountVecHeaderSize) {
    Error(kErrCountVecDamaged, 0);
  }
  const std::uint32_t total = Le_Get32(p, kCountVecTotal);
  const std::int32_t first = static_cast<std::int32_t>(Le_Get32(p, kCountVecFirst));
  const std::uint16_t n = Le_Get16(p, kCountVecCount);
  // The header size is subtracted from the length, which is known to be at least that large, so
  // the difference cannot wrap.
  if (std::size_t(end - p) - kCountVecHeaderSize < std::size_t(n) * 4) {
    Error(kErrCountVecDamaged, 0);
  }
  if (first > kCountVecMaxFirst || first < -kCountVecMaxFirst) Error(kErrCountVecDamaged, 0);
  CountVector* v = new CountVector(nullptr, n, first);
  for (std::uint32_t i = 0; i < n; ++i) v->counts[i] = Le_Get32(p, kCountVecCounts + 4 * i);
  // Taken as stored, not summed, so a total that differs from the sum after scaling survives a
  // round trip.
  v->total = total;
  *cursor = p + kCountVecHeaderSize + std::size_t(n) * 4;
  // The cursor now stands behind the last entry, so vectors stored one after another can be read
  // by repeated calls. On damaged input it has not been moved.
  return v;
}

CountVector* CountVec_Read(HFILE file) {
  unsigned char header[kCountVecHeaderSize];
  if (_lread(file, header, sizeof header) != sizeof header) Error(kErrCountVecDamaged, 0);
  // The count in the header tells how much more to read. Header and entries are then joined in one
  // block, so that CountVec_ReadMem makes the same checks for files as for memory.
  const std::size_t n = Le_Get16(header, kCountVecCount);
  std::vector<unsigned char> bytes(kCountVecHeaderSize + 4 * n);
  std::memcpy(bytes.data(), header, sizeof header);
  if (n != 0 && _lread(file, bytes.data() + kCountVecHeaderSize, UINT(4 * n)) != 4 * n) {
    Error(kErrCountVecDamaged, 0);
  }
  const unsigned char* cursor = bytes.data();
  return CountVec_ReadMem(&cursor, bytes.data() + bytes.size());
}

void CountVec_AppendBinary(const CountVector* v, std::string* out) {
  const std::size_t at = out->size();
  out->resize(at + kCountVecHeaderSize + std::size_t(v->count) * 4);
  // Taken after the resize, which may move the string's buffer. What out already held stays in
  // front.
  unsigned char* p = reinterpret_cast<unsigned char*>(out->data()) + at;
  Le_Put32(p, kCountVecTotal, v->total);
  Le_Put32(p, kCountVecFirst, static_cast<std::uint32_t>(v->first));
  Le_Put16(p, kCountVecCount, v->count);
  for (std::uint32_t i = 0; i < v->count; ++i) Le_Put32(p, kCountVecCounts + 4 * i, v->counts[i]);
}

// Writes total, first, count and the entries on one line: first 10 with 1, 2, 3 gives
// "6,10,3,1,2,3". An empty vector ends with the comma after its count.
void CountVec_AppendText(const CountVector* v, std::string* out) {
  char number[32];
  std::snprintf(number, sizeof number, "%lu,%ld,%d,", static_cast<unsigned long>(v->total),
                static_cast<long>(v->first), static_cast<int>(v->count));
  out->append(number);
  for (std::uint32_t i = 0; i < v->count; ++i) {
    std::snprintf(number, sizeof number, i + 1 < v->count ? "%lu," : "%lu",
                  static_cast<unsigned long>(v->counts[i]));
    out->append(number);
  }
  out->append("\r\n");
}

// Not const, because CountVec_CentralRange trims the vector. The ranges stand on one line,
// separated by tabs.
void CountVec_AppendPercentiles(CountVector* v, std::string* out) {
  static constexpr std::uint32_t kPercentages[] = {98, 95, 90, 85, 80, 75, 70, 60, 50};
  char text[48];
  for (std::uint32_t p : kPercentages) {
    const std::uint32_t range = CountVec_CentralRange(v, p);
    std::snprintf(text, sizeof text, "%d%%: %d-%d\t", static_cast<int>(p),
                  static_cast<int>(CountVec_RangeLow(range)),
                  static_cast<int>(CountVec_RangeHigh(range)));
    out->append(text);
  }
  out->append("\r\n");
}

void CountVec_Write(const CountVector* v, HFILE file) {
  std::string bytes;
  CountVec_AppendBinary(v, &bytes);
  WriteAll(file, bytes);
}

void CountVec_WriteText(const CountVector* v, HFILE file) {
  std::string text;
  CountVec_AppendText(v, &text);
  WriteAll(file, text);
}

void CountVec_WritePercentiles(CountVector* v, HFILE file) {
  std::string text;
  CountVec_AppendPercentiles(v, &text);
  WriteAll(file, text);
}

// ---- Shape.

void CountVec_Resize(CountVector* v, std::uint32_t n) { SetCount(v, n); }

// Moves the start while each remaining value keeps its weight. With first 10 and 1, 2, 3, going to
// 8 gives 0, 0, 1, 2, 3; going to 11 gives 2, 3, 0 with the count still 3. The total is not
// changed, even when entries drop out.
void CountVec_SetFirst(CountVector* v, std::int32_t a) {
  if (a == v->first) return;
  if (a < v->first) {
    const std::int64_t k = std::int64_t(v->first) - a;
    if (k + v->count > kCountVecMaxEntries) Error(kErrCountVecGrow, 0);
    const std::uint32_t old = v->count;
    SetCount(v, old + std::uint32_t(k));
    // Runs after SetCount, which may have moved the array; memmove because source and target
    // overlap.
    std::memmove(v->counts + k, v->counts, std::size_t(old) * 4);
    std::fill(v->counts, v->counts + k, 0u);
  } else {
    const std::int64_t k = std::int64_t(a) - v->first;
    // A start beyond the last value keeps nothing, and the whole vector becomes zeros.
    const std::uint32_t kept = k >= v->count ? 0 : v->count - std::uint32_t(k);
    if (kept != 0) std::memmove(v->counts, v->counts + k, std::size_t(kept) * 4);
    std::fill(v->counts + kept, v->counts + v->count, 0u);
  }
  v->first = a;
}

// Example: 0, 0, 5, 0, 7, 0 from 10 becomes 5, 0, 7 from 12; the inner zero stays. The total needs
// no change, as just zeros go.
void CountVec_Trim(CountVector* v) {
  std::uint32_t end = v->count;
  while (end > 0 && v->counts[end - 1] == 0) --end;
  std::uint32_t start = 0;
  while (start < end && v->counts[start] == 0) ++start;
  // Nothing but zeros: the count drops to 0 while first and total stay as they were.
  if (start == end) {
    v->count = 0;
    return;
  }
  if (start != 0) {
    std::memmove(v->counts, v->counts + start, std::size_t(end - start) * 4);
    std::fill(v->counts + (end - start), v->counts + end, 0u);
    // Summed wide, as the other moves of the first value are: a vector read from outside may
    // start anywhere in the 32-bit range.
    v->first = static_cast<std::int32_t>(std::int64_t(v->first) + start);
  }
  v->count = static_cast<std::uint16_t>(end - start);
}

// The value x ends up at -x - 1: values 10 to 12 become -13 to -11, with the weight of 10 at -11.
void CountVec_Mirror(CountVector* v) {
  v->first = static_cast<std::int32_t>(-std::int64_t(v->first) - v->count);
  std::reverse(v->counts, v->counts + v->count);
}

// i is an index from first, not a value. An index past the end extends the vector with zeros up to
// it.
std::uint32_t CountVec_Add(CountVector* v, std::uint32_t i) {
  if (i >= v->count) SetCount(v, i + 1);
  ++v->counts[i];
  return ++v->total;
}

// ---- Arithmetic.

void CountVec_Rescale(CountVector* v, std::uint32_t t) {
  if (v->total == 0) {
    MakeEmpty(v);
    return;
  }
  const double scale = double(t) / double(v->total);
  // The fraction cut from one entry is added to the next, so the rounding error of the whole stays
  // below one instead of growing with the number of entries.
  double carry = 0.0;
  for (std::uint32_t i = 0; i < v->count; ++i) {
    const double x = scale * v->counts[i] + carry;
    const double whole = std::min(std::floor(x), 4294967295.0);
    v->counts[i] = static_cast<std::uint32_t>(whole);
    carry = x - whole;
  }
  // Small weights at the ends may have been rounded down to 0.
  CountVec_Trim(v);
  v->total = t;
}

void CountVec_DivideTo(CountVector* v, std::uint32_t t) {
  // The divisor is a whole number: total 200 brought to 65 divides by 3. A total below t gives 0
  // and empties the vector.
  const std::uint32_t d = t == 0 ? 0 : v->total / t;
  if (d == 0) {
    MakeEmpty(v);
    return;
  }
  std::uint64_t carry = 0;
  for (std::uint32_t i = 0; i < v->count; ++i) {
    const std::uint64_t s = carry + v->counts[i];
    v->counts[i] = static_cast<std::uint32_t>(s / d);
    // The remainder moves on to the next entry, so 1, 1, 1 divided by 3 gives 0, 0, 1 and not
    // three zeros.
    carry = s % d;
  }
  CountVec_Trim(v);
  v->total = t;
}

void CountVec_ScaleRange(CountVector* v, std::int32_t a, std::int32_t b, double f) {
  // The range is clipped to the values present; one that misses the vector changes nothing.
  const std::int64_t from = std::max<std::int64_t>(a, v->first);
  const std::int64_t to = std::min<std::int64_t>(b, LastValue(v));
  std::int64_t change = 0;
  for (std::int64_t x = from; x <= to; ++x) {
    std::uint32_t& c = v->counts[x - v->first];
    const double scaled = std::clamp(std::floor(c * f), 0.0, 4294967295.0);
    const std::uint32_t now = static_cast<std::uint32_t>(scaled);
    // Signed, since a factor below 1 takes weight away: 7 times 0.5 is 3, a change of -4. The
    // total thus follows the rounded counts.
    change += std::int64_t(now) - c;
    c = now;
  }
  v->total = static_cast<std::uint32_t>(std::int64_t(v->total) + change);
}

// Gives the distribution of the sum of one value from v and one from w. Example: 1, 1 from 1
// (total 2) with 2, 4 from 10 (total 6) gives products 2, 6, 4, divided by 2 to 1, 3, 2 from 11
// with total 6. The products are finished before v changes, so w may be v itself.
void CountVec_Convolve(CountVector* v, const CountVector* w) {
  // The products are summed in 64 bits and divided back by v's total, so that the result has
  // w's scale whatever the two totals are.
  const std::uint32_t divisor = v->total;
  if (v->count == 0 || w->count == 0 || divisor == 0 || w->total == 0) {
    MakeEmpty(v);
    return;
  }
  const std::uint32_t n = std::uint32_t(v->count) + w->count - 1;
  std::vector<std::uint64_t> sums(n, 0);
  for (std::uint32_t i = 0; i < v->count; ++i) {
    const std::uint64_t c = v->counts[i];
    if (c == 0) continue;
    std::uint64_t* row = sums.data() + i;
    for (std::uint32_t j = 0; j < w->count; ++j) row[j] += c * w->counts[j];
  }
  SetCount(v, n);
  v->first = static_cast<std::int32_t>(std::int64_t(v->first) + w->first);
  std::uint64_t carry = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t s = carry + sums[i];
    v->counts[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(s / divisor, 0xFFFFFFFFu));
    carry = s % divisor;
  }
  CountVec_Trim(v);
  v->total = w->total;
}

// dst may be list[0], which is then not copied, but not a later entry, which the copy would
// overwrite before it is added.
void CountVec_Merge(CountVector* dst, CountVector* const* list, std::uint32_t n) {
  if (n == 0) {
    CountVec_Clear(dst);
    return;
  }
  CountVec_CopyInto(dst, list[0]);
  std::uint64_t total = dst->total;
  for (std::uint32_t k = 1; k < n; ++k) {
    const CountVector* v = list[k];
    total += v->total;
    if (v->count == 0) continue;
    if (dst->count == 0) {
      // With no entries there is nothing to shift, so the start is simply taken over.
      dst->first = v->first;
    } else if (v->first < dst->first) {
      CountVec_SetFirst(dst, v->first);
    }
    const std::int64_t end = std::max<std::int64_t>(LastValue(dst), LastValue(v));
    // dst now reaches from the lower start to the higher end of both. Example: 1, 2 from 10 and 4,
    // 4 from 9 first become 0, 1, 2 from 9, then 4, 5, 2.
    SetCount(dst, std::uint32_t(end - dst->first + 1));
    const std::uint32_t offset = std::uint32_t(v->first - dst->first);
    for (std::uint32_t i = 0; i < v->count; ++i) dst->counts[offset + i] += v->counts[i];
  }
  // The sum of the totals stands for n distributions; dividing back by the first's total makes
  // it their average. A sum past 32 bits is first brought back to the average's scale.
  const std::uint32_t t = list[0]->total;
  if (total > 0xFFFFFFFFu) {
    std::uint64_t carry = 0;
    for (std::uint32_t i = 0; i < dst->count; ++i) {
      const std::uint64_t s = carry + dst->counts[i];
      dst->counts[i] = static_cast<std::uint32_t>(s / n);
      carry = s % n;
    }
    total /= n;
  }
  dst->total = static_cast<std::uint32_t>(total);
  // With three vectors of total 65535 the sum is 196605, so the counts are divided by 3.
  CountVec_DivideTo(dst, t);
}

// ---- Conditioning.

void CountVec_CutAbove(CountVector* v, std::int32_t a) {
  // An a outside the vector leaves it unchanged, also when it lies below the first value.
  if (v->count == 0 || a < v->first || a > LastValue(v)) return;
  // The entry of a itself is kept.
  const std::uint32_t keep = std::uint32_t(std::int64_t(a) - v->first + 1);
  const std::uint64_t r = SumOf(v->counts + keep, v->count - keep);
  SetCount(v, keep);
  Spread(v, r);
}

void CountVec_CutBelow(CountVector* v, std::int32_t a) {
  if (v->count == 0 || a <= v->first || a > LastValue(v)) return;
  // The entry of a goes with those below it, so the values left begin at a + 1. They are zeroed in
  // place; first and count stay as they are.
  const std::uint32_t cut = std::uint32_t(std::int64_t(a) - v->first + 1);
  const std::uint64_t r = SumOf(v->counts, cut);
  std::fill(v->counts, v->counts + cut, 0u);
  Spread(v, r);
}

// ---- Summaries.

std::uint32_t CountVec_CentralRange(CountVector* v, std::uint32_t p) {
  CountVec_Trim(v);
  if (v->count == 0) return 0;
  // The weight to take off each end is half of what p leaves out: total 65535 and p 90 give 3276.
  // Capping p at 100 keeps the unsigned subtraction from wrapping.
  const std::uint64_t b = std::uint64_t(v->total) * (100 - std::min(p, 100u)) / 200;
  return RangeSearch(v, b, false);
}

std::uint32_t CountVec_PercentRange(CountVector* v, double p) {
  CountVec_Trim(v);
  if (v->count == 0) return 0;
  // As above but for fractional percentages: 99.5 of 65535 gives 163 after rounding down. A p
  // above 100 takes nothing off.
  const double tail = std::max(0.0, double(v->total) * (100.0 - p) / 200.0);
  return RangeSearch(v, static_cast<std::uint64_t>(tail), true);
}

double CountVec_SumRange(const CountVector* v, std::int32_t a, std::int32_t b) {
  if (v->count == 0) return 0.0;
  const std::int64_t from = std::max<std::int64_t>(a, v->first);
  const std::int64_t to = std::min<std::int64_t>(b, LastValue(v));
  std::uint64_t sum = 0;
  for (std::int64_t x = from; x <= to; ++x) sum += v->counts[x - v->first];
  // Reads the weights against a scale of 65535, the one CountVec_NewUniform sets, so the full
  // range of such a vector gives 1. The vector's own total is not consulted.
  return double(sum) / 65535.0;
}

double CountVec_WindowSum(const CountVector* v, std::int32_t a, std::int32_t b, std::uint32_t w,
                          const std::uint32_t* weights) {
  // Half the window width: values up to h outside a and b can still contribute through the
  // weights.
  const std::int64_t h = w / 2;
  std::uint64_t sum = 0;
  for (std::int64_t i = std::int64_t(a) - h; i <= std::int64_t(b) + h; ++i) {
    if (i < v->first || i > LastValue(v)) continue;
    const std::uint64_t c = v->counts[i - v->first];
    // So far inside that the whole window lies in the range, so the entry counts in full. With a
    // 10, b 20 and w 5 these are the values 13 to 17.
    if (a + h < i && i < b - h) {
      sum += c;
      continue;
    }
    for (std::int64_t j = -h; j <= h; ++j) {
      // An even w has no weight for the last step: w 4 gives h 2, and j 2 would ask for entry 4 of
      // 4. Without weights, values near the edges add nothing.
      if (j + h >= std::int64_t(w) || weights == nullptr) break;
      // Adds the weights, in 1024ths, whose shifted value falls in a to b - 1. For value 9 in the
      // example above these are weights 3 and 4.
      if (a <= i + j && i + j < b) sum += std::uint64_t(weights[j + h]) * c / 1024;
    }
  }
  return double(sum) / 65535.0;
}

bool CountVec_IsEmpty(const CountVector* v) {
  // A first value of 0 or a zero first entry also counts as empty, so trim before asking. Null is
  // accepted.
  return v == nullptr || v->count == 0 || v->total == 0 || v->first == 0 || v->counts[0] == 0;
}

// Zero is what RangeSearch returns when its two ends meet, or when the vector has no entries.
bool CountVec_RangeIsEmpty(std::uint32_t range) { return range == 0; }

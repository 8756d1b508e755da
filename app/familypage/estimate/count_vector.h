// Count vectors: histograms over consecutive integers (years, ages, year differences). Date
// estimation keeps its rules and every intermediate distribution in them and combines them by
// shifting, cutting, convolving and averaging.
//
// A vector holds `count` 32-bit counts; entry i is the count of the value `first` + i. `total`
// is the weight that stands for probability 1: normally the sum of the counts, and after a
// rescale or divide the target given. The rescale, divide and spread operations carry their
// rounding remainder from entry to entry in ascending order, so that the counts keep adding up
// to the total within one unit.
//
// Invariants every operation keeps:
//   (1) `capacity` is a multiple of 64 and greater than `count`;
//   (2) the entries from `count` up to `capacity` are 0.
//
// A packed range is one u32: the low 16 bits the lower value, the high 16 bits the upper value
// (each as a 16-bit two's-complement number); 0 means no range.
//
// Binary format (little-endian, no padding), several vectors back to back without separator:
//   offset 0  u32 total
//          4  i32 first
//          8  u16 count
//         10  u32 counts[count]          10 + 4 * count bytes in all
// The format carries no check value, so a reader believes only what the bytes it was given can
// hold: a vector whose counts run past them, or whose values would leave the 32-bit range, is
// refused with 543 and nothing is made.
//
// Failures are numbered errors: 406 when a new vector cannot be allocated, 407 when one cannot
// grow (also for more than kCountVecMaxEntries entries), 543 for damaged input, 519 when a file
// cannot be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/files.h"
#include "wrapper/error.h"

constexpr ErrorCode kErrCountVecNew = 406;
constexpr ErrorCode kErrCountVecGrow = 407;
constexpr ErrorCode kErrCountVecWrite = 519;
constexpr ErrorCode kErrCountVecDamaged = 543;

// The binary layout.
constexpr std::size_t kCountVecTotal = 0;
constexpr std::size_t kCountVecFirst = 4;
constexpr std::size_t kCountVecCount = 8;
constexpr std::size_t kCountVecCounts = 10;
constexpr std::size_t kCountVecHeaderSize = 10;

constexpr std::uint32_t kCountVecStep = 64;
// The most entries a vector may hold: `count` is 16 bits and the capacity stays above it.
constexpr std::uint32_t kCountVecMaxEntries = 65535;
// The largest magnitude of a first value a reader accepts, so that every value of the vector,
// its mirror and a shift by a year stay inside 32 bits.
constexpr std::int32_t kCountVecMaxFirst = 0x7FFE0000;

class CountVector {
 public:
  // A vector of n entries starting at value `first`: with counts given they are copied and
  // the total is their sum, otherwise every count is 0 and so is the total.
  CountVector(const std::uint32_t* counts, std::uint32_t n, std::int32_t first);
  ~CountVector();
  CountVector(const CountVector&) = delete;
  CountVector& operator=(const CountVector&) = delete;

  // The header comes from the wrapper's allocator, so a shortage raises 406 like the counts.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block);

  std::uint32_t total = 0;
  std::int32_t first = 0;
  std::uint16_t count = 0;
  std::uint32_t capacity = 0;
  std::uint32_t* counts = nullptr;
};

// ---- Construction and release.

// A copy whose total is the sum of v's counts (not v's total).
CountVector* CountVec_Copy(const CountVector* v);
// dst takes src's total, first, count and counts, growing as needed.
void CountVec_CopyInto(CountVector* dst, const CountVector* src);
// a..b with every count 1, rescaled to total 65535 (an empty vector when b < a).
CountVector* CountVec_NewUniform(std::int32_t a, std::int32_t b);
// Total, first and count 0 and every count 0; null is ignored.
void CountVec_Clear(CountVector* v);
// Frees the vector and clears the caller's variable; null is ignored.
void CountVec_Free(CountVector** v);

// ---- The binary format.

// A new vector read from the bytes between *cursor and end; the cursor moves past it. Fewer
// bytes than the vector announces, or values outside the 32-bit range, raise 543 with the
// cursor left where it was.
CountVector* CountVec_ReadMem(const unsigned char** cursor, const unsigned char* end);
// The same from an open file at its current position; a short read raises 543.
CountVector* CountVec_Read(HFILE file);
// The three formats appended to a string, and written to an open file (519 when the file takes
// fewer bytes).
void CountVec_AppendBinary(const CountVector* v, std::string* out);
void CountVec_AppendText(const CountVector* v, std::string* out);
void CountVec_AppendPercentiles(CountVector* v, std::string* out);
void CountVec_Write(const CountVector* v, HFILE file);
void CountVec_WriteText(const CountVector* v, HFILE file);
// Trims v (the ranges it writes do).
void CountVec_WritePercentiles(CountVector* v, HFILE file);

// ---- Shape.

// count = n: grows the capacity in steps of 64 until it exceeds n and zeroes the entries from
// the old count up to n; a smaller n shortens the vector.
void CountVec_Resize(CountVector* v, std::uint32_t n);
// Makes a the value of entry 0: lowering first by k puts k zeros in front, raising it by k drops
// the first k counts and zeroes the freed tail (count unchanged).
void CountVec_SetFirst(CountVector* v, std::int32_t a);
// Drops leading zero counts (raising first) and trailing zero counts.
void CountVec_Trim(CountVector* v);
// Value x becomes -1 - x: first = -first - count and the counts reversed.
void CountVec_Mirror(CountVector* v);
// One more at entry i (growing to i + 1 when needed) and one more in the total; the new total.
std::uint32_t CountVec_Add(CountVector* v, std::uint32_t i);

// ---- Arithmetic.

// Scales the counts to total t with the remainder carried, then trims. A vector with total 0
// has no scale: it becomes empty without dividing.
void CountVec_Rescale(CountVector* v, std::uint32_t t);
// Divides the counts by total div t with the remainder carried, trims and sets the total to t.
// When total div t is 0 (total below t, or t 0) the vector becomes empty without dividing.
void CountVec_DivideTo(CountVector* v, std::uint32_t t);
// Every count of a value in a..b multiplied by f and truncated; the total follows the change.
void CountVec_ScaleRange(CountVector* v, std::int32_t a, std::int32_t b, double f);
// v becomes the distribution of the sum of v's and w's variables, with w's total.
void CountVec_Convolve(CountVector* v, const CountVector* w);
// dst becomes the sum of the n vectors divided back to the total of list[0]: with equal totals,
// their average.
void CountVec_Merge(CountVector* dst, CountVector* const* list, std::uint32_t n);

// ---- Conditioning: both keep the total and spread the removed weight over the rest; a bound
// outside the vector's window changes nothing.

// Removes the values above a (when first <= a <= last value).
void CountVec_CutAbove(CountVector* v, std::int32_t a);
// Removes the values up to and including a (when first < a <= last value).
void CountVec_CutBelow(CountVector* v, std::int32_t a);

// ---- Summaries.

// The packed range of the central p percent; trims v first. 0 when v has no counts or the
// lower and upper entries meet.
std::uint32_t CountVec_CentralRange(CountVector* v, std::uint32_t p);
// The same with a real percentage, the lower search starting from what the upper one took
// beyond its bound.
std::uint32_t CountVec_PercentRange(CountVector* v, double p);
// The counts of a..b (clamped to the vector) divided by 65535.
double CountVec_SumRange(const CountVector* v, std::int32_t a, std::int32_t b);
// The counts of a..b smoothed at both ends by the w weights (1/1024 units), divided by 65535.
// Weights past the w given are not read.
double CountVec_WindowSum(const CountVector* v, std::int32_t a, std::int32_t b, std::uint32_t w,
                          const std::uint32_t* weights);
// True when v is null or its count, total, first or first count is 0.
bool CountVec_IsEmpty(const CountVector* v);
bool CountVec_RangeIsEmpty(std::uint32_t range);

// The two values of a packed range.
inline std::int16_t CountVec_RangeLow(std::uint32_t range) {
  return static_cast<std::int16_t>(range & 0xFFFF);
}
inline std::int16_t CountVec_RangeHigh(std::uint32_t range) {
  return static_cast<std::int16_t>(range >> 16);
}
inline std::uint32_t CountVec_MakeRange(std::int32_t low, std::int32_t high) {
  return (static_cast<std::uint32_t>(high) & 0xFFFF) << 16 |
         (static_cast<std::uint32_t>(low) & 0xFFFF);
}

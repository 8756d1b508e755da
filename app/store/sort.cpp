#include "app/store/sort.h"

#include <algorithm>
#include <bit>

#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/wait_box.h"

namespace {

// The number of significant bits of n: 0 for 0, 1 for 1, 3 for 5, 10 for 1000.
constexpr int kLabelOptions = 401;  // the INI section "Options"
// Not in the identifier table, so spelled here.
constexpr char kUseHeapSortKey[] = "UseHeapSort";

// Ranges at least this long take the median of three as their pivot.
constexpr std::int64_t kMedianOfThree = 8;

int bits_of(std::uint32_t n) { return std::bit_width(n); }

std::uint32_t clamp32(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX));
}

class Sorter {
 public:
  Sorter(void* items, std::uint32_t n, SortCompare compare, SortSwap swap, bool show)
      : items_(items),
        compare_(compare),
        swap_(swap),
        n_(n),
        show_(show),
        expected_(static_cast<std::uint64_t>(n) * bits_of(n)) {}

  void QuickSort();
  // Heap sort of elements lo..hi.
  void HeapSort(std::int64_t lo, std::int64_t hi);

 private:
  int Compare(std::int64_t i, std::int64_t j) {
    return compare_(items_, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
  }
  void Swap(std::int64_t i, std::int64_t j) {
    swap_(items_, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
  }
  // Counts k exchanges; the box moves at each multiple of 128 (steps counted two at a time can
  // pass over one).
  void Count(int k) {
    done_ += k;
    if (show_ && done_ % 128 == 0) WaitBox(clamp32(done_), clamp32(std::max(expected_, done_)), 0);
  }
  std::int64_t Partition(std::int64_t lo, std::int64_t hi);
  void MedianToMiddle(std::int64_t lo, std::int64_t hi);
  void SiftDown(std::int64_t base, std::int64_t p, std::int64_t last);

  void* items_;
  SortCompare compare_;
  SortSwap swap_;
  std::uint32_t n_;
  bool show_;
  std::uint64_t expected_;
  std::uint64_t done_ = 0;
};

// Puts the median of the first, middle and last elements in the middle, where the partition
// takes its pivot. A middle element that is already the median (sorted, reversed or equal runs)
// stays, so those cost no exchange.
void Sorter::MedianToMiddle(std::int64_t lo, std::int64_t hi) {
  const std::int64_t m = (lo + hi) / 2;
  std::int64_t median = m;
  const int first = Compare(lo, m);
  if (first > 0 && Compare(m, hi) < 0) {
    median = Compare(lo, hi) < 0 ? lo : hi;  // the middle is the smallest
  } else if (first < 0 && Compare(m, hi) > 0) {
    median = Compare(lo, hi) > 0 ? lo : hi;  // the middle is the largest
  }
  if (median != m) {
    Count(1);
    Swap(median, m);
  }
}

// Returns the final position of the pivot, which starts in the middle and is followed as it
// moves. Elements equal to the pivot stay on the side where they are, so a run of equal
// elements splits in the middle without a single exchange.
std::int64_t Sorter::Partition(std::int64_t lo, std::int64_t hi) {
  std::int64_t m = (lo + hi) / 2;
  while (lo != hi) {
    while (hi > m && Compare(hi, m) >= 0) --hi;
    while (lo < m && Compare(lo, m) <= 0) ++lo;
    if (hi == lo) break;
    if (lo == m) {
      // The smaller element passes to the left of the pivot, which moves one place right.
      ++m;
      Count(2);
      Swap(hi, m);
      Swap(lo, m);
    } else if (hi == m) {
      --m;
      Count(2);
      Swap(lo, m);
      Swap(hi, m);
    } else {
      Count(1);
      Swap(hi, lo);
    }
  }
  return m;
}

void Sorter::QuickSort() {
  struct Range {
    std::int64_t lo;
    std::int64_t hi;
    int depth;
  };
  // Deferring the larger side keeps at most bits(n) + 1 ranges above the base; 32-bit counts
  // need no more than this.
  Range stack[40];
  int top = 0;
  // Even splits need bits(n) levels; a range twice that deep is splitting badly, and the heap
  // sort finishes it.
  const int depth_limit = 2 * bits_of(n_);
  stack[top++] = {0, static_cast<std::int64_t>(n_) - 1, 0};  // the base, never sorted again
  std::int64_t lo = 0;
  std::int64_t hi = static_cast<std::int64_t>(n_) - 1;
  int depth = 0;
  for (;;) {
    if (hi > lo && depth >= depth_limit) {
      HeapSort(lo, hi);
      hi = lo;
    }
    if (hi > lo) {
      if (hi - lo >= kMedianOfThree) MedianToMiddle(lo, hi);
      const std::int64_t m = Partition(lo, hi);
      ++depth;
      if (m - lo > hi - m) {
        stack[top++] = {lo, m - 1, depth};
        lo = m + 1;
      } else {
        stack[top++] = {m + 1, hi, depth};
        hi = m - 1;
      }
    } else {
      if (top == 1) break;
      const Range& next = stack[--top];
      lo = next.lo;
      hi = next.hi;
      depth = next.depth;
    }
  }
}

// Heap position k (1-based) is element base + k - 1; the heap keeps the largest on top.
void Sorter::SiftDown(std::int64_t base, std::int64_t p, std::int64_t last) {
  std::int64_t c = 2 * p;
  while (c <= last) {
    if (c < last && Compare(base + c, base + c - 1) > 0) ++c;
    if (Compare(base + p - 1, base + c - 1) >= 0) break;
    Swap(base + p - 1, base + c - 1);
    Count(1);
    p = c;
    c = 2 * p;
  }
}

void Sorter::HeapSort(std::int64_t lo, std::int64_t hi) {
  const std::int64_t count = hi - lo + 1;
  if (count < 2) return;
  // The root is left for the first pass of the loop below, which completes the heap.
  for (std::int64_t h = count / 2; h >= 2; --h) SiftDown(lo, h, count);
  for (std::int64_t last = count; last >= 2; --last) {
    SiftDown(lo, 1, last);
    Swap(lo, lo + last - 1);
    Count(1);
  }
}

}  // namespace

SortMethod sort_configured_method() {
  return Ini_GetBool(Label(kLabelOptions), kUseHeapSortKey, 0) ? SortMethod::kHeap
                                                               : SortMethod::kQuick;
}

void sort_run_with(SortMethod method, void* items, std::uint32_t n, SortCompare compare,
                   SortSwap swap, int show_progress) {
  if (show_progress) {
    WaitBox_Begin();
    WaitBox_SetLabel(kSortLabelString);
    WaitBox_SetRange(0, 100);
    WaitBox(1, 100, 0);
  }
  if (n >= 2) {
    Sorter sorter(items, n, compare, swap, show_progress != 0);
    if (method == SortMethod::kHeap) {
      sorter.HeapSort(0, static_cast<std::int64_t>(n) - 1);
    } else {
      sorter.QuickSort();
    }
  }
  if (show_progress) {
    WaitBox(100, 100, 0);
    WaitBox_End();
  }
}

void Sort_Run(void* items, std::uint32_t n, SortCompare compare, SortSwap swap, int show_progress) {
  sort_run_with(sort_configured_method(), items, n, compare, swap, show_progress);
}

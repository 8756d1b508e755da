// The generic sort: orders any collection the caller can compare and exchange by position. The
// sort never touches the elements itself; every access goes through the two callbacks, so
// elements of any size, in any storage, can be sorted. It is in place and not stable: elements
// that compare equal may end in any order.
//
// An in-place quicksort is the default: the median of the first, middle and last elements is the
// pivot, and the smaller side goes first, so that its stack stays within bits(n) + 2 ranges.
// [Options] UseHeapSort switches to a heap sort. A range that keeps splitting unevenly is
// finished by the heap sort, so no input costs more than n log n comparisons. An error raised by
// a callback ends the sort where it stands; the elements stay in the order the swaps so far
// produced.
#pragma once

#include <cstdint>

// Negative, 0 or positive as element i sorts before, with or after element j (0-based).
using SortCompare = int (*)(void* items, std::uint32_t i, std::uint32_t j);
// Exchanges elements i and j.
using SortSwap = void (*)(void* items, std::uint32_t i, std::uint32_t j);

constexpr int kSortLabelString = 4205;  // the progress box's "sorting" label

// Sorts n elements into ascending order of `compare`. With show_progress the progress box
// follows the exchanges (Cancel is not offered during a sort).
void Sort_Run(void* items, std::uint32_t n, SortCompare compare, SortSwap swap, int show_progress);

enum class SortMethod { kQuick, kHeap };
// The method the settings ask for.
SortMethod sort_configured_method();
void sort_run_with(SortMethod method, void* items, std::uint32_t n, SortCompare compare,
                   SortSwap swap, int show_progress);

// PagedArray: an array of fixed-size slots kept in 4096-byte pages. A page is allocated the first
// time one of its slots is touched, so a sparse index (an individual number up to two million)
// costs memory only where it is used. Slot addresses stay valid until PagedArray_Free.
//
// The array owns its pages and directory, but nothing frees them implicitly: the owner calls
// PagedArray_Free, after which the array is empty and may be used again.
#pragma once

#include <cstdint>

constexpr std::uint32_t kPagedArrayPageSize = 4096;

struct PagedArray {
  PagedArray() = default;
  PagedArray(const PagedArray&) = delete;  // the pages have one owner
  PagedArray& operator=(const PagedArray&) = delete;

  std::uint16_t slot_size_ = 0;       // the size asked for, rounded up to a multiple of 4
  std::uint32_t page_count_ = 0;      // entries in the directory
  std::uint16_t slots_per_page_ = 0;  // 4096 / slot size; the rest of a page stays empty
  std::uint8_t** pages_ = nullptr;    // one page per entry, null for a page not yet touched
};

// REQUIRES: 1 <= slot_size <= 4096.
void PagedArray_Init(PagedArray* array, std::uint32_t slot_size);
// Address of slot n, allocating the directory and the page as needed (reads included).
void* PagedArray_Slot(PagedArray* array, std::uint32_t n);
void PagedArray_Free(PagedArray* array);

// Moves n slots from slot src to slot dst, overlapping ranges included, page by page.
void paged_array_move(PagedArray* array, std::uint32_t dst, std::uint32_t src, std::uint32_t n);
// Copies n slots from one array to another of the same slot size, from slot `from` on.
void paged_array_copy(PagedArray* dst, PagedArray* src, std::uint32_t from, std::uint32_t n);

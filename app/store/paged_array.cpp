/*
 * Turns a slot number into an address by splitting it into a directory entry and an index within a
 * page, creating both on demand. PagedArray_Init sets the geometry the other functions divide by,
 * so it must run first. Growing the directory moves only the page pointers, not the pages, which
 * is why addresses handed out earlier survive it. Moves and copies are cut into runs that stay
 * within one page on both sides, since neighbouring pages need not be adjacent in memory.
 */
#include "app/store/paged_array.h"

#include <algorithm>
#include <cstring>

#include "wrapper/memory.h"

namespace {

constexpr ErrorCode kErrNewPage = 406;
constexpr ErrorCode kErrGrowDirectory = 407;

// Slots from n to the end of n's page.
std::uint32_t room_after(const PagedArray* array, std::uint32_t n) {
  return array->slots_per_page_ - n % array->slots_per_page_;
}

}  // namespace

void PagedArray_Init(PagedArray* array, std::uint32_t slot_size) {
  // A size of 10 becomes 12, so a page takes 341 slots and its last 4 bytes stay unused.
  const std::uint32_t rounded = (slot_size + 3) & ~3u;
  array->slot_size_ = static_cast<std::uint16_t>(rounded);
  array->slots_per_page_ = static_cast<std::uint16_t>(kPagedArrayPageSize / rounded);
  array->page_count_ = 0;
  array->pages_ = nullptr;
}

void* PagedArray_Slot(PagedArray* array, std::uint32_t n) {
  const std::uint32_t page = n / array->slots_per_page_;
  const std::uint32_t index = n % array->slots_per_page_;
  if (page >= array->page_count_) {
    const std::size_t bytes = (static_cast<std::size_t>(page) + 1) * sizeof(std::uint8_t*);
    array->pages_ = static_cast<std::uint8_t**>(
        array->pages_ == nullptr ? Huge_Alloc(bytes, kErrNewPage)
                                 : Huge_ReAlloc(array->pages_, bytes, kErrGrowDirectory));
    // Null marks a page not yet touched. With 2 entries so far, a slot in page 5 sets entries 2 to
    // 5 to null.
    std::fill(array->pages_ + array->page_count_, array->pages_ + page + 1, nullptr);
    array->page_count_ = page + 1;
  }
  std::uint8_t*& entry = array->pages_[page];
  if (entry == nullptr) {
    entry = static_cast<std::uint8_t*>(Huge_Alloc(kPagedArrayPageSize, kErrNewPage));
  }
  return entry + static_cast<std::size_t>(index) * array->slot_size_;
}

// The slot geometry is kept, so the emptied array can be used again without PagedArray_Init.
void PagedArray_Free(PagedArray* array) {
  for (std::uint32_t i = 0; i < array->page_count_; ++i) {
    void* page = array->pages_[i];
    Huge_Free(&page);
  }
  void* directory = array->pages_;
  Huge_Free(&directory);
  array->pages_ = nullptr;
  array->page_count_ = 0;
}

void paged_array_move(PagedArray* array, std::uint32_t dst, std::uint32_t src, std::uint32_t n) {
  if (n == 0 || dst == src) return;
  const std::uint32_t size = array->slot_size_;
  if (dst < src) {
    while (n > 0) {
      // Downwards the lowest slots go first. With 341 slots a page, moving 3 slots from 340 to 0
      // takes a run of 1, then one of 2.
      const std::uint32_t run = std::min({n, room_after(array, src), room_after(array, dst)});
      std::memmove(PagedArray_Slot(array, dst), PagedArray_Slot(array, src), run * size);
      dst += run;
      src += run;
      n -= run;
    }
    return;
  }
  // Upwards: the last slots go first so that nothing is overwritten before it has moved.
  const std::uint32_t per_page = array->slots_per_page_;
  while (n > 0) {
    const std::uint32_t src_last = src + n - 1;
    const std::uint32_t dst_last = dst + n - 1;
    const std::uint32_t run = std::min({n, src_last % per_page + 1, dst_last % per_page + 1});
    // Touch the destination first: it may be a new page, and the source page must exist anyway.
    void* to = PagedArray_Slot(array, dst_last - run + 1);
    std::memmove(to, PagedArray_Slot(array, src_last - run + 1), run * size);
    n -= run;
  }
}

void paged_array_copy(PagedArray* dst, PagedArray* src, std::uint32_t from, std::uint32_t n) {
  const std::uint32_t size = src->slot_size_;
  std::uint32_t at = from;
  while (n > 0) {
    const std::uint32_t run = std::min({n, room_after(src, at), room_after(dst, at)});
    std::memcpy(PagedArray_Slot(dst, at), PagedArray_Slot(src, at), run * size);
    at += run;
    n -= run;
  }
}

// The mark bitmap of a file: one bit per record number in memory-only pool pages (kind 9),
// 32768 bits a page, bit b in 32-bit word b / 32 at bit b mod 32. The record layer sets and
// counts the bits; this file gives the pages, the reset and the search by rank.
#include <algorithm>
#include <cstdint>

#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/page_pool_internal.h"
#include "platform/le_bytes.h"

namespace {

constexpr std::uint32_t kBitsPerPage = kPageSize * 8;
constexpr std::int64_t kAfterEnd = std::int64_t{kMarkHighestBit} + 1;

// The word holding bit `pos`; *present is false when its page does not exist.
std::uint32_t WordAt(const FamilyFileRuntime* rt, std::int64_t pos, bool* present) {
  const std::int16_t row = rt->mark_pages[pos / kBitsPerPage];
  *present = row >= 0;
  if (row < 0) return 0;
  return Le_Get32(Pool_Frame(row), static_cast<std::size_t>((pos % kBitsPerPage) / 32) * 4);
}

void SetCursor(FamilyFileRuntime* rt, std::int64_t pos, std::int32_t rank) {
  rt->mark_rank = rank;
  if (pos < 0) {
    rt->mark_word = 0;
    rt->mark_bit = -1;
  } else {
    rt->mark_word = static_cast<std::uint32_t>(pos / 32);
    rt->mark_bit = static_cast<std::int16_t>(pos % 32);
  }
}

std::int64_t CursorPos(const FamilyFileRuntime* rt) {
  return std::int64_t{rt->mark_word} * 32 + rt->mark_bit;
}

// Moves the cursor forward over set bits until its rank is `target`; false when the bits run out
// first (the count disagrees with the bitmap).
bool StepForward(FamilyFileRuntime* rt, std::int32_t target) {
  std::int64_t pos = CursorPos(rt) + 1;
  std::int32_t rank = rt->mark_rank;
  while (pos <= kMarkHighestBit) {
    bool present;
    const std::uint32_t word = WordAt(rt, pos, &present);
    if (!present) {
      pos = (pos / kBitsPerPage + 1) * kBitsPerPage;
      continue;
    }
    if (pos % 32 == 0 && word == 0) {
      pos += 32;
      continue;
    }
    if ((word >> (pos % 32)) & 1u) {
      if (++rank == target) {
        SetCursor(rt, pos, rank);
        return true;
      }
    }
    ++pos;
  }
  return false;
}

bool StepBack(FamilyFileRuntime* rt, std::int32_t target) {
  std::int64_t pos = CursorPos(rt) - 1;
  std::int32_t rank = rt->mark_rank;
  while (pos >= 0) {
    bool present;
    const std::uint32_t word = WordAt(rt, pos, &present);
    if (!present) {
      pos = (pos / kBitsPerPage) * kBitsPerPage - 1;
      continue;
    }
    if (pos % 32 == 31 && word == 0) {
      pos -= 32;
      continue;
    }
    if ((word >> (pos % 32)) & 1u) {
      if (--rank == target) {
        SetCursor(rt, pos, rank);
        return true;
      }
    }
    --pos;
  }
  return false;
}

}  // namespace

int Mark_GetPage(FamilyFile* file, std::uint32_t byte_offset, int create) {
  const std::uint32_t page = byte_offset / kPageSize;
  if (page >= static_cast<std::uint32_t>(kMarkPages))
    DB_BadRecord(file, byte_offset * 8, kPageMark);
  FamilyFileRuntime* rt = Runtime(file);
  if (rt->mark_pages[page] >= 0) return rt->mark_pages[page];
  if (!create) return -1;
  const int row = Cache_AllocRows(1, file, page * kPageSize, 1, kPageMark, 1);
  rt->mark_pages[page] = static_cast<std::int16_t>(row);
  return row;
}

void Cache_ResetKind9(FamilyFile* file, int) {
  FamilyFileRuntime* rt = Runtime(file);
  rt->mark_count = 0;
  // Every mark page of the file is in its table (Mark_GetPage makes them all, and they are never
  // evicted): freeing those rows spares a scan of the whole pool, which walks that ask for a
  // fresh bitmap for every pair they test would otherwise pay each time. They are freed in row
  // order, as a scan would free them, so the free list comes out the same.
  std::int16_t rows[kMarkPages];
  int n = 0;
  for (std::int16_t& entry : rt->mark_pages) {
    if (entry >= 0) rows[n++] = entry;
    entry = -1;
  }
  std::sort(rows, rows + n);
  for (int i = 0; i < n; ++i) Cache_FreeRow(rows[i]);
  rt->mark_word = 0xFFFFFFFFu;
  rt->mark_bit = 0;
  rt->mark_rank = 0;
}

std::uint32_t DB_GetSlotValue(FamilyFile* file) { return Runtime(file)->mark_count; }

std::uint32_t Cache_SeekRecord(FamilyFile* file, int, std::uint32_t k) {
  FamilyFileRuntime* rt = Runtime(file);
  const std::uint32_t count = rt->mark_count;
  if (k >= count) return 0;
  const auto target = static_cast<std::int32_t>(k);
  const auto c = static_cast<std::int32_t>(count);
  std::int64_t distance;
  if (rt->mark_word == 0xFFFFFFFFu) {
    SetCursor(rt, kAfterEnd, c);
    distance = c - target;
  } else {
    distance = rt->mark_rank > target ? rt->mark_rank - target : target - rt->mark_rank;
    if (c - target < distance) {
      SetCursor(rt, kAfterEnd, c);
      distance = c - target;
    }
  }
  if (distance >= target) SetCursor(rt, -1, -1);
  const bool found = rt->mark_rank == target ||
                     (rt->mark_rank < target ? StepForward(rt, target) : StepBack(rt, target));
  if (!found) {
    rt->mark_word = 0xFFFFFFFFu;  // the count and the bits disagree: start afresh next time
    return 0;
  }
  return static_cast<std::uint32_t>(CursorPos(rt));
}

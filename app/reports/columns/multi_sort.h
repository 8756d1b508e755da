// The custom sort of the column reports: the members of a group ordered by up to two field keys
// that the user chose ("Sort by", "Then by", each ascending or descending). The sorted members
// live in one program-wide paged array of 8-byte slots {individual, index entry kind}, the
// multi-sort context; the comparison of two records on a key is the record layer's.
#pragma once

#include <cstdint>

#include "app/store/paged_array.h"
#include "wrapper/error.h"

struct FamilyFile;

// A key as the view settings keep it (56 bytes, two in one array value).
struct MultiSortKeyEntry {
  std::uint32_t field;  // 0: none
  std::uint32_t nameFormat;
  std::uint32_t marriedName;
  std::uint32_t ascending;  // 1 ascending, 0 descending
  std::uint8_t rest[40];
};
static_assert(sizeof(MultiSortKeyEntry) == 56);

struct MultiSortSlot {
  std::uint32_t individual;
  std::uint32_t kind;
};

// The bytes of the comparator's text buffer when a key compares citations.
inline constexpr std::size_t kMultiSortCitationBuffer = 40000;

// Stores a non-null array as the context; always answers the current one.
PagedArray* MultiSort_SetContext(PagedArray* array);
// The sorted count; stores value when set is 1.
std::uint32_t MultiSort_Count(std::uint32_t value, int set);
// Sorts the first count slots of the context by the first key_count entries (a first entry of
// field 0 becomes field 1, the name, in the caller's entry). A failure inside ends the sort where
// it stands: the slots keep the order reached and the error comes back (0 when it finished),
// already shown to the user by the failing operation.
ErrorCode MultiSort_Sort(FamilyFile* file, std::uint32_t count, MultiSortKeyEntry* keys,
                         std::uint16_t key_count);
// Frees the context's array and sets the count to 0.
void MultiSort_Release();
// The slot n of the context.
MultiSortSlot* MultiSort_Slot(std::uint32_t n);

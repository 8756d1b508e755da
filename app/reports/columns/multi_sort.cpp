/*
 * Sorts an array of individuals in place by handing the record sorter a set of callbacks that read
 * and swap slots by row number. The array and its count are program-wide state: the context must
 * be set before slots are filled or sorted, and sorting leaves the count alone, so the caller
 * records it separately.
 */
#include "app/reports/columns/multi_sort.h"

#include <cstring>

#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/record_sort.h"
#include "wrapper/memory.h"

namespace {

constexpr int kTypeCitation = 22;
constexpr ErrorCode kErrSortBuffer = 406;

PagedArray* g_context = nullptr;
std::uint32_t g_sorted = 0;

struct SortContext {
  PagedArray* array;
  FamilyFile* file;
  char* buffer;
};

MultiSortSlot* slot_of(PagedArray* array, std::uint32_t n) {
  return static_cast<MultiSortSlot*>(PagedArray_Slot(array, n));
}

std::uint32_t individual_of(void* data, std::uint32_t row) {
  return slot_of(static_cast<SortContext*>(data)->array, row)->individual;
}

std::uint32_t marriage_of(void* data, std::uint32_t row) {
  auto* c = static_cast<SortContext*>(data);
  return Ind_GetPreferredMarriage(c->file, slot_of(c->array, row)->individual);
}

// Exchanges whole slots, so each individual keeps its own kind as the rows move.
void swap_slots(void* data, std::uint32_t a, std::uint32_t b) {
  PagedArray* array = static_cast<SortContext*>(data)->array;
  MultiSortSlot* x = slot_of(array, a);
  MultiSortSlot* y = slot_of(array, b);
  const MultiSortSlot keep = *x;
  *x = *y;
  *y = keep;
}

char* scratch_text(void* data) { return static_cast<SortContext*>(data)->buffer; }

}  // namespace

PagedArray* MultiSort_SetContext(PagedArray* array) {
  if (array != nullptr) g_context = array;
  return g_context;
}

// Any set other than 1 only reads: (0, 0) returns the count, while (0, 1) resets it.
std::uint32_t MultiSort_Count(std::uint32_t value, int set) {
  if (set == 1) g_sorted = value;
  return g_sorted;
}

MultiSortSlot* MultiSort_Slot(std::uint32_t n) {
  return g_context == nullptr ? nullptr : slot_of(g_context, n);
}

ErrorCode MultiSort_Sort(FamilyFile* file, std::uint32_t count, MultiSortKeyEntry* keys,
                         std::uint16_t key_count) {
  // With nothing to sort by, the slots stay as they are and the result is 0, the same as for a
  // finished sort.
  if (g_context == nullptr || keys == nullptr || key_count == 0) return 0;
  // A key_count of 5 becomes 2, the size of sort_keys; with 1, the second entry is never read.
  if (key_count > 2) key_count = 2;
  SortContext context{g_context, file, nullptr};
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // Must precede the loop, which copies the field and looks up its value type.
    if (keys[0].field == 0) keys[0].field = 1;
    SortKey sort_keys[2]{};
    bool citation = false;
    for (std::uint16_t k = 0; k < key_count; ++k) {
      sort_keys[k] = SortKey{keys[k].field, static_cast<std::int32_t>(keys[k].nameFormat),
                             keys[k].marriedName, keys[k].ascending, 0};
      if (Field_GetValueType(file, keys[k].field) == kTypeCitation) citation = true;
    }
    if (citation) {
      // Allocated inside the frame, so a failure here ends the run before any slot has moved.
      context.buffer = static_cast<char*>(Huge_Alloc(kMultiSortCitationBuffer, kErrSortBuffer));
    }
    SortSpec spec{};
    spec.data = &context;
    spec.file = file;
    spec.key_count = key_count;
    spec.keys = sort_keys;
    spec.individual_of = individual_of;
    spec.marriage_of = marriage_of;
    spec.swap = swap_slots;
    spec.scratch_text = scratch_text;
    Sort_Records(&spec, count);
  });
  // The context is declared outside the frame, so the buffer can be released here after success
  // and failure alike; without a citation key the pointer is still null.
  void* buffer = context.buffer;
  Huge_Free(&buffer);
  // The rows keep the order reached; the caller tells the user that it is not the one asked for.
  if (code != 0) ErrorClear();
  return code;
}

void MultiSort_Release() {
  if (g_context != nullptr) PagedArray_Free(g_context);
  g_sorted = 0;
}

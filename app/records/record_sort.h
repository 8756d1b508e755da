// Sorting the rows of reports, the scrapbook and other lists by fields of the individual,
// marriage or picture behind each row: by surname and then by birth date, newest first, say.
//
// The caller describes the sort in a SortSpec: its rows stay wherever it keeps them, and the
// spec says how to find each row's individual, marriage or attachment, which field codes to
// compare in which order and direction, and how to exchange two rows. Values compare the way a
// user expects their kind to order: names as they read in the chosen name format, dates by
// time, reference numbers with their runs of digits by value, texts in the program locale.
//
// A key compares rows on one field; the first key that tells two rows apart decides, a
// descending key by swapping its operands. Rows equal on every key go to the final comparison,
// or keep the order they came in. Each row's values are read once for the sort. Where a key needs a
// marriage (its record class is the marriage's), rows without one come first and two rows without
// one are equal on it.
//
// Errors raised while reading records (an id out of range, 523) end the sort where it stands;
// the wait cursor goes back with the unwinding error frame.
#pragma once

#include <cstdint>

struct FamilyFile;

struct SortKey {
  std::uint32_t code;          // the field compared
  std::int32_t name_format;    // names: the format they are compared in
  std::uint32_t married_name;  // names: compare each individual's married name
  std::uint32_t ascending;     // 0: descending
  std::uint32_t with_case;     // text lines: 0 ignores case
};

struct SortSpec {
  void* data;  // handed back to every callback (the caller's row table)
  FamilyFile* file;
  std::uint16_t key_count;
  std::uint32_t show_progress;  // unused: the sort reads each row once and needs no progress box
  const SortKey* keys;          // key_count keys, the first the most significant
  // The records of a row; a null callback gives 0 for every row.
  std::uint32_t (*individual_of)(void* data, std::uint32_t row);
  std::uint32_t (*marriage_of)(void* data, std::uint32_t row);
  std::uint32_t (*attachment_of)(void* data, std::uint32_t row);
  // Decides rows equal on every key; null: they stay equal.
  int (*final_compare)(void* data, std::uint32_t a, std::uint32_t b);
  void (*swap)(void* data, std::uint32_t a, std::uint32_t b);
  // A buffer of the caller's that the citation comparison once wrote into; texts are now kept
  // by the sort itself, as it cannot know the buffer's size. May be null.
  char* (*scratch_text)(void* data);
};

// Sorts rows 0 ... rows - 1 under the wait cursor.
void Sort_Records(SortSpec* spec, std::uint32_t rows);
// The keys in order, then the final comparison.
int Sort_CompareByKeys(SortSpec* spec, std::uint32_t a, std::uint32_t b);
void Sort_SwapForward(SortSpec* spec, std::uint32_t a, std::uint32_t b);
// One key, ascending: negative, 0 or positive.
int Sort_CompareRecords(SortSpec* spec, const SortKey* key, std::uint32_t a, std::uint32_t b);

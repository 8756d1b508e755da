// The key of the name and birth-date indexes: an IndexEntry, 115 bytes, built from an individual
// record and an entry kind (0 the individual's name, 1 its alias). Keys are copied byte for byte
// into the indexes' branch nodes, packed at 115-byte steps.
//
// Layout of an IndexEntry (kEntry* offsets, little-endian):
//   bytes  field
//     0-3  birth date: the low half of IND_DATE_0 (the high half is taken as 0 when compared)
//     4-7  individual id
//   8-113  the 106-byte stored name of IND_NAME (kind 0) or IND_AKA (kind 1)
//     114  entry kind
//
// Names sort by their surname-first form (surname, then given names, middle names and suffix),
// compared with accents folded and case ignored, or in the file's collation when its preferences
// ask for locale sorting. The same form decides a name's letter slot and answers prefix searches,
// so that a search walks the index in the order the index keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/records/ind_record.h"

struct FamilyFile;

constexpr std::uint32_t kIndexEntrySize = 115;
constexpr std::uint32_t kEntryBirth = 0;
constexpr std::uint32_t kEntryId = 4;
constexpr std::uint32_t kEntryName = 8;
constexpr std::uint32_t kEntryKind = 114;
static_assert(kEntryName + kStoredNameSize == kEntryKind);
// Of a stored name: four u16 part words (bits 0-5 first cell, bits 6-11 last cell), then the
// 16-bit text ended by a 0 cell.
constexpr std::uint32_t kStoredNameText = 8;
constexpr std::uint32_t kStoredNameCells = (kStoredNameSize - kStoredNameText) / 2;  // 49

constexpr int kEntryPrimary = 0;
constexpr int kEntryAlias = 1;

// Room for a name's sort form: 106 bytes as the indexes render it, with its terminator.
constexpr std::size_t kSortTextSize = 106;

// A key as the index code handles it: the stored entry and, once it has been needed, the sort
// form of its name.
struct IndexKey {
  unsigned char entry[kIndexEntrySize];
  char text[kSortTextSize];
  bool rendered = false;
};

std::uint32_t IndexKey_Id(const IndexKey& key);
int IndexKey_Kind(const IndexKey& key);
std::uint32_t IndexKey_Birth(const IndexKey& key);
// The sort form of the key's name, rendered on first use.
const char* IndexKey_Text(IndexKey* key);

// Fills an IndexEntry from the record of an individual. 523 for an id out of range and for a
// damaged alias block or overflow chain.
void IndexEntry_Build(FamilyFile* file, std::uint32_t id, int kind, unsigned char* entry);
void IndexKey_Build(FamilyFile* file, std::uint32_t id, int kind, IndexKey* key);
void IndexKey_FromEntry(const unsigned char* entry, IndexKey* key);
// The low half of the individual's birth date, read from its record alone.
std::uint32_t Index_BirthOf(FamilyFile* file, std::uint32_t id);
// True when the individual has no alias (and so no alias entry).
bool Index_AliasIsEmpty(FamilyFile* file, std::uint32_t id);

// Writes the sort form of a stored name (surname, a comma when more follows, given names,
// middle names, suffix) into out, cut to size - 1 characters.
void Index_RenderName(const unsigned char* stored_name, char* out, std::size_t size);

// True when the file's preferences ask for names sorted in the saved locale's collation.
bool Index_LocaleSort(FamilyFile* file);
// Order of two 8-bit texts as the indexes compare names: -1, 0 or 1.
int Index_CompareText(FamilyFile* file, const char* a, const char* b);
// Order of the birth-date halves of two entries (high halves 0): -1, 0 or 1.
int Index_CompareBirth(std::uint32_t a, std::uint32_t b);

// What the two key orders compare: the name's sort form, the birth date, the id and the kind.
struct IndexSortKey {
  const char* text;
  std::uint32_t birth;
  std::uint32_t id;
  int kind;
};
IndexSortKey IndexKey_SortKey(IndexKey* key);
// The name index's order (name, birth date, id, kind) and the birth-date index's (birth date,
// name, id, kind): -1, 0 or 1.
int Index_CompareByName(FamilyFile* file, const IndexSortKey& a, const IndexSortKey& b);
int Index_CompareByBirth(FamilyFile* file, const IndexSortKey& a, const IndexSortKey& b);
// The last two steps of both orders: the id, then the kind.
int Index_CompareIdKind(const IndexSortKey& a, const IndexSortKey& b);
// The same two orders with the order of the two texts (-1, 0 or 1) given by text_order(), called
// only when the order needs it: for a sort that knows the texts' order by cheaper means.
template <typename TextOrder>
int Index_OrderByName(const IndexSortKey& a, const IndexSortKey& b, TextOrder text_order) {
  if (const int order = text_order()) return order;
  if (const int order = Index_CompareBirth(a.birth, b.birth)) return order;
  return Index_CompareIdKind(a, b);
}
template <typename TextOrder>
int Index_OrderByBirth(const IndexSortKey& a, const IndexSortKey& b, TextOrder text_order) {
  if (const int order = Index_CompareBirth(a.birth, b.birth)) return order;
  if (const int order = text_order()) return order;
  return Index_CompareIdKind(a, b);
}
// A key of the text whose byte order (as std::string compares) is Index_CompareText's order in
// the file; false when there is none (Index_CompareText then serves).
bool Index_TextSortKey(FamilyFile* file, const char* text, std::string* key);

// Index of Individuals item lists: every individual of the family file (or of a marked list) in
// name order or in birth-date order, as the rows the Index of Individuals scrolls through. In
// name order a married woman can instead be listed once under her husband's surname, among the
// people of that surname, ordered by couple text.
//
// A list is one block of huge memory owned by the caller and freed with NameList_Free: the count
// of items in use, the capacity it was sized for (the index's entry count) and the items, each a
// record id and a kind. The list never grows past its capacity: a grouped woman replaces her own
// entry.
#pragma once

#include <cstdint>

struct FamilyFile;

// Item kinds.
constexpr std::uint32_t kNameItemName = 1;
constexpr std::uint32_t kNameItemSecondName = 2;
constexpr std::uint32_t kNameItemMarriedName = 143;
// Wait-box labels.
constexpr int kStringBuildingBirthList = 4205;
constexpr int kStringBuildingNameList = 4207;
// A surname key: at most 48 characters and the terminator.
constexpr int kSurnameKeySize = 49;

struct NameListItem {
  std::uint32_t id;
  std::uint32_t kind;
};

struct NameItemList {
  std::uint32_t count;
  std::uint32_t capacity;
  NameListItem* items() { return reinterpret_cast<NameListItem*>(this + 1); }
  const NameListItem* items() const { return reinterpret_cast<const NameListItem*>(this + 1); }
};

// Name order. view: 0 the whole file, 1 or 3 a marked list. With include_second_names the
// individuals' second names are listed too (kind 2). With *group_married set, qualifying married
// women are listed by married name (kind 143); a cancelled grouping (error 101) builds the list
// again without grouping and clears *group_married. Raises 406 when the list cannot be had.
NameItemList* NameList_Build(FamilyFile* file, int view, int include_second_names,
                             int* group_married);
// Birth-date order, no grouping.
NameItemList* NameList_BuildPlain(FamilyFile* file, int view, int include_second_names);
void NameList_Free(NameItemList** list);

// -1, 0 or +1: the program locale ignoring case; texts that differ only in hyphens and
// apostrophes compare equal (texts of at most 107 characters are compared that way).
int NameList_CompareNames(const char* a, const char* b);

// The surname key of a stored name's individual name (kind 1) or second name (kind 2): its
// surname, or its given name when it has none, cut at the first comma after the first character.
void NameList_SurnameKey(FamilyFile* file, std::uint32_t individual, std::uint32_t kind, char* key);
// The husband whose surname a woman's married-name entry shows, or 0 when she does not qualify:
// her preferred marriage has a husband with a surname, she is its wife, its kind is not 3, 4 or
// 5 and her name style is not 2.
std::uint32_t NameList_MarriedNameHusband(FamilyFile* file, std::uint32_t individual);
// The size of the married-name group table for count entries: a prime of at least twice the
// count and one, and never below 1019.
std::uint32_t NameList_GroupTableSize(std::uint32_t count);

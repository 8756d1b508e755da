// The birth-date index: the same entries as the name index (an individual's name, and its alias
// when it has one) ordered by birth date first, then name, id and kind, so that lists and reports
// can present individuals by date of birth and step through them by position. It is the index
// tree of index_tree.h on the stream BIRTH.NDX (header at 668 of GENERAL.DB), with no letter
// slots and no prefix search. The empty date sorts where the date comparison puts it, before
// every date.
#pragma once

#include <cstdint>
#include <vector>

#include "app/records/index_tree.h"

struct FamilyFile;

void BirthIndex_Init(FamilyFile* file);
std::uint32_t BirthIndex_StoreSize(FamilyFile* file);
void BirthIndex_Insert(FamilyFile* file, std::uint32_t id, int kind);
void BirthIndex_Remove(FamilyFile* file, std::uint32_t id, int kind);
std::uint32_t BirthIndex_GetCount(FamilyFile* file, int view);
std::uint32_t BirthIndex_GetAt(FamilyFile* file, std::uint32_t position, int view, int* kind);
std::uint32_t BirthIndex_FindPosition(FamilyFile* file, std::uint32_t id, int kind, int view);
void BirthIndex_ResetCursor(FamilyFile* file, int forget_lists);
std::uint32_t BirthIndex_BuildMarkedList(FamilyFile* file);
std::uint32_t BirthIndex_CollectFlagged(FamilyFile* file, unsigned field, std::uint32_t** ids,
                                        std::uint32_t** bits, std::uint32_t start,
                                        std::uint32_t* capacity, std::uint32_t find,
                                        std::uint32_t* found, int with_aliases);
void BirthIndex_FreeLists(FamilyFile* file);
// Fills the index with entries given in its key order (the rebuild of both indexes).
void BirthIndex_Load(FamilyFile* file, const std::vector<IndexEntryRef>& ordered);

int BirthIndex_CompareEntries(FamilyFile* file, const unsigned char* a, const unsigned char* b);
int BirthIndex_CompareWithEntry(FamilyFile* file, const unsigned char* key, std::uint32_t id,
                                int kind);

bool BirthIndex_Check(FamilyFile* file, int show, std::vector<unsigned>* codes = nullptr);

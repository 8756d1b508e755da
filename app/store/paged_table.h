// Paged record tables: ordered lists of fixed-size records kept in one chain. The books keep
// their list of books and each book's outline in them.
//
// The chain holds the table's image:
//   offset  size                         content
//        0    32                         header
//       32    (used + free) * (size+14)  record slots, numbered from 0
// Header (kPaged* offsets): u32 0 at 0; u16 version 2 at 4; u16 0 at 6 and 8; u16 order mark at
// 10 (0 after every insert, removal and move); u32 creation parameter at 12; u32 field code of
// the chain's blocks at 16; u16 record size at 20; u16 used at 22; u16 free at 24; u16 first
// slot at 26 (0xFFFF: empty); u16 second list's first slot at 28 (always 0xFFFF); u16 free head
// at 30 (0xFFFF: none).
// Slot: u16 previous at 0 and next at 2 (0xFFFF at the ends; in the record list or the free
// list); u16 0xFFFF at 4 and 6 (the unused second list); u32 value at 8; u16 tag at 12; the
// record's data from 14.
//
// A table is read whole into one of two program-wide page buffers, reused by least recent use,
// and every change is written through to the chain at once. Reading checks the whole structure
// (sizes, links, list lengths) and a table that does not add up raises 521; any error while a
// table is read or written empties both buffers, so no half-read or half-written table stays
// cached. The buffers must be emptied (PagedFile_InvalidateAll) whenever the file's content can
// change beneath them: undo, redo, close.
#pragma once

#include <cstdint>

struct FamilyFile;

constexpr std::uint32_t kPagedHeaderSize = 32;
constexpr std::uint32_t kPagedVersion = 4;
constexpr std::uint32_t kPagedOrderMark = 10;
constexpr std::uint32_t kPagedParameter = 12;
constexpr std::uint32_t kPagedFieldCode = 16;
constexpr std::uint32_t kPagedRecordSize = 20;
constexpr std::uint32_t kPagedUsed = 22;
constexpr std::uint32_t kPagedFree = 24;
constexpr std::uint32_t kPagedFirst = 26;
constexpr std::uint32_t kPagedSecondFirst = 28;
constexpr std::uint32_t kPagedFreeHead = 30;
constexpr std::uint32_t kPagedSlotPrev = 0;
constexpr std::uint32_t kPagedSlotNext = 2;
constexpr std::uint32_t kPagedSlotSecondPrev = 4;
constexpr std::uint32_t kPagedSlotSecondNext = 6;
constexpr std::uint32_t kPagedSlotValue = 8;
constexpr std::uint32_t kPagedSlotTag = 12;
constexpr std::uint32_t kPagedSlotData = 14;

constexpr std::uint16_t kPagedNone = 0xFFFF;
constexpr std::uint16_t kPagedMaxRecords = 512;
constexpr std::uint32_t kPagedBufferSize = 65535;
constexpr std::int32_t kErrPagedDamaged = 521;

// A new, empty table; the reference of its chain.
std::uint32_t PagedFile_Create(FamilyFile* file, std::uint32_t fc, std::uint32_t parameter,
                               std::uint16_t record_size);
// Frees the table's chain and clears *table.
void PagedFile_Delete(FamilyFile* file, std::uint32_t* table);

std::uint16_t PagedFile_Count(FamilyFile* file, std::uint32_t table);
// The slot at a position in list order; kPagedNone for position = count, 521 beyond.
std::uint16_t PagedFile_SlotAt(FamilyFile* file, std::uint32_t table, std::uint16_t position);
// The position of a slot; the count for kPagedNone, kPagedNone for a slot not in the list.
std::uint16_t PagedFile_PosOf(FamilyFile* file, std::uint32_t table, std::uint16_t slot);
std::uint16_t PagedFile_First(FamilyFile* file, std::uint32_t table);
std::uint16_t PagedFile_Last(FamilyFile* file, std::uint32_t table);
// The slot before a slot: kPagedNone for the first, the last record for kPagedNone.
std::uint16_t PagedFile_Prev(FamilyFile* file, std::uint32_t table, std::uint16_t slot);

// Inserts a record before a slot (kPagedNone: at the end) and returns its slot; kPagedNone, with
// nothing inserted, when the table is full. data (record-size bytes) may be null: zeros.
std::uint16_t PagedFile_Insert(FamilyFile* file, std::uint32_t table, std::uint32_t value,
                               std::uint16_t tag, const void* data, std::uint16_t before);
std::uint16_t PagedFile_Append(FamilyFile* file, std::uint32_t table, std::uint32_t value,
                               std::uint16_t tag, const void* data);
void PagedFile_Remove(FamilyFile* file, std::uint32_t table, std::uint16_t slot);
// Moves a record before another (kPagedNone: to the end).
void PagedFile_Move(FamilyFile* file, std::uint32_t table, std::uint16_t slot,
                    std::uint16_t before);

std::uint32_t PagedFile_GetValue(FamilyFile* file, std::uint32_t table, std::uint16_t slot);
void PagedFile_SetValue(FamilyFile* file, std::uint32_t table, std::uint16_t slot,
                        std::uint32_t value);
std::uint16_t PagedFile_GetTag(FamilyFile* file, std::uint32_t table, std::uint16_t slot);
void PagedFile_SetTag(FamilyFile* file, std::uint32_t table, std::uint16_t slot, std::uint16_t tag);
void PagedFile_GetData(FamilyFile* file, std::uint32_t table, std::uint16_t slot, void* buffer);
void PagedFile_SetData(FamilyFile* file, std::uint32_t table, std::uint16_t slot,
                       const void* buffer);

// Empties both cache slots.
void PagedFile_InvalidateAll();
// Start-up: both cache slots empty, no buffers; gives the store the hook that empties them.
void PagedFile_Init();
// Shutdown: releases both page buffers.
void PagedFile_FreeBuffers();

// Item keys of five u32 words: equal when words 1, 3, 4 and 5 are (word 2 is not compared).
bool PagedFile_SameKey(const std::uint32_t* a, const std::uint32_t* b);

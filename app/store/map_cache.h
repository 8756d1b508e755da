// The record-number maps: while records are copied from one open family file into another
// (append and merge), three maps translate the record numbers of the source file into those of
// the target: individuals, attachment records and marriage records. The book, group,
// box-position and merge code looks numbers up in them while the copy runs. One set for the
// process; the first value stored for a number stays.
#pragma once

#include <cstdint>

constexpr int kMapCacheAttachments = 114;  // record kind of attachment records
constexpr int kMapCacheMarriages = 115;    // record kind of marriage records

// Empties the maps and turns the copy flag on.
void MapCache_Begin();
// Empties the maps and turns the copy flag off.
void MapCache_End();
// Whether a copy is in progress: record copiers test it before they store a translation.
int MapCache_IsEnabled();
void MapCache_PutInd(std::uint32_t old_number, std::uint32_t new_number);
// Kinds other than attachments and marriages are ignored.
void MapCache_Put(std::uint32_t old_number, std::uint32_t new_number, int kind);
// The individual's new number; 0 when none was stored.
std::uint32_t MapCache_Get(std::uint32_t old_number);
// The record's new number in the map of its kind; 0 when absent or for another kind.
std::uint32_t MapCache_GetKind(std::uint32_t old_number, int kind);

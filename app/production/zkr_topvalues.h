// The most-frequent values table (`TopValues`): how often each distinct value occurs, and the
// values met most often, most frequent first. A tree's contents record keeps two of them (its
// surnames and its region codes); once ranked, the counting arrays can be released and the
// ranked cache of up to eight keys answers every later question.
//
// Stored layout (532 bytes, little-endian), as the contents record embeds it:
//   offset  size  field
//        0     4  key array (memory only: written as 0, ignored on reading)
//        4     4  count array (memory only: written as 0, ignored on reading)
//        8     4  number of keys
//       12     4  capacity of both arrays, in keys
//       16     2  key kind: 0 text (at most 63 characters), 1 one byte, 2 16-bit, 4 32-bit
//       18   512  ranked cache: up to 8 keys of 64 bytes, most frequent first
//      530     2  number of keys in the cache (i16); -1 not ranked
// Keys are 64 bytes; only the text (kind 0), the first byte (kind 1) or the first 32-bit word
// (kinds 2 and 4, a 16-bit value zero-extended) is significant. Texts compare in the program
// locale without regard to case; bytes and numbers as unsigned values.
//
// Every operation answers a class: 0, COMMON_TYPE_INVALID (wrong kind), COMMON_DATA_INVALID (a
// text too long, or no memory while adding), COMMON_CANT_MOST (nothing counted yet) or
// COMMON_TOO_FEW_MOST (a rank beyond the cache).
#pragma once

#include <cstdint>
#include <vector>

#include "app/production/zkr_error.h"

constexpr int kTopValuesBytes = 532;
constexpr int kTopValuesKeySize = 64;
constexpr int kTopValuesTextMax = kTopValuesKeySize - 1;
constexpr int kTopValuesCacheKeys = 8;
constexpr std::uint32_t kTopValuesGrowth = 16;  // keys the arrays grow by
// Ranked keys beyond the second stay only with at least this many counts.
constexpr std::uint32_t kTopValuesKeepCount = 4;

// Offsets of the stored layout.
constexpr int kTopValuesAtKeys = 0;
constexpr int kTopValuesAtCounts = 4;
constexpr int kTopValuesAtCount = 8;
constexpr int kTopValuesAtCapacity = 12;
constexpr int kTopValuesAtKind = 16;
constexpr int kTopValuesAtCache = 18;
constexpr int kTopValuesAtCacheCount = 530;

enum TopValuesKind : std::uint16_t {
  kTopValuesText = 0,
  kTopValuesByte = 1,
  kTopValuesShort = 2,
  kTopValuesLong = 4,
};

struct TopValues {
  std::vector<unsigned char> keys;    // capacity x 64 bytes, the first `count` in key order
  std::vector<std::uint32_t> counts;  // capacity entries
  std::uint32_t count = 0;
  std::uint32_t capacity = 0;
  std::uint16_t kind = kTopValuesText;
  unsigned char cache[kTopValuesCacheKeys][kTopValuesKeySize] = {};
  std::int16_t cache_count = -1;
};

// Clears the table and sets its kind (one of TopValuesKind, else COMMON_TYPE_INVALID).
ZkrError TopValues_Init(TopValues* table, int kind);
// Releases the arrays; the cache stays.
ZkrError TopValues_Free(TopValues* table);

ZkrError TopValues_AddText(TopValues* table, const char* text);
ZkrError TopValues_AddByte(TopValues* table, std::uint8_t value);
ZkrError TopValues_AddShort(TopValues* table, std::uint16_t value);
ZkrError TopValues_AddLong(TopValues* table, std::uint32_t value);

// Rank 0 is the most frequent. The table is ranked first when it is not. text holds 64 bytes.
ZkrError TopValues_GetText(TopValues* table, int rank, char* text);
ZkrError TopValues_GetByte(TopValues* table, int rank, std::uint8_t* value);
ZkrError TopValues_GetShort(TopValues* table, int rank, std::uint16_t* value);
ZkrError TopValues_GetLong(TopValues* table, int rank, std::uint32_t* value);

// Inner steps. A key of the kind from a text (kind 0) or a number (the other kinds).
void TopValues_MakeKey(unsigned char* key, const char* text, std::uint32_t number, int kind);
// Counts one more of the key.
ZkrError TopValues_Add(TopValues* table, const unsigned char* key);
// Negative, 0 or positive as a is below, equal to or above b.
int TopValues_CompareKeys(const unsigned char* a, const unsigned char* b, int kind);
// The index of an equal key, or where the key belongs in the order.
std::uint32_t TopValues_Find(const TopValues* table, const unsigned char* key);
// Fills the cache: 1 when ranked, 0 when the table holds no key.
int TopValues_Rank(TopValues* table);

// The 532 stored bytes; the array words are written as 0.
void TopValues_Encode(const TopValues& table, unsigned char* bytes);
// The table from stored bytes, without arrays. A kind out of range, a number of keys above the
// capacity or a cache count outside -1..8 is TREE_INFO_CORRUPT (the table is then cleared).
ZkrError TopValues_Decode(const unsigned char* bytes, TopValues* table);

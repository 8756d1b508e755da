// StrHash: a table of distinct 8-bit texts with their entry numbers, compared without regard to
// case in the program's locale. The report dialogs collect the distinct values of a field in
// one for a drop-down list and find a value again.
//
// Entries 0 to 63 are bucket heads, created at the first add; later entries are appended one at
// a time. The newest text of a bucket sits in its head and older ones are chained from it, newest
// first, so a text's entry number changes when a later text joins its bucket: numbers are stable
// once the last text is added. Users add every text first, then list and look them up. Texts are
// never removed; the owner frees the table with StrHash_Free.
#pragma once

#include <cstdint>

#include "app/store/huge_buf.h"

struct StrHashEntry {
  std::int32_t next;         // entry number of the next text in the bucket, -1 at the end
  std::int32_t text_offset;  // of the text in the pool; -1 for a bucket head without a text
};
static_assert(sizeof(StrHashEntry) == 8);

constexpr int kStrHashBuckets = 64;

struct StrHash {
  HugeBuf entries_;  // StrHashEntry array
  HugeBuf pool_;     // the texts, each 0-terminated
};

void StrHash_Init(StrHash* hash);
void StrHash_Destroy(StrHash* hash);
void StrHash_Free(StrHash* hash);
// The entry number of text, added when no equal text is present.
int StrHash_Add(StrHash* hash, const char* text);
// The entry number of the text equal to text, or -1.
int StrHash_Find(const StrHash* hash, const char* text);
// The text of entry i; null for an entry without one.
const char* StrHash_Text(const StrHash* hash, int i);
// Clears out and fills it with the numbers of every entry that holds a text, in entry order, as
// 32-bit elements; returns how many.
int StrHash_ListUsed(const StrHash* hash, HugeBuf* out);
int StrHash_EntryCount(const StrHash* hash);
StrHashEntry* StrHash_Entry(const StrHash* hash, int i);

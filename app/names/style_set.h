// Property sets: the stored format of a set, the family file's table of the 55 named sets, set
// creation and the per-file cache of loaded sets. Almost every per-file setting that is not a
// field of a record lives in a set: the options, fonts, colours and item lists of every chart,
// report and view, the exchange filters' settings, the user information, stored chart
// positions. A set is a small hash table of 32-bit values addressed by a StyleKey and a scope,
// kept in one chain of AUX.DB blocks. Sets form a shallow tree: a value a set does not hold is
// looked up in its parent and grandparent (style_access.h), so set 0 ("GLOBAL") carries the
// defaults every other set inherits.
//
// StyleKey (u32): bits 0-10 sub-index, bits 11-30 item; bit 31 is never part of a key (the
// stored entry uses it as the end-of-bucket mark). key = item * 2048 + sub-index; key0 is the
// key with sub-index 0. Sub-indexes 0-2030 are positional (an element, a column, a line) and the
// index operations renumber them; 2031-2047 are fixed roles that nothing renumbers.
//
// Scope: every value is stored under a scope pair (kind, id); (0, 0) is the unscoped value.
//
// A set's handle is the first block of its chain; 0 means no set.
//
// Record (the whole chain content, little-endian, kStyle* offsets):
//   offset  width  field
//        0      4  parent set handle, 0 for a root
//        4      4  own handle: the handle the record was written under (a block reused by
//                  another chain shows a different one: the set is stale)
//        8      4  record size: 1024 for a new set, grown 1024 at a time; the chain's length
//       12      4  used size: bytes in use from offset 0 = 348 + 16 * entry count
//       16      4  entry count
//       20      4  bucket count, 63
//       24      4  key-bitmap offset, 32
//       28      4  bucket-table offset, 96
//       32     64  key bitmap: bit ((key >> 11) * 4) mod 511 is set once any entry of the item
//                  was stored (never cleared), so a clear bit proves the item absent
//       96    252  bucket table: 63 u32 offsets of each bucket's first entry, 0 for empty
//      348  16 * n entries, each bucket's entries one after another, the last marked in bit 31
//                  of its key; buckets lie in the order they were first used
//   used size to record size: room to grow
// Entry: scope kind (u32), scope id (u32), key with the end mark (u32), value (u32): a number,
// the bits of a float, or a handle the set owns (a blob chain, a picture attachment record, an
// individual group).
// Bucket of (key, kind, id): (((key >> 16) & 0x7FFF) + (key & 0xF800) + (id == 0) +
// (kind < 2)) mod 63; the sub-index takes no part, so renumbering never moves an entry.
//
// Sizes, offsets and lengths of a record are 16-bit: a record never reaches 64 KB. An insert
// that would need it to is refused with kErrStyleSetFull, before anything changes.
//
// Invariants of a loaded set (checked when it is read; a set that breaks one reads as absent):
//  (1) record size >= 348 and <= the chain's length; 63 buckets, bitmap at 32, table at 96;
//  (2) 348 <= used size <= record size and used size = 348 + 16 * entry count;
//  (3) every non-empty bucket starts on an entry boundary inside the used area and its walk
//      meets an end mark before the used area ends;
//  (4) the buckets' walks cover every entry exactly once.
//
// The cache (one per open file, run-time only): slot d holds the loaded copy of the most
// recently used set of depth d (0 root, 1, 2: a set is never deeper). A loaded copy is the
// record followed by 1024 spare zero bytes; every change is made to it and written through to
// the chain at the same offsets, so cache and chain always agree. Undo, redo and closing the
// file flush it (the store calls Style_FlushCache through its hooks). A pointer to a loaded copy
// is valid until the next operation on any set of the same file.
#pragma once

#include <cstdint>

#include "app/store/chain.h"
#include "app/store/style_keys.h"

struct FamilyFile;

// A set's handle.
using StyleSet = std::uint32_t;

constexpr std::uint32_t kStyleSubIndexMask = 0x7FF;
constexpr std::uint32_t kStyleEndMark = 0x80000000;
constexpr std::uint32_t kStyleLastPositional = 2030;

constexpr StyleKey StyleKey_Make(std::uint32_t item, std::uint32_t sub_index) {
  return ((item << 11) & ~kStyleEndMark) | (sub_index & kStyleSubIndexMask);
}
constexpr std::uint32_t StyleKey_Item(StyleKey key) { return (key & ~kStyleEndMark) >> 11; }
constexpr std::uint32_t StyleKey_SubIndex(StyleKey key) { return key & kStyleSubIndexMask; }
constexpr StyleKey StyleKey_Key0(StyleKey key) {
  return key & ~(kStyleEndMark | kStyleSubIndexMask);
}

// Record layout.
constexpr std::uint32_t kStyleParent = 0;
constexpr std::uint32_t kStyleOwnHandle = 4;
constexpr std::uint32_t kStyleRecordSize = 8;
constexpr std::uint32_t kStyleUsedSize = 12;
constexpr std::uint32_t kStyleEntryCount = 16;
constexpr std::uint32_t kStyleBucketCount = 20;
constexpr std::uint32_t kStyleBitmapOffset = 24;
constexpr std::uint32_t kStyleTableOffset = 28;
constexpr std::uint32_t kStyleHeaderSize = 32;
constexpr std::uint32_t kStyleBitmap = 32;
constexpr std::uint32_t kStyleBitmapSize = 64;
constexpr std::uint32_t kStyleTable = 96;
constexpr std::uint32_t kStyleBuckets = 63;
constexpr std::uint32_t kStyleEntries = kStyleTable + 4 * kStyleBuckets;  // 348
constexpr std::uint32_t kStyleEntrySize = 16;
constexpr std::uint32_t kStyleGrowStep = 1024;
constexpr std::uint32_t kStyleNewSize = 1024;
constexpr std::uint32_t kStyleSpare = 1024;  // zero bytes after a loaded copy
// The largest record size: one more step would reach 64 KB.
constexpr std::uint32_t kStyleMaxSize = 65536 - kStyleGrowStep;
// An insert grows the record first when no more than this is left after the used size.
constexpr std::uint32_t kStyleGrowRoom = 16;

// Entry layout.
constexpr std::uint32_t kStyleEntryKind = 0;
constexpr std::uint32_t kStyleEntryId = 4;
constexpr std::uint32_t kStyleEntryKey = 8;
constexpr std::uint32_t kStyleEntryValue = 12;

// Set chains and the blob chains sets own are typed 8 and owned by no record.
constexpr std::uint16_t kStyleChainCode = 8;

// The set table: slots 0-54 of GENERAL.DB's style-set entries.
constexpr int kStyleSetCount = 55;

// An insert that would need a record of 64 KB: the set holds all it can. The code is the chain
// layer's own for content past what a chain can hold.
constexpr std::int32_t kErrStyleSetFull = kErrChainTooLong;

constexpr std::uint32_t Style_Bucket(StyleKey key, std::uint32_t kind, std::uint32_t id,
                                     std::uint32_t bucket_count = kStyleBuckets) {
  return (((key >> 16) & 0x7FFF) + (key & 0xF800) + (id == 0 ? 1 : 0) + (kind < 2 ? 1 : 0)) %
         bucket_count;
}
// The key-bitmap bit of the key's item.
constexpr std::uint32_t Style_KeyBit(StyleKey key) { return (StyleKey_Item(key) * 4) % 511; }

// The name of set-table slot n (0-54; 55 is "LAST"); null beyond.
const char* Style_SetName(int n);

// A new empty set under parent, in a new chain; its handle.
StyleSet Style_NewSet(FamilyFile* file, StyleSet parent);
// The handle in slot n of the set table; 0 for an empty slot or n outside 0-54.
StyleSet Style_GetSet(FamilyFile* file, int n);
// Stores the handle in slot n (0-54; others are ignored); the previous set is not freed.
void Style_PutSet(FamilyFile* file, int n, StyleSet set);
StyleSet Style_GetRootSet(FamilyFile* file);

// The loaded copy of a set and its depth (depth may be null). Null for handle 0 (depth 2), for a
// set not in the cache when may_load is 0, and for a set that is missing, stale, damaged or
// deeper than 2 (nothing is cached then). A set whose parent cannot be read is re-parented to
// set 0, header written back, and loaded at depth 1.
unsigned char* Style_LoadSet(FamilyFile* file, StyleSet set, int may_load, int* depth);
// Frees the loaded copies and empties the cache.
void Style_FlushCache(FamilyFile* file);
// The same, for the close paths.
void Style_FlushCache2(FamilyFile* file);
// Drops the set's loaded copy, if cached (before its chain is freed).
void Style_ForgetSet(FamilyFile* file, StyleSet set);
// Sets the key's bitmap bit in the loaded copy; the caller writes the bitmap through.
void Style_MarkKey(unsigned char* loaded, std::uint32_t kind, std::uint32_t id, StyleKey key);
// Adds 1024 to the record size, reallocating the loaded copy (*loaded changes) and updating its
// cache slot; the chain grows at the next write. kErrStyleSetFull when the record would reach
// 64 KB; nothing changes then.
void Style_GrowSet(FamilyFile* file, StyleSet set, unsigned char** loaded);
// Writes count bytes of the loaded copy at offset through to the set's chain, whose length
// becomes the record size.
void Style_WriteThrough(FamilyFile* file, StyleSet set, const unsigned char* loaded,
                        std::uint32_t offset, std::uint32_t count);
// The point of the open and create paths where property sets are ready: 1.
int Style_AlwaysTrue(FamilyFile* file);

// Blob chains, as a set's values name them. A value read from a file may name anything: these
// treat a value that is not a live chain of kStyleChainCode, or a damaged chain, as no blob.
// The blob's length; 0 for none.
std::uint32_t Style_BlobLength(FamilyFile* file, std::uint32_t blob);
// Copies count bytes from offset; false (nothing copied) for no blob or a range past its end.
bool Style_BlobRead(FamilyFile* file, std::uint32_t blob, void* destination, std::uint32_t offset,
                    std::uint32_t count);
// A new blob holding n bytes; 0 for n = 0.
std::uint32_t Style_BlobNew(FamilyFile* file, const void* bytes, std::uint32_t n);
// Frees the blob *blob names and clears *blob; what is no blob is left alone.
void Style_BlobFree(FamilyFile* file, std::uint32_t* blob);

// The record's invariants (1)-(4) against the chain's length; true when they hold.
bool Style_RecordIsSound(const unsigned char* record, std::uint32_t chain_length);
// True when the chain at set is a set record written under that handle, sound or not (the
// chain is the set's own to free).
bool Style_ChainIsOwnSet(FamilyFile* file, StyleSet set);

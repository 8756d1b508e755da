// Typed property access: the reads and writes through which the whole program keeps its per-file
// settings in property sets (style_set.h), the renumbering of positional sub-indexes when a list
// element moves or goes, and the freeing of a set with everything it owns.
//
// Every operation takes the open family file and a set handle first. A handle of 0, or a set
// that cannot be loaded (missing, stale or damaged), reads as absent and ignores writes.
//
// Lookup order: a read looks in the set, then its parent, then its grandparent. In each set it
// stops at the first of six probes: (kind, id, key), (kind, id, key0), (kind, 0, key),
// (kind, 0, key0), (0, 0, key), (0, 0, key0), where key0 is the item's own key (sub-index 0)
// and is probed only for a key with a sub-index. A set whose key bitmap lacks the item is
// skipped without probing. A stored 0 reads as an absent value does.
//
// Value kinds:
//   plain: 32 bits, a number, a colour, an id, or the bits of a float;
//   blob: the handle of a chain typed kStyleChainCode that belongs to the entry: a text (16-bit
//     cells ending in a 0 cell; 8-bit at this interface, converted through the program's code
//     page), a font (below), an array of 8-byte elements (item 0x42000, its element count in
//     item 0x42800 of the same set and scope) or of 56-byte elements (item 0x69800), a format
//     record in its compact form (format_record.h);
//   record and group values: the picture attachment records (items 0x7b800, 0x47800) and
//     individual groups (0x45800, 0x61000, 0x6d800, 0x74800) the set owns; plain values here.
// A read never hands out a blob's storage: it copies into the caller's buffer.
//
// Font blob (kStyleFont*, 50 bytes): height, width, escapement, orientation, weight (i16 each);
// italic, underline, strike-out, character set, output precision, clip precision, quality,
// pitch and family (a byte each); the face name (32 bytes, NUL-ended). At this interface a font
// is a LOGFONT: writing cuts the five integers to 16 bits, reading sign-extends them.
//
// Numbered errors: kErrStyleSetFull when an insert would need a 64 KB record (nothing changes);
// 311 for a blob longer than a chain can hold; block and memory errors of the store and the
// wrapper. An error while a change is written leaves the set's cached copy dropped, so that
// the set is read again from what the chain holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/style_set.h"
#include "app/store/style_keys.h"

struct FamilyFile;
struct FmtRecord;
struct LOGFONT;

constexpr std::uint32_t kStyleFirstStoredGroup = 32;

constexpr std::uint32_t kStyleFontHeight = 0;  // i16
constexpr std::uint32_t kStyleFontWidth = 2;
constexpr std::uint32_t kStyleFontEscapement = 4;
constexpr std::uint32_t kStyleFontOrientation = 6;
constexpr std::uint32_t kStyleFontWeight = 8;
constexpr std::uint32_t kStyleFontItalic = 10;  // bytes 10-17, in LOGFONT order
constexpr std::uint32_t kStyleFontFace = 18;
constexpr std::uint32_t kStyleFontFaceSize = 32;
constexpr std::uint32_t kStyleFontSize = 50;

// Style_EnumValues: continue from the remembered key.
constexpr StyleKey kStyleEnumNext = 0xFFFFFFFF;

// True for a key whose values are blobs (item 0xa800 only at sub-index 0).
bool Style_IsBlobKey(StyleKey key);

// Reads.
std::uint32_t Style_GetValue(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                             StyleKey key);
float Style_GetFloat(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                     StyleKey key);
// The text cut to size - 1 characters, NUL-ended; empty when absent. Returns buffer, or null
// (buffer untouched) for size 0.
char* Style_GetString(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                      StyleKey key, char* buffer, std::size_t size);
// Unpacks the font; a key that resolves to no font leaves *font as it was.
void Style_GetFont(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                   StyleKey key, LOGFONT* font);
// Copies count 8-byte elements from element first; nothing when the blob is absent or shorter
// than the range. Null for count 0, else destination.
void* Style_GetArray8(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                      StyleKey key, void* destination, std::uint16_t first, std::uint16_t count);
// The same with 56-byte elements: 1 when they were copied, else 0.
int Style_GetArray56(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                     StyleKey key, void* destination, std::uint16_t first, std::uint16_t count);
// The format record, the default for an absent blob and for the blocks it leaves out.
FmtRecord* Style_GetFormatRecord(FamilyFile* file, StyleSet set, std::uint32_t kind,
                                 std::uint32_t id, StyleKey key, FmtRecord* record);
// With a key: its value, and the key is remembered. With kStyleEnumNext: the value of the
// remembered key plus 1, which is remembered in turn. A value of 0 forgets the key; with none
// remembered kStyleEnumNext answers 0. One cursor serves the whole program.
std::uint32_t Style_EnumValues(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                               StyleKey key);

// Writes. Style_SetValue inserts or replaces the entry; with owns_blob set, a replaced value is
// freed as a blob. Style_StoreValue is the same (floats go through it as their bits).
void Style_SetValue(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                    StyleKey key, std::uint32_t value, int owns_blob);
void Style_StoreValue(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                      StyleKey key, std::uint32_t value, int owns_blob);
// A text in a new blob; an empty or null text stores 0, freeing the blob.
void Style_SetString(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                     StyleKey key, const char* text);
// The font in a new blob; null stores 0, freeing the blob.
void Style_SetFont(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                   StyleKey key, const LOGFONT* font);
// count 8-byte elements at byte_offset of a new blob as long as the element count of item
// 0x42800 says (longer when the elements written reach further).
void Style_SetArray8(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                     StyleKey key, const void* source, std::uint32_t byte_offset,
                     std::uint32_t count);
// count 56-byte elements at byte_offset of a new blob that ends with them.
void Style_SetArray56(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                      StyleKey key, const void* source, std::uint32_t byte_offset,
                      std::uint32_t count);
// The record's compact form in a new blob (none for the default record).
void Style_SetFormatRecord(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                           StyleKey key, const FmtRecord* record);

// Sub-index operations; they touch positional sub-indexes (0-2030) only, and a sub-index above
// 2030 as an argument does nothing. Entries never move between buckets.
// Every entry of every scope with sub-index a gets b and the reverse.
void Style_SwapIndexes(FamilyFile* file, StyleSet set, std::uint32_t a, std::uint32_t b);
// Style_RemoveIndex, then Style_ShiftIndexesDown.
void Style_DeleteIndex(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                       std::uint32_t n);
// Removes the entries of the scope with sub-index n.
void Style_RemoveIndex(FamilyFile* file, StyleSet set, std::uint32_t kind, std::uint32_t id,
                       std::uint32_t n);
// Every entry of every scope with sub-index s, n < s <= 2030, gets s - 1.
void Style_ShiftIndexesDown(FamilyFile* file, StyleSet set, std::uint32_t n);
// Removes (freeing its blob) every entry for which predicate returns exactly 1; it sees the
// entry's scope and its key word as stored, end mark included.
using StylePredicate = int (*)(std::uint32_t kind, std::uint32_t id, std::uint32_t key_word,
                               void* context);
void Style_RemoveIf(FamilyFile* file, StyleSet set, StylePredicate predicate, void* context);

// Freeing. Style_FreeSet frees the stored group the set itself names under kStyleKeyGroup,
// its picture attachments, every blob of the set and its chain, drops it from the cache and clears
// *set; a damaged set loses only its chain, and a stale one (its blocks another's now) nothing.
void Style_FreeSet(FamilyFile* file, StyleSet* set);
// Frees the blob of every entry; the record is not rewritten.
void Style_FreeBlobs(FamilyFile* file, StyleSet set);
// Deletes the picture attachments the set's entries own (attachments owned by a style); the
// record is not rewritten.
void Style_FreePictures(FamilyFile* file, StyleSet set);
// entry: 16 bytes of a loaded set.
void Style_FreeEntryBlob(FamilyFile* file, const unsigned char* entry);
// The entry's blob handle, 0 when it holds none.
std::uint32_t Style_EntryBlob(FamilyFile* file, const unsigned char* entry);
// The entry's picture attachment record, 0 when it holds none.
std::uint32_t Style_EntryRecord(FamilyFile* file, const unsigned char* entry);

// Start-up: fills in the store's hooks (the cache flush at undo, redo and close, and the value
// read at open, whose set argument is a set-table slot).
void Style_InitModule();

// Property sets copied whole, compared and thrown away: a book item takes a private copy of a
// view's set (and the books compare such copies with the view's), a family file is copied or
// exported into another one with all its settings, and the maintenance switches of the open
// path ([Options] DeleteStyles, DeleteAllStyles) reset the sets.
//
// A copy carries what the set owns: its blobs (new chains in the target), its picture
// attachments (duplicated: in one file for the copy's own use, into another file with their
// objects) and its individual groups (items 0x45800, 0x61000, 0x6d800, 0x74800). In another file
// the individuals that chart-position lists (items 0x94000 and 0x9a000) name are mapped to the
// target's numbers, and so are the set's own individual items 0x52800 and 0x53000 when item
// 0x53800 says they are used.
//
// Chart-position list blob (items 0x94000, 0x9a000): u16 list kind at 2, u16 entry count at 8,
// then entries of 26 bytes from 10, each beginning with a u32 reference: a picture attachment
// for kind 3, else an individual (0 none). Two lists of item 0x9a000 are equal when their counts
// and, entry by entry, bytes 4-17 are; the references are not compared.
#pragma once

#include <cstdint>
#include <vector>

#include "app/names/style_set.h"
#include "app/store/style_keys.h"

struct FamilyFile;

constexpr std::uint32_t kStyleListKind = 2;   // u16
constexpr std::uint32_t kStyleListCount = 8;  // u16
constexpr std::uint32_t kStyleListEntries = 10;
constexpr std::uint32_t kStyleListEntrySize = 26;
constexpr std::uint16_t kStyleListOfPictures = 3;

// A chart-position list mapped into another file is re-sorted by the box trees
// (Data_Hooks().BoxPos_Sort); until they fill it, the list is left in its order.

// A new set in target (which may be source) holding the entries of set with what it owns copied;
// 0 when the set cannot be loaded. In one file the copy keeps the parent; in another its parent
// is the target's set 0.
StyleSet Style_CopySet(FamilyFile* source, StyleSet set, FamilyFile* target);
// The value a copied entry (16 bytes of a loaded set) gets: a new blob, a new attachment, or 0
// for "keep the value".
std::uint32_t Style_CopyEntryBlob(FamilyFile* source, const unsigned char* entry,
                                  FamilyFile* target);
// Passes a blob's bytes through the copy handler of the entry's item (the two list items).
void Style_RunCopyHandlers(FamilyFile* source, FamilyFile* target, const unsigned char* entry,
                           std::uint32_t blob, std::vector<unsigned char>* bytes);
// The copy handler of both list items: pictures duplicated, individuals mapped into another file.
void Style_RemapListCb(FamilyFile* source, FamilyFile* target, std::uint32_t blob,
                       unsigned char* bytes, std::uint32_t length);
// 1 when two lists are equal by the rule above, else 0.
int Style_CompareListCb(const unsigned char* a, std::uint32_t a_length, const unsigned char* b,
                        std::uint32_t b_length);
// 1 when two sets of one file hold the same entries at the same places with equal contents.
int Style_SetsEqual(FamilyFile* file, StyleSet a, StyleSet b);
// Replaces target's sets 1-54 by copies of source's (the permanent set where a book item holds a
// slot) and copies the global keys of set 0; the common group goes along.
void Style_CopyAllSets(FamilyFile* source, FamilyFile* target);
// Deletes sets 54 down to 1 with everything they own (a slot a book item holds gets its
// permanent set back and stays); with empty_root set, set 0 is emptied too under its handle.
// Returns 1.
int Style_ResetAll(FamilyFile* file, int empty_root);
// Clears a chart set's customisations: its pictures are detached from their owners and
// deleted, and every unscoped positional sub-index up to the highest one of item 0 is removed.
void Style_ResetCustomEntries(FamilyFile* file, StyleSet set);

// The permanent set of slot n while a book item holds the slot (the book-item swap record of
// GENERAL.DB 4950), else 0.
StyleSet Style_BookPermanentSet(FamilyFile* file, int n);

// The 57 keys of set 0 that Style_CopyAllSets carries, in order.
const std::vector<StyleKey>& Style_GlobalKeys();

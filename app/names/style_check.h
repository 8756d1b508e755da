// The file check's pass over the property sets: each set of slots 1-54 (or the permanent set a
// book item holds its slot with), and the open book item's working copy, is checked: its chain,
// its header, its bucket table and entries, and the blob chains and pictures its entries own.
// Each problem is one logged line; in repair mode bad references are cleared and a damaged set
// is replaced by a new set of its slot's defaults, every other set keeping the user's settings.
//
// Messages (the text, then ": Perm Style " or ": Revert Style " and the set's name, then
// ", Book view" when a book item's settings are that set):
//   50102 "Corrupted style chain"   the set's chain fails the chain check (field code 8, base
//   50000) 50102 "Cannot load style"       the chain is empty or was written under another handle
//   50102 "Can't access style"      reading the set raised 523
//   50103 "Short style header"      the chain is shorter than the 32-byte header
//   50104 "Misplaced bitfield"      the key-bitmap offset is not 32
//   50105 "Misplaced hash table"    the bucket-table offset is not 96
//   50106 "Number of entries disagrees with style size"          96 + 4 buckets + 16 entries is
//                                                                 not the used size (goes on)
//   50107 "Hash table entry references past end of style"        a bucket reaches the used size
//   50108 "Number of entries found disagrees with style count"   the buckets' entries miscount
// A blob chain is checked with message base 20503 (its findings are the chain check's) and, in
// repair mode, a bad one is dropped from its entry; a picture whose attachment check finds
// problems likewise.
//
// The pass runs inside the file checker: it logs through the checker's context and checks
// chains and pictures with the checker's own checks.
// The books' own check and their items' sets are the books' (Data_Hooks(), app/records/
// data_hooks.h; absent: no book item holds a set).
#pragma once

#include <cstdint>

#include "app/names/style_set.h"

struct CheckContext;
struct FamilyFile;

constexpr std::uint32_t kStyleCheckChainBase = 50000;
constexpr std::uint32_t kStyleCheckBlobBase = 20503;
constexpr std::uint32_t kStyleCheckPictureBase = 31000;
constexpr std::uint32_t kStyleCheckLoad = 50102;
constexpr std::uint32_t kStyleCheckShortHeader = 50103;
constexpr std::uint32_t kStyleCheckBitmap = 50104;
constexpr std::uint32_t kStyleCheckTable = 50105;
constexpr std::uint32_t kStyleCheckSize = 50106;
constexpr std::uint32_t kStyleCheckPastEnd = 50107;
constexpr std::uint32_t kStyleCheckCount = 50108;

// The state of one pass.
struct StyleCheck {
  FamilyFile* file = nullptr;
  int repair = 0;
  // Findings logged since the pass began.
  std::uint32_t errors = 0;
  // The file checker's context the pass runs in (required).
  CheckContext* checker = nullptr;
};

// Resets the error count and runs Style_CheckAll.
void Style_CheckAllEntry(StyleCheck* check);
// Slots 1-54 (set 0 is not examined), the open book item's working copy, then the books.
void Style_CheckAll(StyleCheck* check);
// Checks one set: slot n or saved slot n (the permanent set of a slot a book item holds), or
// both -1 for the working copy (repaired, never reported).
void Style_CheckSet(StyleCheck* check, int n, int saved, StyleSet set);
// Describes and logs a problem of a set and, in repair mode, replaces the set: the slot is
// cleared and the defaults made again without forcing (Style_InitDefaults makes the missing set
// only); a book item that used the set is pointed at the new one.
void Style_ReportProblem(StyleCheck* check, std::uint32_t code, int n, int saved, StyleSet set,
                         const char* text);

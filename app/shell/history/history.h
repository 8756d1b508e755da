// The navigation history of the shown family file: the last twenty places the user visited (a
// view kind with its individual, marriage and book item), which Back (437) and Forward (436)
// return to. One ring belongs to the frame's current document: made when a file is shown,
// destroyed with it, never written to disk.
//
// HistoryRing: the current slot, the newest slot, the number of live entries and twenty slots
// used in ring order, next(s) = s + 1 (0 after 19), prev(s) = s - 1 (19 before 0). The live
// entries run from the oldest slot, (newest - count + 1) mod 20, to the newest. A fresh ring has
// every slot "no place" (kind 1) and current = newest = count = 0; the first push lands in
// slot 1.
//
// Invariants (checked by History_Check in tests):
//   (1) count <= 20;
//   (2) with count > 0, the current slot is a live one (from the oldest to the newest);
//   (3) with count = 0, the current slot is the newest.
// Removing entries (a deleted individual met by Back or Forward, a deleted book) keeps them: a
// removal that takes the current place moves the current slot to the nearest older live entry,
// or to the oldest one left when none is older, and a ring emptied by removals stands as a fresh
// one does, with nothing to go to.
//
// Pushing a place: the same place as the current one changes nothing; inside one chart or
// report (the same kind and book, not the Family Page) the current entry takes the new
// individual and marriage; otherwise the entries newer than the current one are dropped, a
// current entry naming nobody is dropped, a current marriage that no longer exists is
// forgotten, and the place becomes the newest entry (the oldest goes when twenty are held).
//
// An entry is usable when its individual is not deleted and its book item can still be found
// (by position, or by the property set that holds its settings; a moved item's position is
// brought up to date). Back and Forward skip and remove the unusable ones.
#pragma once

#include <array>
#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

constexpr int kHistorySlots = 20;
constexpr std::uint16_t kHistoryNoItem = 0xFFFF;
constexpr std::uint16_t kHistoryNoPlace = 1;  // the view kind "no view"
constexpr std::uint16_t kHistoryBooksView = 40;
constexpr std::uint16_t kHistoryFamilyPage = 2;

struct HistoryEntry {
  std::uint16_t kind = kHistoryNoPlace;
  std::uint32_t ind = 0;
  std::uint32_t mrg = 0;
  std::uint32_t book = 0;
  std::uint16_t item = kHistoryNoItem;
  // The property set holding the place's view settings: a book item's own set, or the set of
  // the view kind.
  std::uint32_t settings = 0;
};

struct HistoryRing {
  std::uint16_t current = 0;
  std::uint16_t newest = 0;
  std::uint16_t count = 0;
  std::array<HistoryEntry, kHistorySlots> slots{};
};

// Replaces any ring of the document by a fresh one; updates the buttons.
void History_Create(FrameDoc* doc);
// Frees the document's ring when it has one; updates the buttons.
void History_Destroy(FrameDoc* doc);
// Records a visited place; nothing without a ring.
void History_Push(FrameDoc* doc, HistoryEntry entry);
// The older (Back) or newer (Forward) usable place, made current; kind 1 when there is none.
HistoryEntry History_Back(FrameDoc* doc);
HistoryEntry History_Forward(FrameDoc* doc);
// Removes every entry of the book (the book was deleted).
void History_PurgeBook(HWND frame, std::uint32_t book);
// When the current entry is that book's item at that position, its settings become `settings`.
void History_SetItemRecord(FrameDoc* doc, std::uint32_t book, std::uint16_t item,
                           std::uint32_t settings);
// Back (437) and Forward (436) on the horizontal tool bar, enabled when there is somewhere to go
// (never in CD tree mode).
void History_UpdateButtons(FrameDoc* doc);
// Whether there is an older (newer) place in the ring, usable or not.
bool History_CanGoBack(const FrameDoc* doc);
bool History_CanGoForward(const FrameDoc* doc);

// The entry's usability in the file (see above); may bring the entry's item position up to date.
bool History_IsUsable(FamilyFile* file, HistoryEntry* entry);
bool History_ValidateBookItem(FamilyFile* file, HistoryEntry* entry);

// The live entries from the oldest to the newest, and the index of the current one among them
// (-1 when there is none); false when an invariant does not hold.
bool History_Check(const HistoryRing& ring);
int History_Live(const HistoryRing& ring, HistoryEntry* out, int* current);

// The 27 fast-fill word lists of an open family file: which list serves which field, and their
// life from the file's open to its close.
//
// The lists live in the sub-storage "QUICKEDIT.DB" of the file's root storage, one stream per
// list ("QEDIT0.DB" to "QEDIT26.DB"), each holding its list's block byte for byte (fast_list.h).
// They are loaded when a file is created or opened, written back at every view switch and before
// a copy of the file is written, and written and freed when the file closes (the store calls
// load and save through its module hooks, which FastField_InitModule fills). Storage failures are
// silent: a list whose stream cannot be opened stays absent (its fields complete nothing), and a
// list that could not be written stays changed for the next pass. A damaged stream loads as an
// empty list, which the next pass writes back.
//
// Nothing is ever created or written in a file that refuses writes (read-only, or on a CD): its
// lists are read when they exist and live in memory only. Loading marks the file changed only
// when it created a stream or replaced a damaged list, so that the next commit carries them.
#pragma once

#include <cstdint>

#include "app/familypage/fast_list.h"

struct FamilyFile;

constexpr int kFastFieldLists = 27;

// The list serving a field code (-1 when none), and the switch that turns completion on for it:
// bit `bit` of preference word A (word 0) or B (word 1); word -1 when no switch.
int FastField_ListIndex(unsigned code);
struct FastFieldSwitch {
  int word;
  int bit;
};
FastFieldSwitch FastField_SwitchOf(unsigned code);
// Whether the file's preferences turn completion on for the code (false without a switch).
bool FastField_IsEnabled(FamilyFile* file, unsigned code);

void FastField_LoadLists(FamilyFile* file);
void FastField_WriteChangedLists(FamilyFile* file);
// Writes the changed lists and frees them all; a second call finds nothing to do.
void FastField_SaveLists(FamilyFile* file);
// Adds every entry of each of from's lists to the same list of to (both loaded), oldest last,
// so that from's entries end up in to's lists in reverse order, ahead of to's own.
void FastField_CopyLists(FamilyFile* from, FamilyFile* to);
// The slot of the list serving the code (it may hold no list); null when the file's lists are
// not loaded or the code has no list.
FastListSlot* FastField_GetList(FamilyFile* file, unsigned code);
bool FastField_ListsLoaded(FamilyFile* file);

// A reference to one list that a field may keep: it finds the list only while that loading of
// the file's lists lasts, never a list loaded later in its place.
struct FastListRef {
  std::uint32_t serial = 0;  // 0: none
  int index = -1;
};
FastListRef FastField_RefOf(FamilyFile* file, unsigned code);
// The slot the reference names, or null when its lists are gone.
FastListSlot* FastField_Resolve(FastListRef ref);

// Start-up: gives the store its load and save hooks and the data layer the copy of the lists
// with the preferences.
void FastField_InitModule();

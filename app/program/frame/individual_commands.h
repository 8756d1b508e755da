// The frame's commands that change which individual the views show or act on the individuals a
// view selects, whatever view is active: the Index of Individuals (200, F2), the Individual
// Facts Card (656), Delete Selected Individuals (254), the merge of duplicate individuals (258),
// Forward and Back through the navigation history (436 Alt+Right, 437 Alt+Left), and the book
// item and saved view commands: Save View as book item (233) and as saved view (425), Edit Saved
// View (234), Close Book Item (235). Each reaches its subsystem (the Family Page's picker, the
// data-entry dialog, the books, the file merge) through the shell's hook table and does nothing
// while that subsystem is not in the program.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;
struct FrameState;

// Runs one of these commands; false for another id.
bool Frame_RunIndividualCommand(HWND frame, FrameState& state, int id);

// Leaves the current view for `target`, letting a book item view save its state or a box tree
// with an unsaved layout offer it as a saved view first; nonzero when the frame may go on (it
// then shows the target view).
int Frame_LeaveView(FrameState& state, HWND frame, int target);
// Shows a book item in its view (go_home: a cancelled opening shows the Family Page instead;
// push: the item becomes a place of the history).
void Frame_GoToRecord(HWND frame, FamilyFile* file, std::uint32_t book, std::uint16_t item,
                      bool go_home, bool push);
// The book item the current view shows, remembered before a file command that may close and
// reopen the family file beneath it (a backup, a copy or export, a contribution), so that the
// item is shown again afterwards.
struct FrameBookPlace {
  bool held = false;
  std::uint32_t book = 0;
  std::uint16_t item = 0xFFFF;
};
FrameBookPlace Frame_RememberBookItem(FrameState& state);
// Shows the remembered item again unless it is still the current book item; nothing when none
// was remembered, no file is open or the book is gone.
void Frame_ReturnToBookItem(HWND frame, FrameState& state, const FrameBookPlace& place);
// Whether the current box tree (3, 4 or 61) has an unsaved layout change.
bool Frame_TreeHasChanges(FrameState& state);
// The saved-view offer for the current box tree: 1 when the caller may go on and clear the
// tree's change flags, -1 when the user refused, 0 when there was nothing to offer.
int Frame_OfferTreeSave(HWND frame);

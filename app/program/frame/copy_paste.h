// Copy and paste of individuals (Edit menu): copying one individual, every individual of the
// view, or one with all its ancestors or all its descendants into a small family file that is
// the program's clipboard of individuals, and pasting that file's individuals into the open
// family file, attached to a chosen individual, through the file merge.
//
// The clipboard family file lives in the user's own folder, beside GVX.INI (the program folder
// is read-only): it outlives the run and serves every running copy of the program for that user,
// so a paste may come from another family file or another copy. A copy builds the new clipboard
// file beside the old one and puts it in the old one's place with one rename only once it is
// complete, so a copy that fails keeps the previous clipboard. In the clipboard file's property
// set 15 the value 0x59000 names the individual that was selected when copying (0: nothing to
// paste).
//
// A paste first reads the clipboard (an empty clipboard pastes nothing and says nothing), then
// on the first paste of the run offers a backup, asks the confirmation that fits (one or several
// individuals, with or without an individual to attach to), makes the open file's FBP companion
// copy (which Edit > Restore After Paste puts back), and merges.
#pragma once

#include "platform/win/types.h"

struct FamilyFile;

// Copy modes (commands 671 to 674).
constexpr int kCopySelected = 0;
constexpr int kCopyAllOfView = 1;
constexpr int kCopyWithAncestors = 2;
constexpr int kCopyWithDescendants = 3;

void Frame_CopyIndividuals(HWND frame, HWND view, FamilyFile* file, int mode);
void Frame_PasteIndividuals(HWND frame, HWND view, FamilyFile* file);

// Test seam: a new run's first paste. (The clipboard file's path and its test place are the
// transfer file's, ProgFile_Path in app/scrapbook/menus_object.h.)
void frame_reset_first_paste();

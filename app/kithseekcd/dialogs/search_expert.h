// The Search Expert and the copy-to-family-file dialog of the archive-CD viewer: one paged
// dialog for the search's choice of whom to look for and for the choice of the individual or
// marriage of the family file that receives a CD record.
#pragma once

#include "platform/win/types.h"

struct KsViewRecord;

// The dialog's answers.
inline constexpr int kKsExpertCancelled = 0;
inline constexpr int kKsExpertFromFile = 1;    // someone of the family file
inline constexpr int kKsExpertNew = 2;         // someone new, or a new individual or marriage
inline constexpr int kKsExpertAllArchives = 3;
inline constexpr int kKsExpertNotInFile = 6;   // search this archive for someone not in the file

// Copy modes.
inline constexpr int kKsCopyInformation = 2;
inline constexpr int kKsCopyText = 3;
inline constexpr int kKsCopyMarriage = 4;

// Runs the Search Expert for the viewer; answers one of the answers above.
int KsSearchExpert_Run(HWND parent, KsViewRecord* viewer);

// Runs the copy dialog of the mode (2, 3 or 4); answers 2 for any other mode without a
// dialog. The chosen individual or marriage is left in the viewer record.
int KsCopyDlg_Run(HWND parent, KsViewRecord* viewer, int mode);

// Ending the use of a family file and making a new one current: closing the current document's
// file (with the backup on close, or the removal of a privatized copy), closing it and returning
// the frame to its empty state, and adopting the incoming document once its file is open.
//
// The backup on close writes the family file's "FBK" copy through a temporary file in the same
// folder that takes the old backup's place only once it is whole, so a failed backup never costs
// the last good one.
#pragma once

#include <string>

#include "platform/win/types.h"

// Closes the current document's family file. With an error pending the file is rolled back to its
// last committed step and closed (left open at level 7 or more: the program is about to end).
// Otherwise the opening individual and marriage are stored, the file closed, and then a privatized
// copy is deleted or, with the backup-on-close option, the backup written.
void Frame_CloseDocument(HWND frame);
// Leaves the view and closes the file; unless keep_record, the frame record starts afresh.
void Frame_CloseAndReset(HWND frame, bool keep_record);
// Suspends the view, closes the current file, makes the incoming document current and shows the
// Family Page.
void Frame_AdoptIncoming(HWND frame);

// The lock on the real family file held while a privatized copy of it is shown: a share lock
// that keeps every writer out; false when the file could not be had.
bool Frame_HoldFile(const char* path);
void Frame_ReleaseHeldFile();
bool Frame_HoldsFile();
// The path of the file held (empty: none).
const std::string& Frame_HeldFilePath();

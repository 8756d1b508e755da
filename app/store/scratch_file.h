// The names of the secondary scratch files that read-only family files borrow their scratch
// streams from, in the program's temporary folder: "<prefix><number>.<prefix>", reserved by the
// empty file "<prefix><number>.TMP" beside it.
//
// A run holds a lock on its reservation from before the scratch file is made until after it is
// gone, so another run can tell a scratch file in use (its reservation locked) from one that a
// run killed before its close left behind (its reservation unlocked or missing). Only the
// latter is removed.
#pragma once

#include <string>

// The prefix (and extension) of the scratch files' names.
std::string ScratchFile_Prefix();

// A reserved name, held until ScratchFile_Release.
struct ScratchName {
  std::string path;  // the scratch file's path (not made yet)
  int held = -1;     // the locked reservation's descriptor; -1 when none could be locked
};

// Reserves a free name in the temporary folder, locked for this run.
ScratchName ScratchFile_Reserve();

// Removes the scratch file of the name (and its journal), then its reservation, then lets the
// lock go.
void ScratchFile_Release(ScratchName* name);

// Removes the scratch files of the temporary folder that no running copy holds, with their
// journals and reservations; a scratch file whose reservation another run holds is left alone.
// Returns the number removed.
int ScratchFile_RemoveStale();

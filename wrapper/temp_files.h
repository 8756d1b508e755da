// The program's temporary folder and the start and end of the file layer.
//
// The temporary folder is a folder of the program's own, private to the user (mode 0700), named
// from string 5022 and the user id, below [Options] TempDirectory when that is set, else below
// the system's temporary folder. The clean-ups at start and exit delete the program's leftovers
// there only, never in the folder the user named; the folder itself goes when the last running
// copy of the program ends.
#pragma once

// Counts the drives, prepares the temporary folder (431 with Retry when it cannot be made
// private), cleans it when [Options] RemoveTempFiles is on (the default), notes CD-ROM drives
// and runs the CD-recorder probes. Returns 1.
int File_Initialize();
void File_Uninitialize();

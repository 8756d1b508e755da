// The program's temporary folder and the start and end of the file layer.
//
// The temporary folder is a folder of the program's own, private to the user (mode 0700), named
// from string 5022 and the user id, below [Options] TempDirectory when that is set, else below
// the system's temporary folder. Every copy of the program (and every tool) that works in the
// folder holds its running mark from its first temporary file or its start on. The clean-ups at
// start and exit delete the program's leftovers there only, never in the folder the user named,
// and only while no other copy works in the folder (its files carry the same names); the folder
// itself goes when the last copy ends.
#pragma once

// Counts the drives, prepares the temporary folder (431 with Retry when it cannot be made
// private), cleans it when [Options] RemoveTempFiles is on (the default) and this copy is the
// only one and had no files there yet, notes CD-ROM drives and runs the CD-recorder probes.
// Returns 1.
int File_Initialize();
// Lets the folder go: the last copy working in it cleans it and removes it when the clean-up is
// on. A later temporary file takes the folder again.
void File_Uninitialize();

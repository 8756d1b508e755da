// Drives of the program: drive numbers count from 0 = A (from 1 = A for Drive_FreeSpace); drives
// are the mount points of platform/win/drives.h. CD-recorder facts come from the probes, which
// run the companion program gvxr when it is installed.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

int Drive_NumInSystem();
UINT Drive_GetType(int drive);
int Drive_IsCD(int drive);
int Drive_SystemHasCDROM();
int Drive_SystemHasASPI();
int Drive_SystemHasWORM();
// The first CD-ROM drive's folder (string 8015 with its mount point); 0 when there is none.
int Drive_GetFirstCDROMPath(char* out);
// Looks for the relative path on every CD-ROM drive; asks the user to insert the CD (string
// 93471) while none has it: OK looks again, Cancel empties out and returns 0.
int GetCDRomFilePath(HWND owner, const char* relative, char* out);
// [Options] PhotoCD when set, else the first CD-ROM drive's folder; 0 when there is none.
int Path_PhotoCD(char* out);
// Free bytes of drive (1 = A), exact; failures raise the mapped file error with Retry.
std::uint64_t Drive_FreeSpace(int drive);
// Runs the probes: gvxr /HASASPI, then gvxr /HASCDR when ASPI is present (exit code 11 means
// present; a missing program means absent). Returns the recorder fact.
int File_GetAspiCDR();

// Parts of File_Initialize: count the drives and note CD-ROM drives; run the probes.
void drives_count();
void drives_probe();

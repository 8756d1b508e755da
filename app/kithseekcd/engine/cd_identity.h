// Which data CD is in the drive: the identity the viewer takes of a CD when it opens it, the
// check that notices a swapped or missing CD (from the viewer's timer, before every engine call
// and before a search dialog opens), the guard of the viewer's actions while the CD is missing,
// and the CD drive's path. Database folders are written with drive letters ("D:\SET\CD1\");
// the drive layer maps a letter to its mount point.
#pragma once

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/shell/progress/stepped_progress.h"
#include "platform/win/types.h"

// The viewer's private messages: open the CD (after a change), and show that it is missing.
constexpr UINT kKsMsgOpenCd = 2058;
constexpr UINT kKsMsgCdMissing = 2064;
constexpr unsigned kKsStringCdMissing = 8069;

// The identity of the CD holding the database folder, into out (kKsVolumeSize bytes): the drive's
// volume label, or for a CD without one the low 16 bits of the size of "DATA.TRT" in the drive's
// root in decimal, or "Invalid" without that file. 1 when written; 0 when the drive cannot be
// read (no disc). A folder without a drive letter is its own root.
int KsCd_VolumeName(const char* folder, char* out);

// 1 when the drive now holds another CD than the open one: the reopen is pending (flags bit 0),
// the saved database path is cleared and message 2058 is posted to the viewer. Does nothing (0)
// while a reopen is pending. A drive that cannot be read marks the CD missing (cdMissing 1).
int ArchCD_CheckCd(KsViewRecord* record);
// The same, without the test of a pending reopen.
int ArchCD_CheckCdNow(KsViewRecord* record);
// ArchCD_CheckCd on the record of a viewer window; 0 for a window without one.
int ArchCD_CheckCdWnd(HWND window);
// 1 when the viewer may act now. 0 while a reopen is pending or the CD is missing; a missing CD
// is then shown (message 2064) once per absence for level 1 and every time for level 2.
int ArchCD_MayAct(HWND window, int level);
// The handler of message 2064: the CD-missing message box.
void ArchCD_ShowCdMissing(HWND window);

// The CD drive's path ("E:\") into buffer (kKsPathSize bytes), which is returned. first_drive -1
// tries Options KithscanCD first (a letter alone, with ":" or with ":\"), then scans from A;
// else the scan starts at that drive (0 for A). Empty when there is no CD-ROM drive.
const char* KsCd_DrivePath(char* buffer, int first_drive);

// The stepped progress display's view of the open CD: the drive, the identity it must still
// answer with and the way to ask it (KsCd_VolumeName).
void KsCd_FillContext(const KsViewRecord* record, KsCdContext* context);
// The same for the disc now in the drive at the path (the CD search's own view of its disc).
void KsCd_FillDriveContext(const char* drive, KsCdContext* context);

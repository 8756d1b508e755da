// The viewer's open index on the CD it shows: opening it and checking it, the engine's failures
// turned into the viewer's messages, the positions restored after an open, changing the CD in
// the drive, and following a reference from one CD to another: the user is asked for the other
// CD, and the folder of a CD of a multi-CD set installed elsewhere is found through the set's
// VU.INI, the folder left behind kept so that Back (command 723) returns to it. Jumps nest: the
// folders left behind are a stack of kKsPathStackDepth, each Back returning one step.
#pragma once

#include <cstdint>

#include "app/kithseek/ks_volume_cd.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "wrapper/error.h"

constexpr ErrorCode kKsErrCdUnusable = 455;    // a database newer than the viewer, or a record lost
constexpr ErrorCode kKsErrIndexDamaged = 466;  // engine codes 11 and 12
constexpr ErrorCode kKsErrIndexMissing = 467;  // engine code 10
constexpr ErrorCode kKsErrIndexOther = 468;    // another code, or no disc, once a CD was viewed
constexpr ErrorCode kKsErrIndexNoSpace = 469;  // engine code 10 with the program's drive full
constexpr ErrorCode kKsErrCdNotChanged = 470;  // the same CD, or not a name-index CD
constexpr int kKsOpenNoDisc = 14;              // the drive of the CD folder cannot be read
constexpr std::uint64_t kKsOpenLeastFree = 300000;

// Texts: change the CD; put in the CD (a title); a requested CD is missing (a title); put in the
// CD to jump to (a title).
constexpr unsigned kKsStringChangeCd = 5039;
constexpr unsigned kKsStringWrongCd = 5005;
constexpr unsigned kKsStringRequestedCd = 8037;
constexpr unsigned kKsStringJumpCd = 8071;

// The viewer's controls and messages this part reads and sends.
constexpr int kKsIndexList = 1018;
constexpr int kKsVolumeList = 1020;
constexpr UINT kKsMsgCurrentEntry = 2068;
constexpr int kKsCmdBack = 723;
constexpr int kKsCmdShowRecord = 1003;

// Entry items of a reference to another CD: its title and its CD number.
constexpr int kKsItemRefTitle = 17;
constexpr int kKsItemRefCd = 7;
// Information items of the CD database (the CD number and edition: ks_volume_cd.h).
constexpr int kKsItemCdTitle = 149;

// The CD standing for the CD pair 111 and 112 in references.
constexpr std::uint32_t kKsCdPairRef = 110;

// Opens `db` on `cdPath` and fills `cdVolume`, `windowMode`, `cdNumber` and `cdEdition`. Raises
// the open's errors; a database newer than version 11000 is closed and refused with 455 (OK
// only), since no retry can open it.
void ArchCD_OpenIndex(KsViewRecord* record);
// Opens `db` on `cdPath` until the engine answers 0, reporting each failure.
void ArchCD_OpenLoop(KsViewRecord* record);
// The error a failed index open raises for the engine's code: 467 or, with less than 300,000
// bytes free on the program's drive, 469 for code 10; 466 for 11 and 12; for any other code 468
// when a CD has been viewed before, else 0 (the offer to order a data CD).
ErrorCode ArchCD_OpenFailureError(int code, std::uint64_t free_bytes, bool viewed_before);
// Reports a failed open: returns when the user asks to retry, else unwinds (161 after a waiting
// navigation request is cancelled).
void ArchCD_IndexOpenFailed(KsViewRecord* record, int code);
// Item 157 of the open database as a number (0 when it is missing or no number), retrying 457.
std::uint32_t ArchCD_DbVersion(KsViewRecord* record);
// 1 or 2 by the index's kind, 0 for anything else.
std::uint32_t ArchCD_IndexMode(AdbIndex* index);
// The four CDs whose index is opened without the combined-name key.
bool ArchCD_IsSpecialCd(std::uint32_t cd, std::uint32_t edition);

// Goes to another CD's folder (keeping the current one) and back; 1.
int ArchCD_PushPath(KsViewRecord* record, const char* folder);
int ArchCD_PopPath(KsViewRecord* record);
int ArchCD_PathDepth(const KsViewRecord* record);
// Forgets the folders left behind.
void ArchCD_ClearPath(KsViewRecord* record);
// The tool bar of the viewer again, with Back shown while a folder is left behind.
void ArchCD_ReloadToolbar(KsViewRecord* record);

// Lets the user put another name-index CD into the drive.
void ArchCD_ChangeCd(KsViewRecord* record);
// Follows the current entry's reference to another CD.
void ArchCD_JumpToCd(KsViewRecord* record);
// 1 when the CD of the navigation request is the open one, or the user cancelled waiting for it
// (*cancelled 1); 0 when the user asks to try again.
int ArchCD_CheckRequestedCd(KsViewRecord* record, int* cancelled);

// Start positions of the entry and record tabs (database item 173).
void ArchCD_ResetPositions(KsViewRecord* record);
// Applies the remembered position after an open: 1 when one was applied.
int ArchCD_RestorePosition(KsViewRecord* record, int navigation_pending);
// The record tab's position from the entry tab's.
void ArchCD_SyncRecordPos(KsViewRecord* record);
// To the record tab from the volume or entry tab; on the record tab, its command 1003.
void ArchCD_ShowRecordTab(KsViewRecord* record);

// The CD search's prompt for a data CD: it opens the index of the Kithseek CD drive and, until
// the drive holds a fitting disc, asks for one (messages 5048 to 5053 with the disc's label,
// 5054 for an index too old). After each OK it waits up to 30 seconds for the drive to answer,
// and a drive that answered with an unfitting disc is told so the next time. Cancel asks
// whether to stop the search (5055).
#pragma once

#include <cstdint>

#include "app/archivedb/archive_db.h"
#include "app/kithseek/ks_volume.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr unsigned kStrKsPromptAnyCd = 5048;
constexpr unsigned kStrKsPromptAnyCdNotIndex = 5049;
constexpr unsigned kStrKsPromptDisc = 5050;
constexpr unsigned kStrKsPromptDiscNotIndex = 5051;
constexpr unsigned kStrKsPromptOtherEdition = 5052;
constexpr unsigned kStrKsPromptOtherDisc = 5053;
constexpr unsigned kStrKsPromptTooOld = 5054;
constexpr unsigned kStrKsPromptStop = 5055;
// How long the drive is given to answer after OK.
constexpr std::uint32_t kKsPromptWaitSeconds = 30;

// Starts the engine when it is closed, then opens the index of the Kithseek CD drive into the
// handle unless it holds one already. 1 when an index is open.
int KsCd_OpenIndex(HWND window, AdbIndex** handle, FamilyFile* file);
// The volume name of the Kithseek CD drive into name (kKsVolumeSize bytes): true when the drive
// answers, else false with the name empty.
bool KsCd_DriveVolume(char* name);
// 1 once the drive holds a fitting disc with its index open in the handle: disc 0 any Kithseek
// CD of edition 6 or later, a disc from 1 that disc of the edition. 0 when the user gives up,
// with no index left open. The label is shown with the messages (null: none); the CD number is
// not used.
int KsCd_Prompt(KsVolumeTable* table, HWND window, AdbIndex** handle, FamilyFile* file,
                std::uint32_t cd_number, std::uint32_t edition, std::uint32_t disc,
                const char* label);

// The File menu's backup of the open family file: where it goes (the destination dialog: a
// removable drive, a writable CD, the program's folder or a remembered folder), the backup itself
// through the store's copy driver, and for a CD the hand-off to the CD writer program gvxr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"

struct FamilyFile;

constexpr unsigned kStringBackupExtension = 2700;
constexpr unsigned kStringBackupStageFolder = 2707;
constexpr unsigned kStringBackupStageSubfolder = 2708;
constexpr unsigned kMsgNoCdRecorder = 2794;
constexpr unsigned kMsgBackupWrongExtension = 2703;
constexpr unsigned kStringFloppyChoice = 2697;
constexpr unsigned kStringProgramFolderChoice = 2698;
constexpr unsigned kStringCustomFolderChoice = 2699;
constexpr unsigned kStringChooseButton = 2840;

// The destination dialog's controls.
constexpr int kBackupDestFloppy1 = 201;
constexpr int kBackupDestFloppy2 = 202;
constexpr int kBackupDestProgramFolder = 203;
constexpr int kBackupDestCustomFolder = 204;
constexpr int kBackupDestCd = 205;
constexpr int kBackupDestChange = 301;
constexpr std::uint16_t kBackupDestMagic = 0x464D;

// The destination that stands for a writable CD.
constexpr const char* kBackupCdDestination = "CD-ROM:\\";

// The destination dialog's record (one per call).
struct BackupDestination {
  std::uint16_t magic = kBackupDestMagic;
  HWND dialog = nullptr;
  char* output = nullptr;     // receives the chosen path (kMaxPath)
  std::string file_name;      // the family file's name with the backup extension
  std::uint16_t floppy1 = 0;  // drive numbers (0 = A) of the first two removable drives
  std::uint16_t floppy2 = 0;
  bool has_floppy1 = false, has_floppy2 = false;
  std::string program_folder;  // with a trailing separator
  std::string custom_folder;   // with a trailing separator
};

// Runs the destination dialog; true for OK with the chosen path in output (kMaxPath bytes).
bool BackupDest_Box(HWND owner, char* output, const char* family_path);
// The path of a choice (201-205).
std::string BackupDest_Path(const BackupDestination& dest, int choice);
// The text shortened to the control's width (in its font) by putting "..." for the middle of the
// path that starts at `from`: the path's first three characters, "..." and the rest from a
// separator.
std::string BackupDest_FitPath(HWND control, const std::string& text, std::size_t from = 0);

// Backs up the open family file (*file, closed and reopened around the backup) to destination,
// or where the destination dialog says when it is null. Quiet: no closing message. True when
// the backup file was written.
bool Backup_ToCD(HWND owner, FamilyFile** file, const char* family_path, const char* destination,
                 bool quiet);

// Backs up the closed family file at source to target, the header's figures read from it.
bool Backup_RunFamilyFile(HWND owner, const char* source, const char* target);

// The CD writer's arguments for a staged backup file: the fixed options, then /ID= with
// [Options] BackupCD and /SPEED= with [Options] BackupCDSpeed, each only when it has the form the
// writer takes (an address "d:d:d" of digits; a speed of digits).
std::vector<std::string> Backup_CdWriterArgs(const std::string& backup_file, const char* address,
                                             const char* speed);

// The frame's File-menu commands: New, Open, Open(Default), Append/Merge, Restore, Backup,
// Copy/Export, the recent files, Close and Exit, with the recent-files list behind them and the
// close-file request. The dialogs and the routine that opens, creates or converts a file are in
// file_dialog.h; these decide when it runs, in which mode, and what the frame does around it.
//
// A second copy of the program is this very executable started with an argument vector of two
// entries (the program and the file's path), never through a shell, so a path with blanks or
// quotes reaches it whole.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct FrameState;

// Modes of the open routine used by the commands.
constexpr std::uint32_t kModeOpen = 0x1;
constexpr std::uint32_t kModeNew = 0x2;
constexpr std::uint32_t kModeOpenAtStart = 0x5;
constexpr std::uint32_t kModeAppend = 0x400001;
constexpr std::uint32_t kModeRestore = 0x200001;
constexpr std::uint32_t kModeCopyExport = 0x80C62;
constexpr std::uint32_t kModeCopyExportCdTree = 0x82862;
constexpr std::uint32_t kModeExportTree = 0x2000;
constexpr std::uint32_t kModeRestoreCloseBackup = 0x322;
constexpr std::uint32_t kModeRestoreBackup = 0x18102;
constexpr std::uint32_t kModeImportGedcom = 0x41102;
constexpr std::uint32_t kModeImportDos = 0x20112;

// The family-file commands of the File menu (100-104, 109, 110, 117, 118, 151-154, 670).
bool Frame_IsFileCommand(int id);
void Frame_FileCommand(HWND frame, int id);

// The Backup command's routine on the real family file (the saved one while a CD tree is shown):
// the file exchange asks the target and writes the backup. 0 when cancelled or failed.
int Frame_RunBackup(HWND frame, FrameState& state);

// What Open(Default) does with its candidate, in its probing order.
enum class OpenDefaultProbe {
  kFamilyFile,   // a GVX file (not on a removable drive unless allowed): opened at once
  kCloseBackup,  // an FBK file: restored under a family-file name (mode 0x322)
  kBackup,       // a backup volume: restored (mode 0x18102)
  kGedcom,       // a GEDCOM file: imported into a new file (mode 0x41102)
  kDosFile,      // an older DOS-format family file: built into a new file (mode 0x20112)
  kAsk,          // anything else, or nothing: the Open dialog (mode 5)
};
OpenDefaultProbe Frame_ProbeDefault(const std::string& path, bool removable_allowed);
// The candidate of Open(Default): the kept command line, else the last file unless Options
// LastFile is off. A command line of 260 characters or more is shown message 1676 and ignored.
std::string Frame_DefaultCandidate(HWND frame, const std::string& command_line);
// 1 when a family file was opened directly, else what the open routine answers.
int Frame_OpenDefault(HWND frame);
// Nonzero when a family file is open afterwards: the file at path is opened as the Open dialog's
// OK opens it, then the INI file and the caption follow.
int Frame_OpenNamed(HWND frame, const char* path);
// The close-file request (WM_CLOSE, message 2224, Close): unless a layer above refuses, keeps
// the window placement, closes the family file and, unless keep_window, destroys the frame.
void Frame_CloseFile(HWND frame, bool keep_window);

// The recent-files rule for a newly opened path: File1 takes it and the others move down one,
// up to the old place of the same path (compared without regard to case).
void Frame_PushRecentFile(const char* path);
// The rule at the frame's destruction: Files LastFile takes the current path first.
void Frame_UpdateRecentFiles(FrameState* state);
// After a family file was opened: Files LastFile, Directories DataDir and, for a GVX file, the
// recent files.
void Frame_NoteOpenedFile(const char* path);

// The family file the main window has open, as another running copy is told it (a privatized
// copy stands for its real file); empty when none is open.
std::string Frame_OpenFileOfMainWindow();

// Stale privatized copies of the data folder: a family file named like a family file beside it
// but with the extension TMP, which no program holds open, is deleted. Nothing else is touched.
void Frame_RemoveStalePrivateCopies(const char* folder);

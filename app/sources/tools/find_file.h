// Finding a file anywhere on the machine's drives: a walk of a folder tree for the files whose
// names match a pattern, which keeps a window answering and can be stopped, and the Find File
// dialog over it that the family-file dialogs' "Find file..." button opens.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

// The dialog's controls.
constexpr int kFindFileName = 101;
constexpr int kFindFileFormat = 102;
constexpr int kFindFileWhere = 103;
constexpr int kFindFileFound = 104;
constexpr int kFindFileSearch = 105;
constexpr int kFindFileStop = 106;
constexpr int kFindFileCount = 204;
constexpr int kFindFileFolder = 205;

constexpr std::uint16_t kFindFileTag = 0x4646;
// A found path and the caller's result hold at most this many characters with their end.
constexpr int kFindFilePathSize = 260;
// The found list stops the search when it holds this many files.
constexpr int kFindFileListMost = 32000;
// The walk answers the window's messages at least this often, counted in folder entries.
constexpr int kFindFilePumpEvery = 256;

constexpr unsigned kStrFindAllDrives = 2405;  // ... 2408, the drive groups
constexpr unsigned kStrFindFamilyFilters = 2409;
constexpr unsigned kStrFindRemovable = 3152;
constexpr unsigned kStrFindCdRom = 3153;

struct FindFileRequest {
  std::uint16_t tag = kFindFileTag;
  HWND dialog = nullptr;
  const char* filters = nullptr;  // description|pattern|...; the last character separates
  char* result = nullptr;         // kFindFilePathSize bytes: the chosen path or empty
  std::uint16_t found = 0;
  std::uint32_t searching = 0;
};

// Called with each matching file's absolute path, and with each folder the walk starts on or
// comes back to. holder names the window whose messages are answered during the walk.
using FindFileMatch = void (*)(HWND* holder, const char* path);
using FindFileFolder = void (*)(HWND* holder, const char* folder);

// Walks the tree below the folder of path ("C:\\folder\\pattern", or an absolute folder of this
// system's own form, "/folder/pattern") for the files matching the pattern ('*' and '?',
// without regard to case). The walk never changes the process's current folder, never follows
// a link into a folder, stays on the file system it starts on (other mounts are other drives),
// and skips folders it cannot read and names the program's code page cannot show. A path longer
// than the result can hold is not listed. 1 when the walk was stopped, 0 when it ran to the end
// (or the start folder could not be read). flags is not used.
int FindFile_Walk(HWND* holder, const char* path, unsigned flags, FindFileMatch match,
                  FindFileFolder folder);
// Stops the walk that runs (from a callback, or from the window while it answers).
void FindFile_Stop();
// The Find File dialog: 1 for Open (result holds the chosen path, empty when none was
// selected), 0 for Cancel.
int FindFile_Box(HWND parent, const char* filters, char* result);

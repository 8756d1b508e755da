// Companion copies: a whole copy of the family file put beside it before a merge changes it, so
// that the user can go back to the state before the merge. The copy has the family file's path
// with the extension FBM (a merge) or FBP (a paste of individuals), is itself a valid family
// file, and is deleted when the family file is closed.
//
// Putting a copy back replaces the family file in one rename over it: a failure at any step
// leaves either the old family file or the restored one at its path, never neither, and the
// family file is open again afterwards in both cases.
#pragma once

#include <string>

#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

constexpr int kFamCopyMerge = 0;  // FBM
constexpr int kFamCopyPaste = 1;  // FBP
// The companion copy is missing, or could not replace the family file.
constexpr int kErrFamCopyRestore = 160;
// "Replace the family file with the copy made before ...?"
constexpr unsigned kMsgFamCopyRestore = 16171;

// The companion path of a family file path.
std::string FamCopy_Path(const char* family_path, int kind);
// Copies the open family file to its companion path (through a temporary file, the open file's
// storage closed around the copy and opened again); *file may change, and is null after a
// failure the file could not be opened again from. False when no copy was made.
bool FamCopy_Make(HWND owner, FamilyFile** file, int kind, const char* family_path);
// Replaces the family file of the file block by its companion copy. With ask, message 16171
// asks first (anything but Yes changes nothing). The frame's view and navigation history are
// let go, the file closed, the copy renamed over it and the file opened again into *file; the
// file block then shows the current records the restored file stored, on the Family Page.
// Error 160 when the copy is missing or the rename fails (the old family file is open again).
// True when restored.
bool FamCopy_Restore(FrameDoc* doc, FamilyFile** file, int ask, int kind);
// The file-level step of the restore: the companion renamed over the family file. False, with
// both files as they were, when it fails.
bool FamCopy_ReplaceFile(const char* family_path, int kind);

bool FamCopy_Exists(const char* family_path, int kind);
void FamCopy_Delete(const char* family_path, int kind);
bool FamCopy_FbmExists(FrameDoc* doc);
bool FamCopy_FbpExists(FrameDoc* doc);
void FamCopy_DeleteFbm(FrameDoc* doc);
void FamCopy_DeleteFbp(FrameDoc* doc);

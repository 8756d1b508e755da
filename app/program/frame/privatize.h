// Two frame commands that rebuild the family file through a fresh copy made with the store's
// record copy: Privatize File (331) and Compact (714, Ctrl+Alt+C).
//
// Privatize makes the family file's "TMP" copy beside it, with every individual who may be living
// made private, opens that copy in place of the family file (read-only on disk, marked by the
// privatized-copy flag of its preferences) and holds the real family file with the storage
// layer's share lock, so that other copies of the program see it in use. The same command leads
// back; closing the copy by any road deletes it and lets the real file go. The open family file
// itself is never written by the copy: a copy that could not be made whole, or whose
// privatizing pass stopped half-way, is deleted and nothing is opened in its place.
//
// Compact copies every individual that is not deleted into the family file's "FCT" copy and
// then puts that copy in the family file's place with one rename, so an interruption leaves
// either the old file or the new one, never a part of either. When the rename fails the original
// stays as it was, is opened again, and the user is told where the compacted copy lies.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct FamilyFile;
struct FrameState;

// Message and string ids of the two commands.
constexpr unsigned kMsgCompactFailed = 212;  // with the compacted copy's path
constexpr unsigned kMsgCompactReadOnly = 213;
constexpr unsigned kMsgRealFileUnreachable = 216;  // with the real file's path
constexpr unsigned kMsgPrivatizedShown = 4861;
constexpr unsigned kMsgCompactWhileKithseek = 5185;
constexpr unsigned kAskReturnToRealFile = 6729;
constexpr unsigned kAskMakePrivatizedCopy = 6730;
// Wait-box texts of the two copies.
constexpr int kLabelCompacting = 240;
constexpr int kLabelPrivatizing = 241;

// True (a family file is open afterwards): privatize makes and opens the privatized copy, false
// returns to the real family file.
bool Frame_Privatize(HWND frame, bool privatize);
// True when a family file is open afterwards.
bool Frame_Compact(HWND frame);

// Command 331: asks, then privatizes or returns.
void Frame_PrivatizeCommand(HWND frame, FrameState& state);
// Command 714: the checks of the command, then Frame_Compact.
void Frame_CompactCommand(HWND frame, FrameState& state);

// The two copies on their own: every individual of file that is not deleted copied into a new
// family file at path (an older one there is replaced), everyone in it who may be living made
// private for the first. A failure removes the new file and passes the error on; the open file
// gains only the marks of the selection. The copy numbers its individuals and marriages anew:
// current_ind and current_mrg, when given, are turned from the file's numbers into the copy's
// (0 for one the copy does not hold).
void Frame_BuildPrivatizedCopy(FamilyFile* file, const std::string& path,
                               std::uint32_t* current_ind = nullptr,
                               std::uint32_t* current_mrg = nullptr);
void Frame_BuildCompactedCopy(FamilyFile* file, const std::string& path,
                              std::uint32_t* current_ind = nullptr,
                              std::uint32_t* current_mrg = nullptr);

// The real family file's path for a privatized copy's path (the extension GVX).
std::string Frame_RealFilePathOf(const char* copy_path);

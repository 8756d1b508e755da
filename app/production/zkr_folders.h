// The production folder tree: the folders named in section [Directories] of GVX.INI and by texts
// 9001 to 9005 of the production string pack, each returned as a path with a trailing '/'.
//
// Every path is returned as a value. A path that a production path buffer (kZkrPathSize) could
// not hold is refused with DIR_CREATE (raised, with the path as the reference) rather than cut
// to the name of some other folder.
#pragma once

#include <string>

#include "app/production/zkr_error.h"
#include "platform/win/types.h"

constexpr long kZkrNoGroup = -2;  // a submission number that has no group folder
constexpr long kZkrGroupSize = 500;
// The message naming a missing production folder: its name, then its path.
constexpr unsigned kZkrTextFolderMissing = 9096;

std::string ZkrFolder_Temp();
// [Directories] Root, read once a process.
std::string ZkrFolder_Root();
std::string ZkrFolder_Sub1();
// Root + text 9002 (9003) + the group folder of submission n: text 9054 of n rounded down to a
// multiple of 500.
std::string ZkrFolder_Group2(long n);
std::string ZkrFolder_Group3(long n);
std::string ZkrFolder_Sub4();
std::string ZkrFolder_Sub5();
std::string ZkrFolder_BooksTxtLog();
std::string ZkrFolder_40Books();
std::string ZkrFolder_40Cd();
std::string ZkrFolder_50Files();

// Whether the tree (root, 9002, 9001, 9003, 9004, 9005) exists; at the first missing folder a
// message names it. A folder set as a relative path or through ".." counts as missing.
int ZkrFolder_CheckAll(HWND owner);

// Whether a configured folder is an absolute path without "..".
bool ZkrFolder_IsAcceptable(const std::string& folder);
// Test seam: the root is read again from GVX.INI.
void zkr_folders_reset();

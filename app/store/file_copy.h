// Whole family files: what lies at a path before it is overwritten, a copy of the open family
// file written to another path (plain copy, backup or restore) through a temporary file that
// replaces the target only once it is complete, plain-file copies and deletions with Retry, and
// the size of a family file.
//
// Replacing a target: the temporary file is made in the target's own folder (the target's name
// with its extension replaced by three digits 000-049, the first that is free), written, made
// durable, and renamed over the target in one step. A failure at any point leaves the old target
// whole and removes the temporary file.
//
// All file access goes through the store's file-system seam (DB_SetFileSystem), so that tests
// can fail any step.
#pragma once

#include <cstdint>
#include <string>

#include "platform/storage/file_system.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

struct FamilyFile;

constexpr std::int32_t kErrFileInUse = 202;   // the file is in use or locked (Retry)
constexpr std::int32_t kErrNoTempName = 203;  // no free temporary name, or it vanished
constexpr std::int32_t kErrExactSize = 508;   // the exact size could not be measured
constexpr std::int32_t kErrCopyWrite = 527;   // a copy could not write (530: the disk is full)

// What DB_ProbeFile finds.
constexpr int kProbeFailed = 0;
constexpr int kProbeNothing = 1;     // no compound file at the path
constexpr int kProbeOtherClass = 2;  // a compound file of another class, or none we can read
constexpr int kProbeFamilyFile = 3;

// How DB_WriteFileVia writes the target.
constexpr int kWriteCopy = 0;
constexpr int kWriteBackup = 1;
constexpr int kWriteRestore = 2;

// A backup or restore is written by the file-exchange layer's writer and reader,
// Store_Hooks().Backup_Write and Backup_Read (absent: a backup or restore fails).

// The error code a failed call of the store's file-system seam raises (offered with Retry).
ErrorCode DB_FsErrorCode(gvx::storage::FsStatus status);

int DB_ProbeFile(const char* path);

// Writes target from source by kind. An open family file (*file, may be null) has its storage
// closed around the write and opened again afterwards; after a failure of level 5 or below it is
// open again, after a worse one it is closed and *file is null. A target holding a compound file
// of another class is overwritten only when the user answers Yes to message 4212.
bool DB_WriteFileVia(HWND window, FamilyFile** file, const char* source, const char* target,
                     int ignored, void* backup_state, int kind);
bool DB_CopyFileTo(HWND window, FamilyFile** file, const char* source, const char* target,
                   int ignored);
// 1 on success; 0 after a failure of level 5 or below (the partial target is deleted).
int DB_CopyFile(const char* target, const char* source);
// A missing file is no failure; other failures are offered Retry, and dropped at level 5 or
// below.
void DB_DeleteFile(const char* path);
// The file's size: the sum of its open streams (EXTRA.DB left out, never below the last exact
// measure) unless exact is set and the file is clean; then the size on disk, measured with its
// storage closed. *busy is 1 while the measurement runs.
std::uint64_t DB_GetFileSize(FamilyFile* file, const char* path, int exact, int* busy);
double DB_SizeToReal(std::uint32_t low, std::uint32_t high);

// The temporary name DB_WriteFileVia uses for the target in try n (0-49): its folder and name,
// with the name's extension (from its last dot) replaced by n as three digits, or n appended as
// an extension to a name without one.
std::string FileCopy_TempName(const char* target, int n);

// File services of the production line. Failures come back as production error classes with the
// path as the remembered reference; the routines with a frame of their own never raise.
//
// Every operation that can meet a busy file (another stage or a virus scanner holding it) tries
// once more after a pause. "No such file" is no busy file: an existence test of a missing file
// answers at once, so that a run over thousands of submissions does not wait 0.1 s for each.
// These services make their file calls directly, so that Zkr_DosErrorClass reads the errno of
// the very call that failed.
#pragma once

#include <cstdint>
#include <string>

#include "app/production/zkr_error.h"

constexpr double kZkrRetryPause = 0.1;  // seconds before the one retry
constexpr int kZkrPathSize = 260;       // a path buffer of the production line, its NUL included

// Open modes of Zkr_OpenRetry.
constexpr int kZkrOpenRead = 0;
constexpr int kZkrOpenWrite = 1;       // an existing file
constexpr int kZkrOpenCreate = 2;      // created, or emptied when it exists
constexpr int kZkrOpenExclusive = 16;  // no other opener at the same time (with any of the above)

// The class for the last system error (errno) of a file operation: no such file or folder
// FILE_NOT_FOUND, out of memory or disk space OUT_OF_SPACE, a read-only file system
// DISK_WRITE_PROTECTED, no medium or device DRIVE_EMPTY, a folder that can take no more
// subfolders DIR_CREATE; any other the default.
ZkrError Zkr_DosErrorClass(ZkrError default_class);

// Waits at least 0.1 ms (sleeping on a monotonic clock).
void Zkr_Wait(double seconds);
// A descriptor, or -1 with errno set; a failure other than a missing file is tried once more
// after the pause.
int Zkr_OpenRetry(const char* path, int mode, double pause);
// 0, or -1 when the second close failed too.
int Zkr_CloseRetry(int fd, double pause);
// The bytes written, or the failing write's result, after one retry.
long Zkr_WriteRetry(int fd, const void* bytes, std::uint32_t length, double pause);
// Whether a file (not a folder) of that name opens for reading.
bool Zkr_Exists(const char* path);

// A path's parts as the wrapper's file routines cut them ('/' and '\\' separate the folders, the
// extension is what follows the name's last dot): the name, the extension without its dot, and
// the path with its extension replaced or added.
std::string Zkr_PathName(const std::string& path);
std::string Zkr_PathExtension(const std::string& path);
std::string Zkr_PathWithExtension(const std::string& path, const char* extension);

// A missing file is no failure: 0.
ZkrError Zkr_DeleteFile(const char* path);
// Whether a file matches the path (its last part may hold '*' and '?'); a folder is no match.
// With `out` (kZkrPathSize bytes): the path's folder and the matching file's name.
int Zkr_FindFile(const char* path, char* out);
// The size in bytes; -1 (with the class remembered) when the file is missing or unreadable.
std::int64_t Zkr_FileSize(const char* path);
// The first of folder + prefix + 1, 2, ... + extension that no file has, below 10 x (8 minus
// the prefix's length), in out (kZkrPathSize bytes); null when none is free or the name would
// not fit.
char* Zkr_UniqueName(char* out, const char* folder, const char* prefix, const char* extension);

// The plausibility test of packed dates the production checks use is the store's one,
// Date_IsPlausible (app/store/check_tables.h).

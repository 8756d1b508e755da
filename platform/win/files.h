// Files and folders: the classic handle-based file calls, attributes, folder searches, full and
// temporary names. Paths are passed to the system as they are ('/' between folders).
//
// Sharing: a file opened with OF_SHARE_EXCLUSIVE or OF_SHARE_DENY_WRITE holds an exclusive lock
// (flock), any other open a shared one, so an exclusive open fails with
// ERROR_SHARING_VIOLATION while someone else has the file open, in this or another process.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;

constexpr int OF_READ = 0x0000;
constexpr int OF_WRITE = 0x0001;
constexpr int OF_READWRITE = 0x0002;
constexpr int OF_SHARE_COMPAT = 0x0000;
constexpr int OF_SHARE_EXCLUSIVE = 0x0010;
constexpr int OF_SHARE_DENY_WRITE = 0x0020;
constexpr int OF_SHARE_DENY_READ = 0x0030;
constexpr int OF_SHARE_DENY_NONE = 0x0040;
constexpr int OF_DELETE = 0x0200;
constexpr int OF_CREATE = 0x1000;
constexpr int OF_EXIST = 0x4000;

constexpr int FILE_BEGIN = 0;
constexpr int FILE_CURRENT = 1;
constexpr int FILE_END = 2;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x0004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x0020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr int kMaxPath = 1024;

// Opens an existing file (OF_READ, OF_WRITE or OF_READWRITE, with a share flag); with OF_CREATE
// the file is created, or emptied when it exists, and opened for reading and writing.
// HFILE_ERROR on failure with the last error set. Handles are never 0, 1 or 2.
HFILE _lopen(LPCSTR path, int mode);
// Creates the file, or empties an existing one, for reading and writing (shared).
HFILE _lcreat(LPCSTR path, int attributes);
UINT _lread(HFILE file, void* buffer, UINT count);
UINT _lwrite(HFILE file, const void* buffer, UINT count);
long _hread(HFILE file, void* buffer, long count);
long _hwrite(HFILE file, const void* buffer, long count);
// The new position, or -1.
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);

BOOL DeleteFile(LPCSTR path);
BOOL MoveFile(LPCSTR from, LPCSTR to);
// FILE_ATTRIBUTE_DIRECTORY for folders, READONLY for files we may not write, HIDDEN for names
// starting with '.', else NORMAL; INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD GetFileAttributes(LPCSTR path);
// READONLY takes every write permission away; without it the owner may write again. The other
// attributes have no counterpart here and are ignored. Folders are refused.
BOOL SetFileAttributes(LPCSTR path, DWORD attributes);
BOOL CreateDirectory(LPCSTR path, void* security);
BOOL RemoveDirectory(LPCSTR path);

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  std::uint64_t nFileSize;
  char cFileName[kMaxPath];
};
// Entries of a folder whose names match the pattern's last part ('*' and '?', without regard to
// case); "." and ".." are not listed.
HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

// The absolute form of a path; the length, or the size needed when the buffer is too small.
DWORD GetFullPathName(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part);
// The system's temporary folder ($TMPDIR, else /tmp) with a trailing '/'.
DWORD GetTempPath(DWORD size, LPSTR buffer);
// folder/PPPXXXX.TMP: with unique 0 a new number is chosen and the file created (exclusively);
// otherwise the name is only built. Returns the number, 0 on failure.
UINT GetTempFileName(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out);

// Whether a file name matches a pattern of '*' and '?', without regard to case.
bool match_file_pattern(const char* name, const char* pattern);

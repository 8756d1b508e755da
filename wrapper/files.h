// Paths and files of the program. Paths are 8-bit texts with '/' between folders ('\' is read
// as a separator too, for names the program builds from its own tables); buffers that receive a
// path hold kMaxPath characters (platform/win/files.h), and results are cut to fit, never
// written past it.
//
// The program folder is the data folder (platform/win/folders.h): read-only, its files found
// without regard to case.
#pragma once

#include <cstdint>

#include "platform/win/files.h"
#include "wrapper/error.h"

// Filled by File_Open for its caller (in memory only).
struct FileOpenInfo {
  std::uint16_t size;        // 270
  std::uint16_t fixed_disk;  // 1
  std::uint16_t error;       // the system error of a failed open (low 16 bits)
  std::uint8_t reserved[4];
  char path[260];  // the full path of the file
};

// Open-mode flags of File_Open.
constexpr int kFileWrite = 0x0001;
constexpr int kFileReadWrite = 0x0002;
constexpr int kFileShareExclusive = 0x0010;
constexpr int kFileShareDenyWrite = 0x0020;
constexpr int kFileDelete = 0x0200;
constexpr int kFileCreate = 0x1000;
constexpr int kFileExist = 0x4000;

// folder_out: the folder part, without its trailing '/' unless keep_separator or the folder is
// the root; name_out: the name and extension. Either may be null.
void File_Split(const char* path, char* folder_out, char* name_out, int keep_separator);
// folder, a '/' when the folder is not empty and does not end in one, then the name.
char* File_Build(char* out, const char* folder, const char* name);
// The program folder (the data folder), with a trailing '/' when asked.
char* File_ModulePath(char* out, int with_separator);
// The program's temporary folder, with a trailing '/' when asked (temp_files.h).
char* File_TempDirPath(char* out, int with_separator);
char* File_TempFile(char* out, const char* name);
// Replaces or adds the extension of a path held in a kMaxPath buffer ("DOC" and ".DOC" alike).
void File_SetExt(char* path, const char* extension);
// The path's extension equals this one (leading dot optional), without regard to case.
int File_CheckExt(const char* path, const char* extension);
// Appends "." and the extension; when that would reach max_length, first cuts as many characters
// from the end as the extension and its dot need, unless that is not shorter than the name
// (then nothing changes and 0 is returned).
int File_AddExtToLongFilename(char* path, int max_length, const char* extension);
int File_HasExt(const char* path);
// The extension with its dot, empty when none.
char* File_GetExt(const char* path, char* out);
// Removes the name's last dot and what follows; non-zero when something was removed.
int File_RemoveExt(char* path);
char* MakeHelpPathName(char* out);
// The name the file is shown by (its name); empty and 0 when the path does not exist.
int File_GetLongFileName(char* out, const char* path);
// Names have no short form on this system: the path stays; true when it exists.
int File_ConvertToShortName(char* path);

// Opens as the flags say (see the constants): the handle, 0 for a delete or existence test that
// succeeded, −1 on failure with the system error in info. Never raises.
int File_Open(const char* name, FileOpenInfo* info, int flags);
// File_Open; a create that fails deletes the file and tries once more.
int GVX_OpenFile(const char* name, FileOpenInfo* info, int flags);
int File_Exists(const char* name);
// The size; 0xFFFFFFFF when the file cannot be opened or measured.
std::uint64_t File_Size(const char* name);
// −1 when File_Size failed, −2 for 0xEFFFFFFF bytes or more, else the size.
std::int32_t File_SizeInt(const char* name);
// A new temporary file name in the program's temporary folder (prefix, unique number as the
// platform's GetTempFileName: 0 creates the file). Returns the number.
UINT File_GetTempFileName(int unused, const char* prefix, UINT unique, char* out);
// Creates the folder when missing; a path that exists with none of the attribute bits asked (a
// file where a folder is asked), or a folder that cannot be made, raises 431 with Retry.
int File_CreateDirectory(const char* path, DWORD attributes);
// The folder exists; for n > 0 also at least n of its entries match the pattern.
int File_DirectoryExists(const char* folder, int n, const char* pattern);
// Deletes every file of the folder whose name matches the pattern.
void File_RemoveFiles(const char* folder, const char* pattern);
// Deletes the file when [Options] RemoveTempFiles is on (the default).
void File_RemoveTempFile(const char* path);
int File_IsInRemovableMedia(const char* path);

constexpr ErrorCode kErrCreateDirectory = 431;

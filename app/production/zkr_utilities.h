// File, folder and disk operations the production stages share: the output-folder checks, the
// write test of a submitted disk, volume labels (through the drives layer), a listing of a folder
// tree, and careful create, rename, copy, move and compare operations. Each returns 0 or a class
// and leaves the path concerned as the remembered reference.
#pragma once

#include <cstdint>

#include "app/production/zkr_error.h"
#include "platform/win/types.h"

constexpr int kZkrFileTableSize = 250;
constexpr int kZkrFileTablePath = 256;
constexpr std::uint32_t kZkrCompareBlock = 61440;

// A folder listing: the first 250 paths, with two columns for the caller's bookkeeping.
struct ZkrFileTable {
  char paths[kZkrFileTableSize][kZkrFileTablePath];
  std::int32_t values[kZkrFileTableSize];  // -1 for each stored path
  std::uint8_t marks[kZkrFileTableSize];   // 0 for each stored path
  std::uint32_t count;
};

// The four output folders of [Directories] into the buffers (kZkrPathSize bytes each); 1 when
// all exist. The dated subfolder of 40Books (month, day, years since 1900) is made in any case
// and left in its buffer.
int Zkr_CheckOutputFolders(HWND owner, char* books_txt_log, char* books40, char* cd40,
                           char* files50);
// 1 when the folder (with its trailing '/') exists, else 0 after a message.
int Zkr_CheckFolder(HWND owner, const char* folder, const char* key_name);

// Reads the label of the drive ('D'), and with the write test writes, closes and deletes a test
// file on its root; 0 or a class.
ZkrError Zkr_TestDisk(char drive, bool write_test);
// The label into buffer (512 bytes): 0 or DISK_BAD.
ZkrError Zkr_GetVolumeLabel(char drive, char* buffer);
// 0 or DISK_CANT_VOLUME.
ZkrError Zkr_SetVolumeLabel(char drive, const char* label);

// Empties the table and lists the tree's files; the count of all of them.
std::uint32_t Zkr_ListFiles(const char* folder, ZkrFileTable* table);
// Makes the last level of the path; 0 or DIR_CREATE.
ZkrError Zkr_MakeFolder(const char* path);
// The path with the first three characters of the file name replaced by "TMP" (a name of three
// characters or fewer before its extension becomes "TMP"); folder and extension stay.
ZkrError Zkr_TempName(const char* path, char* out);
ZkrError Zkr_RenameFolder(const char* new_path, const char* old_path);
// Copies with the source's access and modification times; 0 or FILE_READ.
ZkrError Zkr_CopyFile(const char* target, const char* source);
// FILE_DUPLICATE for equal contents; 0 when they differ or the paths are one text.
ZkrError Zkr_CompareFiles(const char* first, const char* second);
// A rename: the source must exist and the target not. Across file systems it fails with
// FILE_RENAME and the source stays; it is never a copy and a delete.
ZkrError Zkr_MoveFile(const char* target, const char* source);

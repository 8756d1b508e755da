// The book list of a volume: one line for every tree whose submitted file held more books than
// the first, which the content build left out. The line is the tree's contents text line with
// the volume number in front and the number of further books behind (20 columns). It lives in
// the BooksTxtLog folder, apart from the volume's other files.
#pragma once

#include "app/production/zkr_contents.h"
#include "app/production/zkr_error.h"
#include "app/production/zkr_volume_file.h"
#include "platform/win/types.h"

constexpr unsigned kZkrTextBookList = 9065;  // with the volume number
constexpr unsigned kZkrTextBookListReplace = 9802;

// folder + text 9065 with the volume (kZkrVolumePathSize bytes; empty when it does not fit).
void BookList_Path(char* path, const char* folder, unsigned long volume);
// Opens the list for writing and keeps it open; with an owner, an existing list is offered for
// deletion first (OK deletes it, Cancel is BOOKS_INFO_WRITE).
ZkrError BookList_Create(ZkrVolumeFile* file, const char* path, HWND owner);
// Appends the tree's line; a failed write cuts the file back (BOOKS_INFO_CORRUPT when that fails).
ZkrError BookList_Write(ZkrVolumeFile* file, ContentsRecord* record);
ZkrError BookList_Close(ZkrVolumeFile* file);
// The 20 columns with CR LF, at most 1023 characters.
void BookList_FormatLine(ContentsRecord* record, char* line);

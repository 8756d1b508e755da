// Choosing a folder: the dialog shows the folder being browsed (stc3 of the template), its
// subfolders (lst1, "[..]" for the parent, within the root asked for), the caller's title (stc1)
// and, with BIF_STATUSTEXT, a status line (stc2) and, with BIF_EDITBOX, a field for a path
// (edt1). The caller's callback hears BFFM_INITIALIZED and BFFM_SELCHANGED (with the folder) and
// may send BFFM_SETSELECTION, BFFM_SETSTATUSTEXT and BFFM_ENABLEOK to the dialog.
//
// A folder travels as an item list of this system's own form: a block holding the folder's path,
// read with SHGetPathFromIDList and freed with CoTaskMemFree.
#pragma once

#include <cstddef>

#include "platform/win/messages.h"
#include "platform/win/types.h"

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND dialog, UINT message, LPARAM lparam, LPARAM data);

struct BROWSEINFO {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;  // the top the user may reach (null: the file system's root)
  LPSTR pszDisplayName;    // out: the chosen folder's name (room for 260 characters)
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
using LPBROWSEINFO = BROWSEINFO*;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr UINT BIF_STATUSTEXT = 0x0004;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_VALIDATE = 0x0020;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

// Callback messages.
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;      // lParam: the folder (an item list)
constexpr UINT BFFM_VALIDATEFAILED = 3;  // lParam: the text typed; answer 0 to close
// Messages to the dialog.
constexpr UINT BFFM_SETSTATUSTEXT = WM_USER + 100;  // lParam: text
constexpr UINT BFFM_ENABLEOK = WM_USER + 101;       // lParam: enable
constexpr UINT BFFM_SETSELECTION = WM_USER + 102;   // wParam TRUE: lParam a path, else a list

// The chosen folder (to free with CoTaskMemFree), or null when cancelled (or when a typed path
// that is no folder closed the dialog through the callback's BFFM_VALIDATEFAILED answer).
LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFO info);
// Copies the folder's path (at most 260 characters with the terminator); FALSE for a list that
// is null or too long.
BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path);
// An item list for a path (to free with CoTaskMemFree); null for an empty path.
LPITEMIDLIST ILCreateFromPath(LPCSTR path);
// The task memory of the storage layer (platform/storage), which item lists are made of.
void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* block);

// The open and save dialogs.
//
// The dialog shows the folder being browsed (its ancestors in the "Look in" list, cmb2), its
// subfolders (as "[name]", with "[..]" for the parent) and the files that match the selected
// filter (lst1), the file name field (edt1) and the filter list (cmb1). OK with a name confirms
// it: a folder name or a path to a folder browses there, a name with '*' or '?' becomes the
// filter, and any other name is checked by the flags, given the default extension when it has
// none, and offered to the hook; when all agree the name is written back and the dialog ends.
//
// Two kinds of hook: with OFN_EXPLORER the hook is the dialog procedure of a child dialog inside
// the main one (the caller's template with OFN_ENABLETEMPLATE, else an empty one), told of events
// by WM_NOTIFY (OFNOTIFY: CDN_INITDONE, CDN_SELCHANGE, CDN_FOLDERCHANGE, CDN_TYPECHANGE,
// CDN_HELP, CDN_FILEOK) and able to ask the main dialog with CDM_ messages; without it the hook
// sees the main dialog's own messages first and the caller's template (OFN_ENABLETEMPLATE)
// replaces the whole dialog. Either kind also gets the registered message FILEOKSTRING (lParam:
// the OPENFILENAME) when a name is confirmed; an answer of nonzero (CDN_FILEOK and FILEOKSTRING
// alike: the procedure's DWLP_MSGRESULT when it answers TRUE) refuses the name and keeps the
// dialog open.
#pragma once

#include "platform/win/common_dialog.h"
#include "platform/win/messages.h"
#include "platform/win/nmhdr.h"
#include "platform/win/types.h"

using LPOFNHOOKPROC = LPCCHOOKPROC;

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;  // the template's module (OFN_ENABLETEMPLATE)
  LPCSTR lpstrFilter;   // pairs of texts: a name and its patterns ("*.txt;*.log"), then "\0"
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; written back
  LPSTR lpstrFile;     // in: the first name; out: the chosen path
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;  // out: the chosen name without its folder
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;     // out: where the name starts in lpstrFile
  WORD nFileExtension;  // out: where its extension starts (0: none)
  LPCSTR lpstrDefExt;   // without the dot
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAME = OPENFILENAME*;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_NOLONGNAMES = 0x00040000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD OFN_ENABLEINCLUDENOTIFY = 0x00400000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;
constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;

// Notifications of an explorer-style hook (WM_NOTIFY, an OFNOTIFY with hdr.hwndFrom the main
// dialog).
constexpr UINT CDN_FIRST = static_cast<UINT>(-601);
constexpr UINT CDN_INITDONE = CDN_FIRST - 0;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
constexpr UINT CDN_SHAREVIOLATION = CDN_FIRST - 3;
constexpr UINT CDN_HELP = CDN_FIRST - 4;
constexpr UINT CDN_FILEOK = CDN_FIRST - 5;
constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 6;

struct OFNOTIFY {
  NMHDR hdr;
  LPOPENFILENAME lpOFN;
  LPSTR pszFile;
};
using LPOFNOTIFY = OFNOTIFY*;

// Questions and orders an explorer-style hook sends to the main dialog (its parent). The GET
// messages copy into the buffer (lParam, wParam its size) and answer the length with the
// terminator, or that length alone when the buffer is too small.
constexpr UINT CDM_FIRST = WM_USER + 100;
constexpr UINT CDM_GETSPEC = CDM_FIRST + 0x0000;        // the name field
constexpr UINT CDM_GETFILEPATH = CDM_FIRST + 0x0001;    // the folder and the name field
constexpr UINT CDM_GETFOLDERPATH = CDM_FIRST + 0x0002;  // the folder
constexpr UINT CDM_GETFOLDERIDLIST = CDM_FIRST + 0x0003;
constexpr UINT CDM_SETCONTROLTEXT = CDM_FIRST + 0x0004;  // wParam: control id, lParam: text
constexpr UINT CDM_HIDECONTROL = CDM_FIRST + 0x0005;     // wParam: control id
constexpr UINT CDM_SETDEFEXT = CDM_FIRST + 0x0006;       // lParam: extension without the dot

// TRUE when a name was chosen; FALSE when cancelled (CommDlgExtendedError 0) or on an error
// (CommDlgExtendedError says which; with FNERR_BUFFERTOOSMALL the first two bytes of lpstrFile
// hold the size the path needs).
BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);
// The name part of a path (after the last '/'); answers 0, or the size needed when the buffer
// is too small, or −1 for an empty path.
short GetFileTitle(LPCSTR path, LPSTR buffer, WORD size);

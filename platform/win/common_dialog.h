// What the common dialogs (open and save, print and page set-up, colour, font, folder) share:
// their errors, the ids of their standard controls and templates, and the form of their hooks.
//
// Each common dialog is a modal dialog made from a template of the platform's own (embedded in
// libgvxplatform, module "gvxplatform") or from the caller's template, which must then hold the
// standard controls by their ids. A hook procedure has the form of a dialog procedure: it sees
// the dialog's messages first (WM_INITDIALOG with the caller's record in lParam) and answers TRUE
// for a message it dealt with, which the dialog then leaves alone.
#pragma once

#include "platform/win/dialog.h"
#include "platform/win/types.h"

// Hook procedures of every common dialog.
using LPCCHOOKPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// CommDlgExtendedError: 0 after a dialog that was simply cancelled or confirmed.
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_GENERALCODES = 0x0000;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_NOHINSTANCE = 0x0004;
constexpr DWORD CDERR_LOADSTRFAILURE = 0x0005;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD CDERR_LOADRESFAILURE = 0x0007;
constexpr DWORD CDERR_LOCKRESFAILURE = 0x0008;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD CDERR_MEMLOCKFAILURE = 0x000A;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD CDERR_REGISTERMSGFAIL = 0x000C;
constexpr DWORD PDERR_PRINTERCODES = 0x1000;
constexpr DWORD PDERR_SETUPFAILURE = 0x1001;
constexpr DWORD PDERR_PARSEFAILURE = 0x1002;
constexpr DWORD PDERR_RETDEFFAILURE = 0x1003;
constexpr DWORD PDERR_LOADDRVFAILURE = 0x1004;
constexpr DWORD PDERR_GETDEVMODEFAIL = 0x1005;
constexpr DWORD PDERR_INITFAILURE = 0x1006;
constexpr DWORD PDERR_NODEVICES = 0x1007;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_DNDMMISMATCH = 0x1009;
constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;
constexpr DWORD PDERR_DEFAULTDIFFERENT = 0x100C;
constexpr DWORD CFERR_CHOOSEFONTCODES = 0x2000;
constexpr DWORD CFERR_NOFONTS = 0x2001;
constexpr DWORD CFERR_MAXLESSTHANMIN = 0x2002;
constexpr DWORD FNERR_FILENAMECODES = 0x3000;
constexpr DWORD FNERR_SUBCLASSFAILURE = 0x3001;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
DWORD CommDlgExtendedError();

// Standard control ids (the names the templates give them).
constexpr int chx1 = 0x0410;
constexpr int chx2 = 0x0411;
constexpr int psh1 = 0x0400;
constexpr int psh2 = 0x0401;
constexpr int psh3 = 0x0402;
constexpr int psh15 = 0x040E;
constexpr int pshHelp = psh15;
constexpr int rad1 = 0x0420;
constexpr int rad2 = 0x0421;
constexpr int rad3 = 0x0422;
constexpr int rad4 = 0x0423;
constexpr int grp1 = 0x0430;
constexpr int grp2 = 0x0431;
constexpr int grp3 = 0x0432;
constexpr int grp4 = 0x0433;
constexpr int stc1 = 0x0440;
constexpr int stc2 = 0x0441;
constexpr int stc3 = 0x0442;
constexpr int stc4 = 0x0443;
constexpr int stc5 = 0x0444;
constexpr int stc6 = 0x0445;
constexpr int stc7 = 0x0446;
constexpr int stc8 = 0x0447;
constexpr int stc32 = 0x045F;
constexpr int lst1 = 0x0460;
constexpr int lst2 = 0x0461;
constexpr int cmb1 = 0x0470;
constexpr int cmb2 = 0x0471;
constexpr int cmb3 = 0x0472;
constexpr int cmb4 = 0x0473;
constexpr int edt1 = 0x0480;
constexpr int edt2 = 0x0481;
constexpr int edt3 = 0x0482;
constexpr int edt4 = 0x0483;
constexpr int edt5 = 0x0484;
constexpr int edt6 = 0x0485;
constexpr int edt7 = 0x0486;

// The platform's templates, by number in module "gvxplatform".
constexpr WORD FILEOPENORD = 1536;
constexpr WORD PRINTDLGORD = 1538;
constexpr WORD PRNSETUPDLGORD = 1539;
constexpr WORD FONTDLGORD = 1543;
constexpr WORD PAGESETUPDLGORD = 1546;
constexpr WORD COLORDLG = 10;
constexpr WORD FOLDERDLGORD = 1550;

// Registered messages a hook may receive or send.
inline LPCSTR const FILEOKSTRING = "commdlg_FileNameOK";
inline LPCSTR const LBSELCHSTRING = "commdlg_LBSelChangedNotify";
inline LPCSTR const HELPMSGSTRING = "commdlg_help";
inline LPCSTR const SETRGBSTRING = "commdlg_SetRGBColor";
inline LPCSTR const COLOROKSTRING = "commdlg_ColorOK";
constexpr WORD CD_LBSELCHANGE = 0;

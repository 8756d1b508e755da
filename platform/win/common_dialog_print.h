// The print, print set-up and page set-up dialogs.
//
// The printers are the CUPS queues (`lpstat`, when installed) and the "PDF file" printer. The
// chosen printer and its settings travel in two memory blocks (global_memory.h) that the dialogs
// read when given and replace on OK: a DEVMODE (gdi_types.h; dmDeviceName names the printer) and
// a DEVNAMES followed by its three texts: the driver ("PDF" for the PDF printer, "CUPS" for a
// queue), the device (the printer's name) and the output ("FILE:" for the PDF printer, the queue's
// name otherwise).
//
// Templates: the print dialog (PRINTDLGORD): stc1 the printer, rad1 all pages, rad2 the
// selection, rad3 the pages from edt1 to edt2, edt3 the copies, chx1 print to a file, chx2
// collate, psh1 the set-up dialog. The set-up dialog (PRNSETUPDLGORD): rad3 the default printer
// (named in stc1), rad4 a chosen printer from cmb1, rad1 portrait, rad2 landscape, cmb2 the paper.
// The page set-up dialog (PAGESETUPDLGORD): cmb2 the paper, rad1 and rad2 the orientation, the
// margins left, top, right and bottom in edt4 to edt7 inside grp4 (whose title names the unit),
// psh3 the printer, and a picture of the paper (0x0438) inside grp2. A caller's template that
// replaces one of them holds these controls by these ids; its hook sees the dialog's messages
// first (WM_INITDIALOG with the PRINTDLG or PAGESETUPDLG in lParam).
#pragma once

#include "platform/win/common_dialog.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

using LPPRINTHOOKPROC = LPCCHOOKPROC;
using LPSETUPHOOKPROC = LPCCHOOKPROC;
using LPPAGESETUPHOOK = LPCCHOOKPROC;
using LPPAGEPAINTHOOK = LPCCHOOKPROC;

struct DEVNAMES {
  WORD wDriverOffset;  // offsets of the texts from the start of the record
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;  // DN_DEFAULTPRN when the printer is the default one
};
constexpr WORD DN_DEFAULTPRN = 0x0001;

struct PRINTDLG {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
using LPPRINTDLG = PRINTDLG*;

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000;
constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000;
constexpr DWORD PD_ENABLEPRINTTEMPLATE = 0x00004000;
constexpr DWORD PD_ENABLESETUPTEMPLATE = 0x00008000;
constexpr DWORD PD_ENABLEPRINTTEMPLATEHANDLE = 0x00010000;
constexpr DWORD PD_ENABLESETUPTEMPLATEHANDLE = 0x00020000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
constexpr DWORD PD_NONETWORKBUTTON = 0x00200000;

// TRUE on OK (or with PD_RETURNDEFAULT, at once): the DEVMODE and DEVNAMES blocks hold the
// choice (blocks the caller gave are freed and replaced), the page range, copies and flags are
// written back, and with PD_RETURNDC or PD_RETURNIC a printer context (or information context) of
// the printer is in hDC. FALSE when cancelled (CommDlgExtendedError 0) or on an error: a
// printer named in the blocks that does not exist (PDERR_PRINTERNOTFOUND), blocks that name two
// printers (PDERR_DNDMMISMATCH), blocks given with PD_RETURNDEFAULT (PDERR_RETDEFFAILURE), a
// context that could not be made (PDERR_CREATEICFAILURE).
BOOL PrintDlg(LPPRINTDLG pd);

struct PAGESETUPDLG {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  DWORD Flags;
  POINT ptPaperSize;  // out: the paper as oriented, in the dialog's units
  RECT rtMinMargin;   // in, with PSD_MINMARGINS
  RECT rtMargin;      // in with PSD_MARGINS; out
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPAGESETUPHOOK lpfnPageSetupHook;
  LPPAGEPAINTHOOK lpfnPagePaintHook;
  LPCSTR lpPageSetupTemplateName;
  HGLOBAL hPageSetupTemplate;
};
using LPPAGESETUPDLG = PAGESETUPDLG*;

constexpr DWORD PSD_DEFAULTMINMARGINS = 0x00000000;
constexpr DWORD PSD_MINMARGINS = 0x00000001;
constexpr DWORD PSD_MARGINS = 0x00000002;
constexpr DWORD PSD_INTHOUSANDTHSOFINCHES = 0x00000004;
constexpr DWORD PSD_INHUNDREDTHSOFMILLIMETERS = 0x00000008;
constexpr DWORD PSD_DISABLEMARGINS = 0x00000010;
constexpr DWORD PSD_DISABLEPRINTER = 0x00000020;
constexpr DWORD PSD_NOWARNING = 0x00000080;
constexpr DWORD PSD_DISABLEORIENTATION = 0x00000100;
constexpr DWORD PSD_DISABLEPAPER = 0x00000200;
constexpr DWORD PSD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PSD_SHOWHELP = 0x00000800;
constexpr DWORD PSD_ENABLEPAGESETUPHOOK = 0x00002000;
constexpr DWORD PSD_ENABLEPAGESETUPTEMPLATE = 0x00008000;
constexpr DWORD PSD_ENABLEPAGESETUPTEMPLATEHANDLE = 0x00020000;
constexpr DWORD PSD_ENABLEPAGEPAINTHOOK = 0x00040000;
constexpr DWORD PSD_DISABLEPAGEPAINTING = 0x00080000;

// TRUE on OK (or with PSD_RETURNDEFAULT, at once): paper, orientation and printer in the blocks,
// the paper size and the margins in the units the flags name (thousandths of an inch without
// either flag). Margins are kept at least at the minimum (PSD_MINMARGINS) and must leave some
// paper; a margin that cannot be read is refused with a message and the dialog stays.
BOOL PageSetupDlg(LPPAGESETUPDLG psd);

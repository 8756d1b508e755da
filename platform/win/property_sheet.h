// Property sheets and wizards: pages made from dialog templates, shown one at a time in a sheet
// with a tab for each page (OK, Cancel and Help below), or, as a wizard, one after another with
// Back, Next, Finish, Cancel and Help.
//
// A page is a child dialog of the sheet made from its template (DS_CONTROL, so that Tab runs
// through the sheet and the page as one dialog) when it is first shown, or at once with
// PSP_PREMATURE; its dialog procedure gets WM_INITDIALOG with a pointer to the sheet's copy of its
// PROPSHEETPAGE (the caller's bytes after the structure, up to dwSize, are copied too). A page
// taken out of the sheet has its window destroyed (and its PSPCB_RELEASE callback called).
//
// The sheet talks to its pages with WM_NOTIFY (a PSHNOTIFY from the sheet, id 0); a page answers
// through DWLP_MSGRESULT:
//   PSN_SETACTIVE   the page is about to show: 0, or (wizards) -1 to skip it in the direction of
//                   travel, or the template id of the page to show instead
//   PSN_KILLACTIVE  the page is about to be left (another tab, OK, Ctrl+Tab): TRUE keeps it
//   PSN_APPLY       OK was pressed (sent to every page that was made): PSNRET_INVALID keeps the
//                   sheet open, PSNRET_INVALID_NOCHANGEPAGE also brings that page forward
//   PSN_RESET       Cancel closed the sheet (every page that was made)
//   PSN_QUERYCANCEL Cancel, Escape or the close box: TRUE keeps the sheet open
//   PSN_WIZBACK, PSN_WIZNEXT  Back or Next: 0 moves on, -1 stays, a template id jumps there
//   PSN_WIZFINISH   Finish: TRUE keeps the wizard open
//   PSN_HELP        the Help button
// The sheet's buttons reach the sheet as WM_COMMAND through its own window procedure (IDOK,
// IDCANCEL, IDHELP, ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH), so a procedure that subclasses the
// sheet sees which one ended it. In a wizard the hidden OK button stands for the default: IDOK
// presses Finish when it shows, else Next. A command the sheet does not own (Enter on a default
// id a page set with DM_SETDEFID) goes on to the current page.
//
// PropertySheet runs a modal sheet to its end and answers 1 when OK or Finish ended it, 0 for
// Cancel, ID_PSRESTARTWINDOWS or ID_PSREBOOTSYSTEM when a page asked for that, -1 when the sheet
// could not be made. With PSH_MODELESS it answers the sheet's window at once; the owner's loop
// passes each message to PSM_ISDIALOGMESSAGE, and the sheet has ended when
// PSM_GETCURRENTPAGEHWND answers null (the owner then destroys it). A callback (PSH_USECALLBACK)
// may change the sheet's template before it is made (PSCB_PRECREATE with the DLGTEMPLATE: a child
// sheet inside a dialog sets WS_CHILD there) and hears PSCB_INITIALIZED once the pages are in.
//
// Keys: Ctrl+Tab and Ctrl+Page Down show the next page, Ctrl+Shift+Tab and Ctrl+Page Up the one
// before (not in wizards), each asking the current page to let go first.
#pragma once

#include <cstdint>

#include "platform/win/dialog.h"
#include "platform/win/messages.h"
#include "platform/win/nmhdr.h"
#include "platform/win/types.h"

struct PropSheetPageData;
using HPROPSHEETPAGE = PropSheetPageData*;
struct PROPSHEETPAGE;
using LPFNPSPCALLBACK = UINT (*)(HWND reserved, UINT message, PROPSHEETPAGE* page);
using PFNPROPSHEETCALLBACK = int (*)(HWND sheet, UINT message, LPARAM lparam);

// PROPSHEETPAGE flags.
constexpr DWORD PSP_DEFAULT = 0x0000;
constexpr DWORD PSP_DLGINDIRECT = 0x0001;  // pResource holds the template
constexpr DWORD PSP_USEHICON = 0x0002;
constexpr DWORD PSP_USEICONID = 0x0004;
constexpr DWORD PSP_USETITLE = 0x0008;  // the tab shows pszTitle, not the template's caption
constexpr DWORD PSP_RTLREADING = 0x0010;
constexpr DWORD PSP_HASHELP = 0x0020;  // the Help button is enabled while this page shows
constexpr DWORD PSP_USEREFPARENT = 0x0040;
constexpr DWORD PSP_USECALLBACK = 0x0080;
constexpr DWORD PSP_PREMATURE = 0x0400;  // made with the sheet, not when first shown

// Page callback messages.
constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;  // 0 keeps the page from being made

struct PROPSHEETPAGE {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCSTR pszTemplate;
    LPCDLGTEMPLATE pResource;
  };
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszTitle;  // a text, or MAKEINTRESOURCE of a string of hInstance
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACK pfnCallback;
  UINT* pcRefParent;
};
using LPPROPSHEETPAGE = PROPSHEETPAGE*;
using LPCPROPSHEETPAGE = const PROPSHEETPAGE*;

// PROPSHEETHEADER flags.
constexpr DWORD PSH_DEFAULT = 0x0000;
constexpr DWORD PSH_PROPTITLE = 0x0001;  // "Properties for " goes before the caption
constexpr DWORD PSH_USEHICON = 0x0002;
constexpr DWORD PSH_USEICONID = 0x0004;
constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;  // ppsp points at PROPSHEETPAGE structures
constexpr DWORD PSH_WIZARDHASFINISH = 0x0010;
constexpr DWORD PSH_WIZARD = 0x0020;
constexpr DWORD PSH_USEPSTARTPAGE = 0x0040;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_USECALLBACK = 0x0100;
constexpr DWORD PSH_HASHELP = 0x0200;
constexpr DWORD PSH_MODELESS = 0x0400;
constexpr DWORD PSH_RTLREADING = 0x0800;
constexpr DWORD PSH_WIZARDCONTEXTHELP = 0x1000;

// Sheet callback messages.
constexpr UINT PSCB_INITIALIZED = 1;
constexpr UINT PSCB_PRECREATE = 2;  // lParam: the sheet's DLGTEMPLATE, which may be changed

struct PROPSHEETHEADER {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszCaption;  // a text, or MAKEINTRESOURCE of a string of hInstance
  UINT nPages;
  union {
    UINT nStartPage;
    LPCSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGE ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
};
using LPCPROPSHEETHEADER = const PROPSHEETHEADER*;

// The ids of the sheet's own windows.
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;
constexpr int ID_PSTABCONTROL = 0x3020;

constexpr int ID_PSRESTARTWINDOWS = 2;
constexpr int ID_PSREBOOTSYSTEM = 3;

// Notifications to the pages.
constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr UINT PSN_HELP = PSN_FIRST - 5;
constexpr UINT PSN_WIZBACK = PSN_FIRST - 6;
constexpr UINT PSN_WIZNEXT = PSN_FIRST - 7;
constexpr UINT PSN_WIZFINISH = PSN_FIRST - 8;
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;

constexpr LRESULT PSNRET_NOERROR = 0;
constexpr LRESULT PSNRET_INVALID = 1;
constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

// lParam: for PSN_APPLY, TRUE when OK (not Apply) was pressed; for PSN_RESET, TRUE when the close
// box was used.
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;

// Messages to the sheet.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;   // wParam index, or lParam the page's handle
constexpr UINT PSM_REMOVEPAGE = WM_USER + 102;  // wParam index, or lParam the page's handle
constexpr UINT PSM_ADDPAGE = WM_USER + 103;     // lParam HPROPSHEETPAGE
constexpr UINT PSM_CHANGED = WM_USER + 104;     // wParam the page's window
constexpr UINT PSM_RESTARTWINDOWS = WM_USER + 105;
constexpr UINT PSM_REBOOTSYSTEM = WM_USER + 106;
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
constexpr UINT PSM_QUERYSIBLINGS = WM_USER + 108;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_APPLY = WM_USER + 110;
constexpr UINT PSM_SETTITLE = WM_USER + 111;       // wParam PSH_PROPTITLE or 0, lParam the text
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;  // lParam PSWIZB_*
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;    // wParam PSBTN_*
constexpr UINT PSM_SETCURSELID = WM_USER + 114;    // lParam the page's template id
constexpr UINT PSM_SETFINISHTEXT = WM_USER + 115;  // lParam the text
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
constexpr UINT PSM_ISDIALOGMESSAGE = WM_USER + 117;  // lParam MSG*
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_INSERTPAGE = WM_USER + 119;  // wParam index (or page handle), lParam page
constexpr UINT PSM_HWNDTOINDEX = WM_USER + 129;
constexpr UINT PSM_INDEXTOHWND = WM_USER + 130;
constexpr UINT PSM_PAGETOINDEX = WM_USER + 131;
constexpr UINT PSM_INDEXTOPAGE = WM_USER + 132;
constexpr UINT PSM_IDTOINDEX = WM_USER + 133;
constexpr UINT PSM_INDEXTOID = WM_USER + 134;
constexpr UINT PSM_GETRESULT = WM_USER + 135;

// PSM_SETWIZBUTTONS: Back and Next enabled; Finish shown in Next's place (enabled, or disabled).
constexpr DWORD PSWIZB_BACK = 0x0001;
constexpr DWORD PSWIZB_NEXT = 0x0002;
constexpr DWORD PSWIZB_FINISH = 0x0004;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x0008;

// PSM_PRESSBUTTON.
constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
constexpr int PSBTN_HELP = 6;

// A page of the caller's structure (copied); null when its template is missing or malformed.
HPROPSHEETPAGE CreatePropertySheetPage(LPCPROPSHEETPAGE page);
// Releases a page that was never handed to a sheet (a sheet releases its own pages).
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// See the top of this file for what it answers.
std::intptr_t PropertySheet(LPCPROPSHEETHEADER header);

// Dialog boxes from templates: creating them modeless or running them modally, the dialog
// class and its default procedure, the keyboard interface (IsDialogMessage), dialog units, and
// the calls that reach controls by id.
//
// A dialog is a window of the dialog class "#32770" (or of a class whose procedure passes what
// it leaves to DefDlgProc, with at least DLGWINDOWEXTRA extra bytes) made from a template (see
// dialog_template.h for the layout): the dialog, then its controls in template order, which is
// also the tab order. The template's font (DS_SETFONT) sets the dialog units: one horizontal unit
// is a quarter of the font's average character width, one vertical unit an eighth of its height.
//
// The dialog procedure sees the messages first; it answers TRUE when it dealt with one (and puts
// the message's result in DWLP_MSGRESULT) or FALSE to leave it to the default processing. A few
// messages take the procedure's answer as their result: WM_INITDIALOG, WM_CTLCOLOR*,
// WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM and WM_QUERYDRAGICON.
#pragma once

#include <cstdint>

#include "platform/win/messages.h"
#include "platform/win/types.h"

using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The in-memory layout of the fixed heads of the plain template form (2-byte packing, as the
// templates are laid out); the variable-length fields follow them.
#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
using LPCDLGTEMPLATE = const DLGTEMPLATE*;

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// The dialog class and its window extra bytes. The three pointer-sized slots lie at the start
// of the 30 bytes, in this order; a class built on the dialog class adds its own bytes after.
inline LPCSTR const WC_DIALOG = "#32770";
constexpr int DLGWINDOWEXTRA = 30;
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
constexpr int DWL_MSGRESULT = DWLP_MSGRESULT;
constexpr int DWL_DLGPROC = DWLP_DLGPROC;
constexpr int DWL_USER = DWLP_USER;

// The answers of dialogs and message boxes: the ids of their standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Dialog messages.
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DM_REPOSITION = WM_USER + 2;
// The high word of DM_GETDEFID's answer when there is a default push button.
constexpr WORD DC_HASDEFID = 0x534B;

// ---- Creating and running dialogs ----

// A modeless dialog from the template `name` of `instance`: the dialog and its controls are
// created, the dialog procedure gets WM_SETFONT (with DS_SETFONT) and WM_INITDIALOG (init_param
// in lParam), and the dialog is shown when the template says WS_VISIBLE. `parent` is the owner
// (a pop-up dialog) or the parent (a WS_CHILD dialog). Null when the template is missing or
// malformed, or a control could not be created (unless DS_NOFAILCREATE).
HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc,
                       LPARAM init_param);
HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialog_template, HWND parent,
                               DLGPROC proc, LPARAM init_param);
inline HWND CreateDialog(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc) {
  return CreateDialogParam(instance, name, parent, proc, 0);
}
inline HWND CreateDialogIndirect(HINSTANCE instance, LPCDLGTEMPLATE dialog_template, HWND parent,
                                 DLGPROC proc) {
  return CreateDialogIndirectParam(instance, dialog_template, parent, proc, 0);
}

// Runs a modal dialog: creates it, disables its owner (the top-level window of `parent`), shows
// it, and runs a nested message loop (message-filter code MSGF_DIALOGBOX, every message offered
// to IsDialogMessage) until EndDialog; then enables the owner again, destroys the dialog and
// answers EndDialog's result. −1 when the dialog could not be created; 0 when it was destroyed
// without EndDialog or the loop met WM_QUIT (which is posted again). An exception thrown by a
// window procedure inside the loop leaves the owner enabled and the dialog destroyed.
INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc,
                       LPARAM init_param);
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialog_template, HWND parent,
                               DLGPROC proc, LPARAM init_param);
inline INT_PTR DialogBox(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc) {
  return DialogBoxParam(instance, name, parent, proc, 0);
}
inline INT_PTR DialogBoxIndirect(HINSTANCE instance, LPCDLGTEMPLATE dialog_template, HWND parent,
                                 DLGPROC proc) {
  return DialogBoxIndirectParam(instance, dialog_template, parent, proc, 0);
}

// Ends a modal dialog with `result` (its loop stops, the dialog is hidden, the owner is enabled
// again). On a modeless dialog it only records the result and hides the dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---- The keyboard interface ----

// Handles msg when it is meant for `dialog` or one of its controls: Tab and Shift+Tab move
// through the WS_TABSTOP controls, the arrow keys through a WS_GROUP group, Enter presses the
// default button (IDOK when there is none), Escape presses IDCANCEL, and a letter with Alt (or
// alone, where the focus control takes no characters) presses the control whose text (or the
// static text before it) has that letter after '&'. Each control is first asked what it wants
// (WM_GETDLGCODE). Any other message for the dialog is translated and dispatched. FALSE when the
// message is not the dialog's.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

// The next (or previous) control with WS_TABSTOP that is visible and enabled, after `control`
// (null: from the start), wrapping around; `control` itself when it is the only one.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled control within the WS_GROUP group of `control`,
// wrapping around inside the group.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// ---- Dialog units ----

// The system font's average character width (low word) and height (high word), the units of a
// dialog without DS_SETFONT.
LONG GetDialogBaseUnits();
// Converts a rectangle from the dialog's units to pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);

// ---- Controls by id ----

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
// Writes the number in decimal (signed when is_signed).
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
// Reads a decimal number, allowing blanks around it (and a minus sign when is_signed); 0 with
// *translated FALSE when the text is not a number or does not fit.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
// Through BM_SETCHECK and BM_GETCHECK (BST_UNCHECKED 0, BST_CHECKED 1, BST_INDETERMINATE 2).
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks every other button with an id from first to last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

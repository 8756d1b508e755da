// The dialog manager: every dialog of the program runs on one window class, "GVXClassDlg", a
// superclass of the system dialog class. A dialog is given a window procedure (which hands what
// it leaves to GvxDlg_DefWndProc) and, optionally, a dialog procedure. The class procedure runs
// every message of a dialog inside an error frame, centres the dialog on its parent when it
// starts, turns the Help command (7500) into a help request, and ends a modal dialog with 0 when
// an error occurs inside it; GvxDlg_Box then carries the error on in its caller.
//
// The open dialogs are registered, in the order they opened, from their WM_CREATE to their
// WM_DESTROY: the main loop offers each message to them (Message_IsDialog), and while a modal
// dialog or a message box is up the modeless ones are disabled.
//
// Also here: centring and staggering dialogs, the Family Page's item layout and the fonts scaled
// to it (DlgItems_*), and the 3-D frames drawn around controls.
#pragma once

#include <cstdint>

#include "platform/win/dialog.h"
#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "platform/win/window.h"
#include "wrapper/error.h"

constexpr int kMaxOpenDialogs = 10;
// More dialogs open at once than the registry holds: a programming fault, never retried.
constexpr ErrorCode kErrTooManyDialogs = 709;

// The dialog class's own window bytes, after the system dialog's: a pointer-sized value for the
// dialog's owner code (the progress box keeps its record there), then the window procedure.
constexpr int kGvxDlgUserOffset = DLGWINDOWEXTRA;
constexpr int kGvxDlgProcOffset = DLGWINDOWEXTRA + static_cast<int>(sizeof(std::intptr_t));
constexpr int kGvxDlgWindowBytes = 2 * static_cast<int>(sizeof(std::intptr_t));

// Keeps the caller's record of a dialog in the dialog's user bytes from WM_INITDIALOG (its
// lparam) on; records that begin with a 16-bit tag and the dialog window get both filled here.
template <typename Record>
Record* GvxDlg_BindRecord(HWND dialog, LPARAM lparam, std::uint16_t tag) {
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
  auto* record = reinterpret_cast<Record*>(lparam);
  record->tag = tag;
  record->window = dialog;
  return record;
}

// ---- Set-up ----

// Reads [Options] 3D, registers GVXClassDlg and answers the dialog font size: [Options]
// FamPagFontSize, by default one more than the smaller of the screen's width in 80ths and its
// height (less a menu bar) in 60ths, both at 96 pixels an inch.
int GvxDlg_Initialize();
void GvxDlg_Uninitialize();
// The class procedure of GVXClassDlg.
LRESULT GvxDlg_ClassProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Dialogs ----

// A modeless dialog from the template `name` of the host program (Instance()). A null window
// procedure stands for GvxDlg_DefWndProc, a null dialog procedure for one that answers 0. While
// the dialog cannot be made: compact memory and try again, then 401 with Retry, in turn.
HWND GvxDlg_Create(LPCSTR name, HWND parent, WNDPROC window_proc, DLGPROC dialog_proc,
                   LPARAM init_value);
HWND GvxDlg_CreateIndirect(LPCDLGTEMPLATE dialog_template, HWND parent, WNDPROC window_proc,
                           DLGPROC dialog_proc, LPARAM init_value);
// Runs a modal dialog and answers its result; while it cannot be run, 402 with Retry. An error
// raised inside the dialog ends it and unwinds from here once it is gone.
INT_PTR GvxDlg_Box(LPCSTR name, HWND parent, WNDPROC window_proc, DLGPROC dialog_proc,
                   LPARAM init_value);
INT_PTR GvxDlg_BoxIndirect(LPCDLGTEMPLATE dialog_template, HWND parent, WNDPROC window_proc,
                           DLGPROC dialog_proc, LPARAM init_value);
// The system dialog class's processing.
LRESULT GvxDlg_DefWndProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Bold "Arial" of the dialog font size for the context's resolution.
HFONT GvxDlg_Font(HDC dc);
int GvxDlg_Is3DOn();
// Fills the client area with the brush of program colour 32535; answers 1.
int GvxDlg_EraseBkgnd(HWND window, HDC dc);
// Makes the five pens of the 3-D frames (shadow, highlight, face, frame, and a 2-pixel flat
// one); answers the shadow pen.
HPEN GvxDlg_3DInit();
void GvxDlg_3DDestroy();
// A sunken frame of eight lines around (left, top, right, bottom), or with the 3-D look off a
// rectangle in the flat pen.
void GvxDlg_DrawControl3D(HDC dc, int left, int top, int right, int bottom);

// ---- The open-dialog registry ----

// Adds the dialog with the focus of the moment; a modal one first disables the modeless ones.
// 709 when ten are registered already.
int Dialog_Register(HWND dialog, int modal);
// Removes the dialog; when no modal one remains and it was modal, the modeless dialogs are
// enabled again and the focus goes back to where it was when it was registered.
void Dialog_UnRegister(HWND dialog);
// Enables or disables every registered modeless dialog whose state differs; when disabling,
// stores the focus in *focus, when enabling gives it back to *focus if that window still exists.
// Answers how many changed.
int Dialog_EnableModeless(BOOL enable, HWND* focus);
// Offers the message to each registered dialog in turn; true when one took it.
bool Message_IsDialog(MSG* msg);
// How many dialogs are registered, and whether one is (0 when it is not).
int Dialog_RegisteredCount();
bool Dialog_IsRegistered(HWND dialog, int* modal);

// ---- Placing dialogs ----

// Centres the window on its parent (its window rectangle, or with within_client its client
// area); a window without a visible, restored parent is centred on the screen, or with
// within_client left where it is (0). The window is kept on the screen.
BOOL Dialog_Center(HWND window, BOOL within_client, BOOL repaint);
// Moves the window to its parent's window position plus (dx, dy), keeping its size.
BOOL Dialog_Stagger(HWND window, int dx, int dy);
BOOL Dialog_End(HWND dialog, INT_PTR result);
HWND Dialog_Item(HWND dialog, int id);

// ---- The item layout record of the Family Page ----

// One window and its rectangle in the dialog's client coordinates.
struct DlgItem {
  HWND window;
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};
// The dialog (from 0, 0 to the largest right and bottom edge of its children), each child in
// z-order, then an entry with a null window. Freed with Far_Free.
DlgItem* DlgItems_Allocate(HWND dialog);
// The stored rectangle of a window (the dialog's own handle gives the bounding rectangle).
bool DlgItems_FindRect(const DlgItem* items, HWND window, RECT* rect);
// value × scale rounded to the nearest integer.
int DlgItems_Coordinate(float scale, int value);
// The font for a control scaled by *scale to the screen: the control's stored height times the
// scale, at most [Options] FamPagMaxFontSize, less [Options] FamPagSubFontSize; bold up to 17
// pixels. *scale shrinks to what the height allows. The face is [Options] FamPagFont ("Arial"),
// or with `collection` [Options] OMSFamPagFont ("Times New Roman").
HFONT DlgItems_CreateFont(const DlgItem* items, HWND control, LOGFONT font, float* scale,
                          BOOL collection);

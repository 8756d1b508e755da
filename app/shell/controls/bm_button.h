// The program's picture buttons and pictures: the bitmap button "BMButton", which paints one of
// three states (normal, down, disabled) of a six-frame strip of images and masks on a 3-D face,
// and the bitmap control GVXClassBmpCtrl, which shows a picture through its mask and can report
// clicks. Both name their picture by their window text and load it from the bitmap pack.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

// ---- Bitmap buttons ----

// Button styles, the low bits of the window style.
constexpr DWORD kBmsCheck = 0x01;        // BM_SETCHECK changes the checked state
constexpr DWORD kBmsAutoRepeat = 0x02;   // the click repeats while the button is held
constexpr DWORD kBmsNoFocus = 0x04;      // a received focus goes on to the parent
constexpr DWORD kBmsFromPicture = 0x08;  // the strip is built from one picture
constexpr DWORD kBmsCaption = 0x10;      // the caption table's text is drawn into the strip
constexpr DWORD kBmsTransparent = 0x20;  // the frame's CD tree background shows behind the face

// State bits (BM_GETSTATE).
constexpr LRESULT kBmStateChecked = 0x01;
constexpr LRESULT kBmStateDown = 0x04;

// Window bytes, pointer-sized where they hold a handle, in this order: the strip, the state, the
// creation style, the window that hears the clicks (null: the parent).
constexpr int kBmButtonStrip = 0;
constexpr int kBmButtonState = kBmButtonStrip + static_cast<int>(sizeof(std::intptr_t));
constexpr int kBmButtonStyle = kBmButtonState + 4;
constexpr int kBmButtonNotify = kBmButtonStyle + 4;
constexpr int kBmButtonWindowBytes = kBmButtonNotify + static_cast<int>(sizeof(std::intptr_t));

// The six frames of a strip: normal image and mask, down image and mask, disabled image and mask.
constexpr int kBmStripFrames = 6;

// Start-up: reads the repeat timing ([windows] GetKeyBoardSpeed of WIN.INI, 50 ms by default;
// the first repeat waits ten times as long), registers "BMButton" and makes the pattern brush of
// checked faces from the bitmap "BMSelectedBrush".
void BmButton_RegisterClass();
// Shutdown: deletes the pattern brush.
void BmButton_Shutdown();
// A "BMButton" child that builds its strip from one picture and never keeps the focus, at
// (left, top) with size (right - left) x (bottom - top); shown when visible is nonzero.
HWND BmButton_Create(HWND parent, LPCSTR bitmap_name, int left, int top, int right, int bottom,
                     int id, int visible);
// A new picture name: the strip is built again and the button repainted at once. 0 when the name
// equals the window text already (nothing changes), else 1.
int BmButton_SetText(HWND button, LPCSTR name);
// Clicks go to target as WM_COMMAND; null gives them back to the parent.
void BmButton_SetNotifyTarget(HWND button, HWND target);
// The repeat interval in milliseconds; other repeating controls use the same timing.
int BmButton_GetRepeatDelay();
// Replaces the strip by the generic button picture (the bitmap named by string 2399) with the
// caption written into its three masks in the font of the parent dialog's item 1.
void BmButton_CreateBitmaps(HWND button, HDC dc, LPCSTR caption);
// The size a picture of the natural size takes on the button: fitted into three quarters of its
// client area keeping its aspect ratio, never enlarged.
SIZE BmButton_PictureSize(HWND button, SIZE natural);
// Replaces the strip by one showing the picture (rendered at BmButton_PictureSize by the caller)
// on white in the three images, with white masks so that the picture is opaque; the button is
// repainted. Nothing changes for an empty bitmap.
void BmButton_SetPicture(HWND button, HDC dc, HBITMAP picture);
LRESULT BmButton_WndProc(HWND button, UINT message, WPARAM wparam, LPARAM lparam);

// Where a transparent-faced button (kBmsTransparent) asks for the frame's CD tree background:
// the painter fills the window's client area in dc and answers 1, or answers 0 when no CD tree
// is shown. The main frame installs its painter; without one the face is always filled.
using BmBackgroundPainter = int (*)(HWND window, HDC dc);
void BmButton_SetBackgroundPainter(BmBackgroundPainter painter);

// ---- The bitmap control ----

// Style bit of GVXClassBmpCtrl: a click is posted to the parent as WM_COMMAND.
constexpr DWORD kBmCtrlReportClicks = 0x02;

// Start-up: registers GVXClassBmpCtrl.
void BmCtrl_RegisterClass();
void BmCtrl_Shutdown();
// A new picture name: the bitmap is loaded again and the control repainted at once. 0 when the
// name equals the window text already.
int BmCtrl_SetText(HWND control, LPCSTR name);
LRESULT BmCtrl_WndProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam);

// The caret: the one text cursor of the thread, owned by one window.
//
// A new caret starts hidden; ShowCaret and HideCaret count (a caret hidden twice needs showing
// twice). The caret is drawn by inverting its rectangle, so drawing it twice takes it away; it is
// taken off while its window paints and put back afterwards. It does not blink.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// bitmap: null for a solid caret, (HBITMAP)1 for a grey one, or a bitmap giving its shape. A
// width or height of 0 means the system's border width or height.
BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
// The caret of `window` (null: whichever window owns it).
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);
// In the owner's client coordinates.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* point);
BOOL SetCaretBlinkTime(UINT milliseconds);
UINT GetCaretBlinkTime();

// True while the caret is shown (created, shown as often as hidden, and its window visible).
bool caret_showing();

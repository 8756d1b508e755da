// Clipboard calls that report failures as numbered errors: opening and emptying repeat while the
// user asks to retry (119, 120), closing reports through ErrorCheck (121), and data the
// clipboard does not take as given is an error (122).
#pragma once

#include "platform/win/clipboard.h"
#include "platform/win/types.h"

int Clipboard_Open(HWND window);
int Clipboard_Empty();
int Clipboard_Close();
HANDLE Clipboard_SetData(UINT format, HANDLE data);
// The number of characters of the clipboard's plain text up to its terminator; −1 when the
// clipboard holds no text or it cannot be read (errors above level 5 are passed on).
int Clipboard_TextSize(HWND window);

// The program's one generic window class, "GVXClassWnd". Every window of it carries its own
// message callback and its own state record; the class procedure runs each message inside an
// error frame, so that a numbered error raised while one message is handled ends that message
// only (it answers 0) and stays pending for whoever created the window or for the main loop.
//
// Window words (pointer-sized slots, in this order):
//   kWndStateWord     the window's state record, set and freed by its callback
//   kWndCallbackWord  the window's message callback
#pragma once

#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

constexpr int kWndStateWord = 0;
constexpr int kWndCallbackWord = static_cast<int>(sizeof(void*));
constexpr int kWndExtraBytes = 2 * static_cast<int>(sizeof(void*));

// A window that cannot be created (retryable).
constexpr ErrorCode kErrCreateWindow = 426;

using WndCallback = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void Wnd_RegisterClass();
// Destroys the class icon, then unregisters the class; nothing when it is not registered.
void Wnd_UnregisterClass();
// Creates a window of the class with `callback` as its message callback. Never answers null: an
// error raised inside the new window's creation messages is raised again here, and a creation
// that fails otherwise raises 426 (Retry tries again).
HWND Wnd_Create(DWORD ex_style, const char* title, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU menu_or_id, WndCallback callback, void* param);
LRESULT Wnd_ClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The state record of a window of the class (null for none, or for a window of another class).
void* Wnd_GetState(HWND window);
void Wnd_SetState(HWND window, void* state);

// Small controls built on the system classes: the push-button superclass "GVXClassButton", the
// key and character routines that the fast-fill edit classes are registered with, and the
// separator line class "GVXClassLine".
#pragma once

#include "platform/win/messages.h"
#include "platform/win/types.h"

// Registers "GVXClassButton" (a global superclass of "button") and answers its superclass index.
int Button_RegisterSuper();
// The index Button_RegisterSuper answered (0 before).
int Button_SuperIndex();
LRESULT Button_SuperProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Key routine of an edit superclass: Tab, Enter, Escape, Page Up, Page Down, End, Home, Up and
// Down are offered to the parent first (a nonzero answer takes the key); everything else, and
// every key the parent leaves, goes to the base procedure of superclass `index`. Answers 0.
LRESULT Edit_RouteKey(int index, HWND window, UINT key, bool down, int repeat, UINT flags);
// Character routine: Tab, Enter and Escape are dropped; the rest goes to Edit_TypeOverChar.
void Edit_FilterChar(int index, HWND window, UINT character, LPARAM key_data);
// Overwrite typing: while the insert mode is off a typed character replaces the character after
// the caret (or the selection); Backspace, Enter, Tab, the copy, paste, cut and undo keys, a full
// stop while Num Lock is off, and everything in a read-only edit keep their normal meaning.
void Edit_TypeOverChar(int index, HWND window, UINT character, LPARAM key_data);
// Whether Edit_TypeOverChar types the character over (the insert mode, Num Lock and the edit's
// read-only style given).
bool Edit_TypesOver(UINT character, bool insert_mode, bool num_lock, bool read_only);

// Registers "GVXClassLine": a horizontal line when wider than high, else a vertical one; two-tone
// (shadow and highlight) when bit 0 of its style is set.
void Line_RegisterClass();
LRESULT Line_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

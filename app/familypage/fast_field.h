// The fast-fill fields: the edit classes GVXClassEdit1 to GVXClassEdit4, superclasses of the
// system edit control that most data fields of the program's pages and dialogs are made of.
//
// Beside the key and character routines each class is registered with, a field bound to a word
// list (fast_field_lists.h) completes what the user types from the list, shows a trash button
// while a completion is on show (pressing it, or Ctrl+D, deletes that entry from the list), and
// adds its text to the front of the list when it loses the focus to another window of the
// program after the user typed into it. A date field shows a date-calculator button while it has
// the focus; pressing it sends WM_COMMAND with the field's id and window to the field's parent.
// Both side buttons are bitmap buttons placed at the field's right end, children of the field's
// parent; the field gives up their width while they show.
#pragma once

#include "platform/win/messages.h"
#include "platform/win/types.h"

struct FamilyFile;

// The routines a class is registered with (app/shell/controls/superclassed_controls.h); each gets
// the class's superclass index. A class without a key routine passes keys to the edit control.
using FastFieldKeyFn = LRESULT (*)(int index, HWND window, UINT key, bool down, int repeat,
                                   UINT flags);
using FastFieldCharFn = void (*)(int index, HWND window, UINT character, LPARAM key_data);

// Ids of the side buttons.
constexpr int kFastFieldDateButtonId = 9998;
constexpr int kFastFieldTrashButtonId = 9999;
// Asked of a field's parent when the field is right-clicked: non-zero when the parent shows a
// context menu for it (the field then passes the click on to it).
constexpr UINT kMsgFieldContextMenu = 2085;

// Registers one class (global to the process) on the system "edit" class; its superclass index,
// 0 when it could not be registered.
int FastField_RegisterClass(const char* name, FastFieldKeyFn key, FastFieldCharFn character,
                            bool wants_all_keys);
// Binds the field to the file's list that serves the field code, with completion on or off as
// the file's preferences say, and marks the date fields; without a file, unbinds it (completion
// off, no list). Codes without a list or switch leave those as they were.
void FastField_Attach(FamilyFile* file, HWND field, unsigned code);
// Adds the field's text to its list when the user typed into the field since it was bound or
// its text last added (a name field adds its surname, and only for a text of two words).
void FastField_AddCurrentText(HWND field);
// The trash button goes (the completion it offered is no longer on show).
void FastField_RemoveTrashButton(HWND field);
// A click-through field takes no caret: the focus is reported to the parent (EN_SETFOCUS) and the
// cursor is the arrow.
void FastField_SetWindowData(HWND field, bool click_through);
LRESULT FastField_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// A text has two words when, up to its first comma, a non-blank follows a blank that follows a
// non-blank.
bool FastField_HasTwoWords(const char* text);
// For tests: whether the field shows its trash or date-calculator button (null when not).
HWND FastField_TrashButton(HWND field);
HWND FastField_DateButton(HWND field);

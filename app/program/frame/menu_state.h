// The menu state rules of the main window: each time a popup of the main menu opens, its items
// are enabled, greyed, checked, renamed, added or removed from the state of the frame, the open
// family file and the current view, and then the view hears the same WM_INITMENUPOPUP to refine
// its own items. The rules keep no state: every opening recomputes the popup, and the items a
// rule inserts (the recent files, the companion-copy restores, the refilled View submenus) are
// removed before they are inserted again, so a popup opened twice shows each of them once.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// The frame's WM_INITMENUPOPUP: the popup, its position and the window-menu flag.
void Frame_OnInitMenuPopup(HWND frame, HMENU popup, int position, bool window_menu);
// Whether the individuals on the clipboard can be pasted into what the view shows.
bool Frame_CanPasteIndividuals(HWND view);
// The View popup's rules.
void Frame_InitViewMenu(HWND frame, HMENU popup);
// The state of a command in the main menu as the user finds it: the popups are opened down to
// the one holding it, as the menu loop opens them (the frame's WM_INITMENUPOPUP, where these
// rules run); GetMenuState's flags there, or -1 when no popup holds it.
int Frame_MenuCommandState(HWND frame, int id);

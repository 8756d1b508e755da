// The states of the main menu's popups while a chart, report or list view is the active view: the
// frame sets its own rules first and then hands WM_INITMENUPOPUP to the view, which greys what its
// kind does not offer (the kind's cmdFlags words), what an empty or read-only file cannot do, and
// what needs a current individual or marriage.
#pragma once

#include "platform/win/types.h"

struct ViewState;

// Popup menus are recognised by their numbers in the main menu's anchor table.
void View_OnInitMenuPopup(HWND window, HMENU popup, int position, bool system_menu);
// The same on a view record (for a kind that sets its own states after the common ones).
void View_SetMenuStates(ViewState* view, HMENU popup);

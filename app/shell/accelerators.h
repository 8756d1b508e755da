// The accelerator tables of the main window: the main table, the Kithseek index view's table, and
// the one offered each message (none while the rich-text editor view is shown, so that every key
// reaches the editor).
#pragma once

#include "app/shell/view_kind_ids.h"
#include "platform/win/accelerator.h"
#include "platform/win/types.h"

// Loads both tables from the program; the main table becomes the active one.
void App_LoadAccelerators();
void App_SelectAccelerators(int view_kind);
// Null: no translation.
HACCEL App_ActiveAccelerators();
HACCEL App_MainAccelerators();

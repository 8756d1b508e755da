// The accelerator tables of the main window: the main table, the Kithseek index view's table, and
// the one offered each message (none while the rich-text editor view is shown, so that every key
// reaches the editor).
#pragma once

#include "platform/win/accelerator.h"
#include "platform/win/types.h"

constexpr int kViewKithseekIndex = 22;
constexpr int kViewTextEditor = 46;

// Loads both tables from the program; the main table becomes the active one.
void App_LoadAccelerators();
void App_SelectAccelerators(int view_kind);
// Null: no translation.
HACCEL App_ActiveAccelerators();
HACCEL App_MainAccelerators();

// The one start-up of the modules above the shell, shared by gvx's entry and by every test and
// benchmark that starts the program: the shell's table of the calls that go up filled, the
// exchange's and the Family Page's modules, the view kinds the trees register, the sources and
// the lifespan rules, and the dialog library's dialogs the lower layers open.
#pragma once

#include "app/shell/frame/shell_hooks.h"

// Starts them (once: a second call does nothing). Runs before WinMain, so nothing here needs the
// string library, the INI file or a window.
void Program_Start();
// Releases what Program_Start took that the process does not give back by itself.
void Program_Stop();
// The shell's table as the program fills it; a test that must stand in for one entry copies it,
// changes that entry and sets it (Shell_SetHooks), then sets this again.
ShellHooks Program_Hooks();

// The splash screen shown over the main window while start-up finishes. The INI switch
// [Options] Splash (on by default) turns it off. Once shown it stays at least five seconds;
// holding Escape keeps it up until the key is let go, and letting Escape go ends the wait at
// once.
#pragma once

#include "platform/win/types.h"

constexpr unsigned kSplashMinimumMs = 5000;

void Splash_Show(HWND main_window);
// Waits out the splash's time (messages meanwhile go where they belong), then gives the main
// window back its input and destroys the splash.
void Splash_End();
// The splash window while one is shown.
HWND Splash_Window();

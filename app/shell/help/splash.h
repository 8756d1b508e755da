// The splash screen shown over the main window while start-up finishes. The INI switch
// [Options] Splash (on by default) turns it off. It never holds start-up back: the main window
// and the message loop run while it shows, with the main window kept from input, and the splash
// closes itself once it has been up its minimum time. Holding Escape keeps it up past that time
// until the key is let go; letting Escape go ends it at once. A dialog or message box that needs
// the user meanwhile ends it at once too, so that the two never stand over each other.
#pragma once

#include "platform/win/types.h"

constexpr unsigned kSplashMinimumMs = 5000;

// Shows the splash over the main window (nothing when the switch is off or one is shown).
void Splash_Show(HWND main_window);
// Start-up is done: the splash goes when its time is over (at once when it is), without waiting
// here.
void Splash_End();
// The splash window while one is shown.
HWND Splash_Window();

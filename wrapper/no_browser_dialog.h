// The dialog that tells the user no web browser is set up (template "GVXDlgOnlineNoBrowser" of
// the program), for the browser layer's reports: Online_SetNoBrowserDialog(Online_NoBrowserDialog)
// once the dialog class is registered.
#pragma once

#include "platform/win/types.h"

// Runs the dialog modally; OK and Cancel both end it with OK.
int Online_NoBrowserDialog(HWND owner);

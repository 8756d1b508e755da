// The main program's side of the Preferences sheet: the services that read and write the
// preferences the sheet shows, and the File > Preferences command's call of the sheet.
#pragma once

#include "gvxmfc/services.h"
#include "platform/win/types.h"

struct FamilyFile;

// The data-entry services with the preference requests answered as well.
MfcServiceTable MfcSvc_PrefsTable();

// Runs the Preferences sheet on the file: 1 when it ended with OK.
int Preferences_Run(FamilyFile* file, HWND owner);

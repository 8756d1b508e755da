// The main program's side of the Preferences sheet: the preference requests of the eight
// services, and the File > Preferences command's call of the sheet.
#pragma once

#include <cstdint>

#include "gvxmfc/services.h"
#include "platform/win/types.h"

struct FamilyFile;

// The preference, INI and help-setting requests of each service slot; 0 for any other code. The
// services of mfc_services.h hand them every code they do not answer themselves.
std::intptr_t MfcPrefs_Read(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcPrefs_Write(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcPrefs_Edit(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcPrefs_Query(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcPrefs_Navigate(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcPrefs_Count(std::int32_t code, const MfcArgs* args);
std::intptr_t MfcPrefs_MakeDate(std::int32_t code, const MfcArgs* args);

// Runs the Preferences sheet on the file: 1 when it ended with OK.
int Preferences_Run(FamilyFile* file, HWND owner);

// The System Information dialog of the Help menu ("IDD_SYSTEM_INFO").
#pragma once

#include "platform/win/dialog.h"
#include "platform/win/types.h"

// Runs the dialog modally over owner with the given texts (null texts count as empty); answers
// IDOK, as OK and Cancel both end it with OK.
INT_PTR Dlg_SysInfo(HWND owner, const char* version, const char* program_folder,
                    const char* save_folder, const char* printer_name, const char* printer_driver,
                    const char* printer_port);

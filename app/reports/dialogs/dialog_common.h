// What the report option dialogs share beside the settings dialogs' helpers
// (app/trees/settings/settings_dialog.h): one message loop body for a dialog's opening, its OK
// (whose answer ends it, or -1 to keep it open), Cancel and its own controls' commands.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/types.h"

struct FamilyFile;

struct ReportDlgRoutines {
  void (*init)(HWND dialog, ViewDlgRec* record);
  int (*ok)(HWND dialog, ViewDlgRec* record);
  void (*command)(HWND dialog, WPARAM wparam);
};
LRESULT ReportDlg_Message(const ReportDlgRoutines& routines, HWND dialog, UINT message,
                          WPARAM wparam, LPARAM lparam);

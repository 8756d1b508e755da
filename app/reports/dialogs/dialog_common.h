// What the report option dialogs share: the record kept in the dialog window as it opens, the
// settings of its property set, and one message loop body for a dialog's opening, its OK (whose
// answer ends it, or -1 to keep it open), Cancel and its own controls' commands.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/types.h"

struct FamilyFile;

FamilyFile* ReportDlg_File(const ViewDlgRec* record);
std::uint32_t ReportDlg_Get(const ViewDlgRec* record, StyleKey key);
void ReportDlg_Put(const ViewDlgRec* record, StyleKey key, std::uint32_t value);

struct ReportDlgRoutines {
  void (*init)(HWND dialog, ViewDlgRec* record);
  int (*ok)(HWND dialog, ViewDlgRec* record);
  void (*command)(HWND dialog, WPARAM wparam);
};
LRESULT ReportDlg_Message(const ReportDlgRoutines& routines, HWND dialog, UINT message,
                          WPARAM wparam, LPARAM lparam);

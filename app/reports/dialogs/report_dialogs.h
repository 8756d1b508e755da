// The report option dialogs, registered with the views' settings commands by style set:
//   - Format of the genealogy reports (sets 32-34): "Genealogy Report Format", whose answer
//     (230, 231 or 232) the dispatcher stores as the report kind and posts to the main window;
//   - Options of the genealogy reports (sets 32-34): notes, More About facts, titles, sources
//     and generation numbering;
//   - Options of the documented events report (set 38): whom, what and the citation form;
//   - Options and Format of labels and cards (set 12): one label per family, individual or
//     couple, and blank rows;
//   - Options of the Map view (set 50): location labels may overlap;
//   - the kinship reports' generations (view command 293 of kinds 6 and 24, sets 5 and 18).
// Each reads the view's property set as it opens and clamps what it cannot show; OK stores as
// one undoable step (operation 28) and answers non-zero when the view must build again.
#pragma once

#include "app/names/style_set.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/types.h"

constexpr int kUndoOpViewSettings = 28;

// The dialog procedures, run with GvxDlg_Box and a ViewDlgRec as the parameter.
LRESULT GenRptFormatDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT GenRptOptionsDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DocEventsOptions_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT LabelOptionsDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT LabelFormatDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT MapOptionsDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// "# of Generations to Show for Kinship" over the view's settings: 1 after OK, 0 after Cancel.
int KinshipDlg_Run(HWND parent, StyleSet props, int style_set, FrameDoc* document);
void KinshipDlg_Register();

// Registers every dialog above for its sets (program start-up, after ViewSettings_Start).
void ReportDialogs_Register();

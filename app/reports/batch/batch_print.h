// Batch printing: File > Batch Print prints the current view once for each individual of a list
// the user picks in the individuals-to-include dialog (the common group), or, for a view keyed
// by marriage such as a family's sheet, once for each couple of the list, from the husband's side
// when both partners are listed. The views' print routine drives it: it starts the batch before
// the print dialog, lets it print every item (each item made current in the view, then one
// print job), counts the pages in the batch's progress dialog and has the view restored to its
// own individual and footer at the end, whatever became of the job.
#pragma once

#include <cstdint>

#include "app/views/print/print_job.h"
#include "platform/win/common_dialog_print.h"
#include "platform/win/types.h"

struct ViewState;

// The counter of the batch's progress dialog ("%u pages printed") and the item it is shown in.
constexpr unsigned kStrBatchPageCount = 16067;
constexpr int kIdcBatchPageCount = 100;
// The view's messages at the batch's start and end.
constexpr unsigned kMsgViewBatchStart = 2049;
constexpr unsigned kMsgViewBatchEnd = 2050;

// Opens the include dialog over the common group; 0 when the batch does not start (the dialog
// was cancelled, or the view has no settings or no document), else the dialog's answer. Fills
// the document's batch record: the saved individual, marriage and footer, the group.
int BatchPrint_Start(ViewState* view);
// Prints every item; the last print job's result (negative when one failed). A member deleted
// since it was chosen is skipped.
int BatchPrint_SelectItem(ViewState* view, PRINTDLG* printDlg);
// Puts back the saved individual, marriage and footer band and ends the batch.
void BatchPrint_Restore(ViewState* view);
// 1 when no batch runs; otherwise whether the item being printed is the one that was current
// when the batch began (the marriage for a view keyed by marriage with a current marriage).
int BatchPrint_IsCurrent(ViewState* view);
void BatchPrint_ShowCount(HWND dialog, std::uint32_t n);
// One more page printed: counted, and the count shown.
void BatchPrint_Next(ViewState* view, HWND dialog);
// The progress dialog's Cancel: the batch stops before its next item.
void BatchPrint_Stop();
bool BatchPrint_IsStopped();

// The driver's entries for the views' print routine.
PrintBatchHooks BatchPrint_Hooks();
// Start-up: hands the views' print routine this driver (Print_SetBatchHooks).
void BatchPrint_Register();

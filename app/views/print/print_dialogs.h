// The print and page-setup dialogs of a view: the common print dialogs, each extended with the
// program's own page (GVXDlgPrintSetup: margins, continuous forms, overlap, brightness;
// GVXDlgLabelPrintSetup: the label stock; GVXDlgPrint: print empty and in colour;
// GVXDlgBatchPrint: page numbering of a batch print) and its hook. Print_View runs them over the
// settings print_settings.h loads and stores and hands back the printer context with the view's
// geometry recomputed.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/common_dialog_print.h"
#include "platform/win/types.h"

// The flags of the two callers.
constexpr DWORD kPrintFlagsPrint = 0xF904;
constexpr DWORD kPrintFlagsPageSetup = 0xAA40;
// Undo operation of a page setup.
constexpr int kUndoPageSetup = 18;

// Controls of the program's pages.
constexpr int kIdcMarginsInches = 100;
constexpr int kIdcMarginsCms = 101;
constexpr int kIdcOverlap = 102;
constexpr int kIdcContinuous = 103;
constexpr int kIdcMarginTop = 111;
constexpr int kIdcMarginBottom = 113;
constexpr int kIdcMarginLeft = 115;
constexpr int kIdcMarginRight = 117;
constexpr int kIdcSetupText = 118;
constexpr int kIdcBrightness = 301;  // the label list on the labels page
constexpr int kIdcPrintEmpty = 100;
constexpr int kIdcPrintColor = 101;
constexpr int kIdcBatchNoNumbers = 201;
constexpr int kIdcBatchConsecutive = 202;
constexpr int kIdcBatchSeparate = 204;
constexpr int kIdcBatchStart = 207;
constexpr int kIdcBatchOk = 209;
constexpr int kIdcHelp = 7500;

// 1 when a printer context is ready in printDlg (a device context when forPrinting, else an
// information context); 0 when the user cancelled or a printer error was reported. A user who
// changed the page setup and then cancelled the print dialog gets 1 with no context.
int Print_View(ViewState* view, HWND owner, PRINTDLG* printDlg, DWORD flags, bool forPrinting,
               bool immediate);
// The Print Setup command: 1 when the setup was changed (the view is rebuilt), else 0.
int Print_PageSetup(HWND owner, ViewState* view);
// The brightness dialog of printed pictures, which the picture layer sets at start-up: true and
// the value (-100..100) on OK. Without one the setup dialog's Brightness button does nothing.
using PrintBrightnessBox = bool (*)(HWND owner, int* brightness);
void Print_SetBrightnessBox(PrintBrightnessBox box);
// The view's name as the dialogs show it.
const char* Print_ViewName(const ViewState* view, char* out, int size);

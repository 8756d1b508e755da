// The spooler's calls over the printers the print dialogs offer (the CUPS queues and the "PDF
// file" printer): opening a printer by name, the papers it takes and its driver's DEVMODE.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

using HANDLE = void*;

// TRUE with a handle when the printer is one of the offered ones; FALSE for any other name.
BOOL OpenPrinter(LPCSTR name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);

constexpr DWORD DM_OUT_BUFFER = 2;
constexpr DWORD DM_IN_BUFFER = 8;
// With mode 0, the size of the driver's DEVMODE. With DM_OUT_BUFFER, the printer's own settings
// in `out`, overlaid with the fields `in` marks as set when DM_IN_BUFFER is given (the driver
// keeps what it knows: papers it lists, positive qualities). IDOK, or a negative value when the
// printer is not open.
LONG DocumentProperties(HWND owner, HANDLE printer, LPCSTR device, DEVMODE* out, const DEVMODE* in,
                        DWORD mode);

constexpr WORD DC_PAPERS = 2;
// DC_PAPERS: the paper codes the printer takes (WORDs into `out` when given); the count, or -1
// for an unknown printer or capability.
int DeviceCapabilities(LPCSTR device, LPCSTR port, WORD capability, LPSTR out, const DEVMODE* mode);

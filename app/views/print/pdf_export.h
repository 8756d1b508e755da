// A view (and each item of a book) written to a PDF file: the view is printed through the normal
// print job (print_job.h) to the program's own export printer, whose driver (platform/win/
// pdf_driver.h) is configured first with the output folder and name, the resolution, the JPEG
// quality of pictures and the view's paper. A chart of several pages goes out as one large page
// holding the whole drawing or as the view's printer pages. Settings: GVX.INI [PDF] Resolution,
// JPEGCompression, JPEGQuality and AcrobatReader (the reader note has been shown).
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/common_dialog_print.h"
#include "platform/win/pdf_driver.h"
#include "platform/win/types.h"

// The export printer's name (the program's own, never offered for printing).
constexpr unsigned kStrExportPrinter = 3236;
// The note about a PDF reader, shown after the first export.
constexpr unsigned kStrPdfReaderNote = 3224;
// Layout answers of the export-option dialog.
constexpr int kPdfOneLargePage = 1;
constexpr int kPdfMultiplePages = 2;
// The export-option dialog's record tag.
constexpr std::uint16_t kPdfExportOptionTag = 0x4F50;

bool Pdf_InitDriver();
HPDFDRIVER Pdf_GetPrinter();
// 75, 150, 300, 600 or 1200; any other setting gives 600.
int Pdf_GetResolution();
// The JPEG bits of the option word (0 without compression).
DWORD Pdf_JpegOptions();
// The option word of the view's document: 3, or 7 for a book's later item, plus the JPEG bits.
DWORD Pdf_FileNameOptions(const ViewState* view);
// A length in 1/2400 inch as tenths of a millimetre, rounded.
int Pdf_TenthsMm(std::uint32_t units);

// Configures the driver for an export of the view to directory + fileName (resolution, JPEG
// options, the view's paper); views that draw their own pages then print to it themselves.
void Pdf_ConfigureDriver(const ViewState* view, const char* directory, const char* fileName);
// Configures the driver and exports the view to directory + fileName; non-zero on success.
int Pdf_ConfigureExport(ViewState* view, const char* directory, const char* fileName,
                        bool noLayoutQuestion);
// The export command of a view (message 2093): the whole path split for the driver.
int Pdf_ExportFile(ViewState* view, const char* path);
int Pdf_ExportView(ViewState* view, HWND owner, const char* path, int zoom, bool noLayoutQuestion);
// 1 one large page, 2 multiple pages, 0 Cancel.
int Pdf_ExportOptionDialog(HWND owner);
int Pdf_PrintSetup(ViewState* view, HWND owner, PRINTDLG* printDlg);
void Pdf_MakeDevice(ViewState* view, HGLOBAL* devMode, HGLOBAL* devNames);
int Pdf_ExportOnePage(ViewState* view, HWND owner, PRINTDLG* printDlg, const char* path, int zoom);
int Pdf_PrintOnePage(ViewState* view, PRINTDLG* printDlg, int zoom);

// A view's printer settings and its page geometry.
//
// Every view keeps its printer, paper, orientation, margins, overlap and continuous-forms choice
// in its own settings set (sub-index 0), so that it prints the same way next time. They travel
// to and from the platform's print structures in two movable blocks: a DEVMODE (orientation,
// paper, quality, colour, duplex, scale, source) and a DEVNAMES with the driver, device and port
// texts. The geometry turns a printer context into paper, printable area, unprintable edges,
// margins and overlap, all in 1/2400 inch.
//
// Stored names come from family files that travel between machines: a DEVNAMES block is sized
// from the names it carries, and a device name that would not fit DEVMODE's 32 bytes is ignored
// (the default printer serves instead).
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// Error codes of the printer settings.
constexpr std::int32_t kErrPrinterOpen = 118;      // the printer cannot be opened
constexpr std::int32_t kErrPrinterDefault = 403;   // no settings for the default printer
constexpr std::int32_t kErrPrinterContext = 404;   // no context even for the default printer
constexpr std::int32_t kErrPrinterNoDevice = 405;  // no printing context could be made
// Warnings of the geometry.
constexpr unsigned kWarnMarginsRaised = 177;
constexpr unsigned kWarnMarginsReduced = 178;
constexpr unsigned kWarnPaperRaised = 186;

// The settings items (key = item x 2048, sub-index 0).
constexpr std::uint32_t kPrintItemOrientation = 37;
constexpr std::uint32_t kPrintItemPaper = 38;
constexpr std::uint32_t kPrintItemQuality = 39;
constexpr std::uint32_t kPrintItemColor = 40;
constexpr std::uint32_t kPrintItemDuplex = 41;
constexpr std::uint32_t kPrintItemTrueType = 42;
constexpr std::uint32_t kPrintItemScale = 43;
constexpr std::uint32_t kPrintItemUseDefault = 44;
constexpr std::uint32_t kPrintItemDriver = 45;
constexpr std::uint32_t kPrintItemDevice = 46;
constexpr std::uint32_t kPrintItemPort = 47;
constexpr std::uint32_t kPrintItemSource = 48;
constexpr std::uint32_t kPrintItemMarginTop = 49;  // then left, bottom, right (inches)
constexpr std::uint32_t kPrintItemJoinPages = 54;
constexpr std::uint32_t kPrintItemMultiPage = 55;
constexpr std::uint32_t kPrintItemLabelStock = 114;
constexpr std::uint32_t kPrintItemBrightness = 134;
constexpr std::uint32_t Print_Key(std::uint32_t item) { return item * 2048; }

// The DEVMODE fields the settings carry.
constexpr DWORD kPrintDevModeFields = 0x5E13;
constexpr std::size_t kPrintDevModeSize = 148;
// The longest printer name a DEVMODE holds.
constexpr std::size_t kPrintDeviceNameMax = 31;
// A stored driver, device or port text is read up to this many characters.
constexpr std::size_t kPrintNameMax = 512;

// What a printer context answers, in device units; the geometry's input.
struct PrintDeviceCaps {
  int dpiX = 0, dpiY = 0;
  bool hasPaperSize = false;  // the physical-page-size escape is answered
  int paperX = 0, paperY = 0;
  int resX = 0, resY = 0;        // printable area
  bool hasOffset = false;        // the printing-offset escape
  bool hasPaperMetrics = false;  // else the paper-metrics escape
  int offsetX = 0, offsetY = 0;
};
// The warnings a geometry gave (each shown once, while `warn` allowed it).
struct PrintGeometryWarnings {
  bool paperRaised = false;
  bool marginsRaised = false;
  bool marginsReduced = false;
};

float Print_InchesFromUnits(std::int32_t units);
std::int32_t Print_UnitsFromInches(float inches);
std::int32_t Print_PageWidthTwips(const ViewState* view);

// Builds DEVMODE and/or DEVNAMES (either pointer may be null) from the stored settings and loads
// the view's other print fields. Blocks the caller held are freed first.
void Print_LoadSettings(ViewState* view, HGLOBAL* devMode, HGLOBAL* devNames);
// Writes the DEVMODE fields whose dmFields bits are set, the names, and the view's print fields.
void Print_StoreSettings(ViewState* view, HGLOBAL devMode, HGLOBAL devNames);
// The driver's DEVMODE for the printer the DEVNAMES names, with the stored fields put back;
// raises 118 when the printer cannot be opened.
void Printer_MergeDevModeFromNames(ViewState* view, HGLOBAL* devMode, HGLOBAL* devNames);
// The default printer's blocks, replacing the caller's; raises 403 when there are none.
void Printer_Choose(ViewState* view, HGLOBAL* devMode, HGLOBAL* devNames);
// A device (wantDC) or information context of the stored printer, falling back to the default
// printer; raises 404 when even that fails.
HDC Printer_CreateDC(ViewState* view, HGLOBAL* devMode, HGLOBAL* devNames, bool wantDC);
// Labels view: a paper of the chosen label stock the printer lists; 0 when one was found, 1 when
// not (letter is set then).
int Printer_GetDevMode(ViewState* view, DEVMODE* devMode, HGLOBAL devNames);

// The geometry from what a device answers; `warn` is cleared once a warning was given.
void Print_ComputeGeometry(ViewState* view, const PrintDeviceCaps& caps, bool* warn,
                           PrintGeometryWarnings* given);
// What the context answers.
PrintDeviceCaps Print_DeviceCaps(HDC hdc);
// The geometry for a printer context, the view's printDC recreated on it; warnings shown while
// warn is set. Returns the content width.
std::int32_t Print_PageGeometry(ViewState* view, HDC hdc, bool warn);
// Loads the settings, makes an information context and computes the geometry without warnings;
// with storeBack writes the settings back and commits the file; then rebuilds the view.
void Print_Setup(ViewState* view, bool storeBack);
// The same without the rebuild (the window's own layout calls it).
void Print_SetupGeometry(ViewState* view, bool storeBack);
// The text of a DEVNAMES block's entries, bounded by the block; empty when malformed.
struct PrintNames {
  char driver[kPrintNameMax + 1];
  char device[kPrintNameMax + 1];
  char port[kPrintNameMax + 1];
  bool isDefault;
};
bool Print_ReadNames(HGLOBAL devNames, PrintNames* out);
// A view setting (sub-index 0) by item number; 0 without a family file.
std::uint32_t Print_GetItem(const ViewState* view, std::uint32_t item);
void Print_SetItem(const ViewState* view, std::uint32_t item, std::uint32_t value);
// Frees a movable block and clears the handle.
void Print_FreeBlock(HGLOBAL* block);
// A DEVNAMES block sized for its texts; null when memory is short.
HGLOBAL Print_MakeNames(const char* driver, const char* device, const char* port, bool isDefault);

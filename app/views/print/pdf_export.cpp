/*
 * Exports a view to a PDF file by printing it to the program's own export printer. Pdf_ExportFile
 * splits a path, Pdf_ConfigureExport sets the driver up and Pdf_ExportView runs the job. That run
 * moves the view to the export printer's geometry with Pdf_PrintSetup, rebuilds it, prints through
 * Pdf_ExportOnePage or Print_Job, and then takes the view back to its own printer with
 * Print_Setup. The driver handle is shared, and its paper has to be set before the device context
 * that prints with it is made.
 */
#include "app/views/print/pdf_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/font_table.h"
#include "app/views/print/pdf_page.h"
#include "app/views/print/print_dialogs.h"
#include "app/views/print/print_job.h"
#include "app/views/print/print_settings.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_window.h"
#include "platform/win/button.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/paint.h"
#include "platform/win/printer.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelExportOption = 285;
constexpr int kLabelExporting = 287;
constexpr int kIdcOneLargePage = 1001;
constexpr int kIdcMultiplePages = 1002;
constexpr const char* kSection = "PDF";
// The JPEG bit in the first word of the DEVMODE's private area.
constexpr std::uint32_t kJpegDevModeBit = 4;

HPDFDRIVER& driver() {
  static HPDFDRIVER handle = nullptr;
  return handle;
}

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

std::string export_printer() { return String_Load(kStrExportPrinter); }

HDC export_context(HGLOBAL devMode, bool wantDC) {
  DEVMODE mode{};
  std::memcpy(&mode, GlobalLock(devMode), sizeof mode);
  GlobalUnlock(devMode);
  const std::string name = export_printer();
  return wantDC ? CreateDC("PDF", name.c_str(), nullptr, &mode)
                : CreateIC("PDF", name.c_str(), nullptr, &mode);
}

// Puts the view's print state back when no export could start: blank chart off, colour on, batch
// mode off. The layout is rebuilt only if a setup change was confirmed.
void after_failed_setup(ViewState* v) {
  v->blankChart = 0;
  v->printWord2 = 1;
  v->idle = 1;
  Print_SetBatchPrinting(v, false);
  if (v->hwnd != nullptr) InvalidateRect(v->hwnd, nullptr, TRUE);
  if (v->setupChanged != 0 && v->hwnd != nullptr) View_Rebuild(v);
}

// The value given to EndDialog becomes the answer of Pdf_ExportOptionDialog, so the 0 of Cancel
// has to differ from both layout constants.
INT_PTR option_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, kIdcOneLargePage, kIdcMultiplePages, kIdcOneLargePage);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        const bool one = IsDlgButtonChecked(dialog, kIdcOneLargePage) == BST_CHECKED;
        EndDialog(dialog, one ? kPdfOneLargePage : kPdfMultiplePages);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool Pdf_InitDriver() {
  // An open handle is reused. A failed attempt leaves it null, so the next call tries again.
  if (driver() != nullptr) return true;
  const std::string name = export_printer();
  driver() = DriverInit(name.c_str());
  if (driver() == nullptr) driver() = PDFDriverInit(name.c_str());
  return driver() != nullptr;
}

HPDFDRIVER Pdf_GetPrinter() {
  Pdf_InitDriver();
  return driver();
}

int Pdf_GetResolution() {
  const int r = Ini_GetInt(kSection, "Resolution", 0);
  return r == 75 || r == 150 || r == 300 || r == 600 || r == 1200 ? r : 600;
}

DWORD Pdf_JpegOptions() {
  if (Ini_GetBool(kSection, "JPEGCompression", 1) == 0) return 0;
  const char q = static_cast<char>(
      std::toupper(static_cast<unsigned char>(Ini_GetString(kSection, "JPEGQuality", "M")[0])));
  return q == 'H' ? kPdfJpegHigh : q == 'L' ? kPdfJpegLow : kPdfJpegMedium;
}

DWORD Pdf_FileNameOptions(const ViewState* v) {
  const bool later = v->bookLayout != 0 && v->bookPrint.bookFirstItem == 0;
  // The sum acts as a combination of bits only while the JPEG constants stay clear of the low
  // three bits, which the 3 and the 7 occupy.
  return Pdf_JpegOptions() + (later ? 7u : 3u);
}

int Pdf_TenthsMm(std::uint32_t units) {
  // An inch is 2400 units or 254 tenths, and 1200 is half the divisor: 4 units give 2216 / 2400 =
  // 0, 5 units give 2470 / 2400 = 1. The product is 64-bit because a large length times 254 would
  // overflow 32 bits.
  return static_cast<int>((std::int64_t{units} * 254 + 1200) / 2400);
}

void Pdf_MakeDevice(ViewState* v, HGLOBAL* devMode, HGLOBAL* devNames) {
  if (v->kind == kViewKindLabelsAndCards)
    v->labelsPrintWord = Print_GetItem(v, kPrintItemLabelStock);
  v->printWord = static_cast<std::int32_t>(Print_GetItem(v, kPrintItemBrightness));
  const std::string name = export_printer();
  Print_FreeBlock(devNames);
  *devNames = Print_MakeNames("WINSPOOL", name.c_str(), "", false);
  Print_FreeBlock(devMode);
  const std::size_t size = sizeof(DEVMODE) + sizeof(std::uint32_t);
  *devMode = GlobalAlloc(GHND, size);
  // Both blocks go before the error is raised, so the caller is left with none. Error has to leave
  // the function here, as the next statement locks the DEVMODE block.
  if (*devNames == nullptr || *devMode == nullptr || name.empty()) {
    Print_FreeBlock(devMode);
    Print_FreeBlock(devNames);
    Error(kErrPrinterNoDevice, 0);
  }
  auto* bytes = static_cast<unsigned char*>(GlobalLock(*devMode));
  DEVMODE mode{};
  std::memcpy(mode.dmDeviceName, name.data(), std::min(name.size(), kPrintDeviceNameMax));
  mode.dmSize = sizeof(DEVMODE);
  mode.dmSpecVersion = 0x400;
  mode.dmDriverExtra = sizeof(std::uint32_t);
  std::memcpy(bytes, &mode, sizeof mode);
  const std::uint32_t extra =
      Ini_GetBool(kSection, "JPEGCompression", 1) != 0 ? kJpegDevModeBit : 0;
  std::memcpy(bytes + sizeof mode, &extra, sizeof extra);
  GlobalUnlock(*devMode);
  if (v->kind != kViewKindLabelsAndCards) {
    v->joinPages = v->printOptions[2] != 0 && Print_GetItem(v, kPrintItemJoinPages) != 0 ? 1 : 0;
    v->multiPage = Print_GetItem(v, kPrintItemMultiPage) != 0 ? 1 : 0;
    // The export printer centres the page: equal margins each way.
    const std::int32_t across = (v->margins.left + v->margins.right) / 2;
    // Averaging keeps the room between the margins: 600 and 1200 become 900 each, still 1800
    // together. A second run changes nothing, because equal margins average to themselves.
    const std::int32_t down = (v->margins.top + v->margins.bottom) / 2;
    v->margins = {across, down, across, down};
    // The inch array runs top, left, bottom, right, unlike the rectangle's left, top, right,
    // bottom, hence the pairs 1 with 3 and 0 with 2.
    const float inches_across = (v->marginInches[1] + v->marginInches[3]) / 2;
    const float inches_down = (v->marginInches[0] + v->marginInches[2]) / 2;
    v->marginInches[0] = v->marginInches[2] = inches_down;
    v->marginInches[1] = v->marginInches[3] = inches_across;
  }
}

// Fills the PRINTDLG without showing a dialog and moves the view to the export printer's geometry.
// On 1 the caller owns pd->hDC and the two memory blocks are already freed; on 0 a printer error
// was cleared and nothing is left to release. Other errors are raised again after the same
// clean-up.
int Pdf_PrintSetup(ViewState* v, HWND owner, PRINTDLG* pd) {
  *pd = PRINTDLG{};
  pd->lStructSize = sizeof(PRINTDLG);
  pd->hwndOwner = owner;
  pd->Flags = PD_NOSELECTION;
  pd->nCopies = 1;
  pd->hInstance = Instance();
  pd->nMinPage = pd->nFromPage = 1;
  pd->nMaxPage = pd->nToPage =
      static_cast<WORD>(std::clamp<std::uint32_t>(v->pagesAcross * v->pagesDown, 1, 0xFFFF));
  pd->lCustData = reinterpret_cast<LPARAM>(v);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Pdf_MakeDevice(v, &pd->hDevMode, &pd->hDevNames);
    v->setupPending = 0;
    if (v->hwnd != nullptr) View_SetRedrawPending(v->hwnd, true);
    pd->hDC = export_context(pd->hDevMode, true);
    if (pd->hDC == nullptr) Error(kErrPrinterNoDevice, 0);
    if (file_of(v) != nullptr) Undo_Begin(file_of(v), 0);
    // The page is measured on a separate context, which is handed to Print_PageGeometry and not
    // deleted here, as in run_print_view; pd->hDC stays reserved for the job.
    HDC ic = export_context(pd->hDevMode, false);
    if (ic == nullptr) Error(kErrPrinterNoDevice, 0);
    Print_PageGeometry(v, ic, v->kind != kViewKindLabelsAndCards);
    if (v->hwnd != nullptr) View_SetRedrawPending(v->hwnd, false);
    Print_FreeBlock(&pd->hDevMode);
    Print_FreeBlock(&pd->hDevNames);
  });
  if (code == 0) return 1;
  if (pd->hDC != nullptr) DeleteDC(pd->hDC);
  pd->hDC = nullptr;
  Print_FreeBlock(&pd->hDevMode);
  Print_FreeBlock(&pd->hDevNames);
  if (v->hwnd != nullptr) View_SetRedrawPending(v->hwnd, false);
  if (code == kErrPrinterOpen || code == kErrPrinterContext || code == kErrPrinterDefault ||
      code == kErrPrinterNoDevice) {
    ErrorClear();
    return 0;
  }
  ErrorLongJmp(code);
}

int Pdf_ExportOptionDialog(HWND owner) {
  return static_cast<int>(
      GvxDlg_Box(Label(kLabelExportOption), owner, nullptr, option_proc, kPdfExportOptionTag));
}

int Pdf_PrintOnePage(ViewState* v, PRINTDLG* pd, int zoom) {
  HDC hdc = pd->hDC;
  const int saved = SaveDC(hdc);
  int result = StartPage(hdc);
  if (result < 0) {
    RestoreDC(hdc, saved);
    return result;
  }
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    v->dc = G32_AllocateDC(hdc);
    // The map mode is given a hundred times the percentage, 10000 for 100, and the 16-bit argument
    // holds zooms up to 655.
    View_SetMapMode(v->dc, static_cast<std::uint16_t>(zoom * 100));
    // Moving the window origin back by the margins puts the drawing one margin in from the page
    // corner: with docOriginX 0 and a left margin of 1200, x = 0 lands 1200 units to the right.
    G32_SetWindowOrgEx(v->dc, v->docOriginX - v->margins.left, v->docOriginY - v->margins.top,
                       nullptr);
    // The whole drawing, also where it is wider or taller than the view's page grid.
    v->pageRect = {v->docOriginX, v->docOriginY,
                   v->docOriginX + static_cast<std::int32_t>(PdfPage_DrawingWidth(v)),
                   v->docOriginY + static_cast<std::int32_t>(PdfPage_DrawingHeight(v))};
    // The whole page: the drawing, its title and its page bottom.
    G32_IntersectClipRect(
        v->dc, v->pageRect.left - v->margins.left - 1, v->pageRect.top - v->margins.top - 1,
        v->pageRect.right + v->margins.right + 1,
        v->pageRect.bottom + static_cast<std::int32_t>(v->titleHeight) + v->margins.bottom + 1);
    v->pageWord = 1;
    v->page = 1;
    View_DrawDocument(v);
  });
  // Reached after success and error alike, so v->dc does not outlive this page.
  if (v->dc != nullptr) {
    G32_FreeDC(v->dc);
    v->dc = nullptr;
  }
  if (code != 0) {
    RestoreDC(hdc, saved);
    ErrorLongJmp(code);
  }
  result = EndPage(hdc);
  if (result < 0 && v->bookLayout != 0 && v->bookPrint.bookToFile != 0) Print_Abort();
  RestoreDC(hdc, saved);
  return result;
}

int Pdf_ExportOnePage(ViewState* v, HWND owner, PRINTDLG* pd, const char* path, int zoom) {
  // Testing the file first lets one that cannot be written be reported before a job starts; a
  // refused StartDoc below tests again to tell the two causes apart.
  if (path == nullptr || !Print_OutputWritable(path)) return kPrintFileInUse;
  HWND disable = GetParent(v->hwnd);
  if (disable != nullptr) EnableWindow(disable, FALSE);
  const std::string name = Gvx_GetAppName();
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), name.c_str(), path, nullptr, 0};
  if (StartDoc(pd->hDC, &doc) <= 0)
    return Print_OutputWritable(path) ? kPrintNotStarted : kPrintFileInUse;
  HWND progress = GvxDlg_Create(Label(kLabelExporting), owner, nullptr, nullptr, 0);
  pd->nFromPage = pd->nToPage = 1;
  const int result = Pdf_PrintOnePage(v, pd, zoom);
  if (progress != nullptr && IsWindow(progress)) DestroyWindow(progress);
  if (result < 0) {
    AbortDoc(pd->hDC);
    return result;
  }
  return EndDoc(pd->hDC);
}

int Pdf_ExportView(ViewState* v, HWND owner, const char* path, int zoom, bool noLayoutQuestion) {
  PRINTDLG pd{};
  if (Pdf_PrintSetup(v, owner, &pd) == 0) {
    after_failed_setup(v);
    return 0;
  }
  // The geometry is now the export printer's, so the fonts are reset before the rebuild lays the
  // view out again. The page count is read only after that.
  Font_ResetObjects();
  if (v->hwnd != nullptr) View_Rebuild(v);
  const std::uint32_t pages = v->pagesAcross * v->pagesDown;
  int layout = kPdfMultiplePages;
  if (v->pageMode == 0) {
    if (pages <= 1 || noLayoutQuestion) {
      layout = kPdfOneLargePage;
    } else {
      HWND frame = v->owner != nullptr ? v->owner->owner : owner;
      layout = Pdf_ExportOptionDialog(frame);
      // Cancel has to undo the first setup: its context is deleted and Print_Setup returns the
      // view to its own printer.
      if (layout == 0) {
        if (pd.hDC != nullptr) DeleteDC(pd.hDC);
        pd.hDC = nullptr;
        Print_Setup(v, false);
        return 0;
      }
    }
  }
  // A single page is also given the one-page layout above, but it still goes through Print_Job, as
  // there is nothing to join.
  const bool one_large = v->pageMode == 0 && layout == kPdfOneLargePage && pages > 1;
  if (one_large) {
    // The paper becomes the whole drawing, reduced when it is larger than a PDF page can be.
    std::uint16_t scale = 100;
    ChartLayout_PageExtent(v, &scale);
    // The paper was reduced to this scale, so a larger zoom would draw past its edge: scale 54
    // turns zoom 100 into 54.
    zoom = std::min(zoom, static_cast<int>(scale));
    // The first context still has the old paper, so it is replaced by one made after the driver
    // received the new size.
    if (pd.hDC != nullptr) DeleteDC(pd.hDC);
    if (Pdf_PrintSetup(v, owner, &pd) == 0) {
      after_failed_setup(v);
      return 0;
    }
    if (v->hwnd != nullptr) {
      View_SetRedrawPending(v->hwnd, true);
      View_Rebuild(v);
      View_SetRedrawPending(v->hwnd, false);
    }
  }
  int result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    result = one_large ? Pdf_ExportOnePage(v, owner, &pd, path, zoom)
                       : Print_Job(v, owner, &pd, true, path);
    if (!Print_IsAborted()) {
      const ErrorCode failed = Print_ResultError(result);
      if (failed != 0) Error(failed, 0);
    }
  });
  // A reported error of a lower level is over: left pending, it would stop the clean-up's
  // repainting.
  if (code != 0 && ErrorLevel(code) <= 4) ErrorClear();
  Print_End(v, owner, &pd, true);
  // The view goes back to its own printer's geometry.
  {
    // The restore has its own frame so that an error in it neither hides the export's outcome nor
    // skips the lines below.
    ErrorFrame restore;
    if (restore.Run([&] { Print_Setup(v, false); }) != 0) ErrorClear();
  }
  if (v->hwnd != nullptr) InvalidateRect(v->hwnd, nullptr, TRUE);
  if (result < 0) v->bookPrint.bookFailed = 1;
  if (code != 0) {
    // Errors above level 4 go on to the caller once the clean-up is done; lower ones end here as
    // 0.
    if (ErrorLevel(code) > 4) ErrorLongJmp(code);
    ErrorClear();
    return 0;
  }
  return result >= 0 ? 1 : 0;
}

// Sets the driver up for the view's own paper. SetDefaultConfigEx comes after the setters, as in
// PdfPage_SetSize, so a new setting belongs before it. An export as one large page later replaces
// paper and margins through ChartLayout_PageExtent.
void Pdf_ConfigureDriver(const ViewState* v, const char* directory, const char* fileName) {
  HPDFDRIVER d = Pdf_GetPrinter();
  SetDefaultDirectory(d, directory);
  SetDefaultFileName(d, fileName);
  SetResolution(d, Pdf_GetResolution());
  SetFileNameOptions(d, Pdf_FileNameOptions(v));
  SetPaperSize(d, kPdfPaperUser);
  SetPaperWidth(d, Pdf_TenthsMm(v->paperWidth));
  SetPaperLength(d, Pdf_TenthsMm(v->paperHeight));
  SetHorizontalMargin(d, 10);
  SetVerticalMargin(d, 10);
  SetDefaultConfigEx(d);
}

int Pdf_ConfigureExport(ViewState* v, const char* directory, const char* fileName,
                        bool noLayoutQuestion) {
  std::string path = directory != nullptr ? directory : "";
  // The separator is added only when missing, so out and out/ both lead to out/a.pdf.
  if (!path.empty() && path.back() != '/') path += '/';
  path += fileName != nullptr ? fileName : "";
  Pdf_ConfigureDriver(v, directory, fileName);
  const int result = Pdf_ExportView(v, v->hwnd, path.c_str(), 100, noLayoutQuestion);
  if (result != 0 && Ini_GetBool(kSection, "AcrobatReader", 0) == 0) {
    MsgBox_StringId(v->hwnd, kStrPdfReaderNote, MB_OK | MB_ICONEXCLAMATION);
    Ini_PutString(kSection, "AcrobatReader", "True");
  }
  return result;
}

int Pdf_ExportFile(ViewState* v, const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  const std::string whole = path;
  const std::size_t slash = whole.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : whole.substr(0, slash);
  const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  return Pdf_ConfigureExport(v, directory.c_str(), name.c_str(), false);
}

// The PDF printer driver's programming interface. The export printer is the program's own: a
// printer name that no print dialog lists, configured through these calls before each document.
// A context made for that name afterwards (CreateDC) writes the configured file: the paper in
// tenths of a millimetre, the resolution in dots per inch, and the output folder and name. The
// option word's bit 2 (value 4) asks that the document be added to the file's earlier ones; a
// document that spans several items (a book) keeps one context instead, so the bit is kept but
// not needed. Bits 17 and 18 hold the JPEG quality of pictures (0 none, 1 low, 2 medium, 3 high).
// No system printer is ever installed, changed or deleted.
#pragma once

#include <string>

#include "platform/win/types.h"

struct PdfDriver;
using HPDFDRIVER = PdfDriver*;

constexpr DWORD kPdfOptionAppend = 0x4;
constexpr DWORD kPdfJpegLow = 0x20000;
constexpr DWORD kPdfJpegMedium = 0x40000;
constexpr DWORD kPdfJpegHigh = 0x60000;
constexpr DWORD kPdfJpegMask = 0x60000;
constexpr short kPdfPaperUser = 256;

// The driver of the named printer; null for an empty name. PDFDriverInit is the same here: our
// printer needs no installing.
HPDFDRIVER DriverInit(LPCSTR printer);
HPDFDRIVER PDFDriverInit(LPCSTR printer);
void DriverEnd(HPDFDRIVER driver);
void SetDefaultDirectory(HPDFDRIVER driver, LPCSTR directory);
void SetDefaultFileName(HPDFDRIVER driver, LPCSTR name);
void SetResolution(HPDFDRIVER driver, int dpi);
void SetFileNameOptions(HPDFDRIVER driver, DWORD options);
void SetPaperSize(HPDFDRIVER driver, short paper);
void SetPaperWidth(HPDFDRIVER driver, int tenths_mm);
void SetPaperLength(HPDFDRIVER driver, int tenths_mm);
void SetHorizontalMargin(HPDFDRIVER driver, int tenths_mm);
void SetVerticalMargin(HPDFDRIVER driver, int tenths_mm);
// The settings so far become the printer's for the next document.
void SetDefaultConfigEx(HPDFDRIVER driver);

// For the printer contexts: what the named export printer was last configured with.
struct PdfDriverConfig {
  std::string path;  // folder and file name
  int dpi = 600;
  int width = 0;  // tenths of a millimetre
  int length = 0;
  int horizontal_margin = 0;  // tenths of a millimetre each side, inside the paper
  int vertical_margin = 0;
  DWORD options = 0;
};
bool pdf_driver_config(const std::string& printer, PdfDriverConfig* out);

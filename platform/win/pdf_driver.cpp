/*
 * Collects the settings of an export printer in a driver object and publishes them by printer
 * name. The setters change just the object; SetDefaultConfigEx copies its state into a shared
 * table, where pdf_driver_config finds it. The table outlives the object, so a driver may be ended
 * before its document is printed.
 */
#include "platform/win/pdf_driver.h"

#include <map>

struct PdfDriver {
  std::string printer;
  std::string directory;
  std::string name;
  // Its path stays empty here; SetDefaultConfigEx builds it in the copy.
  PdfDriverConfig pending;
};

namespace {

// The configuration each export printer's next document takes.
std::map<std::string, PdfDriverConfig>& configured() {
  static std::map<std::string, PdfDriverConfig> table;
  return table;
}

}  // namespace

HPDFDRIVER DriverInit(LPCSTR printer) {
  if (printer == nullptr || *printer == '\0') return nullptr;
  auto* driver = new PdfDriver;
  driver->printer = printer;
  return driver;
}
HPDFDRIVER PDFDriverInit(LPCSTR printer) { return DriverInit(printer); }
void DriverEnd(HPDFDRIVER driver) { delete driver; }

void SetDefaultDirectory(HPDFDRIVER d, LPCSTR directory) {
  if (d != nullptr) d->directory = directory != nullptr ? directory : "";
}
void SetDefaultFileName(HPDFDRIVER d, LPCSTR name) {
  if (d != nullptr) d->name = name != nullptr ? name : "";
}
void SetResolution(HPDFDRIVER d, int dpi) {
  // Zero and negative values are ignored, leaving the earlier resolution.
  if (d != nullptr && dpi > 0) d->pending.dpi = dpi;
}
void SetFileNameOptions(HPDFDRIVER d, DWORD options) {
  if (d != nullptr) d->pending.options = options;
}
// Has no effect: the page comes from the width and length.
void SetPaperSize(HPDFDRIVER, short) {}
void SetPaperWidth(HPDFDRIVER d, int tenths_mm) {
  if (d != nullptr) d->pending.width = tenths_mm;
}
void SetPaperLength(HPDFDRIVER d, int tenths_mm) {
  if (d != nullptr) d->pending.length = tenths_mm;
}
void SetHorizontalMargin(HPDFDRIVER d, int tenths_mm) {
  if (d != nullptr) d->pending.horizontal_margin = tenths_mm;
}
void SetVerticalMargin(HPDFDRIVER d, int tenths_mm) {
  if (d != nullptr) d->pending.vertical_margin = tenths_mm;
}

void SetDefaultConfigEx(HPDFDRIVER d) {
  if (d == nullptr) return;
  PdfDriverConfig config = d->pending;
  config.path = d->directory;
  // "/tmp/out" and "a.pdf" give "/tmp/out/a.pdf"; an empty directory leaves the bare name.
  if (!config.path.empty() && config.path.back() != '/') config.path += '/';
  config.path += d->name;
  // Replaces the printer's earlier configuration; setters called later need another call to count.
  configured()[d->printer] = config;
}

bool pdf_driver_config(const std::string& printer, PdfDriverConfig* out) {
  const auto it = configured().find(printer);
  if (it == configured().end()) return false;
  *out = it->second;
  return true;
}

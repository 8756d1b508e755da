/*
 * Turns a printer name into a heap-allocated handle that later calls cast back, so a handle must
 * come from OpenPrinter and be closed exactly once. The name is checked against the current
 * printer list at opening; DocumentProperties then relies on the name kept in the handle, while
 * DeviceCapabilities takes a bare name and checks it anew.
 */
#include "platform/win/printer_spool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/common_dialog_printers.h"
#include "platform/win/dialog.h"

namespace {

// An open printer: its name, checked against the offered printers when it was opened.
struct OpenedPrinter {
  std::string name;
};

bool offered(const std::string& name) {
  const PrinterList list = printer_list();
  return std::find(list.names.begin(), list.names.end(), name) != list.names.end();
}

}  // namespace

BOOL OpenPrinter(LPCSTR name, HANDLE* printer, void*) {
  if (printer == nullptr) return FALSE;
  *printer = nullptr;
  if (name == nullptr || !offered(name)) return FALSE;
  *printer = new OpenedPrinter{name};
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  if (printer == nullptr) return FALSE;
  delete static_cast<OpenedPrinter*>(printer);
  return TRUE;
}

LONG DocumentProperties(HWND, HANDLE printer, LPCSTR, DEVMODE* out, const DEVMODE* in, DWORD mode) {
  if (printer == nullptr) return -1;
  if (mode == 0) return static_cast<LONG>(sizeof(DEVMODE));
  if ((mode & DM_OUT_BUFFER) == 0 || out == nullptr) return IDOK;
  // Merging happens in a local copy that is written out last, so `in` and `out` may be the same
  // DEVMODE.
  DEVMODE merged = printer_default_devmode(static_cast<OpenedPrinter*>(printer)->name);
  if ((mode & DM_IN_BUFFER) != 0 && in != nullptr) printer_overlay_devmode(&merged, *in);
  *out = merged;
  return IDOK;
}

int DeviceCapabilities(LPCSTR device, LPCSTR, WORD capability, LPSTR out, const DEVMODE*) {
  if (device == nullptr || capability != DC_PAPERS || !offered(device)) return -1;
  const std::vector<short> codes = printer_paper_codes();
  if (out != nullptr) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const WORD code = static_cast<WORD>(codes[i]);
      // Copied as bytes because `out` is a char pointer and need not be aligned for a WORD.
      std::memcpy(out + i * sizeof code, &code, sizeof code);
    }
  }
  return static_cast<int>(codes.size());
}

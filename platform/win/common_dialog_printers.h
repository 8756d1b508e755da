// Private to platform/win: the printers the print dialogs offer. The CUPS queues that `lpstat`
// lists (when it is installed), and always the "PDF file" printer, which prints through the
// drawing layer's PDF printer context.
#pragma once

#include <string>
#include <vector>

#include "platform/win/gdi_types.h"

inline constexpr const char* kPdfPrinter = "PDF file";

struct PrinterList {
  std::vector<std::string> names;  // "PDF file" last
  std::string default_name;        // CUPS's default, else "PDF file"
};

// The printers now (lpstat is asked each time, with a time limit).
PrinterList printer_list();
// The list from lpstat's answers: `destinations` from "lpstat -e" (one name a line) and
// `default_line` from "lpstat -d". Names that are empty, too long for DEVMODE or hold control
// characters are left out.
PrinterList printer_list_from_lpstat(const std::string& destinations,
                                     const std::string& default_line);
// The settings a printer starts with, the papers it takes, and a caller's DEVMODE laid over them
// where its dmFields say a field is set (unknown papers and qualities are not taken).
DEVMODE printer_default_devmode(const std::string& printer);
std::vector<short> printer_paper_codes();
void printer_overlay_devmode(DEVMODE* out, const DEVMODE& in);
// Tests give the list instead of asking lpstat (null: ask again).
void printer_list_set_for_tests(const PrinterList* list);

// The save-as dialog of a rich-text document (a report view's, a book's contents and index, a
// note of the notes page).
#pragma once

#include <string>

#include "app/reports/narrative/gen_report.h"
#include "platform/win/types.h"

// The title and the filter come from the string library (the filter's last character separates
// its description and pattern pairs). The second filter writes the laid-out text, any other rich
// text. True when the file was written; Cancel writes nothing.
bool SaveRtfDlg_Run(HWND owner, GenRpt* report, unsigned title_id, unsigned filter_id);
// The filter text's pairs as the save dialog takes them: every separator (its last character)
// becomes a terminating zero.
std::string SaveRtfDlg_Filter(std::string text);

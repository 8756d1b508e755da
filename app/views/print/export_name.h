// The save dialog of the main window's Export View commands. The default extension follows the
// filter (PDF, CSV, RTF, otherwise TXT), the title names the view, and a name with another
// extension is refused with error 168 while the dialog stays open.
#pragma once

#include <string>

#include "platform/win/types.h"
#include "wrapper/error.h"

// A name whose extension is not the one of the chosen file kind.
inline constexpr ErrorCode kErrExportExtension = 168;

// The default extension for a filter string (compared whole, without regard to case, with the
// PDF, comma-separated and rich-text filters).
std::string ExportView_DefaultExtension(const char* filter);
// True when the name carries an extension other than `extension` (a name without one gets the
// default added).
bool ExportView_ExtensionDiffers(const char* name, const char* extension);
// Runs the dialog: the chosen path into `path` (at most `size` bytes, 260 at most) and the file
// kind's index from 1; 0 when cancelled. The filter's last character separates its parts.
int ExportView_GetFileName(HWND owner, int viewKind, char* path, int size, const char* filter);

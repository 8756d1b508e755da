/*
 * Asks the user for the file to export a view to, through the system's save dialog, and returns
 * the chosen filter's number. ExportView_GetFileName derives the default extension from the filter
 * text and opens the dialog with a hook. When the user confirms, the hook compares the typed
 * extension with that default and keeps the dialog open if they differ.
 */
#include "app/views/print/export_name.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win/common_dialog_file.h"
#include "platform/win/dialog.h"
#include "platform/win/nls.h"
#include "platform/win/window.h"
#include "wrapper/help.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelExportView = 284;
constexpr unsigned kStrPdfFilter = 3231;
constexpr unsigned kStrRichTextFilter = 3238;
constexpr unsigned kStrHtmlFilter = 3240;
constexpr unsigned kStrSpreadsheetFilter = 3239;
constexpr unsigned kStrTitle = 3221;
constexpr unsigned kStrViewNames = 1248;
constexpr int kIdHelp = 7500;
// The dialog's custom data that asks the hook to check the extension.
constexpr LPARAM kCheckExtension = 1;
constexpr int kPathLimit = 260;
// Errors at this level and above are not the dialog's to clear.
constexpr int kPassOnLevel = 6;

// Compares the whole filter text without regard to case. A failed comparison returns 0 and so
// counts as different.
bool same_filter(const std::string& filter, unsigned id) {
  return CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, filter.c_str(), -1, String_Load(id),
                       -1) == CSTR_EQUAL;
}

// Refuses a name of another file kind: error 168's message, and the dialog stays open.
INT_PTR file_ok(HWND child, const OFNOTIFY* notice) {
  const OPENFILENAME* ofn = notice->lpOFN;
  if (ofn == nullptr || ofn->lCustData != kCheckExtension || ofn->lpstrFile == nullptr ||
      ofn->lpstrDefExt == nullptr) {
    return FALSE;
  }
  if (!ExportView_ExtensionDiffers(ofn->lpstrFile, ofn->lpstrDefExt)) return FALSE;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([] { Error(kErrExportExtension, 0); });
  // Serious errors are raised again for an outer frame to handle. Lower ones end here, and the
  // user can correct the name.
  if (code != 0 && ErrorLevel(code) >= kPassOnLevel) ErrorLongJmp(code);
  ErrorClear();
  // Both steps are needed to keep the dialog open: the nonzero message result rejects the name,
  // and returning TRUE tells the dialog that the result was set.
  SetWindowLongPtr(child, DWLP_MSGRESULT, 1);
  return TRUE;
}

INT_PTR hook(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const OFNOTIFY*>(lparam);
      if (notice != nullptr && notice->hdr.code == CDN_FILEOK) return file_ok(child, notice);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == kIdHelp) {
        DlgBoxPostHelpMsg(child);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::string ExportView_DefaultExtension(const char* filter) {
  if (filter == nullptr) return "TXT";
  // A copy: the filter may lie in the shared string buffer the comparisons load into.
  const std::string text = filter;
  if (same_filter(text, kStrPdfFilter)) return "PDF";
  if (same_filter(text, kStrSpreadsheetFilter)) return "CSV";
  if (same_filter(text, kStrRichTextFilter)) return "RTF";
  if (same_filter(text, kStrHtmlFilter)) return "HTM";
  return "TXT";
}

bool ExportView_ExtensionDiffers(const char* name, const char* extension) {
  if (name == nullptr || extension == nullptr) return false;
  // Looking only behind the last slash keeps a dot in a folder name from counting: "/a.b/report"
  // has no extension. Such a name, or one that ends in a dot, is accepted.
  const char* base = std::strrchr(name, '/');
  base = base != nullptr ? base + 1 : name;
  const char* dot = std::strrchr(base, '.');
  if (dot == nullptr || dot[1] == '\0') return false;
  // A web page is as often named .html.
  if (strcasecmp(extension, "HTM") == 0 && strcasecmp(dot + 1, "html") == 0) return false;
  return strcasecmp(dot + 1, extension) != 0;
}

int ExportView_GetFileName(HWND owner, int viewKind, char* path, int size, const char* filter) {
  if (path == nullptr || size < 2 || filter == nullptr) return 0;
  std::string parts = filter;
  // This must come before the separators are replaced, since the comparison needs the whole text
  // and a C string would end at the first null.
  const std::string extension = ExportView_DefaultExtension(parts.c_str());
  if (!parts.empty()) {
    // The filter's last character serves as its separator: "A|*.a|" becomes two strings that each
    // end in a null. The null added below then closes the list, as the dialog requires.
    const char separator = parts.back();
    std::replace(parts.begin(), parts.end(), separator, '\0');
  }
  parts.push_back('\0');
  char view_name[128];
  // The view name gets a buffer of its own, because String_Load fetches the title format while the
  // name is still needed.
  String_LoadBuffer(kStrViewNames + static_cast<unsigned>(viewKind), view_name,
                    static_cast<int>(sizeof view_name));
  char title[256];
  std::snprintf(title, sizeof title, String_Load(kStrTitle), view_name);
  // An empty path opens the dialog without a suggested name.
  path[0] = '\0';
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = Instance();
  ofn.lpstrFilter = parts.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = static_cast<DWORD>(std::min(size, kPathLimit));
  ofn.lpstrDefExt = extension.c_str();
  ofn.lpstrTitle = title;
  ofn.lpTemplateName = Label(kLabelExportView);
  ofn.lpfnHook = hook;
  ofn.lCustData = kCheckExtension;
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
              OFN_EXTENSIONDIFFERENT | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  if (GetSaveFileName(&ofn) == FALSE) return 0;
  // Filter numbers start at 1, and the lower bound keeps a success distinct from the 0 that stands
  // for cancel or failure.
  return static_cast<int>(std::max<DWORD>(1, ofn.nFilterIndex));
}

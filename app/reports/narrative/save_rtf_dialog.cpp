// The save-as dialog of a rich-text document (a report view's, a book's contents and index): the
// common save dialog over the filter pairs of the string library, with the program's child
// template (its Help button) inside, writing the report in the format of the filter chosen.
//
// The child template is always an explorer-style child: the full replacement dialog of the older
// style would have to copy every control of the system's own.
#include <string>

#include "app/reports/narrative/gen_report.h"
#include "app/reports/narrative/save_rtf_dialog.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/files.h"
#include "platform/win/messages.h"
#include "wrapper/error.h"
#include "wrapper/help.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr UINT kHelpButton = 7500;
constexpr std::size_t kSaveNameUnits = 256;
constexpr DWORD kSaveFilterText = 2;  // the second pair: the laid-out text
// Labels of the child templates (the second for the older systems) and the default extension.
constexpr int kLabelNotesExport = 750;
constexpr int kLabelNotesExport95 = 751;
constexpr int kLabelRtfExtension = 820;

INT_PTR save_rtf_hook(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wparam) == kHelpButton) {
    DlgBoxPostHelpMsg(dialog);
    return 1;
  }
  return 0;
}

}  // namespace

std::string SaveRtfDlg_Filter(std::string text) {
  if (text.empty()) return text;
  const char separator = text.back();
  for (char& c : text) {
    if (c == separator) c = '\0';
  }
  return text;
}

bool SaveRtfDlg_Run(HWND owner, GenRpt* report, unsigned title_id, unsigned filter_id) {
  if (report == nullptr) return false;
  const std::string title = String_Load(title_id);
  // The pairs end with an empty text: the string's own end follows its last separator.
  const std::string filter = SaveRtfDlg_Filter(String_Load(filter_id)) + std::string(1, '\0');
  char path[kMaxPath] = {};
  char name[kSaveNameUnits] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = Instance();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrFileTitle = name;
  ofn.nMaxFileTitle = sizeof name;
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = Label(kLabelRtfExtension);
  ofn.lpfnHook = save_rtf_hook;
  ofn.lpTemplateName = Label(Sys_IsWin32NotNT() != 0 ? kLabelNotesExport95 : kLabelNotesExport);
  ofn.Flags =
      OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  if (!GetSaveFileName(&ofn)) return false;
  GenRpt_SaveAs(report, path,
                ofn.nFilterIndex == kSaveFilterText ? kGenRptSaveText : kGenRptSaveRtf);
  return true;
}

/*
 * Shows the system information dialog and reacts to its list and buttons. Dlg_SysInfo packs the
 * caller's texts in a SysInfoInit on its own stack and passes the address as the dialog's creation
 * parameter; sys_info_proc reads it once, at WM_INITDIALOG, and does not keep it. The facts and
 * the tools come from the SysInfo functions, so the code here only places texts and hands choices
 * on.
 */
#include "wrapper/system_info_dialog.h"

#include <string>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/system_info.h"

namespace {

INT_PTR sys_info_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* init = reinterpret_cast<const SysInfoInit*>(lparam);
      for (const SysInfoRow& row : SysInfo_Rows(*init)) {
        SetDlgItemText(dialog, row.control, row.text.c_str());
      }
      for (const std::string& entry : SysInfo_RunEntries()) {
        SendDlgItemMessage(dialog, kSysInfoRunList, LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(entry.c_str()));
      }
      SendDlgItemMessage(dialog, kSysInfoRunList, LB_SETCURSEL, 0, 0);
      Dialog_Center(dialog, FALSE, FALSE);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (id == kSysInfoRunList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        const LRESULT index = SendDlgItemMessage(dialog, kSysInfoRunList, LB_GETCURSEL, 0, 0);
        // The index is negative when nothing is selected. Passing the position on relies on the
        // list keeping the order in which SysInfo_RunEntries filled it.
        if (index >= 0) SysInfo_RunEntry(dialog, static_cast<int>(index));
        return TRUE;
      }
      if (id == IDOK || id == IDCANCEL) {
        Dialog_End(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

const char* text(const char* t) { return t != nullptr ? t : ""; }

}  // namespace

INT_PTR Dlg_SysInfo(HWND owner, const char* version, const char* program_folder,
                    const char* save_folder, const char* printer_name, const char* printer_driver,
                    const char* printer_port) {
  // This local may be passed by address because the dialog is modal: it stays alive until
  // GvxDlg_Box returns.
  SysInfoInit init;
  init.version = text(version);
  init.program_folder = text(program_folder);
  init.save_folder = text(save_folder);
  init.printer_name = text(printer_name);
  init.printer_driver = text(printer_driver);
  init.printer_port = text(printer_port);
  return GvxDlg_Box("IDD_SYSTEM_INFO", owner, nullptr, sys_info_proc,
                    reinterpret_cast<LPARAM>(&init));
}

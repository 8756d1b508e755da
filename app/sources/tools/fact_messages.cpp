/*
 * Shows three modal boxes through one dialog procedure and turns the way each was closed into 0 or
 * 1. The two counts travel as the dialog's init parameter, and a null there leaves the template's
 * own text as it stands. The switch-off setting is written by the procedure and read before the
 * box with counts opens.
 */
#include "app/sources/tools/fact_messages.h"

#include <cstdio>

#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

struct FactErrCounts {
  std::uint32_t found = 0;
  std::uint32_t facts = 0;
};

// One procedure serves the three templates: they differ only in what they hold.
LRESULT fact_err_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (const auto* counts = reinterpret_cast<const FactErrCounts*>(lparam)) {
      char text[512];
      std::snprintf(text, sizeof text, String_Load(kStrFactErrMofN),
                    static_cast<unsigned long>(counts->found),
                    static_cast<unsigned long>(counts->facts));
      SetDlgItemText(dialog, kFactErrText, text);
    }
    SetFocus(GetDlgItem(dialog, IDOK));
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it put the
    // focus on a control of its own choice.
    return FALSE;
  }
  if (message == WM_COMMAND) {
    const int id = LOWORD(wparam);
    // Ticked, the box switches the message off whichever way the dialog ends.
    if (GetDlgItem(dialog, kFactErrDontShow) != nullptr &&
        IsDlgButtonChecked(dialog, kFactErrDontShow) == BST_CHECKED) {
      Ini_PutBool("Options", "ShowFactErr", 0);
    }
    if (id == IDOK || id == IDCANCEL) {
      EndDialog(dialog, 1);
      return 0;
    }
    if (id == kFactErrCheckLocations) {
      EndDialog(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int run(const char* name, HWND parent, const FactErrCounts* counts) {
  const INT_PTR answer =
      GvxDlg_Box(name, parent, fact_err_proc, nullptr, reinterpret_cast<LPARAM>(counts));
  // Only an answer of exactly 0 asks for the location check; a negative answer counts as 1, like a
  // plain close.
  return answer == 0 ? 0 : 1;
}

}  // namespace

int FactErr_EmptyBox(HWND parent) {
  // The answer is dropped, so this box reports 1 whichever button closed it.
  run("GVXDlgFactEmpty", parent, nullptr);
  return 1;
}

int FactErr_NotFoundBox(HWND parent) { return run("GVXDlgFactNotFound", parent, nullptr); }

int FactErr_MofNBox(HWND parent, std::uint32_t found, std::uint32_t facts) {
  if (Ini_GetBool("Options", "ShowFactErr", 1) == 0) return 1;
  const FactErrCounts counts{found, facts};
  return run("GVXDlgFactMofN", parent, &counts);
}

#include "app/shell/help/about_box.h"

#include <string>

#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr unsigned kStringTitle = 1568;
constexpr unsigned kStringNotice = 2704;  // and the two that follow, joined
constexpr int kNoticeParts = 3;

LRESULT about_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    Window_ReplaceTextTokens(dialog);
    About_FillTexts(dialog);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == 0 &&
      (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    ShowWindow(GetDlgItem(dialog, kAboutPicture), SW_HIDE);
    Dialog_End(dialog, 1);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

void About_FillTexts(HWND dialog) {
  SetDlgItemText(dialog, kAboutTitle, String_Load(kStringTitle));
  std::string notice;
  for (int i = 0; i < kNoticeParts; ++i) notice += String_Load(kStringNotice + i);
  SetDlgItemText(dialog, kAboutNotice, notice.c_str());
}

INT_PTR About_Box(HWND owner) { return GvxDlg_Box("GVXDlgAbout", owner, about_proc, nullptr, 0); }

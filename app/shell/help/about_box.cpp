/*
 * Shows the modal About box and supplies its picture and texts. About_Box hands about_proc to the
 * dialog manager; when the dialog starts, about_proc replaces the tokens in its texts and then
 * calls About_FillTexts, which asks About_PictureName for the bitmap that suits the screen.
 * Messages about_proc does not handle go on to GvxDlg_DefWndProc.
 */
#include "app/shell/help/about_box.h"

#include <string>

#include "app/shell/controls/bm_button.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr unsigned kStringTitle = 1568;
constexpr unsigned kStringNotice = 2704;  // and the two that follow, joined
constexpr int kNoticeParts = 3;
constexpr int kLabelPicture256 = 103;
constexpr int kLabelPicture16 = 104;

// The 256-colour picture on a display of more than 7 planes, colour bits, bits a pixel or more
// than 235 palette entries; the 16-colour one on a poorer display.
bool rich_display() {
  // One reading above 7 is enough: a screen with 1 plane of 24 bits is rich through BITSPIXEL,
  // while 4 planes of 1 bit are not.
  HDC screen = GetDC(nullptr);
  const bool rich = GetDeviceCaps(screen, PLANES) > 7 || GetDeviceCaps(screen, COLORRES) > 7 ||
                    GetDeviceCaps(screen, BITSPIXEL) > 7 ||
                    GetDeviceCaps(screen, SIZEPALETTE) > 235;
  ReleaseDC(nullptr, screen);
  return rich;
}

LRESULT about_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    Window_ReplaceTextTokens(dialog);
    About_FillTexts(dialog);
    return 0;
  }
  if (message == WM_QUERYNEWPALETTE || message == WM_PALETTECHANGED) {
    // Windows sends palette messages to top-level windows only, so the dialog passes them to the
    // picture control.
    const LRESULT answer = SendDlgItemMessage(dialog, kAboutPicture, message, wparam, lparam);
    return message == WM_QUERYNEWPALETTE ? answer : 0;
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

const char* About_PictureName() {
  return Label(rich_display() ? kLabelPicture256 : kLabelPicture16);
}

void About_FillTexts(HWND dialog) {
  if (HWND picture = GetDlgItem(dialog, kAboutPicture))
    BmCtrl_SetText(picture, About_PictureName());
  SetDlgItemText(dialog, kAboutTitle, String_Load(kStringTitle));
  std::string notice;
  // Strings 2704, 2705 and 2706 are joined without a separator, so any spacing must be in the
  // strings themselves.
  for (int i = 0; i < kNoticeParts; ++i) notice += String_Load(kStringNotice + i);
  SetDlgItemText(dialog, kAboutNotice, notice.c_str());
}

INT_PTR About_Box(HWND owner) { return GvxDlg_Box("GVXDlgAbout", owner, about_proc, nullptr, 0); }

/*
 * Draws and drives a small progress bar control, runs the dialogs' own handlers, and turns reports
 * of the recording layer into movement on screen. A report reaches CdWriter_ProgressCallback,
 * which asks CdWriter_ProgressStep for a text, a position and a repaint flag, sends these to the
 * dialog's controls and then paints at once. The bar's class must be registered before a dialog
 * whose template holds the bar is created.
 */
#include "companions/gvxr/cd_writer_dialogs.h"

#include <spawn.h>

#include <algorithm>
#include <cstdint>

#include "platform/mfc/app.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win/child_process.h"
#include "platform/win/chrome.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/folders.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

extern char** environ;

namespace {

// The bar's state in its window's extra bytes: the range's top and the position.
constexpr int kBarTop = 0;
// The position lies straight after the top, so the class must reserve room for two LONG values.
constexpr int kBarPos = static_cast<int>(sizeof(LONG));

// While this is null, help pages go to the desktop's opener.
CdWriterPageOpener help_opener = nullptr;

void paint_bar(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT r;
  GetClientRect(window, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  const LONG top = GetWindowLong(window, kBarTop), pos = GetWindowLong(window, kBarPos);
  if (top > 0 && pos > 0) {
    RECT done = r;
    // The product is formed in 64 bits, so a wide bar with a large position cannot overflow. With
    // 200 pixels, position 35 and top 100, the filled part is 70 pixels wide.
    done.right = r.left + static_cast<LONG>((r.right - r.left) * std::int64_t{pos} / top);
    FillRect(dc, &done, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  EndPaint(window, &ps);
}

LRESULT bar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      // Without this first range the top would be 0 and PBM_SETPOS would clamp any position to 0.
      SetWindowLong(window, kBarTop, 100);
      return 0;
    case PBM_SETRANGE: {
      const LONG old = GetWindowLong(window, kBarTop);
      // Only the high word, the upper end, is kept, since the bar starts at 0. The floor of 1
      // keeps the division in paint_bar and the clamp in PBM_SETPOS valid.
      SetWindowLong(window, kBarTop, std::max<LONG>(1, HIWORD(lparam)));
      InvalidateRect(window, nullptr, TRUE);
      return MAKELONG(0, old);
    }
    case PBM_SETPOS: {
      const LONG old = GetWindowLong(window, kBarPos);
      const LONG top = GetWindowLong(window, kBarTop);
      // A position outside the range is moved to its nearer end: with a top of 100, 120 becomes
      // 100 and -5 becomes 0.
      SetWindowLong(window, kBarPos, std::clamp<LONG>(static_cast<LONG>(wparam), 0, top));
      InvalidateRect(window, nullptr, TRUE);
      return old;
    }
    case PBM_GETPOS:
      return GetWindowLong(window, kBarPos);
    // paint_bar fills the whole client area itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint_bar(window);
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

void CdWriter_RegisterProgressBar() {
  WNDCLASS wc{};
  // A second registration under the same name would fail, so a class that is already there is
  // kept.
  if (GetClassInfo(nullptr, kProgressBarClass, &wc)) return;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = bar_proc;
  wc.cbWndExtra = 2 * sizeof(LONG);
  wc.lpszClassName = kProgressBarClass;
  RegisterClass(&wc);
}

void CdWriterDevicesDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kCdWriterDeviceText, m_devices);
}

BOOL CdWriterDevicesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The list is to be read, not edited: OK has the focus and no text is selected.
  SendDlgItemMessage(m_hWnd, kCdWriterDeviceText, EM_SETSEL, 0, 0);
  ::SetFocus(GetDlgItemHandle(IDOK));
  // FALSE tells the dialog manager to leave the focus where it was just put.
  return FALSE;
}

BEGIN_MESSAGE_MAP(CdWriterErrorDlg, CDialog)
ON_BN_CLICKED(kCdWriterHelpButton, &CdWriterErrorDlg::OnHelp)
END_MESSAGE_MAP()

void CdWriterErrorDlg::OnHelp() { CdWriter_ShowHelp(kCdWriterHelpTopic); }

void cd_writer_set_help_opener(CdWriterPageOpener opener) { help_opener = opener; }

bool CdWriter_ShowHelp(UINT topic) {
  const std::string page = find_data_file("help/" + std::to_string(topic) + ".htm");
  if (page.empty()) return false;
  // The page must exist even when an opener is set; the opener's answer is then the result.
  if (help_opener != nullptr) return help_opener(page.c_str());
  const std::string opener = find_program("xdg-open");
  if (opener.empty()) return false;
  // The page is one argument of the desktop's opener; no shell reads it.
  char* argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(page.c_str()), nullptr};
  pid_t pid = 0;
  // True means that the opener was started, not that it has shown the page.
  return ::posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv, environ) == 0;
}

void CdWriter_PaintNow(HWND dialog) {
  // What the display reported (the window shown, parts of it uncovered) becomes paint messages;
  // only those are taken, so the dialog still takes no input while the layer writes.
  MSG msg;
  while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&msg);
  UpdateWindow(dialog);
}

int CdWriter_ProgressCallback(const CdRecStatus& status, void* context) {
  auto* dialog = static_cast<CdWriterProgressDlg*>(context);
  if (dialog == nullptr || dialog->m_hWnd == nullptr) return 1;
  const CdWriterProgressStep step = CdWriter_ProgressStep(dialog->counters, status);
  if (step.text != 0) {
    SetDlgItemText(dialog->m_hWnd, kCdWriterStatusText, AfxLoadString(step.text).c_str());
  }
  // A negative position leaves the bar alone, just as a text of 0 leaves the status line.
  if (step.position >= 0) {
    SendDlgItemMessage(dialog->m_hWnd, kCdWriterProgressBar, PBM_SETPOS,
                       static_cast<WPARAM>(step.position), 0);
  }
  if (step.repaint) {
    // No message loop runs while the layer writes: the dialog is painted from here.
    RedrawWindow(dialog->m_hWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CdWriter_PaintNow(dialog->m_hWnd);
  }
  return 1;
}

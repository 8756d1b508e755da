#include "app/shell/help/splash.h"

#include "app/shell/help/about_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"

namespace {

constexpr std::uintptr_t kSplashTimer = 1;

HWND splash = nullptr;
DWORD shown_at = 0;

LRESULT splash_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    About_FillTexts(dialog);
    return 0;
  }
  if (message == WM_DESTROY && dialog == splash) splash = nullptr;
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

bool escape(const MSG& msg) { return msg.wParam == VK_ESCAPE; }

}  // namespace

HWND Splash_Window() { return splash; }

void Splash_Show(HWND main_window) {
  if (splash != nullptr || Ini_GetBool("Options", "Splash", 1) == 0) return;
  splash = GvxDlg_Create("GVXDlgSplash", main_window, splash_proc, nullptr, 0);
  if (splash == nullptr) return;
  ShowWindow(splash, SW_SHOW);
  UpdateWindow(splash);
  EnableWindow(main_window, FALSE);
  shown_at = GetTickCount();
}

void Splash_End() {
  if (splash == nullptr) return;
  HWND shown = splash;
  bool holding = false;
  bool waiting = GetTickCount() - shown_at < kSplashMinimumMs;
  // A timer wakes the loop when the time is up, so that it waits without spinning.
  if (waiting)
    SetTimer(shown, kSplashTimer, kSplashMinimumMs - (GetTickCount() - shown_at), nullptr);
  MSG msg;
  while (waiting || holding) {
    if (GetMessage(&msg, nullptr, 0, 0) <= 0) {
      // The program is ending: the request stays for the loop that ends it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_TIMER && msg.hwnd == shown && msg.wParam == kSplashTimer) {
      waiting = false;
      continue;
    }
    if (msg.message == WM_KEYDOWN && escape(msg)) {
      holding = true;
      continue;
    }
    if (msg.message == WM_KEYUP && escape(msg)) break;
    if (Message_IsDialog(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (!IsWindow(shown)) return;
  KillTimer(shown, kSplashTimer);
  if (HWND owner = GetWindow(shown, GW_OWNER)) EnableWindow(owner, TRUE);
  ShowWindow(shown, SW_HIDE);
  DestroyWindow(shown);
  splash = nullptr;
}

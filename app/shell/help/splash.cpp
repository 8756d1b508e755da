#include "app/shell/help/splash.h"

#include <algorithm>

#include "app/shell/help/about_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelSplashDialog = 263;
constexpr int kLabelSplashSwitch = 405;
constexpr std::uintptr_t kSplashTimer = 1;
// How often a splash whose end waits for a window it owns looks again.
constexpr UINT kSplashRetryMs = 100;
// Posted to the splash to close it from a hook or a notification that must not destroy it there.
constexpr UINT kMsgSplashClose = WM_USER + 1;
constexpr UINT kMsgSplashFront = WM_USER + 2;

struct Splash {
  HWND window = nullptr;
  DWORD shown_at = 0;
  bool escape_held = false;
  bool time_over = false;
  HHOOK keys = nullptr;
};
Splash splash;

void forget() {
  if (splash.keys != nullptr) UnhookWindowsHookEx(splash.keys);
  splash = Splash{};
}

// Whether a window the splash owns is shown: a message box of the first command, whose owner
// is the main window's last active pop-up, the splash. Destroying the splash would take it down
// unanswered.
bool owns_a_shown_window(HWND shown) {
  struct Search {
    HWND owner;
    bool found;
  } search{shown, false};
  EnumWindows(
      [](HWND w, LPARAM p) {
        auto* s = reinterpret_cast<Search*>(p);
        if (GetWindow(w, GW_OWNER) == s->owner && IsWindowVisible(w)) s->found = true;
        return s->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Gives the owner back its input and takes the splash down; while a window it owns is up, a
// little later.
void close_splash() {
  HWND shown = splash.window;
  if (shown == nullptr) return;
  if (owns_a_shown_window(shown)) {
    SetTimer(shown, kSplashTimer, kSplashRetryMs, nullptr);
    return;
  }
  const bool was_active = GetActiveWindow() == shown;
  KillTimer(shown, kSplashTimer);
  HWND owner = GetWindow(shown, GW_OWNER);
  forget();
  if (owner != nullptr) EnableWindow(owner, TRUE);
  ShowWindow(shown, SW_HIDE);
  DestroyWindow(shown);
  if (owner != nullptr && was_active && IsWindowEnabled(owner)) SetForegroundWindow(owner);
}

// Escape belongs to the splash while it shows, wherever the focus is: held down it keeps the
// splash up, let go it ends it.
LRESULT on_key(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && splash.window != nullptr && wparam == VK_ESCAPE) {
    const bool released = (static_cast<std::uint32_t>(lparam) & 0x80000000u) != 0;
    splash.escape_held = !released;
    if (released) PostMessage(splash.window, kMsgSplashClose, 0, 0);
    return 1;
  }
  return CallNextHookEx(splash.keys, code, wparam, lparam);
}

LRESULT splash_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      About_FillTexts(dialog);
      return 0;
    case WM_TIMER:
      if (wparam != kSplashTimer) break;
      KillTimer(dialog, kSplashTimer);
      splash.time_over = true;
      if (!splash.escape_held) close_splash();
      return 0;
    case kMsgSplashClose:
      if (dialog == splash.window) close_splash();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE && dialog == splash.window) {
        HWND other = reinterpret_cast<HWND>(lparam);
        if (other != nullptr && other == GetWindow(dialog, GW_OWNER)) {
          // The main window it stands over took the activation (the first command switching to
          // its view): the splash stays in front of it.
          PostMessage(dialog, kMsgSplashFront, 0, 0);
        } else if (other != nullptr && GetWindow(other, GW_OWNER) != dialog) {
          // A dialog or message box that takes the activation needs the user: the splash must
          // not stand over it. (Progress boxes show without taking it; a box the splash owns
          // stands over it anyway, and the splash ends once that box is answered.)
          PostMessage(dialog, kMsgSplashClose, 0, 0);
        }
      }
      break;
    case kMsgSplashFront:
      // Raised over its owner without taking the activation back: a view that puts the focus in
      // one of its fields activates the main window again, and the two would pass the
      // activation back and forth for ever, starving the paints and the splash's own timer.
      if (dialog == splash.window) {
        SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      return 0;
    case WM_DESTROY:
      // Its owner may take it down first (the program ending while it shows).
      if (dialog == splash.window) forget();
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

HWND Splash_Window() { return splash.window; }

void Splash_Show(HWND main_window) {
  if (splash.window != nullptr || Ini_GetBool("Options", Label(kLabelSplashSwitch), 1) == 0) {
    return;
  }
  HWND window = GvxDlg_Create(Label(kLabelSplashDialog), main_window, splash_proc, nullptr, 0);
  if (window == nullptr) return;
  splash.window = window;
  splash.shown_at = GetTickCount();
  splash.keys = SetWindowsHookEx(WH_KEYBOARD, on_key, nullptr, 0);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  EnableWindow(main_window, FALSE);
}

void Splash_End() {
  if (splash.window == nullptr) return;
  const DWORD shown_for = GetTickCount() - splash.shown_at;
  if (shown_for >= kSplashMinimumMs) {
    splash.time_over = true;
    if (!splash.escape_held) close_splash();
    return;
  }
  // Over the main window that start-up has just shown, and the active window again.
  SetWindowPos(splash.window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetActiveWindow(splash.window);
  SetTimer(splash.window, kSplashTimer,
           std::max<UINT>(kSplashMinimumMs - shown_for, USER_TIMER_MINIMUM), nullptr);
}

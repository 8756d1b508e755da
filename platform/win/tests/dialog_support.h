// Dialog tests: small stand-in controls that answer WM_GETDLGCODE and the button messages as the
// standard controls do, so that the dialog manager's own rules can be tested on their own, and
// a fixture that registers them and feeds keys through IsDialogMessage.
#pragma once

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "support/window_fixture.h"

namespace dialog_test {

constexpr UINT kBmGetCheck = 0x00F0;
constexpr UINT kBmSetCheck = 0x00F1;
constexpr UINT kBmSetStyle = 0x00F4;
constexpr UINT kBmClick = 0x00F5;
constexpr UINT kEmSetSel = 0x00B1;

// What the stand-ins saw: "id:EM_SETSEL", "id:BM_SETSTYLE=n", "id:char=c".
inline std::vector<std::string>& control_log() {
  static std::vector<std::string> log;
  return log;
}

inline void note(HWND w, const std::string& what) {
  control_log().push_back(std::to_string(GetDlgCtrlID(w)) + ":" + what);
}

// "TButton": push (0), default push (1), auto check box (3), auto radio (9) and group box (7).
inline LRESULT button_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const DWORD type = static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)) & 0xF;
  switch (m) {
    case WM_GETDLGCODE:
      if (type == 1) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == 0) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == 9) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == 7) return DLGC_STATIC;
      return DLGC_BUTTON;
    case kBmSetStyle:
      SetWindowLong(w, GWL_STYLE,
                    (GetWindowLong(w, GWL_STYLE) & ~0xF) | static_cast<LONG>(wp & 0xF));
      note(w, "BM_SETSTYLE=" + std::to_string(wp));
      return 0;
    case kBmGetCheck:
      return GetWindowLongPtr(w, GWLP_USERDATA);
    case kBmSetCheck:
      SetWindowLongPtr(w, GWLP_USERDATA, static_cast<LONG_PTR>(wp));
      return 0;
    case kBmClick:
      if (type == 3) SetWindowLongPtr(w, GWLP_USERDATA, GetWindowLongPtr(w, GWLP_USERDATA) ? 0 : 1);
      if (type == 9) {
        // Auto radio: this one on, the others of its group off.
        HWND parent = GetParent(w);
        for (HWND c = GetNextDlgGroupItem(parent, w, FALSE); c != nullptr && c != w;
             c = GetNextDlgGroupItem(parent, c, FALSE)) {
          SendMessage(c, kBmSetCheck, 0, 0);
        }
        SetWindowLongPtr(w, GWLP_USERDATA, 1);
      }
      note(w, "BM_CLICK");
      SendMessage(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), 0),
                  reinterpret_cast<LPARAM>(w));
      return 0;
    default:
      return DefWindowProc(w, m, wp, lp);
  }
}

// "TEdit": takes characters (appended to its text) and the arrows, selects all on EM_SETSEL.
inline LRESULT edit_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case kEmSetSel:
      note(w, "EM_SETSEL");
      return 0;
    case WM_CHAR: {
      char text[256];
      GetWindowText(w, text, sizeof text);
      std::string s = text;
      s.push_back(static_cast<char>(wp));
      SetWindowText(w, s.c_str());
      return 0;
    }
    default:
      return DefWindowProc(w, m, wp, lp);
  }
}

// "TStatic": a label.
inline LRESULT static_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProc(w, m, wp, lp);
}

// A key pressed and let go (with a modifier held when asked).
inline void tap(UINT vk, UINT modifier = 0) {
  if (modifier) input_key(modifier, true);
  input_key(vk, true);
  input_key(vk, false);
  if (modifier) input_key(modifier, false);
}

// Where a test writes a picture to look at: the test's own folder (made when missing).
inline std::string png_path(const std::string& name) {
  const char* home = std::getenv("GENVORA_HOME");
  const std::filesystem::path dir = home != nullptr ? home : "/tmp";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

// How many top-level windows exist (dialogs that were not destroyed would count).
inline int window_top_levels_count() {
  int n = 0;
  EnumWindows(
      [](HWND, LPARAM p) {
        ++*reinterpret_cast<int*>(p);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  return n;
}

inline void register_stand_ins() {
  struct {
    const char* name;
    WNDPROC proc;
  } const classes[] = {{"TButton", button_proc}, {"TEdit", edit_proc}, {"TStatic", static_proc}};
  for (const auto& c : classes) {
    WNDCLASS wc{};
    wc.lpfnWndProc = c.proc;
    wc.lpszClassName = c.name;
    wc.style = CS_GLOBALCLASS;
    RegisterClass(&wc);
  }
}

inline void unregister_stand_ins() {
  for (const char* name : {"TButton", "TEdit", "TStatic"}) UnregisterClass(name, nullptr);
}

class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    register_stand_ins();
    control_log().clear();
  }
  void TearDown() override {
    WindowTest::TearDown();
    unregister_stand_ins();
  }

  // A key press (with Shift or Alt held when asked) taken through IsDialogMessage of `dialog`,
  // as a modeless dialog's message loop does.
  void Key(HWND dialog, UINT vk, UINT modifier = 0) {
    if (modifier) input_key(modifier, true);
    input_key(vk, true);
    input_key(vk, false);
    if (modifier) input_key(modifier, false);
    PumpDialog(dialog);
  }
  void Type(HWND dialog, const char* text) {
    input_type_text(text);
    PumpDialog(dialog);
  }
  // A scripted user: each time a message loop runs dry, the next step runs (each step must give
  // the loop something to do). When the script has run out the test fails and `give_up` runs;
  // by default it cancels the active dialog, so that no test hangs.
  void Script(std::deque<std::function<void()>> steps, std::function<void()> give_up = {}) {
    script_ = std::move(steps);
    give_up_ = std::move(give_up);
    headless_set_idle_handler([this] {
      if (script_.empty()) {
        ADD_FAILURE() << "a dialog or menu is still open when the script has run out";
        if (give_up_) {
          give_up_();
        } else {
          EndDialog(GetActiveWindow(), IDCANCEL);
          PostMessage(GetActiveWindow(), WM_NULL, 0, 0);
        }
        return;
      }
      auto step = std::move(script_.front());
      script_.pop_front();
      step();
    });
  }
  std::deque<std::function<void()>> script_;
  std::function<void()> give_up_;

  void PumpDialog(HWND dialog) {
    MSG msg;
    for (int n = 0; n < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      if (msg.message == WM_QUIT) break;
      if (IsDialogMessage(dialog, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
};

}  // namespace dialog_test

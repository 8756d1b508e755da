// The keyboard interface of dialogs: IsDialogMessage, tab and group order, the default button
// that follows the focus, and mnemonics.
//
// Controls are taken in template (z-) order. A child window with WS_EX_CONTROLPARENT (a child
// dialog made with DS_CONTROL) is not a control of its own: its controls take its place in the
// order, so that Tab runs through a dialog and the child dialogs inside it as one.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/mnemonic.h"
#include "platform/win/static_control.h"
#include "platform/win/window.h"

namespace {

DWORD style_of(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }

bool is_control_parent(HWND window) {
  return (GetWindowLong(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0;
}

void collect(HWND parent, std::vector<HWND>* out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (is_control_parent(c)) {
      if ((style_of(c) & WS_VISIBLE) && IsWindowEnabled(c)) collect(c, out);
    } else {
      out->push_back(c);
    }
  }
}

std::vector<HWND> controls_of(HWND dialog) {
  std::vector<HWND> all;
  collect(dialog, &all);
  return all;
}

LRESULT dlg_code(HWND control, WPARAM key = 0, MSG* msg = nullptr) {
  return control != nullptr
             ? SendMessage(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg))
             : 0;
}

bool is_push_button(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)); }

// The focus window when it lies in the dialog, else null.
HWND focus_in(HWND dialog) {
  HWND f = GetFocus();
  return f != nullptr && IsChild(dialog, f) ? f : nullptr;
}

// The control of the dialog that holds `window` (the window itself, or its ancestor that is a
// control: an edit inside a combo box belongs to the combo box).
HWND control_holding(HWND dialog, HWND window) {
  const std::vector<HWND> all = controls_of(dialog);
  for (HWND w = window; w != nullptr && w != dialog; w = GetParent(w)) {
    if (std::find(all.begin(), all.end(), w) != all.end()) return w;
  }
  return nullptr;
}

HWND default_button(HWND dialog) {
  DialogState* s = dialog_state(dialog);
  return s != nullptr && s->def_id != 0 ? GetDlgItem(dialog, s->def_id) : nullptr;
}

// The default push button follows the focus: a push button with the focus is the default, and
// when the focus leaves the push buttons the dialog's own default takes the role back.
void move_default(HWND dialog, HWND old_focus, HWND next) {
  HWND def = default_button(dialog);
  if (is_push_button(dlg_code(next))) {
    for (HWND b : {old_focus, def}) {
      if (b != nullptr && b != next) dialog_button_set_default(b, false);
    }
    dialog_button_set_default(next, true);
  } else {
    if (old_focus != nullptr && old_focus != def && (dlg_code(old_focus) & DLGC_DEFPUSHBUTTON)) {
      dialog_button_set_default(old_focus, false);
    }
    if (def != nullptr) dialog_button_set_default(def, true);
  }
}

void press_button(HWND dialog, int id, HWND button) {
  if (button != nullptr && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void press_default(HWND dialog) {
  HWND focus = focus_in(dialog);
  if (focus != nullptr && is_push_button(dlg_code(focus))) {
    press_button(dialog, GetDlgCtrlID(focus), focus);
    return;
  }
  const LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
  const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  press_button(dialog, id, GetDlgItem(dialog, id));
}

void move_in_group(HWND dialog, HWND from, bool previous) {
  HWND next = GetNextDlgGroupItem(dialog, from, previous);
  if (next == nullptr) return;
  dialog_set_focus(dialog, next);
  if (IsWindow(next) && (dlg_code(next) & DLGC_RADIOBUTTON)) SendMessage(next, BM_CLICK, 0, 0);
}

// The control whose mnemonic is `c`, searched from the one after the focus, wrapping.
HWND find_mnemonic(HWND dialog, char c) {
  const std::vector<HWND> all = controls_of(dialog);
  if (all.empty()) return nullptr;
  HWND focus = control_holding(dialog, focus_in(dialog));
  const auto at = std::find(all.begin(), all.end(), focus);
  const std::size_t start = at == all.end() ? 0 : static_cast<std::size_t>(at - all.begin()) + 1;
  for (std::size_t k = 0; k < all.size(); ++k) {
    HWND w = all[(start + k) % all.size()];
    if (!dialog_can_focus(dialog, w)) continue;
    const LRESULT code = dlg_code(w);
    if ((code & DLGC_STATIC) && (style_of(w) & SS_NOPREFIX)) continue;
    char text[256];
    GetWindowText(w, text, sizeof text);
    if (mnemonic_matches(text, c)) return w;
  }
  return nullptr;
}

// Acts on a mnemonic: a label gives the focus to the control after it; a button is pressed; any
// other control takes the focus.
bool do_mnemonic(HWND dialog, char c) {
  HWND w = find_mnemonic(dialog, c);
  if (w == nullptr) return false;
  const LRESULT code = dlg_code(w);
  if (code & DLGC_STATIC) {
    const std::vector<HWND> all = controls_of(dialog);
    auto it = std::find(all.begin(), all.end(), w);
    for (++it; it != all.end(); ++it) {
      if (dialog_can_focus(dialog, *it) && !(dlg_code(*it) & DLGC_STATIC)) {
        dialog_set_focus(dialog, *it);
        break;
      }
    }
    return true;
  }
  if (code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON)) {
    dialog_set_focus(dialog, w);
    if (IsWindow(w)) SendMessage(w, BM_CLICK, 0, 0);
    return true;
  }
  dialog_set_focus(dialog, w);
  return true;
}

BOOL dispatch(MSG* msg) {
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

bool shift_down() { return GetKeyState(VK_SHIFT) < 0; }

}  // namespace

bool dialog_can_focus(HWND dialog, HWND control) {
  for (HWND w = control; w != nullptr && w != dialog; w = GetParent(w)) {
    if (!(style_of(w) & WS_VISIBLE) || (style_of(w) & WS_DISABLED)) return false;
  }
  return control != nullptr;
}

void dialog_button_set_default(HWND button, bool is_default) {
  if (button == nullptr || !IsWindow(button)) return;
  const LRESULT code = dlg_code(button);
  if (is_default && (code & DLGC_UNDEFPUSHBUTTON)) {
    SendMessage(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  } else if (!is_default && (code & DLGC_DEFPUSHBUTTON)) {
    SendMessage(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

void dialog_set_focus(HWND dialog, HWND control) {
  if (control == nullptr || !IsWindow(control)) return;
  HWND old = focus_in(dialog);
  if (dlg_code(control) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
  if (!IsWindow(control)) return;
  move_default(dialog, old != nullptr ? control_holding(dialog, old) : nullptr, control);
  if (IsWindow(control)) SetFocus(control);
}

HWND dialog_first_tab_item(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  const std::vector<HWND> all = controls_of(dialog);
  const std::size_t n = all.size();
  if (n == 0) return nullptr;
  control = control != nullptr ? control_holding(dialog, control) : nullptr;
  const auto at = std::find(all.begin(), all.end(), control);
  auto usable = [&](HWND w) { return (style_of(w) & WS_TABSTOP) && dialog_can_focus(dialog, w); };
  if (at == all.end()) {
    for (std::size_t k = 0; k < n; ++k) {
      HWND w = all[previous ? n - 1 - k : k];
      if (usable(w)) return w;
    }
    return nullptr;
  }
  const std::size_t here = static_cast<std::size_t>(at - all.begin());
  for (std::size_t k = 1; k <= n; ++k) {
    HWND w = all[previous ? (here + n - k) % n : (here + k) % n];
    if (usable(w)) return w;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  if (control == nullptr) return dialog_first_tab_item(dialog);
  control = control_holding(dialog, control);
  if (control == nullptr) return nullptr;
  // The group: from the nearest control at or before this one with WS_GROUP up to the next one
  // with WS_GROUP, among the control's siblings.
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(GetParent(control), GW_CHILD); c != nullptr;
       c = GetWindow(c, GW_HWNDNEXT)) {
    siblings.push_back(c);
  }
  const auto at = std::find(siblings.begin(), siblings.end(), control);
  if (at == siblings.end()) return control;
  std::size_t first = static_cast<std::size_t>(at - siblings.begin());
  while (first > 0 && !(style_of(siblings[first]) & WS_GROUP)) --first;
  std::size_t last = static_cast<std::size_t>(at - siblings.begin());
  while (last + 1 < siblings.size() && !(style_of(siblings[last + 1]) & WS_GROUP)) ++last;
  const std::size_t n = last - first + 1;
  const std::size_t here = static_cast<std::size_t>(at - siblings.begin()) - first;
  for (std::size_t k = 1; k < n; ++k) {
    const std::size_t i = previous ? (here + n - k) % n : (here + k) % n;
    HWND w = siblings[first + i];
    if (dialog_can_focus(dialog, w)) return w;
  }
  return control;
}

BOOL dialog_message(HWND dialog, MSG* msg, bool call_filter) {
  if (msg == nullptr || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (call_filter && CallMsgFilter(msg, MSGF_DIALOGBOX)) return TRUE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR && msg->message != WM_SYSCHAR) {
    return dispatch(msg);
  }
  const LRESULT code = msg->hwnd != dialog ? dlg_code(msg->hwnd, msg->wParam, msg) : 0;
  if (!IsWindow(dialog)) return TRUE;
  if (code & DLGC_WANTMESSAGE) return dispatch(msg);
  HWND focus = focus_in(dialog);
  if (msg->message == WM_KEYDOWN) menu_bar_key_taken();
  switch (msg->message) {
    case WM_KEYDOWN:
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          SendMessage(dialog, WM_NEXTDLGCTL, shift_down() ? 1 : 0, 0);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
          if (code & DLGC_WANTARROWS) break;
          move_in_group(dialog, focus != nullptr ? focus : msg->hwnd,
                        msg->wParam == VK_LEFT || msg->wParam == VK_UP);
          return TRUE;
        case VK_RETURN:
          press_default(dialog);
          return TRUE;
        case VK_ESCAPE:
          press_button(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
          return TRUE;
        default:
          break;
      }
      return dispatch(msg);
    case WM_CHAR: {
      const char c = static_cast<char>(msg->wParam);
      if (code & DLGC_WANTCHARS) return dispatch(msg);
      if (c == '\t' && (code & DLGC_WANTTAB)) return dispatch(msg);
      if (c == '\t' || c == '\r' || c == '\x1b') return TRUE;
      if (do_mnemonic(dialog, c)) return TRUE;
      return dispatch(msg);
    }
    default:  // WM_SYSCHAR: Alt and a letter
      if (do_mnemonic(dialog, static_cast<char>(msg->wParam))) return TRUE;
      return dispatch(msg);
  }
  return dispatch(msg);
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) { return dialog_message(dialog, msg, true); }

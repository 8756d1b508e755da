// The user of a wizard sheet, as the scripted steps of a test act: the active sheet and its
// current page, their controls read back, clicks, keys and typing sent as input.
#pragma once

#include <string>

#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/property_sheet.h"
#include "platform/win/window.h"

struct WizardUser {
  static HWND Sheet() { return GetActiveWindow(); }
  static HWND Page() {
    return reinterpret_cast<HWND>(SendMessage(Sheet(), PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  static HWND Item(int id) { return ::GetDlgItem(Page(), id); }
  static bool Checked(int id) { return IsDlgButtonChecked(Page(), id) == BST_CHECKED; }
  static bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
  static bool Visible(int id) { return IsWindowVisible(Item(id)) != FALSE; }
  static std::string Text(int id) { return TextOf(Item(id)); }
  static std::string TextOf(HWND window) {
    char buffer[300] = {0};
    GetWindowText(window, buffer, sizeof buffer);
    return buffer;
  }
  // The sheet's own buttons: Back 12323, Next 12324, Finish 12325, Cancel, Help.
  static HWND SheetButton(int id) { return ::GetDlgItem(Sheet(), id); }
  static bool Shows(int id) {
    return IsWindowVisible(SheetButton(id)) != FALSE && IsWindowEnabled(SheetButton(id)) != FALSE;
  }

  static POINT Centre(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static void Click(HWND control) {
    const POINT p = Centre(control);
    input_mouse_move(p);
    input_mouse_button(VK_LBUTTON, true, p);
    input_mouse_button(VK_LBUTTON, false, p);
  }
  static void ClickItem(int id) { Click(Item(id)); }
  static void Button(int id) { Click(SheetButton(id)); }
  static void Key(UINT key) {
    input_key(key, true);
    input_key(key, false);
  }
  // Types into the focused control, key by key.
  static void Type(const std::string& text) {
    for (char c : text) {
      const UINT key = c >= 'a' && c <= 'z' ? static_cast<UINT>(c - 'a' + 'A')
                                            : static_cast<UINT>(static_cast<unsigned char>(c));
      input_key(key, true, c);
      input_key(key, false, c);
    }
  }
  // Clicks into a box and types over what it holds.
  static void TypeInto(int id, const std::string& text) {
    SetFocus(Item(id));
    SendMessage(Item(id), EM_SETSEL, 0, -1);
    if (text.empty()) {
      Key(VK_DELETE);
    } else {
      Type(text);
    }
  }
  static void Next() { PostMessage(Sheet(), WM_NULL, 0, 0); }
};

// What the wizards' pages share.
#include "gvxmfc/wizards/wizard_pages.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "platform/mfc/app.h"
#include "platform/mfc/bitmap_button.h"
#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/static_control.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

// Helpers that wizard pages call to read bounded texts, dress their controls and drive the sheet
// around them. Fonts and picture are created on first use, kept in their holder objects and
// deleted by the destructors, so a holder has to outlive the controls that were given its handles.
// The button helpers go from the page to its parent window, so they need a page whose window
// exists; a button that isn't found is skipped. Texts come back as copies cut at the caller's
// limit.
std::string Wizard_Text(const char* text, std::size_t limit) {
  if (text == nullptr) return {};
  return std::string(text, strnlen(text, limit));
}

// The buffer has one place more than the limit for the terminating null, so a limit of 48 gives
// room for 48 characters. It starts zeroed, so a control without text yields an empty string.
std::string Wizard_ItemText(HWND page, int id, std::size_t limit) {
  std::vector<char> buffer(limit + 1, '\0');
  GetDlgItemText(page, id, buffer.data(), static_cast<int>(buffer.size()));
  return buffer.data();
}

namespace {

// Window class names are matched without regard to case, as the system itself does.
bool class_is(HWND window, const char* name) {
  char buffer[64] = {0};
  GetClassName(window, buffer, sizeof buffer);
  return strcasecmp(buffer, name) == 0;
}

HFONT times_font(HDC dc, int points, bool bold) {
  // A negative height asks for character height rather than cell height. At 96 dots per inch, 16
  // points give -16 * 96 / 72 = -21 and 10 points give -13.
  const int height = -points * GetDeviceCaps(dc, LOGPIXELSY) / 72;
  return CreateFont(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                    "Times New Roman");
}

}  // namespace

WizardFonts::~WizardFonts() {
  if (heading_ != nullptr) DeleteObject(heading_);
  if (body_ != nullptr) DeleteObject(body_);
}

void WizardFonts::Apply(HWND page, int heading_id, bool bold_body, bool push_buttons) {
  // Both fonts are made together on the first call, so later calls reuse them and a different
  // bold_body then has no effect.
  if (heading_ == nullptr) {
    HDC dc = GetDC(page);
    heading_ = times_font(dc, 16, true);
    body_ = times_font(dc, 10, bold_body);
    ReleaseDC(page, dc);
  }
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    bool body = class_is(child, "Static");
    if (class_is(child, "Button")) {
      // Check boxes, radio buttons and push buttons share the class "Button"; the type bits of the
      // style tell them apart.
      const DWORD type = static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)) & BS_TYPEMASK;
      const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
      body = !push || push_buttons;
    }
    if (id == heading_id) {
      SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(heading_), FALSE);
    } else if (body) {
      SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(body_), FALSE);
    }
  }
}

WizardPicture::~WizardPicture() {
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
}

void WizardPicture::Show(HWND page, int control_id, UINT bitmap_id) {
  // The bitmap is loaded once; a later call with another bitmap_id still shows the first one.
  if (bitmap_ == nullptr) bitmap_ = AfxLoadBitmap(bitmap_id);
  control_id_ = control_id;
  SendDlgItemMessage(page, control_id, STM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(bitmap_));
}

void WizardPicture::PaintBehind(HWND page, HDC dc) const {
  HWND control = GetDlgItem(page, control_id_);
  BITMAP info{};
  if (bitmap_ == nullptr || control == nullptr || !GetObject(bitmap_, sizeof info, &info)) return;
  RECT at{};
  GetWindowRect(control, &at);
  // The window rectangle is in screen coordinates; its two corners are mapped as two points into
  // the page's, which dc draws in.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&at), 2);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap_);
  BitBlt(dc, at.left, at.top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  // The old bitmap goes back in before the memory context is deleted, so that bitmap_ is no longer
  // selected anywhere.
  SelectObject(memory, old);
  DeleteDC(memory);
}

void Wizard_AskHelp(HWND sheet, LPARAM context, bool post) {
  const UINT message = RegisterWindowMessage("HelpHookMessage");
  HWND owner = GetWindow(sheet, GW_OWNER);
  if (owner == nullptr || message == 0) return;
  if (post) {
    PostMessage(owner, message, 0, context);
  } else {
    SendMessage(owner, message, 0, context);
  }
}

HWND Wizard_Button(const CPropertyPage& page, int id) {
  return GetDlgItem(::GetParent(page.m_hWnd), id);
}

void Wizard_SetButtons(const CPropertyPage& page, DWORD flags) {
  SendMessage(::GetParent(page.m_hWnd), PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}

void Wizard_CaptionButton(const CPropertyPage& page, int id, UINT string_id) {
  if (HWND button = Wizard_Button(page, id); button != nullptr) {
    SetWindowText(button, AfxLoadString(string_id).c_str());
  }
}

void Wizard_ShowButton(const CPropertyPage& page, int id, bool show) {
  if (HWND button = Wizard_Button(page, id); button != nullptr) {
    ShowWindow(button, show ? SW_SHOW : SW_HIDE);
  }
}

void Wizard_EnableButton(const CPropertyPage& page, int id, bool enable) {
  if (HWND button = Wizard_Button(page, id); button != nullptr) EnableWindow(button, enable);
}

int Wizard_Message(HWND owner, UINT text_id, UINT caption_id, UINT type) {
  return MessageBox(owner, AfxLoadString(text_id).c_str(), AfxLoadString(caption_id).c_str(), type);
}

HWND Wizard_NextFocus(HWND page, HWND from, bool forward) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  const auto takes_focus = [](HWND w) {
    return (GetWindowLong(w, GWL_STYLE) & WS_TABSTOP) != 0 && IsWindowEnabled(w) &&
           IsWindowVisible(w);
  };
  const int n = static_cast<int>(children.size());
  int at = -1;
  for (int i = 0; i < n; ++i) {
    if (children[static_cast<std::size_t>(i)] == from) at = i;
  }
  // An unknown or null start is placed so that the first step lands on the first child going
  // forward, or the last going backward.
  if (at < 0) at = forward ? n - 1 : 0;
  for (int step = 1; step <= n; ++step) {
    // Adding n before the second remainder keeps the index from going negative: from 0 backward
    // among 3 children, (-1 % 3 + 3) % 3 = 2. Step n comes back to the start itself, which is
    // returned if nothing else qualifies.
    const int i = ((at + (forward ? step : -step)) % n + n) % n;
    if (takes_focus(children[static_cast<std::size_t>(i)])) {
      return children[static_cast<std::size_t>(i)];
    }
  }
  return nullptr;
}

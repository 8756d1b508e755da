// Data exchange and validation.
#include "platform/mfc/data_exchange.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/mfc/app.h"
#include "platform/mfc/wnd.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

namespace {

// Compares without regard to ASCII case, because window class names ignore it: setting bit 0x20
// turns 'C' (0x43) into 'c' (0x63), so "ComboBox" equals "combobox". If GetClassName fails, the
// buffer stays empty and matches no real name.
bool is_class(HWND window, const char* name) {
  char buffer[32] = {};
  GetClassName(window, buffer, sizeof buffer);
  for (std::size_t i = 0;; ++i) {
    const char a = static_cast<char>(buffer[i] | (buffer[i] >= 'A' && buffer[i] <= 'Z' ? 0x20 : 0));
    const char b = static_cast<char>(name[i] | (name[i] >= 'A' && name[i] <= 'Z' ? 0x20 : 0));
    if (a != b) return false;
    if (a == '\0') return true;
  }
}

// The refusal messages of data exchange: plain texts of the class layer.
[[noreturn]] void refuse(CDataExchange* dx, const std::string& text) {
  // The message comes first because Fail does not return; the focus is then set after the box has
  // closed.
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL save_and_validate)
    : m_bSaveAndValidate(save_and_validate), m_pDlgWnd(dialog) {}

HWND CDataExchange::PrepareCtrl(int id) {
  // Stored even when null, so that a later Fail does not focus the control of an earlier exchange.
  last_control_ = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  last_is_edit_ = false;
  return last_control_;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  PrepareCtrl(id);
  // Must follow PrepareCtrl, which clears the flag.
  last_is_edit_ = true;
  return last_control_;
}

void CDataExchange::Fail() {
  // Focus moves only while saving. While loading, Fail just throws.
  if (m_bSaveAndValidate && last_control_ != nullptr) {
    SetFocus(last_control_);
    if (last_is_edit_) SendMessage(last_control_, EM_SETSEL, 0, -1);
  }
  throw CUserException();
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  HWND control = dx->PrepareEditCtrl(id);
  // A missing control leaves the member as it was, for loading and saving alike.
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    const int length = GetWindowTextLength(control);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowText(control, text.data(), length + 1);
    // GetWindowTextLength may answer more than the real length, so the count actually copied
    // decides the size; a failed copy gives an empty string.
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    value = std::move(text);
  } else {
    SetWindowText(control, value.c_str());
  }
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (control == nullptr) return;
  if (!dx->m_bSaveAndValidate) {
    SetWindowText(control, std::to_string(value).c_str());
    return;
  }
  char text[64] = {};
  GetWindowText(control, text, sizeof text);
  char* end = nullptr;
  // strtol sets errno only on overflow and never clears it, so an older ERANGE would otherwise
  // refuse a good number.
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  // An empty text leaves end at the start and is refused; "12 " passes, since the loop above skips
  // trailing blanks; "12a" stops at the letter and is refused. The INT_MIN and INT_MAX tests
  // matter where long is wider than int, as for 3000000000.
  if (end == text || end == nullptr || *end != '\0' || errno == ERANGE || parsed < INT_MIN ||
      parsed > INT_MAX) {
    refuse(dx, "Please enter a whole number.");
  }
  // Reached only by an accepted number, since refuse throws; a refused text leaves the member
  // unchanged.
  value = static_cast<int>(parsed);
}

void DDV_MaxChars(CDataExchange* dx, const std::string& value, int max) {
  // Relies on the DDX_ call just before it, so the two must stay together and name the same field.
  HWND control = dx->LastControl();
  if (!dx->m_bSaveAndValidate) {
    if (control == nullptr) return;
    // A combo box takes the limit through its own message rather than the edit control's.
    const UINT limit = is_class(control, "combobox") ? CB_LIMITTEXT : EM_LIMITTEXT;
    SendMessage(control, limit, static_cast<WPARAM>(max), 0);
    return;
  }
  if (static_cast<int>(value.size()) > max) {
    refuse(dx, "Please enter no more than " + std::to_string(max) + " characters.");
  }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max) {
  if (!dx->m_bSaveAndValidate) return;
  // Both limits are allowed values: for 1 to 10, 0 and 11 are refused. The DDX_ call has already
  // stored the number by then, and a refusal does not restore the old one.
  if (value < min || value > max) {
    refuse(dx, "Please enter a number from " + std::to_string(min) + " to " + std::to_string(max) +
                   ".");
  }
}

void DDX_Radio(CDataExchange* dx, int first_id, int& index) {
  HWND control = dx->PrepareCtrl(first_id);
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate) index = -1;
  int i = 0;
  // The test comes at the end because the first button normally carries WS_GROUP itself and would
  // stop the loop at once.
  do {
    // Only radio buttons are counted. With two buttons, a label and a third button, the indices
    // are 0, 1 and 2.
    if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (dx->m_bSaveAndValidate) {
        if (SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) index = i;
      } else {
        SendMessage(control, BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      ++i;
    }
    // Follows the sibling order, which for a dialog is the order of the controls in its template.
    control = GetWindow(control, GW_HWNDNEXT);
  } while (control != nullptr && (GetWindowLong(control, GWL_STYLE) & WS_GROUP) == 0);
}

void DDX_Check(CDataExchange* dx, int id, int& state) {
  HWND control = dx->PrepareCtrl(id);
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    state = static_cast<int>(SendMessage(control, BM_GETCHECK, 0, 0));
  } else {
    // Only the three states exist; anything else shows as unchecked.
    const int shown = state >= 0 && state <= 2 ? state : 0;
    SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(shown), 0);
  }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // Returns before PrepareCtrl, so on later exchanges the last prepared control stays that of the
  // previous DDX_ call.
  if (control.m_hWnd != nullptr) return;
  HWND window = dx->PrepareCtrl(id);
  if (window != nullptr) control.SubclassWindow(window);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    // CB_ERR is -1, which gives the "none" value directly; sending -1 back when loading clears the
    // selection.
    index = static_cast<int>(SendMessage(control, CB_GETCURSEL, 0, 0));
  } else {
    SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}

// Meant for single-selection lists, since LB_SETCURSEL does not work on multiple-selection ones.
void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    index = static_cast<int>(SendMessage(control, LB_GETCURSEL, 0, 0));
  } else {
    SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}

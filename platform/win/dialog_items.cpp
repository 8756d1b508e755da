// The calls that reach a dialog's controls by id.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"

// A missing control answers 0, which the caller cannot tell from a control that answered 0 itself.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessage(control, message, wparam, lparam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SetWindowText(control, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied first, so the caller has a valid empty string even when the control is missing.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr || buffer == nullptr || size <= 0) return 0;
  return static_cast<UINT>(GetWindowText(control, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  // The same bits give different texts: 0xFFFFFFFF is written "-1" when signed and "4294967295"
  // when not.
  const std::string text =
      is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemText(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  // Set to TRUE only just before a successful return, so each early return reports failure; this
  // tells a real 0 from an error.
  if (translated != nullptr) *translated = FALSE;
  char text[64];
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return 0;
  // A longer text cannot be a number that fits.
  if (GetWindowTextLength(control) >= static_cast<int>(sizeof text)) return 0;
  GetWindowText(control, text, sizeof text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  // Without is_signed even "-0" is refused, while a plus sign is accepted either way.
  if (negative && !is_signed) return 0;
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<unsigned>(*p - '0');
    // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
    // cannot overflow its 64 bits.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0') return 0;
  if (is_signed) {
    // The negative side reaches one further: 2147483648 is accepted only with a minus sign.
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (translated != nullptr) *translated = TRUE;
    // Negated in 64 bits, as 2147483648 does not fit an int; "-5" comes back as 0xFFFFFFFB, which
    // the caller casts to int.
    const long long s = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return static_cast<UINT>(static_cast<int>(s));
  }
  if (translated != nullptr) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessage(control, BM_SETCHECK, check, 0);
  return TRUE;
}

// Answers 0 both for an unchecked button and for a missing one.
UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog)) return FALSE;
  // Every child with an id in the range, in z-order, as the buttons of one group lie together.
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(c);
    if (id < first || id > last) continue;
    // When check lies outside first to last, every button in the range ends up unchecked.
    SendMessage(c, BM_SETCHECK, id == check ? 1 : 0, 0);
  }
  return TRUE;
}

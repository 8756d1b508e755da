#include "platform/win/message_box.h"

#include <utility>

namespace {

MessageBoxAnswerer answerer;
unsigned beeps = 0;

}  // namespace

int message_box_cancel_answer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_YESNOCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

void set_message_box_answerer(MessageBoxAnswerer a) { answerer = std::move(a); }

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (answerer) return answerer(owner, text, caption, type);
  return message_box_cancel_answer(type);
}

BOOL MessageBeep(UINT) {
  ++beeps;
  return TRUE;
}

unsigned message_beep_count() { return beeps; }

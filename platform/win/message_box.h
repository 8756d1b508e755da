// Message boxes and beeps.
#pragma once

#include <functional>

#include "platform/win/types.h"

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a message box and returns the button chosen, or 0 when the box could not be shown.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL MessageBeep(UINT type);

// Who answers message boxes. Tests (and the headless display, where nobody can click) install
// an answerer; without one a box is answered with its cancelling button (Cancel, No, or OK when
// that is the only one), which never starts a retry loop.
using MessageBoxAnswerer = std::function<int(HWND owner, LPCSTR text, LPCSTR caption, UINT type)>;
void set_message_box_answerer(MessageBoxAnswerer answerer);
// The button that cancels a box of this type.
int message_box_cancel_answer(UINT type);
// How many times MessageBeep was called: lets tests see that a beep was given.
unsigned message_beep_count();

// Message boxes and beeps.
#pragma once

#include <functional>

#include "platform/win/dialog.h"
#include "platform/win/types.h"

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x0006;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFBUTTON4 = 0x0300;
constexpr UINT MB_DEFMASK = 0x0F00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_HELP = 0x4000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Shows a message box and returns the button chosen, or 0 when the box could not be shown. The
// box is a modal dialog (message-filter code MSGF_MESSAGEBOX) centred on the screen, captioned
// "Error" without a caption, with the icon of MB_ICON*, the text (wrapped, '&' shown as it is)
// and the buttons of the type (and Help with MB_HELP, which sends WM_HELP to the owner); the
// default button is the one MB_DEFBUTTONn names. Escape answers Cancel where the box has a
// Cancel button, OK in a box with OK alone, and nothing otherwise. The owner is disabled while
// the box is up; with MB_TASKMODAL and no owner, every top-level window of the program is.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL MessageBeep(UINT type);

// Who answers message boxes. Tests install an answerer, which answers without a box. Without
// one, the headless display (where nobody can click) answers with the box's cancelling button
// (Cancel, No, Abort, or OK when that is the only one), which never starts a retry loop; a test
// that drives real boxes with scripted input asks for them with
// set_message_box_real_when_headless.
using MessageBoxAnswerer = std::function<int(HWND owner, LPCSTR text, LPCSTR caption, UINT type)>;
void set_message_box_answerer(MessageBoxAnswerer answerer);
void set_message_box_real_when_headless(bool real);
// The button that cancels a box of this type.
int message_box_cancel_answer(UINT type);
// How many times MessageBeep was called: lets tests see that a beep was given.
unsigned message_beep_count();

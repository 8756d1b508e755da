// Keyboard and mouse input: virtual keys, the key state tables, the mouse position, and the entry
// through which the display backends (and tests, as a scripted user) feed input into the queue.
//
// Input waits in the queue as raw events until GetMessage or PeekMessage reaches it. Only then is
// it turned into a message for a window: keys go to the focus window (or, without one, to the
// active window as system keys); mouse events go to the capture window or to the window under the
// pointer, which is asked with WM_NCHITTEST, told with WM_SETCURSOR and activated with
// WM_MOUSEACTIVATE. The key state that GetKeyState reports moves as key messages are taken off
// the queue; GetAsyncKeyState follows the events as they arrive.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SELECT = 0x29;
constexpr UINT VK_PRINT = 0x2A;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
// '0'-'9' and 'A'-'Z' are their own virtual keys.
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;       // ;:
constexpr UINT VK_OEM_PLUS = 0xBB;    // =+
constexpr UINT VK_OEM_COMMA = 0xBC;   // ,<
constexpr UINT VK_OEM_MINUS = 0xBD;   // -_
constexpr UINT VK_OEM_PERIOD = 0xBE;  // .>
constexpr UINT VK_OEM_2 = 0xBF;       // /?
constexpr UINT VK_OEM_3 = 0xC0;       // `~
constexpr UINT VK_OEM_4 = 0xDB;       // [{
constexpr UINT VK_OEM_5 = 0xDC;       // \|
constexpr UINT VK_OEM_6 = 0xDD;       // ]}
constexpr UINT VK_OEM_7 = 0xDE;       // '"

// The high bit (the result is negative) while the key is down; bit 0 while a toggle key (Caps
// Lock, Num Lock, Scroll Lock, and any other key, as the system counts presses) is on.
SHORT GetKeyState(int virtual_key);
SHORT GetAsyncKeyState(int virtual_key);
BOOL GetKeyboardState(BYTE* state256);
BOOL SetKeyboardState(const BYTE* state256);

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// ---- Feeding input (display backends and tests) ----

// A key went down or up. `character` is the Windows-1252 character the key gives with the current
// modifiers when the display knows it (0: TranslateMessage works it out from a US layout).
// `scan_code` is the hardware key number (0: made up from the virtual key).
void input_key(UINT virtual_key, bool down, char character = 0, UINT scan_code = 0,
               bool extended = false);
// Sets a toggle key's state without a key message (the display's state at start-up).
void input_set_toggle(UINT virtual_key, bool on);
// The pointer moved to a screen point; moves that follow each other are merged.
void input_mouse_move(POINT screen);
// A button (VK_LBUTTON, VK_RBUTTON or VK_MBUTTON) went down or up at a screen point.
void input_mouse_button(UINT button, bool down, POINT screen);
// The wheel turned by delta (120 a notch, positive away from the user).
void input_mouse_wheel(int delta, POINT screen);
// Types text: a key down and up for each character (Windows-1252), with Shift where the US
// layout needs it.
void input_type_text(const char* text);
// Forgets all key and button state and any input not yet taken (tests start clean).
void input_reset();

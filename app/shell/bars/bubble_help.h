// Bubble help: a small note beside the mouse when it rests over an element that has an
// explanation. Three hooks of the program's thread watch the input (a mouse move arms it; a
// click, a key or an opened menu hides the note and disarms it until the mouse moves again) and
// a 500 ms timer asks the main window (message 2076) what lies under a mouse that has rested for
// the delay. Once a note was hidden by moving off its element, the next element's note shows at
// once. Texts come from the balloon-text pack GVXBUB32. The whole aid is switched by [Options]
// BubbleHelp; settings BubbleDelay, BubbleTextColor, BubbleColor, BubbleShadowColor, BubbleFont
// and BubbleFontSize in the same section. Input after more than ten idle minutes records the
// idle time as a usage event.
#pragma once

#include "app/shell/bars/bubble_request.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

constexpr unsigned kBubbleTimerMs = 500;
constexpr unsigned kBubbleIdleMs = 600000;
// Errors of the start: a font, class, hook or timer that cannot be made; the shown warning.
constexpr int kErrBubbleStart = 101;
constexpr int kErrBubbleLibrary = 209;
constexpr unsigned kMsgBubbleWarning = 10200;

// Start-up, after the first command is posted: reads the settings, makes the note's window,
// installs the hooks and the timer and loads the balloon texts. A start that fails shows warning
// 200 and leaves bubble help (and the cue cards) off.
void Bubble_Init(HWND main_window);
void Bubble_Shutdown();
bool Bubble_IsOn();
// A balloon text in the shared string buffer (the next string load overwrites it); empty while
// bubble help is off or the pack has none.
const char* Bubble_LoadText(int id);
// For a window answering 2076: the balloon text id and the element's rectangle, given in the
// window's client coordinates.
void Bubble_SetRect(HWND window, BubbleRequest* request, int id, const RECT& rect);

// What the note shows now (tests and screenshots).
HWND Bubble_Window();
bool Bubble_IsShown();
const char* Bubble_Text();

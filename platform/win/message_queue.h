// The message queue of the user-interface thread: sending, posting, getting and dispatching
// messages, and nested modal loops.
//
// SendMessage calls the window procedure at once. Posted messages wait in the queue. GetMessage
// and PeekMessage take, in this order: posted messages, then input (keys and mouse, see input.h),
// then WM_QUIT once PostQuitMessage was called, then WM_PAINT for a window that needs painting
// (parents before children), then WM_TIMER for a timer that is due. WM_PAINT is never removed by
// taking it: it comes back until the window is validated (BeginPaint does that).
//
// Exceptions thrown by window procedures pass through SendMessage, DispatchMessage and the modal
// loops; the queue's own state (nesting depth, the message being dispatched) is restored on the
// way out, so the queue stays usable.
#pragma once

#include <functional>

#include "platform/win/messages.h"
#include "platform/win/types.h"

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// An invalid window answers 0 (ERROR_INVALID_WINDOW_HANDLE). HWND_BROADCAST sends to every
// top-level window and answers 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// A null window posts a thread message (hwnd null in the MSG).
BOOL PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
// 0 for WM_QUIT, -1 for an invalid window filter, else nonzero. The window filter takes that
// window's and its descendants' messages (and (HWND)-1 thread messages only); the range filter
// takes messages from first to last (0, 0: all). WM_QUIT passes any filter.
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Posts WM_CHAR (WM_SYSCHAR) for a key-down that gives a character.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of msg->hwnd; a WM_TIMER with a timer procedure calls that instead.
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exit_code);
// The same number for the same name (case-insensitive) for the life of the process, from 0xC000.
UINT RegisterWindowMessage(LPCSTR name);
// Waits until the queue has something new.
BOOL WaitMessage();
DWORD GetMessageTime();
// The screen position of the pointer when the last message was taken, packed like lParam.
DWORD GetMessagePos();
BOOL InSendMessage();
// True when input waits in the queue.
BOOL GetInputState();

// ---- Modal loops ----

struct ModalLoopOptions {
  // The message-filter hook code the loop's messages are offered with (MSGF_DIALOGBOX, MSGF_MENU,
  // or a code of the caller's own).
  int filter_code = 0;
  // Answers true when the loop is to end; asked before each message.
  std::function<bool()> done;
  // Offered each message after the hooks; answers true when it dealt with the message.
  std::function<bool(MSG& msg)> pre_dispatch;
  // When set, WM_ENTERIDLE (idle_reason, idle_source) goes to this window each time the queue
  // runs empty.
  HWND idle_owner = nullptr;
  WPARAM idle_reason = 0;
  HWND idle_source = nullptr;
};

// Runs a nested message loop until options.done() answers true (then true) or WM_QUIT arrives
// (then false, and the quit is posted again so that the outer loop ends too). Each message not
// claimed by a WH_MSGFILTER hook or pre_dispatch is translated and dispatched. The wait for
// messages is the display backend's.
bool run_modal_loop(const ModalLoopOptions& options);
// How many modal loops run inside each other now.
int modal_loop_depth();

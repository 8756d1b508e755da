// Thread hooks: procedures that see messages before their windows do.
//
// WH_GETMESSAGE sees every message GetMessage or PeekMessage returns (and may change it);
// WH_KEYBOARD and WH_MOUSE see key and mouse input as it is taken from the queue (HC_ACTION) or
// only looked at (HC_NOREMOVE), and a nonzero answer throws the input away; WH_MSGFILTER sees the
// messages of modal loops (dialogs, message boxes, menus) through CallMsgFilter, and a nonzero
// answer means the hook dealt with the message. The newest hook of a kind runs first and passes
// on with CallNextHookEx. A hook removed while hooks run is skipped from then on.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wparam, LPARAM lparam);

constexpr int WH_MSGFILTER = -1;
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_CBT = 5;
constexpr int WH_MOUSE = 7;

constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;

constexpr int MSGF_DIALOGBOX = 0;
constexpr int MSGF_MESSAGEBOX = 1;
constexpr int MSGF_MENU = 2;
constexpr int MSGF_SCROLLBAR = 5;
constexpr int MSGF_NEXTWINDOW = 6;
constexpr int MSGF_USER = 4096;

struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  std::uintptr_t dwExtraInfo;
};

// Only hooks of the calling thread (thread_id 0 or the current thread's id) are supported; the
// kinds above but WH_CALLWNDPROC and WH_CBT.
HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE module, DWORD thread_id);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Passes the event to the hook after `hook` in its chain; 0 when it was the last.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);
// Offers a modal loop's message to the WH_MSGFILTER hooks with the loop's code.
BOOL CallMsgFilter(MSG* msg, int code);

// ---- For the window system ----
// Runs the chain of a kind; 0 when there are no hooks.
LRESULT hook_call(int kind, int code, WPARAM wparam, LPARAM lparam);
bool hook_installed(int kind);
// Removes every hook (tests start clean).
void hook_reset();

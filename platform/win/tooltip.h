// The tooltip control (class "tooltips_class32", TOOLTIPS_CLASS): a small pop-up note that
// shows a tool's text when the mouse rests on the tool.
//
// A tool is a rectangle of a window (uId an id of the owner's choosing) or a whole window
// (TTF_IDISHWND: uId is that window). The tooltip sees the mouse through TTM_RELAYEVENT, or by
// itself for tools added with TTF_SUBCLASS. When the mouse has rested on a tool for the initial
// delay the note shows below the pointer (without taking the activation) and goes after the
// auto-pop delay, or at once on a click, a key, TTM_POP, or the mouse leaving the tool; moving to
// another tool while a note shows changes it at once. Text given as LPSTR_TEXTCALLBACK is asked
// of the tool's window each time with WM_NOTIFY TTN_GETDISPINFO (TTN_NEEDTEXT); TTN_SHOW and
// TTN_POP tell it when the note shows and goes. Without TTS_ALWAYSTIP notes show only while the
// tool's top-level window is the active one. The delays run on the window system's timers.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/nmhdr.h"
#include "platform/win/types.h"

inline constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";

// Styles.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;

// Tool flags.
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_RTLREADING = 0x0004;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRACK = 0x0020;
constexpr UINT TTF_ABSOLUTE = 0x0080;
constexpr UINT TTF_TRANSPARENT = 0x0100;

// TTM_SETDELAYTIME: which delay. TTDT_AUTOMATIC sets all three from the initial one (the
// auto-pop delay ten times it, the reshow delay a fifth); a negative time restores the default.
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;

// Text to be asked for when needed.
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(static_cast<std::intptr_t>(-1));

struct TOOLINFO {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;           // the window that holds the tool and hears its notifications
  std::uintptr_t uId;  // the tool's id, or with TTF_IDISHWND the tool's window
  RECT rect;           // the tool, in hwnd's client coordinates (not with TTF_IDISHWND)
  HINSTANCE hinst;     // where lpszText names a string resource (MAKEINTRESOURCE)
  LPSTR lpszText;      // the text, a string id, or LPSTR_TEXTCALLBACK
  LPARAM lParam;
};
using LPTOOLINFO = TOOLINFO*;

struct TTHITTESTINFO {
  HWND hwnd;
  POINT pt;
  TOOLINFO ti;
};

// Messages.
constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_ADDTOOL = WM_USER + 4;
constexpr UINT TTM_DELTOOL = WM_USER + 5;
constexpr UINT TTM_NEWTOOLRECT = WM_USER + 6;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLINFO = WM_USER + 8;
constexpr UINT TTM_SETTOOLINFO = WM_USER + 9;
constexpr UINT TTM_HITTEST = WM_USER + 10;
constexpr UINT TTM_GETTEXT = WM_USER + 11;
constexpr UINT TTM_UPDATETIPTEXT = WM_USER + 12;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_ENUMTOOLS = WM_USER + 14;
constexpr UINT TTM_GETCURRENTTOOL = WM_USER + 15;
constexpr UINT TTM_WINDOWFROMPOINT = WM_USER + 16;
constexpr UINT TTM_TRACKACTIVATE = WM_USER + 17;
constexpr UINT TTM_TRACKPOSITION = WM_USER + 18;
constexpr UINT TTM_SETTIPBKCOLOR = WM_USER + 19;
constexpr UINT TTM_SETTIPTEXTCOLOR = WM_USER + 20;
constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
constexpr UINT TTM_GETTIPBKCOLOR = WM_USER + 22;
constexpr UINT TTM_GETTIPTEXTCOLOR = WM_USER + 23;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_SETMARGIN = WM_USER + 26;
constexpr UINT TTM_GETMARGIN = WM_USER + 27;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTM_UPDATE = WM_USER + 29;

// Notifications (WM_NOTIFY codes).
constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
constexpr UINT TTN_GETDISPINFO = TTN_FIRST - 0;
constexpr UINT TTN_NEEDTEXT = TTN_GETDISPINFO;
constexpr UINT TTN_SHOW = TTN_FIRST - 1;
constexpr UINT TTN_POP = TTN_FIRST - 2;

// TTN_GETDISPINFO: the answer is lpszText (a text that lives on, or MAKEINTRESOURCE of a string of
// hinst), or the text copied into szText.
struct NMTTDISPINFO {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using TOOLTIPTEXT = NMTTDISPINFO;
using LPNMTTDISPINFO = NMTTDISPINFO*;

// The virtual list "VList": a list of any length that holds only the rows of one page. A
// standard list box inside the control (the inner list) shows the visible rows; whenever the
// control needs a row it asks its owner (the parent at creation) with a notification carrying a
// VListRequest, and the owner answers by filling the record in. The control owns no item data.
//
// Addressing: in index mode items are positions 0 .. count - 1 and the owner tells the count; in
// key mode every item is a 32-bit key the owner chooses, found on the page by searching the rows'
// item values. Key mode comes from the style VLS_KEYS, or for good once the owner cannot tell
// the count.
//
// The owner protocol: every notification is SendMessage(owner, VLN_x, 0, &request), except the
// two release notices (wParam the control id, lParam the item, or 0 for all). The owner answers
// in key, index and text and sets fail nonzero when it has no answer; the control sets fail
// before asking, so an owner that leaves a notification unanswered has answered "no such item".
// A run of VLN_NEXT or VLN_PREV hands the owner the item it answered last, so it steps from
// there. Every row that leaves the page is released exactly once: one VLN_RELEASE per row, or
// one VLN_RELEASEALL for the whole page; rows still shown when the control is destroyed are not
// released.
//
// Callers' messages (VLM_x) that name an item take a VListRequest whose key (key mode) or index
// (index mode) names it. VLM_GETTEXT copies at most kVListTextMax - 1 characters and a NUL into
// the buffer in the record's text field: callers give at least kVListTextMax bytes.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

// Styles the control interprets; the rest are window and list-box styles (LBS_NOTIFY,
// LBS_WANTKEYBOARDINPUT, LBS_NOINTEGRALHEIGHT, LBS_DISABLENOSCROLL with WS_HSCROLL,
// LBS_OWNERDRAWFIXED with or without LBS_HASSTRINGS).
constexpr DWORD VLS_KEYS = 0x8000;     // key mode from creation on
constexpr DWORD VLS_3DFRAME = 0x4000;  // a sunken frame drawn just outside the window

// Notifications to the owner.
constexpr UINT VLN_FINDALT = 1624;
constexpr UINT VLN_FIND = 1625;
constexpr UINT VLN_GETDATA = 1627;
constexpr UINT VLN_GETTEXT = 1628;
constexpr UINT VLN_GETTEXTLEN = 1629;  // the answer is the message's result
constexpr UINT VLN_FIRST = 1630;
constexpr UINT VLN_PREV = 1631;
constexpr UINT VLN_NEXT = 1632;
constexpr UINT VLN_LAST = 1633;
constexpr UINT VLN_SEEK = 1634;
constexpr UINT VLN_COUNT = 1635;  // the count in index; fail when unknown
constexpr UINT VLN_ATPOS = 1636;  // key mode: the item at key/index ten-thousandths (1-9999)
constexpr UINT VLN_RELEASE = 1724;
constexpr UINT VLN_RELEASEALL = 1725;

// Messages to the control (all sent).
constexpr UINT VLM_RELOAD = 1524;
constexpr UINT VLM_GOTO = 1525;  // wParam VLN_FIRST ... VLN_SEEK, lParam the item or -1
constexpr UINT VLM_GETCURRENT = 1526;
constexpr UINT VLM_GETTEXT = 1527;
constexpr UINT VLM_GETTEXTLEN = 1528;
constexpr UINT VLM_GETCOUNT = 1529;
constexpr UINT VLM_FINDSELECT = 1530;
constexpr UINT VLM_FINDALT = 1531;
constexpr UINT VLM_GETITEMRECT = 1532;  // the record's text field points to a RECT
constexpr UINT VLM_GETITEMDATA = 1533;
constexpr UINT VLM_SETITEMDATA = 1534;  // the new value in the record's index field
constexpr UINT VLM_SETITEMHEIGHT = 1535;
constexpr UINT VLM_GETITEMHEIGHT = 1536;
constexpr UINT VLM_FIND = 1537;
constexpr UINT VLM_INIT = 1538;
constexpr UINT VLM_SETTABSTOPS = 1539;
constexpr UINT VLM_GETTOPITEM = 1540;
constexpr UINT VLM_SETTOPITEM = 1541;
constexpr UINT VLM_GETHEXTENT = 1542;
constexpr UINT VLM_SETHEXTENT = 1543;
constexpr UINT VLM_REFRESH = 1544;
constexpr UINT VLM_GETPAGEROWS = 1545;
constexpr UINT VLM_SCROLLDOWN = 1546;  // wParam n: n + pageRows rows
constexpr UINT VLM_SCROLLUP = 1547;

// The longest row text with its NUL: the buffer VLM_GETTEXT fills, and what owners answer.
constexpr int kVListTextMax = 257;
// The vertical thumb's scale.
constexpr int kVListThumbMax = 10000;
// The position the thumb rests at while the count is unknown.
constexpr int kVListThumbUnknown = 50;
// The inner list box's child id.
constexpr int kVListInnerId = 100;

// The record lent to the owner with every notification, and the caller's record of the messages
// that name an item. The text field is pointer-sized; the others keep their 32 bits.
struct VListRequest {
  std::int32_t id;     // control id (set before every notification)
  std::int32_t fail;   // 0 answered; nonzero no answer
  std::int32_t key;    // item key (key mode)
  std::int32_t index;  // item position
  char* text;          // answer: NUL-ended row text owned by the owner; caller: buffer or RECT
  std::int32_t extra;  // a caller value handed through the find notifications
};

// Registers the class once (later calls answer the same atom).
ATOM VList_Register(HINSTANCE instance);
void VList_Unregister();
LRESULT VList_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Message maps: each window class of the class layer keeps a static table that names, for a
// message (or a command or notification from a control), the member that handles it. A class's
// table ends with a pointer to its base class's table, so a handler is looked up from the most
// derived class down. Handlers are reached through small thunks made by the entry macros, so the
// compiler checks every handler's signature against the entry that names it.
//
// Notifications a control sends to its parent can be reflected back to the control's own object
// (ON_CONTROL_REFLECT, ON_NOTIFY_REFLECT, ON_WM_CTLCOLOR_REFLECT): a control class then handles
// its own notifications, and the parent does not see those.
//
//   class CMyDlg : public CDialog {
//     ...
//     void OnPick();
//     DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//     ON_BN_CLICKED(1001, &CMyDlg::OnPick)
//   END_MESSAGE_MAP()
#pragma once

#include <cstdint>

#include "platform/win/messages.h"
#include "platform/win/nmhdr.h"
#include "platform/win/types.h"

class CCmdTarget;
class CWnd;

// Reflected messages are looked up in the control's table as this base plus the message.
constexpr UINT WM_REFLECT_BASE = 0xBC00;
// The key of ON_WM_CTLCOLOR entries, whichever of the WM_CTLCOLOR* messages arrived.
constexpr UINT WM_CTLCOLOR = 0x0019;

// What a WM_CTLCOLOR* message carries, handed to the thunk of an ON_WM_CTLCOLOR entry.
struct AFX_CTLCOLOR {
  HWND hWnd;      // the control (or the dialog itself)
  HDC hDC;        // its drawing context
  UINT nCtlType;  // CTLCOLOR_MSGBOX ... CTLCOLOR_STATIC
};
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

using AFX_PMSG_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wparam, LPARAM lparam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // the message, WM_COMMAND, WM_NOTIFY, or WM_REFLECT_BASE plus one of them
  UINT nCode;     // the notification code (commands and notifications)
  UINT nID;       // the first control id (commands and notifications)
  UINT nLastID;   // the last control id
  AFX_PMSG_THUNK pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// The entry of `map` (or of a base class's map) for the message, code and id; null when none.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code,
                                            UINT id);

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                            \
  { 0, 0, 0, 0, nullptr }                                                            \
  }                                                                                  \
  ;                                                                                  \
  static const AFX_MSGMAP message_map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &message_map;                                                               \
  }

// ---- Commands and control notifications (WM_COMMAND) ----

// void handler()
#define ON_CONTROL(code, id, memberFxn)                                               \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
   [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                     \
     (static_cast<ThisClass*>(t)->*(memberFxn))();                                    \
     return 0;                                                                        \
   }},
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
// void handler(UINT id)
#define ON_COMMAND_RANGE(first, last, memberFxn)                                \
  {WM_COMMAND, 0, static_cast<UINT>(first), static_cast<UINT>(last),            \
   [](CCmdTarget* t, WPARAM wp, LPARAM) -> LRESULT {                            \
     (static_cast<ThisClass*>(t)->*(memberFxn))(static_cast<UINT>(LOWORD(wp))); \
     return 0;                                                                  \
   }},
// void handler(UINT id), for a notification code from a range of controls
#define ON_CONTROL_RANGE(code, first, last, memberFxn)                                     \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last), \
   [](CCmdTarget* t, WPARAM wp, LPARAM) -> LRESULT {                                       \
     (static_cast<ThisClass*>(t)->*(memberFxn))(static_cast<UINT>(LOWORD(wp)));            \
     return 0;                                                                             \
   }},

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(0x0300, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(0x0400, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(0x0100, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(0x0200, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(2, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(3, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(4, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(6, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(7, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(8, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(2, id, memberFxn)

// ---- Notifications (WM_NOTIFY): void handler(NMHDR* header, LRESULT* result) ----
#define ON_NOTIFY(code, id, memberFxn)                                                  \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),    \
   [](CCmdTarget* t, WPARAM, LPARAM lp) -> LRESULT {                                    \
     LRESULT result = 0;                                                                \
     (static_cast<ThisClass*>(t)->*(memberFxn))(reinterpret_cast<NMHDR*>(lp), &result); \
     return result;                                                                     \
   }},

// ---- Reflected to the control's own object ----
// void handler()
#define ON_CONTROL_REFLECT(code, memberFxn)                     \
  {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, \
   [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {               \
     (static_cast<ThisClass*>(t)->*(memberFxn))();              \
     return 0;                                                  \
   }},
#define ON_CBN_EDITUPDATE_REFLECT(memberFxn) ON_CONTROL_REFLECT(6, memberFxn)
#define ON_CBN_SELCHANGE_REFLECT(memberFxn) ON_CONTROL_REFLECT(1, memberFxn)
#define ON_BN_CLICKED_REFLECT(memberFxn) ON_CONTROL_REFLECT(0, memberFxn)
// void handler(NMHDR* header, LRESULT* result)
#define ON_NOTIFY_REFLECT(code, memberFxn)                                              \
  {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0,                          \
   [](CCmdTarget* t, WPARAM, LPARAM lp) -> LRESULT {                                    \
     LRESULT result = 0;                                                                \
     (static_cast<ThisClass*>(t)->*(memberFxn))(reinterpret_cast<NMHDR*>(lp), &result); \
     return result;                                                                     \
   }},
// HBRUSH handler(HDC dc, UINT ctl_type): the brush the control paints its background with, or
// null to let the parent answer.
#define ON_WM_CTLCOLOR_REFLECT()                                                                  \
  {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM lp) -> LRESULT {      \
     const auto* c = reinterpret_cast<const AFX_CTLCOLOR*>(lp);                                   \
     return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(t)->CtlColor(c->hDC, c->nCtlType)); \
   }},

// ---- Window messages ----
// LRESULT handler(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                                       \
  {static_cast<UINT>(message), 0, 0, 0, [](CCmdTarget* t, WPARAM wp, LPARAM lp) -> LRESULT { \
     return (static_cast<ThisClass*>(t)->*(memberFxn))(wp, lp);                              \
   }},
#define AFX_ON_VOID_MESSAGE(message, handler)                       \
  {message, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
     static_cast<ThisClass*>(t)->handler();                         \
     return 0;                                                      \
   }},
// void OnClose(), void OnDestroy(), void OnPaint()
#define ON_WM_CLOSE() AFX_ON_VOID_MESSAGE(WM_CLOSE, OnClose)
#define ON_WM_DESTROY() AFX_ON_VOID_MESSAGE(WM_DESTROY, OnDestroy)
#define ON_WM_PAINT() AFX_ON_VOID_MESSAGE(WM_PAINT, OnPaint)
// void OnTimer(std::uintptr_t id)
#define ON_WM_TIMER()                                                      \
  {WM_TIMER, 0, 0, 0, [](CCmdTarget* t, WPARAM wp, LPARAM) -> LRESULT {    \
     static_cast<ThisClass*>(t)->OnTimer(static_cast<std::uintptr_t>(wp)); \
     return 0;                                                             \
   }},
// void OnSize(UINT type, int cx, int cy)
#define ON_WM_SIZE()                                                                           \
  {WM_SIZE, 0, 0, 0, [](CCmdTarget* t, WPARAM wp, LPARAM lp) -> LRESULT {                      \
     static_cast<ThisClass*>(t)->OnSize(static_cast<UINT>(wp), static_cast<short>(LOWORD(lp)), \
                                        static_cast<short>(HIWORD(lp)));                       \
     return 0;                                                                                 \
   }},
// BOOL OnHelpInfo(void* help_info)
#define ON_WM_HELPINFO()                                                         \
  {WM_HELP, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM lp) -> LRESULT {           \
     return static_cast<ThisClass*>(t)->OnHelpInfo(reinterpret_cast<void*>(lp)); \
   }},
// HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctl_type)
#define ON_WM_CTLCOLOR()                                                                          \
  {WM_CTLCOLOR, 0, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM lp) -> LRESULT {                        \
     const auto* c = reinterpret_cast<const AFX_CTLCOLOR*>(lp);                                   \
     return reinterpret_cast<LRESULT>(                                                            \
         static_cast<ThisClass*>(t)->OnCtlColor(c->hDC, CWnd::FromHandle(c->hWnd), c->nCtlType)); \
   }},

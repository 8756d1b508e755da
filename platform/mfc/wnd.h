// The window object of the class layer: a C++ object bound to a window handle, whose virtual
// window procedure runs the class's message map before the window's own procedure.
//
// A handle is bound in one of two ways. Attach only records the handle (the object speaks to the
// window, the window's procedure stays as it was); SubclassWindow also routes the window's
// messages through the object. Either way the handle map finds the object for the handle
// (FromHandlePermanent). FromHandle answers, for a handle no object is bound to, a temporary
// object from the same map; temporaries live until DeleteTempMap (the class layer calls it when
// the outermost library call returns).
//
// Destroying an object whose window still exists destroys the window, so an object that only
// stands for someone else's window (a caller's parent) must Detach before it goes.
#pragma once

#include <string>

#include "platform/mfc/message_map.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

class CDataExchange;

class CObject {
 public:
  virtual ~CObject() = default;
};

class CCmdTarget : public CObject {
 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // ---- Binding handles ----
  // The object bound to the handle, else a temporary one (null for a null handle).
  static CWnd* FromHandle(HWND window);
  // The object bound to the handle by Attach or SubclassWindow; null when there is none.
  static CWnd* FromHandlePermanent(HWND window);
  // Deletes the temporary objects FromHandle made.
  static void DeleteTempMap();
  // FALSE when this object is already bound or the handle is null or bound to another object.
  BOOL Attach(HWND window);
  HWND Detach();
  // Attaches and routes the window's messages through this object.
  BOOL SubclassWindow(HWND window);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  // A window made for this object (subclassed once made).
  BOOL CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style,
                const RECT& rect, CWnd* parent, UINT id);
  virtual BOOL DestroyWindow();

  // ---- Message handling ----
  // The message map first, then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
  // TRUE when the message map (or a reflected handler in a child) dealt with the message.
  virtual BOOL OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // The window's own procedure (the one it had before it was subclassed).
  virtual LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam);
  // Offered each message of a modal loop before it is dispatched; TRUE takes it.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // WM_COMMAND: reflected to the control first, then this object's map; TRUE when handled.
  virtual BOOL OnCommand(WPARAM wparam, LPARAM lparam);
  virtual BOOL OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result);
  // A message the parent got from this control (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM...), offered
  // here first; TRUE keeps the parent from handling it.
  virtual BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  BOOL ReflectChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // After the window's last message (WM_NCDESTROY); the object is unbound by then.
  virtual void PostNcDestroy() {}
  // Offers the message to each bound object from the message's window up to `stop`.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);

  // ---- Data exchange ----
  virtual void DoDataExchange(CDataExchange*) {}
  // FALSE when a check refused the data (the refusal was shown and the control focused).
  BOOL UpdateData(BOOL save_and_validate = TRUE);

  // ---- The usual calls, on this window ----
  CWnd* GetDlgItem(int id) const;
  HWND GetDlgItemHandle(int id) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  void SetWindowText(LPCSTR text);
  std::string GetWindowText() const;
  int GetWindowTextLength() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add);
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
  void GetClientRect(RECT* rect) const;
  void GetWindowRect(RECT* rect) const;
  // Centres the window: a child in its parent's client area, a pop-up over its owner (over the
  // screen when it has none or the owner is hidden or minimised), kept on the screen.
  void CenterWindow();
  void Invalidate(BOOL erase = TRUE);
  void UpdateWindow();
  LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
  int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = 0);

 protected:
  // The procedure the window had before this object subclassed it.
  WNDPROC m_pfnSuper = nullptr;

 private:
  friend LRESULT AfxWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool temporary_ = false;
};

// The procedure of every subclassed window: hands the message to the bound object.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Where a dialog or sheet stands before its OnInitDialog runs.
struct AfxInitPlace {
  RECT rect{};
  DWORD style = 0;
};
AfxInitPlace AfxPlaceBeforeInit(const CWnd* window);
// After OnInitDialog: a modal pop-up that was hidden, was not moved by its initialisation, is
// owned by a disabled window (or by none) and may be centred (`may_center`: its template asks
// for no placement of its own) is centred over its owner, as the class layer does for every
// dialog it runs.
void AfxCenterAfterInit(CWnd* window, const AfxInitPlace& before, bool may_center);

// The owner a dialog without a parent gets: the thread's active window, taken up to its
// top-level window; null when no window is active.
HWND AfxGetSafeOwner(CWnd* parent);

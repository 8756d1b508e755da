// The window object, its handle map and message routing.
#include "platform/mfc/wnd.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/mfc/app.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"

namespace {

// Everything runs on the one user-interface thread, so one map serves.
std::unordered_map<HWND, CWnd*>& permanent_map() {
  // Bindings made by Attach. The map holds plain pointers and owns nothing, so an object must
  // leave it through Detach before it dies.
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}
std::unordered_map<HWND, std::unique_ptr<CWnd>>& temporary_map() {
  static std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
  return map;
}

// The control a parent's message is about, for the messages that are offered to it first.
HWND control_of(HWND parent, UINT message, WPARAM wparam, LPARAM lparam) {
  // Each message carries its control in a different place, so the handle is dug out case by case.
  // A null result means no control is involved and the parent handles the message itself.
  switch (message) {
    case WM_DRAWITEM:
      // For a menu item hwndItem holds a menu handle, not a window, so it must not be looked up as
      // a control.
      return reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)->CtlType == ODT_MENU
                 ? nullptr
                 : reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)->hwndItem;
    case WM_MEASUREITEM: {
      const auto* m = reinterpret_cast<const MEASUREITEMSTRUCT*>(lparam);
      // WM_MEASUREITEM carries no window handle, only the control id, hence the lookup through the
      // parent.
      return m->CtlType == ODT_MENU ? nullptr : GetDlgItem(parent, static_cast<int>(m->CtlID));
    }
    case WM_DELETEITEM:
      return reinterpret_cast<const DELETEITEMSTRUCT*>(lparam)->hwndItem;
    case WM_COMPAREITEM:
      return reinterpret_cast<const COMPAREITEMSTRUCT*>(lparam)->hwndItem;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Null when the scroll bar is the window's own, which leaves the message to that window's
      // map.
      return reinterpret_cast<HWND>(lparam);
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        return reinterpret_cast<HWND>(lparam);
      }
      (void)wparam;
      return nullptr;
  }
}

}  // namespace

// Searches the most derived map first and then each base, and the first match wins, so a derived
// class's entry overrides its base's. Message and code must match exactly, while the id may lie
// anywhere from nID to nLastID inclusive: an entry for 100 to 110 takes 105 but not 111. Messages
// without an id are looked up with 0.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code,
                                            UINT id) {
  for (; map != nullptr; map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    // An entry with a null pfn ends the table. Without it the loop would run off the array.
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e != nullptr && e->pfn != nullptr; ++e) {
      if (e->nMessage != message || e->nCode != code) continue;
      if (id < e->nID || id > e->nLastID) continue;
      return e;
    }
  }
  return nullptr;
}

// The root of the map chain: an empty table with no base map, where AfxFindMessageEntry gives up.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

CWnd::~CWnd() {
  // A temporary object never owns its window, so its end leaves the window alone.
  if (m_hWnd != nullptr && !temporary_) {
    // As the class layer always did: an object that goes while its window lives takes the
    // window with it. Callers that only borrowed a handle Detach first.
    HWND window = m_hWnd;
    // The old procedure goes back before the window is destroyed, so the closing messages do not
    // reach an object already in its destructor. The handle was copied because this call clears
    // m_hWnd.
    if (m_pfnSuper != nullptr) UnsubclassWindow();
    Detach();
    ::DestroyWindow(window);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  auto it = permanent_map().find(window);
  return it != permanent_map().end() ? it->second : nullptr;
}

// Returns the bound object if there is one, otherwise a temporary that is reused for later calls
// with the same handle. A caller must not keep the pointer, since DeleteTempMap frees temporaries.
CWnd* CWnd::FromHandle(HWND window) {
  if (window == nullptr) return nullptr;
  if (CWnd* bound = FromHandlePermanent(window)) return bound;
  auto& temps = temporary_map();
  auto it = temps.find(window);
  if (it != temps.end()) return it->second.get();
  auto temp = std::make_unique<CWnd>();
  temp->m_hWnd = window;
  temp->temporary_ = true;
  CWnd* result = temp.get();
  temps.emplace(window, std::move(temp));
  return result;
}

void CWnd::DeleteTempMap() {
  // The objects move into a local map and are freed when it goes out of scope, after the shared
  // map is already empty.
  auto temps = std::move(temporary_map());
  temporary_map().clear();
  for (auto& [window, temp] : temps) temp->m_hWnd = nullptr;
}

// Keeps the binding one to one: a null handle, an object that already has a window and a window
// that already has an object are all refused.
BOOL CWnd::Attach(HWND window) {
  if (window == nullptr || m_hWnd != nullptr || FromHandlePermanent(window) != nullptr) {
    return FALSE;
  }
  m_hWnd = window;
  permanent_map()[window] = this;
  // A temporary object for the same handle would now stand for a bound window: drop it.
  temporary_map().erase(window);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window != nullptr) {
    auto it = permanent_map().find(window);
    // Only the object's own entry is erased. A temporary for the same handle is not in this map
    // and so cannot unbind the real object.
    if (it != permanent_map().end() && it->second == this) permanent_map().erase(it);
  }
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  // Attach comes before the procedure is swapped: a refusal leaves the window untouched, and
  // AfxWndProc can find the object from its first message on.
  if (!IsWindow(window) || !Attach(window)) return FALSE;
  m_pfnSuper = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // If AfxWndProc was already the window's procedure, keeping it here would make DefWindowProc
  // call back into AfxWndProc without end. Null selects the system default instead.
  if (m_pfnSuper == &AfxWndProc) m_pfnSuper = nullptr;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (parent == nullptr) return FALSE;
  return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

// Puts the earlier procedure back if the window still exists, then unbinds. The handle is
// returned, and the window itself lives on.
HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper != nullptr && IsWindow(m_hWnd)) {
    SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  }
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id) {
  // The object is bound only after creation returns, so messages sent during creation, such as
  // WM_CREATE, do not reach its message map.
  HWND window = CreateWindowEx(
      ex_style, class_name, window_name, style, rect.left, rect.top, rect.right - rect.left,
      rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
      reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  if (window == nullptr) return FALSE;
  return SubclassWindow(window);
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  // The handle is copied because Detach clears the member. A subclassed window stays bound, so
  // that AfxWndProc can do the unbinding on WM_NCDESTROY.
  HWND window = m_hWnd;
  // A window this object only attached gets no WM_NCDESTROY through it: unbind here.
  if (m_pfnSuper == nullptr) Detach();
  return ::DestroyWindow(window);
}

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CWnd* object = CWnd::FromHandlePermanent(window);
  // Only permanent bindings receive messages. A window without one gets the system default.
  if (object == nullptr) return DefWindowProc(window, message, wparam, lparam);
  if (message != WM_NCDESTROY) return object->WindowProc(message, wparam, lparam);
  // The window's last message: its own procedure runs, then the object lets go of it.
  WNDPROC super = object->m_pfnSuper;
  const LRESULT result = object->WindowProc(message, wparam, lparam);
  // The handler may have unbound or even deleted the object, so the map is asked before the
  // pointer is used again.
  if (CWnd::FromHandlePermanent(window) == object) {
    if (super != nullptr) SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
    object->m_pfnSuper = nullptr;
    object->Detach();
    // This comes last because an override may delete the object. Nothing after it touches the
    // object.
    object->PostNcDestroy();
  }
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  // FALSE from OnWndMsg means no handler took the message, so it goes on to the procedure that was
  // there before subclassing, or to the system default.
  if (!OnWndMsg(message, wparam, lparam, &result)) result = DefWindowProc(message, wparam, lparam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (m_pfnSuper != nullptr) return CallWindowProc(m_pfnSuper, m_hWnd, message, wparam, lparam);
  return ::DefWindowProc(m_hWnd, message, wparam, lparam);
}

// Routes one message: commands and notifications have their own paths, control messages are
// offered to the control's object, and whatever is left is looked up in this window's map. On
// TRUE, result holds the answer to return.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wparam, lparam)) return FALSE;
    *result = 0;
    return TRUE;
  }
  if (message == WM_NOTIFY) return OnNotify(wparam, lparam, result);

  // Owner drawing, colours and scrolling of a control: the control's own object first.
  if (HWND control = control_of(m_hWnd, message, wparam, lparam)) {
    CWnd* child = FromHandlePermanent(control);
    // The test against this keeps a window from being offered its own message as if it came from a
    // child.
    if (child != nullptr && child != this &&
        child->OnChildNotify(message, wparam, lparam, result)) {
      return TRUE;
    }
  }

  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    // The whole range of colour messages shares one WM_CTLCOLOR entry. The handler learns the kind
    // from the offset to WM_CTLCOLORMSGBOX, so WM_CTLCOLOREDIT, the next message, gives 1.
    const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_CTLCOLOR, 0, 0);
    if (e == nullptr) return FALSE;
    // The structure lives on the stack, so a handler may use the pointer only during the call.
    AFX_CTLCOLOR c{reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam),
                   message - WM_CTLCOLORMSGBOX};
    *result = e->pfn(this, 0, reinterpret_cast<LPARAM>(&c));
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), message, 0, 0);
  if (e == nullptr) return FALSE;
  *result = e->pfn(this, wparam, lparam);
  return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers a queued message to the target window first and then to each parent, ending after stop,
// which also gets its turn. The first object to return TRUE consumes the message. Windows without
// a bound object are passed over.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
  for (HWND w = msg->hwnd; w != nullptr; w = ::GetParent(w)) {
    CWnd* object = FromHandlePermanent(w);
    if (object != nullptr && object->PreTranslateMessage(msg)) return TRUE;
    if (w == stop) break;
    // A pop-up's parent is its owner: the walk stops at the top-level window.
    if ((GetWindowLong(w, GWL_STYLE) & WS_CHILD) == 0) break;
  }
  return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  const UINT code = HIWORD(wparam);
  HWND control = reinterpret_cast<HWND>(lparam);
  // A menu command has no control handle and goes straight to this window's map.
  if (control != nullptr) {
    CWnd* child = FromHandlePermanent(control);
    // A null result is passed because a command has no return value to report. ReflectChildNotify
    // allows for that.
    if (child != nullptr && child != this &&
        child->OnChildNotify(WM_COMMAND, wparam, lparam, nullptr)) {
      return TRUE;
    }
  }
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_COMMAND, code, id);
  if (e == nullptr) return FALSE;
  e->pfn(this, wparam, lparam);
  return TRUE;
}

// Like OnCommand, the sender's object comes first and this window's map second, but the handler's
// return value goes back through result.
BOOL CWnd::OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lparam);
  if (header == nullptr) return FALSE;
  CWnd* child = FromHandlePermanent(header->hwndFrom);
  if (child != nullptr && child != this &&
      child->OnChildNotify(WM_NOTIFY, wparam, lparam, result)) {
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_NOTIFY, header->code,
                                                  static_cast<UINT>(header->idFrom));
  if (e == nullptr) return FALSE;
  *result = e->pfn(this, wparam, lparam);
  return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  return ReflectChildNotify(message, wparam, lparam, result);
}

// Looks in the control's own map for a message its parent received. Reflected entries are stored
// under WM_REFLECT_BASE plus the message, which keeps them apart from messages sent to the control
// directly. FALSE hands the message back to the parent. The id is 0 throughout, as the control is
// already known.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  LRESULT ignored = 0;
  if (result == nullptr) result = &ignored;
  const AFX_MSGMAP* map = GetMessageMap();
  if (message == WM_COMMAND) {
    const AFX_MSGMAP_ENTRY* e =
        AfxFindMessageEntry(map, WM_REFLECT_BASE + WM_COMMAND, HIWORD(wparam), 0);
    if (e == nullptr) return FALSE;
    e->pfn(this, wparam, lparam);
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    const AFX_MSGMAP_ENTRY* e =
        AfxFindMessageEntry(map, WM_REFLECT_BASE + WM_NOTIFY, header->code, 0);
    if (e == nullptr) return FALSE;
    *result = e->pfn(this, wparam, lparam);
    return TRUE;
  }
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(map, WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
    if (e == nullptr) return FALSE;
    AFX_CTLCOLOR c{m_hWnd, reinterpret_cast<HDC>(wparam), message - WM_CTLCOLORMSGBOX};
    const LRESULT brush = e->pfn(this, 0, reinterpret_cast<LPARAM>(&c));
    // A null brush leaves the colours to the parent.
    if (brush == 0) return FALSE;
    *result = brush;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(map, WM_REFLECT_BASE + message, 0, 0);
  if (e == nullptr) return FALSE;
  *result = e->pfn(this, wparam, lparam);
  return TRUE;
}

// TRUE copies from the controls to the members, FALSE the other way. A CUserException ends the
// exchange and becomes a FALSE result, while other exceptions pass on to the caller.
BOOL CWnd::UpdateData(BOOL save_and_validate) {
  CDataExchange dx(this, save_and_validate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

// May return a temporary object, as do GetParent, SetFocus and GetFocus. GetDlgItemHandle avoids
// creating one.
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
HWND CWnd::GetDlgItemHandle(int id) const { return ::GetDlgItem(m_hWnd, id); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
void CWnd::SetWindowText(LPCSTR text) { ::SetWindowText(m_hWnd, text); }
std::string CWnd::GetWindowText() const {
  const int length = ::GetWindowTextLength(m_hWnd);
  // One extra character leaves room for the terminator. For "Save" the length is 4, the buffer 5,
  // and the resize below trims it to the 4 characters copied. A failed copy gives an empty string.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = ::GetWindowText(m_hWnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
  const DWORD style = GetStyle();
  // Bits are removed before others are added, so a bit named in both ends up set: style 5 with
  // remove 4 and add 2 becomes 3.
  const DWORD changed = (style & ~remove) | add;
  // FALSE means the style already had the wanted value, and the window is not touched.
  if (changed == style) return FALSE;
  SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
  return TRUE;
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(const RECT& r, BOOL repaint) {
  ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
}
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }

// Centres a child in its parent's client area, and another window over its owner if that is
// visible and not minimised, otherwise on the screen.
void CWnd::CenterWindow() {
  RECT self{};
  ::GetWindowRect(m_hWnd, &self);
  const int width = self.right - self.left;
  const int height = self.bottom - self.top;
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT around = screen;
  RECT bounds = screen;
  const bool child = (GetStyle() & WS_CHILD) != 0;
  if (child) {
    HWND parent = ::GetParent(m_hWnd);
    ::GetClientRect(parent, &around);
    // A child's position is relative to its parent's client area, so both the centre and the
    // limits use those coordinates.
    bounds = around;
  } else if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
             owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, &around);
  }
  // With an owner from 100 to 500 and a width of 200, x is 100 + (400 - 200) / 2 = 200.
  int x = around.left + ((around.right - around.left) - width) / 2;
  int y = around.top + ((around.bottom - around.top) - height) / 2;
  // The right limit is applied first and the left one last, so an oversized window keeps its left
  // edge in view: 1000 wide on a screen of 800 gives -100, then -200, then 0. The next line does
  // the same for the top.
  x = std::max<int>(bounds.left, std::min<int>(x, bounds.right - width));
  y = std::max<int>(bounds.top, std::min<int>(y, bounds.bottom - height));
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void CWnd::Invalidate(BOOL erase) { InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
LRESULT CWnd::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) const {
  return ::SendMessage(m_hWnd, message, wparam, lparam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) const {
  return ::PostMessage(m_hWnd, message, wparam, lparam);
}
int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  // Without a caption the box shows the application's name.
  return ::MessageBox(m_hWnd, text, caption != nullptr ? caption : AfxGetAppName(), type);
}

// Picks an owner for a dialog or message box: the given parent, or the active window if there is
// none, raised to its top-level window. Null means there is no window to own it.
HWND AfxGetSafeOwner(CWnd* parent) {
  HWND owner = parent != nullptr ? parent->m_hWnd : GetActiveWindow();
  if (owner == nullptr) return nullptr;
  HWND top = GetAncestor(owner, GA_ROOT);
  return top != nullptr ? top : owner;
}

// Records position and style before a dialog's initialisation runs, for AfxCenterAfterInit to
// compare with afterwards.
AfxInitPlace AfxPlaceBeforeInit(const CWnd* window) {
  AfxInitPlace place;
  window->GetWindowRect(&place.rect);
  place.style = window->GetStyle();
  return place;
}

void AfxCenterAfterInit(CWnd* window, const AfxInitPlace& before, bool may_center) {
  // A window that was already visible is left where the user sees it.
  if (!may_center || (before.style & WS_VISIBLE) != 0) return;
  if ((window->GetStyle() & (WS_VISIBLE | WS_CHILD)) != 0) return;
  RECT now{};
  window->GetWindowRect(&now);
  // A changed corner means initialisation placed the window itself, and that choice stands. Size
  // is not compared, so a window that was only resized is still centred.
  if (now.left != before.rect.left || now.top != before.rect.top) return;
  HWND owner = ::GetWindow(window->m_hWnd, GW_OWNER);
  // A modal dialog's owner is disabled while it runs, so an enabled owner marks a modeless window,
  // which keeps its place.
  if (owner != nullptr && ::IsWindowEnabled(owner)) return;
  window->CenterWindow();
}

/*
 * Holds the plumbing the controls share: attaching state, registering classes, messages to the
 * parent or owner, and painting. Messages go out with SendMessage, so the receiver runs before the
 * helper returns and may destroy the control. That is why control_notify and control_draw_item
 * answer whether the window still exists, and a caller must check this before it touches its
 * state.
 */
#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/nmhdr.h"
#include "platform/win/owner_draw.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window_class.h"

void control_attach(HWND window, void* state) {
  SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(state));
}

ATOM control_register(LPCSTR name, WNDPROC proc, UINT class_style, LPCSTR cursor) {
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.style = class_style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = kControlExtraBytes;
  wc.hCursor = LoadCursor(nullptr, cursor);
  wc.lpszClassName = name;
  return register_system_class(wc);
}

bool control_notify(HWND control, HWND notify, WORD code) {
  // Without a receiver nothing is sent, but the answer still tells whether the control lives.
  if (notify == nullptr) return IsWindow(control) != FALSE;
  SendMessage(notify, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
              reinterpret_cast<LPARAM>(control));
  return IsWindow(control) != FALSE;
}

LRESULT control_notify_parent(HWND control, UINT code, NMHDR* header) {
  header->hwndFrom = control;
  header->idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID(control));
  header->code = code;
  HWND parent = GetParent(control);
  if (parent == nullptr) return 0;
  return SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(header->idFrom),
                     reinterpret_cast<LPARAM>(header));
}

HBRUSH control_brush(HWND control, HWND parent, HDC dc, UINT message) {
  HBRUSH brush = nullptr;
  if (parent != nullptr && IsWindow(parent)) {
    brush = reinterpret_cast<HBRUSH>(SendMessage(parent, message, reinterpret_cast<WPARAM>(dc),
                                                 reinterpret_cast<LPARAM>(control)));
  }
  // The parent may have destroyed the control while answering, so it is checked again before the
  // default is asked. The result is null if it is gone.
  if (brush == nullptr && IsWindow(control)) {
    brush = reinterpret_cast<HBRUSH>(DefWindowProc(control, message, reinterpret_cast<WPARAM>(dc),
                                                   reinterpret_cast<LPARAM>(control)));
  }
  return brush;
}

std::string control_text(HWND window) {
  // One byte more than the length holds the closing null; the text is then cut to what was really
  // copied.
  std::string text(static_cast<std::size_t>(GetWindowTextLength(window)) + 1, '\0');
  const int copied = GetWindowText(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

HFONT control_font_or_system(HFONT font) {
  return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

ControlPaint::ControlPaint(HWND window, WPARAM wparam)
    : window_(window), dc_(reinterpret_cast<HDC>(wparam)), own_(wparam == 0), saved_(0) {
  if (own_) {
    dc_ = BeginPaint(window, &ps_);
  } else {
    // A handed-over DC belongs to the caller, so its state is saved here and put back by the
    // destructor.
    saved_ = SaveDC(dc_);
  }
  GetClientRect(window, &client_);
}

ControlPaint::~ControlPaint() {
  if (own_) {
    // Messages sent while painting can destroy the window, and then there is no paint left to end.
    if (IsWindow(window_)) EndPaint(window_, &ps_);
  } else if (saved_ != 0) {
    RestoreDC(dc_, saved_);
  }
}

bool control_draw_item(HWND control, HWND owner, UINT type, UINT item, UINT action, UINT state,
                       HDC dc, const RECT& rect, ULONG_PTR data) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = type;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(control));
  dis.itemID = item;
  dis.itemAction = action;
  dis.itemState = state;
  dis.hwndItem = control;
  dis.hDC = dc;
  dis.rcItem = rect;
  dis.itemData = data;
  // Whatever the owner selects or sets while drawing is undone, so one item's colours do not leak
  // into the next.
  const int saved = SaveDC(dc);
  if (owner != nullptr) {
    SendMessage(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
  RestoreDC(dc, saved);
  return IsWindow(control) != FALSE;
}

// The result is not limited to the range: SB_PAGEUP from 2 with a page of 5 gives -3, so the
// caller has to clamp it.
int control_scroll_target(HWND window, int bar, WORD code, int pos, int line, int page, int last) {
  switch (code) {
    case SB_LINEUP:
      return pos - line;
    case SB_LINEDOWN:
      return pos + line;
    case SB_PAGEUP:
      return pos - page;
    case SB_PAGEDOWN:
      return pos + page;
    case SB_TOP:
      return 0;
    case SB_BOTTOM:
      return last;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The position packed into the scroll message has only 16 bits, so the full one is read from
      // the bar.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      return GetScrollInfo(window, bar, &si) ? si.nTrackPos : pos;
    }
    default:
      return pos;
  }
}

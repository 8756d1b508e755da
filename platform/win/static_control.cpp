/*
 * Window procedure of the static control, which shows text, an icon, a bitmap, a filled or framed
 * rectangle, an etched line or an owner-drawn item. static_dispatch receives messages with the
 * window's StaticState; setters change the font or image there and invalidate, and paint later
 * picks the drawing from the style's type bits. Erasing is answered without work, so paint has to
 * cover the background itself. The parent supplies the brush and may destroy the window while
 * doing so, which is why paint checks it again before drawing.
 */
#include "platform/win/static_control.h"

#include <string>

#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/chrome.h"
#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

namespace {

// The handles are borrowed: nothing here deletes them, and set_image returns the one it replaces
// so that the sender can. A null font stands for the system font when painting.
struct StaticState {
  HFONT font = nullptr;
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};

StaticState* state(HWND window) { return control_state<StaticState>(window); }

DWORD style_of(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }
DWORD type_of(HWND window) { return style_of(window) & SS_TYPEMASK; }

// The system colour of a filled rectangle or frame type.
int shape_color(DWORD type) {
  switch (type) {
    case SS_BLACKRECT:
    case SS_BLACKFRAME:
      return COLOR_3DDKSHADOW;
    case SS_GRAYRECT:
    case SS_GRAYFRAME:
      return COLOR_3DSHADOW;
    // Reached by the white rectangle and frame types.
    default:
      return COLOR_3DHIGHLIGHT;
  }
}

UINT text_format(DWORD style) {
  UINT format = 0;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER:
      format = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
      break;
    case SS_RIGHT:
      format = DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
      break;
    case SS_SIMPLE:
      format = DT_LEFT | DT_SINGLELINE;
      break;
    case SS_LEFTNOWORDWRAP:
      format = DT_LEFT | DT_EXPANDTABS;
      break;
    default:
      format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
      break;
  }
  // DrawText centres vertically only on a single line, so word breaking has to go: SS_CENTER with
  // SS_CENTERIMAGE ends as DT_CENTER, DT_EXPANDTABS, DT_SINGLELINE and DT_VCENTER.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  return format;
}

void draw_image(HWND window, HDC dc, const RECT& client, DWORD style) {
  const StaticState* s = state(window);
  int w = 0, h = 0;
  if ((style & SS_TYPEMASK) == SS_ICON) {
    // No image, or a handle whose size cannot be read, leaves just the background that paint has
    // filled.
    if (!s->icon || !icon_size(s->icon, &w, &h)) return;
  } else {
    BITMAP info{};
    if (!s->bitmap || !GetObject(s->bitmap, sizeof info, &info)) return;
    w = info.bmWidth;
    h = info.bmHeight;
  }
  int x = client.left, y = client.top;
  if (style & SS_CENTERIMAGE) {
    // An image larger than the client area gets a negative offset and loses about the same on both
    // sides: width 20 in a client 10 wide starts at -5.
    x += (client.right - client.left - w) / 2;
    y += (client.bottom - client.top - h) / 2;
  }
  if ((style & SS_TYPEMASK) == SS_ICON) {
    DrawIcon(dc, x, y, s->icon);
    return;
  }
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, s->bitmap);
  BitBlt(dc, x, y, w, h, memory, 0, 0, SRCCOPY);
  // The bitmap must leave the memory DC before that is deleted, so that it is free to be selected
  // elsewhere.
  SelectObject(memory, old);
  DeleteDC(memory);
}

bool is_hollow(HBRUSH brush) {
  LOGBRUSH info{};
  return brush != nullptr && GetObject(brush, sizeof info, &info) == sizeof info &&
         info.lbStyle == BS_NULL;
}

// A static whose parent answers with the hollow brush shows what lies behind it. Its own painting
// fills nothing, so what is behind it is painted first: the parent erases the static's area,
// and a parent that is itself transparent (it erases nothing and says so with
// WS_EX_TRANSPARENT) hands that on to its own parent. Without this, text drawn again (a label
// greyed and enabled, its text changed) lands on the text it had and anti-aliased letters
// thicken into bold.
void paint_background_behind(HWND window, HDC dc, const RECT& client) {
  // The saved state takes back the clip below and whatever the parents' handlers select into the
  // DC.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  for (HWND parent = GetParent(window); parent != nullptr && IsWindow(parent);
       parent = GetParent(parent)) {
    POINT origin{0, 0};
    // Gives the static's origin in the parent's coordinates. For a static at (20, 30) the viewport
    // moves by (-20, -30), so the parent's point (20, 30) lands on the static's corner and its
    // background lines up.
    MapWindowPoints(window, parent, &origin, 1);
    POINT old{};
    OffsetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    const LRESULT erased = SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    // Put back on every round, since the next offset is again measured from the static itself and
    // would otherwise add to this one.
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
    // Climbing goes on only past a parent that erased nothing and is marked transparent.
    if (erased != 0 || !(GetWindowLong(parent, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) break;
  }
  RestoreDC(dc, saved);
}

void paint(HWND window, WPARAM wparam) {
  ControlPaint p(window, wparam);
  StaticState* s = state(window);
  if (!s) return;
  HDC dc = p.dc();
  RECT client = p.client();
  // Selected before the parent is asked for a brush, so that a font its handler selects into the
  // DC is not overwritten.
  SelectObject(dc, control_font_or_system(s->font));
  const DWORD style = style_of(window);
  const DWORD type = style & SS_TYPEMASK;
  HBRUSH brush = control_brush(window, GetParent(window), dc, WM_CTLCOLORSTATIC);
  if (!IsWindow(window)) return;
  // BF_ADJUST shrinks client by the edge, so everything drawn after it stays inside the sunken
  // border.
  if (style & SS_SUNKEN) DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
      FillRect(dc, &client, GetSysColorBrush(shape_color(type)));
      return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
      FrameRect(dc, &client, GetSysColorBrush(shape_color(type)));
      return;
    case SS_ETCHEDHORZ:
      DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP);
      return;
    case SS_ETCHEDVERT:
      DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT);
      return;
    case SS_ETCHEDFRAME:
      DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
      return;
    case SS_OWNERDRAW:
      control_draw_item(window, GetParent(window), ODT_STATIC, 0, ODA_DRAWENTIRE,
                        IsWindowEnabled(window) ? 0 : ODS_DISABLED, dc, client, 0);
      return;
    case SS_ICON:
    case SS_BITMAP:
      FillRect(dc, &client, brush);
      draw_image(window, dc, client, style);
      return;
    case SS_USERITEM:
    case SS_ENHMETAFILE:
      return;
    default: {
      // Filling with a hollow brush would leave the old text in place, so the parents repaint the
      // area instead.
      if (is_hollow(brush)) {
        paint_background_behind(window, dc, client);
      } else {
        FillRect(dc, &client, brush);
      }
      const std::string text = control_text(window);
      // The background is already done at this point, so clearing the text removes what was shown.
      if (text.empty()) return;
      chrome_draw_text(dc, text.c_str(), static_cast<int>(text.size()), &client, text_format(style),
                       IsWindowEnabled(window) != FALSE);
      return;
    }
  }
}

// An icon or bitmap static takes its image's size unless told to keep its own.
void fit_to_image(HWND window) {
  const DWORD style = style_of(window);
  // Either style keeps the window's own size.
  if (style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) return;
  const StaticState* s = state(window);
  int w = 0, h = 0;
  if ((style & SS_TYPEMASK) == SS_ICON) {
    if (!s->icon || !icon_size(s->icon, &w, &h)) return;
  } else if ((style & SS_TYPEMASK) == SS_BITMAP) {
    BITMAP info{};
    if (!s->bitmap || !GetObject(s->bitmap, sizeof info, &info)) return;
    w = info.bmWidth;
    h = info.bmHeight;
  } else {
    return;
  }
  // Only the size changes; position, stacking order and activation are held by the flags, so the
  // zeros for x and y are ignored.
  SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT set_image(HWND window, WPARAM kind, LPARAM image) {
  StaticState* s = state(window);
  LRESULT old = 0;
  // Cursors and icons share one slot. The kind need not match the control's type: an image of the
  // other kind is stored but not painted.
  if (kind == IMAGE_ICON || kind == IMAGE_CURSOR) {
    old = reinterpret_cast<LRESULT>(s->icon);
    s->icon = reinterpret_cast<HICON>(image);
  } else if (kind == IMAGE_BITMAP) {
    old = reinterpret_cast<LRESULT>(s->bitmap);
    s->bitmap = reinterpret_cast<HBITMAP>(image);
  } else {
    return 0;
  }
  // With a null image this returns early, so a cleared control keeps its last size.
  fit_to_image(window);
  InvalidateRect(window, nullptr, TRUE);
  return old;
}

LRESULT get_image(HWND window, WPARAM kind) {
  const StaticState* s = state(window);
  if (kind == IMAGE_ICON || kind == IMAGE_CURSOR) return reinterpret_cast<LRESULT>(s->icon);
  if (kind == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(s->bitmap);
  return 0;
}

// An icon static's text names its icon.
void load_named_icon(HWND window) {
  if (type_of(window) != SS_ICON) return;
  const std::string name = control_text(window);
  // An empty name, like one that LoadIcon cannot find, leaves the present icon in place.
  if (name.empty()) return;
  auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(window, GWLP_HINSTANCE));
  if (HICON icon = LoadIcon(instance, name.c_str()))
    set_image(window, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

LRESULT on_enable(HWND window, WPARAM enabled) {
  InvalidateRect(window, nullptr, TRUE);
  // The control repaints in either case; the parent hears of it only when SS_NOTIFY is set.
  if (style_of(window) & SS_NOTIFY) {
    control_notify(window, GetParent(window), enabled ? STN_ENABLE : STN_DISABLE);
  }
  return 0;
}

LRESULT static_dispatch(HWND window, StaticState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      load_named_icon(window);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // Without SS_NOTIFY the mouse passes through to the window beneath, so a label does not
      // block clicks meant for its parent.
      if (!(style_of(window) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProc(window, message, wparam, lparam);
    case WM_PAINT:
      paint(window, wparam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT: {
      // The new text must be stored first, because load_named_icon reads the icon's name back from
      // the window.
      const LRESULT result = DefWindowProc(window, message, wparam, lparam);
      load_named_icon(window);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wparam);
      // The low word of lParam is the sender's redraw flag; without it the new font shows at the
      // next paint.
      if (LOWORD(lparam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE:
      return on_enable(window, wparam);
    case WM_SIZE:
    case WM_STYLECHANGED:
    case WM_SYSCOLORCHANGE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      if (style_of(window) & SS_NOTIFY) control_notify(window, GetParent(window), STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style_of(window) & SS_NOTIFY) control_notify(window, GetParent(window), STN_DBLCLK);
      return 0;
    case STM_SETICON:
      // STM_SETICON carries the icon in wParam, whereas STM_SETIMAGE has the kind there and the
      // handle in lParam.
      return set_image(window, IMAGE_ICON, static_cast<LPARAM>(wparam));
    case STM_GETICON:
      return get_image(window, IMAGE_ICON);
    case STM_SETIMAGE:
      return set_image(window, wparam, lparam);
    case STM_GETIMAGE:
      return get_image(window, wparam);
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

ATOM register_static_class() {
  return control_register("static", control_proc<StaticState, static_dispatch>,
                          CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
}

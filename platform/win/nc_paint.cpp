// Drawing a window's frame (WM_NCPAINT by default): borders, the caption with its icon, title and
// buttons, the place of the menu bar, and the scroll bars, in the classic look of the system
// colours. The parts lie where nc_layout puts them, the same places hit testing uses.
#include <algorithm>

#include "platform/win/chrome.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon.h"
#include "platform/win/menu_internal.h"
#include "platform/win/rect.h"
#include "platform/win/region.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_internal.h"

namespace {

// Skips an empty rectangle, so nc_paint can pass the menu bar and the corner without first asking
// whether the window has them.
void fill(HDC dc, const RECT& r, int color) {
  if (!IsRectEmpty(&r)) FillRect(dc, &r, GetSysColorBrush(color));
}

// Made when the first caption is drawn and then shared by all windows, so callers select it and
// must not delete it. The negative height asks for 11 units of character height, not cell height.
HFONT caption_font() {
  static HFONT font =
      CreateFont(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
  return font;
}

// Shrinks r past each ring it draws, so that the next ring falls inside it. The order of the tests
// matters: WS_CAPTION contains both WS_BORDER and WS_DLGFRAME, so a captioned window that cannot
// be sized must take the second branch before WS_BORDER is tried.
void draw_borders(HDC dc, const Window* w, RECT* r) {
  const bool active = w->nc_active;
  if (w->style & WS_THICKFRAME) {
    DrawEdge(dc, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    const int color = active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
    // The raised edge has already used two pixels, hence the start at 2; a frame width of 4 gives
    // two more rings.
    for (int i = 2; i < GetSystemMetrics(SM_CXFRAME); ++i) {
      FrameRect(dc, r, GetSysColorBrush(color));
      InflateRect(r, -1, -1);
    }
  } else if ((w->style & WS_DLGFRAME) || (w->ex_style & WS_EX_DLGMODALFRAME)) {
    DrawEdge(dc, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, r, GetSysColorBrush(COLOR_3DFACE));
    InflateRect(r, -1, -1);
  } else if (w->style & WS_BORDER) {
    FrameRect(dc, r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(r, -1, -1);
  }
}

void draw_caption(HDC dc, const Window* w, const NcLayout& l) {
  const bool active = w->nc_active;
  RECT band = l.caption;
  band.bottom -= 1;  // a line of the face colour parts the caption from what is below
  fill(dc, band, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  fill(dc, RECT{l.caption.left, band.bottom, l.caption.right, l.caption.bottom}, COLOR_3DFACE);

  int text_left = band.left + 2;
  if (!IsRectEmpty(&l.sys_button)) {
    // A class without a small icon shows its large one, drawn at 16 by 16 all the same.
    HICON icon = w->cls->icon_small ? w->cls->icon_small : w->cls->icon;
    if (icon) {
      DrawIconEx(dc, l.sys_button.left, l.sys_button.top, icon, 16, 16, 0, nullptr, DI_NORMAL);
    }
    text_left = l.sys_button.right + 2;
  }
  int text_right = band.right - 2;
  // The title ends 2 pixels before the leftmost button present. A missing button is empty and must
  // be skipped, or its left edge would cut the title short.
  for (const RECT* b : {&l.min_button, &l.max_button, &l.close_button}) {
    if (!IsRectEmpty(b)) text_right = std::min<int>(text_right, b->left - 2);
  }
  RECT text_rect{text_left, band.top, text_right, band.bottom};
  HGDIOBJ old_font = SelectObject(dc, caption_font());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text_rect,
           DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old_font);

  RECT close = l.close_button;
  if (!IsRectEmpty(&close)) {
    DrawFrameControl(dc, &close, DFC_CAPTION,
                     DFCS_CAPTIONCLOSE | ((w->cls->style & CS_NOCLOSE) ? DFCS_INACTIVE : 0));
  }
  RECT max = l.max_button;
  if (!IsRectEmpty(&max)) {
    // The symbol follows the window's state, while the missing box style only greys the button:
    // the layout alone decides whether it is there.
    const UINT kind = (w->style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX;
    DrawFrameControl(dc, &max, DFC_CAPTION,
                     kind | ((w->style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
  }
  RECT min = l.min_button;
  if (!IsRectEmpty(&min)) {
    const UINT kind = (w->style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN;
    DrawFrameControl(dc, &min, DFC_CAPTION,
                     kind | ((w->style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
  }
}

// Serves the two window bars and, with SB_CTL, a scroll bar control, whose direction picks the
// state to read. Without a thumb both arrows are grey, whatever disabled_arrows says.
void draw_scroll_bar(HDC dc, const Window* w, int bar) {
  const ScrollBarParts p = scroll_bar_parts(w, bar);
  if (IsRectEmpty(&p.bar)) return;
  const ScrollBarState& s = p.vertical ? w->vscroll : w->hscroll;
  const bool all_off = !p.has_thumb;
  const UINT off1 = (all_off || (s.disabled_arrows & ESB_DISABLE_LTUP)) ? DFCS_INACTIVE : 0;
  const UINT off2 = (all_off || (s.disabled_arrows & ESB_DISABLE_RTDN)) ? DFCS_INACTIVE : 0;
  RECT a1 = p.arrow1;
  RECT a2 = p.arrow2;
  DrawFrameControl(dc, &a1, DFC_SCROLL, (p.vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | off1);
  DrawFrameControl(dc, &a2, DFC_SCROLL, (p.vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | off2);
  // The track is what lies between the arrows; it is filled first because the thumb is drawn over
  // it.
  const RECT track = p.vertical ? RECT{p.bar.left, p.arrow1.bottom, p.bar.right, p.arrow2.top}
                                : RECT{p.arrow1.right, p.bar.top, p.arrow2.left, p.bar.bottom};
  fill(dc, track, COLOR_SCROLLBAR);
  if (p.has_thumb) {
    RECT thumb = p.thumb;
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

}  // namespace

// Works in window coordinates, from the outer border inwards.
void nc_paint(HWND window) {
  Window* w = window_get(window);
  if (!w) return;
  const NcLayout l = nc_layout(w);
  if (EqualRect(&l.window, &l.client)) return;
  HDC dc = GetWindowDC(window);
  if (dc == nullptr) return;
  // Keeps the fills and edges below off the client area, which has its own painting.
  ExcludeClipRect(dc, l.client.left, l.client.top, l.client.right, l.client.bottom);
  RECT r = l.window;
  draw_borders(dc, w, &r);
  if (!IsRectEmpty(&l.caption)) draw_caption(dc, w, l);
  fill(dc, l.menu_bar, COLOR_MENU);
  if (!IsRectEmpty(&l.menu_bar)) {
    menu_bar_paint(window, dc, l.menu_bar);  // may send WM_MEASUREITEM and WM_DRAWITEM
    // Those messages run the program's code, which may destroy the window, so w has to be looked
    // up again before it is used.
    if (!(w = window_get(window))) {
      ReleaseDC(window, dc);
      return;
    }
  }
  if (w->ex_style & WS_EX_CLIENTEDGE) {
    // The sunken edge is two pixels wide and encloses the scroll bars too: a client ending at 100
    // with a vertical bar ending at 116 puts the edge's right side at 118.
    RECT inner{l.client.left - 2, l.client.top - 2, l.client.right + 2, l.client.bottom + 2};
    if (!IsRectEmpty(&l.vscroll)) inner.right = l.vscroll.right + 2;
    if (!IsRectEmpty(&l.hscroll)) inner.bottom = l.hscroll.bottom + 2;
    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT);
  }
  if (w->style & WS_HSCROLL) draw_scroll_bar(dc, w, SB_HORZ);
  if (w->style & WS_VSCROLL) draw_scroll_bar(dc, w, SB_VERT);
  fill(dc, l.corner, COLOR_3DFACE);
  ReleaseDC(window, dc);
}

// Paints on the caller's context, which stays the caller's to release.
void scroll_bar_control_paint(HWND control, HDC dc) {
  if (Window* w = window_get(control)) draw_scroll_bar(dc, w, SB_CTL);
}

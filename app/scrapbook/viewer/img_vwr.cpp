/*
 * Implements a child window that shows one picture scaled to a percentage, with scroll bars and a
 * selection outline. Each window owns a state record, made in WM_CREATE, kept in its extra bytes
 * and deleted in WM_NCDESTROY; the message procedure passes it to the helpers. The picture's size
 * and the client size without bars give the levels, the chosen level gives the scroll ranges, and
 * these with the scroll position place the picture for painting and mouse input, so a change must
 * be worked through in that order. The selection is stored in picture pixels and turned into
 * window pixels only for drawing. While a drag is held past an edge, a timer keeps scrolling.
 */
#include "app/scrapbook/viewer/img_vwr.h"

#include <algorithm>
#include <cstdint>

#include "app/scrapbook/attach_draw.h"
#include "app/shell/controls/bm_button.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelImgVwr = 27;
constexpr std::uintptr_t kAutoScrollTimer = 1;
constexpr int kLevelCount = 5;
// Index at which ImgVwr_Levels stores the fit percentage unchanged; a newly set picture starts
// here.
constexpr int kFitIndex = 2;

enum class AutoScroll { kNone = 0, kLeft = 1, kUp = 2, kRight = 3, kDown = 4 };

// One record per window. The picture, palette and key target are pointers or handles that belong
// to others; nothing in this code frees them.
struct ImgVwrState {
  HWND window = nullptr;
  PicImage* picture = nullptr;
  HPALETTE palette = nullptr;
  // Set once paint() has realised the palette, so that later paints only select it. set_palette
  // clears it for the next palette.
  bool realised = false;
  bool select = false;
  bool rectangle = true;
  bool dragging = false;
  AutoScroll direction = AutoScroll::kNone;
  // Corners of the selection in unscaled picture pixels, so zooming and scrolling leave them
  // valid. During a drag x1, y1 is the fixed corner and x2, y2 the one that follows the mouse;
  // they may lie in either order, hence normalised(). Equal corners mean no selection.
  LONG x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The client area without scroll bars: the bars come and go with the zoom.
  int clientWidth = 0, clientHeight = 0;
  // Greatest scroll offsets in zoomed pixels. Zero means the picture fits in that direction, and
  // picture_rect then centres it.
  int hRange = 0, vRange = 0;
  int hPos = 0, vPos = 0;
  int zoom = kFitIndex;
  int levels[kLevelCount] = {};
  bool fitWidth = false, fitHeight = false;
  // Receives the key presses the viewer doesn't use for scrolling, and also WM_CLOSE.
  HWND keyTarget = nullptr;
};

ImgVwrState* state_of(HWND window) {
  return reinterpret_cast<ImgVwrState*>(GetWindowLongPtr(window, 0));
}

// A picture with a zero side counts as none, which keeps such a side out of the divisions and the
// layout.
bool has_picture(const ImgVwrState* s) {
  return s->picture != nullptr && s->picture->width != 0 && s->picture->height != 0;
}
bool one_bit(const ImgVwrState* s) { return has_picture(s) && s->picture->bits == 1; }
// Small fits can round a level down to 0. Raising it to 1 keeps to_picture from dividing by zero.
int level(const ImgVwrState* s) { return std::max(1, s->levels[s->zoom]); }

// Multiplies in 64 bits, as side times percent can exceed an int for a large picture. The result
// is rounded down: 1001 pixels at 33 percent give 330.
int zoomed(int side, const ImgVwrState* s) {
  return static_cast<int>(static_cast<long long>(side) * level(s) / 100);
}

// The client area that shows the picture once the bars it needs take their room.
void visible_client(const ImgVwrState* s, int* width, int* height) {
  int w = s->clientWidth, h = s->clientHeight;
  // Each bar takes room that may make the other necessary. With a 400 x 300 client, bars 17 wide
  // and a zoomed picture of 400 x 310, the height asks for the vertical bar; the width left is
  // 383, less than 400, so the horizontal bar comes too and 383 x 283 remains. That is why each
  // direction is tested again after the other bar is counted.
  if (has_picture(s)) {
    const int zw = zoomed(s->picture->width, s), zh = zoomed(s->picture->height, s);
    const int bar_w = GetSystemMetrics(SM_CXVSCROLL), bar_h = GetSystemMetrics(SM_CYHSCROLL);
    bool h_bar = zw > w, v_bar = zh > h;
    if (h_bar) h -= bar_h;
    if (!v_bar && zh > h) v_bar = true;
    if (v_bar) w -= bar_w;
    if (!h_bar && zw > w) {
      h_bar = true;
      h -= bar_h;
    }
  }
  *width = std::max(w, 0);
  *height = std::max(h, 0);
}

// Measures against the client size without bars, so that the fit doesn't depend on bars the
// current zoom happens to show. It must run again when the picture changes, before a level is
// chosen.
void compute_levels(ImgVwrState* s) {
  const int f = has_picture(s)
                    ? ImgVwr_FitPercent(s->picture->width, s->picture->height, s->clientWidth,
                                        s->clientHeight, s->fitWidth, s->fitHeight)
                    : 33;
  ImgVwr_Levels(f, s->levels);
}

// Recomputes the ranges for the current level and pulls the positions back into them, so zooming
// out can't leave the picture scrolled beyond its end. The ranges are stored before the bars are
// touched, because showing or hiding a bar can send WM_SIZE at once, and its handler reads them.
void set_scroll_ranges(ImgVwrState* s) {
  int cw = 0, ch = 0;
  visible_client(s, &cw, &ch);
  const int zw = has_picture(s) ? zoomed(s->picture->width, s) : 0;
  const int zh = has_picture(s) ? zoomed(s->picture->height, s) : 0;
  s->hRange = std::max(zw - cw, 0);
  s->vRange = std::max(zh - ch, 0);
  s->hPos = std::clamp(s->hPos, 0, s->hRange);
  s->vPos = std::clamp(s->vPos, 0, s->vRange);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  // A maximum of 0 makes Windows hide the bar. Otherwise the maximum is the whole zoomed width and
  // the page is the visible part: for 800 and 300 the range is 500, while Windows itself would let
  // the thumb reach 800 - 300 + 1 = 501. scroll_to clamps that last step away.
  info.nMax = s->hRange > 0 ? zw : 0;
  info.nPage = static_cast<UINT>(cw);
  info.nPos = s->hPos;
  SetScrollInfo(s->window, SB_HORZ, &info, TRUE);
  info.nMax = s->vRange > 0 ? zh : 0;
  info.nPage = static_cast<UINT>(ch);
  info.nPos = s->vPos;
  SetScrollInfo(s->window, SB_VERT, &info, TRUE);
}

// The zoomed picture in client coordinates; empty without a picture.
RECT picture_rect(const ImgVwrState* s) {
  RECT r{0, 0, 0, 0};
  if (!has_picture(s)) return r;
  const int zw = zoomed(s->picture->width, s), zh = zoomed(s->picture->height, s);
  if (zw == 0 || zh == 0) return r;
  int cw = 0, ch = 0;
  visible_client(s, &cw, &ch);
  // A scrolled picture starts left of the client by the scroll offset, and a smaller one is
  // centred: 200 pixels in a client of 300 start at 50. The same applies vertically.
  r.left = s->hRange > 0 ? -s->hPos : (cw - zw) / 2;
  r.top = s->vRange > 0 ? -s->vPos : (ch - zh) / 2;
  r.right = r.left + zw;
  r.bottom = r.top + zh;
  return r;
}

// Inverse of to_window, up to rounding. At 50 percent with the picture starting at 20, window x 70
// becomes (70 - 20) * 100 / 50 = 100. The caller must have checked that there is a picture, since
// its size is read here.
POINT to_picture(const ImgVwrState* s, POINT p) {
  const RECT pr = picture_rect(s);
  POINT q{static_cast<LONG>(static_cast<long long>(p.x - pr.left) * 100 / level(s)),
          static_cast<LONG>(static_cast<long long>(p.y - pr.top) * 100 / level(s))};
  // The full width and height are allowed values, because the selection's right and bottom are
  // edges and not pixels.
  q.x = std::clamp<LONG>(q.x, 0, s->picture->width);
  q.y = std::clamp<LONG>(q.y, 0, s->picture->height);
  return q;
}

POINT to_window(const ImgVwrState* s, LONG x, LONG y) {
  const RECT pr = picture_rect(s);
  return POINT{pr.left + static_cast<LONG>(static_cast<long long>(x) * level(s) / 100),
               pr.top + static_cast<LONG>(static_cast<long long>(y) * level(s) / 100)};
}

RECT normalised(const ImgVwrState* s) {
  return RECT{std::min(s->x1, s->x2), std::min(s->y1, s->y2), std::max(s->x1, s->x2),
              std::max(s->y1, s->y2)};
}

// Drawn in NOT-XOR: the same call erases what it drew.
void draw_selection(ImgVwrState* s, HDC given) {
  // As nothing is drawn for equal corners, a first call before any drag is harmless. To erase an
  // outline, the corners, shape, zoom and scroll position must be the same as when it was drawn.
  if ((s->x1 == s->x2 && s->y1 == s->y2) || !has_picture(s)) return;
  HDC dc = given != nullptr ? given : GetDC(s->window);
  const RECT sel = normalised(s);
  const POINT a = to_window(s, sel.left, sel.top), b = to_window(s, sel.right, sel.bottom);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  const int old_rop = SetROP2(dc, R2_NOTXORPEN);
  if (s->rectangle)
    Rectangle(dc, a.x, a.y, b.x, b.y);
  else
    Ellipse(dc, a.x, a.y, b.x, b.y);
  // The old objects go back into the context before the pen is deleted, as GDI must not delete a
  // pen that is still selected.
  SetROP2(dc, old_rop);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  if (given == nullptr) ReleaseDC(s->window, dc);
}

// The rectangle lives on this stack frame. SendMessage returns only after the parent has handled
// it, so the parent must copy what it wants to keep.
void notify_selection(ImgVwrState* s) {
  RECT sel = normalised(s);
  SendMessage(GetParent(s->window), kImgVwrSelChanged, 0, reinterpret_cast<LPARAM>(&sel));
}

void paint(ImgVwrState* s) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(s->window, &ps);
  if (has_picture(s) && s->picture->memory != nullptr) {
    HPALETTE old_palette = nullptr;
    if (s->palette != nullptr) {
      old_palette = SelectPalette(dc, s->palette, TRUE);
      // Realising maps the colours into the system palette, which is needed once per palette and
      // not on each paint.
      if (!s->realised) {
        RealizePalette(dc);
        s->realised = true;
      }
    }
    const RECT pr = picture_rect(s);
    RECT client{};
    GetClientRect(s->window, &client);
    // The background around the picture, in four bands.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    // Bands above, below, left and right of the picture. When the picture is scrolled past an
    // edge, the band there has no positive size and is skipped. If the zoomed picture is empty,
    // the second band alone covers the client.
    const RECT bands[] = {{client.left, client.top, client.right, pr.top},
                          {client.left, pr.bottom, client.right, client.bottom},
                          {client.left, pr.top, pr.left, pr.bottom},
                          {pr.right, pr.top, client.right, pr.bottom}};
    for (const RECT& band : bands)
      if (band.right > band.left && band.bottom > band.top) FillRect(dc, &band, face);
    // Only what the update rectangle shows is picked from the picture: rescaling the whole of a
    // large one on every paint made each zoom step and scroll wait on it.
    OTImg_PaintPart(dc, &pr, s->picture, &ps.rcPaint);
    // Drawn after the picture, on the fresh pixels. The paint context clips to the update region,
    // so parts of the outline outside it aren't inverted a second time.
    draw_selection(s, dc);
    if (old_palette != nullptr) SelectPalette(dc, old_palette, TRUE);
  }
  EndPaint(s->window, &ps);
}

void realise_one_bit(ImgVwrState* s) {
  if (!one_bit(s)) return;
  HDC dc = GetDC(s->window);
  OTImg_Realize1BitPalette(dc);
  ReleaseDC(s->window, dc);
}

// Moves to the new position and repaints only what was uncovered.
void scroll_to(ImgVwrState* s, int bar, int pos) {
  const bool horizontal = bar == SB_HORZ;
  const int range = horizontal ? s->hRange : s->vRange;
  // Horizontal positions of a 1-bit picture are rounded to the nearest multiple of 8: 50 leaves a
  // remainder of 2 and becomes 48, 52 leaves 4 and becomes 56. The clamp comes afterwards, so the
  // end of the range can still be reached when it is no multiple of 8.
  if (horizontal && one_bit(s)) pos = (pos / 8 + (pos % 8 > 3 ? 1 : 0)) * 8;
  pos = std::clamp(pos, 0, range);
  int& current = horizontal ? s->hPos : s->vPos;
  // Positive when moving back towards the start, which shifts the pixels right or down. An
  // unchanged position returns before any bar or pixel is touched.
  const int delta = current - pos;
  if (delta == 0) return;
  current = pos;
  SetScrollPos(s->window, bar, pos, TRUE);
  // With no flags ScrollWindowEx moves the pixels but invalidates nothing; it only reports the
  // uncovered strip, which is invalidated below.
  RECT uncovered{};
  if (horizontal)
    ScrollWindowEx(s->window, delta, 0, nullptr, nullptr, nullptr, &uncovered, 0);
  else
    ScrollWindowEx(s->window, 0, delta, nullptr, nullptr, nullptr, &uncovered, 0);
  // Widens the strip to the left to a multiple of 8 for 1-bit pictures: 203 becomes 200. Adding 8
  // before the second remainder keeps the result right for a negative left edge.
  if (horizontal && one_bit(s)) uncovered.left -= ((uncovered.left % 8) + 8) % 8;
  // The selection moved with the pixels; its XOR outline is drawn anew over the strip with the
  // rest of the picture, so the whole outline is erased first and drawn again after.
  InvalidateRect(s->window, &uncovered, FALSE);
  if (s->x1 != s->x2 || s->y1 != s->y2) InvalidateRect(s->window, nullptr, FALSE);
}

// Serves both bars, as Windows gives the horizontal and vertical codes the same values. The bar
// decides which position and range are used, and scroll_to does the limiting.
void on_scroll(ImgVwrState* s, int bar, int code, int thumb = 0) {
  const int pos = bar == SB_HORZ ? s->hPos : s->vPos;
  switch (code) {
    case SB_LINEUP:
      scroll_to(s, bar, pos - kImgVwrLine);
      break;
    case SB_LINEDOWN:
      scroll_to(s, bar, pos + kImgVwrLine);
      break;
    case SB_PAGEUP:
      scroll_to(s, bar, pos - kImgVwrPage);
      break;
    case SB_PAGEDOWN:
      scroll_to(s, bar, pos + kImgVwrPage);
      break;
    case SB_THUMBPOSITION:
      scroll_to(s, bar, thumb);
      break;
    case SB_THUMBTRACK: {
      // The position in the message has only 16 bits, so while the thumb is dragged the full value
      // is asked from the bar.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(s->window, bar, &info);
      scroll_to(s, bar, info.nTrackPos);
      break;
    }
    case SB_TOP:
      scroll_to(s, bar, 0);
      break;
    case SB_BOTTOM:
      scroll_to(s, bar, bar == SB_HORZ ? s->hRange : s->vRange);
      break;
    default:
      break;
  }
}

// The part of the picture visible on screen, in client coordinates; a drag is held inside it. It
// is empty when the two don't overlap.
RECT clamp_rect(const ImgVwrState* s) {
  RECT client{}, pr = picture_rect(s), out{};
  GetClientRect(s->window, &client);
  IntersectRect(&out, &pr, &client);
  return out;
}

void update_direction(ImgVwrState* s, POINT p, const RECT& clamp) {
  // Only one direction is active at a time, and horizontal is tested first. In a corner the
  // picture therefore scrolls sideways until that range is used up, and only then up or down.
  AutoScroll d = AutoScroll::kNone;
  if (p.x < clamp.left && s->hPos > 0)
    d = AutoScroll::kLeft;
  else if (p.x >= clamp.right && s->hPos < s->hRange)
    d = AutoScroll::kRight;
  else if (p.y < clamp.top && s->vPos > 0)
    d = AutoScroll::kUp;
  else if (p.y >= clamp.bottom && s->vPos < s->vRange)
    d = AutoScroll::kDown;
  // Setting a running timer again restarts its wait. Without this return a steady stream of mouse
  // moves could keep the timer from ever firing.
  if (d == s->direction) return;
  s->direction = d;
  if (d == AutoScroll::kNone)
    KillTimer(s->window, kAutoScrollTimer);
  else
    SetTimer(s->window, kAutoScrollTimer, static_cast<UINT>(BmButton_GetRepeatDelay()), nullptr);
}

void drag_to(ImgVwrState* s, POINT p) {
  const RECT clamp = clamp_rect(s);
  update_direction(s, p, clamp);
  // std::clamp needs its lower bound not above the upper one, so std::max guards against an empty
  // visible part.
  POINT q{std::clamp<LONG>(p.x, clamp.left, std::max(clamp.left, clamp.right - 1)),
          std::clamp<LONG>(p.y, clamp.top, std::max(clamp.top, clamp.bottom - 1))};
  // The last window pixel of the picture stands for its far edge.
  if (p.x >= clamp.right) q.x = clamp.right;
  if (p.y >= clamp.bottom) q.y = clamp.bottom;
  const POINT corner = to_picture(s, q);
  if (corner.x != s->x2 || corner.y != s->y2) {
    // Erases with the old corner before the fields change, then draws with the new one. Changing
    // x2 or y2 first would leave the old outline on the screen.
    draw_selection(s, nullptr);
    s->x2 = corner.x;
    s->y2 = corner.y;
    draw_selection(s, nullptr);
  }
  notify_selection(s);
}

void auto_scroll_tick(ImgVwrState* s) {
  // A tick may still be waiting in the queue after the drag has ended, so the state is checked
  // before anything scrolls.
  if (!s->dragging || s->direction == AutoScroll::kNone) {
    KillTimer(s->window, kAutoScrollTimer);
    return;
  }
  draw_selection(s, nullptr);
  switch (s->direction) {
    case AutoScroll::kLeft:
      on_scroll(s, SB_HORZ, SB_LINEUP);
      // The moving corner goes straight to the picture's edge in the scroll direction, while the
      // view follows by one line step per tick. The next mouse move sets the corner from the mouse
      // again.
      s->x2 = 0;
      break;
    case AutoScroll::kRight:
      on_scroll(s, SB_HORZ, SB_LINEDOWN);
      s->x2 = s->picture->width;
      break;
    case AutoScroll::kUp:
      on_scroll(s, SB_VERT, SB_LINEUP);
      s->y2 = 0;
      break;
    case AutoScroll::kDown:
      on_scroll(s, SB_VERT, SB_LINEDOWN);
      s->y2 = s->picture->height;
      break;
    case AutoScroll::kNone:
      break;
  }
  UpdateWindow(s->window);
  draw_selection(s, nullptr);
  notify_selection(s);
  // At the end of the range there is nothing more to scroll.
  const bool more = (s->direction == AutoScroll::kLeft && s->hPos > 0) ||
                    (s->direction == AutoScroll::kRight && s->hPos < s->hRange) ||
                    (s->direction == AutoScroll::kUp && s->vPos > 0) ||
                    (s->direction == AutoScroll::kDown && s->vPos < s->vRange);
  if (!more) {
    s->direction = AutoScroll::kNone;
    KillTimer(s->window, kAutoScrollTimer);
  }
}

// Looks the percentage up among the current levels and never uses it as a scale of its own, so
// kImgVwrGetZoom can report another value than the one set. The levels must be computed for the
// current picture before this is called.
void set_zoom_value(ImgVwrState* s, int value) {
  for (int i = 0; i < kLevelCount; ++i) {
    if (s->levels[i] == value) {
      s->zoom = i;
      return;
    }
  }
  s->zoom = 0;
  for (int i = 0; i < kLevelCount; ++i) {
    const int v = s->levels[i];
    if (v != 33 && v != 50 && v != 100 && v != 150 && v != 200) {
      s->zoom = i;
      break;
    }
  }
  set_scroll_ranges(s);
  realise_one_bit(s);
}

// Unregisters the former palette before the new one is registered. The number of colours depends
// on the depth of the picture held at this moment, so the picture should be set first.
void set_palette(ImgVwrState* s, HPALETTE palette) {
  if (s->palette != nullptr) OTImg_ResetCustomPalette();
  s->palette = palette;
  s->realised = false;
  if (palette != nullptr)
    OTImg_SetCustomPalette(palette, has_picture(s) && s->picture->bits == 4 ? 16 : 256);
}

// Handles the arrows, Home and End itself and passes other keys to the key target. Home and End
// move along both axes, to opposite corners of the picture.
void on_key(ImgVwrState* s, WPARAM key, LPARAM lparam) {
  switch (key) {
    case VK_END:
      scroll_to(s, SB_HORZ, s->hRange);
      scroll_to(s, SB_VERT, s->vRange);
      return;
    case VK_HOME:
      scroll_to(s, SB_HORZ, 0);
      scroll_to(s, SB_VERT, 0);
      return;
    case VK_LEFT:
      on_scroll(s, SB_HORZ, SB_LINEUP);
      return;
    case VK_RIGHT:
      on_scroll(s, SB_HORZ, SB_LINEDOWN);
      return;
    case VK_UP:
      on_scroll(s, SB_VERT, SB_LINEUP);
      return;
    case VK_DOWN:
      on_scroll(s, SB_VERT, SB_LINEDOWN);
      return;
    default:
      if (s->keyTarget != nullptr) SendMessage(s->keyTarget, WM_KEYDOWN, key, lparam);
  }
}

// True only when the viewer's own palette was realised and a repaint is due. A 1-bit picture uses
// its own palette call and reports false, so WM_QUERYNEWPALETTE then answers 0.
bool on_palette_query(ImgVwrState* s) {
  if (one_bit(s)) {
    realise_one_bit(s);
    return false;
  }
  if (s->palette == nullptr) return false;
  if (OTImg_OnQueryNewPalette(s->window, s->palette)) {
    InvalidateRect(s->window, nullptr, FALSE);
    return true;
  }
  return false;
}

LRESULT imgvwr_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    auto* s = new ImgVwrState;
    s->window = window;
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
    const LONG style = create->style;
    s->select = (style & kImgVwrSelect) != 0;
    s->fitWidth = (style & kImgVwrFitWidth) != 0;
    s->fitHeight = (style & kImgVwrFitHeight) != 0;
    RECT client{};
    GetClientRect(window, &client);
    s->clientWidth = client.right;
    s->clientHeight = client.bottom;
    // The record is attached before the scroll bars are set, so that messages they cause already
    // find it.
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(s));
    compute_levels(s);
    set_scroll_ranges(s);
    return 0;
  }
  ImgVwrState* s = state_of(window);
  // Messages that arrive before WM_CREATE or after WM_NCDESTROY find no record and get the default
  // handling.
  if (s == nullptr) return DefWindowProc(window, message, wparam, lparam);
  switch (message) {
    case WM_NCDESTROY: {
      if (s->palette != nullptr) OTImg_ResetCustomPalette();
      KillTimer(window, kAutoScrollTimer);
      // The slot is cleared before the record is deleted, so a later message can't reach freed
      // memory.
      SetWindowLongPtr(window, 0, 0);
      delete s;
      return DefWindowProc(window, message, wparam, lparam);
    }
    case WM_SIZE: {
      // The size without the bars the zoom may have shown.
      RECT client{};
      GetClientRect(window, &client);
      const LONG style = GetWindowLong(window, GWL_STYLE);
      // Adds back the room of a bar that is shown, giving the size the layout counts from: 383
      // with a vertical bar of 17 is stored as 400. Levels and ranges aren't recomputed here.
      s->clientWidth =
          client.right +
          ((style & WS_VSCROLL) != 0 && s->vRange > 0 ? GetSystemMetrics(SM_CXVSCROLL) : 0);
      s->clientHeight =
          client.bottom +
          ((style & WS_HSCROLL) != 0 && s->hRange > 0 ? GetSystemMetrics(SM_CYHSCROLL) : 0);
      return 0;
    }
    case WM_PAINT:
      paint(s);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased; paint() fills the area around the picture itself, and
      // erasing first would only flicker.
      return 1;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case kImgVwrSetPicture:
      // Only the pointer is kept, so the picture must outlive its use here or be replaced by
      // another message. Levels come before the zoom value, which is looked up among them, and the
      // ranges last, as they depend on the level chosen.
      s->picture = reinterpret_cast<PicImage*>(lparam);
      s->hPos = s->vPos = 0;
      s->x1 = s->y1 = s->x2 = s->y2 = 0;
      compute_levels(s);
      s->zoom = kFitIndex;
      if (wparam != 0) set_zoom_value(s, static_cast<int>(wparam));
      set_scroll_ranges(s);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case kImgVwrSetPalette:
      set_palette(s, reinterpret_cast<HPALETTE>(wparam));
      return 0;
    case kImgVwrZoomStep: {
      // A step past either end beeps, changes nothing and answers 0. The scroll offsets aren't
      // rescaled with the zoom, only clamped to the new ranges.
      const int next = s->zoom + (wparam != 0 ? 1 : -1);
      if (next < 0 || next >= kLevelCount) {
        MessageBeep(0);
        return 0;
      }
      s->zoom = next;
      set_scroll_ranges(s);
      realise_one_bit(s);
      InvalidateRect(window, nullptr, TRUE);
      return 1;
    }
    case kImgVwrGetZoom:
      return s->levels[s->zoom];
    case kImgVwrSetZoom:
      set_zoom_value(s, static_cast<int>(wparam));
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case kImgVwrGetSelection:
      if (lparam != 0) *reinterpret_cast<RECT*>(lparam) = normalised(s);
      return 0;
    case kImgVwrSetSelection:
      if (lparam != 0) {
        const RECT* r = reinterpret_cast<const RECT*>(lparam);
        s->x1 = r->left;
        s->y1 = r->top;
        s->x2 = r->right;
        s->y2 = r->bottom;
        // Repainting the whole picture removes the old outline and draws the new one, so no
        // erasing call is needed.
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case kImgVwrReset:
      set_scroll_ranges(s);
      s->x1 = s->y1 = s->x2 = s->y2 = 0;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case kImgVwrSetKeyTarget:
      s->keyTarget = reinterpret_cast<HWND>(wparam);
      return 0;
    case kImgVwrPalette:
      if (wparam != 0)
        OTImg_ResetCustomPalette();
      else if (s->palette != nullptr)
        OTImg_SetCustomPalette(s->palette, has_picture(s) && s->picture->bits == 4 ? 16 : 256);
      return 0;
    case kImgVwrSetShape:
      s->rectangle = wparam != 0;
      return 0;
    case kImgVwrGetShape:
      return s->rectangle ? 1 : 0;
    case WM_LBUTTONDOWN: {
      if (!s->select || !has_picture(s)) return 0;
      const POINT p = point_from_lparam(lparam);
      const RECT pr = picture_rect(s);
      if (!PtInRect(&pr, p)) return 0;
      SetFocus(window);
      // Capture keeps the mouse moves coming when the pointer leaves the window, which scrolling
      // past an edge relies on.
      SetCapture(window);
      s->dragging = true;
      // Erases the previous outline while its corners are still stored. Both corners then start at
      // the pressed point, so nothing is drawn until the mouse moves.
      draw_selection(s, nullptr);
      const POINT q = to_picture(s, p);
      s->x1 = s->x2 = q.x;
      s->y1 = s->y2 = q.y;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) drag_to(s, point_from_lparam(lparam));
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        // Takes the final position first. This call may start the timer again, so the direction
        // and timer are cleared after it.
        drag_to(s, point_from_lparam(lparam));
        s->dragging = false;
        ReleaseCapture();
        s->direction = AutoScroll::kNone;
        KillTimer(window, kAutoScrollTimer);
      }
      return 0;
    case WM_TIMER:
      if (wparam == kAutoScrollTimer) auto_scroll_tick(s);
      return 0;
    case WM_HSCROLL:
      on_scroll(s, SB_HORZ, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_VSCROLL:
      on_scroll(s, SB_VERT, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_KEYDOWN:
      on_key(s, wparam, lparam);
      return 0;
    case WM_CLOSE:
      // Closing is left to the key target; the viewer doesn't destroy itself.
      if (s->keyTarget != nullptr) SendMessage(s->keyTarget, WM_CLOSE, 0, 0);
      return 0;
    case WM_QUERYNEWPALETTE:
      return on_palette_query(s) ? 1 : 0;
    case WM_ACTIVATEAPP:
      if (wparam != 0) on_palette_query(s);
      return 0;
    case WM_PALETTECHANGED:
      if (one_bit(s)) {
        realise_one_bit(s);
      } else if (s->palette != nullptr &&
                 OTImg_OnPaletteChanged(window, reinterpret_cast<HWND>(wparam), s->palette)) {
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

int ImgVwr_FitPercent(std::uint32_t picture_width, std::uint32_t picture_height, int client_width,
                      int client_height, bool fit_width, bool fit_height) {
  if (picture_width == 0 || picture_height == 0) return 33;
  const long long pw = picture_width, ph = picture_height;
  if (fit_width == fit_height) {
    const RECT client{0, 0, client_width, client_height};
    RECT fitted{};
    Rect_FitKeepAspect(&client, static_cast<std::int32_t>(pw), static_cast<std::int32_t>(ph),
                       &fitted, 0);
    // The percentage comes from the side that fills the client. A 1000 x 2000 picture fitted into
    // 500 x 400 as 200 x 400 doesn't fill the width, so the height counts: 400 * 100 / 2000 = 20.
    const long long fw = fitted.right - fitted.left, fh = fitted.bottom - fitted.top;
    return static_cast<int>(fw == client_width ? fw * 100 / pw : fh * 100 / ph);
  }
  if (fit_width) {
    // If the picture at this scale is taller than the client, a vertical bar will appear, so the
    // width is fitted again without it. For 1000 x 2000 in 500 x 400, 50 percent gives a height of
    // 1000; with a bar of 17 the result is 483 * 100 / 1000 = 48.
    long long f = client_width * 100LL / pw;
    if (ph * f / 100 > client_height)
      f = (client_width - GetSystemMetrics(SM_CXVSCROLL)) * 100LL / pw;
    return static_cast<int>(f);
  }
  return static_cast<int>(client_height * 100LL / ph);
}

// Whole-number division rounds down: a fit of 33 gives 10, 16, 33, 49 and 66. Very small fits can
// yield 0 or equal neighbours.
void ImgVwr_Levels(int fit, int levels[5]) {
  levels[0] = fit * 33 / 100;
  levels[1] = fit * 50 / 100;
  levels[2] = fit;
  levels[3] = fit * 150 / 100;
  levels[4] = fit * 200 / 100;
}

void ImgVwr_RegisterClass() {
  WNDCLASS wc{};
  // Does nothing when the class already exists, so callers may call it before each use.
  if (GetClassInfo(Instance(), Label(kLabelImgVwr), &wc)) return;
  // Global: the archive-CD viewer's pages make it too.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = imgvwr_proc;
  // Room for the pointer to the window's record, read at offset 0 by state_of.
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelImgVwr);
  RegisterClass(&wc);
}

int ImgVwr_ScreenDepth() {
  HDC dc = GetDC(nullptr);
  const int depth = DrawCtx_ColorDepth(dc, 1);
  ReleaseDC(nullptr, dc);
  return depth > 8 ? 24 : depth;
}

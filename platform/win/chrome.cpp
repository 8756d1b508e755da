/*
 * Draws the classic 3D look of controls from system colours: edges, button faces, check boxes,
 * radio buttons, caption and scroll glyphs, menu marks, and enabled or greyed text. Nearly
 * everything comes down to solid fills: edges are nested one-pixel rings, and glyphs are string
 * tables painted pixel by pixel. DrawFrameControl picks the part by type and state; for scroll and
 * caption buttons it draws the face with push_button, which shrinks the working rectangle, then
 * centres the glyph in what is left.
 */
#include "platform/win/chrome.h"

#include <algorithm>

#include "platform/win/dc.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"

namespace {

void fill(HDC dc, int left, int top, int right, int bottom, int color) {
  // An empty or inverted rectangle draws nothing, so callers can pass a middle that the rings have
  // used up.
  if (right <= left || bottom <= top) return;
  const RECT r{left, top, right, bottom};
  FillRect(dc, &r, GetSysColorBrush(color));
}

// One ring of an edge along the chosen sides; the rectangle shrinks past it.
void ring(HDC dc, RECT* r, UINT sides, int top_left, int bottom_right) {
  // Right and bottom are painted after left and top, so with all four sides the top-right and
  // bottom-left corner pixels take the bottom_right colour. The rectangle shrinks only after all
  // the fills, since each side needs the full original extent.
  if (sides & BF_LEFT) fill(dc, r->left, r->top, r->left + 1, r->bottom, top_left);
  if (sides & BF_TOP) fill(dc, r->left, r->top, r->right, r->top + 1, top_left);
  if (sides & BF_RIGHT) fill(dc, r->right - 1, r->top, r->right, r->bottom, bottom_right);
  if (sides & BF_BOTTOM) fill(dc, r->left, r->bottom - 1, r->right, r->bottom, bottom_right);
  if (sides & BF_LEFT) ++r->left;
  if (sides & BF_TOP) ++r->top;
  if (sides & BF_RIGHT) --r->right;
  if (sides & BF_BOTTOM) --r->bottom;
}

// A glyph pixel row by row: `rows` strings of '#' for ink, centred in rect.
void glyph(HDC dc, const RECT& rect, const char* const* rows, int count, int color, int shift) {
  // The widest row sets the width used for centring. A 7 by 4 arrow in a 12 by 12 area starts 2
  // pixels in and 4 down, before the shift.
  int width = 0;
  for (int i = 0; i < count; ++i) {
    int w = 0;
    while (rows[i][w] != '\0') ++w;
    width = std::max(width, w);
  }
  const int x0 = rect.left + (rect.right - rect.left - width) / 2 + shift;
  const int y0 = rect.top + (rect.bottom - rect.top - count) / 2 + shift;
  for (int y = 0; y < count; ++y) {
    for (int x = 0; rows[y][x] != '\0'; ++x) {
      if (rows[y][x] == '#') fill(dc, x0 + x, y0 + y, x0 + x + 1, y0 + y + 1, color);
    }
  }
}

// Glyphs drawn inactive are embossed: white one pixel down and right, grey on top.
void glyph_in_state(HDC dc, const RECT& rect, const char* const* rows, int count, UINT state) {
  // A pushed face moves its glyph one pixel right and down. The shift has to do this, because the
  // sunken and raised edges shrink the rectangle evenly and leave its centre in place.
  const int shift = (state & DFCS_PUSHED) ? 1 : 0;
  if (state & DFCS_INACTIVE) {
    // The highlight goes first so that the grey copy covers it where they overlap, leaving only a
    // light rim at the lower right.
    glyph(dc, rect, rows, count, COLOR_3DHIGHLIGHT, shift + 1);
    glyph(dc, rect, rows, count, COLOR_GRAYTEXT, shift);
  } else {
    glyph(dc, rect, rows, count, COLOR_BTNTEXT, shift);
  }
}

// The row counts are passed by hand wherever these tables are used, so adding or removing a row
// means changing the count there too.
const char* const kArrowUp[] = {"   #   ", "  ###  ", " ##### ", "#######"};
const char* const kArrowDown[] = {"#######", " ##### ", "  ###  ", "   #   "};
const char* const kArrowLeft[] = {"   #", "  ##", " ###", "####", " ###", "  ##", "   #"};
const char* const kArrowRight[] = {"#   ", "##  ", "### ", "####", "### ", "##  ", "#   "};
const char* const kClose[] = {"##    ##", " ##  ## ", "  ####  ", "   ##   ",
                              "  ####  ", " ##  ## ", "##    ##"};
const char* const kMinimize[] = {"      ", "      ", "      ", "      ",
                                 "      ", "######", "######"};
const char* const kMaximize[] = {"#########", "#########", "#       #", "#       #",
                                 "#       #", "#       #", "#       #", "#########"};
const char* const kRestore[] = {"   ######", "   ######", "   #    #", "######  #", "######  #",
                                "#    ####", "#    #   ", "#    #   ", "######   "};
const char* const kBullet[] = {" ### ", "#####", "#####", "#####", " ### "};
const char* const kCheck[] = {"      #", "     ##", "#   ###", "## ### ",
                              "#####  ", " ###   ", "  #    "};

// Leaves `r` as the area inside the edge: one pixel in on each side when pushed, two when raised.
// A flat button is tested first, so it gets no edge even when pushed, and `r` stays whole.
void push_button(HDC dc, RECT* r, UINT state) {
  if (state & DFCS_FLAT) {
    fill(dc, r->left, r->top, r->right, r->bottom, COLOR_3DFACE);
    return;
  }
  if (state & DFCS_PUSHED) {
    DrawEdge(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MIDDLE | BF_ADJUST);
  } else {
    DrawEdge(dc, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  }
}

void check_box(HDC dc, const RECT& rect, UINT state) {
  const int size = 13;
  // The box sits at the left and is centred vertically: in a rectangle 20 high it starts (20 - 13)
  // / 2 = 3 pixels down. The sunken edge then takes 2 pixels per side, leaving 9 by 9, and the 7
  // by 7 check lands 1 pixel inside that.
  RECT box{rect.left, rect.top + (rect.bottom - rect.top - size) / 2, rect.left + size, 0};
  box.bottom = box.top + size;
  DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // The third state of a 3-state box: a grey check on the face colour.
  const bool mixed = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
  // Pressing greys the background only; the check itself dims just for the mixed and inactive
  // states.
  const bool grey = mixed || (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
  fill(dc, box.left, box.top, box.right, box.bottom, grey ? COLOR_3DFACE : COLOR_WINDOW);
  if (state & DFCS_CHECKED) {
    const bool dim = mixed || (state & DFCS_INACTIVE);
    glyph(dc, box, kCheck, 7, dim ? COLOR_3DSHADOW : COLOR_WINDOWTEXT, 0);
  }
}

void radio_button(HDC dc, const RECT& rect, UINT state) {
  // A 12-pixel round button: the ring drawn as a sunken edge's colours, pixel rows.
  const char* const outer[] = {"    ####    ", "  ##    ##  ", " #        # ", " #        # ",
                               "#          #", "#          #", "#          #", "#          #",
                               " #        # ", " #        # ", "  ##    ##  ", "    ####    "};
  const char* const inside[] = {"            ", "    ####    ", "  ########  ", "  ########  ",
                                " ########## ", " ########## ", " ########## ", " ########## ",
                                "  ########  ", "  ########  ", "    ####    ", "            "};
  // The empty strings hold the dot at rows 4 to 7, and the spaces in the inked rows keep the width
  // at 12, so all three layers line up in the same box.
  const char* const dot[] = {
      "", "", "", "", "     ##     ", "    ####    ", "    ####    ", "     ##     ",
      "", "", "", ""};
  const RECT box{rect.left, rect.top + (rect.bottom - rect.top - 12) / 2, rect.left + 12,
                 rect.top + (rect.bottom - rect.top - 12) / 2 + 12};
  glyph(dc, box, outer, 12, COLOR_3DSHADOW, 0);
  const bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
  glyph(dc, box, inside, 12, grey ? COLOR_3DFACE : COLOR_WINDOW, 0);
  if (state & DFCS_CHECKED) {
    glyph(dc, box, dot, 12, (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT, 0);
  }
}

}  // namespace

// Works on a copy, so the caller's rectangle changes only with BF_ADJUST, when it becomes the area
// inside the edge. For example, EDGE_RAISED on all sides turns 0,0,20,20 into 2,2,18,18.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (dc == nullptr || rect == nullptr) return FALSE;
  RECT r = *rect;
  const UINT sides = flags & BF_RECT;
  const UINT outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
  const UINT inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
  // BF_MONO wins over BF_FLAT when both are set. In each branch the outer ring must come before
  // the inner one, since ring shrinks `r` and the next ring is drawn inside it.
  if (flags & BF_MONO) {
    if (outer) ring(dc, &r, sides, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
    if (inner) ring(dc, &r, sides, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
  } else if (flags & BF_FLAT) {
    if (outer) ring(dc, &r, sides, COLOR_3DSHADOW, COLOR_3DSHADOW);
    if (inner) ring(dc, &r, sides, COLOR_3DFACE, COLOR_3DFACE);
  } else {
    if (outer & BDR_RAISEDOUTER) ring(dc, &r, sides, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    if (outer & BDR_SUNKENOUTER) ring(dc, &r, sides, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
    if (inner & BDR_RAISEDINNER) ring(dc, &r, sides, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW);
    if (inner & BDR_SUNKENINNER) ring(dc, &r, sides, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  if (flags & BF_MIDDLE) {
    fill(dc, r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE);
  }
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (dc == nullptr || rect == nullptr) return FALSE;
  RECT r = *rect;
  switch (type) {
    case DFC_BUTTON:
      // Push is tested before radio, and a state with neither bit falls through to the check box,
      // 3-state boxes included.
      if (state & DFCS_BUTTONPUSH) {
        push_button(dc, &r, state);
      } else if (state & DFCS_BUTTONRADIO) {
        radio_button(dc, r, state);
      } else {
        check_box(dc, r, state);
      }
      return TRUE;
    case DFC_SCROLL: {
      push_button(dc, &r, state);
      // The low byte names the glyph; the pushed, inactive and flat flags lie above it. An unknown
      // value still draws the bare face and returns TRUE.
      switch (state & 0xFF) {
        case DFCS_SCROLLUP:
          glyph_in_state(dc, r, kArrowUp, 4, state);
          break;
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX:
          glyph_in_state(dc, r, kArrowDown, 4, state);
          break;
        case DFCS_SCROLLLEFT:
          glyph_in_state(dc, r, kArrowLeft, 7, state);
          break;
        case DFCS_SCROLLRIGHT:
          glyph_in_state(dc, r, kArrowRight, 7, state);
          break;
        default:
          break;
      }
      return TRUE;
    }
    case DFC_CAPTION: {
      push_button(dc, &r, state);
      switch (state & 0xFF) {
        case DFCS_CAPTIONCLOSE:
          glyph_in_state(dc, r, kClose, 7, state);
          break;
        case DFCS_CAPTIONMIN:
          glyph_in_state(dc, r, kMinimize, 7, state);
          break;
        case DFCS_CAPTIONMAX:
          glyph_in_state(dc, r, kMaximize, 8, state);
          break;
        case DFCS_CAPTIONRESTORE:
          glyph_in_state(dc, r, kRestore, 9, state);
          break;
        default:
          break;
      }
      return TRUE;
    }
    case DFC_MENU: {
      // Menu marks: no face of their own, the glyph alone in the menu's text colours.
      const char* const* rows = kArrowRight;
      // Seven rows fit both the arrow, which is the default, and the check; only the bullet needs
      // another count.
      int count = 7;
      if ((state & 0xFF) == DFCS_MENUCHECK) rows = kCheck;
      if ((state & 0xFF) == DFCS_MENUBULLET) {
        rows = kBullet;
        count = 5;
      }
      if (state & DFCS_INACTIVE) {
        // A highlighted item that is inactive gets the grey glyph alone, without the light copy
        // behind it.
        if (!(state & DFCS_HOT)) glyph(dc, r, rows, count, COLOR_3DHIGHLIGHT, 1);
        glyph(dc, r, rows, count, COLOR_GRAYTEXT, 0);
      } else {
        glyph(dc, r, rows, count, (state & DFCS_HOT) ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT, 0);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

int chrome_draw_text(HDC dc, LPCSTR text, int length, RECT* rect, UINT format, bool enabled) {
  if (dc == nullptr || rect == nullptr) return 0;
  // Transparent mode matters most for disabled text: an opaque background in the second pass would
  // wipe out the highlight copy beneath it.
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  int height;
  if (enabled) {
    height = DrawText(dc, text, length, rect, format);
  } else {
    const COLORREF old_color = SetTextColor(dc, GetSysColor(COLOR_3DHIGHLIGHT));
    // The highlight pass gets its own rectangle because DrawText can change the one it is given,
    // as with DT_CALCRECT. The caller's rectangle and the returned height come from the unshifted
    // pass.
    RECT shadow = *rect;
    OffsetRect(&shadow, 1, 1);
    DrawText(dc, text, length, &shadow, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    height = DrawText(dc, text, length, rect, format);
    SetTextColor(dc, old_color);
  }
  SetBkMode(dc, old_mode);
  return height;
}

// Shrinks the caller's rectangle by one pixel per side, so the button must be drawn afterwards,
// with the changed rectangle, to sit inside the ring.
void chrome_default_ring(HDC dc, RECT* rect) {
  FrameRect(dc, rect, GetSysColorBrush(COLOR_WINDOWFRAME));
  InflateRect(rect, -1, -1);
}

void chrome_focus(HDC dc, const RECT& rect) {
  if (rect.right > rect.left && rect.bottom > rect.top) DrawFocusRect(dc, &rect);
}

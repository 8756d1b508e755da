/*
 * Holds one shared set of system colours and brushes and draws sunken frames with them. The first
 * acquire judges the screen and loads the set, later ones only count, and the last release deletes
 * the brushes. Drawing asks for colours through Draw_Look3DColor, which falls back to the live
 * system colours when no set is loaded, so a frame can be drawn without an acquire.
 */
#include "wrapper/look_3d.h"

#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dc_wrappers.h"

namespace {

// Must stay in the order of Look3DColor, whose values index it. The first three entries are also
// the colours of the three brushes.
constexpr int kSysColorOf[kLook3DColors] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE,    COLOR_BTNSHADOW,
                                            COLOR_BTNTEXT,      COLOR_WINDOW,     COLOR_WINDOWTEXT,
                                            COLOR_GRAYTEXT,     COLOR_WINDOWFRAME};
constexpr COLORREF kMidGray = 0x808080;

struct Scheme {
  COLORREF colors[kLook3DColors] = {};
  HBRUSH brushes[3] = {};
  bool enabled = false;
  bool loaded = false;
  int references = 0;
};
Scheme scheme;

// The colours of the system; false when nothing changed since the last load.
bool load_colors(bool forced) {
  COLORREF colors[kLook3DColors];
  for (int i = 0; i < kLook3DColors; ++i) colors[i] = GetSysColor(kSysColorOf[i]);
  COLORREF& gray = colors[kLook3DGrayText];
  // Grey text must show against the button face. A missing (0) or face-coloured grey becomes
  // 0x808080; if the face is itself 0x808080, the next line turns it black.
  if (gray == 0 || gray == colors[kLook3DFace]) gray = kMidGray;
  if (gray == colors[kLook3DFace]) gray = 0;
  bool same = scheme.loaded;
  for (int i = 0; i < kLook3DColors && same; ++i) same = colors[i] == scheme.colors[i];
  if (same && !forced) return false;
  // The new brushes are all made before an old one is deleted. If one fails, those already made
  // are deleted, the previous set stays whole and the look is switched off.
  HBRUSH made[3] = {};
  for (int i = 0; i < 3; ++i) {
    made[i] = CreateSolidBrush(colors[i]);
    if (!made[i]) {
      for (HBRUSH& b : made) {
        if (b) DeleteObject(b);
      }
      scheme.enabled = false;
      return true;
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (scheme.brushes[i]) DeleteObject(scheme.brushes[i]);
    scheme.brushes[i] = made[i];
  }
  for (int i = 0; i < kLook3DColors; ++i) scheme.colors[i] = colors[i];
  scheme.loaded = true;
  return true;
}

// One-unit strips filled by an opaque empty text in the background colour.
void strip(HDC dc, const RECT& r, COLORREF color) {
  SetBkColor(dc, color);
  ExtTextOut(dc, r.left, r.top, ETO_OPAQUE, &r, "", 0, nullptr);
}

// Draws the ring just outside rc. For {10, 10, 50, 30} the top strip is {9, 9, 51, 10} and the
// right one {50, 9, 51, 31}. Right and bottom come last, so colour b wins the shared top-right and
// bottom-left corners.
void frame(HDC dc, const RECT& rc, unsigned sides, COLORREF a, COLORREF b) {
  const LONG l = rc.left, t = rc.top, r = rc.right, bt = rc.bottom;
  if (sides & kFrameTop) strip(dc, RECT{l - 1, t - 1, r + 1, t}, a);
  if (sides & kFrameLeft) strip(dc, RECT{l - 1, t - 1, l, bt + 1}, a);
  if (sides & kFrameRight) strip(dc, RECT{r, t - 1, r + 1, bt + 1}, b);
  if (sides & kFrameBottom) {
    strip(dc, RECT{l - 1, bt, (sides & kFrameBottomShort) ? r - 1 : r + 1, bt + 1}, b);
  }
}

}  // namespace

int Draw_Look3DAcquire() {
  if (scheme.references++ == 0) {
    HDC screen = GetDC(nullptr);
    // This is bits per pixel over all planes, not a number of colours: more than 3 bits means at
    // least 16 colours.
    const int colors = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    const bool vga_ega =
        GetDeviceCaps(screen, HORZRES) == 640 && GetDeviceCaps(screen, VERTRES) == 350;
    ReleaseDC(nullptr, screen);
    // Set before loading, because load_colors clears it when a brush cannot be made.
    scheme.enabled = colors > 3 && !vga_ega;
    load_colors(true);
  }
  return scheme.enabled ? 1 : 0;
}

int Draw_Look3DRelease() {
  // A release without a matching acquire leaves the count at 0.
  if (scheme.references > 0 && --scheme.references == 0) {
    for (HBRUSH& b : scheme.brushes) {
      if (b) DeleteObject(b);
      b = nullptr;
    }
    scheme.enabled = false;
    scheme.loaded = false;
  }
  return 1;
}

COLORREF Draw_Look3DColor(int index) {
  if (index < 0 || index >= kLook3DColors) return 0;
  return scheme.loaded ? scheme.colors[index] : GetSysColor(kSysColorOf[index]);
}

HBRUSH Draw_Look3DBrush(int index) {
  // The scheme keeps ownership: callers must not delete the brush or use it after the last
  // release. Null when none is loaded.
  return index >= 0 && index < 3 ? scheme.brushes[index] : nullptr;
}

void Draw_FrameTwice(HDC hdc, const RECT* rect, unsigned sides) {
  const COLORREF old = GetBkColor(hdc);
  // The mask drops kFrameBottomShort, so only the outer ring gets the shortened bottom strip.
  frame(hdc, *rect, sides & (kFrameLeft | kFrameTop | kFrameRight | kFrameBottom),
        Draw_Look3DColor(kLook3DFrame), Draw_Look3DColor(kLook3DFace));
  const RECT outer{rect->left - 1, rect->top - 1, rect->right + 1, rect->bottom + 1};
  frame(hdc, outer, sides, Draw_Look3DColor(kLook3DShadow), Draw_Look3DColor(kLook3DHighlight));
  SetBkColor(hdc, old);
}

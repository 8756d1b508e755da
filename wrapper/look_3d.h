// The 3-D look of controls drawn with a sunken frame: the eight system colours it uses, three
// brushes made from them, and the frame itself. The scheme is shared and reference counted: the
// first acquire sets it up, the last release deletes its brushes.
#pragma once

#include "platform/win/gdi_types.h"

// Indices of the scheme's colours, in the scheme's order.
enum Look3DColor {
  kLook3DHighlight = 0,
  kLook3DFace = 1,
  kLook3DShadow = 2,
  kLook3DButtonText = 3,
  kLook3DWindow = 4,
  kLook3DWindowText = 5,
  kLook3DGrayText = 6,
  kLook3DFrame = 7,
  kLook3DColors = 8,
};

// Side bits of Draw_FrameTwice.
constexpr unsigned kFrameLeft = 0x1;
constexpr unsigned kFrameTop = 0x2;
constexpr unsigned kFrameRight = 0x4;
constexpr unsigned kFrameBottom = 0x8;
constexpr unsigned kFrameBottomShort = 0x1000;  // the bottom strip 2 units shorter at the right

// Whether the 3-D look is enabled (more than 8 colours on a screen that is not 640 x 350).
int Draw_Look3DAcquire();
int Draw_Look3DRelease();
// The scheme's colour (the loaded one while acquired).
COLORREF Draw_Look3DColor(int index);
HBRUSH Draw_Look3DBrush(int index);  // kLook3DHighlight, kLook3DFace or kLook3DShadow
// A sunken frame around rect: the inner ring in the frame and face colours, the outer one a unit
// further out in the shadow and highlight colours.
void Draw_FrameTwice(HDC hdc, const RECT* rect, unsigned sides);

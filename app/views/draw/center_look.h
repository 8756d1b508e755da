// The look the program's center pages share, the publishing center and the Kithseek Center: the
// colours of their panels and texts (those tools/publishing_center_pictures.py paints the
// publishing center's backdrop with) and the finger shown over a hot spot.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

constexpr COLORREF kCenterSky = RGB(200, 216, 240);
constexpr COLORREF kCenterTitleBand = RGB(236, 228, 204);
constexpr COLORREF kCenterPanel = RGB(250, 247, 236);
constexpr COLORREF kCenterEdge = RGB(128, 104, 64);
constexpr COLORREF kCenterShadow = RGB(150, 150, 170);
constexpr COLORREF kCenterGold = RGB(224, 184, 96);
// Headings and labels; a hot spot's label under the mouse.
constexpr COLORREF kCenterNavy = RGB(0, 0, 128);
constexpr COLORREF kCenterHighlight = RGB(0, 0, 255);

// The bitmap pack's "GVXCurFinger", else the system's hand (a center takes it as it opens: the
// pack's cursor lasts as long as the pack).
HCURSOR Center_FingerCursor();

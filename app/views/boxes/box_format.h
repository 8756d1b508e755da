// Box formats: the size, border, fill, shadow, open sides and text columns of a chart box or a
// framed text block, the derivation of its text area, and its drawing.
//
// The caller clears a BoxFormat, fills it and calls BoxFmt_Init, which raises the size to the
// minimum the border needs and derives the text area (text_x, text_y, inner_width,
// inner_height) and column 0. Lengths are logical units (1/2400 inch at 100 %).
#pragma once

#include <cstdint>

#include "app/views/draw/draw_ctx.h"

struct BoxLineSet;

enum BoxBorderKind : std::uint32_t {
  kBorderPlain = 0,
  kBorderNone = 1,           // nothing derived, nothing drawn
  kBorderNotched = 2,        // corners cut by a square notch
  kBorderPlainAtOrigin = 3,  // plain, the text origin at the box origin
  kBorderPlain4 = 4,         // as plain
  kBorderNotched5 = 5,       // as notched
};

enum BoxOpenSides : std::uint16_t {
  kRightContinued = 0x1,
  kLeftContinued = 0x2,
  kRightOpen = 0x4,
  kLeftOpen = 0x8,
};

enum BoxShadowKind : std::uint32_t {
  kShadowNone = 0,
  kShadowRightBottom = 3,
  kShadowBottom = 4,
};

constexpr std::int32_t kShadowSize = 96;
constexpr std::int32_t kNotchSize = 120;
constexpr std::int32_t kColumnGap = 100;
constexpr std::int32_t kTickLength = 150;
constexpr std::int32_t kTickSpacing = 120;

struct BoxRing {
  std::int32_t width;  // line width, 0 for no line
  std::int32_t gap;    // room left between this ring and what lies inside it
  COLORREF color;
};

struct BoxFormat {
  std::int32_t width;
  std::int32_t height;
  std::uint32_t border_kind;
  std::uint32_t pen_style;  // any style but solid makes every drawn ring 1 wide
  std::uint16_t open_sides;
  COLORREF fill;  // kNoBrushColor: no fill
  std::uint32_t white_in_mono;
  std::uint32_t shadow_kind;
  COLORREF shadow_color;
  BoxRing ring[2];  // outer ring first
  // Derived by BoxFmt_Init.
  std::int32_t text_x;
  std::int32_t text_y;
  std::int32_t inner_width;
  std::int32_t inner_height;
  std::int32_t column[3];  // 0 the centre column, 1 left, 2 right
};

void BoxFmt_Init(BoxFormat* fmt);
// Kinds 0, 3, 4 plain; 2, 5 notched; 1 nothing.
void Box_Draw(DrawCtx* ctx, const BoxFormat* fmt, POINT origin);
std::int32_t BoxFmt_BorderAllowance(const BoxRing rings[2]);
void BoxFmt_SetColors(BoxFormat* fmt, COLORREF line, COLORREF fill, COLORREF shadow);
void BoxFmt_SetOpenSides(BoxFormat* fmt, std::uint16_t bits);
// The widths, the box grown to hold them and the gaps between the non-empty ones.
void BoxFmt_SetColumnWidths(BoxFormat* fmt, const std::int32_t widths[3]);
void BoxFmt_GetColumnWidths(const BoxFormat* fmt, std::int32_t out[3]);
// The widths, shrunk to fit inner_width.
void BoxFmt_FitColumns(BoxFormat* fmt, const std::int32_t widths[3]);
// Narrows column 0, the text area and the box to the widest line of column 0.
void BoxFmt_ShrinkToLines(BoxFormat* fmt, const BoxLineSet* lines);
// Sets one column's width as BoxFmt_SetColumnWidths does.
void BoxFmt_SetColumnWidth(BoxFormat* fmt, int column, std::int32_t width);
// The text area's height, the box's changing by the difference.
void BoxFmt_SetInnerHeight(BoxFormat* fmt, std::int32_t inner_height);

// A closed polygon on left, top, right - 1, bottom - 1, filled with the selected brush.
void Draw_RectPolygon(G32Device* dc, const RECT* rect);
// The outline with a notch x notch square cut from each corner: a filled 12-point polygon, or
// with outline_only a closed 13-point line.
void Draw_NotchedFrame(G32Device* dc, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::int32_t notch, int outline_only);

/*
 * Derives the geometry of a framed box and draws it through the G32 device. BoxFmt_Init must run
 * first: it turns border, gaps, notches and shadow into a minimum size and an inner text area, on
 * which the column and height functions then work. Those functions change outer and inner size by
 * the same amount, so the room for the border stays constant. Box_Draw only reads the format and
 * picks the plain or the notched drawing by border kind; both draw the shadow first and the body
 * after it. The drawing context decides whether colours are kept and whether areas can be filled.
 */
#include "app/views/boxes/box_format.h"

#include <algorithm>

#include "app/views/boxes/box_text.h"

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
// A notched box's shadow stays clear of the notches under its corners.
constexpr std::int32_t kNotchShadowInset = 216;

bool notched(std::uint32_t kind) { return kind == kBorderNotched || kind == kBorderNotched5; }

int non_zero_columns(const std::int32_t w[3]) { return (w[0] != 0) + (w[1] != 0) + (w[2] != 0); }

// The fill a box is drawn with: its own in colour; without colour any fill becomes white, and
// no fill becomes white only when the format asks for it.
COLORREF fill_of(const DrawCtx* ctx, const BoxFormat* fmt) {
  if (ctx->color) return fmt->fill;
  if (fmt->fill == kNoBrushColor) return fmt->white_in_mono ? kWhite : kNoBrushColor;
  return kWhite;
}

COLORREF ink(const DrawCtx* ctx, COLORREF color) { return ctx->color ? color : kBlack; }

void line(G32Device* dc, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  G32_MoveToEx(dc, x0, y0, nullptr);
  G32_LineTo(dc, x1, y1);
}

void fill_rect(G32Device* dc, const RECT& r) {
  G32_PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
}

// Ticks going outward from a continued side, one every kTickSpacing down the side.
void ticks(G32Device* dc, const RECT& r, std::int32_t edge_x, int direction) {
  // The division rounds down, so a part shorter than the spacing gets no tick: a side 300 high has
  // two, at 120 and 240 below the top. The sign of direction makes the tick run right (1) or left
  // (-1).
  const std::int32_t count = (r.bottom - r.top) / kTickSpacing;
  for (std::int32_t k = 1; k <= count; ++k) {
    const std::int32_t y = r.top + kTickSpacing * k;
    line(dc, edge_x, y, edge_x + direction * kTickLength, y);
  }
}

void draw_plain(DrawCtx* ctx, const BoxFormat* fmt, POINT origin) {
  G32Device* dc = ctx->dc;
  const std::int32_t x = origin.x, y = origin.y;
  std::int32_t w = fmt->width, h = fmt->height;
  const COLORREF fill = fill_of(ctx, fmt);
  const bool right_side_open = (fmt->open_sides & (kRightOpen | kRightContinued)) != 0;
  if (fmt->shadow_kind != kShadowNone) {
    // The format's size includes the shadow, so the body gives up that strip: a box of 1000 x 500
    // gets a body of 904 x 404, and the shadow uses the rest on the right and at the bottom.
    w -= kShadowSize;
    h -= kShadowSize;
    const COLORREF shadow = ink(ctx, fmt->shadow_color);
    const std::int32_t right = x + fmt->width, bottom = y + fmt->height;
    if (ctx->can_fill) {
      Draw_SelectBrush(dc, shadow);
      Draw_SelectPen(dc, PS_INSIDEFRAME, 1, shadow);
      // The strips begin one unit inside the body's last row and column, so no gap opens between
      // body and shadow. Their start is moved by the shadow size, which makes the shadow look
      // offset from the box.
      const RECT bottom_strip{x + kShadowSize, bottom - kShadowSize - 1, right, bottom};
      Draw_RectPolygon(dc, &bottom_strip);
      if (!right_side_open) {
        const RECT right_strip{right - kShadowSize - 1, y + kShadowSize, right, bottom};
        Draw_RectPolygon(dc, &right_strip);
      }
    } else {
      Draw_SelectPen(dc, PS_SOLID, 1, shadow);
      // Without area fills the shadow is built from 96 nested lines, from the outer edge inwards.
      // Each runs along the bottom and, unless the right side is open or continued, turns up the
      // right side.
      for (std::int32_t i = 0; i < kShadowSize; ++i) {
        const std::int32_t row = bottom - 1 - i, column = right - 1 - i;
        G32_MoveToEx(dc, x + kShadowSize, row, nullptr);
        if (right_side_open) {
          G32_LineTo(dc, right, row);
        } else {
          G32_LineTo(dc, column, row);
          G32_LineTo(dc, column, y + kShadowSize - 1);
        }
      }
    }
  }
  if (ctx->can_fill) Draw_SelectBrush(dc, fill);
  RECT r{x, y, x + w, y + h};
  // With no ring there is no outline to draw, so the body is at most a plain fill. Open sides play
  // no part here.
  if (fmt->ring[0].width == 0 && fmt->ring[1].width == 0) {
    if (fill != kNoBrushColor && ctx->can_fill) fill_rect(dc, r);
    return;
  }
  for (int i = 0; i < 2; ++i) {
    const BoxRing& ring = fmt->ring[i];
    if (ring.width != 0) {
      Draw_SelectPen(dc, static_cast<int>(fmt->pen_style), ring.width, ink(ctx, ring.color));
      if (fmt->open_sides == 0) {
        Draw_RectPolygon(dc, &r);
      } else {
        // Separate lines enclose no area, so a box with open sides needs its fill laid down before
        // its edges. The closed box above gets its fill from the rectangle call.
        if (fill != kNoBrushColor && ctx->can_fill) fill_rect(dc, r);
        line(dc, r.left, r.top, r.right - 1, r.top);
        line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
        // The empty branch leaves the side undrawn, and it is tested first: when the open and the
        // continued bit are both set, open wins and no ticks appear.
        if (fmt->open_sides & kRightOpen) {
        } else if (fmt->open_sides & kRightContinued) {
          // Only the outer ring draws ticks; the inner ring of a double border would otherwise
          // draw a second set from further in.
          if (i == 0) ticks(dc, r, r.right - 1, 1);
        } else {
          line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1);
        }
        if (fmt->open_sides & kLeftOpen) {
        } else if (fmt->open_sides & kLeftContinued) {
          if (i == 0) ticks(dc, r, r.left, -1);
        } else {
          line(dc, r.left, r.top, r.left, r.bottom - 1);
        }
      }
    }
    // The inset applies even to a ring of width 0, whose gap still counts. A ring 20 wide with a
    // gap of 30 moves each side in by 50, so 0..1000 becomes 50..950 for the second ring.
    // BoxFmt_BorderAllowance adds up the same four numbers.
    const std::int32_t inset = ring.width + ring.gap;
    r = {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
  }
}

void draw_notched(DrawCtx* ctx, const BoxFormat* fmt, POINT origin) {
  G32Device* dc = ctx->dc;
  std::int32_t x = origin.x, y = origin.y;
  std::int32_t w = fmt->width, h = fmt->height;
  const COLORREF fill = fill_of(ctx, fmt);
  if (fmt->shadow_kind == kShadowBottom) {
    h -= kShadowSize;
    const COLORREF shadow = ink(ctx, fmt->shadow_color);
    const std::int32_t left = x + kNotchShadowInset, right = x + fmt->width - kNotchShadowInset;
    const std::int32_t bottom = y + fmt->height;
    if (ctx->can_fill) {
      Draw_SelectBrush(dc, shadow);
      Draw_SelectPen(dc, PS_INSIDEFRAME, 1, shadow);
      const RECT strip{left, bottom - kShadowSize - 1, right, bottom};
      Draw_RectPolygon(dc, &strip);
    } else {
      Draw_SelectPen(dc, PS_SOLID, 1, shadow);
      // This covers the same rows as the filled strip above, from one unit inside the body to the
      // bottom of the box.
      for (std::int32_t row = bottom - kShadowSize - 1; row < bottom; ++row) {
        line(dc, left, row, right, row);
      }
    }
  }
  if (ctx->can_fill) Draw_SelectBrush(dc, fill);
  const BoxRing& ring = fmt->ring[0];
  if (ring.width != 0) {
    // The pen is centred on the outline, so the frame moves in by half its width to stay within
    // the box. For a ring of 20 on a box 1000 wide at 0, the outline runs from 10 to 990 and the
    // ink from about 0 to 1000.
    x += ring.width / 2;
    y += ring.width / 2;
    w -= ring.width - 1;
    h -= ring.width - 1;
    Draw_SelectPen(dc, static_cast<int>(fmt->pen_style), ring.width, ink(ctx, ring.color));
  } else {
    // The null pen lets the polygon fill its area without drawing an edge.
    Draw_SelectPen(dc, PS_NULL, 1, kBlack);
  }
  Draw_NotchedFrame(dc, x, y, w, h, kNotchSize, 0);
}

}  // namespace

std::int32_t BoxFmt_BorderAllowance(const BoxRing rings[2]) {
  return rings[0].width + rings[0].gap + rings[1].width + rings[1].gap;
}

void BoxFmt_Init(BoxFormat* fmt) {
  fmt->column[0] = fmt->column[1] = fmt->column[2] = 0;
  fmt->open_sides = 0;
  fmt->white_in_mono = 0;
  // Without a border the size and text area stay as the caller set them; only the columns and the
  // two flags above have been cleared.
  if (fmt->border_kind == kBorderNone) return;
  // The widths must be reduced before the allowance is computed, or the text area would leave room
  // for lines thicker than those drawn.
  if (fmt->pen_style != PS_SOLID) {
    for (BoxRing& ring : fmt->ring) {
      if (ring.width != 0) ring.width = 1;
    }
  }
  const bool is_notched = notched(fmt->border_kind);
  const std::int32_t corner = is_notched ? kNotchSize : 0;
  const std::int32_t allowance = BoxFmt_BorderAllowance(fmt->ring);
  fmt->text_x = allowance + corner;
  fmt->text_y = allowance;
  // Only the text origin moves; the inner width and height below are still reduced by the full
  // allowance.
  if (fmt->border_kind == kBorderPlainAtOrigin) fmt->text_x = fmt->text_y = 0;
  std::int32_t extra_width = 0, extra_height = 0;
  if (fmt->shadow_kind == kShadowRightBottom) {
    extra_width = extra_height = kShadowSize;
  } else if (fmt->shadow_kind == kShadowBottom) {
    extra_height = kShadowSize;
  }
  // For a notched box with an allowance of 50 and a bottom shadow, the minimum width is 2 * (50 +
  // 120) = 340 and the minimum height 2 * 50 + 96 = 196. A width of 1000 then leaves 660 for text.
  const std::int32_t min_width = 2 * (allowance + corner) + extra_width;
  if (fmt->width <= min_width) fmt->width = min_width;
  fmt->inner_width = fmt->width - min_width;
  const std::int32_t min_height = 2 * allowance + extra_height;
  if (is_notched) {
    // The height must also hold the two notches on each side, but they are not taken from the text
    // height. In the example above the height is raised to 436 and inner_height becomes 240.
    if (fmt->height < min_height + 2 * kNotchSize) fmt->height = min_height + 2 * kNotchSize;
  } else if (fmt->height <= min_height) {
    fmt->height = min_height;
  }
  fmt->inner_height = fmt->height - min_height;
  fmt->column[0] = fmt->inner_width;
}

void Box_Draw(DrawCtx* ctx, const BoxFormat* fmt, POINT origin) {
  switch (fmt->border_kind) {
    case kBorderPlain:
    case kBorderPlainAtOrigin:
    case kBorderPlain4:
      draw_plain(ctx, fmt, origin);
      break;
    case kBorderNotched:
    case kBorderNotched5:
      draw_notched(ctx, fmt, origin);
      break;
    default:
      break;
  }
}

void BoxFmt_SetColors(BoxFormat* fmt, COLORREF line_color, COLORREF fill, COLORREF shadow) {
  fmt->ring[0].color = fmt->ring[1].color = line_color;
  fmt->fill = fill;
  fmt->shadow_color = shadow;
}

void BoxFmt_SetOpenSides(BoxFormat* fmt, std::uint16_t bits) { fmt->open_sides = bits; }

void BoxFmt_SetColumnWidths(BoxFormat* fmt, const std::int32_t widths[3]) {
  std::copy(widths, widths + 3, fmt->column);
  const int used = non_zero_columns(widths);
  // Summed in 64 bits because three large widths could overflow 32. Gaps count only between
  // columns in use: 300, 0 and 200 need 600, so an inner width of 500 grows by 100 and the box
  // with it. A smaller total leaves the box as it is.
  const std::int64_t total = std::int64_t{widths[0]} + widths[1] + widths[2] +
                             std::int64_t{kColumnGap} * std::max(0, used - 1);
  if (total > fmt->inner_width) {
    const auto grown = static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
    fmt->width += grown - fmt->inner_width;
    fmt->inner_width = grown;
  }
}

void BoxFmt_SetColumnWidth(BoxFormat* fmt, int column, std::int32_t width) {
  std::int32_t widths[3] = {fmt->column[0], fmt->column[1], fmt->column[2]};
  // column must be 0, 1 or 2, as it indexes the array directly. Making one column narrower does
  // not shrink the box.
  widths[column] = width;
  BoxFmt_SetColumnWidths(fmt, widths);
}

void BoxFmt_SetInnerHeight(BoxFormat* fmt, std::int32_t inner_height) {
  // The box changes by the difference from the old inner height, so this line must come before
  // that height is overwritten.
  fmt->height += inner_height - fmt->inner_height;
  fmt->inner_height = inner_height;
}

void BoxFmt_GetColumnWidths(const BoxFormat* fmt, std::int32_t out[3]) {
  std::copy(fmt->column, fmt->column + 3, out);
}

void BoxFmt_FitColumns(BoxFormat* fmt, const std::int32_t widths[3]) {
  std::int32_t* w = fmt->column;
  std::copy(widths, widths + 3, w);
  const int gaps = std::max(0, non_zero_columns(w) - 1);
  const std::int32_t available = std::max(0, fmt->inner_width - kColumnGap * gaps);
  // Widths that already fit are kept as given; spare room is not shared out.
  if (std::int64_t{w[0]} + w[1] + w[2] <= available) return;
  int smallest = 0, largest = 0;
  for (int i = 1; i < 3; ++i) {
    if (w[i] < w[smallest]) smallest = i;
    if (w[i] > w[largest]) largest = i;
  }
  // The two indexes are equal only when all three widths are. Thirds are also used when even the
  // narrowest column is wider than a third, since no column could then keep its width.
  if (smallest == largest || w[smallest] > available / 3) {
    w[0] = w[1] = w[2] = available / 3;
    return;
  }
  // The three indexes add up to 3, so this is the remaining one. With 800 available, widths 100,
  // 200 and 900 become 100, 200 and 500, while 100, 400 and 900 become 100, 350 and 350. An empty
  // column has width 0, is the smallest and stays empty.
  const int middle = 3 - smallest - largest;
  const std::int32_t rest = available - w[smallest];
  if (w[middle] <= rest / 2) {
    w[largest] = rest - w[middle];
  } else {
    w[middle] = w[largest] = rest / 2;
  }
}

void BoxFmt_ShrinkToLines(BoxFormat* fmt, const BoxLineSet* lines) {
  std::int32_t widest = 0;
  for (int i = 0; i < lines->count; ++i) {
    const BoxLine& l = lines->lines[i];
    // Lines of the side columns have no say, since only column 0 is narrowed. If no centre line
    // has a width, the column shrinks to 0.
    if (l.column != kBoxColumnCentre) continue;
    if (l.kind == kBoxLineText) widest = std::max(widest, l.width);
    if (l.kind == kBoxLinePicture || l.kind == kBoxLinePlaceholder) {
      widest = std::max(widest, l.box_width);
    }
  }
  if (widest < fmt->column[0]) {
    // Taking the same amount from column, text area and box leaves the border and the side columns
    // as they were. The box is never widened here.
    const std::int32_t d = fmt->column[0] - widest;
    fmt->column[0] -= d;
    fmt->inner_width -= d;
    fmt->width -= d;
  }
}

void Draw_RectPolygon(G32Device* dc, const RECT* rect) {
  // The polygon through left, top, right - 1 and bottom - 1 covers what the rectangle call
  // covers, and that call has the faster road through the device.
  G32_Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
}

void Draw_NotchedFrame(G32Device* dc, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::int32_t notch, int outline_only) {
  // r and b are the last column and row inside the frame, not one beyond: x 0 and width 1000 give
  // r = 999, and with a notch of 120 the top edge runs from 120 to 879.
  const std::int32_t r = x + width - 1, b = y + height - 1, n = notch;
  const POINT p[13] = {{x + n, y},     {r - n, y},     {r - n, y + n}, {r, y + n},     {r, b - n},
                       {r - n, b - n}, {r - n, b},     {x + n, b},     {x + n, b - n}, {x, b - n},
                       {x, y + n},     {x + n, y + n}, {x + n, y}};
  // The last point repeats the first because a polyline does not close itself. A polygon does, so
  // it takes only the first 12.
  if (outline_only) {
    G32_Polyline(dc, p, 13);
  } else {
    G32_Polygon(dc, p, 12);
  }
}

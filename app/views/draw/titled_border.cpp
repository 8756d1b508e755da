/*
 * Draws titled frames and the rules of report headings, and works out by the same arithmetic where
 * their content goes. Draw_TitledBorder measures the title, turns the metrics into a content or
 * frame box and passes both to draw_style, which draws the frame and then the title over it.
 * Title_HitBorder runs that arithmetic with drawing off to find the border strips. Headings and
 * band lines are separate from the frames and share only the pen helpers. Nothing is kept between
 * calls except what is selected into the device.
 */
#include "app/views/draw/titled_border.h"

#include <algorithm>
#include <iterator>

#include "app/views/boxes/box_format.h"
#include "app/views/draw/font_table.h"

namespace {

struct BorderStyle {
  std::int32_t titleTop;
  std::int32_t inset;
  std::int32_t lineWidth;
  std::int32_t minContent;
};
// The row is the style. Inset plus line width is the distance from frame to content before
// spacing: 480 + 72 = 552 for style 4. Style 3 lists the 72 of its inner line, which lies 240
// inside the heavier outer one. The last column is width that the title may not take.
constexpr BorderStyle kBorderStyles[kTitleBorderStyles] = {
    {0, 0, 0, 0},      {336, 0, 72, 0},      {372, 480, 144, 0},
    {576, 240, 72, 0}, {192, 480, 72, 2064}, {192, 240, 72, 1584},
};
constexpr std::int32_t kOrnament = 480;
constexpr std::int32_t kHalfOrnament = 240;
// Added to the text height for the cartouche's depth. Styles 4 and 5 start the text 192 below the
// frame's top, so 121 of this is left under it.
constexpr std::int32_t kCartoucheDepth = 313;

int valid_style(int style) { return style >= 0 && style < kTitleBorderStyles ? style : 0; }

COLORREF ink(const DrawCtx* ctx, COLORREF color) { return ctx->color != 0 ? color : 0; }

void pen(DrawCtx* ctx, std::int32_t width, COLORREF color) {
  Draw_SelectPen(ctx->dc, PS_SOLID, width, ink(ctx, color));
}

void polyline(DrawCtx* ctx, std::initializer_list<POINT> points) {
  G32_Polyline(ctx->dc, points.begin(), static_cast<int>(points.size()));
}

void segment(DrawCtx* ctx, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  polyline(ctx, {{x0, y0}, {x1, y1}});
}

// The title, left-aligned and clipped into a window of limit's width centred in the frame when
// it is wider than the limit, else centred on the frame.
void draw_title(DrawCtx* ctx, const TextRun* title, const TitledBorderMetrics& m,
                std::int32_t limit, std::int32_t x, std::int32_t y, std::int32_t width) {
  if (title == nullptr || title->length == 0) return;
  if (limit < 0) limit = m.textWidth;
  G32Device* dc = ctx->dc;
  if (ctx->color != 0) Draw_SetTextColor(dc, title->color);
  Draw_SelectFontTarget(ctx, title->font);
  const std::int32_t top = y + m.titleTop;
  if (m.textWidth > limit) {
    // A text of 3000 with a limit of 2000 in a frame of 6000 gets a window from x + 2000 to x +
    // 4000. Left alignment keeps the start of the title in view; centred text would lose both
    // ends.
    const std::int32_t left = x + (width - limit) / 2;
    RECT clip{left, top, left + limit, top + m.textHeight};
    G32_SetTextAlign(dc, TA_LEFT | TA_TOP);
    BoxText_TextOut(ctx, left, top, ETO_CLIPPED, &clip, title->text, title->length, m.textWidth,
                    m.textWidth, title->font);
  } else {
    G32_SetTextAlign(dc, TA_CENTER | TA_TOP);
    BoxText_TextOut(ctx, x + width / 2, top, 0, nullptr, title->text, title->length, m.textWidth,
                    m.textWidth, title->font);
    G32_SetTextAlign(dc, TA_LEFT | TA_TOP);
  }
}

void draw_ornament_a(DrawCtx* ctx, std::int32_t t, const TitledBorderMetrics& m, std::int32_t x,
                     std::int32_t y, std::int32_t w, std::int32_t h) {
  const std::int32_t l = t + 553;
  const std::int32_t q = std::max(m.textHeight + kCartoucheDepth, kOrnament);
  const std::int32_t mx = x + (w - l) / 2;
  const std::int32_t b = y + h;
  const std::int32_t r = x + w;
  const std::int32_t o = kOrnament, s = kHalfOrnament;
  polyline(ctx, {{x, y}, {r - 1, y}, {r - 1, b - 1}, {x, b - 1}, {x, y}});
  polyline(ctx, {{mx, y}, {mx, y + q}, {mx + l, y + q}, {mx + l, y}});
  // The inner top line comes in two pieces, one on each side of the cartouche, so that it does not
  // cross the title.
  segment(ctx, mx, y + s, x, y + s);
  segment(ctx, x + s, y, x + s, b - 1);
  segment(ctx, x, b - s - 1, r - 1, b - s - 1);
  segment(ctx, r - s - 1, b - 1, r - s - 1, y);
  segment(ctx, r - 1, y + s, mx + l, y + s);
  polyline(ctx, {{mx - s, y}, {mx - s, y + o}, {mx, y + o}});
  polyline(ctx, {{mx + l, y + o}, {mx + l + s, y + o}, {mx + l + s, y}});
  segment(ctx, x, y + o, x + s, y + o);
  segment(ctx, r - 1, y + o, r - s - 1, y + o);
  segment(ctx, x, b - o - 1, x + s, b - o - 1);
  segment(ctx, r - 1, b - o - 1, r - s - 1, b - o - 1);
}

void draw_ornament_b(DrawCtx* ctx, std::int32_t t, const TitledBorderMetrics& m, std::int32_t x,
                     std::int32_t y, std::int32_t w, std::int32_t h) {
  const std::int32_t ww = t + 624;
  const std::int32_t h0 = x + (w - ww) / 2 - kOrnament;
  const std::int32_t f = h0 + ww + 2 * kOrnament;
  const std::int32_t b = y + h;
  const std::int32_t r = x + w;
  const std::int32_t o = kOrnament, s = kHalfOrnament;
  // One closed stroke: from h0 left and round the stepped outer edge to f, down into the right
  // hook, then back the other way 240 inside the frame to the left hook and h0. Each point joins
  // the next, so their order matters.
  const POINT outline[] = {
      {h0, y},
      {x + o, y},
      {x + o, y + o},
      {x, y + o},
      {x, b - o - 1},
      {x + o, b - o - 1},
      {x + o, b - 1},
      {r - o - 1, b - 1},
      {r - o - 1, b - o - 1},
      {r - 1, b - o - 1},
      {r - 1, y + o},
      {r - o - 1, y + o},
      {r - o - 1, y},
      {f, y},
      {f, y + o},
      {f - s, y + o},
      {f - s, y + s},
      {r - s - 1, y + s},
      {r - s - 1, b - s - 1},
      {x + s, b - s - 1},
      {x + s, y + s},
      {h0 + s, y + s},
      {h0 + s, y + o},
      {h0, y + o},
      {h0, y},
  };
  G32_Polyline(ctx->dc, outline, static_cast<int>(std::size(outline)));
  const std::int32_t l = ww - 71;
  const std::int32_t q = std::max(m.textHeight + kCartoucheDepth, kOrnament);
  const std::int32_t xb = x + (w - l) / 2;
  polyline(ctx, {{xb, y}, {xb, y + q}, {xb + l, y + q}, {xb + l, y}, {xb, y}});
}

// Draws a style on the frame (x, y, w, h), the title when asked.
void draw_style(DrawCtx* ctx, int style, COLORREF color, const TextRun* title,
                const TitledBorderMetrics& m, std::int32_t limit, bool with_title, std::int32_t x,
                std::int32_t y, std::int32_t w, std::int32_t h) {
  G32Device* dc = ctx->dc;
  // The ornaments' cartouche fits the title as it is drawn: never wider than the text.
  const std::int32_t t = limit < 0 ? m.textWidth : std::min(limit, m.textWidth);
  switch (style) {
    case 1:
      // A rectangle fills its inside with the current brush, so the brush is switched off first to
      // keep what is already on the page. The ornaments are polylines, which do not fill.
      Draw_SelectBrush(dc, kNoBrushColor);
      pen(ctx, 72, color);
      G32_Rectangle(dc, x, y, x + w, y + h);
      break;
    case 2:
      Draw_SelectBrush(dc, kNoBrushColor);
      pen(ctx, 144, color);
      Draw_NotchedFrame(dc, x, y, w, h, kOrnament, 1);
      break;
    case 3:
      Draw_SelectBrush(dc, kNoBrushColor);
      pen(ctx, 144, color);
      G32_Rectangle(dc, x, y, x + w, y + h);
      pen(ctx, 72, color);
      G32_Rectangle(dc, x + kHalfOrnament, y + kHalfOrnament, x + w - kHalfOrnament,
                    y + h - kHalfOrnament);
      break;
    case 4:
      pen(ctx, 72, color);
      draw_ornament_b(ctx, t, m, x, y, w, h);
      break;
    case 5:
      pen(ctx, 72, color);
      draw_ornament_a(ctx, t, m, x, y, w, h);
      break;
    default:
      break;
  }
  if (with_title) draw_title(ctx, title, m, limit, x, y, w);
}

}  // namespace

// Spacing counts only for a style with a frame: style 1 with a spacing of 600 gives 0 + 72 + 600 =
// 672, style 0 gives 0 whatever the spacing.
std::int32_t TitledBorder_Inset(int style, std::int32_t spacing) {
  style = valid_style(style);
  const BorderStyle& s = kBorderStyles[style];
  return s.inset + s.lineWidth + (style != 0 ? spacing : 0);
}

void TitledBorder_Measure(DrawCtx* ctx, int style, const TextRun* title, std::int32_t limit,
                          bool drawing, TitledBorderMetrics* out) {
  style = valid_style(style);
  const BorderStyle& s = kBorderStyles[style];
  *out = TitledBorderMetrics{s.titleTop, s.inset, s.lineWidth, s.minContent, 0, 0, 0, 0};
  if (title != nullptr && title->text != nullptr && title->length != 0) {
    BoxText_LineExtent(ctx, title, &out->textHeight, &out->textWidth);
  }
  out->titleWidth = !drawing && limit > 0 ? 0 : out->textWidth;
  const std::int32_t th = out->textHeight;
  const std::int32_t cartouche = std::max(th + kCartoucheDepth, kOrnament);
  // The title height is what the title needs beyond the inset. A text of 200 makes a cartouche of
  // 513: style 4 reports 33 and style 5 reports 273, and with insets of 552 and 312 both put the
  // content at 585, one line width below the cartouche. In style 2 a text up to 480 adds nothing,
  // and one of 600 adds 120.
  switch (style) {
    case 2:
      out->titleHeight = std::max(0, th - kOrnament);
      break;
    case 4:
      out->titleHeight = cartouche - kOrnament;
      break;
    case 5:
      out->titleHeight = cartouche - kHalfOrnament;
      break;
    default:
      out->titleHeight = th;
      break;
  }
}

void Draw_TitledBorder(DrawCtx* ctx, int style, COLORREF color, std::int32_t spacing,
                       const TextRun* title, POINT origin, std::int32_t width, std::int32_t height,
                       POINT* out_origin, std::int32_t* out_width, std::int32_t* out_height,
                       int draw, int grow, int draw_title, int limit_title,
                       std::int32_t title_limit) {
  style = valid_style(style);
  if (ctx->color == 0) color = 0;
  const std::int32_t k = TitledBorder_Inset(style, spacing);
  // Style 0 has no inset, so its spacing goes in once, between title and content: a spacing of 600
  // and a title of 300 put the content 900 down and leave the sides alone.
  const std::int32_t extra = style == 0 ? spacing : 0;
  TitledBorderMetrics m{};
  if (grow != 0) {
    const std::int32_t limit = limit_title != 0 ? title_limit : -1;
    TitledBorder_Measure(ctx, style, title, limit, false, &m);
    const std::int32_t needed = m.titleWidth + m.minContent;
    // With style 4, a title of 3000 and content of 4000, the width becomes 5064. A title limit
    // above 0 makes the measured title width 0, and then only the style's minimum counts.
    if (width < needed) {
      origin.x += (needed - width) / 2;
      width = needed;
    }
    *out_origin = {origin.x + k, origin.y + k + m.titleHeight + extra};
    *out_width = width + 2 * k;
    *out_height = height + 2 * k + m.titleHeight + extra;
    if (draw != 0) {
      draw_style(ctx, style, color, title, m, limit, draw_title != 0, origin.x, origin.y,
                 *out_width, *out_height);
    }
    return;
  }
  TitledBorder_Measure(ctx, style, title, -1, draw != 0, &m);
  *out_origin = {origin.x + k, origin.y + k + m.titleHeight + extra};
  *out_width = width - 2 * k;
  *out_height = height - 2 * k - m.titleHeight - extra;
  if (*out_width < m.minContent || *out_height <= 0 || draw == 0) return;
  // Style 5 in a frame of 4000 without spacing leaves 3376 for the content and so 1792 for the
  // title; a text of 2500 is clipped to that. The test above keeps room from going below 0, which
  // draw_style would take for no limit.
  const std::int32_t room = *out_width - m.minContent;
  const std::int32_t limit = m.titleWidth > room ? room : m.titleWidth;
  draw_style(ctx, style, color, title, m, limit, draw_title != 0, origin.x, origin.y, width,
             height);
}

int Title_HitBorder(DrawCtx* ctx, int style, const TextRun* title, POINT origin, std::int32_t width,
                    std::int32_t height, POINT point, RECT* out_rect) {
  POINT c{};
  std::int32_t cw = 0, ch = 0;
  // With spacing 0, whatever lies between the frame and the returned content box counts as border,
  // the title's height included in the top strip.
  Draw_TitledBorder(ctx, style, 0, 0, title, origin, width, height, &c, &cw, &ch, 0, 0, 0, 0, 0);
  const std::int32_t right = origin.x + width, bottom = origin.y + height;
  const RECT strips[4] = {
      {origin.x, origin.y, c.x, bottom},
      {origin.x, origin.y, right, c.y},
      {c.x + cw, origin.y, right, bottom},
      {origin.x, c.y + ch, right, bottom},
  };
  for (const RECT& strip : strips) {
    // Strips without area are dropped before the slack is added, which would otherwise make them
    // hittable. Style 0 without a title has no strip left.
    if (strip.right <= strip.left || strip.bottom <= strip.top) continue;
    RECT grown = strip;
    G32_InflateRect(&grown, kTitleHitSlack, kTitleHitSlack);
    if (G32_PtInRect(&grown, point)) {
      *out_rect = strip;
      return 1;
    }
  }
  *out_rect = RECT{};
  return 0;
}

int Title_HitText(DrawCtx* ctx, int style, const TextRun* title, POINT origin, std::int32_t width,
                  std::int32_t, POINT point, RECT* out_rect) {
  style = valid_style(style);
  TitledBorderMetrics m{};
  TitledBorder_Measure(ctx, style, title, -1, true, &m);
  const std::int32_t content = width - 2 * TitledBorder_Inset(style, 0);
  const std::int32_t w = std::max(0, std::min(m.titleWidth, content - m.minContent));
  const std::int32_t left = origin.x + (width - w) / 2;
  const std::int32_t top = origin.y + m.titleTop;
  // Measuring took 480 off the text height for style 2. Adding it back gives the text height, or
  // 480 for a smaller text.
  const std::int32_t h = m.titleHeight + (style == 2 ? kOrnament : 0);
  const RECT r{left, top, left + w, top + h};
  RECT grown = r;
  G32_InflateRect(&grown, kTitleHitSlack, kTitleHitSlack);
  // An empty title rectangle would still be 400 wide once grown, so the width is tested as well.
  if (w > 0 && G32_PtInRect(&grown, point)) {
    *out_rect = r;
    return 1;
  }
  *out_rect = RECT{};
  return 0;
}

void Draw_BandLine(DrawCtx* ctx, const LinePen* line, std::int32_t x, std::int32_t y,
                   std::int32_t length) {
  const std::int32_t lw = line->width;
  pen(ctx, lw, line->color);
  // A wide pen covers both sides of its path, so the path runs half a width inside the band: at x
  // 0 and y 0, a width of 100 and a length of 1000 give a path from 50 to 951 at height 50.
  segment(ctx, x + lw / 2, y + lw / 2, x + lw / 2 + length - lw + 1, y + lw / 2);
}

std::int32_t Draw_LineByKind(DrawCtx* ctx, int kind, const LinePen* line, std::int32_t x,
                             std::int32_t y, std::int32_t length, int draw) {
  const std::int32_t lw = line->width;
  if (draw != 0) Draw_BandLine(ctx, line, x, y, length);
  // The result does not depend on draw, so a measuring pass advances as far as a drawing one. The
  // double line leaves one width free between its lines: width 20 at y 100 draws at 100 and 140
  // and returns 160.
  if (kind != 1) return y + lw;
  if (draw != 0) Draw_BandLine(ctx, line, x, y + 2 * lw, length);
  return y + 3 * lw;
}

int Draw_HeadingRule(DrawCtx* ctx, int rule_style, const LinePen* line, const TextRun* title,
                     POINT origin, std::int32_t width, std::int32_t height, std::int32_t gap,
                     POINT* out_origin, std::int32_t* out_height_left, int draw) {
  if (rule_style < 0 || rule_style >= kHeadingRuleStyles) rule_style = 0;
  std::int32_t th = 0, tw = 0;
  const bool has_title = title != nullptr && title->text != nullptr && title->length != 0;
  if (has_title) BoxText_LineExtent(ctx, title, &th, &tw);
  // Styles 1 to 4 have a rule under the title, 5 below the text, and add the gap after that rule.
  // Styles 0 and 5 have no rule there, so the gap follows the title directly.
  const std::int32_t s = !has_title ? 0 : (rule_style == 0 || rule_style == 5 ? th + gap : th + 5);
  const std::int32_t lw = line->width;
  const std::int32_t x = origin.x, y = origin.y, h = height;
  std::int32_t body = y + s, left = h - s;
  std::int32_t rules[4];
  int n = 0;
  switch (rule_style) {
    case 1:
      rules[n++] = y + s;
      rules[n++] = y + h - lw;
      body = y + s + lw + gap;
      left = h - s - 2 * (lw + gap);
      break;
    // With y 0, height 2000, s 205, line width 20 and gap 50, the rules lie at 205, 245, 1940 and
    // 1980. The body starts at 315 and has 1575 left, so it ends at 1890, one gap above the lower
    // pair. This style fills all four entries of rules.
    case 2:
      rules[n++] = y + s;
      rules[n++] = y + s + 2 * lw;
      rules[n++] = y + h - 3 * lw;
      rules[n++] = y + h - lw;
      body = y + s + 3 * lw + gap;
      left = h - s - 6 * lw - 2 * gap;
      break;
    case 3:
      rules[n++] = y + s;
      rules[n++] = y + h - 3 * lw;
      rules[n++] = y + h - lw;
      body = y + s + lw + gap;
      left = h - s - 4 * lw - 2 * gap;
      break;
    case 4:
      rules[n++] = y + s;
      body = y + s + lw + gap;
      left = h - s - lw - gap;
      break;
    case 5:
      rules[n++] = y + h - lw;
      left = h - s - lw - gap;
      break;
    default:
      break;
  }
  if (draw != 0) {
    if (has_title) {
      if (ctx->color != 0) Draw_SetTextColor(ctx->dc, title->color);
      // Measured on the reference device above; drawn in the same font on the target.
      Draw_SelectFontTarget(ctx, title->font);
      std::int32_t at = x;
      if (title->align == kAlignCentre) at = x + (width - tw) / 2;
      if (title->align == kAlignRight) at = x + width - tw;
      BoxText_TextOut(ctx, at, y, 0, nullptr, title->text, title->length, tw, tw, title->font);
    }
    const LinePen solid{lw, PS_SOLID, line->color};
    for (int i = 0; i < n; ++i) Draw_BandLine(ctx, &solid, x, rules[i], width);
  }
  *out_origin = {x, body};
  *out_height_left = left;
  // Title and rules have been drawn by now even if no height is left; a call with draw 0 gives the
  // same answer without drawing.
  return left > 0 ? 0 : 2;
}

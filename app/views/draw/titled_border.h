// Line drawing that charts and reports share, in logical units into a drawing context: a chart
// border with the chart's title centred at its top (six styles, two of them ornaments) with the
// arithmetic that tells the caller where the content goes and hit tests of border and title;
// headings with rules above and below a report section; single and double lines.
//
// Colours follow the context: a context that does not draw in colour draws every line black.
#pragma once

#include <cstdint>

#include "app/views/boxes/box_text.h"
#include "app/views/draw/draw_ctx.h"

constexpr int kTitleBorderStyles = 6;
constexpr int kHeadingRuleStyles = 6;
// How far around a border strip or a title a point still hits it.
constexpr std::int32_t kTitleHitSlack = 200;

struct LinePen {
  std::int32_t width;
  std::int32_t style;  // headings and line kinds always draw solid
  COLORREF color;
};

// What a border style reports of itself and its title.
struct TitledBorderMetrics {
  std::int32_t titleTop;     // where the title text starts below the frame's top
  std::int32_t inset;        // frame inset
  std::int32_t lineWidth;    // reported line width
  std::int32_t minContent;   // minimum content width
  std::int32_t textWidth;    // the title text's width (0 for no title)
  std::int32_t textHeight;   // the title text's height
  std::int32_t titleWidth;   // reported title width
  std::int32_t titleHeight;  // reported title height
};

// Measures a style's title. limit: -1 for none; when measuring only, a limit above 0 reports a
// title width of 0 (the frame does not widen for a title it will clip). Styles outside 0..5
// count as 0.
void TitledBorder_Measure(DrawCtx* ctx, int style, const TextRun* title, std::int32_t limit,
                          bool drawing, TitledBorderMetrics* out);
// The distance from the frame to the content on each side.
std::int32_t TitledBorder_Inset(int style, std::int32_t spacing);

// grow 1: origin is the frame's, width and height the content's; the results are the content
// origin and the frame size. grow 0: origin, width and height are the frame; the results are the
// content origin and size (nothing is drawn when the content is narrower than the style's
// minimum or has no height left).
void Draw_TitledBorder(DrawCtx* ctx, int style, COLORREF color, std::int32_t spacing,
                       const TextRun* title, POINT origin, std::int32_t width, std::int32_t height,
                       POINT* out_origin, std::int32_t* out_width, std::int32_t* out_height,
                       int draw, int grow, int draw_title, int limit_title,
                       std::int32_t title_limit);
// 1 and the border strip (left, top, right, bottom tested in that order) or the title's
// rectangle under the point, else 0.
int Title_HitBorder(DrawCtx* ctx, int style, const TextRun* title, POINT origin, std::int32_t width,
                    std::int32_t height, POINT point, RECT* out_rect);
int Title_HitText(DrawCtx* ctx, int style, const TextRun* title, POINT origin, std::int32_t width,
                  std::int32_t height, POINT point, RECT* out_rect);

// A heading title with its rules; the body's origin and the height left. 0 while height is
// left, 2 when none is.
int Draw_HeadingRule(DrawCtx* ctx, int rule_style, const LinePen* pen, const TextRun* title,
                     POINT origin, std::int32_t width, std::int32_t height, std::int32_t gap,
                     POINT* out_origin, std::int32_t* out_height_left, int draw);
// Kind 0: one line at y, returns y + width; kind 1: two lines, returns y + 3 widths.
std::int32_t Draw_LineByKind(DrawCtx* ctx, int kind, const LinePen* pen, std::int32_t x,
                             std::int32_t y, std::int32_t length, int draw);
// A line of width lw across a band from (x, y), len long, drawn with a pen of that width.
void Draw_BandLine(DrawCtx* ctx, const LinePen* pen, std::int32_t x, std::int32_t y,
                   std::int32_t length);

// The page background of tree and chart views (a colour and a picture: centred, fitted to the
// chart border or tiled, and faded), the chart border around the document with the chart's name
// line as its title, the measuring of that border around a content rectangle, and the
// conversion of a logical rectangle to device units.
#pragma once

#include <cstdint>
#include <vector>

#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_state.h"

// The room between the chart border and the document.
constexpr std::int32_t kChartBorderSpacing = 600;
// A picture without a size tiles as a square of one inch.
constexpr std::int32_t kUnsizedTile = 2400;
// Draw flags of the background picture.
constexpr std::uint16_t kBackgroundTileFlags = 0x16A;
constexpr std::uint16_t kBackgroundFitFlags = 0x100;
constexpr std::uint16_t kBackgroundCentreFlags = 0x160;

// True for the kinds that draw a background picture (every kind paints the colour).
bool View_IsBackgroundPictureKind(std::uint16_t kind);
// The picture brightness for a stored fade (clamped to 0..100): 180 at 0, 0 at 100.
std::int32_t View_FadeBrightness(std::uint32_t stored_fade);
// The tiles of an area: each of the tile size, row by row from the area's top-left corner,
// only those that meet the clip box.
std::vector<RECT> View_BackgroundTiles(RECT area, SIZE tile, RECT clip);

void View_PaintPageBackground(ViewState* view, DrawCtx* ctx);
void View_DrawBackgroundPicture(ViewState* view, DrawCtx* ctx, std::int32_t top, std::int32_t left,
                                std::int32_t height, std::int32_t width);
// grow 0: (x, y, size) is the frame, the results the content inside it; grow 1: (x, y) is the
// frame's origin and size the content's, the results the content's origin and the frame's size.
void View_ChartBorder(ViewState* view, DrawCtx* ctx, std::int32_t* x, std::int32_t* y, SIZE* size,
                      int draw, int grow);
void View_PaintBackgroundAndBorder(ViewState* view, DrawCtx* ctx);
void View_MeasureDocument(ViewState* view, std::int32_t* x, std::int32_t* y, SIZE* size, int grow);
void View_RectLPtoDP(HWND window, ViewPoint point, RECT* out, const RECT* logical);

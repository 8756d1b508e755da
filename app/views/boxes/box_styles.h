// Chart box styles: the box formats of record boxes, objects on trees, frames, lines, titles,
// footnotes, captions and page blocks, filled from the view's box settings (view_items.h), and
// the fixed palette of colour-coded boxes.
//
// Chart kinds (trees and charts) colour a record box by the individual's sex; every other kind
// takes the view's common settings. Every style clears the whole format, fills it and ends with
// BoxFmt_Init: the caller sets the width and height it needs afterwards and initialises again.
#pragma once

#include <cstdint>

#include "app/views/boxes/box_format.h"
#include "app/views/window/view_state.h"

// A box style's frame line gap and the line style's.
constexpr std::int32_t kStyleRingGap = 144;
constexpr std::int32_t kLineStyleGap = 42;
constexpr int kPaletteSize = 40;

// True for the tree and chart kinds that take box colours by sex.
bool View_IsChartKind(std::uint16_t kind);
// The box settings a record box of the sex (1 male, 2 female, anything else other) takes in the
// view: by sex in chart kinds, the common ones elsewhere.
const ViewBoxStyle& View_BoxStyleFor(const ViewState* view, unsigned sex);
// Border kind and shadow kind of a box style 0..5.
std::uint32_t BoxStyle_BorderKind(std::uint32_t style);
std::uint32_t BoxStyle_ShadowKind(std::uint32_t style);

// Index n >= 1 selects entry (n - 1) mod 40, index 0 entry 0.
COLORREF Color_ByIndex(std::uint32_t index);

// A record box (individual 0: the box of no one, styled as "other").
void ChartBox_InitStyle(ViewState* view, BoxFormat* format, std::uint32_t individual);
// A colour-coded tree's box of one generation: white, its frame and shadow in the colour of
// palette index `index`; a box style without a frame line still shows the colour in one of the
// view's line width.
void ChartBox_ColorByGeneration(const ViewState* view, BoxFormat* format, std::uint32_t index);
void ChartBox_InitNeutralStyle(ViewState* view, BoxFormat* format);
void ChartBox_InitNeutralStyleB(ViewState* view, BoxFormat* format);
// An object placed on a tree: a picture object or another one.
void ChartObject_InitStyle(ViewState* view, BoxFormat* format, bool has_picture);
void ChartBox_InitFrameStyle(ViewState* view, BoxFormat* format);
void ChartBox_InitLineStyle(ViewState* view, BoxFormat* format);
void BoxFmt_InitHollow(ViewState* view, BoxFormat* format);
void ChartTitle_InitStyle(ViewState* view, BoxFormat* format);
void ChartFootnote_InitStyle(ViewState* view, BoxFormat* format);
void ChartCaption_InitStyle(ViewState* view, BoxFormat* format);
void ChartPage_InitBlockStyle(ViewState* view, BoxFormat* format);

// The line triple trees draw their connecting lines with: width, gap, colour.
struct Margins {
  std::int32_t width;
  std::int32_t gap;
  std::int32_t color;
};
void ChartBox_DefaultMargins(ViewState* view, Margins* out);
void Margins_Copy(Margins* to, const Margins* from);

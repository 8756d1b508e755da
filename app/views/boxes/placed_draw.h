// Objects placed on a box tree measured and drawn: a picture object shows the attachment's
// picture at the object's scale (and its caption when the attachment asks for it) in the caption
// item's style; a text object shows the caption alone, in the free-text item's style, wrapped to
// the width the view's settings give text objects. Each object's box takes its style from the
// chart-object styles. Measuring records every object's width and height in the view's copy of
// the placed-items list (placed_objects.h).
#pragma once

#include <cstdint>

#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

// The setting that holds a text object's width, in inches.
constexpr std::uint32_t kViewItemTextObjectWidth = 309;

// 1 when the object's attachment holds a picture object.
int ChartObj_HasPicture(ViewState* view, std::uint16_t index);
// Measures every object, one composition each; the context's brightness stays as it was.
void ChartObj_MeasureAll(ViewState* view, DrawCtx* ctx);
// Draws every object not measured yet or meeting the view's paint rectangle (pageRect). 1.
int ChartBox_ValidateSlots(ViewState* view, DrawCtx* ctx);
// 0 without attached objects (a tree's own title and captions are not among them); else the
// rectangle around every such object (measured first when the first has no width yet) and 1.
int ChartObj_Bounds(ViewState* view, DrawCtx* ctx, RECT* out);
// Inverts the current object's rectangle on the view's device; nothing without a current object.
void ChartBox_InvertCurrent(ViewState* view);

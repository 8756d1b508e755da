// Objects placed on a box tree (pictures and free captions): found under a point, selected, and
// moved. The view's copy of the placed-items list (ViewState::placedItems) holds one entry per
// object: key the attachment, sub the item number the move is stored under, check the scale in
// percent, dx1 / dy1 the top-left corner and dx2 / dy2 the measured width and height (0 until
// measured; only the copy holds them).
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

// The object's rectangle, edges included.
RECT PlacedObj_Rect(const ViewState* view, std::uint16_t index);
// A picture's box at the object's scale: the natural size times the scale in percent, / 100.
SIZE PlacedObj_PictureBox(SIZE natural, std::uint16_t scale);
// Records the measured size of an object in the view's copy.
void PlacedObj_SetSize(ViewState* view, std::uint16_t index, std::int32_t width,
                       std::int32_t height);

// The attachment of the topmost object (the last in the list) whose box contains the point, or
// 0; with select it becomes the current object and its box the current rectangle.
std::uint32_t ChartBox_Locate(ViewState* view, POINT point, bool select);
// 1 with the current object's rectangle, 0 without a current object.
int ChartBox_CurrentRect(const ViewState* view, RECT* out);
// Stores the move of the current object; the current rectangle follows only when it was stored.
bool ChartBox_MoveCurrent(ViewState* view, POINT offset);
bool View_HasCurrentBox(const ViewState* view);
// The attachment of the current placed object, or 0 when none is current.
std::uint32_t PlacedObj_CurrentAttachment(const ViewState* view);
// 1 when there was a current object; none is current afterwards.
int View_ClearCurrentBox(ViewState* view);

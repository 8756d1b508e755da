// View input: the common view window's handling of mouse presses, moves, the wheel and keys, and
// the dragging of chart boxes that every view shares. A kind says which boxes move: when the
// framework sends kMsgViewDragStart it calls View_BeginBoxDrag and fills the outline rectangles
// (device units); the framework draws them as dotted inverted outlines that follow the pointer or
// the arrow keys, scrolls near the edges, and on the drop sends kMsgViewDropped with the anchor
// outline's travel in logical units, which the kind stores (box_positions.h) and rebuilds.
#pragma once

#include <cstdint>

#include "app/store/style_keys.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

// The drag's timers: auto-scroll while the mouse drags, and the end of a drag made by keys.
constexpr std::uintptr_t kViewTimerAutoScroll = 1;
constexpr UINT kViewAutoScrollMs = 250;
constexpr std::uintptr_t kViewTimerKeyDragEnd = 2;
constexpr UINT kViewKeyDragEndMs = 500;

// Pixels the pointer travels before a mouse drag begins.
constexpr std::int32_t kViewDragThreshold = 4;

// The refusals shown when boxes may not be moved.
constexpr unsigned kViewMsgChartBoxesFixed = 6689;
constexpr unsigned kViewMsgTreeBoxesFixed = 6690;
constexpr unsigned kViewMsgBookBoxesFixed = 6691;

// Commands posted on a double click on an individual, and by Delete in a box tree.
constexpr UINT kViewCmdFactsCard = 201;
constexpr UINT kViewCmdEditIndividual = 656;
constexpr UINT kViewCmdDeleteItem = 650;

// 1: boxes may be moved; 0: refused (with its message once a drag is under way); -1: the view
// has no movable boxes.
int View_CanMoveBoxes(ViewState* view);

// Called by a kind while it handles kMsgViewDragStart: room for count outlines, which the kind
// fills and counts in drag.rectCount. Answers the rectangles (null for count 0).
RECT* View_BeginBoxDrag(HWND window, std::int32_t last_x, std::int32_t last_y, std::uint32_t count,
                        std::int32_t grab_x, std::int32_t grab_y, std::uint32_t kind_word1,
                        std::uint32_t kind_word2, std::int32_t scroll_margin);
// Adds a drag outline after those already counted: the logical rectangle (page 1) in device
// units, as the outlines are drawn. The kind asked View_BeginBoxDrag for room for it.
void View_AddDragOutline(ViewState* view, const RECT& logical);
void View_MoveDragRects(HWND window, std::int32_t x, std::int32_t y);
// Ends the drag: the anchor outline's travel in logical units (zero when nothing was dragged).
POINT View_EndBoxDrag(HWND window);
// Draws outlines by inversion; drawing them twice restores the screen.
void View_DrawDragRects(HWND window, std::uint32_t count, const RECT* rects);

void View_OnKey(HWND window, UINT key, bool down);
void View_OnMousePress(HWND window, bool double_click, std::int32_t x, std::int32_t y,
                       WPARAM key_state, UINT message);
void View_OnMouseMove(HWND window, std::int32_t x, std::int32_t y, WPARAM key_state);
void View_OnLeftUp(HWND window);
// delta: the wheel's turn; x, y: the pointer in screen coordinates.
void View_OnWheel(HWND window, int delta, std::int32_t x, std::int32_t y);
void View_OnTimer(HWND window, std::uintptr_t id);

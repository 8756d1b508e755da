// Drawing a laid-out descendant tree: the lines that join parents to children and spouses to the
// descendant they married, then the boxes, with the selected box shown inverted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/trees/descendant/desc_layout.h"
#include "platform/win/gdi_types.h"

struct DrawCtx;
struct ViewState;

// A line of the tree in document units, from (x1, y1) to (x2, y2).
struct DescSegment {
  std::int32_t x1, y1, x2, y2;
};

// The connecting lines of a row: for each parent box a drop to the bus above its children and a
// riser to each child (a stacked child is reached from a drop 240 in from the parent's left edge),
// and a double line 48 apart between each spouse and the descendant.
std::vector<DescSegment> DescDraw_Connectors(const DescLayoutRow& row);
// The text of a continuation box ("Continued on chart n").
std::string DescDraw_ContinuationText(const DescLayoutRow& row, std::uint32_t node);
// Paints what of the row meets clip (document units) on the view's dc: lines, boxes and the
// selected node's inversion. False when some box painted was too small for its text.
bool DescDraw_Paint(ViewState* view, DrawCtx* ctx, const DescLayoutRow& row, const RECT& clip,
                    std::uint32_t selected_node);

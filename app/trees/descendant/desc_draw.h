// Drawing a laid-out descendant tree: the lines that join parents to children and spouses to the
// descendant they married, then the boxes, with the selected box shown inverted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/trees/descendant/desc_layout.h"
#include "app/views/boxes/box_format.h"
#include "platform/win/gdi_types.h"

struct DrawCtx;
struct ViewState;

// A line of the tree in document units, from (x1, y1) to (x2, y2); highlight: it joins two boxes
// of the marked relationship and takes the highlight pen.
struct DescSegment {
  std::int32_t x1, y1, x2, y2;
  bool highlight = false;
};

// The connecting lines of a row: for each parent box a drop to the bus above its children and a
// riser to each child (a stacked child is reached from a drop 240 in from the parent's left edge),
// and a double line 48 apart between each spouse and the descendant. Where a box of a family was
// moved, the lines follow it: the bus is lowered to a moved child below it, a child moved above
// the bus is reached by a riser beside the family and a line over it, stacked children by a drop
// that runs up or down to them, and a moved spouse's double line runs between the sides or the
// ends of the two boxes that face each other.
std::vector<DescSegment> DescDraw_Connectors(const DescLayoutRow& row);
// The caption of a generation row: 2 "Children", 3 "Grandchildren", then great-grandchildren
// counted with an ordinal from the fifth generation on.
std::string DescDraw_CaptionText(std::uint16_t generation);
// The size of a generation caption in the view's caption style.
SIZE DescDraw_MeasureCaption(ViewState* view, DrawCtx* ctx, std::uint16_t generation);
// Where the chart's title block stands (its box, the 480 above it left out); empty without one.
RECT DescDraw_TitleRect(const DescLayoutRow& row, bool paged);
// Where the caption of generation row `band` (2 and on) stands; empty without captions.
RECT DescDraw_CaptionRect(const DescLayoutRow& row, std::uint16_t band);
// The text of a continuation box ("Continued on chart n").
std::string DescDraw_ContinuationText(const DescLayoutRow& row, std::uint32_t node);
// The box format node n is drawn with: the individual's box style, by sex, from the view's
// settings; in colour-coded mode the generation's colour on white; a broken frame for a child
// whose parents are not its natural ones. A continuation box takes the footnote blocks' style.
BoxFormat DescDraw_BoxLook(ViewState* view, const DescLayoutRow& row, std::uint32_t node);
// Paints what of the row meets clip (document units) on the view's dc: lines, boxes and the
// selected node's inversion. False when some box painted was too small for its text.
bool DescDraw_Paint(ViewState* view, DrawCtx* ctx, const DescLayoutRow& row, const RECT& clip,
                    std::uint32_t selected_node);

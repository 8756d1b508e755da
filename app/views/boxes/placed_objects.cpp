/*
 * Keeps two things in step for a view: which placed object is current (an index, -1 for none) and
 * a cached copy of its rectangle. A selecting hit test sets both, recording a size refreshes the
 * rectangle, and a stored move shifts it. Clearing resets the index alone, so the rectangle counts
 * only while an object is current.
 */
#include "app/views/boxes/placed_objects.h"

#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/placed_rect.h"

namespace {

std::uint16_t count_of(const ViewState* v) {
  return v->placedItems.entries != nullptr ? BoxPos_ReadHeader(v->placedItems).count : 0;
}

BoxPosEntry* entries_of(ViewState* v) { return static_cast<BoxPosEntry*>(v->placedItems.entries); }

}  // namespace

RECT PlacedObj_Rect(const ViewState* v, std::uint16_t index) {
  const BoxPosEntry& e = BoxPos_Entries(v->placedItems)[index];
  return {e.dx1, e.dy1, e.dx1 + e.dx2, e.dy1 + e.dy2};
}

SIZE PlacedObj_PictureBox(SIZE natural, std::uint16_t scale) {
  // Multiplied in 64 bits so a large picture cannot overflow before the division, which drops the
  // fraction: 333 at 50 percent gives 166.
  return {static_cast<LONG>(std::int64_t{natural.cx} * scale / 100),
          static_cast<LONG>(std::int64_t{natural.cy} * scale / 100)};
}

void PlacedObj_SetSize(ViewState* v, std::uint16_t index, std::int32_t width, std::int32_t height) {
  if (index >= count_of(v)) return;
  BoxPosEntry& e = entries_of(v)[index];
  e.dx2 = width;
  e.dy2 = height;
  if (v->currentItem == static_cast<std::int16_t>(index))
    v->currentItemRect = PlacedObj_Rect(v, index);
}

std::uint32_t ChartBox_Locate(ViewState* v, POINT point, bool select) {
  // The list is in drawing order: the last object lies on top.
  for (std::uint16_t i = count_of(v); i-- > 0;) {
    const RECT box = PlacedObj_Rect(v, i);
    if (!Rect_PointInside(point, box)) continue;
    if (select) {
      v->currentItem = static_cast<std::int16_t>(i);
      v->currentItemRect = box;
    }
    return BoxPos_Entries(v->placedItems)[i].key;
  }
  // A miss leaves the current object as it was, even with select.
  return 0;
}

int ChartBox_CurrentRect(const ViewState* v, RECT* out) {
  if (!View_HasCurrentBox(v)) return 0;
  *out = v->currentItemRect;
  return 1;
}

bool ChartBox_MoveCurrent(ViewState* v, POINT offset) {
  if (!View_HasCurrentBox(v) || v->currentItem >= count_of(v)) return false;
  // A copy, not a reference: storing the move reloads the list this entry lies in.
  const BoxPosEntry e = BoxPos_Entries(v->placedItems)[v->currentItem];
  const std::int16_t current = v->currentItem;
  const RECT before = v->currentItemRect;
  if (!BoxPos_SetOffset(v, v->styleSet, static_cast<std::int32_t>(e.sub), offset.x, offset.y, 0,
                        0)) {
    return false;
  }
  // Storing reloads the list (and may rebuild the view): the same object stays current.
  v->currentItem = current;
  // Shifted from the saved rectangle, since a reloaded entry may have no measured size: {100, 50,
  // 300, 150} moved by (20, -10) becomes {120, 40, 320, 140}.
  v->currentItemRect = {before.left + offset.x, before.top + offset.y, before.right + offset.x,
                        before.bottom + offset.y};
  return true;
}

bool View_HasCurrentBox(const ViewState* v) { return v->currentItem != -1; }

std::uint32_t PlacedObj_CurrentAttachment(const ViewState* v) {
  if (v == nullptr || v->currentItem < 0 || v->placedItems.entries == nullptr) return 0;
  // The index is kept apart from the list, so it is checked against the present count before use.
  if (v->currentItem >= BoxPos_ReadHeader(v->placedItems).count) return 0;
  return BoxPos_Entries(v->placedItems)[v->currentItem].key;
}

int View_ClearCurrentBox(ViewState* v) {
  const bool had = View_HasCurrentBox(v);
  v->currentItem = -1;
  return had ? 1 : 0;
}

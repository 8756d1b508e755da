// Moving boxes of a laid-out descendant tree and keeping the moves: the subtree a box carries
// along, the drop that moves boxes and stores the offset in the view's box list (box_positions.h),
// applying the stored offsets to a fresh layout, and dropping the offsets that no longer fit it.
//
// An entry is keyed by the individual and the occurrence of the box (which of the boxes showing
// the individual it is, counted from 1 in node order); its check is how many boxes showed the
// individual when it was stored, so that a chart where that number changed drops the entry and
// everything hanging below the individual's boxes. The first offset pair moves the box alone, the
// second moves its family group and all its descendants.
#pragma once

#include <cstdint>
#include <vector>

#include "app/trees/descendant/desc_layout.h"
#include "platform/win/gdi_types.h"

struct ViewState;

// The undoable step a drop starts.
inline constexpr int kDescUndoMoveBox = 84;

// The box list kind of a chart: 1 for the one-column arrangement, 0 otherwise.
std::uint16_t DescMove_ListKind(const DescLayoutRow& row);
// The nodes a subtree move carries: the node's family group, then generation by generation the
// run of nodes the previous run's children occupy. Continuation boxes of the groups are included.
std::vector<std::uint32_t> DescMove_Subtree(const DescLayoutRow& row, std::uint32_t node);
// Which box of its individual the node is (1 for the first); 0 for a continuation box.
std::uint32_t DescMove_Occurrence(const DescLayoutRow& row, std::uint32_t node);
// How many boxes of the row show the individual.
std::uint16_t DescMove_Shown(const DescLayoutRow& row, std::uint32_t individual);

// Moves the node (with its subtree unless alone) by dx, dy and stores the offset on the node's
// entry in the view's settings. A zero offset or a node that is no individual box does nothing
// and answers false.
bool DescMove_Drop(ViewState* view, DescLayoutRow& row, std::uint32_t node, bool alone,
                   std::int32_t dx, std::int32_t dy);

// Removes the stored entries that no longer fit the chart: those of individuals it no longer
// shows, and where an individual's number of boxes changed, the entries of that individual and
// of everything below its boxes. Answers whether a box list remains.
bool DescTree_LoadBoxPositions(ViewState* view, DescLayoutRow& row);
// Moves the nodes of a fresh layout by their stored offsets and marks them moved. With may_drop
// the stale entries are removed first; without it (a read-only file) the list is only read, and
// an entry made when its individual had another number of boxes is passed over. Answers whether
// any node moved.
bool DescTree_ApplyPositions(ViewState* view, DescLayoutRow& row, bool may_drop);
// The bounds of every box of the chart, widened by the caption column and the title.
RECT DescTree_RowBounds(const DescLayoutRow& row);

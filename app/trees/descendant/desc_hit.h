// Where the boxes of a laid-out descendant tree stand, and which box a point falls in.
#pragma once

#include <cstdint>

#include "app/trees/descendant/desc_layout.h"
#include "platform/win/gdi_types.h"

// The rectangle of a node's box in document units; empty for a node out of range.
RECT DescHit_NodeRect(const DescLayoutRow& row, std::uint32_t node);
// The node whose box holds the point, searched from the last node to the first so that a box
// drawn later (on top) wins where two overlap; 0 for none.
std::uint32_t DescHit_Test(const DescLayoutRow& row, std::int32_t x, std::int32_t y);
// The first node that shows the individual; 0 for none.
std::uint32_t DescHit_NodeOf(const DescLayoutRow& row, std::uint32_t individual);

// Node building and the geometry of one descendant-tree row: measuring, band positions, unit
// placement in relative positions, absolute positions, band y and pages down.
#pragma once

#include <cstdint>

#include "app/trees/descendant/desc_layout.h"

// Results.
inline constexpr std::uint16_t kDescMeasured = 8;
inline constexpr std::uint16_t kDescBandsTooMany = 9;
inline constexpr std::uint16_t kDescBandsPlaced = 4;
inline constexpr std::uint16_t kDescBandsOverflow = 3;
inline constexpr std::uint16_t kDescUnitPlaced = 8;
inline constexpr std::uint16_t kDescUnitOverflow = 1;
inline constexpr std::uint16_t kDescShifted = 2;
inline constexpr std::uint16_t kDescShiftOverflow = 1;

// Prepares the row's arrays for a fresh build: the sentinel node and the 256 bands.
void DescLayout_PrepareRow(DescLayoutRow& row);

// Builds the nodes of the row from its root individual through the view's family links, one
// pass over the node array in index order (which yields generation order). Returns false when
// the node limit was hit (maxGenerations is then lowered).
bool DescLayout_BuildNodes(DescLayoutRow& row, std::uint32_t root);

std::uint16_t DescLayout_MeasureBoxes(DescLayoutRow& row);
// At one generation (kDescMinimum) a tree too tall gives up one thing and is to be measured
// again: the view's last box item (in memory, counted in itemsGivenUp), and once none is left
// its title. False when there is nothing to give up: variable sizes, or a row too wide, whose
// bands MeasureBoxes squeezes instead.
bool DescLayout_GiveUpAtMinimum(DescLayoutRow& row);
std::uint16_t DescLayout_PlaceBands(DescLayoutRow& row);
std::uint16_t DescLayout_PlaceUnit(DescLayoutRow& row, std::uint32_t node);
std::uint16_t DescLayout_Shift(DescLayoutRow& row, std::uint32_t node, std::int32_t dx);
// Places the root unit and shifts the tree so that the leftmost first node of any generation
// stands at x 0. Returns false when the chart is too big.
bool DescLayout_PlaceTree(DescLayoutRow& row);
// Moves subtrees left into the free room beside them, keeping the sibling gap in every
// generation, then brings the leftmost box to x 0.
void DescLayout_Compact(DescLayoutRow& row);
// Moves boxes off page breaks: bands down past horizontal breaks, boxes right past vertical ones.
// A box too big for any page stays across its break, later breaks of that direction are left
// alone, and warning 215 is shown; the answer is then false.
bool DescLayout_AvoidPageBreaks(DescLayoutRow& row);
// Centres a row on a page of the given size (book layout): boxes across, bands down.
void DescLayout_CenterOnPage(DescLayoutRow& row, std::int32_t width, std::int32_t height);
// Sets the y of every stacked node of the one-column arrangement from its band or its stack
// position.
void DescLayout_SetStackedY(DescLayoutRow& row);
void DescLayout_SetBandY(DescLayoutRow& row, std::uint16_t band, std::int32_t y);
std::int32_t DescLayout_PagesDown(const DescLayoutRow& row, std::int32_t height);

// The nodes of the unit whose descendant is node d: first and one past the last slot.
std::uint32_t DescLayout_UnitFirst(const DescLayoutRow& row, std::uint32_t d);
std::uint32_t DescLayout_UnitEnd(const DescLayoutRow& row, std::uint32_t d);
// The descendant node of the unit (or the continuation node) that starts at slot.
std::uint32_t DescLayout_UnitAt(const DescLayoutRow& row, std::uint32_t slot);

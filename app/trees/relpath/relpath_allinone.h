// The relationship path highlight on the all-in-one chart: every node of the chart's visible
// trees (boxes, empty parent nodes and connectors) as a vertex, linked as the chart's nodes are
// (parents, spouses, children and the other appearances of an individual), and the highlight
// mark of every node on the chain. The layout marks after its passes; the chart's line style
// dialog asks, without marking, whether the two individuals are connected in the chart.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"

struct FamilyFile;
class FanChartBase;

// True when a chain of more than one box joins a box of the first individual to a box of the
// second. With mark, every node's mark is cleared first and the chain's nodes are marked.
bool RelPath_AllInOne(std::uint32_t first, std::uint32_t second, FanChartBase* chart, bool mark);
// The two individuals of the view's settings; false when the highlight is off.
bool RelPath_MarkAllInOne(FamilyFile* file, StyleSet set, FanChartBase* chart, bool mark);
